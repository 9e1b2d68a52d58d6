// The monitor's commands as typed lines and what they print, its line editor and history,
// and its commands' effects on a bare Z80 with flat memory.
#include <gtest/gtest.h>

#include "debugger/monargs.h"
#include "debugger/montexts.h"
#include "monitor_fixture.h"
#include "support/test_util.h"

namespace {

const std::string kHelpOfHelp =
    "  help [<cmd>]\n    ヘルプを表示します\n    <cmd> ... ヘルプを表示したいコマンド\n"
    "              [omit]... 全コマンドの簡単なヘルプを表示します\n";
// The number counts the command word as 1. A bad or surplus word gives its own position; if a word
// is lacking, the position is that of the last one typed. So "write" gives arg 1, "write 0xc000"
// gives arg 2 and "write 0xc000 x" gives arg 3.
const std::string kArg1 = "[12]引数が無効です (arg 1)\n[15]";
const std::string kArg2 = "[12]引数が無効です (arg 2)\n[15]";
const std::string kArg3 = "[12]引数が無効です (arg 3)\n[15]";
const std::string kArg4 = "[12]引数が無効です (arg 4)\n[15]";

// printed is the whole output between the echoed line and the closing prompt, both of which Run
// removes.
struct PrintCase {
    std::string line;
    std::string printed;
};

TEST(Monitor, CommandLinesPrint) {
    // Numbers are hexadecimal after 0x, octal after a leading 0 and decimal otherwise: 0140000 is
    // C000H and 1000 is 03E8H. Data is cut to its low byte, so 0x180 is written as 80H and -1 as
    // FFH, while an address such as 0x10000 is refused. A word with # is a length, a line count or
    // a breakpoint number, and #0 is refused in each of these uses.
    const PrintCase cases[] = {
        {"help ?", kHelpOfHelp},
        {"help help", kHelpOfHelp},
        {"? ?", kHelpOfHelp},
        {"go ?", "  go\n    プログラムを実行します\n"},
        {"help S", "  S\n    'step all' と同じ   (stepを参照)\n"},
        {"help foo", kArg2},
        {"help go go", kArg3},
        {"HELP", "[12]無効なコマンドです : HELP\n[15]"},
        {"  write   0xc000   0x41  ", "WRITE memory [ C000H ] <- 41  (= 65 | +65 | 01000001B )\n"},
        {"write 0xc000 -1", "WRITE memory [ C000H ] <- FF  (= 255 | -1 | 11111111B )\n"},
        {"write 0140000 0x180", "WRITE memory [ C000H ] <- 80  (= 128 | -128 | 10000000B )\n"},
        {"write", kArg1},
        {"write 0xc000", kArg2},
        {"write 0x10000 1", kArg2},
        {"write 0xc000 x", kArg3},
        {"write 0xc000 1 2", kArg4},
        {"write 08 1", kArg2},  // 08 is no number in octal
        {"read 0xc000", "READ memory [ C000H ] -> 00  (= 0 | +0 | 00000000B )\n"},
        {"read", kArg1},
        {"out 0xb0 0x41", "OUT port [ B0H ] <- 41  (= 65 | +65 | 01000001B )\n"},
        {"out 0x100 1", kArg2},
        {"break 1000", "ブレークポイント #01 を設定します。[ PC : 03E8H ]\n"},
        {"break read 0x8000 #3", "ブレークポイント #03 を設定します。[ READ : 8000H ]\n"},
        {"b WRITE 0xc000 #4", "ブレークポイント #04 を設定します。[ WRITE : C000H ]\n"},
        {"b in 0x90 #5", "ブレークポイント #05 を設定します。[ IN : 90H ]\n"},
        {"b out 0x1a #10", "ブレークポイント #10 を設定します。[ OUT : 1AH ]\n"},
        {"break in 0x1ff", kArg3},
        {"break pc 0 #11", kArg4},
        {"break pc 0 #0", kArg4},
        {"break pc", kArg2},
        {"break Pc 0", kArg2},  // keywords are all lower or all upper case
        {"break clear #3", "ブレークポイント #03 を消去します。\n"},
        {"break clear 5", kArg3},
        {"reg im 5", "reg IM <- 0002\n"},
        {"reg r 0x1ff", "reg R <- 00FF\n"},
        {"reg iff 7", "reg IFF <- 0001\n"},
        {"reg af' 0x1234", "reg AF' <- 1234\n"},
        {"reg HL 0xbeef", "reg HL <- BEEF\n"},
        {"reg", "reg  <- 0000\n"},
        {"reg pc", kArg2},
        {"reg read 1", kArg2},
        {"trace #0", kArg2},
        {"trace 0", ""},
        {"trace -1", kArg2},
        {"trace 1 1", kArg3},
        {"step foo", kArg2},
        {"S all", kArg2},
        {"go 1", kArg2},
        {"reset now", kArg2},
        {"fill 0xc000 #0 0", kArg3},
        {"fill 0xc000 #-1 0", kArg3},
        {"fill 0xc010 0xc000 0", ""},
        {"fill 0xc000 0xc010", kArg3},
        {"move 0xc000 #16", kArg3},
        {"disasm 0x100 #2 3", kArg4},
        {"disasm #0", kArg2},
        {"search", kArg1},
        {"search x", kArg2},
        {"search 1,2,0x100", kArg2},
        {"loadmem", kArg1},
        {"savemem f.bin 0xc000", kArg3},
        {"symbols", kArg1},
    };
    // Each line gets a new bench because commands leave state behind. "break 1000" reports slot
    // #01 only while the table is empty, and a bare "search" is an error only while no earlier
    // value exists.
    for (const PrintCase& c : cases) {
        MonitorBench b;
        EXPECT_EQ(b.Run(c.line), c.printed) << c.line;
    }
}

TEST(Monitor, BannerAndHelpList) {
    MonitorBench b;
    b.monitor.Init();
    EXPECT_EQ(b.sink.text,
              "***********************************************\n"
              "* TANPOPO  - monitor mode -                   *\n"
              "*  help 又は ? と入力するとヘルプを表示します *\n"
              "***********************************************\n\nTNP>");
    const std::string list = b.Run("help");
    // rfind with position 0 tests the beginning only. The leading "help" is a heading of the list
    // itself, since Run has already removed the echo.
    EXPECT_EQ(list.rfind("help\n  help    ヘルプを表示\n  ?           〃\n", 0), 0u);
    EXPECT_NE(list.find("\n  S           〃\n  break   ブレークポイント設定\n"), std::string::npos);
    EXPECT_NE(list.find("\n  loadmem ファイルからメモリに読込む\n"), std::string::npos);
    const std::string tail =
        "  disasm  逆アセンブル\n  symbols シンボルファイルを読込む\n"
        "     注: \"help <コマンド名>\" と入力すると 更に詳細なヘルプを表示します。\n";
    // A shorter list would make the unsigned subtraction in the next check wrap and substr throw,
    // so the test stops here first.
    ASSERT_GE(list.size(), tail.size());
    EXPECT_EQ(list.substr(list.size() - tail.size()), tail);
    // The sum is one heading line, one line for each command and one closing note.
    EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 1 + monitor::kCommandCount + 1);
    // every command's own help
    for (const auto& c : monitor::kCommands)
        EXPECT_EQ(b.Run(std::string(c.name) + " ?"), monitor::DetailedHelp(c.id)) << c.name;
}

