// Differential test of cZ80 against libz80ex: every opcode (CB, ED, DD, FD,
// DDCB and FDCB included) from many random register and memory states.
// Registers, memory writes, port writes, R, HALT state, the documented flags
// (S Z H P/V N C) and the clocks must agree, apart from the deliberate
// differences of our core that are listed in Expect() below.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <z80ex/z80ex.h>

#include "../../tools/z80cpm/cpm_machine.h"
#include "cpu/z80.h"
#include "z80ex_cpm.h"

namespace {

// Bit masks of the Z80 F register. Together they make D7, which leaves 28 (bits 3 and 5) outside
// the flag comparison.
constexpr BYTE kS = 0x80, kZ = 0x40, kH = 0x10, kP = 0x04, kN = 0x02, kC = 0x01;
constexpr BYTE kDocumented = kS | kZ | kH | kP | kN | kC;  // bits 3 and 5 masked out

using Access = std::pair<WORD, BYTE>;

// Everything one core can see or change outside its registers. Each core gets its own Bus, and the
// write logs serve twice: Compare() checks them against each other, and Run() uses them to undo
// the memory changes.
struct Bus {
    std::array<BYTE, 0x10000> mem{};
    std::vector<Access> writes;
    std::vector<Access> outs;
    uint32_t seed = 0;
};

// Hashes port and seed into a repeatable input byte, so both cores read the same value when they
// use the same port address. A core that puts a wrong high byte on the port gets different data
// with high probability, and the difference then shows in a register or in memory. The arithmetic
// is unsigned, so overflow simply wraps.
BYTE PortValue(WORD port, uint32_t seed) {
    uint32_t h = (port + 0x9E3779B9u) * 0x85EBCA6Bu ^ seed;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    return static_cast<BYTE>(h >> 16);
}

class OurCpu : public cZ80 {
public:
    Bus bus;

protected:
    // The int pointer is left alone, so no wait clocks are added and the totals can be compared
    // with the reference.
    BYTE Fetch(WORD addr, int*) override { return bus.mem[addr]; }
    BYTE ReadMemNW(WORD addr) override { return bus.mem[addr]; }
    BYTE ReadMem(WORD addr) override { return bus.mem[addr]; }
    void WriteMem(WORD addr, BYTE v) override {
        bus.mem[addr] = v;
        bus.writes.emplace_back(addr, v);
    }
    BYTE ReadIO(WORD port) override { return PortValue(port, bus.seed); }
    void WriteIO(WORD port, BYTE v) override { bus.outs.emplace_back(port, v); }
    // -1 means that no interrupt is pending. Random states often have IFF1 set, and any other
    // value would let an acceptance slip in after the instruction under test.
    int GetIntrVector() override { return -1; }
};

// The last argument is the user pointer handed to z80ex_create(), here the fixture's refBus.
Z80EX_BYTE RefRead(Z80EX_CONTEXT*, Z80EX_WORD addr, int, void* b) { return static_cast<Bus*>(b)->mem[addr]; }
void RefWrite(Z80EX_CONTEXT*, Z80EX_WORD addr, Z80EX_BYTE v, void* b) {
    static_cast<Bus*>(b)->mem[addr] = v;
    static_cast<Bus*>(b)->writes.emplace_back(addr, v);
}
Z80EX_BYTE RefIn(Z80EX_CONTEXT*, Z80EX_WORD port, void* b) { return PortValue(port, static_cast<Bus*>(b)->seed); }
void RefOut(Z80EX_CONTEXT*, Z80EX_WORD port, Z80EX_BYTE v, void* b) {
    static_cast<Bus*>(b)->outs.emplace_back(port, v);
}
// Needed to complete the callback set. The test raises no interrupt on the reference, so the value
// does not enter any comparison.
Z80EX_BYTE RefIntr(Z80EX_CONTEXT*, void*) { return 0xFF; }

// Codes that DD and FD turn into index instructions; any other code after the
// prefix makes our core report it and run the code on its own next step.
bool IsIndexCode(BYTE op) {
    // CB belongs in the list because DD CB and FD CB start the four-byte indexed bit instructions.
    // DD, ED and FD do not, so a chain such as DD DD 24 falls back once and then runs DD 24.
    static const std::vector<int> codes = {
        0x09, 0x19, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x34, 0x35, 0x36, 0x39,
        0x44, 0x45, 0x46, 0x4C, 0x4D, 0x4E, 0x54, 0x55, 0x56, 0x5C, 0x5D, 0x5E, 0x60, 0x61, 0x62, 0x63, 0x64, 0x65,
        0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F, 0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x77, 0x7C,
        0x7D, 0x7E, 0x84, 0x85, 0x86, 0x8C, 0x8D, 0x8E, 0x94, 0x95, 0x96, 0x9C, 0x9D, 0x9E, 0xA4, 0xA5, 0xA6, 0xAC,
        0xAD, 0xAE, 0xB4, 0xB5, 0xB6, 0xBC, 0xBD, 0xBE, 0xCB, 0xE1, 0xE3, 0xE5, 0xE9, 0xF9};
    return std::find(codes.begin(), codes.end(), op) != codes.end();
}

// What remains as defined is 40-7F without 77 and 7F, plus the block instructions A0-A3, A8-AB,
// B0-B3 and B8-BB. Run() counts the undefined codes with this, and the test expects one printed
// message for each count.
bool IsUndefinedED(BYTE op) {
    return op < 0x40 || op > 0xBB || op == 0x77 || op == 0x7F || (op >= 0x80 && op <= 0x9F) ||
           (op >= 0xA4 && op <= 0xA7) || (op >= 0xAC && op <= 0xAF) || (op >= 0xB4 && op <= 0xB7);
}

// One instruction class: prefix bytes in front of the varied opcode.
enum class Group { Main, CB, ED, DD, FD, DDCB, FDCB };

// The register state before the step is kept because several expectations, and the failure text,
// depend on it and not on the result.
struct Case {
    Group group;
    BYTE op;
    cZ80::Register before;
};

// What our core must produce where it deliberately differs from the reference.
struct Expect {
    BYTE flagMask = kDocumented;  // flags compared with the reference
    int clocks = -1;              // our clocks when they differ from the reference (-1: equal)
    bool pvKept = false;          // P/V keeps its old value (BIT)
    bool pvFromIFF1 = false;      // LD A,I / LD A,R: P/V is IFF1, the reference uses IFF2
    bool iffUnchanged = false;    // RETN/RETI: IFF1 and IFF2 stay as they were
    bool blockIOFlags = false;    // INI/OUTI family: S H P/V cleared, N set, C kept
    bool eiKeepsIFF2 = false;     // EI with IFF1 already 1 changes nothing
};

// Starts from full agreement with the reference and loosens one point at a time. Where a flag is
// taken out of the mask, another field normally states what our core must give instead, so that
// the flag does not go untested.
Expect ExpectFor(const Case& c) {
    Expect e;
    const BYTE op = c.op;
    switch (c.group) {
    case Group::Main:
        // The reference sets both flip-flops on EI, so the cores part here when IFF1 was 1 and
        // IFF2 was 0.
        if (op == 0xFB && c.before.IFF1) e.eiKeepsIFF2 = true;
        break;
    case Group::CB:
        // BIT leaves P/V alone (the reference copies Z into it).
        if (op >= 0x40 && op < 0x80) {
            e.flagMask &= static_cast<BYTE>(~kP);
            e.pvKept = true;
        }
        break;
    case Group::ED:
        if (op == 0x57 || op == 0x5F) {
            e.flagMask &= static_cast<BYTE>(~kP);
            e.pvFromIFF1 = true;
        }
        // Low three bits equal to 5 select RETN, RETI and their mirrors: 45, 4D, 55, 5D, 65, 6D,
        // 75 and 7D.
        if (op >= 0x40 && op < 0x80 && (op & 7) == 5) e.iffUnchanged = true;
        // INI, IND, OUTI, OUTD and repeats: only Z is shared with the reference,
        // which models the undocumented S, H, P/V, N and C results.
        if (op >= 0xA0 && (op & 0xE6) == 0xA2) {
            e.flagMask = kZ;
            e.blockIOFlags = true;
        }
        break;
    case Group::DD:
    case Group::FD:
        // The IXH/IXL/IYH/IYL forms cost 9 clocks here (8, or 11 with n, on the datasheet).
        switch (op) {
        case 0x24:
        case 0x25:
        case 0x26:
        case 0x2C:
        case 0x2D:
        case 0x2E:
        case 0x44:
        case 0x45:
        case 0x4C:
        case 0x4D:
        case 0x54:
        case 0x55:
        case 0x5C:
        case 0x5D:
        case 0x60:
        case 0x61:
        case 0x62:
        case 0x63:
        case 0x64:
        case 0x65:
        case 0x67:
        case 0x68:
        case 0x69:
        case 0x6A:
        case 0x6B:
        case 0x6C:
        case 0x6D:
        case 0x6F:
        case 0x7C:
        case 0x7D:
        case 0x84:
        case 0x85:
        case 0x8C:
        case 0x8D:
        case 0x94:
        case 0x95:
        case 0x9C:
        case 0x9D:
        case 0xA4:
        case 0xA5:
        case 0xAC:
        case 0xAD:
        case 0xB4:
        case 0xB5:
        case 0xBC:
        // This is the cost of the indexed instruction alone. Compare() adds 4 for each prefix step
        // that ran before it. The (IX+d) forms such as 46 or 7E are not in the list and must match
        // the reference clocks.
        case 0xBD: e.clocks = 9; break;
        default: break;
        }
        break;
    case Group::DDCB:
    case Group::FDCB:
        // 40-7F are the BIT codes here as well, with the same P/V rule as in the CB group.
        if (op >= 0x40 && op < 0x80) {
            e.flagMask &= static_cast<BYTE>(~kP);
            e.pvKept = true;
        }
        break;
    }
    return e;
}

// Holds both cores and feeds them identical states. The generator has a fixed seed, so a failure
// comes back on the next run, but one added or removed draw shifts all the cases that follow it.
class Z80DiffTest : public ::testing::Test {
protected:
    std::mt19937 rng{20240601};
    // The memory image both buses must equal at the start of a case. Run() writes the code bytes
    // here too and later copies from it to undo what the instruction wrote.
    std::array<BYTE, 0x10000> base{};
    OurCpu ours;
    Bus refBus;
    Z80EX_CONTEXT* ref = nullptr;
    // Counted while the cases run and compared at the end with the number of messages our core
    // printed.
    int fallbacksDD = 0, fallbacksFD = 0, undefinedED = 0;
    int cases = 0;
    std::vector<std::string> failures;

