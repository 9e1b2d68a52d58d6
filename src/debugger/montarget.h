// What the monitor works on: the machine's CPU, memory, ports and breakpoints, and the
// controller's monitor-mode switch.
#pragma once

#include <cstdint>

class BreakPoints;

// The registers by the monitor's keyword values.
enum MonitorRegister {
    MR_AF = 0, MR_BC, MR_DE, MR_HL, MR_IX, MR_IY, MR_SP, MR_PC,
    MR_AF1, MR_BC1, MR_DE1, MR_HL1, MR_I, MR_R, MR_IFF, MR_IM, MR_HALT,
    MR_COUNT
};

class IMonitorTarget {
public:
    virtual ~IMonitorTarget() = default;
    // Memory through the current bank mapping, without waits or breakpoint checks; a write to
    // a read-only bank has no effect.
    virtual uint8_t PeekMemory(uint16_t address) = 0;
    virtual void PokeMemory(uint16_t address, uint8_t data) = 0;
    // A write on the main I/O bus.
    virtual void OutPort(uint16_t port, uint8_t data) = 0;
    virtual int GetRegister(MonitorRegister reg) = 0;
    // The value already cut to the register's width (IFF, IM and HALT already adjusted).
    virtual void SetRegister(MonitorRegister reg, int value) = 0;
    // Executes one instruction and advances the machine's clock by its clocks.
    virtual void ExecuteInstruction() = 0;
    virtual void ResetMachine() = 0;
    virtual void LeaveMonitor() = 0;
    virtual uint16_t GetMemoryWindowAddress() = 0;
    virtual void SetMemoryWindowAddress(uint16_t address) = 0;
    virtual BreakPoints& Breaks() = 0;
};
