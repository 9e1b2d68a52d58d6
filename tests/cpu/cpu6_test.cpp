// The main CPU inside a machine: memory and ports through the machine's devices,
// interrupts from the interrupt controller, breakpoints on every access, and its
// save-state section.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/pathutil.h"
#include "config/config.h"
#include "core/iobus.h"
#include "core/schedule.h"
#include "cpu/cpu6.h"
#include "cpu/intr.h"
#include "debugger/breakpoints.h"
#include "emulation/el6.h"
#include "emulation/headlesshost.h"
#include "machine/vm6.h"
#include "memory/memory.h"
#include "persistence/ini.h"
#include "support/romset_fixture.h"
#include "support/test_util.h"

namespace {

using testutil::ReadBinary;

// Records the full port number of every write to the ports it is connected to.
class PortProbe : public Device {
public:
    PortProbe() : Device(MakeDeviceID("PRBE")) {}
    const PortDescriptor* GetDescriptor() const override { return &descriptor; }
    void Out(int port, BYTE data) {
        last_port = port;
        last_data = data;
    }
    BYTE In(int) { return 0x5A; }
    int last_port = -1;
    int last_data = -1;

private:
    static const PortInFunc indef[];
    static const PortOutFunc outdef[];
    static const PortDescriptor descriptor;
};
const PortInFunc PortProbe::indef[] = {InPort<&PortProbe::In>};
const PortOutFunc PortProbe::outdef[] = {OutPort<&PortProbe::Out>};
const PortDescriptor PortProbe::descriptor = {indef, outdef};

class MachineTest : public ::testing::Test {
protected:
    void Build(int model, const std::vector<uint8_t>& program) {
        SetApplicationFolder(dir.path());
        ASSERT_TRUE(CreateWorkFolders());
        ASSERT_TRUE(cfg.Init());
        romset::WriteAllSets(cfg.GetRomPath(), program);
        cfg.SetCheckCRC(false);
        cfg.SetModel(model);
        el = std::make_unique<EL6>(&host);
        ASSERT_TRUE(el->Init(&cfg));
        vm = el->Machine();
    }
    // Runs instructions, feeding the scheduler, until at least clocks have passed.
    void Run(int clocks) {
        for (int done = 0; done < clocks;) {
            int c = vm->Exec();
            vm->sche->Update(c);
            done += c;
        }
    }
    int Step() {
        int c = vm->Exec();
        vm->sche->Update(c);
        return c;
    }
    WORD Word(WORD addr) { return vm->mem->Read(addr) | vm->mem->Read(addr + 1) << 8; }
    std::string Log() {
        std::string s;
        for (WORD a = 0xC100; a < Word(0xC010); ++a) s += static_cast<char>(vm->mem->Read(a));
        return s;
    }

