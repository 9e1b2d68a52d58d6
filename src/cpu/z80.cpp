/*
 * Interprets Z80 machine code one instruction per step and returns the clocks each step took.
 * Tables built at compile time supply base clocks and flag bits, so the instruction code mostly
 * picks an entry and adds the extra cost of a taken branch or a repeat. A step fetches an opcode,
 * runs it through the main decoder, which hands prefixed codes to the CB, ED and index decoders,
 * and then decides whether to accept an interrupt. All decoders work on the same register pairs
 * and share PC, so each must read its operand bytes in instruction order.
 */
#include "cpu/z80.h"

#include <array>
#include <cstdio>

namespace {

// Bit positions in F. The ALU helpers shift results straight onto these positions, for example bit
// 7 down by 5 onto PF, so changing a value here also breaks those shifts.
constexpr BYTE SF = 0x80;
constexpr BYTE ZF = 0x40;
constexpr BYTE HF = 0x10;
constexpr BYTE PF = 0x04;
constexpr BYTE NF = 0x02;
constexpr BYTE CF = 0x01;
constexpr BYTE XYF = 0x28;  // bits 5 and 3: no flag of their own

// Sign and zero bits for each 8-bit result. SF sits in bit 7, the same place as the sign of the
// value, so masking the value is enough. PF stays 0 so that arithmetic can OR its own overflow bit
// in.
constexpr std::array<BYTE, 256> MakeSZ() {
    std::array<BYTE, 256> t{};
    for (int v = 0; v < 256; v++) t[v] = static_cast<BYTE>((v & 0x80) | (v == 0 ? ZF : 0));
    return t;
}

// As MakeSZ, plus PF for even parity: 0x00 gives ZF and PF (0x44), 0x01 gives 0, 0x03 gives PF
// (0x04).
constexpr std::array<BYTE, 256> MakeSZP() {
    std::array<BYTE, 256> t{};
    for (int v = 0; v < 256; v++) {
        int bits = 0;
        for (int b = 0; b < 8; b++) bits += (v >> b) & 1;
        t[v] = static_cast<BYTE>((v & 0x80) | (v == 0 ? ZF : 0) | ((bits & 1) ? 0 : PF));
    }
    return t;
}

constexpr std::array<BYTE, 256> SZ = MakeSZ();
constexpr std::array<BYTE, 256> SZP = MakeSZP();

// Index: A + 256 * (C + 2 * H + 4 * N); entry: new A in the high byte, new F in the low byte.
constexpr std::array<WORD, 2048> MakeDAA() {
    // Worked entry: 0x15 + 0x27 leaves A = 0x3C with C, H and N clear. The low digit 0xC is above
    // 9, so 0x06 is added, giving 0x42 and a half carry. The flags are PF for two set bits plus
    // HF, so the entry is 0x4214.
    std::array<WORD, 2048> t{};
    for (int i = 0; i < 2048; i++) {
        const int a = i & 0xFF;
        const bool c = i & 0x100, h = i & 0x200, n = i & 0x400;
        const int lo = a & 0x0F;
        int corr = 0;
        bool nc = false;
        if (h || lo > 9) corr |= 0x06;
        // Tests the uncorrected A, so the high digit is judged before the low correction can
        // change it. An incoming carry always stays set, which lets multi-byte decimal sums pass
        // it on.
        if (c || a > 0x99) {
            corr |= 0x60;
            nc = true;
        }
        int res;
        bool nh;
        if (n) {
            res = (a - corr) & 0xFF;
            // When subtracting, a half borrow remains only if there was one before and taking 6
            // from the low digit borrows again.
            nh = h && lo < 6;
        } else {
            res = (a + corr) & 0xFF;
            nh = lo > 9;
        }
        const int f = SZP[res] | (res & XYF) | (nh ? HF : 0) | (n ? NF : 0) | (nc ? CF : 0);
        t[i] = static_cast<WORD>((res << 8) | f);
    }
    return t;
}

constexpr std::array<WORD, 2048> DAA = MakeDAA();

// Base clocks by opcode. Conditional jumps, calls and returns hold the cost of the untaken form,
// and the branch macros add the rest: RET is 4 + 6 = 10, CALL is 10 + 7 = 17, a taken JR is 7 + 5
// = 12. The prefixes CB, DD, ED and FD hold 0 because the second table gives the total for the
// whole instruction, prefix included.
constexpr BYTE kMainClocks[256] = {
    4, 10, 7,  6,  4,  4,  7,  4,  4, 11, 7,  6,  4,  4,  7, 4,   // 00
    8, 10, 7,  6,  4,  4,  7,  4,  7, 11, 7,  6,  4,  4,  7, 4,   // 10
    7, 10, 16, 6,  4,  4,  7,  4,  7, 11, 16, 6,  4,  4,  7, 4,   // 20
    7, 10, 13, 6,  11, 11, 10, 4,  7, 11, 13, 6,  4,  4,  7, 4,   // 30
    4, 4,  4,  4,  4,  4,  7,  4,  4, 4,  4,  4,  4,  4,  7, 4,   // 40
    4, 4,  4,  4,  4,  4,  7,  4,  4, 4,  4,  4,  4,  4,  7, 4,   // 50
    4, 4,  4,  4,  4,  4,  7,  4,  4, 4,  4,  4,  4,  4,  7, 4,   // 60
    7, 7,  7,  7,  7,  7,  4,  7,  4, 4,  4,  4,  4,  4,  7, 4,   // 70
    4, 4,  4,  4,  4,  4,  7,  4,  4, 4,  4,  4,  4,  4,  7, 4,   // 80
    4, 4,  4,  4,  4,  4,  7,  4,  4, 4,  4,  4,  4,  4,  7, 4,   // 90
    4, 4,  4,  4,  4,  4,  7,  4,  4, 4,  4,  4,  4,  4,  7, 4,   // A0
    4, 4,  4,  4,  4,  4,  7,  4,  4, 4,  4,  4,  4,  4,  7, 4,   // B0
    5, 10, 10, 10, 10, 11, 7,  11, 5, 4,  10, 0,  10, 10, 7, 11,  // C0
    5, 10, 10, 11, 10, 11, 7,  11, 5, 4,  10, 11, 10, 0,  7, 11,  // D0
    5, 10, 10, 19, 10, 11, 7,  11, 5, 4,  10, 4,  10, 0,  7, 11,  // E0
    5, 10, 10, 4,  10, 11, 7,  11, 5, 6,  10, 4,  10, 0,  7, 11,  // F0
};

constexpr std::array<BYTE, 256> MakeCBClocks() {
    std::array<BYTE, 256> t{};
    for (int op = 0; op < 256; op++) {
        // Operand code 6 is the (HL) form. BIT, 0x40 to 0x7F, only reads memory and so costs 12;
        // the other groups also write the result back and cost 15.
        if ((op & 7) != 6)
            t[op] = 8;
        else
            t[op] = (op >= 0x40 && op < 0x80) ? 12 : 15;
    }
    return t;
}

// Totals including the ED prefix. Codes left at 0 either are corrected just below or end in the
// fallback of ExecED, which adds its own 8 clocks.
constexpr std::array<BYTE, 256> MakeEDClocks() {
    std::array<BYTE, 256> t{};
    for (int op = 0x40; op < 0x80; op++) {
        switch (op & 7) {
        case 0:
        case 1: t[op] = 12; break;
        case 2: t[op] = 15; break;
        case 3: t[op] = 20; break;
        case 4:
        case 5:
        case 6: t[op] = 8; break;
        case 7: t[op] = 0; break;
        }
    }
    t[0x47] = t[0x4F] = t[0x57] = t[0x5F] = 9;
    t[0x67] = t[0x6F] = 18;
    // One element of a block instruction. ExecED adds 5 when the instruction repeats, so LDIR
    // costs 21 per element and 16 for the last.
    for (int op : {0xA0, 0xA1, 0xA2, 0xA3, 0xA8, 0xA9, 0xAA, 0xAB, 0xB0, 0xB1, 0xB2, 0xB3, 0xB8, 0xB9, 0xBA, 0xBB})
        t[op] = 16;
    return t;
}

// Totals including the DD or FD prefix. CB stays 0 because ExecIndexCB charges the whole
// instruction from its own table.
constexpr std::array<BYTE, 256> MakeIndexClocks() {
    std::array<BYTE, 256> t{};
    t[0xE9] = 8;
    for (int op : {0x24, 0x25, 0x26, 0x2C, 0x2D, 0x2E, 0x44, 0x45, 0x4C, 0x4D, 0x54, 0x55, 0x5C, 0x5D, 0x60, 0x61,
                   0x62, 0x63, 0x64, 0x65, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6F, 0x7C, 0x7D, 0x84, 0x85,
                   0x8C, 0x8D, 0x94, 0x95, 0x9C, 0x9D, 0xA4, 0xA5, 0xAC, 0xAD, 0xB4, 0xB5, 0xBC, 0xBD})
        t[op] = 9;
    for (int op : {0x23, 0x2B, 0xF9}) t[op] = 10;
    for (int op : {0x21, 0xE1}) t[op] = 14;
    for (int op : {0x09, 0x19, 0x29, 0x39, 0xE5}) t[op] = 15;
    for (int op : {0x36, 0x46, 0x4E, 0x56, 0x5E, 0x66, 0x6E, 0x70, 0x71, 0x72, 0x73, 0x74,
                   0x75, 0x76, 0x77, 0x7E, 0x86, 0x8E, 0x96, 0x9E, 0xA6, 0xAE, 0xB6, 0xBE})
        t[op] = 19;
    for (int op : {0x22, 0x2A}) t[op] = 20;
    for (int op : {0x34, 0x35, 0xE3}) t[op] = 23;
    return t;
}

constexpr std::array<BYTE, 256> MakeIndexCBClocks() {
    std::array<BYTE, 256> t{};
    // The forms that also copy the result into a register take as long as the plain
    // (IX+d) form: the copy costs nothing extra on the chip.
    for (int op = 0; op < 256; op++) t[op] = op >= 0x40 && op < 0x80 ? 20 : 23;
    return t;
}

constexpr std::array<BYTE, 256> kCBClocks = MakeCBClocks();
constexpr std::array<BYTE, 256> kEDClocks = MakeEDClocks();
constexpr std::array<BYTE, 256> kIndexClocks = MakeIndexClocks();
constexpr std::array<BYTE, 256> kIndexCBClocks = MakeIndexCBClocks();

}  // namespace

