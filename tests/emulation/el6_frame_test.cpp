// The frame routine with and without the breakpoint checks: a run that the checks stop and
// resume ends in the same machine state, with the same sound, as the run loop's frames, and
// every stop lands after the instruction that fired it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "base/pathutil.h"
#include "config/config.h"
#include "cpu/cpu6.h"
#include "debugger/breakpoints.h"
#include "emulation/el6.h"
#include "emulation/headlesshost.h"
#include "machine/vm6.h"
#include "memory/mem6.h"
#include "sound/snd6.h"
#include "support/romset_fixture.h"
#include "support/test_util.h"

namespace {

// Turns tone A of the PSG on, then loops: tone A's fine period = L, INC (HL), INC L, so the
// pitch changes every pass and C000H..C0FFH count the passes.
const std::vector<uint8_t> kProgram = {
    0xF3,              // 0000 DI
    0x3E, 0x07,        // 0001 LD A,07H
    0xD3, 0xA0,        // 0003 OUT (A0H),A   PSG register 7, the mixer
    0x3E, 0x3E,        // 0005 LD A,3EH
    0xD3, 0xA1,        // 0007 OUT (A1H),A   tone A only
    0x3E, 0x08,        // 0009 LD A,08H
    0xD3, 0xA0,        // 000B OUT (A0H),A   register 8, volume A
    0x3E, 0x0F,        // 000D LD A,0FH
    0xD3, 0xA1,        // 000F OUT (A1H),A
    0x21, 0x00, 0xC0,  // 0011 LD HL,C000H
    0x3E, 0x00,        // 0014 LD A,00H
    0xD3, 0xA0,        // 0016 OUT (A0H),A   register 0, tone A fine period
    0x7D,              // 0018 LD A,L
    0xD3, 0xA1,        // 0019 OUT (A1H),A
    0x34,              // 001B INC (HL)
    0x2C,              // 001C INC L
    0x18, 0xF5,        // 001D JR 0014H
};

constexpr int kFrames = 12;

// What the frames left behind.
struct Outcome {
    std::vector<int> frame_clocks;
    std::vector<uint8_t> ram;  // C000H..C0FFH
    cZ80::Register regs{};
    std::vector<int16_t> samples;
};

void Drain(EL6& el, std::vector<int16_t>& samples) {
    SND6* mixer = el.Mixer();
    const size_t at = samples.size();
    const int n = mixer->Count();
    samples.resize(at + static_cast<size_t>(n));
    mixer->Read(samples.data() + at, n);
}

void TakeState(EL6& el, Outcome& out) {
    for (int a = 0xC000; a < 0xC100; ++a) out.ram.push_back(el.Machine()->mem->Read(static_cast<WORD>(a)));
    el.Machine()->cpu->GetRegister(&out.regs);
}

void ExpectSameOutcome(const Outcome& a, const Outcome& b) {
    EXPECT_EQ(a.frame_clocks, b.frame_clocks);
    EXPECT_EQ(a.ram, b.ram);
    EXPECT_EQ(a.regs.PC, b.regs.PC);
    EXPECT_EQ(a.regs.AF, b.regs.AF);
    EXPECT_EQ(a.regs.HL, b.regs.HL);
    EXPECT_EQ(a.regs.R, b.regs.R);
    EXPECT_EQ(a.samples, b.samples);
}

class EL6FrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetApplicationFolder(dir.path());
        ASSERT_TRUE(CreateWorkFolders());
        ASSERT_TRUE(cfg.Init());
        romset::WriteAllSets(cfg.GetRomPath(), kProgram);
        cfg.SetCheckCRC(false);
    }

    // The run loop's frames, as RunFrame runs them.
    Outcome RunPlainFrames() {
        EL6 el(&host);
        EXPECT_TRUE(el.Init(&cfg));
        Outcome out;
        for (int f = 0; f < kFrames; ++f) {
            out.frame_clocks.push_back(el.RunFrame(false));
            Drain(el, out.samples);
        }
        TakeState(el, out);
        return out;
    }

    testutil::TempDir dir;
    CFG6 cfg;
    HeadlessHost host;
};

