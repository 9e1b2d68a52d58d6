/*
 * Plays the command protocol of the disk unit as a state machine driven by port accesses. OutD3H
 * handles the control lines and the attention that starts a command; OutD1H takes each byte,
 * withdraws RFD and passes the byte on by the current command and step. Disk data moves between
 * image and buffer in one go, while the time it would take is collected in Delay. EventCallback
 * then raises RFD and DAC again, which the program sees through InD2H. Data that was read waits in
 * RBuf until a send command fetches it through InD0H.
 */
#include "disk/dsk60.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "core/schedule.h"
#include "disk/bytechunks.h"
#include "disk/d88.h"

namespace {

// CMD_WAIT marks the state in which the next byte written is taken as a command.
enum : int {
    CMD_WAIT = 0xFF,
    CMD_INIT = 0x00,
    CMD_WRITE = 0x01,
    CMD_READ = 0x02,
    CMD_SEND = 0x03,
    CMD_RESULT = 0x06,
    CMD_DRIVE_STATUS = 0x07,
};

}  // namespace

const std::array<PortInFunc, DSK60::kInCount> DSK60::indef = HandlerTable<PortInFunc>({
    {kInData, InPort<&DSK60::InD0H>},
    {kInD1H, InPort<&DSK60::InD1H>},
    {kInPortC, InPort<&DSK60::InD2H>},
});
const std::array<PortOutFunc, DSK60::kOutCount> DSK60::outdef = HandlerTable<PortOutFunc>({
    {kOutData, OutPort<&DSK60::OutD1H>},
    {kOutPortC, OutPort<&DSK60::OutD2H>},
    {kOutControl, OutPort<&DSK60::OutD3H>},
});
// Defined after both tables because it is built from them, and initialisation within a file
// follows the order of definition.
const PortDescriptor DSK60::descriptor = {indef, outdef};

DSK60::DSK60(VM6* vm, DeviceID id, cSche* sche) : DSK6(vm, id, sche), Device(id) {}

void DSK60::SetDrives(int n) {
    DrvNum = std::clamp(n, 0, kMaxDrives);
    Reset();
}

// Resets only the interface; mounted images stay in their drives.
void DSK60::Reset() {
    mdisk_DAC = mdisk_RFD = mdisk_DAV = 0;
    mdisk_command = CMD_WAIT;
    mdisk_step = mdisk_blk = mdisk_drv = mdisk_trk = mdisk_sct = 0;
    mdisk_rsize = mdisk_wsize = mdisk_ridx = mdisk_size = 0;
    mdisk_retdat = 0xFF;
    mdisk_busy = 0;
    write_refused_ = false;
    io_D1H = 0;
    // Bit 3 is set from the start, as InD2H also reports it set on every read.
    io_D2H = 0x08;
    RBuf.fill(0);
    WBuf.fill(0);
    Delay = 0;
}

BYTE DSK60::InD0H(int) {
    // A byte is offered only while DAV is up and a command is in progress; otherwise the port
    // reads FFH.
    if (mdisk_DAV == 0 || mdisk_step == 0) return 0xFF;
    BYTE ret = 0xFF;
    switch (mdisk_command) {
    // Bit 6 tells that read data is waiting. After a one-sector read the answer is 40H; after a
    // refused write with no read data left it is 01H.
    case CMD_RESULT: ret = static_cast<BYTE>((mdisk_rsize >= 1 ? 0x40 : 0x00) | (write_refused_ ? 0x01 : 0x00)); break;
    case CMD_DRIVE_STATUS: ret = 0xF0; break;
    case CMD_SEND:
        ret = mdisk_ridx < kBufferSize ? RBuf[static_cast<std::size_t>(mdisk_ridx)] : 0xFF;
        mdisk_ridx++;
        // The last byte ends the command. With 256 bytes ready, the 256th read brings the index to
        // 256, clears the counters and returns to waiting for a command.
        if (mdisk_ridx >= mdisk_rsize) {
            mdisk_rsize = 0;
            mdisk_ridx = 0;
            mdisk_command = CMD_WAIT;
            mdisk_step = 0;
        }
        break;
    default: break;
    }
    mdisk_retdat = ret;
    return ret;
}