// These names alias the two bytes of a pair, so writing A_ changes the high byte of AF.W and the
// reverse. The DAA case relies on this when it stores A and F in one assignment.
#define A_ AF.B.H
#define F_ AF.B.L
#define B_ BC.B.H
#define C_ BC.B.L
#define D_ DE.B.H
#define E_ DE.B.L
#define H_ HL.B.H
#define L_ HL.B.L

cZ80::cZ80() { Reset(); }

cZ80::~cZ80() = default;

// With this implementation Exec never gives the bus away and always runs an instruction.
bool cZ80::IsBUSREQ() { return false; }

// Returning 0 turns off the HALT shortcut in ExecInstruction, so each waiting step is run singly.
int cZ80::HaltRepeats(int) { return 0; }

void cZ80::Reset() {
    AF.W = BC.W = DE.W = HL.W = IX.W = IY.W = 0xFFFF;
    PC.W = 0x0000;
    SP.W = 0xFFFF;
    AF1.W = BC1.W = DE1.W = HL1.W = 0xFFFF;
    I = R = R_saved = 0;
    IFF1 = IFF2 = 0;
    IM = 0;
    Halt = 0;
    mstate = 0;
}

// mstate is not copied. ExecInstruction clears it before returning, so the place to take a
// snapshot is between steps.
void cZ80::GetRegister(Register* reg) const {
    reg->AF = AF.W;
    reg->BC = BC.W;
    reg->DE = DE.W;
    reg->HL = HL.W;
    reg->IX = IX.W;
    reg->IY = IY.W;
    reg->PC = PC.W;
    reg->SP = SP.W;
    reg->AF1 = AF1.W;
    reg->BC1 = BC1.W;
    reg->DE1 = DE1.W;
    reg->HL1 = HL1.W;
    reg->I = I;
    reg->R = R;
    reg->R_saved = R_saved;
    reg->IFF1 = IFF1;
    reg->IFF2 = IFF2;
    reg->IM = IM;
    reg->Halt = Halt;
}

// Values are stored unchecked. Any IM other than 0 or 1 acts as mode 2 in AcceptInterrupt, and a
// nonzero Halt must come with PC on the HALT opcode itself, because accepting an interrupt then
// advances PC by one.
void cZ80::SetRegister(const Register& reg) {
    AF.W = reg.AF;
    BC.W = reg.BC;
    DE.W = reg.DE;
    HL.W = reg.HL;
    IX.W = reg.IX;
    IY.W = reg.IY;
    PC.W = reg.PC;
    SP.W = reg.SP;
    AF1.W = reg.AF1;
    BC1.W = reg.BC1;
    DE1.W = reg.DE1;
    HL1.W = reg.HL1;
    I = reg.I;
    R = reg.R;
    R_saved = reg.R_saved;
    IFF1 = reg.IFF1;
    IFF2 = reg.IFF2;
    IM = reg.IM;
    Halt = reg.Halt;
}