TEST(Monitor, BreakListShowsEverySlot) {
    MonitorBench b;
    b.Run("b 0x1234");
    b.Run("b read 0x8000 #2");
    b.Run("b write 0xc000 #3");
    b.Run("b in 0x90 #4");
    b.Run("b out 0x1a #9");
    b.Run("b 0x2000 #5");
    // A slot that was set and then cleared must be listed just like the slots that were never
    // used.
    b.Run("b clear #5");
    EXPECT_EQ(b.Run("break"),
              "    #01  PC   reach 1234H\n"
              "    #02  READ  from 8000H\n"
              "    #03  WRITE   to C000H\n"
              "    #04  INPUT from 90H\n"
              "    #05  -- なし --\n"
              "    #06  -- なし --\n"
              "    #07  -- なし --\n"
              "    #08  -- なし --\n"
              "    #09  OUTPUT  to 001AH\n"
              "    #10  -- なし --\n");
    // The table counts slots from 0 and the commands from 1, so breakpoint #04 is index 3.
    EXPECT_EQ(b.target.bp.GetKind(3), BreakPoints::BP_IN);
    EXPECT_EQ(b.target.bp.GetAddress(3), 0x90);
    // Without a number, clear takes slot #01. The read breakpoint in #02 has to survive it.
    b.Run("break clear");
    EXPECT_EQ(b.target.bp.GetKind(0), BreakPoints::BP_NONE);
    EXPECT_EQ(b.target.bp.GetKind(1), BreakPoints::BP_READ);
}

