#include "cpu/cpu6.h"

#include <climits>

#include "core/iobus.h"
#include "core/schedule.h"
#include "cpu/intr.h"
#include "debugger/breakpoints.h"
#include "debugger/disasm.h"
#include "memory/mem6.h"
#include "persistence/ini.h"

namespace {
constexpr char kSection[] = "Z80";
constexpr bool kNoBusRequest = false;
}  // namespace

CPU6::CPU6(VM6* vm, cSche* sche, const Wiring& wiring)
    : P6DEVICE(vm, MakeDeviceID("CPU1"), sche),
      mem_(wiring.mem),
      bus_(wiring.bus),
      intr_(wiring.intr),
      bp_(wiring.bp),
      bus_request_(wiring.bus_request ? wiring.bus_request : &kNoBusRequest) {
    WatchIntrLine(intr_->RequestLine());
}
CPU6::~CPU6() = default;

BYTE CPU6::PeekMemory(WORD addr) const { return mem_->Read(addr); }

void CPU6::PokeMemory(WORD addr, BYTE data) { mem_->Write(addr, data); }

int CPU6::Disasm(std::string* text, WORD addr) const {
    return Z80Disassembler([this](uint16_t a) { return PeekMemory(a); }).Disasm(text, addr);
}

BYTE CPU6::Fetch(WORD addr, int* m1clocks) {
    BYTE data = mem_->Fetch(addr, m1clocks);
    bp_->Check(BreakPoints::BP_READ, addr, data, 0);
    return data;
}

BYTE CPU6::ReadMemNW(WORD addr) {
    BYTE data = mem_->Read(addr, nullptr);
    bp_->Check(BreakPoints::BP_READ, addr, data, 0);
    return data;
}

BYTE CPU6::ReadMem(WORD addr) {
    BYTE data = mem_->Read(addr, &mstate);
    bp_->Check(BreakPoints::BP_READ, addr, data, 0);
    return data;
}

void CPU6::WriteMem(WORD addr, BYTE data) {
    mem_->Write(addr, data, &mstate);
    bp_->Check(BreakPoints::BP_WRITE, addr, data, 0);
}

BYTE CPU6::ReadIO(WORD port) {
    BYTE data = bus_->In(port, &mstate);
    bp_->Check(BreakPoints::BP_IN, port & 0xFF, data, 0);
    return data;
}

void CPU6::WriteIO(WORD port, BYTE data) {
    bus_->Out(port, data, &mstate);
    bp_->Check(BreakPoints::BP_OUT, port & 0xFF, data, 0);
}

int CPU6::GetIntrVector() { return intr_->IntrCheck(); }

bool CPU6::IsBUSREQ() { return *bus_request_; }

// Nothing the halted CPU sees can change before the scheduler's next event: the repeats end
// with the step that reaches it, so the event falls due after the same instruction as it
// would one HALT at a time. Breakpoints watch every fetch, so they get every step.
int CPU6::HaltRepeats(int step_clocks) {
    if (!sche || bp_->AnySet() || step_clocks <= 0) return 0;
    const int next = sche->GetNextEvent();
    if (next < 0) return 0;
    const int until = next - sche->GetSaveClock();
    if (until <= step_clocks) return 0;
    return (until + step_clocks - 1) / step_clocks - 1;
}

// The registers take any integer and keep its low bits, as the core's registers are whole
// bytes and words; flags and modes out of range fail the load.
doko::Section CPU6::DokoSection() {
    using F = doko::Field<CPU6>;
    constexpr long long lo = INT_MIN, hi = INT_MAX;
    static constexpr F fields[] = {
        F::Hex4<&CPU6::AF, &Pair::W>("AF", lo, hi),
        F::Hex4<&CPU6::BC, &Pair::W>("BC", lo, hi),
        F::Hex4<&CPU6::DE, &Pair::W>("DE", lo, hi),
        F::Hex4<&CPU6::HL, &Pair::W>("HL", lo, hi),
        F::Hex4<&CPU6::IX, &Pair::W>("IX", lo, hi),
        F::Hex4<&CPU6::IY, &Pair::W>("IY", lo, hi),
        F::Hex4<&CPU6::PC, &Pair::W>("PC", lo, hi),
        F::Hex4<&CPU6::SP, &Pair::W>("SP", lo, hi),
        F::Hex4<&CPU6::AF1, &Pair::W>("AF1", lo, hi),
        F::Hex4<&CPU6::BC1, &Pair::W>("BC1", lo, hi),
        F::Hex4<&CPU6::DE1, &Pair::W>("DE1", lo, hi),
        F::Hex4<&CPU6::HL1, &Pair::W>("HL1", lo, hi),
        F::Hex2<&CPU6::I>("I", lo, hi),
        F::Hex2<&CPU6::R>("R", lo, hi),
        F::Hex2<&CPU6::R_saved>("R_saved", lo, hi),
        F::Hex2<&CPU6::IFF1>("IFF", 0, 1),
        F::Hex2<&CPU6::IFF2>("IFF2", 0, 1),
        F::Hex2<&CPU6::IM>("IM", 0, 2),
        F::Hex2<&CPU6::Halt>("Halt", 0, 1),
        F::Dec<&CPU6::mstate>("mstate", 0, 0xFFFF),
    };
    doko::Section s(kSection);
    s.Fields(*this, fields);
    return s;
}

bool CPU6::DokoSave(cIni* ini) { return DokoSection().Save(ini); }

bool CPU6::DokoLoad(cIni* ini) { return DokoSection().Load(ini); }
