// The disassembler's lines for byte sequences, and its instruction lengths against the CPU
// core executing the same bytes.
#include "debugger/disasm.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "cpu/z80.h"
#include "debugger/symbols.h"

namespace {

// Checks the disassembler in two ways: its text against tables of expected lines, and its
// instruction lengths against what the CPU core consumes for the same bytes. Memory supplies the
// bytes through a callback that reads the array at call time, so a test may change bytes after
// making the disassembler, but the Memory must outlive it and stay in place. RecordingZ80 runs one
// instruction at a fixed address and works out its length from the PC or, failing that, from the
// addresses read. The last test feeds both sides the same sequences and compares the two lengths.
struct Memory {
    std::array<uint8_t, 0x10000> bytes{};
    Z80Disassembler Disassembler() const {
        return Z80Disassembler([this](uint16_t a) { return bytes[a]; });
    }
};

// One expected result: bytes are stored from address on, and length is what Disasm must return. It
// can be less than the number of bytes given, as for DD 00, where the prefix alone becomes a
// one-byte DB line.
struct LineCase {
    uint16_t address;
    std::vector<uint8_t> bytes;
    const char* line;
    int length;
};

// A line is the address and bytes padded to 14 characters, then one column that holds a space or
// '+', then the mnemonic. The '+' stands on DB lines, on SLL and the IXH/IYL forms, and on
// repeated encodings such as ED 4C for NEG. Relative targets count from the next instruction and
// wrap at 64K: 20 10 at 0200 gives 0202H + 10H = 0212H, 10 80 gives 0202H - 80H = 0182H, and 18 01
// at FFFE gives 0001H.
const LineCase kLines[] = {
    // main table, one per operand type
    {0x0100, {0x00}, "0100 00        NOP", 1},
    {0x0100, {0x41}, "0100 41        LD   B,C", 1},
    {0x0100, {0x3E, 0x41}, "0100 3E41      LD   A,41H", 2},
    {0x0100, {0xC3, 0x34, 0x12}, "0100 C33412    JP   1234H", 3},
    {0x0200, {0x18, 0xFE}, "0200 18FE      JR   0200H", 2},
    {0x0200, {0x20, 0x10}, "0200 2010      JR   NZ,0212H", 2},
    {0x0200, {0x10, 0x80}, "0200 1080      DJNZ 0182H", 2},
    {0xFFFE, {0x18, 0x01}, "FFFE 1801      JR   0001H", 2},
    {0x0100, {0x08}, "0100 08        EX   AF,AF'", 1},
    {0x0100, {0xE3}, "0100 E3        EX   HL,(SP)", 1},
    {0x0100, {0xC4, 0x00, 0x80}, "0100 C40080    CALL NZ,8000H", 3},
    {0x0100, {0xFF}, "0100 FF        RST  38H", 1},
    {0x0100, {0xC7}, "0100 C7        RST  00H", 1},
    {0x0100, {0x96}, "0100 96        SUB  (HL)", 1},
    {0x0100, {0x8F}, "0100 8F        ADC  A,A", 1},
    {0x0100, {0xFE, 0x0D}, "0100 FE0D      CP   0DH", 2},
    {0x0100, {0xD3, 0xB0}, "0100 D3B0      OUT  (B0H),A", 2},
    {0x0100, {0xDB, 0x90}, "0100 DB90      IN   A,(90H)", 2},
    {0x0100, {0x32, 0x00, 0xC0}, "0100 3200C0    LD   (C000H),A", 3},
    {0x0100, {0x76}, "0100 76        HALT", 1},
    {0x0100, {0xE9}, "0100 E9        JP   (HL)", 1},
    // CB
    {0x0100, {0xCB, 0x38}, "0100 CB38      SRL   B", 2},
    {0x0100, {0xCB, 0x06}, "0100 CB06      RLC  (HL)", 2},
    {0x0100, {0xCB, 0x36}, "0100 CB36     +SLL  (HL)", 2},
    {0x0100, {0xCB, 0x7F}, "0100 CB7F      BIT  7,A", 2},
    {0x0100, {0xCB, 0xC6}, "0100 CBC6      SET  0,(HL)", 2},
    // DD / FD, every operand type
    {0x0100, {0xDD, 0xE1}, "0100 DDE1      POP  IX", 2},
    {0x0100, {0xDD, 0x26, 0x12}, "0100 DD2612   +LD   IXH,12H", 3},
    {0x0100, {0xDD, 0x21, 0x34, 0x12}, "0100 DD213412  LD   IX,1234H", 4},
    {0x0100, {0xFD, 0x2A, 0x34, 0x12}, "0100 FD2A3412  LD   IY,(1234H)", 4},
    {0x0100, {0xDD, 0x46, 0x05}, "0100 DD4605    LD   B,(IX+5)", 3},
    {0x0100, {0xFD, 0x77, 0x80}, "0100 FD7780    LD   (IY-128),A", 3},
    {0x0100, {0xDD, 0x36, 0xFE, 0x12}, "0100 DD36FE12  LD   (IX-2),12H", 4},
    {0x0100, {0xDD, 0x00}, "0100 DD       +DB   DDH", 1},
    {0x0100, {0xFD, 0x76}, "0100 FD       +DB   FDH", 1},
    {0x0100, {0xDD, 0x84}, "0100 DD84     +ADD  A,IXH", 2},
    {0x0100, {0xFD, 0xBD}, "0100 FDBD     +CP   IYL", 2},
    {0x0100, {0xDD, 0x65}, "0100 DD65     +LD   IXH,IXL", 2},
    {0x0100, {0xDD, 0x74, 0x01}, "0100 DD7401    LD   (IX+1),H", 3},
    {0x0100, {0xDD, 0xE3}, "0100 DDE3      EX   IX,(SP)", 2},
    {0x0100, {0xFD, 0xE9}, "0100 FDE9      JP   (IY)", 2},
    {0x0100, {0xDD, 0x96, 0x00}, "0100 DD9600    SUB  (IX+0)", 3},
    // ED
    {0x0100, {0xED, 0x00}, "0100 ED00     +DB   EDH,00H", 2},
    {0x0100, {0xED, 0x77}, "0100 ED77     +DB   EDH,77H", 2},
    {0x0100, {0xED, 0x44}, "0100 ED44      NEG", 2},
    {0x0100, {0xED, 0x4C}, "0100 ED4C     +NEG", 2},
    {0x0100, {0xED, 0x4D}, "0100 ED4D      RETI", 2},
    {0x0100, {0xED, 0x55}, "0100 ED55     +RETN", 2},
    {0x0100, {0xED, 0x5E}, "0100 ED5E      IM   2", 2},
    {0x0100, {0xED, 0x6E}, "0100 ED6E     +IM   0", 2},
    {0x0100, {0xED, 0x70}, "0100 ED70     +IN   F,(C)", 2},
    {0x0100, {0xED, 0x71}, "0100 ED71     +OUT  (C),0", 2},
    {0x0100, {0xED, 0x79}, "0100 ED79      OUT  (C),A", 2},
    {0x0100, {0xED, 0x43, 0x00, 0xC0}, "0100 ED4300C0  LD   (C000H),BC", 4},
    {0x0100, {0xED, 0x6B, 0x00, 0xC0}, "0100 ED6B00C0 +LD   HL,(C000H)", 4},
    {0x0100, {0xED, 0x7B, 0x00, 0xC0}, "0100 ED7B00C0  LD   SP,(C000H)", 4},
    {0x0100, {0xED, 0x57}, "0100 ED57      LD   A,I", 2},
    {0x0100, {0xED, 0x6F}, "0100 ED6F      RLD", 2},
    {0x0100, {0xED, 0xB0}, "0100 EDB0      LDIR", 2},
    {0x0100, {0xED, 0xBB}, "0100 EDBB      OTDR", 2},
    {0x0100, {0xED, 0xA4}, "0100 EDA4     +DB   EDH,A4H", 2},
    {0x0100, {0xED, 0x4A}, "0100 ED4A      ADC  HL,BC", 2},
    // DD CB / FD CB
    {0x0100, {0xFD, 0xCB, 0x05, 0x46}, "0100 FDCB0546  BIT  0,(IY+5)", 4},
    {0x0100, {0xFD, 0xCB, 0x05, 0x47}, "0100 FDCB0547 +BIT  0,(IY+5)", 4},
    {0x0100, {0xFD, 0xCB, 0x05, 0x07}, "0100 FDCB0507 +DB   FDH,CBH,05H,07H", 4},
    {0x0100, {0xDD, 0xCB, 0xFF, 0x3E}, "0100 DDCBFF3E  SRL   (IX-1)", 4},
    {0x0100, {0xDD, 0xCB, 0x02, 0x36}, "0100 DDCB0236 +SLL  (IX+2)", 4},
    {0x0100, {0xDD, 0xCB, 0x02, 0xFE}, "0100 DDCB02FE  SET  7,(IX+2)", 4},
    // the bytes after FFFFH come from 0000H
    {0xFFFF, {0x3E, 0x99}, "FFFF 3E99      LD   A,99H", 2},
};

TEST(Disassembler, LinesForByteSequences) {
    for (const LineCase& c : kLines) {
        Memory m;
        // The cast wraps the address, so the case at FFFF puts its second byte, 99H, at 0000.
        for (size_t i = 0; i < c.bytes.size(); ++i) m.bytes[static_cast<uint16_t>(c.address + i)] = c.bytes[i];
        std::string line;
        EXPECT_EQ(m.Disassembler().Disasm(&line, c.address), c.length) << c.line;
        EXPECT_EQ(line, c.line);
    }
}

// The address, a space and two digits per byte take 5 + 2 * count characters, so four bytes fill
// 13 and still leave one space of padding.
TEST(Disassembler, MnemonicColumnStartsAfterFourteenCharacters) {
    Memory m;
    const Z80Disassembler d = m.Disassembler();
    for (int count = 1; count <= 4; ++count) {
        std::string text;
        d.DumpBytes(&text, 0x1234, count);
        EXPECT_EQ(text.size(), 14u) << count;
    }
    // Five bytes would need 15 characters and no longer fit the column; the error text takes the
    // place of the bytes.
    std::string bad;
    d.DumpBytes(&bad, 0x1234, 5);
    EXPECT_EQ(bad, "1234 Internal Error -");
}

TEST(Disassembler, SymbolsNameTargetsAndMemoryOperands) {
    Memory m;
    const std::vector<uint8_t> code = {0xCD, 0x00, 0x80, 0x18, 0xFE, 0x3A, 0x00, 0xC0, 0x21, 0x00, 0x80};
    // Four instructions of 3, 2, 3 and 3 bytes, at 0100, 0103, 0105 and 0108. The JR with
    // displacement FE jumps to itself, which is why LOOP is at 0103.
    std::copy(code.begin(), code.end(), m.bytes.begin() + 0x100);
    SymbolTable symbols;
    symbols.Add("PUTCHR", 0x8000);
    symbols.Add("LOOP", 0x0103);
    symbols.Add("FLAGS", 0xC000);
    Z80Disassembler d = m.Disassembler();
    d.SetSymbols(&symbols);
    const char* const expected[] = {
        "0100 CD0080    CALL PUTCHR",
        "0103 18FE      JR   LOOP",
        "0105 3A00C0    LD   A,(FLAGS)",
        "0108 210080    LD   HL,8000H",  // an immediate value stays a number
    };
    uint16_t pc = 0x100;
    for (const char* want : expected) {
        std::string line;
        // The returned length leads to the next instruction, so a wrong length also breaks the
        // lines after it.
        pc = static_cast<uint16_t>(pc + d.Disasm(&line, pc));
        EXPECT_EQ(line, want);
    }
}

// The core on flat memory, recording which addresses of the instruction window it read.
class RecordingZ80 : public cZ80 {
public:
    static constexpr uint16_t kAt = 0x8000;
    std::array<uint8_t, 0x10000> mem{};
    // Highest address noted in the eight bytes from kAt on, or -1 before anything is read there.
    int highest_read = -1;