TEST(Monitor, BreakReportNamesTheAccess) {
    struct Case {
        int kind;
        uint16_t address;
        const char* tail;
    } cases[] = {
        {BreakPoints::BP_PC, 0x0200, ""},
        {BreakPoints::BP_READ, 0x8000, " Read Memory 8000H"},
        {BreakPoints::BP_WRITE, 0xC000, " Write Memory C000H"},
        {BreakPoints::BP_IN, 0x0090, " Read I/O Port 90H"},
        {BreakPoints::BP_OUT, 0x001A, " Write I/O Port 1AH"},
    };
    for (const Case& c : cases) {
        MonitorBench b;
        // Index 6 is neither the first slot nor the one "break" would pick in an empty table, so
        // the report has to find the slot that was hit.
        b.target.bp.SetKind(6, c.kind);
        b.target.bp.SetAddress(6, c.address);
        ASSERT_TRUE(b.target.bp.Check(c.kind, c.address, 0, 0));
        // BreakIn is given only the PC, so the access named in its text has to come from the
        // breakpoint table, where Check has just matched. The PC printed is 0203H even for the
        // breakpoint at 0200H.
        b.monitor.BreakIn(0x0203);
        EXPECT_EQ(b.sink.text, std::string("[14]\n << Break in 0203H >>") + c.tail + "[15]\nTNP>");
    }
}

TEST(Monitor, WriteFillAndMoveChangeMemory) {
    MonitorBench b;
    b.Run("write 0xc000 0x141");
    EXPECT_EQ(b.target.mem[0xC000], 0x41);
    // The end address belongs to the range; the bytes at C00FH and C020H, just outside it, must
    // stay zero.
    b.Run("fill 0xc010 0xc01f 0xaa");
    EXPECT_EQ(b.target.mem[0xC00F], 0x00);
    EXPECT_EQ(b.target.mem[0xC010], 0xAA);
    EXPECT_EQ(b.target.mem[0xC01F], 0xAA);
    EXPECT_EQ(b.target.mem[0xC020], 0x00);
    b.Run("fill 0xfffe #4 0x55");  // wraps at 16 bits
    // Four bytes from FFFEH are FFFEH, FFFFH, 0000H and 0001H, which makes 0002H the first byte
    // left alone.
    EXPECT_EQ(b.target.mem[0xFFFF], 0x55);
    EXPECT_EQ(b.target.mem[0x0001], 0x55);
    EXPECT_EQ(b.target.mem[0x0002], 0x00);

    // Overlapping moves in both directions leave the source bytes as they were.
    for (auto [line, src, dst] : {std::tuple{"move 0xc000 #16 0xc008", 0xC000, 0xC008},
                                  std::tuple{"move 0xc008 #16 0xc000", 0xC008, 0xC000},
                                  std::tuple{"move 0xc000 0xc00f 0xd000", 0xC000, 0xD000}}) {
        // A new machine for each move keeps the bytes of an earlier one from passing for a result.
        MonitorBench m;
        // The values 1 to 16 are distinct and not zero, so a byte that was not copied or was
        // copied too late shows. Moving C000H to C008H from the low end upwards would overwrite
        // C008H before it is read, and byte 8 would arrive as 1 instead of 9.
        for (int i = 0; i < 16; ++i) m.target.mem[src + i] = static_cast<uint8_t>(i + 1);
        EXPECT_EQ(m.Run(line), "");
        for (int i = 0; i < 16; ++i) EXPECT_EQ(m.target.mem[dst + i], i + 1) << line << " byte " << i;
    }
}

