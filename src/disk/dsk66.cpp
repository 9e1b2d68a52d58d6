/*
 * Emulates the built-in floppy controller with its command, execution and result phases.
 * OutCommand gathers bytes until CommandLength is reached, then Execute runs the command at once
 * on the image and stacks the answer for InResult. Sector data passes through FDDBuf, which the
 * program fills and empties through its own ports. The time a command takes is summed in Delay,
 * and EventCallback later raises the interrupt and the ready bit. Seeks run separately for each
 * drive, and it is the sense-interrupt command that finally moves the image to the new track.
 */
#include "disk/dsk66.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "core/schedule.h"
#include "disk/bytechunks.h"
#include "disk/d88.h"

namespace {

enum : int {
    CMD_READ_DIAGNOSTIC = 2,
    CMD_SPECIFY = 3,
    CMD_WRITE_DATA = 5,
    CMD_READ_DATA = 6,
    CMD_RECALIBRATE = 7,
    CMD_SENSE_INTERRUPT = 8,
    CMD_READ_DELETED = 12,
    CMD_SEEK = 15,
};

// Microseconds.
constexpr long long kMissingTrackTime = 400000;
constexpr long long kIndexTime = 4672;
constexpr long long kSectorStepTime = 1408;
constexpr long long kDiagnosticTime = 6080;

// By N & 7: the gap at the index hole (the search) and between sectors (the transfer).
constexpr int kIndexGap[8] = {488, 152, 182, 94, 1584, 1760, 2242, 4144};
// Counted in bytes; the transfers charge 32 microseconds for each.
constexpr int kSectorGap[8] = {26, 54, 84, 116, 150, 186, 224, 264};

// Bytes of a sector of size code n; the chip knows no size code above 7.
long long SectorBytes(int n) { return 128LL << std::min(n, 7); }

}  // namespace

const std::array<PortInFunc, DSK66::kInCount> DSK66::indef = HandlerTable<PortInFunc>({
    {kInIntr, InPort<&DSK66::InB2H>},
    {kInBuffer, InPort<&DSK66::InBuffer>},
    {kInZero, InPort<&DSK66::InZero>},
    {kInStatus, InPort<&DSK66::InStatus>},
    {kInResult, InPort<&DSK66::InResult>},
});
const std::array<PortOutFunc, DSK66::kOutCount> DSK66::outdef = HandlerTable<PortOutFunc>({
    {kOutDio, OutPort<&DSK66::OutB1H>},
    {kOutB2Dir, OutPort<&DSK66::OutB3H>},
    {kOutBuffer, OutPort<&DSK66::OutBuffer>},
    {kOutIgnored, OutPort<&DSK66::OutIgnored>},
    {kOutSendBytes, OutPort<&DSK66::OutDAH>},
    {kOutCommand, OutPort<&DSK66::OutCommand>},
});
// Must follow the two tables it is built from.
const PortDescriptor DSK66::descriptor = {indef, outdef};

DSK66::DSK66(VM6* vm, DeviceID id, cSche* sche) : DSK6(vm, id, sche), Device(id) {}

// Length of a command including its first byte, or 0 if undefined. The upper bits are options: 46H
// has the low half 6 and so takes nine bytes. Execute looks at five bits, so 12H is first
// collected as nine bytes and refused there.
int DSK66::CommandLength(BYTE first) {
    switch (first & 0x0F) {
    case 2: return 9;
    case 3: return 3;
    case 4: return 2;
    case 5: return 9;
    case 6: return 9;
    case 7: return 2;
    case 8: return 1;
    case 13: return 6;
    case 15: return 3;
    default: return 0;
    }
}

// The timing values are those a SPECIFY with BFH and 26H would leave: 16 - 11 = 5, F0H and 38.
// Reset does not touch them, so they are set only here and by Specify.
void DSK66::SetDrives(int n) {
    DrvNum = std::clamp(n, 0, kMaxDrives);
    fdc_SRT = 5;
    fdc_HUT = 0xF0;
    fdc_HLT = 38;
    fdc_ND = false;
    Reset();
}

void DSK66::Reset() {
    CmdIn_Data.fill(0);
    CmdOut_Data.fill(0);
    CmdIn_Index = CmdOut_Index = 0;
    fdc_NCN.fill(0);
    fdc_PCN.fill(0);
    fdc_SeekSta.fill(0);
    fdc_US = 0;
    // In the status, 80H means ready for a byte, 40H that the byte goes to the program, and 10H
    // that a command is in progress. The low four bits belong to the drives.
    fdc_status = 0x80;
    fdc_intr = false;
    SendBytes = 0;
    DIO = false;
    B2Dir = false;
    Delay = 0;
}