// ---------------------------------------------------------------------------
// ALU helpers

inline void cZ80::Add8(BYTE v) {
    // The sum is kept in an int so that bit 8 survives as the carry. A_ ^ v ^ r shows the carries
    // into each bit, so bit 4 is the half carry. Overflow means both operands have a sign
    // different from the result. For 0x7F + 0x01, r is 0x80 and F becomes SF, HF and PF, 0x94. F_
    // must be computed before A_ is overwritten.
    const int r = A_ + v;
    F_ = static_cast<BYTE>(SZ[r & 0xFF] | ((A_ ^ v ^ r) & HF) | (((A_ ^ r) & (v ^ r) & 0x80) >> 5) | (r >> 8));
    A_ = static_cast<BYTE>(r);
}

inline void cZ80::Adc8(BYTE v) {
    // The old carry enters r before F_ is replaced. Because the half carry and overflow come from
    // r, they account for it without further terms.
    const int r = A_ + v + (F_ & CF);
    F_ = static_cast<BYTE>(SZ[r & 0xFF] | ((A_ ^ v ^ r) & HF) | (((A_ ^ r) & (v ^ r) & 0x80) >> 5) | (r >> 8));
    A_ = static_cast<BYTE>(r);
}

inline void cZ80::Sub8(BYTE v) {
    // A borrow makes r negative, so r >> 8 is -1 and masking with CF leaves 1. Overflow needs
    // operands of different sign and a result whose sign differs from A. For 0x00 - 0x01, r is -1,
    // A becomes 0xFF and F becomes SF, HF, NF and CF, 0x93.
    const int r = A_ - v;
    F_ = static_cast<BYTE>(SZ[r & 0xFF] | ((A_ ^ v ^ r) & HF) | (((A_ ^ v) & (A_ ^ r) & 0x80) >> 5) | NF |
                           ((r >> 8) & CF));
    A_ = static_cast<BYTE>(r);
}

inline void cZ80::Sbc8(BYTE v) {
    // The lowest possible value is 0 - 255 - 1 = -256, which still shifts to -1, so the borrow
    // test holds over the full range.
    const int r = A_ - v - (F_ & CF);
    F_ = static_cast<BYTE>(SZ[r & 0xFF] | ((A_ ^ v ^ r) & HF) | (((A_ ^ v) & (A_ ^ r) & 0x80) >> 5) | NF |
                           ((r >> 8) & CF));
    A_ = static_cast<BYTE>(r);
}

inline void cZ80::Cp8(BYTE v) {
    // Same flags as Sub8, but A is left alone.
    const int r = A_ - v;
    F_ = static_cast<BYTE>(SZ[r & 0xFF] | ((A_ ^ v ^ r) & HF) | (((A_ ^ v) & (A_ ^ r) & 0x80) >> 5) | NF |
                           ((r >> 8) & CF));
}

inline void cZ80::And8(BYTE v) {
    // The result must be in A_ before the table lookup. AND sets HF, whereas XOR and OR clear it;
    // all three clear NF and CF.
    A_ &= v;
    F_ = SZP[A_] | HF;
}

inline void cZ80::Xor8(BYTE v) {
    A_ ^= v;
    F_ = SZP[A_];
}

inline void cZ80::Or8(BYTE v) {
    A_ |= v;
    F_ = SZP[A_];
}

inline BYTE cZ80::Inc8(BYTE v) {
    // Carry is carried over from the old F because INC does not affect it. A low nibble of 0 means
    // the nibble wrapped, and 0x80 can only come from 0x7F, the single overflow case.
    const BYTE r = static_cast<BYTE>(v + 1);
    F_ = static_cast<BYTE>((F_ & CF) | SZ[r] | ((r & 0x0F) == 0 ? HF : 0) | (r == 0x80 ? PF : 0));
    return r;
}

inline BYTE cZ80::Dec8(BYTE v) {
    // The mirror of Inc8: a low nibble of 0xF shows a borrow, and 0x7F can only come from 0x80.
    const BYTE r = static_cast<BYTE>(v - 1);
    F_ = static_cast<BYTE>((F_ & CF) | NF | SZ[r] | ((r & 0x0F) == 0x0F ? HF : 0) | (r == 0x7F ? PF : 0));
    return r;
}

inline WORD cZ80::Add16(WORD a, WORD b) {
    // Sign, zero and PF keep their old values, unlike in Adc16 and Sbc16. The half carry is the
    // one out of bit 11: it shows in bit 12 and is shifted down by 8 onto HF.
    const int r = a + b;
    F_ = static_cast<BYTE>((F_ & (SF | ZF | PF | XYF)) | (((a ^ b ^ r) >> 8) & HF) | (r >> 16));
    return static_cast<WORD>(r);
}

inline void cZ80::Adc16(WORD v) {
    // HL is copied first because the flags need the old value. Zero is tested on all 16 bits, and
    // the overflow in bit 15 moves down by 13 onto PF.
    const int hl = HL.W;
    const int r = hl + v + (F_ & CF);
    F_ = static_cast<BYTE>(((r >> 8) & SF) | ((r & 0xFFFF) ? 0 : ZF) | (((hl ^ v ^ r) >> 8) & HF) |
                           (((hl ^ r) & (v ^ r) & 0x8000) >> 13) | ((r >> 16) & CF));
    HL.W = static_cast<WORD>(r);
}

inline void cZ80::Sbc16(WORD v) {
    const int hl = HL.W;
    const int r = hl - v - (F_ & CF);
    F_ = static_cast<BYTE>(((r >> 8) & SF) | ((r & 0xFFFF) ? 0 : ZF) | (((hl ^ v ^ r) >> 8) & HF) |
                           (((hl ^ v) & (hl ^ r) & 0x8000) >> 13) | NF | ((r >> 16) & CF));
    HL.W = static_cast<WORD>(r);
}

// CB rotates and shifts: 0 RLC, 1 RRC, 2 RL, 3 RR, 4 SLA, 5 SRA, 6 SLL, 7 SRL.
inline BYTE cZ80::Rotate(int kind, BYTE v) {
    // c is the bit that falls out and becomes the new carry. Kinds 2 and 3 shift the old carry in,
    // so F_ is only replaced after the switch. For kind 0 and v = 0x81, c is 1, r is 0x03 and F is
    // PF and CF, 0x05.
    BYTE r, c;
    switch (kind) {
    case 0:
        c = v >> 7;
        r = static_cast<BYTE>((v << 1) | c);
        break;
    case 1:
        c = v & 1;
        r = static_cast<BYTE>((v >> 1) | (c << 7));
        break;
    case 2:
        c = v >> 7;
        r = static_cast<BYTE>((v << 1) | (F_ & CF));
        break;
    case 3:
        c = v & 1;
        r = static_cast<BYTE>((v >> 1) | ((F_ & CF) << 7));
        break;
    case 4:
        c = v >> 7;
        r = static_cast<BYTE>(v << 1);
        break;
    case 5:
        c = v & 1;
        r = static_cast<BYTE>((v >> 1) | (v & 0x80));
        break;
    case 6:
        c = v >> 7;
        r = static_cast<BYTE>((v << 1) | 1);
        break;
    default:
        c = v & 1;
        r = static_cast<BYTE>(v >> 1);
        break;
    }
    F_ = SZP[r] | c;
    return r;
}