TEST(Monitor, HugeFillsRunInSlicesAndAKeyInterruptsThem) {
    MonitorBench b;
    // The count may exceed the 65536 addresses, in which case the fill goes round memory again. A
    // million bytes are more than Enter and one Step get through, so the job is still busy after
    // both.
    b.TypeText("fill 0 #1000000 0x77");
    b.Key(K_ENTER);
    EXPECT_TRUE(b.monitor.Busy());
    EXPECT_EQ(b.sink.text.find("TNP>"), std::string::npos);
    EXPECT_FALSE(b.monitor.Step());
    b.Key(K_SPACE);
    EXPECT_FALSE(b.monitor.Busy());
    EXPECT_NE(b.sink.text.find("中断しました\nTNP>"), std::string::npos);
    // An interrupted fill is not undone: what the finished slices wrote stays in memory.
    EXPECT_EQ(b.target.mem[0x1234], 0x77);
    EXPECT_EQ(b.target.leaves, 0);
    // F6 interrupts and leaves.
    b.TypeText("t 100000000");
    b.Key(K_ENTER);
    EXPECT_TRUE(b.monitor.Busy());
    b.Key(K_F6);
    EXPECT_FALSE(b.monitor.Busy());
    EXPECT_EQ(b.target.leaves, 1);
    // Step is not called for this trace, so only the two keys can have run instructions. The bound
    // shows that the command returns after a slice instead of working through its 100000000
    // instructions.
    EXPECT_LE(b.target.executed, 2 * MonitorEngine::kTraceSlice);
}

// A kit program: LD A,5 / LD B,A / ADD A,B / LD (C000H),A / CALL 0110H / HALT; 0110H: INC A / RET
const std::vector<uint8_t> kKit = {0x3E, 0x05, 0x47, 0x80, 0x32, 0x00, 0xC0, 0xCD, 0x10, 0x01, 0x76};

TEST(Monitor, TraceAndStepRunTheKitProgram) {
    MonitorBench b;
    b.target.Place(0x0100, kKit);
    b.target.Place(0x0110, {0x3C, 0xC9});
    b.Run("reg pc 0x100");
    // The CALL pushes its return address just below F000H, away from the program and from the
    // result at C000H.
    b.Run("reg sp 0xf000");
    EXPECT_EQ(b.Run("trace"), "");
    EXPECT_EQ(b.target.GetRegister(MR_PC), 0x0102);
    EXPECT_EQ(b.Run("t 3"), "");
    // A is the high byte of AF. The three traced instructions copy 5 to B, add it to A and store
    // the sum, 0AH, at C000H.
    EXPECT_EQ(b.target.GetRegister(MR_AF) >> 8, 0x0A);
    EXPECT_EQ(b.target.mem[0xC000], 0x0A);
    EXPECT_EQ(b.target.GetRegister(MR_PC), 0x0107);
    // step call shows the instruction after the CALL, yet executes the CALL itself
    EXPECT_EQ(b.Run("step call"), "010A 76        HALT\n");
    EXPECT_EQ(b.target.GetRegister(MR_PC), 0x0110);
    // A plain step prints the instruction it is about to execute. INC A makes A 0BH, and the RET
    // after it returns to the HALT at 010AH.
    EXPECT_EQ(b.Run("s"), "0110 3C        INC  A\n");
    EXPECT_EQ(b.Run("S"), "0111 C9        RET\n");
    EXPECT_EQ(b.target.GetRegister(MR_PC), 0x010A);
    EXPECT_EQ(b.target.GetRegister(MR_AF) >> 8, 0x0B);
    // One instruction from "trace", three from "t 3", and one from each of the three steps make
    // seven.
    EXPECT_EQ(b.target.executed, 7);
    b.Run("reset");
    EXPECT_EQ(b.target.resets, 1);
    EXPECT_EQ(b.target.GetRegister(MR_PC), 0x0000);
}

TEST(Monitor, DisasmGoesOnWhereTheLastListingEnded) {
    MonitorBench b;
    b.target.Place(0x0100, kKit);
    b.Run("reg pc 0x100");
    EXPECT_EQ(b.Run("disasm #3"), "0100 3E05      LD   A,05H\n0102 47        LD   B,A\n0103 80        ADD  A,B\n");
    // The three lines before took 2 + 1 + 1 bytes from 0100H, so the listing resumes at 0104H.
    EXPECT_EQ(b.Run("disasm #1"), "0104 3200C0    LD   (C000H),A\n");
    // As an address, -1 does not mean FFFFH here: the listing starts again at 0100H, where PC
    // still stands because disasm executes nothing.
    EXPECT_EQ(b.Run("disasm -1 #1"), "0100 3E05      LD   A,05H\n");
    EXPECT_EQ(b.Run("disasm 0x10a #1"), "010A 76        HALT\n");
    // the default is sixteen lines, and two listings follow each other
    MonitorBench c;
    // The memory is all zero, and 00H is the one-byte NOP, so sixteen lines cover 0000H to 000FH
    // and the second listing starts at 0010H. The declarators are evaluated from left to right,
    // which fixes the order of the two runs.
    const std::string first = c.Run("disasm"), second = c.Run("disasm");
    EXPECT_EQ(std::count(first.begin(), first.end(), '\n'), 16);
    EXPECT_EQ(first.substr(0, 5), "0000 ");
    EXPECT_EQ(second.substr(0, 5), "0010 ");
}

