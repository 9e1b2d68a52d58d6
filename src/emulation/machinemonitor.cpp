/*
 * Carries out the monitor's requests on a VM6 through its CPU, I/O bus, scheduler and breakpoints.
 * Register access works on a copy of the whole register set, which SetRegister writes back after
 * changing one register. The machine pointer is used unchecked, so the machine must exist as long
 * as this object is in use.
 */
#include "emulation/machinemonitor.h"

#include "core/iobus.h"
#include "core/schedule.h"
#include "cpu/cpu6.h"
#include "machine/vm6.h"

uint8_t MachineMonitorTarget::PeekMemory(uint16_t address) { return vm_->cpu->PeekMemory(address); }

void MachineMonitorTarget::PokeMemory(uint16_t address, uint8_t data) { vm_->cpu->PokeMemory(address, data); }

void MachineMonitorTarget::OutPort(uint16_t port, uint8_t data) { vm_->iobus->Out(port, data); }

namespace {

// Points into the caller's copy, or is null for registers that are not 16-bit and need their own
// handling.
WORD* Word(cZ80::Register& r, MonitorRegister reg) {
    switch (reg) {
    case MR_AF: return &r.AF;
    case MR_BC: return &r.BC;
    case MR_DE: return &r.DE;
    case MR_HL: return &r.HL;
    case MR_IX: return &r.IX;
    case MR_IY: return &r.IY;
    case MR_SP: return &r.SP;
    case MR_PC: return &r.PC;
    case MR_AF1: return &r.AF1;
    case MR_BC1: return &r.BC1;
    case MR_DE1: return &r.DE1;
    case MR_HL1: return &r.HL1;
    default: return nullptr;
    }
}

}  // namespace

int MachineMonitorTarget::GetRegister(MonitorRegister reg) {
    cZ80::Register r;
    vm_->cpu->GetRegister(&r);
    if (WORD* w = Word(r, reg)) return *w;
    switch (reg) {
    case MR_I: return r.I;
    // Bit 7 comes from R_saved and the rest from R: R 0x93 with R_saved 0x05 reads as 0x13.
    case MR_R: return (r.R & 0x7F) | (r.R_saved & 0x80);
    case MR_IFF: return r.IFF1;
    case MR_IM: return r.IM;
    case MR_HALT: return r.Halt;
    default: return 0;
    }
}

void MachineMonitorTarget::SetRegister(MonitorRegister reg, int value) {
    cZ80::Register r;
    // Read first, so that writing the set back leaves the other registers as they were.
    vm_->cpu->GetRegister(&r);
    if (WORD* w = Word(r, reg)) {
        *w = static_cast<WORD>(value);
    } else {
        switch (reg) {
        case MR_I: r.I = static_cast<BYTE>(value); break;
        // Both fields are set so that GetRegister reads back all eight bits.
        case MR_R: r.R = r.R_saved = static_cast<BYTE>(value); break;
        case MR_IFF: r.IFF1 = r.IFF2 = value ? 1 : 0; break;
        case MR_IM: r.IM = static_cast<BYTE>(value); break;
        case MR_HALT: r.Halt = value ? 1 : 0; break;
        default: break;
        }
    }
    vm_->cpu->SetRegister(r);
}

// The scheduler is advanced by what Exec returns, which keeps the clock in step with single
// instructions.
void MachineMonitorTarget::ExecuteInstruction() { vm_->sche->Update(vm_->Exec()); }

void MachineMonitorTarget::ResetMachine() { vm_->Reset(); }

void MachineMonitorTarget::LeaveMonitor() {
    if (leave_) leave_();
}

BreakPoints& MachineMonitorTarget::Breaks() { return *vm_->bp; }