    void SetUp() override {
        // z80ex takes a separate user pointer for each callback, so refBus is passed five times.
        ref = z80ex_create(RefRead, &refBus, RefWrite, &refBus, RefIn, &refBus, RefOut, &refBus, RefIntr, &refBus);
        NewMemory();
    }
    void TearDown() override { z80ex_destroy(ref); }

    void NewMemory() {
        for (auto& b : base) b = static_cast<BYTE>(rng());
        ours.bus.mem = base;
        refBus.mem = base;
    }

    WORD R16() { return static_cast<WORD>(rng()); }
    BYTE R8() { return static_cast<BYTE>(rng()); }

    cZ80::Register RandomState() {
        cZ80::Register r{};
        r.AF = R16();
        r.BC = R16();
        r.DE = R16();
        r.HL = R16();
        r.IX = R16();
        r.IY = R16();
        r.PC = R16();
        r.SP = R16();
        r.AF1 = R16();
        r.BC1 = R16();
        r.DE1 = R16();
        r.HL1 = R16();
        // Small counts now and then, so that block repeats and DJNZ end.
        if (rng() % 4 == 0) r.BC = static_cast<WORD>(rng() % 3);
        r.I = R8();
        // The counter's low seven bits and the stored bit 7 are kept in separate fields, which
        // matches the reference's regR and regR7.
        r.R = R8() & 0x7F;
        r.R_saved = R8() & 0x80;
        r.IFF1 = rng() & 1;
        r.IFF2 = rng() & 1;
        r.IM = static_cast<BYTE>(rng() % 3);
        // No case starts halted, just as z80ex_reset() leaves the reference running.
        r.Halt = 0;
        return r;
    }