BYTE DSK60::InD1H(int) { return io_D1H; }

BYTE DSK60::InD2H(int) {
    // The low half comes from the handshake flags, the high half is what the program last set.
    // With bit 4 set and RFD and DAC up, the result is 10H + 02H + 04H + 08H = 1EH.
    io_D2H = static_cast<BYTE>((io_D2H & 0xF0) | (mdisk_DAV ? 1 : 0) | (mdisk_RFD ? 2 : 0) | (mdisk_DAC ? 4 : 0) | 8);
    return io_D2H;
}

void DSK60::OutD2H(int, BYTE data) { io_D2H = static_cast<BYTE>((data & 0xF0) | (io_D2H & 0x0F)); }

// Sets or clears a single bit of port C: bits 1 to 3 of the data give its number, bit 0 its new
// level. 0FH therefore sets bit 7, the attention. Values with bit 7 set are ignored.
void DSK60::OutD3H(int, BYTE data) {
    if (data & 0x80) return;
    const int n = (data >> 1) & 7;
    const bool set = data & 1;
    const BYTE bit = static_cast<BYTE>(1 << n);
    switch (n) {
    case 4:
        if (!set) mdisk_DAC = 0;
        break;
    case 5:
        // Only a change from 0 to 1 counts, so setting the bit again does nothing. The test needs
        // the old level, which is why io_D2H is updated after the switch.
        if (set && !(io_D2H & bit)) mdisk_DAV = 1;
        break;
    case 6:
        if (set && !(io_D2H & bit)) mdisk_DAV = 0;
        break;
    case 7:
        // Attention: back to the command phase, whatever was going on.
        if (set && !(io_D2H & bit)) {
            mdisk_RFD = 1;
            mdisk_command = CMD_WAIT;
        }
        break;
    default: break;
    }
    io_D2H = set ? static_cast<BYTE>(io_D2H | bit) : static_cast<BYTE>(io_D2H & ~bit);
}

void DSK60::OutD1H(int, BYTE data) {
    io_D1H = data;
    // RFD stays down until the event for this byte arrives, which holds the program back.
    mdisk_RFD = 0;
    // Set before the byte is handled, so that the handlers can add to this time or replace it.
    Delay = kByteTime;
    if (mdisk_command == CMD_WAIT)
        WriteCommand(data);
    else if (mdisk_command == CMD_WRITE || mdisk_command == CMD_READ)
        WriteParameter(data);
    else
        ScheduleEvent(EID_BYTE);
}

// Commands with parameters or an answer start at step 1; WriteParameter and InD0H depend on that.
void DSK60::WriteCommand(BYTE b) {
    mdisk_command = b;
    switch (b) {
    case CMD_INIT:
        Delay = kInitTime;
        mdisk_busy = 1;
        ScheduleEvent(EID_INIT);
        break;
    case CMD_WRITE:
        mdisk_step = 1;
        mdisk_wsize = 0;
        write_refused_ = false;
        ScheduleEvent(EID_BYTE);
        break;
    case CMD_READ:
        write_refused_ = false;
        mdisk_step = 1;
        mdisk_rsize = 0;
        mdisk_ridx = 0;
        ScheduleEvent(EID_BYTE);
        break;
    case CMD_SEND:
    case CMD_RESULT:
    case CMD_DRIVE_STATUS:
        mdisk_step = 1;
        ScheduleEvent(EID_BYTE);
        break;
    // These codes are acknowledged like any byte but have no further effect.
    case 0x04:
    case 0x05:
    case 0x11:
    case 0x12:
    case 0x14:
    case 0x15: ScheduleEvent(EID_BYTE); break;
    default:
        // Not a command of the unit: it stays not ready until the next attention.
        Delay = 0;
        break;
    }
}