bool DSK66::IsAccess(int drive) const {
    if (drive < 0 || drive >= kMaxDrives) return false;
    // A drive is active while its own seek runs, or while it is the selected one and a command is
    // in progress.
    return fdc_SeekSta[static_cast<std::size_t>(drive)] == 1 || ((fdc_status & 0x10) && drive == fdc_US);
}

// The interrupt can be read only while B2Dir is off; otherwise the port gives 0.
BYTE DSK66::InB2H(int) { return B2Dir ? 0 : (fdc_intr ? 1 : 0); }
void DSK66::OutB1H(int, BYTE data) { DIO = data & 0x04; }
void DSK66::OutB3H(int, BYTE data) { B2Dir = data & 0x01; }

BYTE DSK66::InBuffer(int port) {
    if (DIO) return 0xFF;
    // The low two port bits choose a page of 256 bytes and the high port byte the place in it.
    // Port 12D1H means page 1, place 12H, so byte 274. With DIO on, the buffer is closed to the
    // program.
    return FDDBuf[static_cast<std::size_t>((port & 3) * 256 + ((port >> 8) & 0xFF))];
}

void DSK66::OutBuffer(int port, BYTE data) {
    if (DIO) return;
    FDDBuf[static_cast<std::size_t>((port & 3) * 256 + ((port >> 8) & 0xFF))] = data;
}

BYTE DSK66::InZero(int) { return 0; }
void DSK66::OutIgnored(int, BYTE) {}
// The number of bytes is given as a complement: 0EH stands for 256 and 0BH for 1024. Values above
// 15 give a negative count, which WriteData limits to no bytes.
void DSK66::OutDAH(int, BYTE data) { SendBytes = (15 - data) * 256; }
BYTE DSK66::InStatus(int) { return fdc_status; }

// Results form a stack, so the byte to be read first must be pushed last. Bytes beyond its
// capacity are dropped.
void DSK66::Push(BYTE b) {
    if (CmdOut_Index < kCommandMax) CmdOut_Data[static_cast<std::size_t>(CmdOut_Index++)] = b;
}

// Answers with the single byte 80H and drops the collected command, so the next byte after the
// answer starts a new one.
void DSK66::Invalid() {
    CmdIn_Index = 0;
    CmdOut_Index = 0;
    Push(0x80);
    fdc_status = static_cast<BYTE>((fdc_status & 0x0F) | 0xD0);
}

void DSK66::OutCommand(int, BYTE data) {
    fdc_intr = false;
    // While an answer is waiting to be read, command bytes are ignored.
    if (fdc_status & 0x40) return;
    if (CmdIn_Index < 0 || CmdIn_Index >= kCommandMax) {
        Invalid();
        return;
    }
    CmdIn_Data[static_cast<std::size_t>(CmdIn_Index++)] = data;
    const int length = CommandLength(CmdIn_Data[0]);
    // A command of no defined length is refused at its first byte.
    if (length == 0) {
        Invalid();
        return;
    }
    if (CmdIn_Index >= length) {
        // The ready bit is off while the command runs. This must come before Execute, because the
        // handlers set the status they want to leave behind.
        fdc_status = static_cast<BYTE>((fdc_status & 0x0F) | 0x50);
        Execute();
    } else {
        // Busy and ready: more bytes of the same command are expected.
        fdc_status = static_cast<BYTE>((fdc_status & 0x0F) | 0x90);
    }
}

// Takes the top byte off the result stack. Reading the last one returns the status to 80H, ready
// for a command; before that it stays at D0H.
BYTE DSK66::InResult(int) {
    fdc_intr = false;
    if (!(fdc_status & 0x40)) return 0xFF;
    const int k = std::clamp(CmdOut_Index, 0, kCommandMax);
    fdc_status = static_cast<BYTE>((fdc_status & 0x0F) | (k == 1 ? 0x80 : 0xD0));
    if (k == 0) return CmdOut_Data[0];
    CmdOut_Index = k - 1;
    return CmdOut_Data[static_cast<std::size_t>(k - 1)];
}