    void SetRef(const cZ80::Register& r) {
        // The reset must come before the register writes, since it overwrites the registers. It
        // also ends a HALT left over from the previous case.
        z80ex_reset(ref);
        z80ex_set_reg(ref, regAF, r.AF);
        z80ex_set_reg(ref, regBC, r.BC);
        z80ex_set_reg(ref, regDE, r.DE);
        z80ex_set_reg(ref, regHL, r.HL);
        z80ex_set_reg(ref, regIX, r.IX);
        z80ex_set_reg(ref, regIY, r.IY);
        z80ex_set_reg(ref, regPC, r.PC);
        z80ex_set_reg(ref, regSP, r.SP);
        z80ex_set_reg(ref, regAF_, r.AF1);
        z80ex_set_reg(ref, regBC_, r.BC1);
        z80ex_set_reg(ref, regDE_, r.DE1);
        z80ex_set_reg(ref, regHL_, r.HL1);
        z80ex_set_reg(ref, regI, r.I);
        z80ex_set_reg(ref, regR, r.R);
        z80ex_set_reg(ref, regR7, r.R_saved);
        z80ex_set_reg(ref, regIM, r.IM);
        z80ex_set_reg(ref, regIFF1, r.IFF1);
        z80ex_set_reg(ref, regIFF2, r.IFF2);
    }