TEST(Monitor, SearchListsTheAddressesOfBytesAndTexts) {
    MonitorBench b;
    b.target.Place(0x8000, {'H', 'E', 'L', 'L', 'O'});
    b.target.Place(0x9000, {0x3E, 0x41});
    b.target.Place(0xFFFF, {0x3E});
    b.target.mem[0x0000] = 0x41;  // a sequence that wraps round
    EXPECT_EQ(b.Run("search \"LL\""), "  8002H\n1 件見つかりました\n");
    EXPECT_EQ(b.Run("search 0x3e,0x41"), "  9000H\n  FFFFH\n2 件見つかりました\n");
    // 65 is 41H, so these are the same two bytes as before; the range leaves out the match at
    // FFFFH.
    EXPECT_EQ(b.Run("search 0x3e,65 0x8000 0x9fff"), "  9000H\n1 件見つかりました\n");
    // Only the bytes are remembered, not the range: the match at FFFFH is found again.
    EXPECT_EQ(b.Run("search"), "  9000H\n  FFFFH\n2 件見つかりました\n");  // the previous value
    // 4CH is "L". Three bytes from 8000H end at 8002H, so the second L at 8003H is not reported.
    EXPECT_EQ(b.Run("search 0x4c 0x8000 #3"), "  8002H\n1 件見つかりました\n");
    // An end below the start is an empty range and not an error, as it is for fill.
    EXPECT_EQ(b.Run("search 0x4c 0x8004 0x8000"), "0 件見つかりました\n");
}

