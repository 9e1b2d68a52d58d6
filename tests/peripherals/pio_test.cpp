/*
 * Tests the 8255 between main CPU and sub-CPU, and the printer on it, by port reads and writes on
 * two buses wired through the models' own port maps. Rig owns the chip and both buses and records
 * the hook calls as text. The handshake and mode tests are tables of steps that RunSteps plays on
 * a fresh Rig, each step building on the state the earlier ones left. The printer tests put data
 * on port B and pulse bit 0 of port C, then read the file back.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/iobus.h"
#include "machine/portmap.h"
#include "machine/vm60.h"
#include "machine/vm62.h"
#include "peripherals/pio6.h"
#include "persistence/ini.h"
#include "support/test_util.h"

namespace {

namespace fs = std::filesystem;

// The 8255 on both buses, connected through the model's port maps, the hooks recorded.
struct Rig {
    // pc6001 picks the port maps for both buses, so the same chip is reached through either
    // model's wiring.
    explicit Rig(bool pc6001 = false)
        : pio(nullptr, MakeDeviceID("8255"), nullptr,
              {.crt_disp = [this](bool on) { log << "crt" << on << ' '; },
               .cg_bank = [this](bool on) { log << "cg" << on << ' '; },
               .data_from_main = [this] { log << "main "; }}) {
        EXPECT_TRUE(main.Init(256));
        EXPECT_TRUE(sub.Init(10));
        EXPECT_TRUE(ConnectPortMap(main, pc6001 ? VM60::MainPorts() : VM62::MainPorts(), {.pio = &pio}));
        EXPECT_TRUE(ConnectPortMap(sub, pc6001 ? VM60::SubPorts() : VM62::SubPorts(), {.pio = &pio}));
    }
    // Hands over the text and empties it, so each check sees only the hook calls since the last
    // one.
    std::string Log() {
        std::string s = log.str();
        log.str("");
        return s;
    }
    // Members are built in this order, so log does not exist yet while pio is constructed, and it
    // is gone before pio is destroyed. The hooks write to log and must not run in either.
    PIO6 pio;
    PortBus6 main, sub;
    std::ostringstream log;
};

// M is the main bus and S the sub bus; Out writes the value, In compares with it.
enum Op { MOut, MIn, SOut, SIn };
struct Step {
    Op op;
    int port;
    int value;  // written, or expected
    const char* note;
};

void RunSteps(const std::vector<Step>& steps) {
    Rig r;
    int n = 0;
    for (const Step& s : steps) {
        // The step number and note are attached to a failure, which is how a wrong value in a long
        // table is found.
        SCOPED_TRACE(::testing::Message() << "step " << n++ << ": " << s.note);
        switch (s.op) {
        case MOut: r.main.Out(s.port, static_cast<BYTE>(s.value)); break;
        case SOut: r.sub.Out(s.port, static_cast<BYTE>(s.value)); break;
        case MIn: EXPECT_EQ(r.main.In(s.port), s.value); break;
        case SIn: EXPECT_EQ(r.sub.In(s.port), s.value); break;
        }
    }
}

TEST(D8255, Mode2HandshakeBothDirections) {
    // Port C, read at 92H, has bit 7 high while the output buffer is empty and bit 5 high while
    // the input buffer is full. The sub side sees the same two states at its ports 4 and 3. A read
    // of the data port by the receiving side empties the buffer but keeps the latch.
    RunSteps({
        {MOut, 0x93, 0xC0, "mode 2, port A bidirectional"},
        {MIn, 0x92, 0x80, "output buffer empty, nothing else"},
        {SIn, 0x04, 1, "sub side: OBF empty"},
        {SIn, 0x03, 0, "sub side: IBF empty"},
        {MOut, 0x90, 0x55, "main writes a byte"},
        {MIn, 0x92, 0x00, "output buffer full"},
        {SIn, 0x04, 0, ""},
        {SIn, 0x00, 0x55, "sub reads it"},
        {MIn, 0x92, 0x80, "buffer empty again"},
        {SIn, 0x04, 1, ""},
        {SOut, 0x00, 0xAA, "sub writes a byte"},
        {SIn, 0x03, 1, "input buffer full"},
        {MIn, 0x92, 0xA0, "bit 5 shows it"},
        {MIn, 0x90, 0xAA, "main reads it"},
        {MIn, 0x92, 0x80, "bit 5 clear"},
        {SIn, 0x03, 0, ""},
        {MIn, 0x90, 0xAA, "a second read gives the latch again"},
    });
}

TEST(D8255, Mode2InterruptEnablesAndBitSetReset) {
    // A control byte with bit 7 clear changes one bit of port C: bits 1 to 3 are its number and
    // bit 0 the new value, so 09H is 0000 1001, bit 4 set. F8H then reads as OBF empty (7), WIE
    // (6), IBF full (5), RIE (4) and INTR (3).
    RunSteps({
        {MOut, 0x93, 0xC0, "mode 2"},
        {MOut, 0x93, 0x09, "bit 4 set: read interrupt enable"},
        {MIn, 0x92, 0x90, "OBF empty + RIE"},
        {MOut, 0x93, 0x0D, "bit 6 set: write interrupt enable"},
        {MIn, 0x92, 0xD8, "OBF empty with WIE raises INTR (bit 3)"},
        {SOut, 0x00, 0x12, "sub writes"},
        {MIn, 0x92, 0xF8, "read interrupt too"},
        {MOut, 0x93, 0x0B, "bit 5 set: no effect in mode 2"},
        {MOut, 0x93, 0x0F, "bit 7 set: no effect in mode 2"},
        {MOut, 0x93, 0x07, "bit 3 set: no effect in mode 2"},
        {MIn, 0x92, 0xF8, ""},
        {MOut, 0x93, 0x03, "bit 1 set: port C low bits still settable"},
        {MIn, 0x92, 0xFA, ""},
        {MOut, 0x93, 0x08, "RIE off"},
        {MOut, 0x93, 0x0C, "WIE off"},
        {MIn, 0x92, 0xA2, "OBF + IBF + bit 1, no interrupt"},
        {MIn, 0x90, 0x12, ""},
        {MOut, 0x90, 0x34, "main writes"},
        {MIn, 0x92, 0x02, "OBF full"},
        {MOut, 0x93, 0xC0, "a new mode word clears the latches"},
        {MIn, 0x92, 0x00, "C = 80H but the output buffer is still full"},
    });
}

TEST(D8255, Modes0And1) {
    // Bit 7 set makes the control byte a mode word. 98H is 1001 1000: bit 4 makes A an input and
    // bit 3 the high half of C, so of the FF written to C only the low half lands and 0F reads
    // back.
    RunSteps({
        {MOut, 0x93, 0x80, "mode 0, all outputs"},
        {SIn, 0x03, 0, "handshake flags read 0 outside mode 2"},
        {SIn, 0x04, 0, ""},
        {MOut, 0x92, 0x5A, ""},
        {MIn, 0x92, 0x5A, "port C latch"},
        {MOut, 0x90, 0x12, ""},
        {MIn, 0x90, 0x12, "port A latch"},
        {SOut, 0x00, 0x77, "sub side ignored outside mode 2"},
        {MIn, 0x90, 0x12, ""},
        {MOut, 0x93, 0x0F, "bit 7 set"},
        {MIn, 0x92, 0xDA, ""},
        {MOut, 0x93, 0x0E, "bit 7 reset"},
        {MIn, 0x92, 0x5A, ""},
        {MOut, 0x93, 0x9B, "mode 0, all inputs"},
        {MOut, 0x90, 0x34, "ignored: input"},
        {MIn, 0x90, 0x00, ""},
        {MOut, 0x92, 0xFF, "ignored: both halves input"},
        {MIn, 0x92, 0x00, ""},
        {MOut, 0x93, 0x98, "mode 0, A and C high input, C low output"},
        {MOut, 0x92, 0xFF, "only the low half"},
        {MIn, 0x92, 0x0F, ""},
        {MOut, 0x93, 0xA0, "mode 1 on A"},
        {MOut, 0x92, 0xFF, "only bits 0..2 are free"},
        {MIn, 0x92, 0x07, ""},
        {MOut, 0x93, 0x84, "mode 0 on A, mode 1 on B"},
        {MOut, 0x92, 0xFF, "only the high half"},
        {MIn, 0x92, 0xF0, ""},
        {MIn, 0x93, 0xFF, "control port reads FFH"},
        {MIn, 0x91, 0xFF, "port B has no reader"},
    });
}

TEST(D8255, PortCAndBitSetResetReachTheHooks) {
    Rig r;
    r.main.Out(0x93, 0x80);
    EXPECT_EQ(r.Log(), "");
    r.main.Out(0x92, 0x02);  // strobe active (bit 0 = 0), display on, CG bank (bit 2 = 0)
    EXPECT_EQ(r.Log(), "crt1 cg1 ");
    // 05H has bit 1 low and bit 2 high. The display hook gets bit 1 as it is, the CG bank hook the
    // inverse of bit 2.
    r.main.Out(0x92, 0x05);
    EXPECT_EQ(r.Log(), "crt0 cg0 ");
    // Setting or resetting one bit calls the hook of that bit alone, while a write to port C
    // called both.
    r.main.Out(0x93, 0x03);  // bit 1 set
    EXPECT_EQ(r.Log(), "crt1 ");
    r.main.Out(0x93, 0x04);  // bit 2 reset
    EXPECT_EQ(r.Log(), "cg1 ");
    r.main.Out(0x93, 0x0B);  // bit 5: no hook
    EXPECT_EQ(r.Log(), "");

    r.main.Out(0x93, 0xC0);
    // In mode 2 the byte is meant for the sub-CPU, so data_from_main fires; the same write after
    // 80H just fills the latch.
    r.main.Out(0x90, 0x19);
    EXPECT_EQ(r.Log(), "main ") << "mode 2 byte for the sub-CPU";
    r.main.Out(0x93, 0x80);
    r.main.Out(0x90, 0x19);
    EXPECT_EQ(r.Log(), "") << "mode 0: no handshake";
}

TEST(D8255, PC6001MirrorsThePortsEveryFour) {
    Rig r(true);
    for (int base : {0x90, 0x94, 0x98, 0x9C}) {
        SCOPED_TRACE(base);
        r.main.Out(base + 3, 0x80);
        // The value is the base address itself and so differs on each pass: 94H written at port
        // 94H must read back at 90H, which shows that both reach the same latch.
        r.main.Out(base + 0, static_cast<BYTE>(base));
        EXPECT_EQ(r.main.In(0x90), base);
        r.main.Out(base + 2, 0x30);
        EXPECT_EQ(r.main.In(base + 2), 0x30);
        EXPECT_EQ(r.main.In(base + 3), 0xFF);
    }
    Rig mk2;
    mk2.main.Out(0x93, 0x80);
    // Port A is an output after 80H, so a mirrored write would have shown up as 11H.
    mk2.main.Out(0x94, 0x11);
    EXPECT_EQ(mk2.main.In(0x90), 0x00) << "the mkII has no mirrors";
}

TEST(D8255, ResetAndSaveStateRoundTrip) {
    Rig r;
    // Leaves the chip with both buffers full and the read interrupt on: 42H on its way to the
    // sub-CPU, 24H to the main CPU. The saved state then has something to lose in each field.
    r.main.Out(0x93, 0xC0);
    r.main.Out(0x93, 0x09);
    r.main.Out(0x90, 0x42);
    r.sub.Out(0x00, 0x24);

    cIni ini;
    const fs::path file = fs::path(HARUNOKI_TEST_BINARY_DIR) / "pio_doko.ini";
    { std::ofstream(file) << "[8255]\n"; }
    ASSERT_TRUE(ini.Read(file.string()));
    ASSERT_TRUE(r.pio.DokoSave(&ini));

    Rig other;
    ASSERT_TRUE(other.pio.DokoLoad(&ini));
    // Compared before the data ports are read, because those reads empty the buffers of other and
    // would change its port C.
    EXPECT_EQ(other.main.In(0x92), r.main.In(0x92));
    EXPECT_EQ(other.sub.In(0x00), 0x42);
    EXPECT_EQ(other.main.In(0x90), 0x24);

    other.pio.Reset();
    EXPECT_EQ(other.pio.GetModeA(), 0);
    EXPECT_EQ(other.main.In(0x92), 0x00);

    ini.PutValue("8255", nullptr, "ModeA", "3");
    EXPECT_FALSE(other.pio.DokoLoad(&ini)) << "mode out of range";
    // The mode set by Reset is still there after the refused load.
    EXPECT_EQ(other.pio.GetModeA(), 0);
    EXPECT_FALSE(other.pio.DokoLoad(nullptr));
}

using testutil::ReadFile;

TEST(Printer, EachStrobeAppendsOneByteToTheFile) {
    const fs::path dir = fs::path(HARUNOKI_TEST_BINARY_DIR) / "printer";
    fs::create_directories(dir);
    const fs::path file = dir / "printer.txt";
    { std::ofstream(file, std::ios::binary) << "old\n"; }

    Rig r;
    r.pio.SetFile(file.string());
    r.main.Out(0x93, 0x80);
    // The strobe is bit 0 of port C and active when low. It is put high first, so that each fall
    // after this prints one byte.
    r.main.Out(0x93, 0x01);  // strobe idle
    for (char c : std::string("OK")) {
        // 'O' is 4FH and goes out as B0H.
        r.main.Out(0x91, static_cast<BYTE>(~c));  // the data lines are inverted
        r.main.Out(0x93, 0x00);                   // strobe active: print
        r.main.Out(0x93, 0x00);                   // still active: nothing more
        r.main.Out(0x93, 0x01);                   // released: the file is closed
        EXPECT_EQ(ReadFile(file).back(), c) << "written and closed after each byte";
    }
    // Through a port C write as well.
    r.main.Out(0x91, static_cast<BYTE>(~'!'));
    // Writing the whole of port C moves bit 0 from high to low and back, the same pulse as with
    // the single-bit commands.
    r.main.Out(0x92, 0x00);
    r.main.Out(0x92, 0x01);
    EXPECT_EQ(ReadFile(file), "old\nOK!");

    // A file that cannot be opened drops the byte; printing goes on once it can.
    r.pio.SetFile((dir / "missing" / "p.txt").string());
    // Port B still holds the '!', so this pulse would print a second one. The final text has just
    // one, which shows that the byte was dropped and not kept for later.
    r.main.Out(0x93, 0x00);
    r.main.Out(0x93, 0x01);
    EXPECT_FALSE(fs::exists(dir / "missing"));
    r.pio.SetFile(file.string());
    r.main.Out(0x91, static_cast<BYTE>(~'?'));
    r.main.Out(0x93, 0x00);
    r.main.Out(0x93, 0x01);
    // The old line is still at the front: the file is appended to, even after SetFile has named it
    // again.
    EXPECT_EQ(ReadFile(file), "old\nOK!?");
}

// A printer file that cannot be opened or written loses its bytes with one report on
// stderr for the file, and the loss stays visible until another file is set.
TEST(Printer, AFileThatCannotBeWrittenIsReportedOnce) {
    const fs::path dir = fs::path(HARUNOKI_TEST_BINARY_DIR) / "printer-fail";
    fs::create_directories(dir);
    // The first two fail when the file is opened. /dev/full can be opened, but writes to it fail
    // for lack of space, which covers the other path.
    const struct {
        const char* name;
        std::string path;
        const char* message;
    } cases[] = {
        {"missing folder", (dir / "missing" / "p.txt").string(), "printer: cannot open "},
        {"a folder", dir.string(), "printer: cannot open "},
        {"full device", "/dev/full", "printer: cannot write /dev/full: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r;
        r.pio.SetFile(c.path);
        r.main.Out(0x93, 0x80);
        testing::internal::CaptureStderr();
        // Three bytes are lost, yet a single report is expected.
        for (int i = 0; i < 3; ++i) {
            r.main.Out(0x91, static_cast<BYTE>(~'A'));
            r.main.Out(0x93, 0x00);
            r.main.Out(0x93, 0x01);
        }
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(r.pio.WriteFailed());
        EXPECT_EQ(err.find(c.message), 0u) << err;
        // The first newline is also the last character, so there is exactly one line.
        EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
        EXPECT_NE(err.find(c.path), std::string::npos) << err;

        const fs::path good = dir / "good.txt";
        // Printing appends, so a file left by an earlier run would spoil the comparison with "A".
        fs::remove(good);
        r.pio.SetFile(good.string());
        // Setting a file clears the failure at once, before anything is printed.
        EXPECT_FALSE(r.pio.WriteFailed());
        // Port B still holds the inverted 'A' from the loop, so a strobe alone is enough to print
        // it.
        r.main.Out(0x93, 0x00);
        r.main.Out(0x93, 0x01);
        EXPECT_FALSE(r.pio.WriteFailed());
        EXPECT_EQ(ReadFile(good), "A");
    }
}

}  // namespace