    // Collects the text instead of reporting it at once, because stdout is being captured while
    // the cases run and gtest's own output would end up among the core's messages.
    void Fail(const Case& c, const std::vector<BYTE>& code, const std::string& what) {
        // One broken opcode can fail in hundreds of states, so the list stops at 40 entries. This
        // is why the final message says "or more".
        if (failures.size() >= 40) return;
        std::ostringstream s;
        s << "code";
        for (BYTE b : code) {
            // A space, two hex digits and the terminating zero fill the four bytes exactly.
            char buf[4];
            std::snprintf(buf, sizeof buf, " %02X", b);
            s << buf;
        }
        char buf[160];
        std::snprintf(buf, sizeof buf,
                      " AF=%04X BC=%04X DE=%04X HL=%04X IX=%04X IY=%04X SP=%04X IFF=%d/%d: ", c.before.AF, c.before.BC,
                      c.before.DE, c.before.HL, c.before.IX, c.before.IY, c.before.SP, c.before.IFF1, c.before.IFF2);
        failures.push_back(s.str() + buf + what);
    }

    // Runs one random case on both cores. Both get the same registers, code bytes and port seed;
    // after Compare() the touched memory is put back, so the next case again starts with both
    // buses equal to base.
    void Run(Group g, BYTE op) {
        Case c{g, op, RandomState()};
        std::vector<BYTE> code;
        switch (g) {
        case Group::Main: code = {op}; break;
        case Group::CB: code = {0xCB, op}; break;
        case Group::ED: code = {0xED, op}; break;
        case Group::DD: code = {0xDD, op}; break;
        case Group::FD: code = {0xFD, op}; break;
        // The displacement comes before the opcode in these forms, so the varied byte is the
        // fourth one.
        case Group::DDCB: code = {0xDD, 0xCB, R8(), op}; break;
        case Group::FDCB: code = {0xFD, 0xCB, R8(), op}; break;
        }
        while (code.size() < 6) code.push_back(R8());
        for (size_t i = 0; i < code.size(); i++) {
            // The cast wraps the address: with PC at FFFE the fourth code byte lands at 0001.
            const WORD a = static_cast<WORD>(c.before.PC + i);
            // base receives the code as well. Without that, undoing an instruction that overwrote
            // its own code would put back a different byte than the other bus holds.
            base[a] = ours.bus.mem[a] = refBus.mem[a] = code[i];
        }
        const uint32_t seed = static_cast<uint32_t>(rng());
        ours.bus.seed = refBus.seed = seed;

        // Reference: one whole instruction, prefixes included.
        SetRef(c.before);
        int refClocks = 0;
        // z80ex_step() may stop after a prefix. The last opcode type is 0 once an instruction is
        // complete, so the clocks of its prefixes add up here.
        do {
            refClocks += z80ex_step(ref);
        } while (z80ex_last_op_type(ref) != 0);

        // Ours: prefixes that do not modify the code take a step of their own.
        ours.SetRegister(c.before);
        int ourClocks = 0;
        Case effective = c;
        int fallbackExtra = 0, fallbackSteps = 0;
        // Looks at the bytes before each step, since the step itself may overwrite them. Ignored
        // DD and FD prefixes loop, and the first real instruction ends it.
        for (;;) {
            const WORD pc = ours.GetPC();
            const BYTE b0 = ours.bus.mem[pc], b1 = ours.bus.mem[static_cast<WORD>(pc + 1)];
            if ((b0 == 0xDD || b0 == 0xFD) && !IsIndexCode(b1)) {
                (b0 == 0xDD ? fallbacksDD : fallbacksFD)++;
                // DD 76 / FD 76: the prefix step costs the table's 19 on top of its 4.
                if (b1 == 0x76) fallbackExtra += 19;
                // Kept for Compare(), which needs the prefix steps when it replaces the reference
                // clocks by a fixed number.
                fallbackSteps++;
                ourClocks += ours.Exec();
                continue;
            }
            // Also reached after an ignored prefix: DD ED 00 counts as one DD fall-back and one
            // undefined ED code.
            if (b0 == 0xED && IsUndefinedED(b1)) undefinedED++;
            // The exceptions follow the instruction that finally runs (DD DD 24 is DD 24).
            effective = c;
            if (b0 == 0xCB)
                effective = {Group::CB, b1, c.before};
            else if (b0 == 0xED)
                effective = {Group::ED, b1, c.before};
            else if (b0 == 0xDD || b0 == 0xFD) {
                // Prefix, CB and displacement take three bytes, so the opcode is at pc + 3.
                const BYTE b3 = ours.bus.mem[static_cast<WORD>(pc + 3)];
                if (b1 == 0xCB)
                    effective = {b0 == 0xDD ? Group::DDCB : Group::FDCB, b3, c.before};
                else
                    effective = {b0 == 0xDD ? Group::DD : Group::FD, b1, c.before};
            } else
                effective = {Group::Main, b0, c.before};
            ourClocks += ours.Exec();
            break;
        }
        cases++;

        // The surplus of DD 76 is taken out first: 23 for the prefix step plus 4 for HALT, less
        // 19, gives the reference's 8. The failure text shows the case as drawn, while the
        // exceptions come from the instruction that finally ran.
        Compare(c, code, ExpectFor(effective), ourClocks - fallbackExtra, refClocks, fallbackSteps);

        // Restores the written addresses alone, which is far cheaper than copying 64K per case.
        // The logs drive this, so they may be cleared only afterwards.
        for (const auto& w : ours.bus.writes) ours.bus.mem[w.first] = base[w.first];
        for (const auto& w : refBus.writes) refBus.mem[w.first] = base[w.first];
        ours.bus.writes.clear();
        refBus.writes.clear();
        ours.bus.outs.clear();
        refBus.outs.clear();
        // Fresh contents now and then vary the data and the operands that the instructions read.
        if (cases % 4096 == 0) NewMemory();
    }

