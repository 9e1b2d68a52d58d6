#include "machine/vm6.h"

#include <cstdint>
#include <string>

#include "config/config.h"
#include "core/device.h"
#include "core/iobus.h"
#include "core/schedule.h"
#include "cpu/cpu6.h"
#include "cpu/intr.h"
#include "cpu/sub6.h"
#include "debugger/breakpoints.h"
#include "disk/dsk6.h"
#include "memory/mem6.h"
#include "persistence/doko.h"
#include "peripherals/key6.h"
#include "peripherals/pio6.h"
#include "sound/psg6.h"
#include "sound/vce6.h"
#include "tape/cmtl.h"
#include "tape/cmts.h"
#include "video/vdg6.h"

VM6::VM6(EL6* el, int clock) : clock(clock), el(el) {}

VM6::~VM6() {
    delete bp;
    // The writer closes an open save, so a rebuild or quit right after CSAVE keeps it.
    delete cmts;
    // Closes the disk images.
    delete disk;
    delete cmtl;
    delete key;
    delete sub;
    delete pio;
    delete vce;
    delete psg;
    delete cpu;
    delete vdg;
    delete mem;
    delete intr;
    delete subbus;
    delete iobus;
    delete sche;
}

int VM6::ScaledClock(int clock, int overclock) {
    int64_t scaled = int64_t(clock) * overclock / 100;
    if (scaled < 1) scaled = 1;
    if (scaled > INT32_MAX) scaled = INT32_MAX;
    return static_cast<int>(scaled);
}

void VM6::CreateFoundation(CFG6* cfg) {
    sche = new cSche(ScaledClock(clock, cfg->GetOverClock()));
    iobus = new PortBus6();
    subbus = new PortBus6();
    bp = new BreakPoints();
    bp->ClearHit();
}

bool VM6::InitCommon(CFG6* cfg, std::span<const PaletteEntry> palette) {
    cpu = new CPU6(this, sche, {.mem = mem, .bus = iobus, .intr = intr, .bp = bp, .bus_request = vdg->DispFlag()});
    psg = new PSG6(this, MakeDeviceID("PSG1"), sche, [this](int select) { return key->GetJoyState(select); });
    pio = new PIO6(this, MakeDeviceID("8255"), sche,
                   {.crt_disp = [this](bool on) { vdg->SetCrtDisp(on); },
                    .cg_bank = [this](bool on) { mem->SetCGBank(on); },
                    .data_from_main = [this] { sub->OnDataFromMain(); }});
    cmtl = new CMTL(this, MakeDeviceID("TAPE"), sche,
                    {.ready_for_byte = [this] { return sub->IsReadyForCmtByte(); },
                     .deliver = [this](BYTE data) { sub->RequestCmtIntr(data); },
                     .n60_screen = [this] { return vdg->GetN60Win(); }});
    cmts = new CMTS(this, MakeDeviceID("SAVE"));
    sub->SetTapeHooks({.is_boost_up = [this] { return cmtl->IsBoostUp(); },
                       .open_save = [this] { cmts->Open(); },
                       .close_save = [this] { cmts->Close(); },
                       .write_save = [this](BYTE data) { cmts->WriteByte(data); },
                       .set_save_baud = [this](int rate) { cmts->SetBaud(rate); }});

    if (!iobus->Init(256) || !subbus->Init(10)) return false;

    intr->Reset();
    cpu->Reset();

    if (!mem->Init(cfg->GetRomPath(), cfg->GetCheckCRC(), cfg->GetUseSoldier())) return false;
    if (cfg->GetRomPatch()) mem->Patch();
    const std::string ext_rom = cfg->GetExtRomFile();
    if (!ext_rom.empty() && !mem->MountExtRom(ext_rom)) return false;

    if (!vdg->Init()) return false;
    vdg->SetPalette(palette.data(), static_cast<int>(palette.size()));
    vdg->SetMode4Color(cfg->GetMode4Color());

    psg->SetVolume(cfg->GetPsgVolume());
    psg->SetLPF(cfg->GetPsgLPF());

    cmtl->Init(cfg->GetSampleRate());
    cmtl->SetVolume(cfg->GetTapeVolume());
    cmtl->SetLPF(CMTL::LPFCutoffHz);
    cmtl->SetBoostUp(cfg->GetBoostUp());
    cmtl->SetMaxBoost(cfg->GetMaxBoost60(), cfg->GetMaxBoost62());
    cmts->SetPath(cfg->GetSaveFile());

    pio->Reset();
    pio->SetFile(cfg->GetPrinterFile());

    key->Init(cfg->GetKeyRepeat());
    key->SetKeyTable(cfg->GetKeyMap());
    return true;
}

bool VM6::ConnectDevices(CFG6* cfg, std::span<const PortMapRow> main_map, std::span<const PortMapRow> sub_map,
                         const PortDevices& devices, int psg_clock) {
    sub->Reset();
    const PortMapOptions options{.soldier = cfg->GetUseSoldier()};
    if (!ConnectPortMap(*iobus, main_map, devices, options)) return false;
    if (!ConnectPortMap(*subbus, sub_map, devices, options)) return false;
    return psg->Init(psg_clock, cfg->GetSampleRate());
}

void VM6::Reset() {
    cpu->Reset();
    intr->Reset();
    mem->Reset();
    sub->Reset();
    pio->Reset();
    psg->Reset();
    if (disk) disk->Reset();
    cmtl->Rewind();
    if (vce) vce->Reset();
}

int VM6::Exec() {
    // While the video device holds the bus the CPU only counts clocks. The hold can end only
    // at a scheduler event, so the stalled clocks up to the next event are spent at once.
    if (vdg->IsDisp()) {
        const int until = sche->GetNextEvent() - sche->GetSaveClock();
        return until > 1 ? until : 1;
    }
    return cpu->ExecInstruction();
}

std::vector<IDoko*> VM6::DokoDevices() const {
    // A device joins the file with one line here; a file without its section still loads
    // when its DokoLoad keeps the reset state for missing keys.
    std::vector<IDoko*> order = {
        sche,
        psg,
        disk,  // "P60DISK" / "P66DISK" (a PC-6001 or mkII without drives has none)
        vdg,
        intr,
        key,
        sub,
        pio,
        cpu,
        mem,
        cmtl,  // "TAPE", then its image's "P6T"
        vce,   // "VOICE" (mkII and PC-6601 only; a file without it loads the reset state)
    };
    return order;
}
