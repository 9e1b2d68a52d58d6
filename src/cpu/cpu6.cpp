#include "cpu/cpu6.h"

#include <string>
#include <type_traits>
#include <utility>

#include "cpu/intr.h"
#include "core/iobus.h"
#include "debugger/breakpoints.h"
#include "memory/mem6.h"
#include "persistence/ini.h"

namespace {
constexpr char kSection[] = "Z80";
constexpr bool kNoBusRequest = false;
}

CPU6::CPU6(VM6* vm, cSche* sche, const Wiring& wiring)
    : P6DEVICE(vm, MakeDeviceID("CPU1"), sche),
      mem_(wiring.mem),
      bus_(wiring.bus),
      intr_(wiring.intr),
      bp_(wiring.bp),
      bus_request_(wiring.bus_request ? wiring.bus_request : &kNoBusRequest) {}
CPU6::~CPU6() = default;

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

bool CPU6::DokoSave(cIni* ini) {
    if (!ini) return false;
    Register r;
    GetRegister(&r);
    const struct {
        const char* key;
        WORD value;
    } pairs[] = {{"AF", r.AF}, {"BC", r.BC}, {"DE", r.DE}, {"HL", r.HL}, {"IX", r.IX}, {"IY", r.IY},
                 {"PC", r.PC}, {"SP", r.SP}, {"AF1", r.AF1}, {"BC1", r.BC1}, {"DE1", r.DE1}, {"HL1", r.HL1}};
    for (const auto& p : pairs) PutEntry(ini, kSection, nullptr, p.key, "0x%04X", p.value);
    const struct {
        const char* key;
        BYTE value;
    } bytes[] = {{"I", r.I}, {"R", r.R}, {"R_saved", r.R_saved}, {"IFF", r.IFF1},
                 {"IFF2", r.IFF2}, {"IM", r.IM}, {"Halt", r.Halt}};
    for (const auto& b : bytes) PutEntry(ini, kSection, nullptr, b.key, "0x%02X", b.value);
    PutEntry(ini, kSection, nullptr, "mstate", "%d", GetMstate());
    return true;
}

bool CPU6::DokoLoad(cIni* ini) {
    if (!ini) return false;
    Register r;
    GetRegister(&r);
    // Registers are truncated to their width; a flag or mode out of range fails the load
    // instead of being used.
    auto reg = [ini](const char* key, auto& member) {
        int v = member;
        ini->GetInt(kSection, key, v, member);
        member = static_cast<std::remove_reference_t<decltype(member)>>(v);
    };
    auto ranged = [ini](const char* key, BYTE& member, int max) {
        int v = member;
        ini->GetInt(kSection, key, v, member);
        if (v < 0 || v > max) return false;
        member = static_cast<BYTE>(v);
        return true;
    };
    for (auto [key, member] : {std::pair{"AF", &r.AF}, {"BC", &r.BC}, {"DE", &r.DE}, {"HL", &r.HL},
                               {"IX", &r.IX}, {"IY", &r.IY}, {"PC", &r.PC}, {"SP", &r.SP},
                               {"AF1", &r.AF1}, {"BC1", &r.BC1}, {"DE1", &r.DE1}, {"HL1", &r.HL1}})
        reg(key, *member);
    reg("I", r.I);
    reg("R", r.R);
    reg("R_saved", r.R_saved);
    bool ok = ranged("IFF", r.IFF1, 1) && ranged("IFF2", r.IFF2, 1) && ranged("IM", r.IM, 2) &&
              ranged("Halt", r.Halt, 1);
    int pending = GetMstate();
    ini->GetInt(kSection, "mstate", pending, pending);
    if (!ok || pending < 0 || pending > 0xFFFF) return false;
    SetRegister(r);
    SetMstate(pending);
    return true;
}
