// The PC-6001: its own devices, the hooks between them and its I/O map.
#include "machine/vm60.h"

#include "config/config.h"
#include "cpu/intr.h"
#include "cpu/sub6.h"
#include "disk/dsk60.h"
#include "memory/mem60.h"
#include "peripherals/key6.h"
#include "peripherals/pio6.h"
#include "sound/psg6.h"
#include "tape/cmtl.h"
#include "video/vdg6.h"

namespace {

using enum PortDev;
using enum PortDir;
using enum PortIf;

// Ports in hexadecimal, "in" and "out" from the main CPU's side. Unlisted ports read FFH.
// clang-format off
constexpr PortMapRow kMainPorts[] = {
//   first last  mirror dir  device handler                 wait  when
    {0x7F, 0x7F, 0x00,  Out, Mem,   MEM60::kOutSolBank,     0,    Soldier},
    {0x90, 0x90, 0x0C,  In,  Pio,   PIO6::kInPortA,         0},
    {0x90, 0x90, 0x0C,  Out, Pio,   PIO6::kOutPortA,        0},
    {0x91, 0x91, 0x0C,  Out, Pio,   PIO6::kOutPortB,        0},
    {0x92, 0x92, 0x0C,  In,  Pio,   PIO6::kInPortC,         0},
    {0x92, 0x92, 0x0C,  Out, Pio,   PIO6::kOutPortC,        0},
    {0x93, 0x93, 0x0C,  In,  Pio,   PIO6::kInControl,       0},
    {0x93, 0x93, 0x0C,  Out, Pio,   PIO6::kOutControl,      0},
    {0xA0, 0xA0, 0x0C,  Out, Psg,   PSG6::kOutRegister,     1},
    {0xA1, 0xA1, 0x0C,  Out, Psg,   PSG6::kOutData,         1},
    {0xA2, 0xA2, 0x0C,  In,  Psg,   PSG6::kInData,          1},
    {0xA3, 0xA3, 0x0C,  Out, Psg,   PSG6::kOutIgnored,      1},
    // The system latch: every device takes its own bits.
    {0xB0, 0xBF, 0x00,  Out, Intr,  INT60::kOutTimerEnable, 0},
    {0xB0, 0xBF, 0x00,  Out, Vdg,   VDG60::kOutPage,        0},
    {0xB0, 0xBF, 0x00,  Out, Cmt,   CMTL::kOutRelay,        0},
    // The external mini-disk unit, when the machine has drives.
    {0xD0, 0xD0, 0x0C,  In,  Disk60, DSK60::kInData,       0},
    {0xD1, 0xD1, 0x0C,  In,  Disk60, DSK60::kInD1H,        0},
    {0xD1, 0xD1, 0x0C,  Out, Disk60, DSK60::kOutData,      0},
    {0xD2, 0xD2, 0x0C,  In,  Disk60, DSK60::kInPortC,      0},
    {0xD2, 0xD2, 0x0C,  Out, Disk60, DSK60::kOutPortC,     0},
    {0xD3, 0xD3, 0x0C,  Out, Disk60, DSK60::kOutControl,   0},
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

std::span<const PortMapRow> VM60::MainPorts() { return kMainPorts; }
std::span<const PortMapRow> VM60::SubPorts() { return kSubPorts; }

bool VM60::Init(CFG6* cfg, std::span<const PaletteEntry> palette) {
    CreateFoundation(cfg);
    // The sub-CPU's interrupt vector is what the main CPU reads from the 8255's port A.
    auto* intr60 = new INT60(this, MakeDeviceID("INTR"), sche, [this] { return pio->ReadA(); });
    intr = intr60;
    auto* mem60 = new MEM60(MakeDeviceID("MEM1"), cfg->GetUseExtRam());
    mem = mem60;
    auto* vdg60 = new VDG60(this, MakeDeviceID("VDG1"), sche, mem);
    vdg = vdg60;
    key = new KEY60(this, MakeDeviceID("KEYB"), sche,
                    [this](int kind, BYTE code) { return sub->RequestKeyIntr(kind, code); });
    sub = new SUB60(
        this, MakeDeviceID("8049"), sche,
        {.bus = subbus, .intr = intr, .key = key, .read_memory = [this](WORD addr) { return mem->Read(addr); }});
    auto* disk60 = new DSK60(this, MakeDeviceID("DISK"), sche);
    disk = disk60;
    if (!InitCommon(cfg, palette)) return false;
    const int drives = cfg->GetFddNum();
    if (drives > 0) disk60->SetDrives(drives);
    const PortDevices ports{.intr = intr60,
                            .mem = mem60,
                            .vdg = vdg60,
                            .psg = psg,
                            .pio = pio,
                            .cmt = cmtl,
                            .disk60 = drives > 0 ? disk60 : nullptr};
    return ConnectDevices(cfg, kMainPorts, kSubPorts, ports, kPsgClock);
}