void DSK66::Execute() {
    CmdOut_Index = 0;
    const int code = CmdIn_Data[0] & 0x1F;
    switch (code) {
    case CMD_READ_DIAGNOSTIC: ReadDiagnostic(); break;
    case CMD_SPECIFY: Specify(); break;
    case CMD_WRITE_DATA: WriteData(); break;
    case CMD_READ_DATA: ReadData(); break;
    case CMD_RECALIBRATE:
        // Recalibrating is a seek to cylinder 0. The command has only two bytes, so the third
        // place still holds an old value.
        CmdIn_Data[2] = 0;
        Seek();
        break;
    case CMD_SENSE_INTERRUPT: SenseInterruptStatus(); break;
    case CMD_SEEK: Seek(); break;
    default:
        // SENSE DRIVE STATUS, FORMAT TRACK and the codes with bit 4 set are not run here.
        Invalid();
        break;
    }
    CmdIn_Index = 0;
}

// Unpacks the nine command bytes; a second byte of 05H selects head 1 of drive 1. The status
// registers are cleared because TransferSectors takes a nonzero fdc_st0 as a reason to stop.
void DSK66::DecodeTransfer() {
    const BYTE b0 = CmdIn_Data[0], b1 = CmdIn_Data[1];
    fdc_MT = (b0 >> 7) & 1;
    fdc_MF = (b0 >> 6) & 1;
    fdc_SK = (b0 >> 5) & 1;
    fdc_HD = (b1 >> 2) & 1;
    fdc_US = b1 & 3;
    fdc_C = CmdIn_Data[2];
    fdc_H = CmdIn_Data[3];
    fdc_R = CmdIn_Data[4];
    fdc_N = CmdIn_Data[5];
    fdc_EOT = CmdIn_Data[6];
    fdc_GPL = CmdIn_Data[7];
    fdc_DTL = CmdIn_Data[8];
    fdc_st0 = fdc_st1 = fdc_st2 = 0;
}

void DSK66::PushTransferResult() {
    // Pushed in reverse, so that the program reads ST0 first and N last.
    for (BYTE b : {fdc_N, fdc_R, fdc_H, fdc_C, fdc_st2, fdc_st1, fdc_st0}) Push(b);
    // The answer is in place, but without the ready bit. EID_RESULT adds that bit and the
    // interrupt when the time is over; with no delay both are set at once.
    fdc_status = static_cast<BYTE>((fdc_status & 0x0F) | 0x50);
    fdc_intr = false;
    if (Delay > 0) {
        ScheduleEvent(EID_RESULT);
    } else {
        fdc_intr = true;
        fdc_status |= 0x80;
    }
}

// Looks for the wanted ID, starting after the current sector. The return value tells whether it
// was found; transfer tells whether its data may be moved, which a sector with an error status can
// forbid.
bool DSK66::SearchSector(int command, bool& transfer) {
    transfer = false;
    cD88* img = Image(fdc_US);
    if (!img) return false;
    if (img->GetSecNum() == 0) {
        // A track without sectors costs a fixed time, as there are no steps to add up.
        Delay += kMissingTrackTime;
        return false;
    }
    bool second_pass = false;
    for (;;) {
        if (img->AtLastSector()) {
            BYTE c, h, r, n;
            img->GetID(c, h, r, n);
            Delay += static_cast<long long>(kIndexGap[n & 7]) * 32;
            // The search ends on reaching the last sector a second time. Wherever it starts, every
            // sector has then been compared at least once.
            if (second_pass) return false;
            second_pass = true;
            // For sectors with N = 1 one pass of the index hole costs 152 * 32 + 4672 = 9536
            // microseconds.
            Delay += kIndexTime;
        }
        if (!img->NextSector()) return false;
        Delay += kSectorStepTime;
        BYTE c, h, r, n;
        img->GetID(c, h, r, n);
        // All four ID bytes must match; the right sector number with another size code is passed
        // over.
        if (c == fdc_C && h == fdc_H && r == fdc_R && n == fdc_N) break;
    }
    const bool read = command == CMD_READ_DATA || command == CMD_READ_DELETED;
    const BYTE status = img->GetStatus();
    // The status stored with the sector becomes the controller's result. For B0H and F0H a read
    // still delivers the data along with the error, and the nonzero fdc_st0 then ends the walk.
    if (status == 0xA0) {
        fdc_st0 = 0x40, fdc_st1 = 0x20, fdc_st2 = 0x00;
    } else if (status == 0xB0 && read) {
        fdc_st0 = 0x40, fdc_st1 = 0x20, fdc_st2 = 0x20;
        transfer = true;
    } else if (status == 0xC0) {
        fdc_st0 = 0x40, fdc_st1 = 0x04;
        // ST2 depends on the cylinder in the ID: no flag if it equals the head's position, 12H if
        // it is FFH, otherwise 10H. An ID with cylinder 5 while the head is on 4 gives 10H.
        fdc_st2 = fdc_C == fdc_PCN[fdc_US] ? 0x00 : fdc_C == 0xFF ? 0x12 : 0x10;
    } else if (status == 0xE0) {
        fdc_st0 = 0x40, fdc_st1 = 0x01, fdc_st2 = 0x00;
    } else if (status == 0xF0 && read) {
        fdc_st0 = 0x40, fdc_st1 = 0x01, fdc_st2 = 0x01;
    } else {
        fdc_st0 = fdc_st1 = fdc_st2 = 0;
        transfer = true;
    }
    return true;
}