// Null when the drive is not fitted or empty. Callers then skip the data but still schedule the
// completion, so the program is not left waiting.
cD88* DSK60::Position() {
    cD88* img = mdisk_drv < DrvNum ? Image(mdisk_drv) : nullptr;
    if (!img) return nullptr;
    // Single-sided disks: the unit's tracks are the image's even entries.
    Delay += std::abs(img->GetTrack() - 2 * mdisk_trk) / 2;
    // Unit track 5 is image entry 10. The distance had to be taken before this call, which changes
    // the image's track.
    img->Seek(2 * mdisk_trk, -1);
    img->SearchSector(static_cast<BYTE>(mdisk_trk), 0, static_cast<BYTE>(mdisk_sct), 1);
    return img;
}

// Parameters come in a fixed order: sector count, drive, track, sector. A read runs on the fourth;
// a write goes on to step 5 and collects data.
void DSK60::WriteParameter(BYTE b) {
    switch (mdisk_step) {
    case 1:
        // The limit keeps a transfer inside the buffers: a count of 20 becomes 16 sectors, or 4096
        // bytes.
        mdisk_blk = std::min<int>(b, kMaxSectors);
        mdisk_size = mdisk_blk * kSectorSize;
        mdisk_step = 2;
        break;
    case 2:
        mdisk_drv = b;
        mdisk_step = 3;
        break;
    case 3:
        mdisk_trk = b;
        mdisk_step = 4;
        break;
    case 4:
        mdisk_sct = b;
        if (mdisk_command == CMD_WRITE) {
            mdisk_step = 5;
            break;
        }
        // Counted from one, because 0 means that no drive is active; IsAccess compares in the same
        // way.
        mdisk_busy = static_cast<BYTE>(mdisk_drv + 1);
        if (cD88* img = Position()) {
            // The data is copied at once, but the program learns of it only when the event comes.
            // Without an image mdisk_rsize stays 0 and the result status shows no data.
            for (mdisk_rsize = 0; mdisk_rsize < mdisk_size; mdisk_rsize++)
                RBuf[static_cast<std::size_t>(mdisk_rsize)] = img->GetByte();
            // Two sectors add 23,808 microseconds to the time already pending.
            Delay += static_cast<long long>(mdisk_blk) * kSectorTime;
            mdisk_ridx = 0;
        }
        mdisk_step = 0;
        ScheduleEvent(EID_READ);
        return;
    case 5:
        // A program's own bytes reach this step only during a write, but a loaded state may
        // combine it with a read.
        if (mdisk_command != CMD_WRITE) break;
        mdisk_busy = static_cast<BYTE>(mdisk_drv + 1);
        if (mdisk_wsize < kBufferSize) WBuf[static_cast<std::size_t>(mdisk_wsize)] = b;
        mdisk_wsize++;
        // A transfer of no sectors ends with the first data byte, which is dropped.
        if (mdisk_wsize >= mdisk_size) {
            if (cD88* img = Position()) {
                const int n = std::min(mdisk_wsize, mdisk_size);
                for (int i = 0; i < n; i++)
                    if (!img->PutByte(WBuf[static_cast<std::size_t>(i)])) {
                        // Bytes before the refused one have already been written and remain so.
                        write_refused_ = true;
                        break;
                    }
                Delay += static_cast<long long>(mdisk_blk) * kSectorTime;
            }
            mdisk_step = 0;
        }
        ScheduleEvent(EID_WRITE);
        return;
    default: break;
    }
    ScheduleEvent(EID_BYTE);
}

