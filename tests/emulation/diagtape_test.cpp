// The diagnostic ROM's tape test (key codes 0CH and 13H) on a machine built from our own ROM
// set: the save drives the sub-CPU's save commands in order, a load with no tape gives up
// after its timeout, bytes handed to the sub-CPU land in the buffer, and the cassette relay
// is closed for the test and opened again after it.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/pathutil.h"
#include "config/config.h"
#include "core/iobus.h"
#include "core/schedule.h"
#include "cpu/sub6.h"
#include "emulation/el6.h"
#include "emulation/headlesshost.h"
#include "machine/vm6.h"
#include "memory/mem6.h"
#include "support/test_util.h"

namespace {

// The ROM's work area and its results (roms/README.md).
constexpr int kBufferAddress = 0xF030, kState = 0xF032, kError = 0xF033, kCount = 0xF034, kSum = 0xF036;
constexpr int kBuffer = 0xDA00;
enum { kNone = 0, kRunning = 1, kDone = 2, kFailed = 3 };
enum { kErrLength = 1, kErrTimeout = 2, kErrStop = 3 };
constexpr BYTE kLoadKey = 0x0C, kSaveKey = 0x13;
constexpr int kFramesPerSecond = 60;

// Records every write to port B0H (the system latch, bit 3 the cassette relay).
class LatchProbe : public P6DEVICE, public Device {
public:
    LatchProbe() : P6DEVICE(nullptr, MakeDeviceID("PROB"), nullptr), Device(MakeDeviceID("PROB")) {}
    const PortDescriptor* GetDescriptor() const override { return &descriptor; }
    // The relay's state after each write that changed it, starting from open.
    std::vector<bool> RelaySwitches() const {
        std::vector<bool> out;
        bool relay = false;
        for (BYTE w : writes)
            if (bool(w & 0x08) != relay) out.push_back(relay = w & 0x08);
        return out;
    }
    std::vector<BYTE> writes;

private:
    void Out(int, BYTE data) { writes.push_back(data); }
    static const InFuncPtr indef[];
    static const OutFuncPtr outdef[];
    static const PortDescriptor descriptor;
};
const Device::OutFuncPtr LatchProbe::outdef[] = {OutPort<&LatchProbe::Out>};
const PortDescriptor LatchProbe::descriptor = {{}, outdef};

class DiagTapeTest : public ::testing::TestWithParam<int> {
protected:
    void Build(int model) {
        SetApplicationFolder(dir_.path());
        ASSERT_TRUE(CreateWorkFolders());
        ASSERT_TRUE(cfg_.Init());
        cfg_.SetRomPath(HARUNOKI_DIAGROM);
        cfg_.SetCheckCRC(false);
        cfg_.SetModel(model);
        el_ = std::make_unique<EL6>(&host_);
        ASSERT_TRUE(el_->Init(&cfg_));
        const IOBus::Attachment probe[] = {{0xB0, IOBus::portout, &latch_, 0}};
        ASSERT_TRUE(Vm().iobus->Connect(probe));
        Frames(30);  // the ROM is up and shows its text screen
        ASSERT_EQ(Byte(kState), kNone);
    }

    VM6& Vm() { return *el_->Machine(); }
    SUB6& Sub() { return *Vm().sub; }
    int Byte(int addr) { return Vm().mem->Read(static_cast<WORD>(addr)); }
    int Word(int addr) { return Byte(addr) | Byte(addr + 1) << 8; }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) el_->RunFrame(false);
    }
    // Runs instruction by instruction until done() holds; false after `frames` frames' worth.
    // The next frame then runs from here to the following VSYNC.
    template <class F>
    bool RunUntil(F done, int frames = 10) {
        bool ok = false;
        for (long clocks = 0; clocks < long(frames) * Vm().GetClock() / kFramesPerSecond;) {
            if ((ok = done())) break;
            const int c = Vm().Exec();
            Vm().sche->Update(c);
            clocks += c;
        }
        Vm().sche->ResetVSYNC();
        return ok || done();
    }
    void Key(BYTE code) {
        ASSERT_TRUE(Sub().RequestKeyIntr(0, code));
        ASSERT_TRUE(RunUntil([&] { return Byte(kState) == kRunning; }));
        Frames(1);  // the test is under way
    }
    // Hands one byte to the sub-CPU once it is ready for it, as the tape reader does.
    void Feed(BYTE b) {
        ASSERT_TRUE(RunUntil([&] { return Sub().IsReadyForCmtByte(); }))
            << "not ready for a tape byte: tape mode " << Sub().GetCmtStatus() << ", state " << Byte(kState)
            << " error " << Byte(kError);
        ASSERT_TRUE(Sub().RequestCmtIntr(b));
    }
    // The third row of the N60 text screen, where the result line goes.
    std::string ResultLine() {
        std::string s;
        for (int i = 0; i < 32; ++i) s += static_cast<char>(Byte(0xC200 + 2 * 32 + i));
        return s;
    }

    testutil::TempDir dir_;
    CFG6 cfg_;
    HeadlessHost host_;
    std::unique_ptr<EL6> el_;
    LatchProbe latch_;
};

std::string Hex(int b) {
    char s[4];
    std::snprintf(s, sizeof s, "%02X", b);
    return s;
}