// The sector walk of READ DATA and WRITE DATA: from sector R up to EOT while bytes are left
// and no error came, each sector found handed to transfer(image, offset, size), which adds its
// transfer time and answers false to end the walk; the result phase follows.
template <typename Transfer>
void DSK66::TransferSectors(int command, Transfer transfer) {
    // Must come first, since it supplies the drive number used below.
    DecodeTransfer();
    Delay = 0;
    // A drive that is not fitted is treated like an empty one and answers with 08H in ST0.
    cD88* img = fdc_US < DrvNum ? Image(fdc_US) : nullptr;
    if (img) {
        long long o = 0;
        do {
            bool found = false;
            if (SearchSector(command, found) && found) {
                const int size = img->GetSecSize();
                if (!transfer(*img, o, size)) break;
                // The offset grows by the size the image gives for the sector, not by the one N
                // stands for.
                o += size;
            }
            // R is a byte and wraps, so it meets EOT after at most 255 steps, and the walk ends
            // even if no sector is found.
            if (fdc_R == fdc_EOT) break;
            // When the byte count ends the walk, R already names the following sector: 512 bytes
            // from sector 1 in sectors of 256, with EOT 5, report R = 3.
            fdc_R++;
        } while (o < SendBytes && fdc_st0 == 0);
    } else {
        fdc_st0 = 0x08;
    }
    fdc_st0 |= fdc_US;
    PushTransferResult();
}

void DSK66::ReadData() {
    TransferSectors(CMD_READ_DATA, [this](cD88& img, long long o, int size) {
        // For N = 1 a sector takes (256 + 18 + 54) * 32 = 10,496 microseconds.
        Delay += (SectorBytes(fdc_N) + 18 + kSectorGap[fdc_N & 7]) * 32;
        // The buffer holds 1024 bytes and the offset wraps, so a fifth sector of 256 bytes
        // replaces the first.
        for (int i = 0; i < size; i++) FDDBuf[static_cast<std::size_t>((o + i) & 0x3FF)] = img.GetByte();
        return true;
    });
}

void DSK66::WriteData() {
    TransferSectors(CMD_WRITE_DATA, [this](cD88& img, long long o, int size) {
        // A protected disk, or a file that would not take the bytes: not writable.
        if (img.IsProtect()) {
            fdc_st0 = 0x40, fdc_st1 = 0x02, fdc_st2 = 0x00;
            return false;
        }
        Delay += (SectorBytes(fdc_N) + 18 + kSectorGap[fdc_N & 7]) * 32;
        // Only the bytes still owed are written. With 256 to send and a sector of 512, the second
        // half keeps its old data.
        const long long n = std::clamp<long long>(SendBytes - o, 0, size);
        for (long long i = 0; i < n; i++)
            if (!img.PutByte(FDDBuf[static_cast<std::size_t>((o + i) & 0x3FF)])) {
                // The nonzero fdc_st0 stops the walk at its loop condition, though true is
                // returned below.
                fdc_st0 = 0x40, fdc_st1 = 0x02, fdc_st2 = 0x00;
                break;
            }
        return true;
    });
}