    // Checks everything the two cores left behind and reports each difference separately, so a
    // single case can add several entries.
    void Compare(const Case& c, const std::vector<BYTE>& code, const Expect& e, int ourClocks, int refClocks,
                 int fallbackSteps) {
        cZ80::Register o;
        ours.GetRegister(&o);
        char buf[128];
        auto reg16 = [&](const char* name, WORD mine, Z80_REG_T r) {
            const WORD theirs = z80ex_get_reg(ref, r);
            if (mine != theirs) {
                std::snprintf(buf, sizeof buf, "%s ours %04X ref %04X", name, mine, theirs);
                Fail(c, code, buf);
            }
        };
        // A is compared apart from F, because a whole-word comparison would also catch bits 3 and
        // 5 and the deliberate flag differences.
        if ((o.AF >> 8) != (z80ex_get_reg(ref, regAF) >> 8)) {
            std::snprintf(buf, sizeof buf, "A ours %02X ref %02X", o.AF >> 8, z80ex_get_reg(ref, regAF) >> 8);
            Fail(c, code, buf);
        }
        reg16("BC", o.BC, regBC);
        reg16("DE", o.DE, regDE);
        reg16("HL", o.HL, regHL);
        reg16("IX", o.IX, regIX);
        reg16("IY", o.IY, regIY);
        reg16("PC", o.PC, regPC);
        reg16("SP", o.SP, regSP);
        // AF' is compared in full, bits 3 and 5 included, since an exchange moves the byte
        // unchanged.
        reg16("AF'", o.AF1, regAF_);
        reg16("BC'", o.BC1, regBC_);
        reg16("DE'", o.DE1, regDE_);
        reg16("HL'", o.HL1, regHL_);
        reg16("I", o.I, regI);
        reg16("IM", o.IM, regIM);
        const BYTE oldF = static_cast<BYTE>(c.before.AF);
        const BYTE ourF = static_cast<BYTE>(o.AF);
        const BYTE refF = static_cast<BYTE>(z80ex_get_reg(ref, regAF));
        // For BIT the mask is D3, that is D7 without P/V, and the next check covers the missing
        // flag.
        if ((ourF & e.flagMask) != (refF & e.flagMask)) {
            std::snprintf(buf, sizeof buf, "F ours %02X ref %02X (mask %02X)", ourF, refF, e.flagMask);
            Fail(c, code, buf);
        }
        if (e.pvKept && (ourF & kP) != (oldF & kP)) Fail(c, code, "P/V not kept");
        if (e.pvFromIFF1 && ((ourF & kP) != 0) != (c.before.IFF1 != 0)) Fail(c, code, "P/V is not IFF1");
        // With C set before, the masked result must be 03; with C clear, 02. Z is not in this mask
        // because it was already compared with the reference.
        if (e.blockIOFlags && (ourF & (kS | kH | kP | kN | kC)) != (kN | (oldF & kC))) {
            std::snprintf(buf, sizeof buf, "block I/O flags %02X", ourF);
            Fail(c, code, buf);
        }

        // POP AF and EX AF,AF' load bits 3 and 5 like any other bit.
        if (c.group == Group::Main && (c.op == 0xF1 || c.op == 0x08) && ourF != refF) Fail(c, code, "F bits 3/5");

        // Our counter runs on into bit 7, so that bit is dropped and the stored one is put in its
        // place before comparing.
        const int ourR = (o.R & 0x7F) | (o.R_saved & 0x80);
        const int refR = (z80ex_get_reg(ref, regR) & 0x7F) | (z80ex_get_reg(ref, regR7) & 0x80);
        if (ourR != refR) {
            std::snprintf(buf, sizeof buf, "R ours %02X ref %02X", ourR, refR);
            Fail(c, code, buf);
        }

        // The reference supplies the default, and the exceptions below overwrite it.
        int wantIFF1 = z80ex_get_reg(ref, regIFF1), wantIFF2 = z80ex_get_reg(ref, regIFF2);
        if (e.iffUnchanged) {
            // RETN and RETI only pop PC; the reference copies IFF2 into IFF1.
            wantIFF1 = c.before.IFF1;
            wantIFF2 = c.before.IFF2;
        }
        if (e.eiKeepsIFF2) wantIFF2 = c.before.IFF2;
        if (o.IFF1 != wantIFF1 || o.IFF2 != wantIFF2) {
            std::snprintf(buf, sizeof buf, "IFF ours %d/%d want %d/%d", o.IFF1, o.IFF2, wantIFF1, wantIFF2);
            Fail(c, code, buf);
        }
        if ((o.Halt != 0) != (z80ex_doing_halt(ref) != 0)) Fail(c, code, "Halt");

        // For DD DD 24 the wanted value is 9 + 4 = 13. Without a fixed cost the reference total
        // already contains its prefix clocks.
        const int wantClocks = e.clocks >= 0 ? e.clocks + 4 * fallbackSteps : refClocks;
        if (ourClocks != wantClocks) {
            std::snprintf(buf, sizeof buf, "clocks ours %d want %d (ref %d)", ourClocks, wantClocks, refClocks);
            Fail(c, code, buf);
        }

        // Sorted copies are compared, so the order in which a 16-bit value is stored does not
        // matter, while addresses, values and the number of writes do. Port writes below are
        // compared in order.
        auto ow = ours.bus.writes, rw = refBus.writes;
        std::stable_sort(ow.begin(), ow.end());
        std::stable_sort(rw.begin(), rw.end());
        if (ow != rw) Fail(c, code, "memory writes differ");
        if (ours.bus.outs != refBus.outs) Fail(c, code, "port writes differ");
    }
};

TEST_F(Z80DiffTest, EveryOpcodeMatchesReference) {
    testing::internal::CaptureStdout();
    // The counts give 358,960 cases in all, of which the main group has 252 * 400 = 100,800.
    const struct {
        Group g;
        int states;
    } groups[] = {{Group::Main, 400}, {Group::CB, 120},   {Group::ED, 250},  {Group::DD, 200},
                  {Group::FD, 200},   {Group::DDCB, 120}, {Group::FDCB, 120}};
    for (const auto& gr : groups)
        for (int op = 0; op < 256; op++) {
            // Prefix codes have groups of their own.
            if (gr.g == Group::Main && (op == 0xCB || op == 0xDD || op == 0xED || op == 0xFD)) continue;
            // DD CB has a group of its own. DD DD, DD ED and DD FD stay in, because they exercise
            // the fall-back.
            if ((gr.g == Group::DD || gr.g == Group::FD) && op == 0xCB) continue;
            for (int i = 0; i < gr.states; i++) Run(gr.g, static_cast<BYTE>(op));
        }
    std::fflush(stdout);
    const std::string out = testing::internal::GetCapturedStdout();

    // The capture has ended, so failure output can no longer mix with the text that is parsed
    // below.
    for (const auto& f : failures) ADD_FAILURE() << f;
    EXPECT_TRUE(failures.empty()) << failures.size() << " or more differences in " << cases << " cases";

    // One message line for every fall-back and every undefined ED code, nothing else.
    int dd = 0, fd = 0, ed = 0, other = 0;
    const std::regex line("Unrecognized instruction: (DD|FD|ED) [0-9A-F]{2} at PC=[0-9A-F]{4}");
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);) {
        std::smatch m;
        // The whole line has to match, so extra text before or after a known message counts as
        // other.
        if (!std::regex_match(l, m, line))
            other++;
        else if (m[1] == "DD")
            dd++;
        else if (m[1] == "FD")
            fd++;
        else
            ed++;
    }
    EXPECT_EQ(other, 0);
    EXPECT_EQ(dd, fallbacksDD);
    EXPECT_EQ(fd, fallbacksFD);
    EXPECT_EQ(ed, undefinedED);
    // Guards against an empty success, where both sides of the counts above would be 0.
    EXPECT_GT(fallbacksDD, 0);
    EXPECT_GT(undefinedED, 0);
}