void DSK60::EventCallback(int id, int) {
    switch (id) {
    case EID_INIT:
        // With more than one drive a second wait follows, shown as access to the second drive.
        if (DrvNum > 1) {
            mdisk_busy = 2;
            Delay = kDriveCheckTime;
            ScheduleEvent(EID_READY);
            break;
        }
        [[fallthrough]];
    case EID_READY:
        // The unit becomes ready only once the program has set bit 4 of port C; until then the
        // check repeats every half second.
        if (io_D2H & 0x10) {
            mdisk_busy = 0;
            mdisk_RFD = 1;
            mdisk_DAC = 1;
        } else {
            Delay = kDriveCheckTime;
            ScheduleEvent(EID_READY);
        }
        break;
    case EID_WRITE:
    // A finished transfer ends the drive access and is then acknowledged like a plain byte.
    case EID_READ: mdisk_busy = 0; [[fallthrough]];
    case EID_BYTE:
        mdisk_RFD = 1;
        mdisk_DAC = 1;
        break;
    default: break;
    }
}

// Saving and loading share this one description. The ranges also protect a load: buffer counters
// above 4096 are not within them.
doko::Section DSK60::DokoSection() {
    using F = doko::Field<DSK60>;
    static constexpr F fields[] = {
        F::Dec<&DSK60::DrvNum>("DrvNum", 0, kMaxDrives),
        F::Dec<&DSK60::mdisk_DAC>("mdisk_DAC", 0, 1),
        F::Dec<&DSK60::mdisk_RFD>("mdisk_RFD", 0, 1),
        F::Dec<&DSK60::mdisk_DAV>("mdisk_DAV", 0, 1),
        F::Dec<&DSK60::mdisk_command>("mdisk_command", 0, 0xFF),
        F::Dec<&DSK60::mdisk_step>("mdisk_step", 0, 5),
        F::Dec<&DSK60::mdisk_blk>("mdisk_blk", 0, kMaxSectors),
        F::Dec<&DSK60::mdisk_drv>("mdisk_drv", 0, 0xFF),
        F::Dec<&DSK60::mdisk_trk>("mdisk_trk", 0, 0xFF),
        F::Dec<&DSK60::mdisk_sct>("mdisk_sct", 0, 0xFF),
        F::Dec<&DSK60::mdisk_rsize>("mdisk_rsize", 0, kBufferSize),
        F::Dec<&DSK60::mdisk_wsize>("mdisk_wsize", 0, kBufferSize),
        F::Dec<&DSK60::mdisk_ridx>("mdisk_ridx", 0, kBufferSize),
        F::Dec<&DSK60::mdisk_size>("mdisk_size", 0, kBufferSize),
        F::Hex2<&DSK60::mdisk_retdat>("mdisk_retdat"),
        F::Dec<&DSK60::mdisk_busy>("mdisk_busy", 0, kMaxDrives),
        F::Hex2<&DSK60::io_D1H>("io_D1H"),
        F::Hex2<&DSK60::io_D2H>("io_D2H"),
    };
    doko::Section s(SECTION);
    s.Fields(*this, fields);
    // The key is formed from the offset in hexadecimal, so offset 256 gives RBuf_0100.
    s.Add(std::make_unique<ByteChunksPart>(RBuf.data(), RBuf.size(), [](std::size_t at) {
        char key[16];
        std::snprintf(key, sizeof key, "RBuf_%04zX", at);
        return std::string(key);
    }));
    s.Add(std::make_unique<ByteChunksPart>(WBuf.data(), WBuf.size(), [](std::size_t at) {
        char key[16];
        std::snprintf(key, sizeof key, "WBuf_%04zX", at);
        return std::string(key);
    }));
    if (sche) s.Add(sche->EventRecords(this, {EID_INIT, EID_READY, EID_WRITE, EID_READ, EID_BYTE}));
    s.Add(DrivePart());
    return s;
}

bool DSK60::DokoSave(cIni* ini) { return ini && DokoSection().Save(ini); }
bool DSK60::DokoLoad(cIni* ini) { return ini && DokoSection().Load(ini); }
