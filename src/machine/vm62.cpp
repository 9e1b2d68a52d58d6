// The PC-6001mkII and the PC-6601: their own devices, the hooks between them and their I/O map.
#include "machine/vm62.h"

#include "config/config.h"
#include "cpu/intr.h"
#include "cpu/sub6.h"
#include "disk/dsk60.h"
#include "disk/dsk66.h"
#include "memory/mem62.h"
#include "peripherals/key6.h"
#include "peripherals/pio6.h"
#include "sound/psg6.h"
#include "sound/vce6.h"
#include "tape/cmtl.h"
#include "video/vdg6.h"

namespace {

using enum PortDev;
using enum PortDir;
using enum PortIf;

// Ports in hexadecimal, "in" and "out" from the main CPU's side. Unlisted ports read FFH;
// where several rows serve one port, each device takes its own bits of a write, and a read
// is the AND of their answers.
// clang-format off
constexpr PortMapRow kMainPorts[] = {
//   first last  mirror dir  device handler                 wait  when
    {0x7F, 0x7F, 0x00,  Out, Mem,   MEM62::kOutSolBank,     0,    Soldier},
    {0x90, 0x90, 0x00,  In,  Pio,   PIO6::kInPortA,         0},
    {0x90, 0x90, 0x00,  Out, Pio,   PIO6::kOutPortA,        0},
    {0x91, 0x91, 0x00,  Out, Pio,   PIO6::kOutPortB,        0},
    {0x92, 0x92, 0x00,  In,  Pio,   PIO6::kInPortC,         0},
    {0x92, 0x92, 0x00,  Out, Pio,   PIO6::kOutPortC,        0},
    {0x93, 0x93, 0x00,  In,  Pio,   PIO6::kInControl,       0},
    {0x93, 0x93, 0x00,  Out, Pio,   PIO6::kOutControl,      0},
    {0xA0, 0xA0, 0x00,  Out, Psg,   PSG6::kOutRegister,     1},
    {0xA1, 0xA1, 0x00,  Out, Psg,   PSG6::kOutData,         1},
    {0xA2, 0xA2, 0x00,  In,  Psg,   PSG6::kInData,          1},
    {0xA3, 0xA3, 0x00,  Out, Psg,   PSG6::kOutIgnored,      1},
    {0xB0, 0xB0, 0x00,  Out, Intr,  INT62::kOutTimerEnable, 0},
    {0xB0, 0xB0, 0x00,  Out, Vdg,   VDG62::kOutPage,        0},
    {0xB0, 0xB0, 0x00,  Out, Cmt,   CMTL::kOutRelay,        0},
    {0xC0, 0xC0, 0x00,  Out, Vdg,   VDG62::kOutColorSelect, 0},
    {0xC1, 0xC1, 0x00,  Out, Mem,   MEM62::kOutCGRomSelect, 0},
    {0xC1, 0xC1, 0x00,  Out, Vdg,   VDG62::kOutMode,        0},
    {0xC1, 0xC1, 0x00,  In,  Vdg,   VDG62::kInMode,         0},
    {0xC2, 0xC2, 0x00,  Out, Mem,   MEM62::kOutKanjiRom,    0},
    {0xC3, 0xC3, 0x00,  Out, Mem,   MEM62::kOutIgnored,     0},
    {0xE0, 0xE0, 0x0C,  In,  Vce,   VCE6::kInStatus,        0},
    {0xE0, 0xE0, 0x0C,  Out, Vce,   VCE6::kOutParam,        0},
    {0xE2, 0xE2, 0x0C,  In,  Vce,   VCE6::kInE2H,           0},
    {0xE2, 0xE2, 0x0C,  Out, Vce,   VCE6::kOutMode,         0},
    {0xE3, 0xE3, 0x0C,  In,  Vce,   VCE6::kInE3H,           0},
    {0xE3, 0xE3, 0x0C,  Out, Vce,   VCE6::kOutCommand,      0},
    {0xF0, 0xF0, 0x00,  In,  Mem,   MEM62::kInRf0,          0},
    {0xF0, 0xF0, 0x00,  Out, Mem,   MEM62::kOutRf0,         0},
    {0xF1, 0xF1, 0x00,  In,  Mem,   MEM62::kInRf1,          0},
    {0xF1, 0xF1, 0x00,  Out, Mem,   MEM62::kOutRf1,         0},
    {0xF2, 0xF2, 0x00,  In,  Mem,   MEM62::kInRf2,          0},
    {0xF2, 0xF2, 0x00,  Out, Mem,   MEM62::kOutRf2,         0},
    {0xF3, 0xF3, 0x00,  In,  Intr,  INT62::kInEnables,      0},
    {0xF3, 0xF3, 0x00,  In,  Mem,   MEM62::kInWaits,        0},
    {0xF3, 0xF3, 0x00,  Out, Intr,  INT62::kOutEnables,     0},
    {0xF3, 0xF3, 0x00,  Out, Mem,   MEM62::kOutWaits,       0},
    {0xF4, 0xF4, 0x00,  In,  Intr,  INT62::kInInt1Vector,   0},
    {0xF4, 0xF4, 0x00,  Out, Intr,  INT62::kOutInt1Vector,  0},
    {0xF5, 0xF5, 0x00,  In,  Intr,  INT62::kInInt2Vector,   0},
    {0xF5, 0xF5, 0x00,  Out, Intr,  INT62::kOutInt2Vector,  0},
    {0xF6, 0xF6, 0x00,  In,  Intr,  INT62::kInTimerCount,   0},
    {0xF6, 0xF6, 0x00,  Out, Intr,  INT62::kOutTimerCount,  0},
    {0xF7, 0xF7, 0x00,  In,  Intr,  INT62::kInTimerVector,  0},
    {0xF7, 0xF7, 0x00,  Out, Intr,  INT62::kOutTimerVector, 0},
    {0xF8, 0xF8, 0x00,  Out, Mem,   MEM62::kOutCGAccess,    0},
    // The PC-6001mkII's external mini-disk unit, when the machine has drives.
    {0xD0, 0xD0, 0x0C,  In,  Disk60, DSK60::kInData,       0},
    {0xD1, 0xD1, 0x0C,  In,  Disk60, DSK60::kInD1H,        0},
    {0xD1, 0xD1, 0x0C,  Out, Disk60, DSK60::kOutData,      0},
    {0xD2, 0xD2, 0x0C,  In,  Disk60, DSK60::kInPortC,      0},
    {0xD2, 0xD2, 0x0C,  Out, Disk60, DSK60::kOutPortC,     0},
    {0xD3, 0xD3, 0x0C,  Out, Disk60, DSK60::kOutControl,   0},
    // The PC-6601's internal controller and its data buffer.
    {0xB1, 0xB1, 0x00,  Out, Disk66, DSK66::kOutDio,       0},
    {0xB2, 0xB2, 0x00,  In,  Disk66, DSK66::kInIntr,       0},
    {0xB3, 0xB3, 0x00,  Out, Disk66, DSK66::kOutB2Dir,     0},
    {0xD0, 0xD3, 0x00,  In,  Disk66, DSK66::kInBuffer,     0},
    {0xD0, 0xD3, 0x00,  Out, Disk66, DSK66::kOutBuffer,    0},
    {0xD4, 0xD4, 0x00,  In,  Disk66, DSK66::kInZero,       0},
    {0xD6, 0xD6, 0x00,  Out, Disk66, DSK66::kOutIgnored,   0},
    {0xD8, 0xD8, 0x00,  Out, Disk66, DSK66::kOutIgnored,   0},
    {0xDA, 0xDA, 0x00,  Out, Disk66, DSK66::kOutSendBytes, 0},
    {0xDC, 0xDC, 0x00,  In,  Disk66, DSK66::kInStatus,     0},
    {0xDD, 0xDD, 0x00,  In,  Disk66, DSK66::kInResult,     0},
    {0xDD, 0xDD, 0x00,  Out, Disk66, DSK66::kOutCommand,   0},
    {0xDE, 0xDE, 0x00,  Out, Disk66, DSK66::kOutIgnored,   0},
};
// clang-format on

// The sub-CPU's side of the 8255.
// clang-format off
constexpr PortMapRow kSubPorts[] = {
//   first last  mirror dir  device handler                 wait
    {0x00, 0x00, 0x00,  In,  Pio,   PIO6::kInPeripheralA,   0},
    {0x00, 0x00, 0x00,  Out, Pio,   PIO6::kOutPeripheralA,  0},
    {0x03, 0x03, 0x00,  In,  Pio,   PIO6::kInIBF,           0},
    {0x04, 0x04, 0x00,  In,  Pio,   PIO6::kInOBF,           0},
};
// clang-format on

}  // namespace