TEST_F(EL6FrameTest, BreakpointFramesStopAtTheHitAndEndLikeTheRunLoops) {
    struct Case {
        const char* name;
        int kind;
        uint16_t address;
        std::vector<int> stop_pcs;  // where the stops land, in order; the last one repeats
    } cases[] = {
        {"pc never reached", BreakPoints::BP_PC, 0x8000, {}},
        {"pc in the loop", BreakPoints::BP_PC, 0x001B, {0x001B}},
        {"memory write", BreakPoints::BP_WRITE, 0xC005, {0x001C}},  // after the INC (HL)
        // after each OUT (A1H),A: the two of the set-up, then the loop's
        {"port out", BreakPoints::BP_OUT, 0x00A1, {0x0009, 0x0011, 0x001B}},
    };
    for (int model : {60, 62, 66}) {
        cfg.SetModel(model);
        const Outcome plain = RunPlainFrames();
        ASSERT_EQ(plain.frame_clocks.size(), size_t(kFrames));
        ASSERT_GT(plain.samples.size(), 0u);
        ASSERT_NE(plain.ram[5], 0);  // the loop ran

        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << model << " " << c.name);
            EL6 el(&host);
            ASSERT_TRUE(el.Init(&cfg));
            BreakPoints* bp = el.Machine()->bp;
            bp->SetKind(3, c.kind);
            bp->SetAddress(3, c.address);

            Outcome checked;
            int hits = 0, cut_frames = 0, frame_clocks = 0;
            bool cut = false;
            for (int calls = 0; int(checked.frame_clocks.size()) < kFrames && calls < 200000; ++calls) {
                const EL6::FrameResult r = el.RunFrameWithBreaks(false);
                frame_clocks += r.clocks;
                if (r.break_hit) {
                    ASSERT_FALSE(c.stop_pcs.empty());
                    const int expected = c.stop_pcs[std::min(size_t(hits), c.stop_pcs.size() - 1)];
                    ++hits;
                    EXPECT_EQ(r.break_pc, expected);
                    EXPECT_EQ(el.Machine()->cpu->GetPC(), expected);
                    EXPECT_FALSE(bp->IsRequested());  // cleared for the next instruction
                }
                if (!r.completed) {
                    ASSERT_TRUE(r.break_hit);  // only a breakpoint ends a frame early
                    if (!cut) ++cut_frames;
                    cut = true;
                    continue;
                }
                cut = false;
                checked.frame_clocks.push_back(frame_clocks);
                frame_clocks = 0;
                Drain(el, checked.samples);
            }
            TakeState(el, checked);
            if (c.stop_pcs.empty()) {
                EXPECT_EQ(hits, 0);
            } else {
                EXPECT_GT(hits, kFrames);            // several stops within a frame
                EXPECT_GE(cut_frames, kFrames - 1);  // the first frame may start with the set-up
            }
            ExpectSameOutcome(plain, checked);
        }
    }
}

TEST_F(EL6FrameTest, RunFrameFinishesAFrameThatABreakpointCutShort) {
    const Outcome plain = RunPlainFrames();
    EL6 el(&host);
    ASSERT_TRUE(el.Init(&cfg));
    el.Machine()->bp->SetKind(0, BreakPoints::BP_PC);
    el.Machine()->bp->SetAddress(0, 0x0014);  // the loop's first pass
    const EL6::FrameResult first = el.RunFrameWithBreaks(false);
    ASSERT_TRUE(first.break_hit);
    ASSERT_FALSE(first.completed);
    EXPECT_EQ(first.break_pc, 0x0014);
    el.Machine()->bp->Clear();

    Outcome resumed;
    resumed.frame_clocks.push_back(first.clocks + el.RunFrame(false));
    Drain(el, resumed.samples);
    for (int f = 1; f < kFrames; ++f) {
        resumed.frame_clocks.push_back(el.RunFrame(false));
        Drain(el, resumed.samples);
    }
    TakeState(el, resumed);
    ExpectSameOutcome(plain, resumed);
}

}  // namespace
