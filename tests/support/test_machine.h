// A small machine for the peripheral tests: scheduler, both buses, interrupt controller,
// 8255, keyboard and sub-CPU wired as the models wire them, and a stand-in for the main CPU
// that takes the sub-CPU's interrupts.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "cpu/intr.h"
#include "core/iobus.h"
#include "core/schedule.h"
#include "machine/vm6.h"
#include "cpu/sub6.h"
#include "peripherals/key6.h"
#include "peripherals/pio6.h"

class TestVM : public VM6 {
public:
    explicit TestVM(bool mk2 = true) : VM6(nullptr, 4000000) {
        sche = new cSche(4000000);
        iobus = new PortBus6();
        subbus = new PortBus6();
        EXPECT_TRUE(iobus->Init(256));
        EXPECT_TRUE(subbus->Init(10));
        intr = std::make_unique<INT60>(this, MakeDeviceID("INTR"));
        intr->Reset();
        pio = std::make_unique<PIO6>(this, MakeDeviceID("8255"));
        if (mk2) {
            key = std::make_unique<KEY6>(this, MakeDeviceID("KEYB"));
            sub = std::make_unique<SUB62>(this, MakeDeviceID("8049"));
        } else {
            key = std::make_unique<KEY60>(this, MakeDeviceID("KEYB"));
            sub = std::make_unique<SUB60>(this, MakeDeviceID("8049"));
        }
        EXPECT_TRUE(iobus->Connect(pio.get(), mk2 ? PIO6::c_ports62 : PIO6::c_ports60));
        EXPECT_TRUE(subbus->Connect(pio.get(), PIO6::c_subports));
        sub->Connect(intr.get(), pio.get(), key.get());
        sub->Reset();
        key->Init(0);
        // The BASIC ROM's set-up of the 8255: port A in mode 2.
        iobus->Out(0x93, 0xC0);
    }
    bool Init(CFG6*) override { return true; }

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

    std::unique_ptr<INT6> intr;
    std::unique_ptr<PIO6> pio;
    std::unique_ptr<KEY6> key;
    std::unique_ptr<SUB6> sub;

private:
    int waiting_data_ = -1;
};

inline constexpr int kFrame = 66666;
