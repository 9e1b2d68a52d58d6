// The tape reader in a machine: how fast bytes reach the sub-CPU, when the tape stands
// still, and what a mount refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "memory/mem6.h"
#include "support/test_machine.h"
#include "tape/cmtl.h"
#include "tape/fskencoder.h"
#include "tape/p6t.h"
#include "tape_fixture.h"

namespace {

struct Arrival {
    double ms;  // emulated time since the relay closed
    int data;
};

class TapeReader : public ::testing::Test {
protected:
    // A machine with BoostUp as given, the image mounted, loading, relay closed.
    void Start(int model, bool boost, const std::vector<uint8_t>& image, bool n66_screen = false) {
        m_ = std::make_unique<TestMachine>(model, std::vector<uint8_t>{}, [boost](CFG6& cfg) {
            cfg.SetBoostUp(boost);
            cfg.SetMaxBoost60(8);
            cfg.SetMaxBoost62(5);
        });
        const std::string path = dir_ / "t.p6t";
        testutil::WriteFile(path, image);
        if (n66_screen) m_->iobus->Out(0xC1, 0x00);
        ASSERT_TRUE(tape()->Mount(path));
        // With BoostUp the sub-CPU waits while BASIC's tape flag (0FA19H bit 1) is set.
        m_->vm()->mem->Write(0xFA19, 0x00);
        m_->Command(0x19);
        m_->Run(2000);
        m_->iobus->Out(0xB0, 0x08);
    }

    CMTL* tape() { return m_->vm()->cmtl; }

    // Runs for ms of emulated time in quarter milliseconds; the tape bytes that arrived.
    std::vector<Arrival> RunFor(double ms) {
        std::vector<Arrival> got;
        const int quarter = m_->sche->GetMasterClock() / 4000;
        for (int i = 0; i < ms * 4; i++) {
            for (const auto& [vector, data] : m_->Run(quarter))
                if (vector == 0x08) got.push_back({elapsed_ + i / 4.0, data});
        }
        elapsed_ += ms;
        return got;
    }