void DSK66::ReadDiagnostic() {
    DecodeTransfer();
    cD88* img = fdc_US < DrvNum ? Image(fdc_US) : nullptr;
    if (img) {
        // Starts at the first sector of the track the image is on; the ID in the command is not
        // compared.
        img->Seek(img->GetTrack(), -1);
        const int s = img->GetSecSize();
        const int code = (s >> 8) & 7;
        const int g = kSectorGap[code];
        for (int i = 0; i < s; i++) FDDBuf[static_cast<std::size_t>(i & 0x3FF)] = img->GetByte();
        // The gap follows the data after two bytes that are left as they were. For 256 data bytes,
        // 4EH fills places 258 to 311 and zeros fill 312 to 323.
        for (int i = 0; i < g; i++) FDDBuf[static_cast<std::size_t>((s + 2 + i) & 0x3FF)] = 0x4E;
        for (int i = 0; i < 12; i++) FDDBuf[static_cast<std::size_t>((s + 2 + g + i) & 0x3FF)] = 0x00;
        Delay = kDiagnosticTime + (g + SectorBytes(code) + 18) * 32 + 384;
        // The answer carries the ID found on the disk instead of the one sent with the command.
        img->GetID(fdc_C, fdc_H, fdc_R, fdc_N);
        fdc_st0 = fdc_US;
    } else {
        Delay = kMissingTrackTime;
        fdc_st0 = static_cast<BYTE>(fdc_US | 0x08);
    }
    PushTransferResult();
}

void DSK66::Specify() {
    // The high half counts backwards: D gives 3, and the possible results run from 1 to 16.
    fdc_SRT = static_cast<BYTE>(16 - (CmdIn_Data[1] >> 4));
    fdc_HUT = static_cast<BYTE>((CmdIn_Data[1] * 16) & 0xFF);
    // Bit 0 of this byte is the separate ND flag and is masked out of the time.
    fdc_HLT = CmdIn_Data[2] & 0xFE;
    fdc_ND = CmdIn_Data[2] & 1;
    // This command has no answer, so the controller is ready for the next one at once.
    fdc_status = static_cast<BYTE>((fdc_status & 0x0F) | 0x80);
}

void DSK66::Seek() {
    const int d = CmdIn_Data[1] & 3;
    const auto i = static_cast<std::size_t>(d);
    fdc_US = static_cast<BYTE>(d);
    fdc_NCN[i] = CmdIn_Data[2];
    // With no disk, or with the head already there, no time passes: the seek counts as finished
    // and interrupts immediately.
    if (d < DrvNum && Image(d) && fdc_NCN[i] != fdc_PCN[i]) {
        // Ten cylinders with the values from SetDrives take (10 * 5 + 240 + 38) * 2000 = 656,000
        // microseconds.
        Delay = (static_cast<long long>(std::abs(fdc_NCN[i] - fdc_PCN[i])) * fdc_SRT + fdc_HUT + fdc_HLT) * 2000;
        ScheduleEvent(EID_SEEK + d);
        fdc_SeekSta[i] = 1;
        fdc_intr = false;
        fdc_status = static_cast<BYTE>(fdc_status & ~(1 << d));
    } else {
        fdc_SeekSta[i] = 2;
        fdc_intr = true;
    }
    // A running seek does not occupy the controller, so a seek on another drive can be started
    // meanwhile.
    fdc_status = static_cast<BYTE>((fdc_status & 0x0F) | 0x80);
}

// Reports one finished seek per call, the lowest drive first, so several finished drives need
// several calls. If none is finished, the answer is the single byte 80H.
void DSK66::SenseInterruptStatus() {
    int d = 0;
    while (d < kMaxDrives && fdc_SeekSta[static_cast<std::size_t>(d)] != 2) d++;
    if (d == kMaxDrives) {
        Push(0x80);
        fdc_status = static_cast<BYTE>((fdc_status & 0x0F) | 0xC0);
        return;
    }
    const auto i = static_cast<std::size_t>(d);
    BYTE st0;
    if (d < DrvNum && Image(d)) {
        st0 = static_cast<BYTE>(d | 0x20);
        // Seek and its event change only the registers; the image follows here. Until this command
        // is given, transfers still use the old track. Cylinder 5 is image entry 10.
        Image(d)->Seek(2 * fdc_PCN[i], -1);
    } else {
        st0 = static_cast<BYTE>(d | 0x68);
    }
    // Marks the seek as reported, so the next call moves on to another drive.
    fdc_SeekSta[i] = 0;
    // The cylinder goes in first so that ST0 is read before it.
    Push(fdc_PCN[i]);
    Push(st0);
    fdc_status = static_cast<BYTE>(fdc_status & ~(1 << d));
    fdc_status = static_cast<BYTE>((fdc_status & 0x0F) | 0xC0);
}

