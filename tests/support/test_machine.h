// A real machine for the tests that need several devices together: built by the program's own
// wiring (CreateMachine and Init) from a zero-filled ROM set in a temporary folder, reset, and
// with the 8255's port A in mode 2 as the BASIC ROM sets it up. Run stands in for the main
// CPU taking the sub-CPU's interrupts.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "base/pathutil.h"
#include "config/config.h"
#include "core/iobus.h"
#include "core/schedule.h"
#include "cpu/intr.h"
#include "cpu/sub6.h"
#include "machine/models.h"
#include "machine/vm6.h"
#include "peripherals/key6.h"
#include "peripherals/pio6.h"
#include "support/romset_fixture.h"
#include "support/test_util.h"

class TestMachine {
public:
    // model: 60, 62 or 66; program: the first bytes of the BASIC ROM; configure: settings
    // beyond the defaults.
    explicit TestMachine(int model = 62, const std::vector<uint8_t>& program = {},
                         const std::function<void(CFG6&)>& configure = {}) {
        SetApplicationFolder(dir_.path());
        EXPECT_TRUE(CreateWorkFolders());
        EXPECT_TRUE(cfg_.Init());
        romset::WriteAllSets(cfg_.GetRomPath(), program);
        cfg_.SetCheckCRC(false);
        cfg_.SetModel(model);
        if (configure) configure(cfg_);
        vm_.reset(CreateMachine(model, nullptr));
        EXPECT_TRUE(vm_->Init(&cfg_, {}));
        vm_->Reset();
        sche = vm_->sche;
        iobus = vm_->iobus;
        intr = vm_->intr;
        pio = vm_->pio;
        key = vm_->key;
        sub = vm_->sub;
        iobus->Out(0x93, 0xC0);
    }
    TestMachine(const TestMachine&) = delete;
    TestMachine& operator=(const TestMachine&) = delete;

    VM6* vm() const { return vm_.get(); }

    // Runs the scheduler; whenever the sub-CPU raises its interrupt and `serve` allows it, takes
    // the vector like the Z80 would and then reads the data byte the sub-CPU sends after it.
    // Returns the bytes received (vector, then data when there was one).
    std::vector<std::pair<int, int>> Run(int clocks, bool serve = true) {
        std::vector<std::pair<int, int>> got;
        for (int n = 0; n < clocks; n += 5) {
            sche->Update(5);
            if (!serve) continue;
            const bool irq = intr->GetIntrFlag() & INT6::IREQ_8049;
            if (waiting_data_ >= 0) {
                // A data byte comes without an interrupt; a new interrupt means the last
                // vector had no data.
                if (irq) {
                    got.push_back({waiting_data_, -1});
                    waiting_data_ = -1;
                } else if (iobus->In(0x92) & 0x20) {
                    got.push_back({waiting_data_, iobus->In(0x90)});
                    waiting_data_ = -1;
                }
            }
            if (irq) waiting_data_ = intr->IntrCheck();
        }
        if (waiting_data_ >= 0) {
            got.push_back({waiting_data_, -1});
            waiting_data_ = -1;
        }
        return got;
    }
    // Writes a command byte to the sub-CPU through port A.
    void Command(BYTE cmd) { iobus->Out(0x90, cmd); }

    // The machine's own devices.
    cSche* sche = nullptr;
    PortBus6* iobus = nullptr;
    INT6* intr = nullptr;
    PIO6* pio = nullptr;
    KEY6* key = nullptr;
    SUB6* sub = nullptr;

private:
    testutil::TempDir dir_;
    CFG6 cfg_;
    std::unique_ptr<VM6> vm_;
    int waiting_data_ = -1;
};

inline constexpr int kFrame = 66666;
