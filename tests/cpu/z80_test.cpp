// cZ80 over a flat test memory: clocks and waits, flags, R, HALT, interrupts
// in each mode, EI delay, block steps, prefixes and undefined codes.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "cpu/z80.h"

namespace {

// kXY covers bits 3 and 5, which this core keeps or clears by its own rules and which these tests
// therefore check exactly.
constexpr BYTE kS = 0x80, kZ = 0x40, kH = 0x10, kP = 0x04, kN = 0x02, kC = 0x01, kXY = 0x28;

// A core on plain memory whose waits, interrupt vector and bus request are set by the test. It
// records port traffic and interrupt queries, so a test can check what the core asked for as well
// as its result.
class TestCpu : public cZ80 {
public:
    std::array<BYTE, 0x10000> mem{};
    // Extra clocks per opcode fetch, per memory access and per port access. At 0 the steps return
    // the bare instruction clocks.
    int m1Wait = 0, memWait = 0, ioWait = 0;
    int vector = -1;  // pending interrupt vector
    bool busreq = false;
    // Tells a skipped interrupt check from one that found nothing pending, which the registers
    // alone cannot show.
    int vectorQueries = 0;
    std::vector<std::pair<WORD, BYTE>> outs;
    std::vector<WORD> ins;
    BYTE portValue = 0x5A;