// Gives an empty vector when the file cannot be opened; the caller asserts on that.
std::vector<BYTE> ReadFile(const std::string& path) {
    std::vector<BYTE> data;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        BYTE buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.insert(data.end(), buf, buf + n);
        std::fclose(f);
    }
    return data;
}

// Our CP/M programs print the same text and take the same T-states on both cores.
TEST(Z80DiffCpm, ProgramsAgreeWithReference) {
    // Long runs check what single random steps cannot: errors that build up over many
    // instructions.
    for (const char* name : {"selftest.com", "bench.com"}) {
        SCOPED_TRACE(name);
        const auto image = ReadFile(std::string(HARUNOKI_TEST_BINARY_DIR) + "/cpm/" + name);
        ASSERT_FALSE(image.empty());
        auto mine = std::make_unique<CpmMachine>();
        mine->console = nullptr;
        ASSERT_TRUE(mine->LoadImage(image.data(), image.size(), nullptr));
        const uint64_t myT = mine->Run(2'000'000'000);
        auto theirs = std::make_unique<Z80exCpm>();
        theirs->Load(image.data(), image.size());
        const uint64_t refT = theirs->Run(2'000'000'000);
        EXPECT_EQ(mine->output, theirs->output);
        EXPECT_EQ(myT, refT);
        // Agreement alone would also hold if both cores failed in the same way, so the program's
        // own verdict is required too.
        EXPECT_NE(mine->output.find("PASS"), std::string::npos) << mine->output;
    }
}

}  // namespace