    testutil::TempDir dir_;
    std::unique_ptr<TestMachine> m_;
    double elapsed_ = 0;
};

// One byte per 10 ms, or per 10/f ms with BoostUp; silence and pilot keep their length.
TEST_F(TapeReader, BytesComeOncePerStepAndTheGapsKeepTheirLength) {
    struct Case {
        int model;
        bool boost, n66_screen;
        double step_ms;
    };
    const Case cases[] = {
        {60, false, false, 10.0}, {60, true, false, 1.25},
        {62, true, false, 1.25},  // the mkII's N60 mode counts as a PC-6001
        {62, true, true, 2.0},    {66, false, true, 10.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "model " << c.model << (c.boost ? " BoostUp" : "")
                                        << (c.n66_screen ? " N66 screen" : ""));
        elapsed_ = 0;
        const std::vector<uint8_t> data = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
        Start(c.model, c.boost, tapefixture::P6TFile(data, 100, 50), c.n66_screen);
        const std::vector<Arrival> got = RunFor(150 + 10 * c.step_ms + 20);
        ASSERT_EQ(got.size(), data.size());
        // 150 ms of silence and pilot, then the first byte one step later.
        EXPECT_NEAR(got[0].ms, 150 + c.step_ms, 1.0);
        for (size_t i = 0; i < got.size(); i++) {
            EXPECT_EQ(got[i].data, data[i]);
            if (i > 0) {
                EXPECT_NEAR(got[i].ms - got[i - 1].ms, c.step_ms, 0.3) << i;
            }
        }
    }
}

// A raw image starts with 3400 ms of silence at any speed.
TEST_F(TapeReader, RawSilenceLasts3400MsAtFactorEight) {
    Start(60, true, std::vector<uint8_t>(16, 0xA5));
    const int silence = tape()->Image()->GetSilenceWait();
    EXPECT_EQ(silence, 340 * 8);
    EXPECT_TRUE(RunFor(3390).empty());
    EXPECT_GT(tape()->Image()->GetSilenceWait(), 0);
    RunFor(20);
    EXPECT_EQ(tape()->Image()->GetSilenceWait(), 0);
    EXPECT_GT(tape()->Image()->GetPilotWait(), 0);
}

TEST_F(TapeReader, TheTapeStandsStillWithTheRelayOpenOrWhileNotLoading) {
    Start(60, false, tapefixture::P6TFile({1, 2, 3}, 0, 0));
    m_->iobus->Out(0xB0, 0x00);
    EXPECT_TRUE(RunFor(100).empty());
    EXPECT_EQ(tape()->GetCount(), 0);
    // Relay closed again, but the main CPU has stopped reading.
    m_->Command(0x1A);
    m_->Run(2000);
    m_->iobus->Out(0xB0, 0x08);
    EXPECT_TRUE(RunFor(100).empty());
    EXPECT_EQ(tape()->GetCount(), 0);
    m_->Command(0x19);
    EXPECT_FALSE(RunFor(100).empty());
}

// A byte the sub-CPU has not delivered yet holds the tape.
TEST_F(TapeReader, APendingByteHoldsTheTape) {
    Start(60, false, tapefixture::P6TFile({1, 2, 3}, 0, 0));
    const int quarter = m_->sche->GetMasterClock() / 4000;
    for (int i = 0; i < 400; i++) m_->Run(quarter, false);  // nobody takes the interrupt
    EXPECT_EQ(tape()->GetCount(), 1);
}

TEST_F(TapeReader, BoostUpChangedWhileRunningTakesEffectAtOnce) {
    Start(60, false, tapefixture::P6TFile({1, 2, 3, 4, 5}, 0, 0));
    tape()->SetBoostUp(true);
    EXPECT_EQ(tape()->BoostFactor(), 8);
    const std::vector<Arrival> got = RunFor(7);
    EXPECT_EQ(got.size(), 5u);
}

TEST_F(TapeReader, AMountThatFailsLeavesNothingMounted) {
    Start(60, false, tapefixture::P6TFile({1, 2, 3}, 0, 0));
    testutil::WriteFile(dir_ / "empty.cas", "");
    P6TFooter no_blocks;
    std::vector<uint8_t> hollow = EncodeP6TFooter(no_blocks, 0);
    testutil::WriteFile(dir_ / "hollow.p6t", hollow);
    for (const char* name : {"missing.p6t", "empty.cas", "hollow.p6t"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(tape()->Mount(dir_ / "t.p6t"));
        std::string why;
        EXPECT_FALSE(tape()->Mount(dir_ / name, &why));
        EXPECT_FALSE(why.empty());
        EXPECT_FALSE(tape()->IsMounted());
        EXPECT_EQ(tape()->GetPath(), "");
        EXPECT_EQ(tape()->GetSize(), 0);
    }
}

// The monitor plays the high tone once a pilot step has played, and silence otherwise.
TEST_F(TapeReader, MonitorSoundFollowsThePilot) {
    Start(60, false, tapefixture::P6TFile({1}, 30, 500));
    ASSERT_TRUE(tape()->InitBuffer(4096));
    RunFor(25);  // two silence steps: zeros
    std::vector<int> out(200);
    ASSERT_GE(tape()->GetBlock(out.data(), 200), 200);
    for (int v : out) EXPECT_EQ(v, 0);
    RunFor(10);  // the last silence step
    tape()->Clear();
    RunFor(20);
    ASSERT_GE(tape()->GetBlock(out.data(), 200), 200);
    int loud = 0;
    for (int v : out) loud += v != 0;
    EXPECT_GT(loud, 150);
    // The filler keeps playing the tone between steps while the pilot runs.
    tape()->Clear();
    EXPECT_EQ(tape()->SoundUpdate(100), 100);
    ASSERT_EQ(tape()->GetBlock(out.data(), 100), 100);
    EXPECT_NE(out[50], 0);
}

}  // namespace

namespace {

// A cassette recording mounts as the tape image of its decoded blocks, whether its name or
// only its header says it is a WAV; a WAV that holds no tape data is refused, never taken
// as a raw image of its bytes.
TEST_F(TapeReader, ARecordingMountsAsItsDecodedBlocks) {
    Start(60, false, tapefixture::P6TFile({1}, 0, 0));
    const std::vector<TapeBlock> blocks = {{{0xD3, 0xD3, 0x41}, 200, 300, 1200},
                                           {{0x10, 0x20, 0x30, 0x40}, 100, 150, 1200}};
    std::string error;
    ASSERT_TRUE(WriteTapeWav(dir_ / "game.wav", blocks, FskEncodeOptions{}, error)) << error;
    ASSERT_TRUE(WriteTapeWav(dir_ / "game.rec", blocks, FskEncodeOptions{}, error)) << error;
    for (const char* name : {"game.wav", "game.rec"}) {
        SCOPED_TRACE(name);
        testing::internal::CaptureStderr();
        ASSERT_TRUE(tape()->Mount(dir_ / name));
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("2 block(s), 7 bytes, 0 doubtful"), std::string::npos) << log;
        EXPECT_EQ(tape()->GetName(), "game");
        ASSERT_EQ(tape()->Image()->GetGroupCount(), 2);
        for (int g = 0; g < 2; g++) {
            EXPECT_EQ(tape()->Image()->GetGroup(g).blocks[0].data, blocks[static_cast<size_t>(g)].data);
            EXPECT_NEAR(tape()->Image()->GetGroup(g).blocks[0].silence_ms, blocks[static_cast<size_t>(g)].silence_ms,
                        10);
        }
    }
    // The relay is still closed: the first block plays after its silence and carrier.
    const std::vector<Arrival> got = RunFor(530);
    ASSERT_GE(got.size(), 3u);
    EXPECT_EQ(got[0].data, 0xD3);
    EXPECT_EQ(got[2].data, 0x41);

    testutil::WriteFile(dir_ / "text.wav", "no recording at all");
    ASSERT_TRUE(WriteTapeWav(dir_ / "quiet.wav", {{{}, 1000, 0, 1200}}, FskEncodeOptions{}, error)) << error;
    const struct {
        const char* name;
        const char* why;
    } refused[] = {{"text.wav", "WAV"}, {"quiet.wav", "0 bytes, 0 doubtful"}};
    for (const auto& r : refused) {
        SCOPED_TRACE(r.name);
        std::string why;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(tape()->Mount(dir_ / r.name, &why));
        testing::internal::GetCapturedStderr();
        EXPECT_NE(why.find(r.why), std::string::npos) << why;
        EXPECT_FALSE(tape()->IsMounted());
    }
}

}  // namespace