    testutil::TempDir dir;
    CFG6 cfg;
    HeadlessHost host;
    std::unique_ptr<EL6> el;
    VM6* vm = nullptr;
};

TEST_F(MachineTest, OutWritesTheFullPortAndChecksItsLowByte) {
    // LD A,12H; OUT (1AH),A; IN A,(1AH); HALT
    Build(60, {0x3E, 0x12, 0xD3, 0x1A, 0xDB, 0x1A, 0x76});
    PortProbe probe;
    const IOBus::Connector table[] = {{0x1A, IOBus::portout, 0}, {0x1A, IOBus::portin, 0}, {0, 0, 0}};
    ASSERT_TRUE(vm->iobus->Connect(&probe, table));
    vm->bp->SetKind(0, BreakPoints::BP_OUT);
    vm->bp->SetAddress(0, 0x1A);
    Step();
    Step();
    EXPECT_EQ(probe.last_port, 0x121A);
    EXPECT_EQ(probe.last_data, 0x12);
    EXPECT_TRUE(vm->bp->IsRequested());
    EXPECT_EQ(vm->bp->GetHitAddress(), 0x1A);
    Step();
    cZ80::Register r;
    vm->cpu->GetRegister(&r);
    EXPECT_EQ(r.AF >> 8, 0x5A);
}

TEST_F(MachineTest, ReadBreakpointMatchesDataReadsAndOpcodeFetches) {
    // 0000: LD A,(0100H); JP 0100H ... 0100: NOP
    std::vector<uint8_t> program(0x102, 0);
    const uint8_t code[] = {0x3A, 0x00, 0x01, 0xC3, 0x00, 0x01};
    std::copy(std::begin(code), std::end(code), program.begin());
    program[0x100] = 0x00;
    Build(60, program);
    vm->bp->SetKind(0, BreakPoints::BP_READ);
    vm->bp->SetAddress(0, 0x0100);
    Step();  // LD A,(0100H): the instruction completes, then the request is up
    EXPECT_TRUE(vm->bp->IsRequested());
    EXPECT_EQ(vm->cpu->GetPC(), 0x0003);
    vm->bp->ClearRequest();
    Step();  // JP 0100H
    EXPECT_FALSE(vm->bp->IsRequested());
    Step();  // the fetch at 0100H
    EXPECT_TRUE(vm->bp->IsRequested());
}

TEST_F(MachineTest, MemoryAndPsgWaitsAreCharged) {
    // NOP; LD A,(0C000H); LD (0C000H),A  on the PC-6001: every access to ROM costs a wait
    Build(60, {0x00, 0x3A, 0x00, 0xC0, 0x32, 0x00, 0xC0});
    EXPECT_EQ(Step(), 4 + 1);       // M1 wait
    EXPECT_EQ(Step(), 13 + 1 + 2);  // M1 + the two operand bytes from ROM; RAM has none
    EXPECT_EQ(Step(), 13 + 1 + 2);
}

TEST_F(MachineTest, TimerInterruptsEvery8192Clocks) {
    for (int model : {60, 62, 66}) {
        Build(model, ReadBinary(HARUNOKI_TEST_BINARY_DIR "/intr.bin"));
        Run(300);                   // past the program's set-up
        vm->mem->Write(0xC000, 1);  // let it enable interrupts
        Run(8192 * 100);
        int ticks = Word(0xC002);
        EXPECT_GE(ticks, 99) << model;
        EXPECT_LE(ticks, 101) << model;
        el.reset();
    }
}

TEST_F(MachineTest, TimerComesBeforeTheSubCpu) {
    Build(60, ReadBinary(HARUNOKI_TEST_BINARY_DIR "/intr.bin"));
    // The sub-CPU's vector on the 8255's port A, as the interrupt controller reads it: 11H,
    // with bit 0 cleared vector 10H.
    vm->iobus->Out(0x93, 0x80);
    vm->iobus->Out(0x90, 0x11);
    Run(9000);  // the timer has fired once, interrupts still disabled
    vm->intr->ReqIntr(INT6::IREQ_8049);
    vm->mem->Write(0xC000, 1);
    Run(500);
    EXPECT_EQ(Log(), "TS");
}

// A waiting HALT takes the steps up to the next event at once; with a breakpoint set it
// goes one step at a time. Both must land every interrupt on the same clock with the same R.
TEST_F(MachineTest, WaitingHaltTakesItsStepsAtOnceWithTheSameTiming) {
    // 0000: LD SP,0F000H; LD HL,0C100H; IM 1; XOR A; OUT (0B0H),A; EI
    // 000C: HALT; JR 000CH
    // 0038: LD A,R; LD (HL),A; INC HL; EI; RETI   (logs R at every timer interrupt)
    std::vector<uint8_t> program = {0x31, 0x00, 0xF0, 0x21, 0x00, 0xC1, 0xED, 0x56,
                                    0xAF, 0xD3, 0xB0, 0xFB, 0x76, 0x18, 0xFD};
    program.resize(0x38, 0x00);
    for (uint8_t b : {0xED, 0x5F, 0x77, 0x23, 0xFB, 0xED, 0x4D}) program.push_back(b);
    struct Run {
        std::vector<int64_t> clocks_at_log;  // clocks when each log byte had been written
        std::string log;
        long steps = 0;
        cZ80::Register regs{};
    };
    auto run = [&](bool with_breakpoint) {
        Build(60, program);
        if (with_breakpoint) {
            vm->bp->SetKind(0, BreakPoints::BP_OUT);
            vm->bp->SetAddress(0, 0x55);  // never written
        }
        Run r;
        int64_t clocks = 0;
        WORD logged = 0xC100;
        while (logged < 0xC108 && r.steps < 1000000) {
            clocks += Step();
            r.steps++;
            vm->cpu->GetRegister(&r.regs);
            if (r.regs.HL == logged + 1) {
                logged = r.regs.HL;
                r.clocks_at_log.push_back(clocks);
            }
        }
        for (WORD a = 0xC100; a < logged; ++a) r.log += static_cast<char>(vm->mem->Read(a));
        el.reset();
        return r;
    };
    const Run fast = run(false);
    const Run exact = run(true);
    ASSERT_EQ(exact.clocks_at_log.size(), 8u);
    EXPECT_EQ(fast.clocks_at_log, exact.clocks_at_log);
    EXPECT_EQ(fast.log, exact.log);
    EXPECT_EQ(fast.regs.R, exact.regs.R);
    EXPECT_EQ(fast.regs.PC, exact.regs.PC);
    EXPECT_LT(fast.steps * 4, exact.steps) << "the waiting HALT went one step at a time";
}

TEST_F(MachineTest, Z80SectionRoundTripsAndRejectsBadValues) {
    Build(60, {0x31, 0x34, 0x12, 0xED, 0x5E, 0x76});  // LD SP,1234H; IM 2; HALT
    Step();
    Step();
    Step();
    const std::string path = dir / "state.dds";
    testutil::WriteFile(path, "; state\n");
    cIni ini;
    ASSERT_TRUE(ini.Read(path));
    ASSERT_TRUE(vm->cpu->DokoSave(&ini));
    std::string value;
    ini.GetString("Z80", "SP", value, "");
    EXPECT_EQ(value, "0x1234");
    ini.GetString("Z80", "mstate", value, "");
    EXPECT_EQ(value, "0");

    vm->cpu->Reset();
    ASSERT_TRUE(vm->cpu->DokoLoad(&ini));
    cZ80::Register r;
    vm->cpu->GetRegister(&r);
    EXPECT_EQ(r.SP, 0x1234);
    EXPECT_EQ(r.IM, 2);
    EXPECT_EQ(r.Halt, 1);

    struct Bad {
        const char* key;
        const char* value;
    } bad[] = {{"IM", "3"}, {"IFF", "2"}, {"IFF2", "-1"}, {"Halt", "0x10"}, {"mstate", "-5"}};
    for (const Bad& b : bad) {
        cIni broken;
        ASSERT_TRUE(broken.Read(path));
        ASSERT_TRUE(vm->cpu->DokoSave(&broken));
        PutEntry(&broken, "Z80", nullptr, b.key, "%s", b.value);
        EXPECT_FALSE(vm->cpu->DokoLoad(&broken)) << b.key;
    }
    // A missing key keeps the register's current value.
    cIni partial;
    ASSERT_TRUE(partial.Read(path));
    PutEntry(&partial, "Z80", nullptr, "PC", "0x%04X", 0x4321);
    cZ80::Register before;
    vm->cpu->GetRegister(&before);
    ASSERT_TRUE(vm->cpu->DokoLoad(&partial));
    vm->cpu->GetRegister(&r);
    EXPECT_EQ(r.PC, 0x4321);
    EXPECT_EQ(r.R_saved, before.R_saved);
    EXPECT_EQ(r.SP, before.SP);
}

}  // namespace
