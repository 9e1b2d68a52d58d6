// Breakpoints of every kind stopping a machine running the breakpoint kit, through the
// emulation layer's frame routine with breakpoint checks.
#include <gtest/gtest.h>

#include <string>

#include "base/pathutil.h"
#include "config/config.h"
#include "cpu/cpu6.h"
#include "debugger/breakpoints.h"
#include "debugger/symbols.h"
#include "emulation/el6.h"
#include "emulation/headlesshost.h"
#include "machine/vm6.h"
#include "memory/mem6.h"
#include "support/romset_fixture.h"
#include "support/scratch_app.h"
#include "support/test_util.h"

namespace {

class BreakpointKit : public ::testing::Test {
protected:
    void SetUp() override {
        testutil::PrepareScratchApp(dir, cfg);
        std::string error;
        ASSERT_TRUE(symbols.LoadFile(BPKIT_SYM, &error)) << error;
    }

    uint16_t At(const char* name) {
        const auto v = symbols.Find(name);
        EXPECT_TRUE(v.has_value()) << name;
        return v.value_or(0);
    }

    // Builds the model, places the kit and starts the CPU at START.
    void Start(EL6& el, int model) {
        cfg.SetModel(model);
        ASSERT_TRUE(el.Init(&cfg));
        const std::vector<uint8_t> kit = testutil::ReadBinary(BPKIT_BIN);
        ASSERT_FALSE(kit.empty());
        for (size_t i = 0; i < kit.size(); ++i) el.Machine()->mem->Write(static_cast<WORD>(0xD000 + i), kit[i]);
        SetPC(el, At("START"));
    }

    static void SetPC(EL6& el, uint16_t pc) {
        cZ80::Register r;
        el.Machine()->cpu->GetRegister(&r);
        r.PC = pc;
        el.Machine()->cpu->SetRegister(r);
    }

    // Runs frames until a break; false when none came within the frames.
    static bool RunToBreak(EL6& el, EL6::FrameResult* hit, int frames = 5) {
        for (int n = 0; n < frames * 4;) {
            *hit = el.RunFrameWithBreaks(false);
            if (hit->break_hit) return true;
            if (hit->completed) ++n;
        }
        return false;
    }