    // Executes the bytes at kAt with every pointer register aimed far from them; returns how
    // many bytes of the instruction stream the core took.
    int Length() {
        Register r{};
        r.AF = 0x0000;
        // With BC at 1 an LDIR finishes in a single pass, so the PC moves on by the instruction's
        // length.
        r.BC = 0x0001;
        r.DE = r.HL = r.IX = r.IY = r.SP = 0x2000;
        r.PC = kAt;
        SetRegister(r);
        highest_read = -1;
        Exec();
        // The distance the PC moved is the length when execution simply goes on to the next
        // instruction. JP 0000H moves it by -8000H, which is out of range, but its bytes were read
        // at 8000 to 8002, so the other path gives 8002H - 8000H + 1 = 3.
        const int moved = GetPC() - kAt;
        if (moved >= 1 && moved <= 4) return moved;
        return highest_read - kAt + 1;  // a jump, call, return, halt or repeat
    }

protected:
    // Reads outside the window, such as data at 2000H, are ignored; otherwise they would be taken
    // for instruction bytes.
    void Note(WORD a) {
        if (a >= kAt && a < kAt + 8) highest_read = std::max<int>(highest_read, a);
    }
    BYTE Fetch(WORD a, int*) override { return Note(a), mem[a]; }
    // Reads through this one are not noted and so do not count towards the length.
    BYTE ReadMemNW(WORD a) override { return mem[a]; }
    BYTE ReadMem(WORD a) override { return Note(a), mem[a]; }
    void WriteMem(WORD a, BYTE d) override { mem[a] = d; }
    BYTE ReadIO(WORD) override { return 0xFF; }
    void WriteIO(WORD, BYTE) override {}
    int GetIntrVector() override { return -1; }
};

TEST(Disassembler, LengthsAgreeWithTheCoreForEveryPrefixCombination) {
    std::vector<std::vector<uint8_t>> sequences;
    for (int a = 0; a < 256; ++a) {
        // Zero operands make a relative jump land right behind itself, so the moved PC still gives
        // its length, while absolute jumps go to 0000, far from kAt.
        sequences.push_back({static_cast<uint8_t>(a), 0x00, 0x00, 0x00});
        // The third byte serves as displacement or operand, whichever the opcode takes.
        for (int prefix : {0xCB, 0xDD, 0xED, 0xFD}) sequences.push_back({static_cast<uint8_t>(prefix), static_cast<uint8_t>(a), 0x05, 0x00});
        // After DD CB and FD CB the displacement comes before the opcode, so the value that varies
        // is the fourth byte. In all there are 256 * (1 + 4 + 2) = 1792 sequences.
        for (int prefix : {0xDD, 0xFD}) sequences.push_back({static_cast<uint8_t>(prefix), 0xCB, 0x05, static_cast<uint8_t>(a)});
    }
    RecordingZ80 cpu;
    Memory m;
    const Z80Disassembler d = m.Disassembler();
    int mismatches = 0;
    for (const auto& bytes : sequences) {
        // Both memories get the same four bytes. The rest of cpu.mem is not cleared, so it keeps
        // what earlier instructions wrote.
        for (size_t i = 0; i < bytes.size(); ++i) cpu.mem[RecordingZ80::kAt + i] = m.bytes[RecordingZ80::kAt + i] = bytes[i];
        std::string line;
        const int length = d.Disasm(&line, RecordingZ80::kAt);
        const int executed = cpu.Length();
        // Every mismatch is counted, but only the first 19 are printed; the check after the loop
        // reports the total.
        if (length != executed && ++mismatches < 20)
            ADD_FAILURE() << line << ": the core took " << executed << " bytes";
    }
    EXPECT_EQ(mismatches, 0);
}

}  // namespace