inline void cZ80::Bit(int n, BYTE v) {
    // The sign flag can only be set when bit 7 is the one tested and it is 1. The value itself is
    // never changed, so callers return without writing it back.
    const BYTE f = (v & (1 << n)) ? (n == 7 ? SF : 0) : ZF;
    F_ = static_cast<BYTE>((F_ & (CF | PF | XYF)) | HF | f);
}

// Register numbers as they appear in opcodes. Number 6 means memory or a flags-only form there,
// and the callers deal with it before they get here.
inline BYTE cZ80::GetReg8(int idx) const {
    switch (idx) {
    case 0: return B_;
    case 1: return C_;
    case 2: return D_;
    case 3: return E_;
    case 4: return H_;
    case 5: return L_;
    case 6: return F_;
    default: return A_;
    }
}

inline void cZ80::SetReg8(int idx, BYTE v) {
    switch (idx) {
    case 0: B_ = v; break;
    case 1: C_ = v; break;
    case 2: D_ = v; break;
    case 3: E_ = v; break;
    case 4: H_ = v; break;
    case 5: L_ = v; break;
    case 6: F_ = v; break;
    default: A_ = v; break;
    }
}

// ---------------------------------------------------------------------------
// Step

int cZ80::Exec() {
    // While the bus is requested no instruction runs, but a clock is still reported so the
    // caller's time moves on.
    if (IsBUSREQ()) return 1;
    return ExecInstruction();
}

int cZ80::ExecInstruction() {
    // Read before the opcode runs, to tell a HALT that was already waiting from one executed in
    // this step.
    const bool was_halted = Halt;
    int clk = 0;
    const BYTE op = Fetch(PC.W, &clk);
    PC.W++;
    clk += kMainClocks[op];
    R++;

    const bool skipIntr = ExecOpcode(op, clk);

    bool accepted = false;
    // Interrupts are looked at only after a complete instruction. With no intr_line_ attached
    // GetIntrVector is asked whenever IFF1 allows it; with one attached, only while the value it
    // points to is nonzero. A negative vector means there is nothing to accept.
    if (!skipIntr && IFF1 && (!intr_line_ || *intr_line_)) {
        const int vector = GetIntrVector();
        if (vector >= 0) {
            AcceptInterrupt(vector, clk);
            accepted = true;
        }
    }

    // mstate is added once and cleared, so clocks collected in it cannot be charged to the next
    // step as well.
    int total = clk + mstate;
    mstate = 0;
    // A HALT that was already waiting fetched itself again at the same address: the steps
    // after it are the same until something outside the CPU changes.
    if (was_halted && Halt && op == 0x76 && !accepted) {
        const int repeats = HaltRepeats(total);
        if (repeats > 0) {
            // Each skipped step would have raised R by one and cost the same total. With total 4
            // and repeats 10, R goes up by 10 and the step returns 44.
            R = static_cast<BYTE>(R + repeats);
            total += total * repeats;
        }
    }
    return total;
}

void cZ80::AcceptInterrupt(int vector, int& clk) {
    const BYTE v = static_cast<BYTE>(vector);
    // Without this the following step could accept the same request again.
    IFF1 = 0;
    int extra = 2;
    // A waiting HALT keeps PC on its own opcode, so PC has to move past it before any push. For a
    // HALT at 0x0200 the return address becomes 0x0201; without the step the handler would return
    // into the HALT.
    if (Halt) {
        Halt = 0;
        PC.W++;
        extra = 6;
    }
    switch (IM) {
    // The vector is itself executed as an opcode. 0xFF is RST 38h: it pushes PC, jumps to 0x0038
    // and costs 2 + 11 = 13 clocks when the CPU was not halted. The clocks collect in extra, and
    // the result of ExecOpcode is dropped because this step has already made its interrupt check.
    case 0:
        R++;
        extra += kMainClocks[v];
        ExecOpcode(v, extra);
        break;
    case 1:
        R++;
        Push(PC.W);
        PC.W = 0x0038;
        extra += 11;
        break;
    // The vector is the low byte of a table address whose high byte is I, and the handler address
    // is read from there. With I = 0x80 and vector 0x10 it is the word at 0x8010.
    default:
        Push(PC.W);
        PC.W = ReadMem16(static_cast<WORD>((I << 8) | v));
        break;
    }
    clk += extra;
}

// The eight sources follow the register order of the opcodes: B, C, D, E, H, L, (HL), A. The last
// entry ends with its own break, so uses need no semicolon.
#define LD_ROW(base, DST)                      \
    case base + 0: DST = B_; break;            \
    case base + 1: DST = C_; break;            \
    case base + 2: DST = D_; break;            \
    case base + 3: DST = E_; break;            \
    case base + 4: DST = H_; break;            \
    case base + 5: DST = L_; break;            \
    case base + 6: DST = ReadMem(HL.W); break; \
    case base + 7:                             \
        DST = A_;                              \
        break;

#define ALU_ROW(base, FN)                    \
    case base + 0: FN(B_); break;            \
    case base + 1: FN(C_); break;            \
    case base + 2: FN(D_); break;            \
    case base + 3: FN(E_); break;            \
    case base + 4: FN(H_); break;            \
    case base + 5: FN(L_); break;            \
    case base + 6: FN(ReadMem(HL.W)); break; \
    case base + 7:                           \
        FN(A_);                              \
        break;

// The displacement is read before the test, so PC passes it even when the jump is not taken, and
// the jump counts from the next instruction. A JR at 0x0100 with byte 0xFE has PC at 0x0102 and
// adds -2, landing on itself. The macro supplies the break that ends the case.
#define JR_IF(cond)                                      \
    {                                                    \
        const int8_t e = static_cast<int8_t>(ReadArg()); \
        if (cond) {                                      \
            PC.W = static_cast<WORD>(PC.W + e);          \
            clk += 5;                                    \
        }                                                \
    }                                                    \
    break;

#define JP_IF(cond)                  \
    {                                \
        const WORD nn = ReadArg16(); \
        if (cond) PC.W = nn;         \
    }                                \
    break;

