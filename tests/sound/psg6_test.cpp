/*
 * Tests the PSG6 sound chip through its ports, its sample clock and its saved state. Register
 * writes go through a latch port and a data port, and a write that changes the sound first makes
 * the samples due up to the scheduler's present time. The state tests save one chip, load it into
 * another and compare the samples that follow; the scheduler is loaded before the chip because its
 * load empties the event table. The last test runs the chip and the mixer from two threads.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <thread>
#include <vector>

#include "core/iobus.h"
#include "core/schedule.h"
#include "machine/portmap.h"
#include "machine/vm60.h"
#include "machine/vm62.h"
#include "sound/psg6.h"
#include "sound/snd6.h"
#include "support/sound_test_util.h"

namespace {

using soundtest::CopySection;
using soundtest::MeasureFrequency;
using soundtest::TempIni;

struct Psg {
    Psg(int mclock, int psgclock, int rate, PSG6::JoyReader joy = {})
        : sche(mclock), psg(nullptr, MakeDeviceID("PSG1"), &sche, std::move(joy)) {
        EXPECT_TRUE(psg.Init(psgclock, rate));
        psg.SetVolume(100);
        // The ring is sized after Init, and generously, because catch-up on register writes puts
        // samples there as well as SoundUpdate.
        psg.InitBuffer(rate);  // room for a second, so nothing is dropped
    }
    // Selects the register through the latch, then writes the data, so the latch stays at r
    // afterwards.
    void Write(int r, int v) {
        psg.OutA0H(0xA0, static_cast<BYTE>(r));
        psg.OutA1H(0xA1, static_cast<BYTE>(v));
    }
    // Moves the latch too; a test that checks the latch must set it after its last Read or Write.
    BYTE Read(int r) {
        psg.OutA0H(0xA0, static_cast<BYTE>(r));
        return psg.InA2H(0xA2);
    }
    // Drains the whole ring, so samples made earlier by register writes come first and the next
    // call starts empty.
    std::vector<int> Take(int n) {
        std::vector<int> s;
        psg.SoundUpdate(n);
        while (psg.Count() > 0) s.push_back(psg.Get());
        return s;
    }
    // Declared before psg, which takes its address in the constructor: members are built in this
    // order and destroyed in reverse.
    cSche sche;
    PSG6 psg;
};

// Through each model's port map.
TEST(PSG6, PortsOnEveryModelWithOneWaitClock) {
    struct Case {
        std::span<const PortMapRow> map;
        // How many of the four port groups at A0H, A4H, A8H and ACH reach the chip on that model.
        int blocks;
    } cases[] = {{VM60::MainPorts(), 4}, {VM62::MainPorts(), 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blocks);
        Psg p(4000000, 2000000, 44100);
        PortBus6 bus;
        ASSERT_TRUE(bus.Init(256));
        ASSERT_TRUE(ConnectPortMap(bus, c.map, {.psg = &p.psg}));
        for (int b = 0; b < 4; b++) {
            const int base = 0xA0 + 4 * b;
            int clock = 0;
            bus.Out(base, 0x18, &clock);  // register 8 (the latch keeps 4 bits)
            // The value differs from group to group, so a read cannot pass on what the group
            // before had written.
            bus.Out(base + 1, 0x0B + b, &clock);
            bus.Out(base + 3, 0x77, &clock);  // ignored
            const BYTE got = bus.In(base + 2, &clock);
            if (b < c.blocks) {
                EXPECT_EQ(got, 0x0B + b);
                // Four accesses add one clock each, the ignored write included.
                EXPECT_EQ(clock, 4);
                EXPECT_EQ(p.psg.GetRegisterLatch(), 8);
            } else {
                // A group that is not wired reads FFH and costs no wait.
                EXPECT_EQ(got, 0xFF);
                EXPECT_EQ(clock, 0);
            }
        }
        // Only the directions served get a wait.
        EXPECT_EQ(bus.GetInWait(0xA0), 0u);
        EXPECT_EQ(bus.GetOutWait(0xA2), 0u);
        EXPECT_EQ(bus.GetOutWait(0x91), 0u);
    }
}

TEST(PSG6, PortAReadsTheJoystickPortBChoosesWhich) {
    EXPECT_EQ(Psg(3993600, 1996800, 44100).Read(14), 0xFF);  // nothing wired
    std::vector<int> asked;
    Psg p(3993600, 1996800, 44100, [&](int select) {
        asked.push_back(select);
        return static_cast<BYTE>(select ? 0xFD : 0xFE);
    });
    EXPECT_EQ(p.Read(14), 0xFE);
    EXPECT_EQ(p.psg.GetReg(14), 0xFE);
    // Port B as output, bit 6 low: joystick 2.
    p.Write(7, 0xBF);
    // Bit 6 of 80H is low, which selects joystick 2; C0H below sets it again and goes back to
    // joystick 1.
    p.Write(15, 0x80);
    EXPECT_EQ(p.psg.GetJoySelect(), 1);
    EXPECT_EQ(p.Read(14), 0xFD);
    p.Write(15, 0xC0);
    EXPECT_EQ(p.Read(14), 0xFE);
    // Port B written while it is an input does not reach the select; switching it to input
    // drives the pins high (joystick 1).
    p.Write(15, 0x00);
    // Register 7 still holds BFH at this point, so port B is an output and the low bit 6 selects
    // joystick 2.
    EXPECT_EQ(p.psg.GetJoySelect(), 1);
    p.Write(7, 0x3F);
    EXPECT_EQ(p.psg.GetJoySelect(), 0);
    // The reader was called once for each of the three port reads; GetReg(14) returned the stored
    // byte without calling it.
    EXPECT_EQ(asked, (std::vector<int>{0, 1, 0}));
}

TEST(PSG6, SameValueWritesProduceNoSamplesChangesCatchUpFirst) {
    Psg p(3993600, 1996800, 44100);
    // Tone and noise are off in all channels, which holds the output at a constant level set by
    // the amplitude alone.
    p.Write(7, 0x3F);
    p.Write(8, 15);
    // Discards what the setup writes produced, so the counts below start from zero.
    p.psg.Clear();
    p.sche.Update(3993600 / 100);  // 10 ms
    p.Write(8, 15);
    p.Write(7, 0x3F);
    EXPECT_EQ(p.psg.Count(), 0);
    p.Write(8, 0);  // the 441 samples up to now are made at the old amplitude
    EXPECT_EQ(p.psg.Count(), 441);
    // Channel A at amplitude 15 and volume 100; the new amplitude 0 must not reach samples that
    // were due before the write.
    EXPECT_EQ(p.psg.Get(), 19660);
    p.sche.Update(3993600 / 100);
    p.Write(13, 0);  // the shape always catches up
    // One of the first 441 samples was taken by Get, and another 10 ms adds 441.
    EXPECT_EQ(p.psg.Count(), 440 + 441);
}

TEST(PSG6, OneEmulatedSecondGivesOneSecondOfSamples) {
    struct Model {
        int mclock, psgclock;
    } models[] = {{3993600, 1996800}, {4000000, 2000000}, {7987200, 1996800}};
    for (const Model& m : models) {
        for (int rate : {44100, 22050, 11025, 48000}) {
            SCOPED_TRACE(testing::Message() << m.mclock << " / " << rate);
            Psg p(m.mclock, m.psgclock, rate);
            long total = 0;
            int value = 0;
            long clocks = 0;
            // Instructions of 7 clocks; a register write every 50 of them; the frame's sound
            // update every mclock / 60 clocks.
            for (int frame = 0; frame < 60; frame++) {
                // Computed from the start and not by adding a rounded frame length, so the error
                // does not grow: with 4000000 clocks the frames end at 66666, 133333 and 200000.
                const long frame_end = static_cast<long>(m.mclock) * (frame + 1) / 60;
                int n = 0;
                while (clocks < frame_end) {
                    // Shortens the last instruction so that the frame ends exactly at frame_end.
                    const int step = static_cast<int>(std::min<long>(7, frame_end - clocks));
                    p.sche.Update(step);
                    clocks += step;
                    // The value changes with each write, so each one makes the samples due so far.
                    // That is every 350 clocks, about 3.9 samples at 3993600 and 44100 Hz; losing
                    // the fraction each time would show in the total.
                    if (++n % 50 == 0) p.Write(0, ++value & 0xFF);
                }
                p.psg.SoundUpdate(0);
                total += p.psg.Count();
                p.psg.Clear();
            }
            EXPECT_EQ(clocks, m.mclock);
            EXPECT_NEAR(total, rate, 1);
        }
    }
}

TEST(PSG6, SampleRateChangeKeepsThePitch) {
    Psg p(4000000, 2000000, 44100);
    // 3EH leaves on just the tone of channel A. Its period 100H gives 2000000 / (16 * 256) =
    // 488.28 Hz.
    p.Write(7, 0x3E);
    p.Write(8, 15);
    p.Write(0, 0x00);
    p.Write(1, 0x01);
    const double want = 2000000 / (16.0 * 0x100);
    EXPECT_NEAR(MeasureFrequency(p.Take(44100), 44100), want, want * 0.005);
    // Setting the rate it already has reports no change.
    EXPECT_FALSE(p.psg.SetSampleRate(44100, 735));
    ASSERT_TRUE(p.psg.SetSampleRate(11025, 11025));
    EXPECT_EQ(p.psg.GetSampleRate(), 11025);
    EXPECT_EQ(p.psg.GetUpdateStep(), 1445);
    EXPECT_NEAR(MeasureFrequency(p.Take(11025), 11025), want, want * 0.005);
}

// A PSG with every part of the generator busy.
void Program(Psg& p) {
    // Tone periods are 134H, 080H and 321H; 30H in register 7 lets noise into channel A alone.
    // Channel B follows the envelope (bit 4 of register 9), with period 0800H and the repeating
    // shape 0EH.
    const int regs[][2] = {{0, 0x34}, {1, 0x01}, {2, 0x80},  {4, 0x21},  {5, 0x03},  {6, 0x0B}, {7, 0x30},
                           {8, 0x0F}, {9, 0x10}, {10, 0x0A}, {11, 0x00}, {12, 0x08}, {13, 0x0E}};
    for (auto& r : regs) p.Write(r[0], r[1]);
    // Moves the counters, the noise and the envelope away from their starting values, so that a
    // state which loses one of them sounds different.
    p.Take(1234);
    p.psg.OutA0H(0xA0, 9);
}

TEST(PSGDoko, RoundTripContinuesTheSameSound) {
    Psg a(3993600, 1996800, 44100);
    Program(a);
    // Leaves time on the stopwatch for which no samples have been made yet, so the save has to
    // carry it.
    a.sche.Update(12345);

    TempIni f;
    ASSERT_TRUE(a.sche.DokoSave(&f.ini));
    ASSERT_TRUE(a.psg.DokoSave(&f.ini));
    auto ini = f.Reread();
    std::string v;
    ini->GetString("PSG", "Regs_13", v, "");
    EXPECT_EQ(v, "0x0E");
    ini->GetString("PSG", "RegisterLatch", v, "");
    EXPECT_EQ(v, "9");
    ini->GetString("PSG", "OutputN", v, "");
    EXPECT_TRUE(v == "0xFF" || v == "0x00") << v;
    EXPECT_TRUE(ini->GetString("PSG", "Event00000001", v, ""));

    Psg b(3993600, 1996800, 44100);
    // The scheduler goes first: its load clears the event table, and the chip then puts its own
    // event back.
    ASSERT_TRUE(b.sche.DokoLoad(ini.get()));
    ASSERT_TRUE(b.psg.DokoLoad(ini.get()));
    EXPECT_EQ(b.psg.GetRegisterLatch(), 9);
    EXPECT_EQ(b.Take(5000), a.Take(5000));
    // The stopwatch came back with its progress.
    a.sche.Update(40000);
    b.sche.Update(40000);
    a.psg.SoundUpdate(0);
    b.psg.SoundUpdate(0);
    EXPECT_EQ(b.psg.Count(), a.psg.Count());
    EXPECT_GT(a.psg.Count(), 0);
}

TEST(PSGDoko, StateSavedAtAnotherRateKeepsThePitch) {
    Psg a(4000000, 2000000, 44100);
    a.Write(7, 0x3E);
    a.Write(8, 15);
    a.Write(0, 0x00);
    a.Write(1, 0x02);
    a.Take(100);
    TempIni f;
    ASSERT_TRUE(a.sche.DokoSave(&f.ini));
    ASSERT_TRUE(a.psg.DokoSave(&f.ini));
    auto ini = f.Reread();

    // The saved periods and counters are in units of the old sample rate, so the load has to
    // convert them. The tone must stay at 2000000 / (16 * 512) = 244.14 Hz.
    Psg b(4000000, 2000000, 22050);
    ASSERT_TRUE(b.sche.DokoLoad(ini.get()));
    ASSERT_TRUE(b.psg.DokoLoad(ini.get()));
    const double want = 2000000 / (16.0 * 0x200);
    EXPECT_NEAR(MeasureFrequency(b.Take(22050), 22050), want, want * 0.005);
}

TEST(PSGDoko, WithoutTheEventKeyTheLoadSucceedsAndSoundGoesOn) {
    Psg a(3993600, 1996800, 44100);
    Program(a);
    TempIni f;
    ASSERT_TRUE(a.sche.DokoSave(&f.ini));
    ASSERT_TRUE(a.psg.DokoSave(&f.ini));
    auto ini = f.Reread();
    TempIni g;
    CopySection(*ini, "SCHEDULE", g.ini);
    // Copies the section without the key of the chip's scheduler event.
    CopySection(*ini, "PSG", g.ini, "Event00000001");
    Psg b(3993600, 1996800, 44100);
    ASSERT_TRUE(b.sche.DokoLoad(&g.ini));  // empties the event table
    ASSERT_TRUE(b.psg.DokoLoad(&g.ini));
    // One frame of 66560 clocks, worth 735 samples, shows that the sample clock runs even though
    // no event was restored.
    b.sche.Update(3993600 / 60);
    b.psg.SoundUpdate(0);
    EXPECT_NEAR(b.psg.Count(), 735, 1);
}

TEST(PSGDoko, BadValuesFailTheLoadAndChangeNothing) {
    // Each row replaces one key of a good section. Many values lie just past a limit: the latch
    // ends at 15, the volume at 19660, the envelope count at 31. RNG is a 17-bit shift register,
    // so 20000H is too large, and 0 would never leave 0 again.
    struct Case {
        const char* key;
        const char* value;
    } cases[] = {
        {"RegisterLatch", "16"},
        {"RegisterLatch", "-1"},
        {"Regs_01", "0x10"},
        {"Regs_07", "0x100"},
        {"Regs_13", "0x10"},
        {"LastEnable", "-2"},
        {"PeriodA", "0"},
        {"PeriodN", "-5780"},
        {"PeriodE", "2147483647"},
        {"CountA", "0"},
        {"CountE", "-1"},
        {"CountB", "99999999"},
        {"VolA", "19661"},
        {"VolE", "-1"},
        {"EnvelopeB", "0x02"},
        {"OutputA", "0x02"},
        {"OutputN", "0x12"},
        {"CountEnv", "32"},
        {"CountEnv", "-1"},
        {"CountEnv", "128"},
        {"Hold", "0x02"},
        {"Attack", "0x05"},
        {"Holding", "0xFF"},
        {"RNG", "0"},
        {"RNG", "0x20000"},
        {"CountA", "abc"},
        {"PeriodA", "12x"},
        {"PeriodA", ""},
        {"Event00000001", "1 66560 -9999999 60.000000"},
        {"Event00000001", "rubbish"},
    };
    Psg a(3993600, 1996800, 44100);
    Program(a);
    TempIni f;
    ASSERT_TRUE(a.sche.DokoSave(&f.ini));
    ASSERT_TRUE(a.psg.DokoSave(&f.ini));
    auto good = f.Reread();

    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << " = \"" << c.value << "\"");
        TempIni g;
        CopySection(*good, "PSG", g.ini);
        g.ini.PutValue("PSG", nullptr, c.key, c.value);

        // ref is programmed like b but loads nothing. If a failed load had changed part of b
        // before it reached the bad key, the latch or the 3000 samples would differ.
        Psg b(3993600, 1996800, 44100), ref(3993600, 1996800, 44100);
        Program(b);
        Program(ref);
        EXPECT_FALSE(b.psg.DokoLoad(&g.ini));
        EXPECT_EQ(b.psg.GetRegisterLatch(), ref.psg.GetRegisterLatch());
        EXPECT_EQ(b.Take(3000), ref.Take(3000));
    }
}

TEST(PSG6, MixerWithThePsgUnderTwoThreads) {
    cSche sche(3993600);
    PSG6 psg(nullptr, MakeDeviceID("PSG1"), &sche);
    ASSERT_TRUE(psg.Init(1996800, 44100));
    psg.SetVolume(60);
    SND6 snd;
    ASSERT_TRUE(snd.Init(nullptr, nullptr, 44100, 1));
    ASSERT_TRUE(snd.ConnectSource(&psg));

    std::atomic<bool> done{false};
    std::atomic<long> heard{0};
    std::thread audio([&] {
        std::vector<int16_t> buf(735);
        while (!done.load()) {
            snd.FillAudio(buf.data(), 735, false);
            // Counts the samples that are not silence; the total is read after the join.
            for (int16_t v : buf) heard += v != 0;
            std::this_thread::yield();
        }
    });
    psg.OutA0H(0xA0, 7);
    psg.OutA1H(0xA1, 0x3E);
    psg.OutA0H(0xA0, 8);
    psg.OutA1H(0xA1, 15);
    for (int frame = 0; frame < 300; frame++) {
        for (int i = 0; i < 66560 / 400; i++) {
            sche.Update(400);
            psg.OutA0H(0xA0, 0);
            // The changing period makes samples on this thread while the audio thread may be
            // mixing from the same ring, so both depend on the lock that the mixer shares with its
            // sources.
            psg.OutA1H(0xA1, static_cast<BYTE>(frame + i));
        }
        snd.Feed(0, nullptr);
    }
    done = true;
    // The audio thread uses snd and, through it, psg, so it must have ended before the source is
    // disconnected and the objects go out of scope.
    audio.join();
    EXPECT_GT(heard.load(), 0);
    snd.DisconnectAll();
}

}  // namespace
