// The monitor's view of a machine: its CPU registers, its memory through the current banks
// without waits or breakpoint checks, its main I/O bus, its clock and its breakpoints.
#pragma once

#include <functional>

#include "debugger/montarget.h"

class VM6;

class MachineMonitorTarget : public IMonitorTarget {
public:
    // leave: what "go" and F6 do (the controller's monitor-mode switch).
    MachineMonitorTarget(VM6* vm, std::function<void()> leave) : vm_(vm), leave_(std::move(leave)) {}

    uint8_t PeekMemory(uint16_t address) override;
    void PokeMemory(uint16_t address, uint8_t data) override;
    void OutPort(uint16_t port, uint8_t data) override;
    int GetRegister(MonitorRegister reg) override;
    void SetRegister(MonitorRegister reg, int value) override;
    void ExecuteInstruction() override;
    void ResetMachine() override;
    void LeaveMonitor() override;
    uint16_t GetMemoryWindowAddress() override { return memory_window_; }
    void SetMemoryWindowAddress(uint16_t address) override { memory_window_ = address; }
    BreakPoints& Breaks() override;

private:
    VM6* vm_;
    std::function<void()> leave_;
    uint16_t memory_window_ = 0;
};