// The target is read first in both cases, so the pushed PC is the address after the operand, and
// an untaken call still skips its two bytes.
#define CALL_IF(cond)                \
    {                                \
        const WORD nn = ReadArg16(); \
        if (cond) {                  \
            Push(PC.W);              \
            PC.W = nn;               \
            clk += 7;                \
        }                            \
    }                                \
    break;

#define RET_IF(cond)  \
    if (cond) {       \
        PC.W = Pop(); \
        clk += 6;     \
    }                 \
    break;

#define RST(addr) \
    Push(PC.W);   \
    PC.W = addr;  \
    break;

// Executes an opcode whose base clocks are already counted.
// Returns true when the interrupt check must be skipped after it.
bool cZ80::ExecOpcode(BYTE op, int& clk) {
    switch (op) {
    case 0x00: break;
    case 0x01: BC.W = ReadArg16(); break;
    case 0x02: WriteMem(BC.W, A_); break;
    case 0x03: BC.W++; break;
    case 0x04: B_ = Inc8(B_); break;
    case 0x05: B_ = Dec8(B_); break;
    case 0x06: B_ = ReadArg(); break;
    case 0x07:
        // A_ is already rotated when the flags are built: the old bit 7 is now bit 0, where CF
        // sits. Unlike the CB rotates, the accumulator forms keep sign, zero and PF.
        A_ = static_cast<BYTE>((A_ << 1) | (A_ >> 7));
        F_ = static_cast<BYTE>((F_ & (SF | ZF | PF | XYF)) | (A_ & CF));
        break;
    case 0x08: {
        const WORD t = AF.W;
        AF.W = AF1.W;
        AF1.W = t;
        break;
    }
    case 0x09: HL.W = Add16(HL.W, BC.W); break;
    case 0x0A: A_ = ReadMem(BC.W); break;
    case 0x0B: BC.W--; break;
    case 0x0C: C_ = Inc8(C_); break;
    case 0x0D: C_ = Dec8(C_); break;
    case 0x0E: C_ = ReadArg(); break;
    case 0x0F: {
        const BYTE c = A_ & 1;
        A_ = static_cast<BYTE>((A_ >> 1) | (c << 7));
        F_ = static_cast<BYTE>((F_ & (SF | ZF | PF | XYF)) | c);
        break;
    }

    // B is decremented directly and not through Dec8, because DJNZ must leave the flags alone.
    // Starting with B = 0 wraps to 255 and gives 256 passes.
    case 0x10: B_--; JR_IF(B_ != 0)
    case 0x11: DE.W = ReadArg16(); break;
    case 0x12: WriteMem(DE.W, A_); break;
    case 0x13: DE.W++; break;
    case 0x14: D_ = Inc8(D_); break;
    case 0x15: D_ = Dec8(D_); break;
    case 0x16: D_ = ReadArg(); break;
    case 0x17: {
        const BYTE c = A_ >> 7;
        A_ = static_cast<BYTE>((A_ << 1) | (F_ & CF));
        F_ = static_cast<BYTE>((F_ & (SF | ZF | PF | XYF)) | c);
        break;
    }
    case 0x18: JR_IF(true)
    case 0x19: HL.W = Add16(HL.W, DE.W); break;
    case 0x1A: A_ = ReadMem(DE.W); break;
    case 0x1B: DE.W--; break;
    case 0x1C: E_ = Inc8(E_); break;
    case 0x1D: E_ = Dec8(E_); break;
    case 0x1E: E_ = ReadArg(); break;
    case 0x1F: {
        const BYTE c = A_ & 1;
        A_ = static_cast<BYTE>((A_ >> 1) | ((F_ & CF) << 7));
        F_ = static_cast<BYTE>((F_ & (SF | ZF | PF | XYF)) | c);
        break;
    }

    case 0x20: JR_IF(!(F_ & ZF))
    case 0x21: HL.W = ReadArg16(); break;
    case 0x22: WriteMem16(ReadArg16(), HL.W); break;
    case 0x23: HL.W++; break;
    case 0x24: H_ = Inc8(H_); break;
    case 0x25: H_ = Dec8(H_); break;
    case 0x26: H_ = ReadArg(); break;
    case 0x27: {
        // Moves the flags into the index layout of MakeDAA: CF to bit 8, HF to bit 9 and NF to bit
        // 10. The entry then replaces A and F together.
        const WORD d = DAA[A_ | ((F_ & CF) << 8) | ((F_ & HF) << 5) | ((F_ & NF) << 9)];
        AF.W = d;
        break;
    }
    case 0x28: JR_IF(F_ & ZF)
    case 0x29: HL.W = Add16(HL.W, HL.W); break;
    case 0x2A: HL.W = ReadMem16(ReadArg16()); break;
    case 0x2B: HL.W--; break;
    case 0x2C: L_ = Inc8(L_); break;
    case 0x2D: L_ = Dec8(L_); break;
    case 0x2E: L_ = ReadArg(); break;
    case 0x2F:
        A_ = static_cast<BYTE>(~A_);
        F_ |= HF | NF;
        break;

    case 0x30: JR_IF(!(F_ & CF))
    case 0x31: SP.W = ReadArg16(); break;
    case 0x32: WriteMem(ReadArg16(), A_); break;
    case 0x33: SP.W++; break;
    case 0x34: WriteMem(HL.W, Inc8(ReadMem(HL.W))); break;
    case 0x35: WriteMem(HL.W, Dec8(ReadMem(HL.W))); break;
    case 0x36: WriteMem(HL.W, ReadArg()); break;
    case 0x37: F_ = static_cast<BYTE>((F_ & (SF | ZF | PF | XYF)) | CF); break;
    case 0x38: JR_IF(F_ & CF)
    case 0x39: HL.W = Add16(HL.W, SP.W); break;
    case 0x3A: A_ = ReadMem(ReadArg16()); break;
    case 0x3B: SP.W--; break;
    case 0x3C: A_ = Inc8(A_); break;
    case 0x3D: A_ = Dec8(A_); break;
    case 0x3E: A_ = ReadArg(); break;
    case 0x3F:
        // The old carry is copied to HF before CF is flipped. From CF set, 0x01 becomes 0x11 and
        // then 0x10; from CF clear the result is just CF.
        F_ = static_cast<BYTE>(((F_ & (SF | ZF | PF | XYF | CF)) | ((F_ & CF) << 4)) ^ CF);
        break;

        LD_ROW(0x40, B_)
        LD_ROW(0x48, C_)
        LD_ROW(0x50, D_)
        LD_ROW(0x58, E_)
        LD_ROW(0x60, H_)
        LD_ROW(0x68, L_)
    case 0x70: WriteMem(HL.W, B_); break;
    case 0x71: WriteMem(HL.W, C_); break;
    case 0x72: WriteMem(HL.W, D_); break;
    case 0x73: WriteMem(HL.W, E_); break;
    case 0x74: WriteMem(HL.W, H_); break;
    case 0x75: WriteMem(HL.W, L_); break;
    case 0x76:
        // PC steps back onto the HALT, so every later step fetches it again, keeps R counting and
        // checks for interrupts until AcceptInterrupt clears Halt.
        Halt = 1;
        PC.W--;
        break;
    case 0x77:
        WriteMem(HL.W, A_);
        break;
        LD_ROW(0x78, A_)

        ALU_ROW(0x80, Add8)
        ALU_ROW(0x88, Adc8)
        ALU_ROW(0x90, Sub8)
        ALU_ROW(0x98, Sbc8)
        ALU_ROW(0xA0, And8)
        ALU_ROW(0xA8, Xor8)
        ALU_ROW(0xB0, Or8)
        ALU_ROW(0xB8, Cp8)

    case 0xC0: RET_IF(!(F_ & ZF))
    case 0xC1: BC.W = Pop(); break;
    case 0xC2: JP_IF(!(F_ & ZF))
    case 0xC3: PC.W = ReadArg16(); break;
    case 0xC4: CALL_IF(!(F_ & ZF))
    case 0xC5: Push(BC.W); break;
    case 0xC6: Add8(ReadArg()); break;
    case 0xC7: RST(0x00)
    case 0xC8: RET_IF(F_ & ZF)
    case 0xC9: RET_IF(true)
    case 0xCA: JP_IF(F_ & ZF)
    case 0xCB: ExecCB(clk); break;
    case 0xCC: CALL_IF(F_ & ZF)
    case 0xCD: CALL_IF(true)
    case 0xCE: Adc8(ReadArg()); break;
    case 0xCF: RST(0x08)

    case 0xD0: RET_IF(!(F_ & CF))
    case 0xD1: DE.W = Pop(); break;
    case 0xD2: JP_IF(!(F_ & CF))
    case 0xD3: {
        const BYTE n = ReadArg();
        // A goes out on the upper half of the port address as well as being the data. For input
        // below, the old A forms the address before it is replaced.
        WriteIO(static_cast<WORD>((A_ << 8) | n), A_);
        break;
    }
    case 0xD4: CALL_IF(!(F_ & CF))
    case 0xD5: Push(DE.W); break;
    case 0xD6: Sub8(ReadArg()); break;
    case 0xD7: RST(0x10)
    case 0xD8: RET_IF(F_ & CF)
    case 0xD9: {
        WORD t = BC.W;
        BC.W = BC1.W;
        BC1.W = t;
        t = DE.W;
        DE.W = DE1.W;
        DE1.W = t;
        t = HL.W;
        HL.W = HL1.W;
        HL1.W = t;
        break;
    }
    case 0xDA: JP_IF(F_ & CF)
    case 0xDB: {
        const BYTE n = ReadArg();
        A_ = ReadIO(static_cast<WORD>((A_ << 8) | n));
        break;
    }
    case 0xDC: CALL_IF(F_ & CF)
    case 0xDD: return ExecIndex(IX, 'D', clk);
    case 0xDE: Sbc8(ReadArg()); break;
    case 0xDF: RST(0x18)

    case 0xE0: RET_IF(!(F_ & PF))
    case 0xE1: HL.W = Pop(); break;
    case 0xE2: JP_IF(!(F_ & PF))
    case 0xE3: {
        // The stack word must be read before HL is written over it, and HL is loaded last because
        // both writes still need its old bytes.
        const WORD v = ReadMem16(SP.W);
        WriteMem(static_cast<WORD>(SP.W + 1), H_);
        WriteMem(SP.W, L_);
        HL.W = v;
        break;
    }
    case 0xE4: CALL_IF(!(F_ & PF))
    case 0xE5: Push(HL.W); break;
    case 0xE6: And8(ReadArg()); break;
    case 0xE7: RST(0x20)
    case 0xE8: RET_IF(F_ & PF)
    case 0xE9: PC.W = HL.W; break;
    case 0xEA: JP_IF(F_ & PF)
    case 0xEB: {
        const WORD t = DE.W;
        DE.W = HL.W;
        HL.W = t;
        break;
    }
    case 0xEC: CALL_IF(F_ & PF)
    case 0xED: ExecED(clk); break;
    case 0xEE: Xor8(ReadArg()); break;
    case 0xEF: RST(0x28)

    case 0xF0: RET_IF(!(F_ & SF))
    case 0xF1: AF.W = Pop(); break;
    case 0xF2: JP_IF(!(F_ & SF))
    case 0xF3: IFF1 = IFF2 = 0; return true;
    case 0xF4: CALL_IF(!(F_ & SF))
    case 0xF5: Push(AF.W); break;
    case 0xF6: Or8(ReadArg()); break;
    case 0xF7: RST(0x30)
    case 0xF8: RET_IF(F_ & SF)
    case 0xF9: SP.W = HL.W; break;
    case 0xFA: JP_IF(F_ & SF)
    case 0xFB:
        // Newly enabled interrupts wait for one more instruction, so an EI followed by RET can
        // return before the next handler starts. If they were already enabled there is no delay,
        // and a run of EI codes cannot hold interrupts off.
        if (!IFF1) {
            IFF1 = IFF2 = 1;
            return true;
        }
        break;
    case 0xFC: CALL_IF(F_ & SF)
    case 0xFD: return ExecIndex(IY, 'F', clk);
    case 0xFE: Cp8(ReadArg()); break;
    case 0xFF: RST(0x38)
    }
    return false;
}