// Both spans refer to static tables, so they stay valid for the whole run and can be read without
// a machine. The main table holds the rows of both disk controllers, so a lookup of D0H-D3H finds
// entries for Disk60 and Disk66 alike; which one applies depends on the model.
std::span<const PortMapRow> VM62::MainPorts() { return kMainPorts; }
std::span<const PortMapRow> VM62::SubPorts() { return kSubPorts; }

// Works in a fixed order: foundation, devices, InitCommon, drives, port maps, voice. Each device
// is kept twice, in the base class's member for shared code and in a local of its concrete type
// for the port map. The first step that fails ends the set-up with false, leaving the later ones
// undone, so the machine must not be run after that.
bool VM62::InitMk2(CFG6* cfg, std::span<const PaletteEntry> palette, bool is6601) {
    // Must come first: the constructors below are handed sche and subbus, which nothing else in
    // this function sets.
    CreateFoundation(cfg);
    // The sub-CPU's interrupt vector is what the main CPU reads from the 8255's port A.
    auto* intr62 = new INT62(this, MakeDeviceID("INTR"), sche, [this] { return pio->ReadA(); });
    // Set before the sub-CPU is built, because SUB62 is given the value that intr has at that
    // moment.
    intr = intr62;
    // Either object is held as a MEM62, since the main port table names MEM62 handlers for both
    // models. A new memory class for this family therefore has to derive from MEM62.
    MEM62* mem62 = is6601 ? new MEM66(MakeDeviceID("MEM1"), cfg->GetUseExtRam())
                          : new MEM62(MakeDeviceID("MEM1"), cfg->GetUseExtRam());
    mem = mem62;
    // Takes mem by its present value, so the memory device has to be created and stored before
    // this line.
    auto* vdg62 = new VDG62(this, MakeDeviceID("VDG2"), sche, mem);
    vdg = vdg62;
    // The sub-CPU does not exist yet. The lambda captures this and looks up sub only when it runs,
    // which breaks the circle between the two devices: SUB62 needs key, and key calls sub. No key
    // interrupt may be requested before sub is assigned below.
    key = new KEY6(this, MakeDeviceID("KEYB"), sche,
                   [this](int kind, BYTE code) { return sub->RequestKeyIntr(kind, code); });
    // bus, intr and key are handed over as they stand now, so all three must already be set.
    // Memory goes through a callback instead, which follows mem at each call and passes no wait
    // counter, so these reads charge the main CPU no wait states.
    sub = new SUB62(
        this, MakeDeviceID("8049"), sche,
        {.bus = subbus, .intr = intr, .key = key, .read_memory = [this](WORD addr) { return mem->Read(addr); }});
    vce = new VCE6(this, MakeDeviceID("VOIC"), sche);
    // The PC-6601's controller is always there; the mkII's unit only with drives.
    DSK60* disk60 = is6601 ? nullptr : new DSK60(this, MakeDeviceID("DISK"), sche);
    DSK66* disk66 = is6601 ? new DSK66(this, MakeDeviceID("DISK"), sche) : nullptr;
    // The cast gives both branches a common type, as DSK66* and DSK60* do not convert to each
    // other. One of the two is built in either case, so disk is set even on a mkII without drives.
    disk = is6601 ? static_cast<DSK6*>(disk66) : disk60;
    // Has to precede the port map, which takes psg, pio and cmtl from the members as they are by
    // then.
    if (!InitCommon(cfg, palette)) return false;
    const int drives = cfg->GetFddNum();
    // The PC-6601's controller is told its drive count even when that is 0, while the mkII's unit
    // is told only a positive one.
    if (disk66) disk66->SetDrives(drives);
    if (disk60 && drives > 0) disk60->SetDrives(drives);
    // At most one of the two disk entries is non-null, which keeps their overlapping rows apart. A
    // write to D3H is meant for DSK60::kOutControl on a mkII with drives and for DSK66::kOutBuffer
    // on a PC-6601; a mkII with 0 drives leaves both entries null.
    const PortDevices ports{.intr = intr62,
                            .mem = mem62,
                            .vdg = vdg62,
                            .psg = psg,
                            .pio = pio,
                            .cmt = cmtl,
                            .vce = vce,
                            .disk60 = drives > 0 ? disk60 : nullptr,
                            .disk66 = disk66};
    // Both models share these two tables and differ only in the device pointers in ports. The PSG
    // clock passed here is 2 MHz, half of the 4 MHz kClock given to VM6.
    if (!ConnectDevices(cfg, kMainPorts, kSubPorts, ports, kPsgClock)) return false;
    if (!vce->Init(cfg->GetSampleRate(), cfg->GetWavePath())) return false;
    // Reached only once the voice device has accepted the sample rate and the wave folder.
    vce->SetVolume(cfg->GetVoiceVolume());
    return true;
}

bool VM62::Init(CFG6* cfg, std::span<const PaletteEntry> palette) { return InitMk2(cfg, palette, false); }
// The flag is the whole difference from VM62; clock, PSG clock and port tables are inherited
// unchanged.
bool VM66::Init(CFG6* cfg, std::span<const PaletteEntry> palette) { return InitMk2(cfg, palette, true); }