TEST(Monitor, SaveMemAndLoadMemMoveRangesThroughFiles) {
    testutil::TempDir dir;
    const std::string file = dir.path() + "/block.bin";
    MonitorBench b;
    b.target.Place(0xC000, {1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_EQ(b.Run("savemem " + file + " 0xc000 #8"), "SAVE C000H-C007H -> " + file + " (8 バイト)\n");
    EXPECT_EQ(testutil::ReadFile(file), std::string("\1\2\3\4\5\6\7\10"));
    EXPECT_EQ(testutil::CountEntries(dir.path()), 1u);  // no temporary file left
    // A range shorter than the file is allowed and takes the file's first bytes; D004H must stay
    // zero.
    EXPECT_EQ(b.Run("loadmem " + file + " 0xd000 0xd003"), "LOAD " + file + " -> D000H-D003H (4 バイト)\n");
    EXPECT_EQ(b.target.mem[0xD003], 4);
    EXPECT_EQ(b.target.mem[0xD004], 0);
    // Without an end or a length the file's size decides. Eight bytes from FFF8H end exactly at
    // FFFFH, the last start that fits.
    EXPECT_EQ(b.Run("loadmem " + file + " 0xfff8"), "LOAD " + file + " -> FFF8H-FFFFH (8 バイト)\n");
    EXPECT_EQ(b.target.mem[0xFFFF], 8);

    const std::string missing = dir.path() + "/none.bin";
    // Unlike fill, the file commands do not wrap: eight bytes from FFF9H or seventeen from FFF0H
    // would need address 10000H and are refused. An end of CFFFH for a start of D000H makes a
    // length of zero, which is refused as well.
    const PrintCase errors[] = {
        {"loadmem " + file + " 0xd000 #9", "[12]ファイルが短すぎます : " + file + " (8 バイト)\n[15]"},
        {"loadmem " + file + " 0xfff9", "[12]アドレス FFFFH を越えます\n[15]"},
        {"loadmem " + file + " 0xd000 0xcfff", "[12]サイズが正しくありません\n[15]"},
        {"loadmem " + missing + " 0", "[12]ファイルを読込めません : " + missing + " (cannot be opened)\n[15]"},
        {"loadmem " + dir.path() + " 0", "[12]ファイルを読込めません : " + dir.path() + " (not a regular file)\n[15]"},
        {"savemem " + file + " 0xfff0 #17", "[12]アドレス FFFFH を越えます\n[15]"},
        {"savemem " + dir.path() + " 0 #1", "[12]ファイルに書込めません : " + dir.path() + "\n[15]"},
        {"savemem " + dir.path() + "/no/such 0 #1", "[12]ファイルに書込めません : " + dir.path() + "/no/such\n[15]"},
    };
    for (const PrintCase& c : errors) EXPECT_EQ(b.Run(c.line), c.printed) << c.line;
    // One of the refused saves names this very file, so the range has to be checked before the
    // file is touched.
    EXPECT_EQ(testutil::ReadFile(file), std::string("\1\2\3\4\5\6\7\10"));
}

TEST(Monitor, SymbolsNameAddressesAndTargets) {
    testutil::TempDir dir;
    const std::string file = dir.path() + "/kit.sym";
    testutil::WriteFile(file, "START\tEQU 0100H\nSUB1:\tequ $0110\nRESULT EQU 0C000H\n");
    MonitorBench b;
    b.target.Place(0x0100, kKit);
    EXPECT_EQ(b.Run("symbols " + file), "SYMBOLS " + file + " : 3\n");
    EXPECT_EQ(b.Run("disasm START #1"), "0100 3E05      LD   A,05H\n");
    // Symbols also replace addresses inside operands: C000H is listed as RESULT and the CALL's
    // target 0110H as SUB1, while the hex bytes stay as they are.
    EXPECT_EQ(b.Run("disasm 0x104 #2"), "0104 3200C0    LD   (RESULT),A\n0107 CD1001    CALL SUB1\n");
    // The name is typed in lower case although the file defines RESULT.
    EXPECT_EQ(b.Run("write result 9"), "WRITE memory [ C000H ] <- 09  (= 9 | +9 | 00001001B )\n");
    EXPECT_EQ(b.Run("b START"), "ブレークポイント #01 を設定します。[ PC : 0100H ]\n");
    EXPECT_EQ(b.Run("symbols " + dir.path() + "/none.sym").substr(0, 4), "[12]");
}

TEST(Monitor, LineEditorAndHistory) {
    MonitorBench b;
    // Up on an empty history leaves the line empty.
    b.Key(K_UP);
    EXPECT_EQ(b.monitor.Line(), "");
    b.Run("reg bc 1");
    b.Run("reg de 2");
    b.Run("REG DE 2");  // the same line in other letter case is not stored again
    b.Run("reg hl 3");
    EXPECT_EQ(b.monitor.History(1), "reg hl 3");
    // Had "REG DE 2" been stored, "reg bc 1" would be History(4).
    EXPECT_EQ(b.monitor.History(3), "reg bc 1");
    b.TypeText("abc");
    // Up replaces the unfinished "abc", which does not enter the history.
    b.Key(K_UP);
    EXPECT_EQ(b.monitor.Line(), "reg hl 3");
    b.Key(K_UP);
    b.Key(K_UP);
    EXPECT_EQ(b.monitor.Line(), "reg bc 1");
    b.Key(K_UP);  // the oldest stays
    EXPECT_EQ(b.monitor.Line(), "reg bc 1");
    b.Key(K_DOWN);
    EXPECT_EQ(b.monitor.Line(), "reg de 2");
    // The position goes from 2 to 1 and then to 0, which is the empty line below the newest entry;
    // another Down stays there.
    b.Key(K_DOWN);
    b.Key(K_DOWN);
    EXPECT_EQ(b.monitor.Line(), "");
    b.Key(K_DOWN);
    EXPECT_EQ(b.monitor.Line(), "");
    // after another key, Down starts at history 0 and Up at history 1
    b.TypeText("x");
    b.Key(K_DOWN);
    EXPECT_EQ(b.monitor.Line(), "");
    // Backspace erases on the screen and in the line; an empty line ignores it
    b.sink.text.clear();
    b.TypeText("go1");
    b.Key(K_BACKSPACE);
    EXPECT_EQ(b.monitor.Line(), "go");
    EXPECT_EQ(b.sink.text, "go1\b");
    // Two characters are left for three keys, so the log gains only two more erasures.
    b.Key(K_BACKSPACE);
    b.Key(K_BACKSPACE);
    b.Key(K_BACKSPACE);
    EXPECT_EQ(b.sink.text, "go1\b\b\b");
    // characters outside 32-127 are not taken; a line holds at most 255
    b.monitor.KeyIn(K_UNKNOWN, false, 10);
    b.monitor.KeyIn(K_UNKNOWN, false, 200);
    EXPECT_EQ(b.monitor.Line(), "");
    b.TypeText(std::string(300, 'a'));
    EXPECT_EQ(b.monitor.Line().size(), 255u);
    // ten lines are kept
    MonitorBench h;
    for (int i = 1; i <= 12; ++i) h.Run("reg bc " + std::to_string(i));
    EXPECT_EQ(h.monitor.History(1), "reg bc 12");
    // Twelve lines were entered and ten are kept, so the oldest one left is number 3.
    EXPECT_EQ(h.monitor.History(10), "reg bc 3");
    // an empty Enter does nothing but prompt
    EXPECT_EQ(h.Run(""), "");
}

TEST(Monitor, PageKeysMoveTheMemoryWindow) {
    MonitorBench b;
    b.target.window = 0x1005;
    b.Key(K_PAGEDOWN);
    // A page is 16 bytes and the address is rounded down to a multiple of 8: 1005H + 10H = 1015H,
    // which becomes 1010H. With Shift the step is 800H, and going below 0000H wraps to the top of
    // memory.
    EXPECT_EQ(b.target.window, 0x1010);
    b.Key(K_PAGEUP, true);
    EXPECT_EQ(b.target.window, 0x0810);
    b.target.window = 0x0008;
    b.Key(K_PAGEUP);
    EXPECT_EQ(b.target.window, 0xFFF8);
}

TEST(Monitor, GoAndF6LeaveTheMonitorAndOutReachesThePort) {
    MonitorBench b;
    b.Run("go");
    b.Run("g");
    b.Key(K_F6);
    EXPECT_EQ(b.target.leaves, 3);
    b.Run("out 0x1b0 0x2ff");  // a port above FFH is no port
    // As a port, -1 is FFH, and the data 0x2ff is cut to FFH, so this is the one write recorded.
    b.Run("out -1 0x2ff");
    ASSERT_EQ(b.target.outs.size(), 1u);
    EXPECT_EQ(b.target.outs[0], std::make_pair(0xFF, 0xFF));
}

TEST(MonitorArguments, ClassesOfWords) {
    struct Case {
        const char* word;
        int cls;
        long long value;
    } cases[] = {
        {"0", 0x1E, 0},          {"255", 0x1E, 255},     {"0x100", 0x1C, 256},  {"0177777", 0x1C, 65535},
        {"65536", 0x18, 65536},  {"-1", 0x16, -1},       {"#5", 0x80, 5},       {"#0", 0x01, 0},
        {"#-2", 0x01, -2},       {"#", 0x01, 0},         {"#pc", 0x01, 0},      {"pc", 0xC00, 7},
        {"PC", 0xC00, 7},        {"af'", 0x400, 8},      {"halt", 0x400, 16},   {"clear", 0x800, 21},
        {"ALL", 0x4000, 25},     {"Pc", 0x01, 0},        {"0x", 0x01, 0},       {"12ab", 0x01, 0},
        {"99999999999999999999", 0x01, 0},
    };
    for (const Case& c : cases) {
        const monitor::Argument a = monitor::Classify(c.word, nullptr);
        EXPECT_EQ(a.cls, c.cls) << c.word;
        // A word of class 0x01 has no value to rely on, so the values given for those rows are not
        // compared.
        if (a.cls != 0x01) {
            EXPECT_EQ(a.value, c.value) << c.word;
        }
    }
    // At most eight words are kept. The surplus is dropped and not joined to the last word, which
    // the next check shows by finding a plain "h".
    EXPECT_EQ(monitor::SplitWords("  a b  c d e f g h i j ").size(), 8u);
    EXPECT_EQ(monitor::SplitWords("a b c d e f g h i")[7], "h");
}

}  // namespace