void cZ80::ExecCB(int& clk) {
    const BYTE op = Fetch(PC.W, &clk);
    PC.W++;
    R++;
    clk += kCBClocks[op];

    // Bits 7 and 6 choose the group, bits 5 to 3 the rotate kind or bit number, and bits 2 to 0
    // the operand, with 6 for (HL). For example, 0x46 is BIT 0,(HL).
    const int idx = op & 7;
    const int n = (op >> 3) & 7;
    BYTE v = idx == 6 ? ReadMem(HL.W) : GetReg8(idx);
    switch (op >> 6) {
    case 0: v = Rotate(n, v); break;
    case 1: Bit(n, v); return;
    case 2: v = static_cast<BYTE>(v & ~(1 << n)); break;
    default: v = static_cast<BYTE>(v | (1 << n)); break;
    }
    if (idx == 6)
        WriteMem(HL.W, v);
    else
        SetReg8(idx, v);
}

void cZ80::ExecED(int& clk) {
    const BYTE op = Fetch(PC.W, &clk);
    PC.W++;
    R++;
    clk += kEDClocks[op];

    if (op >= 0x40 && op < 0x80) {
        const int r8 = (op >> 3) & 7;
        // Bits 5 and 4 select the pair, with SP in the last place. ADC, SBC and the 16-bit loads
        // below all index this table.
        Pair* const rr[4] = {&BC, &DE, &HL, &SP};
        switch (op & 7) {
        case 0: {  // IN r,(C); IN F,(C) only sets the flags
            const BYTE v = ReadIO(BC.W);
            F_ = static_cast<BYTE>((F_ & CF) | SZP[v]);
            if (r8 != 6) SetReg8(r8, v);
            return;
        }
        case 1:  // OUT (C),r; OUT (C),0
            WriteIO(BC.W, r8 == 6 ? 0 : GetReg8(r8));
            return;
        case 2:
            // Bit 3 separates ADC from SBC: 0x4A adds BC to HL and 0x42 subtracts it.
            if (op & 8)
                Adc16(rr[(op >> 4) & 3]->W);
            else
                Sbc16(rr[(op >> 4) & 3]->W);
            return;
        case 3: {
            const WORD nn = ReadArg16();
            if (op & 8)
                rr[(op >> 4) & 3]->W = ReadMem16(nn);
            else
                WriteMem16(nn, rr[(op >> 4) & 3]->W);
            return;
        }
        case 4: {  // NEG
            const BYTE a = A_;
            // Done as 0 - A, so Sub8 sets all flags. For 0x80 the result is 0x80 again with PF set
            // for overflow, and CF is set for any A except 0.
            A_ = 0;
            Sub8(a);
            return;
        }
        case 5:  // RETN, RETI: IFF1 and IFF2 stay as they are
            PC.W = Pop();
            clk += 6;
            return;
        case 6: IM = (op & 0x10) ? ((op & 8) ? 2 : 1) : 0; return;
        default:
            switch (op) {
            case 0x47: I = A_; return;
            case 0x4F: R = R_saved = A_; return;
            case 0x57:
                A_ = I;
                F_ = static_cast<BYTE>((F_ & CF) | SZ[A_] | (IFF1 ? PF : 0));
                return;
            case 0x5F:
                // R counts freely through bit 7, but the visible top bit is the one last loaded,
                // kept in R_saved. If LD R,A stores 0xFF and LD A,R follows at once, its two
                // fetches bring the low seven bits to 0x01 and A reads 0x81.
                A_ = static_cast<BYTE>((R & 0x7F) | (R_saved & 0x80));
                F_ = static_cast<BYTE>((F_ & CF) | SZ[A_] | (IFF1 ? PF : 0));
                return;
            case 0x67: {  // RRD
                const BYTE v = ReadMem(HL.W);
                // Memory is written first because it needs the old low digit of A. With A = 0x12
                // and memory 0x34, memory becomes 0x23 and A becomes 0x14.
                WriteMem(HL.W, static_cast<BYTE>((A_ << 4) | (v >> 4)));
                A_ = static_cast<BYTE>((A_ & 0xF0) | (v & 0x0F));
                F_ = static_cast<BYTE>((F_ & CF) | SZP[A_]);
                return;
            }
            case 0x6F: {  // RLD
                const BYTE v = ReadMem(HL.W);
                // The digits move the other way: with A = 0x12 and memory 0x34, memory becomes
                // 0x42 and A becomes 0x13.
                WriteMem(HL.W, static_cast<BYTE>((v << 4) | (A_ & 0x0F)));
                A_ = static_cast<BYTE>((A_ & 0xF0) | (v >> 4));
                F_ = static_cast<BYTE>((F_ & CF) | SZP[A_]);
                return;
            }
            default: break;  // 77, 7F
            }
            break;
        }
    } else if (op >= 0xA0 && op < 0xBC && (op & 4) == 0) {
        // Block instructions, one element per step.
        const int delta = (op & 8) ? -1 : 1;
        // A repeat moves PC back by 2 onto the ED prefix, so the next step runs the instruction
        // again. This lets an interrupt come in between elements, with the registers holding the
        // progress so far.
        const bool repeat = op & 0x10;
        switch (op & 3) {
        case 0: {  // LDI, LDD, LDIR, LDDR
            WriteMem(DE.W, ReadMem(HL.W));
            HL.W = static_cast<WORD>(HL.W + delta);
            DE.W = static_cast<WORD>(DE.W + delta);
            // The count is tested after the decrement, so starting with BC = 0 moves 65536 bytes.
            // PF reports that elements remain.
            BC.W--;
            F_ = static_cast<BYTE>((F_ & (SF | ZF | CF | XYF)) | (BC.W ? PF : 0));
            if (repeat && BC.W) {
                PC.W -= 2;
                clk += 5;
            }
            return;
        }
        case 1: {  // CPI, CPD, CPIR, CPDR
            const BYTE v = ReadMem(HL.W);
            const int r = A_ - v;
            HL.W = static_cast<WORD>(HL.W + delta);
            BC.W--;
            F_ = static_cast<BYTE>((F_ & CF) | NF | SZ[r & 0xFF] | ((A_ ^ v ^ r) & HF) | (BC.W ? PF : 0));
            // Stops on a match or when the count runs out. Afterwards ZF tells that a match was
            // found and PF that BC is not yet 0; CF is kept from before.
            if (repeat && BC.W && r != 0) {
                PC.W -= 2;
                clk += 5;
            }
            return;
        }
        case 2: {  // INI, IND, INIR, INDR
            // The port address holds B before the decrement. The output forms below decrement
            // first, so with B = 1 they put 0 on the upper half of the address.
            const BYTE v = ReadIO(BC.W);
            WriteMem(HL.W, v);
            HL.W = static_cast<WORD>(HL.W + delta);
            B_--;
            F_ = static_cast<BYTE>((F_ & CF) | NF | (B_ ? 0 : ZF));
            if (repeat && B_) {
                PC.W -= 2;
                clk += 5;
            }
            return;
        }
        default: {  // OUTI, OUTD, OTIR, OTDR
            const BYTE v = ReadMem(HL.W);
            B_--;
            WriteIO(BC.W, v);
            HL.W = static_cast<WORD>(HL.W + delta);
            F_ = static_cast<BYTE>((F_ & CF) | NF | (B_ ? 0 : ZF));
            if (repeat && B_) {
                PC.W -= 2;
                clk += 5;
            }
            return;
        }
        }
    }

    printf("Unrecognized instruction: ED %02X at PC=%04X\n", ReadMemNW(static_cast<WORD>(PC.W - 1)),
           static_cast<WORD>(PC.W - 2));
    // An unknown ED code acts as a two-byte no-op: PC is already past it, and its table entry is
    // 0, so the whole cost is added here.
    clk += 8;
}

