#include "machine/vm6.h"

#include <cstdint>
#include <new>

#include "core/device.h"
#include "cpu/intr.h"
#include "core/iobus.h"
#include "core/schedule.h"
#include "cpu/cpu6.h"
#include "debugger/breakpoints.h"
#include "memory/memory.h"
#include "config/config.h"
#include "base/error.h"
#include "video/vdg6.h"
#include "cpu/sub6.h"
#include "peripherals/key6.h"
#include "peripherals/pio6.h"
#include "sound/psg6.h"
#include "emulation/el6.h"

VM6::VM6(EL6* el, int clock) : clock(clock), el(el) {}

VM6::~VM6() {
    delete bp;
    delete key;
    delete sub;
    delete pio;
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

VM6* CreateMachine(int model, EL6* el) {
    switch (model) {
    case 62:
        return new VM62(el);
    case 66:
        return new VM66(el);
    default:
        return new VM60(el);
    }
}

bool VM6::InitCommon(CFG6* cfg) {
    sche = new cSche(ScaledClock(clock, cfg->GetOverClock()));
    iobus = new PortBus6();
    subbus = new PortBus6();
    cpu = new CPU6(this);
    psg = new PSG6(this);
    pio = new PIO6(this, MakeDeviceID("8255"));

    bp = new BreakPoints();
    bp->ClearHit();

    if (!iobus->Init(256) || !subbus->Init(10)) return false;

    intr->Reset();
    cpu->Reset();

    if (!mem->Init(cfg->GetRomPath(), cfg->GetCheckCRC(), cfg->GetUseSoldier())) return false;
    if (cfg->GetRomPatch()) mem->Patch();
    const std::string ext_rom = cfg->GetExtRomFile();
    if (!ext_rom.empty() && !mem->MountExtRom(ext_rom)) return false;

    if (!vdg->Init()) return false;
    vdg->SetPalette(el->Palette().data(), static_cast<int>(el->Palette().size()));
    vdg->SetMode4Color(cfg->GetMode4Color());

    psg->SetVolume(cfg->GetPsgVolume());
    psg->SetLPF(cfg->GetPsgLPF());

    pio->Reset();
    pio->SetFile(cfg->GetPrinterFile());

    key->Init(cfg->GetKeyRepeat());
    key->SetKeyTable(cfg->GetKeyMap());
    return true;
}

bool VM6::ConnectDevices(CFG6* cfg, bool is60) {
    sub->Connect(intr, pio, key);
    sub->SetMemoryReader([this](WORD addr) { return mem->Read(addr); });
    pio->SetCrtDispHook([this](bool on) { vdg->SetCrtDisp(on); });
    pio->SetCGBankHook([this](bool on) { mem->SetCGBank(on); });
    psg->SetJoystickReader([this](int select) { return key->GetJoyState(select); });
    sub->Reset();

    if (!iobus->Connect(intr->PortDevice(), is60 ? INT60::c_ports : INT62::c_ports)) return false;
    if (!is60 && !iobus->Connect(mem->PortDevice(), MEM62::c_ports)) return false;
    if (!iobus->Connect(vdg->PortDevice(), vdg->PortTable())) return false;
    const IOBus::Connector* psg_ports = is60 ? PSG6::c_ports60 : PSG6::c_ports62;
    if (!iobus->Connect(psg, psg_ports)) return false;
    PSG6::SetPortWaits(iobus, psg_ports, 1);
    if (!psg->Init(is60 ? 1996800 : 2000000, cfg->GetSampleRate())) return false;

    if (!iobus->Connect(pio, is60 ? PIO6::c_ports60 : PIO6::c_ports62)) return false;
    if (!subbus->Connect(pio, PIO6::c_subports)) return false;

    if (cfg->GetUseSoldier()) return iobus->Connect(mem->PortDevice(), MEM6::c_soldier);
    return true;
}

bool VM6::IsBusRequest() const { return vdg->IsBUSREQ(); }

void VM6::Reset() {
    cpu->Reset();
    intr->Reset();
    mem->Reset();
    sub->Reset();
    pio->Reset();
    psg->Reset();
}

int VM6::Exec() {
    // While the video device holds the bus the CPU only counts clocks. The hold can end only
    // at a scheduler event, so the stalled clocks up to the next event are spent at once.
    if (vdg->IsBUSREQ()) {
        const int until = sche->GetNextEvent() - sche->GetSaveClock();
        return until > 1 ? until : 1;
    }
    return cpu->Exec();
}

bool VM60::Init(CFG6* cfg) {
    sub = new SUB60(this, MakeDeviceID("8049"));
    intr = new INT60(this, MakeDeviceID("INTR"));
    mem = new MEM60(MakeDeviceID("MEM1"), cfg->GetUseExtRam());
    vdg = new VDG60(this, MakeDeviceID("VDG1"), mem);
    key = new KEY60(this, MakeDeviceID("KEYB"));
    return InitCommon(cfg) && ConnectDevices(cfg, true);
}

bool VM62::InitMk2(CFG6* cfg, bool is6601) {
    sub = new SUB62(this, MakeDeviceID("8049"));
    intr = new INT62(this, MakeDeviceID("INTR"));
    if (is6601)
        mem = new MEM66(MakeDeviceID("MEM1"), cfg->GetUseExtRam());
    else
        mem = new MEM62(MakeDeviceID("MEM1"), cfg->GetUseExtRam());
    vdg = new VDG62(this, MakeDeviceID("VDG2"), mem);
    key = new KEY6(this, MakeDeviceID("KEYB"));
    return InitCommon(cfg) && ConnectDevices(cfg, false);
}

bool VM62::Init(CFG6* cfg) { return InitMk2(cfg, false); }
bool VM66::Init(CFG6* cfg) { return InitMk2(cfg, true); }
