// The parts of monitor mode in the window: the monitor's command engine printing into the
// monitor window, with the keys and break reports the main thread hands it.
#pragma once

#include <mutex>
#include <vector>

#include "debugger/monitor.h"
#include "debugger/textsink.h"
#include "debugwin/wndmem.h"
#include "debugwin/wndmon.h"
#include "core/hostif.h"
#include "emulation/machinemonitor.h"

namespace el6monitor {

class MonitorConsole : public IMonitorTextSink {
public:
    explicit MonitorConsole(cWndMon* window) : window_(window) {}
    void Print(std::string_view text) override { window_->Print(text); }
    void NewLine() override { window_->NewLine(); }
    void Clear() override { window_->Clear(); }
    void SetColor(int color) override { window_->SetTextColor(color); }
    void EraseLeft() override { window_->EraseLeft(); }

private:
    cWndMon* window_;
};

// The machine, with the memory window's start address being the window's own.
class WindowMonitorTarget : public MachineMonitorTarget {
public:
    WindowMonitorTarget(VM6* vm, cWndMem* memory, std::function<void()> leave)
        : MachineMonitorTarget(vm, std::move(leave)), memory_(memory) {}
    uint16_t GetMemoryWindowAddress() override { return memory_->GetAddress(); }
    void SetMemoryWindowAddress(uint16_t address) override { memory_->SetAddress(address); }

private:
    cWndMem* memory_;
};

}  // namespace el6monitor

// The engine's "go" and F6 post EventMonitorLeave: the main thread switches the mode.
struct MonitorParts {
    MonitorParts(VM6* vm, cWndMon* console_window, cWndMem* memory_window, IHost* host)
        : console(console_window),
          target(vm, memory_window, [host] { host->PushEvent(EventMonitorLeave); }),
          engine(&target, &console) {}
    el6monitor::MonitorConsole console;
    el6monitor::WindowMonitorTarget target;
    MonitorEngine engine;

    std::mutex lock;  // guards what follows, handed from the main thread
    struct Key {
        int key;
        bool shift;
        int ch;
    };
    std::vector<Key> keys;
    int break_pc = -1;  // a breakpoint hit still to report
};