// These refer to a parameter called xy and only work inside functions that have one.
#define XH xy.B.H
#define XL xy.B.L

#define IX_ALU_ROW(base, FN)      \
    case base + 4: FN(XH); break; \
    case base + 5: FN(XL); break; \
    case base + 6: FN(ReadMem(IndexAddr(xy))); break;

// DD or FD prefix: HL, H, L and (HL) become IX/IY, XH, XL and (IX/IY+d).
// Returns true after a code that the prefix does not modify.
bool cZ80::ExecIndex(Pair& xy, char prefix, int& clk) {
    const BYTE op = Fetch(PC.W, &clk);
    PC.W++;
    R++;
    clk += kIndexClocks[op];

    switch (op) {
    case 0x09: xy.W = Add16(xy.W, BC.W); break;
    case 0x19: xy.W = Add16(xy.W, DE.W); break;
    case 0x21: xy.W = ReadArg16(); break;
    case 0x22: WriteMem16(ReadArg16(), xy.W); break;
    case 0x23: xy.W++; break;
    case 0x24: XH = Inc8(XH); break;
    case 0x25: XH = Dec8(XH); break;
    case 0x26: XH = ReadArg(); break;
    case 0x29: xy.W = Add16(xy.W, xy.W); break;
    case 0x2A: xy.W = ReadMem16(ReadArg16()); break;
    case 0x2B: xy.W--; break;
    case 0x2C: XL = Inc8(XL); break;
    case 0x2D: XL = Dec8(XL); break;
    case 0x2E: XL = ReadArg(); break;
    case 0x34: {
        // The address is worked out once and kept, because IndexAddr takes the displacement byte
        // from the instruction; a second call would read on into the next one.
        const WORD a = IndexAddr(xy);
        WriteMem(a, Inc8(ReadMem(a)));
        break;
    }
    case 0x35: {
        const WORD a = IndexAddr(xy);
        WriteMem(a, Dec8(ReadMem(a)));
        break;
    }
    case 0x36: {
        // The displacement comes before the immediate byte in the instruction, so this must run
        // before ReadArg.
        const WORD a = IndexAddr(xy);
        WriteMem(a, ReadArg());
        break;
    }
    case 0x39: xy.W = Add16(xy.W, SP.W); break;

    case 0x44: B_ = XH; break;
    case 0x45: B_ = XL; break;
    case 0x46: B_ = ReadMem(IndexAddr(xy)); break;
    case 0x4C: C_ = XH; break;
    case 0x4D: C_ = XL; break;
    case 0x4E: C_ = ReadMem(IndexAddr(xy)); break;
    case 0x54: D_ = XH; break;
    case 0x55: D_ = XL; break;
    case 0x56: D_ = ReadMem(IndexAddr(xy)); break;
    case 0x5C: E_ = XH; break;
    case 0x5D: E_ = XL; break;
    case 0x5E: E_ = ReadMem(IndexAddr(xy)); break;
    case 0x60: XH = B_; break;
    case 0x61: XH = C_; break;
    case 0x62: XH = D_; break;
    case 0x63: XH = E_; break;
    case 0x64: break;
    case 0x65: XH = XL; break;
    // In the forms with a memory operand, H and L are the real registers and not the halves of IX
    // or IY. The same holds for 0x6E, 0x74 and 0x75.
    case 0x66: H_ = ReadMem(IndexAddr(xy)); break;
    case 0x67: XH = A_; break;
    case 0x68: XL = B_; break;
    case 0x69: XL = C_; break;
    case 0x6A: XL = D_; break;
    case 0x6B: XL = E_; break;
    case 0x6C: XL = XH; break;
    case 0x6D: break;
    case 0x6E: L_ = ReadMem(IndexAddr(xy)); break;
    case 0x6F: XL = A_; break;
    case 0x70: WriteMem(IndexAddr(xy), B_); break;
    case 0x71: WriteMem(IndexAddr(xy), C_); break;
    case 0x72: WriteMem(IndexAddr(xy), D_); break;
    case 0x73: WriteMem(IndexAddr(xy), E_); break;
    case 0x74: WriteMem(IndexAddr(xy), H_); break;
    case 0x75: WriteMem(IndexAddr(xy), L_); break;
    case 0x77: WriteMem(IndexAddr(xy), A_); break;
    case 0x7C: A_ = XH; break;
    case 0x7D: A_ = XL; break;
    case 0x7E:
        A_ = ReadMem(IndexAddr(xy));
        break;

        IX_ALU_ROW(0x80, Add8)
        IX_ALU_ROW(0x88, Adc8)
        IX_ALU_ROW(0x90, Sub8)
        IX_ALU_ROW(0x98, Sbc8)
        IX_ALU_ROW(0xA0, And8)
        IX_ALU_ROW(0xA8, Xor8)
        IX_ALU_ROW(0xB0, Or8)
        IX_ALU_ROW(0xB8, Cp8)

    case 0xCB: ExecIndexCB(xy, clk); break;
    case 0xE1: xy.W = Pop(); break;
    case 0xE3: {
        const WORD v = ReadMem16(SP.W);
        WriteMem(static_cast<WORD>(SP.W + 1), XH);
        WriteMem(SP.W, XL);
        xy.W = v;
        break;
    }
    case 0xE5: Push(xy.W); break;
    case 0xE9: PC.W = xy.W; break;
    case 0xF9: SP.W = xy.W; break;

    default:
        // Not an index instruction (76 included): the code runs on its own next step.
        printf("Unrecognized instruction: %cD %02X at PC=%04X\n", prefix, op, static_cast<WORD>(PC.W - 2));
        // Puts PC back on the code after the prefix and undoes its R count, since the next step
        // fetches and counts it again. Returning true keeps an interrupt from coming between the
        // prefix and that code.
        PC.W--;
        R--;
        clk += 4;
        return true;
    }
    return false;
}

// DD CB d op / FD CB d op: d and op are plain memory reads.
void cZ80::ExecIndexCB(Pair& xy, int& clk) {
    // The displacement stands before the opcode in memory, so the address has to be formed before
    // op is read.
    const WORD addr = IndexAddr(xy);
    const BYTE op = ReadArg();
    clk += kIndexCBClocks[op];

    const int idx = op & 7;
    const int n = (op >> 3) & 7;
    BYTE v = ReadMem(addr);
    switch (op >> 6) {
    case 0: v = Rotate(n, v); break;
    case 1: Bit(n, v); return;
    case 2: v = static_cast<BYTE>(v & ~(1 << n)); break;
    default: v = static_cast<BYTE>(v | (1 << n)); break;
    }
    WriteMem(addr, v);
    // Code 6 is the plain form; any other also leaves the result in a register. 0xC0 sets bit 0 in
    // memory and copies the new byte to B. Codes 4 and 5 mean the real H and L here too.
    if (idx != 6) SetReg8(idx, v);
}