    // The address is a WORD, so loading past FFFF continues at 0000. Taking int lets the tests
    // pass loop variables without casts.
    void Load(WORD addr, std::initializer_list<int> bytes) {
        for (int b : bytes) mem[addr++] = static_cast<BYTE>(b);
    }
    Register Regs() const {
        Register r;
        GetRegister(&r);
        return r;
    }
    // Reads all registers, lets the caller change some and writes all of them back, so fields that
    // are not mentioned keep their values.
    template <class F>
    void Edit(F f) {
        Register r = Regs();
        f(r);
        SetRegister(r);
    }

protected:
    // Fetch waits go through the pointer, not through AddWait(), so they must be added to what is
    // already there.
    BYTE Fetch(WORD addr, int* m1) override {
        *m1 += m1Wait;
        return mem[addr];
    }
    // Has no wait on purpose: the core reads the bytes for its "Unrecognized instruction" message
    // this way, and that must not cost clocks.
    BYTE ReadMemNW(WORD addr) override { return mem[addr]; }
    BYTE ReadMem(WORD addr) override {
        AddWait(memWait);
        return mem[addr];
    }
    void WriteMem(WORD addr, BYTE v) override {
        // Adds straight to the clock counter instead of calling AddWait(). Both ways have to
        // appear in the value Exec() returns.
        mstate += memWait;
        mem[addr] = v;
    }
    BYTE ReadIO(WORD port) override {
        AddWait(ioWait);
        ins.push_back(port);
        return portValue;
    }
    void WriteIO(WORD port, BYTE v) override {
        AddWait(ioWait);
        outs.emplace_back(port, v);
    }
    // Counts the query even when it answers -1, which means nothing is pending.
    int GetIntrVector() override {
        vectorQueries++;
        return vector;
    }
    bool IsBUSREQ() override { return busreq; }
};

class Z80Test : public ::testing::Test {
protected:
    TestCpu cpu;
    void SetUp() override {
        cpu.Edit([](cZ80::Register& r) {
            r.PC = 0x1000;
            r.SP = 0xF000;
        });
    }
    // Returns the clocks of one step, including waits and an interrupt acceptance that follows the
    // instruction.
    int Step() { return cpu.Exec(); }
};

TEST_F(Z80Test, ResetValues) {
    // Every field gets a value different from its reset value, so a field that Reset() forgets is
    // noticed.
    cpu.Edit(
        [](cZ80::Register& r) { r = cZ80::Register{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 1, 2, 0x80, 1, 1, 2, 1}; });
    // A leftover clock count must be cleared by the reset as well.
    cpu.SetMstate(5);
    cpu.Reset();
    const auto r = cpu.Regs();
    for (WORD w : {r.AF, r.BC, r.DE, r.HL, r.IX, r.IY, r.SP, r.AF1, r.BC1, r.DE1, r.HL1}) EXPECT_EQ(w, 0xFFFF);
    EXPECT_EQ(r.PC, 0);
    for (BYTE b : {r.I, r.R, r.R_saved, r.IFF1, r.IFF2, r.IM, r.Halt}) EXPECT_EQ(b, 0);
    EXPECT_EQ(cpu.GetMstate(), 0);
}

// The defaults give B = 1, C = 1 and all flags clear, so a row names BC or F just where the timing
// depends on them.
struct ClockCase {
    const char* name;
    std::vector<int> code;
    int clocks;
    WORD bc = 0x0101;
    BYTE f = 0x00;
};

TEST_F(Z80Test, ClocksPerInstruction) {
    // Conditional and repeating codes appear with both outcomes. DJNZ with BC = 0201 leaves B = 1
    // and jumps in 13 clocks; with 0101 B reaches 0 and it ends in 8. LDIR repeats in 21 clocks
    // while BC is not 0 and finishes in 16.
    const ClockCase cases[] = {
        {"NOP", {0x00}, 4},
        {"LD BC,nn", {0x01, 0, 0}, 10},
        {"JR taken", {0x18, 0x10}, 12},
        {"JR NZ not taken", {0x20, 0x10}, 7, 0x0101, kZ},
        {"DJNZ taken", {0x10, 0x10}, 13, 0x0201},
        {"DJNZ ends", {0x10, 0x10}, 8, 0x0101},
        {"CALL", {0xCD, 0, 0x20}, 17},
        {"CALL Z not taken", {0xCC, 0, 0x20}, 10},
        {"RET", {0xC9}, 10},
        {"RET NZ taken", {0xC0}, 11},
        {"RET Z not taken", {0xC8}, 5},
        {"RST 38", {0xFF}, 11},
        {"EX (SP),HL", {0xE3}, 19},
        {"LD (nn),HL", {0x22, 0, 0x20}, 16},
        {"RLC B", {0xCB, 0x00}, 8},
        {"RLC (HL)", {0xCB, 0x06}, 15},
        {"BIT 0,(HL)", {0xCB, 0x46}, 12},
        {"IN B,(C)", {0xED, 0x40}, 12},
        {"SBC HL,BC", {0xED, 0x42}, 15},
        {"LD (nn),BC", {0xED, 0x43, 0, 0x20}, 20},
        {"NEG mirror", {0xED, 0x54}, 8},
        {"RETN", {0xED, 0x45}, 14},
        {"RETI", {0xED, 0x4D}, 14},
        {"LD A,I", {0xED, 0x57}, 9},
        {"RRD", {0xED, 0x67}, 18},
        {"LDI", {0xED, 0xA0}, 16},
        {"LDIR repeats", {0xED, 0xB0}, 21, 0x0002},
        {"LDIR last", {0xED, 0xB0}, 16, 0x0001},
        {"LD IX,nn", {0xDD, 0x21, 0, 0}, 14},
        {"INC (IX+d)", {0xDD, 0x34, 5}, 23},
        {"INC IXH", {0xDD, 0x24}, 9},
        {"LD IYL,n", {0xFD, 0x2E, 5}, 9},
        {"LD (IY+d),n", {0xFD, 0x36, 1, 2}, 19},
        {"RLC (IX+d)", {0xDD, 0xCB, 1, 0x06}, 23},
        {"RLC (IX+d),B", {0xDD, 0xCB, 1, 0x00}, 23},
        {"SET 0,(IY+d),A", {0xFD, 0xCB, 1, 0xC7}, 23},
        {"RES 7,(IY+d),L", {0xFD, 0xCB, 1, 0xBD}, 23},
        {"SRL (IX+d),E", {0xDD, 0xCB, 1, 0x3B}, 23},
        {"BIT 1,(IX+d) any low bits", {0xDD, 0xCB, 1, 0x4B}, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts every row from the same state. The reset leaves IX and IY at FFFF, so (IX+5)
        // wraps to 0004, well away from the code at 1000.
        cpu.Reset();
        cpu.Edit([&](cZ80::Register& r) {
            r.PC = 0x1000;
            r.SP = 0xF000;
            r.BC = c.bc;
            // Puts the flags in the low byte and makes A zero.
            r.AF = c.f;
            r.HL = 0x3000;
            r.DE = 0x4000;
        });
        for (size_t i = 0; i < c.code.size(); i++) cpu.mem[0x1000 + i] = static_cast<BYTE>(c.code[i]);
        EXPECT_EQ(Step(), c.clocks);
    }
}

// Every DD CB / FD CB form takes the clocks of its (IX+d) form, whatever register the
// low three bits name: BIT 20, the rest 23.
TEST_F(Z80Test, IndexCbFormsTakeTheMemoryFormsClocks) {
    // Runs all 512 combinations of prefix and opcode.
    for (int prefix : {0xDD, 0xFD}) {
        for (int op = 0; op < 256; op++) {
            SCOPED_TRACE(testing::Message() << std::hex << prefix << " CB d " << op);
            cpu.Reset();
            cpu.Edit([&](cZ80::Register& r) {
                r.PC = 0x1000;
                // Both index registers get the same address, so the body does not depend on the
                // prefix. With the displacement 2 the operand is at 3002.
                r.IX = r.IY = 0x3000;
            });
            cpu.Load(0x1000, {prefix, 0xCB, 0x02, op});
            // 40-7F are the BIT codes, which store nothing back and so take 3 clocks less.
            EXPECT_EQ(Step(), op >= 0x40 && op < 0x80 ? 20 : 23);
        }
    }
}

TEST_F(Z80Test, WaitsAreAddedOncePerAccessAndCleared) {
    // Three different wait values, so that an access charged to the wrong kind changes the sum.
    cpu.m1Wait = 1;
    cpu.memWait = 2;
    cpu.ioWait = 3;
    // RLC (HL): two M1 fetches, one read, one write.
    cpu.Load(0x1000, {0xCB, 0x06});
    // 15 + 2 + 4 = 21 clocks.
    EXPECT_EQ(Step(), 15 + 2 * 1 + 2 * 2);
    // The waits belong to the step that caused them. If the counter were not back at 0, they would
    // be charged again on the next step.
    EXPECT_EQ(cpu.GetMstate(), 0);
    // DD CB d 06: two M1 fetches; d, op, read and write are memory accesses.
    cpu.Load(0x1002, {0xDD, 0xCB, 0x00, 0x06});
    // 23 + 2 + 8 = 33 clocks. The opcode after the displacement is read like data, so it gets the
    // memory wait and not the M1 wait.
    EXPECT_EQ(Step(), 23 + 2 * 1 + 4 * 2);
    // OUT (n),A: one fetch, the operand read, one port write.
    cpu.Load(0x1006, {0xD3, 0x10});
    // 11 + 1 + 2 + 3 = 17 clocks, with all three kinds of wait in one instruction.
    EXPECT_EQ(Step(), 11 + 1 + 2 + 3);
    // DDCB with register copy: the (IX+d) form's clocks and the same waits.
    cpu.Load(0x1008, {0xDD, 0xCB, 0x00, 0x00});
    EXPECT_EQ(Step(), 23 + 2 * 1 + 4 * 2);
}

TEST_F(Z80Test, BusRequestTakesOneClockAndDoesNothing) {
    // INC A would change A, F, PC and R, so an instruction that slipped through would be seen.
    cpu.Load(0x1000, {0x3C});
    cpu.busreq = true;
    const auto before = cpu.Regs();
    for (int i = 0; i < 3; i++) EXPECT_EQ(Step(), 1);
    const auto after = cpu.Regs();
    EXPECT_EQ(after.PC, before.PC);
    EXPECT_EQ(after.AF, before.AF);
    // R stands still too, since no opcode is fetched while the bus is given away.
    EXPECT_EQ(after.R, before.R);
    cpu.busreq = false;
    // After the release the waiting instruction runs with its normal clocks.
    EXPECT_EQ(Step(), 4);
    EXPECT_EQ(cpu.GetPC(), 0x1001);
}

// Input and expected A and F, plus the byte at HL for the memory forms.
struct FlagCase {
    const char* name;
    std::vector<int> code;
    BYTE a, f;
    BYTE wantA, wantF;
    WORD hl = 0x3000;
    BYTE mem = 0;
};

TEST_F(Z80Test, FlagsAndBits3And5) {
    // Worked rows: DAA on 2A adds 6 and gives 30, with even parity and bit 5 set from the result.
    // RLD with A = 12 and 34 in memory gives A = 13, whose three set bits clear P/V; RRD gives 14
    // with two set bits, so P/V is set. NEG of 80 gives 80 again, which is an overflow.
    const FlagCase cases[] = {
        // Flag-keeping instructions keep bits 3 and 5; all others clear them.
        {"SCF keeps 3/5", {0x37}, 0x00, kXY | kH | kN, 0x00, kXY | kC},
        {"CCF", {0x3F}, 0x00, kXY | kC | kN, 0x00, kXY | kH},
        {"CPL", {0x2F}, 0x0F, kXY, 0xF0, kXY | kH | kN},
        {"RLCA", {0x07}, 0x81, kXY | kS | kH, 0x03, kXY | kS | kC},
        {"RRA", {0x1F}, 0x01, kXY, 0x00, kXY | kC},
        {"XOR clears 3/5", {0xAF}, 0x28, kXY, 0x00, kZ | kP},
        {"INC keeps C, clears 3/5", {0x3C}, 0x7F, kXY | kC, 0x80, kS | kH | kP | kC},
        {"DEC to 7F", {0x3D}, 0x80, 0x00, 0x7F, kH | kP | kN},
        {"ADD overflow", {0xC6, 0x80}, 0x80, kXY, 0x00, kZ | kP | kC},
        {"SUB borrow", {0xD6, 0x01}, 0x00, 0x00, 0xFF, kS | kH | kN | kC},
        {"CP keeps A", {0xFE, 0x10}, 0x10, kXY | kC, 0x10, kZ | kN},
        {"AND sets H", {0xE6, 0x0F}, 0xF0, 0x00, 0x00, kZ | kH | kP},
        {"NEG 80", {0xED, 0x44}, 0x80, 0x00, 0x80, kS | kP | kN | kC},
        {"DAA takes 3/5 from result", {0x27}, 0x2A, 0x00, 0x30, kH | kP | 0x20},
        {"DAA after SUB", {0x27}, 0x0F, kN | kH, 0x09, kP | kN | 0x08},
        {"BIT 7,A set: S, not Z; P/V and 3/5 kept",
         {0xCB, 0x7F},
         0x80,
         kP | kXY | kC | kN,
         0x80,
         kS | kH | kP | kXY | kC},
        {"BIT 0,A never sets S", {0xCB, 0x47}, 0xFE, 0x00, 0xFE, kZ | kH},
        {"BIT 6,(HL) clear", {0xCB, 0x76}, 0x00, kS, 0x00, kZ | kH, 0x3000, 0xBF},
        {"SLL A shifts in 1", {0xCB, 0x37}, 0x80, 0x00, 0x01, kC},
        {"RLD (odd parity)", {0xED, 0x6F}, 0x12, kC | kXY, 0x13, kC, 0x3000, 0x34},
        {"RRD", {0xED, 0x67}, 0x12, kXY, 0x14, kP, 0x3000, 0x34},
        {"LD A,I: P/V from IFF1 (0)", {0xED, 0x57}, 0x00, kC | kXY, 0x00, kZ | kC},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cpu.Reset();
        cpu.Edit([&](cZ80::Register& r) {
            r.PC = 0x1000;
            r.AF = static_cast<WORD>(c.a << 8 | c.f);
            r.HL = c.hl;
            r.I = 0;
            r.IFF2 = 1;  // not what LD A,I reports
        });
        cpu.mem[c.hl] = c.mem;
        for (size_t i = 0; i < c.code.size(); i++) cpu.mem[0x1000 + i] = static_cast<BYTE>(c.code[i]);
        Step();
        const auto r = cpu.Regs();
        EXPECT_EQ(r.AF >> 8, c.wantA);
        // The whole byte is compared, bits 3 and 5 included.
        EXPECT_EQ(r.AF & 0xFF, c.wantF);
    }
}

TEST_F(Z80Test, DdcbCopiesResultToRegisterAndBitTestsMemory) {
    cpu.Edit([](cZ80::Register& r) {
        // The displacement FE is -2, so all three instructions work on 2FFE.
        r.IX = 0x3000;
        r.BC = 0;
        r.HL = 0;
        r.AF = 0xFF00;
    });
    cpu.mem[0x2FFE] = 0x81;
    cpu.Load(0x1000, {0xDD, 0xCB, 0xFE, 0x00,    // RLC (IX-2),B
                      0xDD, 0xCB, 0xFE, 0xE4,    // SET 4,(IX-2),H (the real H)
                      0xDD, 0xCB, 0xFE, 0x40});  // BIT 0,(IX-2)
    Step();
    // 81 rotated left is 03 with the top bit moved into C; two set bits make the parity even.
    EXPECT_EQ(cpu.mem[0x2FFE], 0x03);
    EXPECT_EQ(cpu.Regs().BC >> 8, 0x03);
    EXPECT_EQ(cpu.Regs().AF & 0xFF, kC | kP);
    Step();
    EXPECT_EQ(cpu.mem[0x2FFE], 0x13);
    // 03 with bit 4 set is 13. The copy goes into H and leaves L at 0, and IX stays as it was
    // although a DD prefix normally turns H into IXH.
    EXPECT_EQ(cpu.Regs().HL, 0x1300);
    EXPECT_EQ(cpu.Regs().IX, 0x3000);
    Step();
    // Bit 0 of 13 is set, so Z must be clear.
    EXPECT_EQ(cpu.Regs().AF & kZ, 0);
}

TEST_F(Z80Test, RefreshRegister) {
    // LD A,85h; LD R,A; LD A,R: bit 7 from R_saved, low bits from the counter.
    cpu.Load(0x1000, {0x3E, 0x85, 0xED, 0x4F, 0xED, 0x5F});
    Step();
    Step();
    // LD R,A stores the full byte after its own two fetches were counted, so no increment shows
    // yet.
    EXPECT_EQ(cpu.Regs().R, 0x85);
    Step();
    // The two fetches of LD A,R come before the read: 85 + 2 = 87, of which 07 comes from the
    // counter and 80 from the stored bit.
    EXPECT_EQ(cpu.Regs().AF >> 8, ((0x85 + 2) & 0x7F) | 0x80);

    // The counter wraps as a whole byte; reads only use its low 7 bits.
    cpu.Edit([](cZ80::Register& r) {
        r.PC = 0x2000;
        // The counter is about to carry into bit 7 while the stored bit 7 is 0.
        r.R = 0x7F;
        r.R_saved = 0;
    });
    cpu.Load(0x2000, {0x00, 0xED, 0x5F});
    Step();
    EXPECT_EQ(cpu.Regs().R, 0x80);
    Step();
    // 80 plus two fetches is 82; the low seven bits give 02, and the carry into bit 7 does not
    // reach A.
    EXPECT_EQ(cpu.Regs().AF >> 8, 0x02);

    // Prefixes count as M1 cycles: CB, DDCB (d and op are not), DD fall-back.
    struct {
        std::vector<int> code;
        // Number of steps to run and the value R must then have, counted from 0. DD 00 needs two
        // steps, one for the ignored prefix and one for the NOP.
        int steps, r;
    } cases[] = {{{0xCB, 0x00}, 1, 2},
                 {{0xDD, 0xCB, 0, 0x06}, 1, 2},
                 {{0xED, 0xA0}, 1, 2},
                 {{0xDD, 0x00}, 2, 2},
                 {{0xDD, 0xDD, 0x21, 0, 0}, 2, 3}};
    // The fall-back rows print messages. They are tested elsewhere, so the text is caught and
    // dropped here.
    testing::internal::CaptureStdout();
    for (const auto& c : cases) {
        cpu.Edit([](cZ80::Register& r) {
            r.PC = 0x3000;
            r.R = 0;
        });
        for (size_t i = 0; i < c.code.size(); i++) cpu.mem[0x3000 + i] = static_cast<BYTE>(c.code[i]);
        for (int i = 0; i < c.steps; i++) Step();
        EXPECT_EQ(cpu.Regs().R, c.r);
    }
    testing::internal::GetCapturedStdout();
}

TEST_F(Z80Test, HaltRepeatsUntilInterrupt) {
    cpu.m1Wait = 1;
    cpu.Load(0x1000, {0x76});
    for (int i = 0; i < 3; i++) {
        // Each repetition is a real fetch: 4 clocks plus the M1 wait.
        EXPECT_EQ(Step(), 5);
        EXPECT_EQ(cpu.GetPC(), 0x1000);
        EXPECT_EQ(cpu.Regs().Halt, 1);
    }
    // The refresh counter keeps running while the processor is halted.
    EXPECT_EQ(cpu.Regs().R, 3);
}

TEST_F(Z80Test, EiHaltAcceptsAfterHaltWithSixClocks) {
    // EI; HALT with an interrupt pending, IM 1.
    cpu.Load(0x1000, {0xFB, 0x76});
    cpu.Edit([](cZ80::Register& r) { r.IM = 1; });
    cpu.vector = 0xFF;
    EXPECT_EQ(Step(), 4);  // EI: no acceptance yet
    // The check is left out altogether after EI, not merely answered with no.
    EXPECT_EQ(cpu.vectorQueries, 0);
    // 21 clocks in one step. Leaving HALT costs 6 before the 11 of the restart, where the other
    // instructions cost 2.
    EXPECT_EQ(Step(), 4 + 6 + 11);  // HALT once, then acceptance
    const auto r = cpu.Regs();
    EXPECT_EQ(r.PC, 0x0038);
    EXPECT_EQ(r.Halt, 0);
    EXPECT_EQ(r.IFF1, 0);
    // Acceptance clears IFF1 alone.
    EXPECT_EQ(r.IFF2, 1);
    EXPECT_EQ(r.SP, 0xEFFE);
    // PC stays on the HALT while it repeats, so acceptance has to step over it first. Otherwise
    // the routine would return into the HALT.
    EXPECT_EQ(cpu.mem[0xEFFE] | cpu.mem[0xEFFF] << 8, 0x1002);  // after the HALT
    EXPECT_EQ(r.R, 3);                                          // EI, HALT, acceptance
}

// A NOP runs first in each row, so the returned clocks are its 4 plus the acceptance. Modes 0 and
// 1 perform a restart of 2 + 11 clocks that counts one more refresh; mode 2 adds 2 clocks and no
// refresh.
TEST_F(Z80Test, InterruptModes) {
    struct {
        const char* name;
        BYTE im;
        int vector;
        int extra;  // beyond the NOP's 4
        WORD pc;
        int rInc;
    } cases[] = {
        {"IM 0 RST 28", 0, 0xEF, 13, 0x0028, 2},
        {"IM 0 mirror", 0, 0xFF, 13, 0x0038, 2},
        {"IM 1", 1, 0x00, 13, 0x0038, 2},
        {"IM 2 I=FE vector 10", 2, 0x10, 2, 0x1234, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cpu.Reset();
        cpu.Edit([&](cZ80::Register& r) {
            r.PC = 0x1000;
            r.SP = 0xF000;
            r.IM = c.im;
            r.I = 0xFE;
            r.IFF1 = r.IFF2 = 1;
        });
        cpu.mem[0x1000] = 0x00;
        cpu.mem[0xFE10] = 0x34;
        cpu.mem[0xFE11] = 0x12;
        cpu.vector = c.vector;
        EXPECT_EQ(Step(), 4 + c.extra);
        const auto r = cpu.Regs();
        EXPECT_EQ(r.PC, c.pc);
        EXPECT_EQ(r.R, c.rInc);
        EXPECT_EQ(r.IFF1, 0);
        // The NOP has completed, so the return address is the one after it.
        EXPECT_EQ(cpu.mem[0xEFFE] | cpu.mem[0xEFFF] << 8, 0x1001);
    }
    // IM 2 acceptance after HALT: 6 clocks.
    cpu.Edit([](cZ80::Register& r) {
        // I = FE and the vector 10 are still set from the last row of the table, so that row has
        // to stay the mode 2 one.
        r.PC = 0x2000;
        r.IFF1 = 1;
        r.IM = 2;
    });
    cpu.mem[0x2000] = 0x76;
    EXPECT_EQ(Step(), 4 + 6);
    EXPECT_EQ(cpu.GetPC(), 0x1234);
}

TEST_F(Z80Test, InterruptCheckSkippedAfterEiAndDi) {
    // 0 is a pending vector like any other; just -1 stands for none. Mode 1 does not use the value
    // and goes to 0038.
    cpu.vector = 0x00;
    cpu.Edit([](cZ80::Register& r) { r.IM = 1; });
    // EI; NOP: the NOP runs before the acceptance.
    cpu.Load(0x1000, {0xFB, 0x00, 0xFB});
    EXPECT_EQ(Step(), 4);
    EXPECT_EQ(cpu.GetPC(), 0x1001);
    // The check that EI put off takes place after the NOP: 4 + 13 = 17 clocks.
    EXPECT_EQ(Step(), 4 + 13);
    EXPECT_EQ(cpu.GetPC(), 0x0038);
    // EI while IFF1 is already 1 changes nothing and does not delay.
    cpu.Edit([](cZ80::Register& r) {
        r.PC = 0x1002;
        r.IFF1 = 1;
        // IFF2 is cleared on purpose: a normal EI would set it, so the 0 found afterwards shows
        // that the instruction did nothing.
        r.IFF2 = 0;
    });
    // The acceptance comes in the same step as the EI.
    EXPECT_EQ(Step(), 4 + 13);
    EXPECT_EQ(cpu.Regs().IFF2, 0);
    // DI: no acceptance.
    cpu.Edit([](cZ80::Register& r) {
        r.PC = 0x1003;
        r.IFF1 = r.IFF2 = 1;
    });
    cpu.mem[0x1003] = 0xF3;
    // The earlier steps have already queried the vector, so the count starts again.
    cpu.vectorQueries = 0;
    EXPECT_EQ(Step(), 4);
    EXPECT_EQ(cpu.vectorQueries, 0);
    EXPECT_EQ(cpu.GetPC(), 0x1004);
}

TEST_F(Z80Test, LdAIInsideInterruptRoutineAndRetnKeepIff) {
    cpu.Edit([](cZ80::Register& r) {
        r.IM = 1;
        r.IFF1 = r.IFF2 = 1;
        r.I = 0x42;
    });
    cpu.vector = 0xFF;
    cpu.mem[0x1000] = 0x00;
    cpu.Load(0x0038, {0xED, 0x57, 0xED, 0x45});
    Step();
    cpu.vector = -1;
    Step();
    EXPECT_EQ(cpu.Regs().AF >> 8, 0x42);
    EXPECT_EQ(cpu.Regs().AF & kP, 0);  // IFF1 is 0 although IFF2 is 1
    EXPECT_EQ(Step(), 14);             // RETN
    // The return address is still the one pushed by the acceptance, just after the NOP.
    EXPECT_EQ(cpu.GetPC(), 0x1001);
    EXPECT_EQ(cpu.Regs().IFF1, 0);
    EXPECT_EQ(cpu.Regs().IFF2, 1);
}

TEST_F(Z80Test, LdirIsOneElementPerStepWithInterruptsBetween) {
    cpu.Edit([](cZ80::Register& r) {
        r.HL = 0x3000;
        r.DE = 0x4000;
        // Three elements: the first runs undisturbed, the second is followed by an interrupt and
        // the third ends the copy.
        r.BC = 3;
        r.IM = 1;
    });
    cpu.Load(0x3000, {1, 2, 3});
    cpu.Load(0x1000, {0xED, 0xB0});
    EXPECT_EQ(Step(), 21);
    // PC goes back to the instruction while BC is not 0, and P/V is set to show that elements
    // remain.
    EXPECT_EQ(cpu.GetPC(), 0x1000);
    EXPECT_EQ(cpu.Regs().AF & kP, kP);
    // An interrupt accepted between the elements returns to the LDIR.
    cpu.Edit([](cZ80::Register& r) { r.IFF1 = 1; });
    cpu.vector = 0;
    // 21 clocks for the element plus 13 for the acceptance.
    EXPECT_EQ(Step(), 21 + 13);
    EXPECT_EQ(cpu.GetPC(), 0x0038);
    EXPECT_EQ(cpu.mem[cpu.Regs().SP] | cpu.mem[cpu.Regs().SP + 1] << 8, 0x1000);
    cpu.vector = -1;
    // Stands in for the return from the routine; HL, DE and BC have kept their progress.
    cpu.Edit([](cZ80::Register& r) { r.PC = 0x1000; });
    EXPECT_EQ(Step(), 16);
    EXPECT_EQ(cpu.GetPC(), 0x1002);
    EXPECT_EQ(cpu.Regs().BC, 0);
    EXPECT_EQ(cpu.Regs().AF & kP, 0);
    // Packs the three copied bytes into one number, so that a missing or misplaced byte fails a
    // single check.
    EXPECT_EQ(cpu.mem[0x4000] << 16 | cpu.mem[0x4001] << 8 | cpu.mem[0x4002], 0x010203);
}

TEST_F(Z80Test, CpirStopsOnMatch) {
    cpu.Edit([](cZ80::Register& r) {
        r.HL = 0x3000;
        r.BC = 5;
        // A = 22 is the byte to find, and C is set to see that the search keeps it.
        r.AF = 0x2201;
    });
    cpu.Load(0x3000, {0x11, 0x22, 0x33});
    cpu.Load(0x1000, {0xED, 0xB1});
    // 11 does not match, so the instruction repeats; 22 does, and ends it with BC = 3.
    EXPECT_EQ(Step(), 21);
    EXPECT_EQ(Step(), 16);
    const auto r = cpu.Regs();
    EXPECT_EQ(r.PC, 0x1002);
    EXPECT_EQ(r.HL, 0x3002);
    EXPECT_EQ(r.BC, 3);
    // Z reports the match and P/V that BC has not reached 0. Both can be set together.
    EXPECT_EQ(r.AF & 0xFF, kZ | kP | kN | kC);
}

TEST_F(Z80Test, PortAddressesAndBlockIoOrder) {
    cpu.Edit([](cZ80::Register& r) {
        // OUT (n),A and IN A,(n) put A on the upper half of the port address, hence 12 in front of
        // the operand.
        r.AF = 0x1200;
        r.BC = 0x0234;
        r.HL = 0x3000;
    });
    cpu.Load(0x3000, {0xA1, 0xA2});
    cpu.Load(0x1000, {0xD3, 0x1A,    // OUT (1A),A -> port 121A
                      0xDB, 0x1B,    // IN A,(1B)  -> port 121B
                      0xED, 0xB2,    // INIR: reads port BC before B is decremented
                      0xED, 0xB3});  // OTIR: decrements B first, then writes
    Step();
    ASSERT_EQ(cpu.outs.size(), 1u);
    EXPECT_EQ(cpu.outs[0].first, 0x121A);
    Step();
    EXPECT_EQ(cpu.ins.back(), 0x121B);
    Step();
    EXPECT_EQ(cpu.ins.back(), 0x0234);
    EXPECT_EQ(cpu.Regs().BC, 0x0134);
    // B is still 1, so Z is clear, and N is the one flag left set.
    EXPECT_EQ(cpu.Regs().AF & 0xFF, kN);
    cpu.Edit([](cZ80::Register& r) {
        // INIR has not finished and PC still points at it, so the test moves on to the OTIR by
        // hand.
        r.PC = 0x1006;
        r.HL = 0x3000;
        r.BC = 0x0134;
        r.AF = kC;
    });
    // INIR stored the port value 5A here, so the byte to send is written again.
    cpu.mem[0x3000] = 0xA1;
    EXPECT_EQ(Step(), 16);
    // B goes from 1 to 0 before the write, so the upper half of the port address is 00.
    EXPECT_EQ(cpu.outs.back().first, 0x0034);
    EXPECT_EQ(cpu.outs.back().second, 0xA1);
    // B has reached 0, which sets Z and ends the repeat in 16 clocks; C is kept from before.
    EXPECT_EQ(cpu.Regs().AF & 0xFF, kZ | kN | kC);
}

TEST_F(Z80Test, IndexPrefixFallBack) {
    // An interrupt is pending from the start, so a check made between prefix and instruction would
    // show at once.
    cpu.vector = 0xFF;
    cpu.Edit([](cZ80::Register& r) {
        r.IFF1 = 1;
        r.IM = 1;
        r.BC = 0x1234;
    });
    cpu.Load(0x1000, {0xDD, 0x40});
    testing::internal::CaptureStdout();
    EXPECT_EQ(Step(), 4);
    // The exact text matters: the differential test counts these lines by pattern.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Unrecognized instruction: DD 40 at PC=1000\n");
    EXPECT_EQ(cpu.GetPC(), 0x1001);
    EXPECT_EQ(cpu.Regs().R, 1);
    EXPECT_EQ(cpu.vectorQueries, 0);  // no interrupt check after the prefix
    EXPECT_EQ(Step(), 4 + 13);        // LD B,B on its own, then the interrupt
    // LD B,B changes nothing, so a BC that differs would mean the prefix had altered the
    // instruction.
    EXPECT_EQ(cpu.Regs().BC, 0x1234);

    // FD 76: the table's 19 plus 4, then the HALT by itself.
    cpu.vector = -1;
    cpu.Edit([](cZ80::Register& r) { r.PC = 0x2000; });
    cpu.Load(0x2000, {0xFD, 0x76});
    testing::internal::CaptureStdout();
    EXPECT_EQ(Step(), 23);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Unrecognized instruction: FD 76 at PC=2000\n");
    // The prefix step charges for the HALT code but does not execute it.
    EXPECT_EQ(cpu.Regs().Halt, 0);
    EXPECT_EQ(Step(), 4);
    EXPECT_EQ(cpu.Regs().Halt, 1);
    EXPECT_EQ(cpu.GetPC(), 0x2001);
}

TEST_F(Z80Test, UndefinedEdCodes) {
    cpu.m1Wait = 1;
    // If the message read its two bytes with the normal memory read, 10 clocks too many would show
    // up below.
    cpu.memWait = 5;  // the message reads without wait
    cpu.vector = 0xFF;
    cpu.Edit([](cZ80::Register& r) {
        r.IFF1 = 1;
        r.IM = 1;
    });
    cpu.Load(0x1000, {0xED, 0x00});
    testing::internal::CaptureStdout();
    // 8 + 2 + 13 + 10 = 33. The acceptance itself adds no M1 wait.
    EXPECT_EQ(Step(), 8 + 2 + 13 + 2 * 5);  // the interrupt check happens; the push costs two writes
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Unrecognized instruction: ED 00 at PC=1000\n");
    EXPECT_EQ(cpu.GetPC(), 0x0038);

    cpu.vector = -1;
    cpu.memWait = 0;
    // Samples from the gaps between the defined codes, including the first ones after them: 80
    // follows the 40-7F block, A4 follows A3 and BC follows BB.
    for (int code : {0x77, 0x7F, 0x80, 0xA4, 0xAF, 0xB7, 0xBC, 0xFF}) {
        cpu.Edit([](cZ80::Register& r) { r.PC = 0x2000; });
        cpu.Load(0x2000, {0xED, code});
        testing::internal::CaptureStdout();
        EXPECT_EQ(Step(), 8 + 2);
        char want[64];
        std::snprintf(want, sizeof want, "Unrecognized instruction: ED %02X at PC=2000\n", code);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), want);
        // Both bytes are skipped, unlike an ignored DD or FD, where PC advances by one.
        EXPECT_EQ(cpu.GetPC(), 0x2002);
    }
}

TEST_F(Z80Test, RegisterSnapshotRoundTrip) {
    // The word fields all differ, and so do IFF1 and IFF2, so two fields swapped in the copying
    // would be found.
    const cZ80::Register in{0x1122, 0x3344, 0x5566, 0x7788, 0x99AA, 0xBBCC, 0xDDEE, 0xFF01, 0x0203, 0x0405,
                            0x0607, 0x0809, 0x0A,   0x0B,   0x80,   1,      0,      2,      1};
    cpu.SetRegister(in);
    cZ80::Register out;
    cpu.GetRegister(&out);
    // Turns a snapshot into a plain list of numbers, which can be compared in one go and is
    // printed in full on failure.
    auto fields = [](const cZ80::Register& r) {
        return std::vector<int>{r.AF,  r.BC,  r.DE, r.HL, r.IX,      r.IY,   r.PC,   r.SP, r.AF1, r.BC1,
                                r.DE1, r.HL1, r.I,  r.R,  r.R_saved, r.IFF1, r.IFF2, r.IM, r.Halt};
    };
    EXPECT_EQ(fields(out), fields(in));
    EXPECT_EQ(cpu.GetPC(), 0xDDEE);
}

}  // namespace