void DSK66::EventCallback(int id, int) {
    // Seek events carry the drive in their number, so EID_SEEK must be followed by three numbers
    // used for nothing else.
    if (id >= EID_SEEK && id < EID_SEEK + kMaxDrives) {
        const int d = id - EID_SEEK;
        const auto i = static_cast<std::size_t>(d);
        fdc_SeekSta[i] = 2;
        // The present cylinder changes only when the seek is over; until then the register still
        // shows the old one.
        fdc_PCN[i] = fdc_NCN[i];
        fdc_intr = true;
        fdc_status = static_cast<BYTE>(fdc_status | (1 << d));
    } else if (id == EID_RESULT) {
        fdc_intr = true;
        // Turns the 50H left by PushTransferResult into D0H: the result bytes can now be fetched.
        fdc_status |= 0x80;
    }
}

doko::Section DSK66::DokoSection() {
    using F = doko::Field<DSK66>;
    using S = doko::Form;
    // A list of its own, because the buffer part is added between this key and the other fields.
    static constexpr F head[] = {F::Dec<&DSK66::DrvNum>("DrvNum", 0, kMaxDrives)};
    // The ranges keep loaded values usable as indexes: fdc_US stays within the four drives and
    // CmdIn_Index within the command bytes. Those of SendBytes are exactly what OutDAH can
    // produce.
    static constexpr F fields[] = {
        F::Hex2At<&DSK66::CmdIn_Data, 0>("CmdIn_Data_0", 0, 255),
        F::Hex2At<&DSK66::CmdIn_Data, 1>("CmdIn_Data_1", 0, 255),
        F::Hex2At<&DSK66::CmdIn_Data, 2>("CmdIn_Data_2", 0, 255),
        F::Hex2At<&DSK66::CmdIn_Data, 3>("CmdIn_Data_3", 0, 255),
        F::Hex2At<&DSK66::CmdIn_Data, 4>("CmdIn_Data_4", 0, 255),
        F::Hex2At<&DSK66::CmdIn_Data, 5>("CmdIn_Data_5", 0, 255),
        F::Hex2At<&DSK66::CmdIn_Data, 6>("CmdIn_Data_6", 0, 255),
        F::Hex2At<&DSK66::CmdIn_Data, 7>("CmdIn_Data_7", 0, 255),
        F::Hex2At<&DSK66::CmdIn_Data, 8>("CmdIn_Data_8", 0, 255),
        F::Hex2At<&DSK66::CmdIn_Data, 9>("CmdIn_Data_9", 0, 255),
        F::Dec<&DSK66::CmdIn_Index>("CmdIn_Index", 0, kCommandMax - 1),
        F::Hex2At<&DSK66::CmdOut_Data, 0>("CmdOut_Data_0", 0, 255),
        F::Hex2At<&DSK66::CmdOut_Data, 1>("CmdOut_Data_1", 0, 255),
        F::Hex2At<&DSK66::CmdOut_Data, 2>("CmdOut_Data_2", 0, 255),
        F::Hex2At<&DSK66::CmdOut_Data, 3>("CmdOut_Data_3", 0, 255),
        F::Hex2At<&DSK66::CmdOut_Data, 4>("CmdOut_Data_4", 0, 255),
        F::Hex2At<&DSK66::CmdOut_Data, 5>("CmdOut_Data_5", 0, 255),
        F::Hex2At<&DSK66::CmdOut_Data, 6>("CmdOut_Data_6", 0, 255),
        F::Hex2At<&DSK66::CmdOut_Data, 7>("CmdOut_Data_7", 0, 255),
        F::Hex2At<&DSK66::CmdOut_Data, 8>("CmdOut_Data_8", 0, 255),
        F::Hex2At<&DSK66::CmdOut_Data, 9>("CmdOut_Data_9", 0, 255),
        F::Dec<&DSK66::CmdOut_Index>("CmdOut_Index", 0, kCommandMax),
        F::Hex2<&DSK66::fdc_SRT>("fdc_SRT"),
        F::Hex2<&DSK66::fdc_HUT>("fdc_HUT"),
        F::Hex2<&DSK66::fdc_HLT>("fdc_HLT"),
        F::Flag<&DSK66::fdc_ND>("fdc_ND"),
        F{"fdc_SeekSta_0", S::Dec, 0, 2, F::Element<&DSK66::fdc_SeekSta, 0>()},
        F{"fdc_SeekSta_1", S::Dec, 0, 2, F::Element<&DSK66::fdc_SeekSta, 1>()},
        F{"fdc_SeekSta_2", S::Dec, 0, 2, F::Element<&DSK66::fdc_SeekSta, 2>()},
        F{"fdc_SeekSta_3", S::Dec, 0, 2, F::Element<&DSK66::fdc_SeekSta, 3>()},
        F::Hex2At<&DSK66::fdc_NCN, 0>("fdc_NCN_0", 0, 255),
        F::Hex2At<&DSK66::fdc_NCN, 1>("fdc_NCN_1", 0, 255),
        F::Hex2At<&DSK66::fdc_NCN, 2>("fdc_NCN_2", 0, 255),
        F::Hex2At<&DSK66::fdc_NCN, 3>("fdc_NCN_3", 0, 255),
        F::Hex2At<&DSK66::fdc_PCN, 0>("fdc_PCN_0", 0, 255),
        F::Hex2At<&DSK66::fdc_PCN, 1>("fdc_PCN_1", 0, 255),
        F::Hex2At<&DSK66::fdc_PCN, 2>("fdc_PCN_2", 0, 255),
        F::Hex2At<&DSK66::fdc_PCN, 3>("fdc_PCN_3", 0, 255),
        F::Hex2<&DSK66::fdc_MT>("fdc_MT"),
        F::Hex2<&DSK66::fdc_MF>("fdc_MF"),
        F::Hex2<&DSK66::fdc_SK>("fdc_SK"),
        F::Hex2<&DSK66::fdc_HD>("fdc_HD"),
        F::Hex2<&DSK66::fdc_US>("fdc_US", 0, 3),
        F::Hex2<&DSK66::fdc_C>("fdc_C"),
        F::Hex2<&DSK66::fdc_H>("fdc_H"),
        F::Hex2<&DSK66::fdc_R>("fdc_R"),
        F::Hex2<&DSK66::fdc_N>("fdc_N"),
        F::Hex2<&DSK66::fdc_EOT>("fdc_EOT"),
        F::Hex2<&DSK66::fdc_GPL>("fdc_GPL"),
        F::Hex2<&DSK66::fdc_DTL>("fdc_DTL"),
        F::Hex2<&DSK66::fdc_D>("fdc_D"),
        F::Hex2<&DSK66::fdc_SC>("fdc_SC"),
        F::Hex2<&DSK66::fdc_st0>("fdc_st0"),
        F::Hex2<&DSK66::fdc_st1>("fdc_st1"),
        F::Hex2<&DSK66::fdc_st2>("fdc_st2"),
        F::Hex2<&DSK66::fdc_st3>("fdc_st3"),
        F::Hex2<&DSK66::fdc_status>("fdc_status"),
        F::Flag<&DSK66::fdc_intr>("fdc_intr"),
        F::Dec<&DSK66::SendBytes>("SendBytes", (15 - 255) * 256, 15 * 256),
        F::Flag<&DSK66::DIO>("DIO"),
        F::Flag<&DSK66::B2Dir>("B2Dir"),
    };
    doko::Section s(SECTION);
    s.Fields(*this, head);
    s.Add(std::make_unique<ByteChunksPart>(FDDBuf.data(), FDDBuf.size(), [](std::size_t at) {
        char key[48];
        // The key names page and place in it: offset 274 gives FDDBuf_1_12.
        std::snprintf(key, sizeof key, "FDDBuf_%zu_%02zX", at / 256, at % 256);
        return std::string(key);
    }));
    s.Fields(*this, fields);
    // Every event this device schedules is listed, one seek number per drive, so that a seek or
    // transfer in progress is part of the state.
    if (sche) s.Add(sche->EventRecords(this, {EID_SEEK, EID_SEEK + 1, EID_SEEK + 2, EID_SEEK + 3, EID_RESULT}));
    s.Add(DrivePart());
    return s;
}

bool DSK66::DokoSave(cIni* ini) { return ini && DokoSection().Save(ini); }
bool DSK66::DokoLoad(cIni* ini) { return ini && DokoSection().Load(ini); }