    testutil::TempDir dir;
    CFG6 cfg;
    HeadlessHost host;
    SymbolTable symbols;
};

TEST_F(BreakpointKit, EachKindStopsAtTheRightInstruction) {
    struct Case {
        int kind;
        const char* address;  // a label, or null for the port below
        int port;
        const char* stop;  // where the program counter is at the break
    } cases[] = {
        {BreakPoints::BP_PC, "WRAT", 0, "WRAT"},        // before the instruction runs
        {BreakPoints::BP_READ, "DATA", 0, "AFTRD"},     // after the instruction that read
        {BreakPoints::BP_READ, "AFTRD", 0, "WRAT"},     // an opcode fetch is a read
        {BreakPoints::BP_WRITE, "RESULT", 0, "AFTWR"},  // after the instruction that wrote
        {BreakPoints::BP_IN, nullptr, 0x1B, "AFTIN"},
        {BreakPoints::BP_OUT, nullptr, 0x1A, "AFTOUT"},  // port 341AH: only the low byte counts
    };
    for (int model : {60, 62}) {
        for (const Case& c : cases) {
            EL6 el(&host);
            Start(el, model);
            BreakPoints* bp = el.Machine()->bp;
            const uint16_t address = c.address ? At(c.address) : static_cast<uint16_t>(c.port);
            bp->SetKind(4, c.kind);
            bp->SetAddress(4, address);
            EL6::FrameResult hit;
            ASSERT_TRUE(RunToBreak(el, &hit)) << model << " " << c.stop;
            EXPECT_EQ(hit.break_pc, At(c.stop)) << model << " kind " << c.kind;
            EXPECT_EQ(el.Machine()->cpu->GetPC(), At(c.stop));
            EXPECT_EQ(bp->GetHitSlot(), 4);
            EXPECT_EQ(bp->GetHitAddress(), address);
            EXPECT_FALSE(bp->IsRequested()) << "the frame routine clears the request it reports";
            EXPECT_EQ(el.Machine()->mem->Read(At("RESULT")), hit.break_pc > At("WRAT") ? 0x42 : 0x00);
        }
    }
}

TEST_F(BreakpointKit, TheLowestSlotWinsAndAResumeRunsTheInstructionFirst) {
  for (int model : {60, 62}) {
    SCOPED_TRACE(model);
    EL6 el(&host);
    Start(el, model);
    BreakPoints* bp = el.Machine()->bp;
    const uint16_t loop = At("LOOP");
    bp->SetKind(4, BreakPoints::BP_PC);
    bp->SetAddress(4, loop);
    bp->SetKind(0, BreakPoints::BP_PC);
    bp->SetAddress(0, loop);
    EL6::FrameResult hit;
    ASSERT_TRUE(RunToBreak(el, &hit));
    EXPECT_EQ(hit.break_pc, loop);
    EXPECT_EQ(bp->GetHitSlot(), 0);
    // Resuming at the breakpoint runs the loop once (INC HL, JR) before it fires again, also
    // while the video device holds the bus when the run resumes.
    cZ80::Register r;
    el.Machine()->cpu->GetRegister(&r);
    for (int i = 1; i <= 30000; ++i) {
        ASSERT_TRUE(RunToBreak(el, &hit));
        ASSERT_EQ(hit.break_pc, loop);
        cZ80::Register now;
        el.Machine()->cpu->GetRegister(&now);
        ASSERT_EQ(now.HL, static_cast<WORD>(r.HL + i)) << "resume " << i << " fired before the loop ran";
    }
  }
}

TEST_F(BreakpointKit, ABreakpointAtTheStartFiresWhenThePcComesBack) {
    EL6 el(&host);
    Start(el, 62);
    BreakPoints* bp = el.Machine()->bp;
    SetPC(el, At("LOOP"));
    cZ80::Register before;
    el.Machine()->cpu->GetRegister(&before);
    const WORD hl = before.HL;
    bp->SetKind(9, BreakPoints::BP_PC);
    bp->SetAddress(9, At("LOOP"));
    EL6::FrameResult hit;
    ASSERT_TRUE(RunToBreak(el, &hit));
    EXPECT_GT(hit.clocks, 0);
    EXPECT_EQ(hit.break_pc, At("LOOP"));
    cZ80::Register r;
    el.Machine()->cpu->GetRegister(&r);
    EXPECT_EQ(r.HL, static_cast<WORD>(hl + 1)) << "the loop ran once";
    // With every slot free the frames run to their end.
    bp->SetKind(9, BreakPoints::BP_NONE);
    EXPECT_FALSE(bp->AnySet());
    EXPECT_FALSE(RunToBreak(el, &hit, 2));
}

TEST_F(BreakpointKit, DisassemblyReadsWithoutWaitsOrBreakpoints) {
    EL6 el(&host);
    Start(el, 62);
    BreakPoints* bp = el.Machine()->bp;
    bp->SetKind(0, BreakPoints::BP_READ);
    bp->SetAddress(0, At("RDAT"));
    bp->SetKind(1, BreakPoints::BP_READ);
    bp->SetAddress(1, At("DATA"));
    std::string line;
    EXPECT_EQ(el.Machine()->cpu->Disasm(&line, At("RDAT")), 3);
    EXPECT_EQ(line, "D007 3A19D0    LD   A,(D019H)");
    EXPECT_EQ(el.Machine()->cpu->PeekMemory(At("DATA")), 0x41);
    EXPECT_FALSE(bp->IsRequested());
    EXPECT_EQ(bp->GetHitNumber(), 0);
    EXPECT_EQ(el.Machine()->cpu->GetMstate(), 0) << "no wait was counted";
}

}  // namespace