TEST_P(DiagTapeTest, SaveSendsTheLengthAndThePatternThroughTheSaveCommands) {
    Build(GetParam());
    std::vector<std::string> log;
    SUB6::TapeHooks hooks;
    hooks.open_save = [&] { log.push_back("open"); };
    hooks.close_save = [&] { log.push_back("close " + std::to_string(Sub().GetCmtStatus())); };
    hooks.write_save = [&](BYTE b) { log.push_back(Hex(b) + (Sub().GetCmtStatus() == 2 ? "" : " not saving")); };
    hooks.set_save_baud = [&](int baud) { log.push_back("baud " + std::to_string(baud)); };
    Sub().SetTapeHooks(hooks);

    Key(kSaveKey);
    ASSERT_TRUE(RunUntil([&] { return Byte(kState) != kRunning; }, 60));

    std::vector<std::string> expected = {"baud 1200", "open", "00", "01"};
    for (int i = 0; i < 256; ++i) expected.push_back(Hex(i ^ 0xA5));
    expected.push_back("close 0");
    EXPECT_EQ(log, expected);
    EXPECT_EQ(Byte(kState), kDone);
    EXPECT_EQ(Byte(kError), 0);
    EXPECT_EQ(Word(kCount), 256);
    EXPECT_EQ(Word(kSum), 0x7F80);  // 0 + 1 + ... + 255, in another order
    EXPECT_EQ(Word(kBufferAddress), kBuffer);
    EXPECT_EQ(latch_.RelaySwitches(), (std::vector<bool>{true, false}));
    Frames(1);
    EXPECT_EQ(ResultLine(), "TAPE SAVE DONE   N=0100 SUM=7F80");
}

TEST_P(DiagTapeTest, LoadWithoutATapeFailsAfterFifteenSecondsAndOpensTheRelay) {
    Build(GetParam());
    Key(kLoadKey);
    EXPECT_EQ(Sub().GetCmtStatus(), 1);
    EXPECT_EQ(latch_.RelaySwitches(), (std::vector<bool>{true}));
    Frames(1);
    EXPECT_EQ(ResultLine(), "TAPE LOAD RUN    N=0000 SUM=0000");

    // A raw image sends its first byte after 10.2 s of silence and carrier: still waiting at 14 s.
    Frames(14 * kFramesPerSecond);
    EXPECT_EQ(Byte(kState), kRunning);
    EXPECT_EQ(Sub().GetCmtStatus(), 1);
    Frames(2 * kFramesPerSecond);
    EXPECT_EQ(Byte(kState), kFailed);
    EXPECT_EQ(Byte(kError), kErrTimeout);
    EXPECT_EQ(Word(kCount), 0);
    EXPECT_EQ(Sub().GetCmtStatus(), 0);  // command 1AH
    EXPECT_EQ(latch_.RelaySwitches(), (std::vector<bool>{true, false}));
    EXPECT_EQ(ResultLine(), "TAPE LOAD FAIL 2 N=0000 SUM=0000");
}

INSTANTIATE_TEST_SUITE_P(Models, DiagTapeTest, ::testing::Values(60, 62, 66));

class DiagTapeLoadTest : public DiagTapeTest {};

TEST_F(DiagTapeLoadTest, BytesFedToTheSubCpuLandInTheBuffer) {
    struct Case {
        const char* name;
        std::vector<BYTE> tape;  // length, then the bytes
        bool stop_after;         // STOP once the tape bytes are in
        int state, error, count;
    } cases[] = {
        {"five bytes", {5, 0, 0x11, 0x22, 0x33, 0x44, 0xFF}, false, kDone, 0, 5},
        {"empty block", {0, 0}, false, kDone, 0, 0},
        {"4097 bytes refused", {0x01, 0x10}, false, kFailed, kErrLength, 0},
        {"STOP after one of three", {3, 0, 0x5A}, true, kFailed, kErrStop, 1},
    };
    Build(60);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        latch_.writes.clear();
        Key(kLoadKey);
        for (BYTE b : c.tape) Feed(b);
        if (c.stop_after) {
            ASSERT_TRUE(RunUntil([&] { return Sub().IsReadyForCmtByte(); }));
            ASSERT_TRUE(Sub().RequestKeyIntr(1, 0));
        }
        ASSERT_TRUE(RunUntil([&] { return Byte(kState) != kRunning; }));
        EXPECT_EQ(Byte(kState), c.state);
        EXPECT_EQ(Byte(kError), c.error);
        ASSERT_EQ(Word(kCount), c.count);
        int sum = 0;
        for (int i = 0; i < c.count; ++i) {
            EXPECT_EQ(Byte(kBuffer + i), c.tape[2 + i]) << i;
            sum += c.tape[2 + i];
        }
        EXPECT_EQ(Word(kSum), sum);
        EXPECT_EQ(Sub().GetCmtStatus(), 0);
        EXPECT_FALSE(Sub().RequestCmtIntr(0x99));  // no longer loading
        EXPECT_EQ(latch_.RelaySwitches(), (std::vector<bool>{true, false}));
    }
    Frames(1);
    EXPECT_EQ(ResultLine(), "TAPE LOAD FAIL 3 N=0001 SUM=005A");
}

TEST_F(DiagTapeLoadTest, AFullBufferOf4096BytesLoads) {
    Build(62);
    Key(kLoadKey);
    Feed(0x00);
    Feed(0x10);
    int sum = 0;
    for (int i = 0; i < 4096; ++i) {
        const BYTE b = static_cast<BYTE>(i * 7 + i / 256);
        Feed(b);
        sum += b;
    }
    ASSERT_TRUE(RunUntil([&] { return Byte(kState) != kRunning; }));
    EXPECT_EQ(Byte(kState), kDone);
    EXPECT_EQ(Word(kCount), 4096);
    EXPECT_EQ(Word(kSum), sum & 0xFFFF);
    for (int i = 0; i < 4096; ++i) ASSERT_EQ(Byte(kBuffer + i), static_cast<BYTE>(i * 7 + i / 256)) << i;
}

}  // namespace
