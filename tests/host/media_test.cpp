#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "host/host.h"

namespace fs = std::filesystem;

namespace {

class MediaTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(HostInit()); }
    void TearDown() override { HostCleanup(); }
};

// Appends the low bytes of v, least significant first, as RIFF expects: Put(s, 0x1234, 2) adds 34H
// then 12H.
void Put(std::string& s, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s += char((v >> (8 * i)) & 0xFF);
}

// A PCM WAV file with `frames` frames of a ramp.
std::string WriteWav(const std::string& name, int rate, int channels, int bits, int frames) {
    std::string data;
    for (int i = 0; i < frames * channels; ++i) Put(data, uint32_t(i * 100), bits / 8);
    std::string f = "RIFF";
    // The RIFF size leaves out its own 8 leading bytes, so the 44-byte header counts as 36.
    Put(f, uint32_t(36 + data.size()), 4);
    f += "WAVEfmt ";
    Put(f, 16, 4);
    Put(f, 1, 2);
    Put(f, uint32_t(channels), 2);
    Put(f, uint32_t(rate), 4);
    Put(f, uint32_t(rate * channels * bits / 8), 4);
    Put(f, uint32_t(channels * bits / 8), 2);
    Put(f, uint32_t(bits), 2);
    f += "data";
    Put(f, uint32_t(data.size()), 4);
    f += data;
    std::string path = std::string(HARUNOKI_TEST_BINARY_DIR) + "/" + name;
    FILE* out = std::fopen(path.c_str(), "wb");
    std::fwrite(f.data(), 1, f.size(), out);
    std::fclose(out);
    return path;
}

TEST(Wav, AcceptsOnlySixteenBitMonoFromHalfCdRate) {
    struct {
        const char* name;
        int rate, channels, bits;
        bool ok;
    } cases[] = {
        {"w_ok.wav", 22050, 1, 16, true},      {"w_44k.wav", 44100, 1, 16, true},  {"w_8bit.wav", 22050, 1, 8, false},
        {"w_stereo.wav", 22050, 2, 16, false}, {"w_11k.wav", 11025, 1, 16, false},
    };
    for (const auto& c : cases) {
        std::string path = WriteWav(c.name, c.rate, c.channels, c.bits, 50);
        // A non-null start value and a length of 99 show that LoadWav overwrites both: a refused
        // file must set the pointer to null.
        uint8_t* buf = reinterpret_cast<uint8_t*>(1);
        uint32_t len = 99;
        int rate = 0;
        EXPECT_EQ(LoadWav(path, &buf, &len, &rate), c.ok) << c.name;
        if (c.ok) {
            ASSERT_NE(buf, nullptr);
            // 50 mono frames of 2 bytes each make 100.
            EXPECT_EQ(len, 100u);
            EXPECT_EQ(rate, c.rate);
            EXPECT_EQ(buf[2], 100);  // second sample, low byte
            FreeWav(buf);
        } else {
            EXPECT_EQ(buf, nullptr);
        }
    }
    uint8_t* buf = nullptr;
    uint32_t len = 0;
    int rate = 0;
    EXPECT_FALSE(LoadWav(std::string(HARUNOKI_TEST_BINARY_DIR) + "/missing.wav", &buf, &len, &rate));
}

// Returning the interval keeps the timer going with the same period. The counter is atomic because
// the call may come from another thread.
unsigned CountTicks(unsigned interval, void* user) {
    ++*static_cast<std::atomic<int>*>(user);
    return interval;
}

TEST_F(MediaTest, TimersRunUntilRemoved) {
    unsigned start = GetTicks();
    Delay(30);
    EXPECT_GE(GetTicks() - start, 25u);

    std::atomic<int> count{0};
    HostTimerId id = AddTimer(10, CountTicks, &count);
    ASSERT_NE(id, nullptr);
    Delay(120);
    // The timer must be gone before count leaves scope, since the callback writes through its
    // address.
    EXPECT_TRUE(RemoveTimer(id));
    int seen = count;
    // About 12 ticks fit in 120 ms; asking for 3 leaves room for a loaded machine.
    EXPECT_GE(seen, 3);
    Delay(50);
    EXPECT_EQ(count, seen);
    EXPECT_EQ(AddTimer(10, nullptr, nullptr), nullptr);
}

struct AudioProbe {
    std::atomic<int> calls{0};
    std::atomic<bool> stale{false};
    std::atomic<int> bytes{0};
};

// len is in bytes, so half of it is the number of samples.
void AudioFill(void* user, int16_t* stream, int len) {
    auto* p = static_cast<AudioProbe*>(user);
    for (int i = 0; i < len / 2; ++i)
        if (stream[i] != 0) p->stale = true;
    for (int i = 0; i < len / 2; ++i) stream[i] = 0x1234;  // must not be seen again
    p->bytes = len;
    ++p->calls;
}

TEST_F(MediaTest, AudioStartsPausedAndHandsOverSilence) {
    AudioProbe probe;
    ASSERT_TRUE(AudioOpen(&probe, AudioFill, 44100, 735));
    EXPECT_FALSE(AudioIsPlaying());
    Delay(60);
    EXPECT_EQ(probe.calls, 0);
    AudioStart();
    EXPECT_TRUE(AudioIsPlaying());
    // Waits up to about a second, but stops as soon as three callbacks have run. The second and
    // later ones can show whether old samples come back.
    for (int i = 0; i < 100 && probe.calls < 3; ++i) Delay(10);
    AudioLock();
    AudioUnlock();
    AudioStop();
    EXPECT_FALSE(AudioIsPlaying());
    EXPECT_GE(probe.calls, 3);
    EXPECT_GT(probe.bytes, 0);
    EXPECT_FALSE(probe.stale);
    AudioClose();
    EXPECT_FALSE(AudioIsPlaying());
    EXPECT_FALSE(AudioOpen(&probe, nullptr, 44100, 735));
}

TEST_F(MediaTest, JoysticksOutOfRange) {
    // The count itself is the first index past the end, so the test holds with or without a
    // joystick attached.
    int n = JoyCount();
    EXPECT_GE(n, 0);
    EXPECT_EQ(JoyOpen(n), nullptr);
    EXPECT_EQ(JoyOpen(-1), nullptr);
    EXPECT_FALSE(JoyIsOpen(n));
    EXPECT_EQ(JoyName(n), "");
    EXPECT_EQ(JoyAxis(nullptr, 0), 0);
    EXPECT_FALSE(JoyButton(nullptr, 0));
    EXPECT_EQ(JoyButtonCount(nullptr), 0);
    JoyClose(nullptr);
}

TEST(Cleanup, RemovesTheLeftOverLockFile) {
    fs::path dir = fs::path(HARUNOKI_TEST_BINARY_DIR) / "cleanup_app";
    fs::create_directories(dir);
    // The folder has to be set and the lock file in place before HostInit, which is why this test
    // does without the fixture.
    SetApplicationFolder(dir.string());
    {
        std::FILE* f = std::fopen((dir / "harunoki.lock").c_str(), "w");
        std::fclose(f);
    }
    ASSERT_TRUE(HostInit());
    HostCleanup();
    EXPECT_FALSE(fs::exists(dir / "harunoki.lock"));
    HostCleanup();  // nothing left to remove
}

}  // namespace
