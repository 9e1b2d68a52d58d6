/*
 * Checks the event scheduler cSche: converting units to clock counts, firing callbacks as clocks
 * are charged, changing events from inside callbacks, and saving and restoring state through an
 * ini. Update collects clocks until the nearest event is due, then charges them to the table and
 * calls EventCallback on the devices whose events have run out. EventDev records those calls, and
 * its hook lets a test change the scheduler in the middle of a pass. When restoring, DokoLoad
 * comes first because it clears the table and sets the pending clocks against which
 * LoadEventRecords judges each device's records.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/schedule.h"
#include "persistence/ini.h"

namespace {

// The expected counts derive from this clock: 3993600 / 60 = 66560 and 3993600 / 15720 = 254.04,
// cut to 254.
constexpr int PC60_CLOCK = 3993600;

// The clock is the remaining count handed to the callback: 0 means exactly on time, and -9 means
// the event was due 9 clocks earlier. The defaulted comparison lets whole firing lists be compared
// in order.
struct Firing {
    int id;
    int clock;
    bool operator==(const Firing&) const = default;
};

// Records its callbacks; an optional hook runs inside the callback.
class EventDev : public P6DEVICE {
public:
    EventDev() : P6DEVICE(nullptr, MakeDeviceID("TEST"), nullptr) {}
    // The call is recorded before the hook runs, so inside a hook fired.size() already includes
    // the current firing.
    void EventCallback(int id, int remaining) override {
        fired.push_back({id, remaining});
        if (hook) hook(id, remaining);
    }
    std::vector<Firing> fired;
    std::function<void(int, int)> hook;
};

// Device and id form the lookup key, and GetEventRecord fills in the rest. A missing event is
// reported with EXPECT, so the caller carries on with a default record.
cSche::EventRecord Record(cSche& s, P6DEVICE* dev, int id) {
    cSche::EventRecord r;
    r.device = dev;
    r.id = id;
    EXPECT_TRUE(s.GetEventRecord(r)) << "event " << id;
    return r;
}

// Same lookup as Record, but absence is a plain answer here and does not fail the test.
bool Exists(cSche& s, P6DEVICE* dev, int id) {
    cSche::EventRecord r;
    r.device = dev;
    r.id = id;
    return s.GetEventRecord(r);
}

// For HZ the count is clock / value, for US clock * value / 1000000, for MS clock * value / 1000,
// and for STATE the value itself. So 5 ms gives 3993600 * 5 / 1000 = 19968 clocks at 200 Hz. A
// one-shot keeps period 0 and holds its delay in remaining. With 0.1 states the delay is cut to 0,
// but a repeating event needs a period of at least 1, or catching up after an overrun would never
// end.
TEST(ScheduleAdd, UnitsGivePeriodRemainingAndFrequency) {
    struct Case {
        double value;
        int flags;
        int period, remaining;
        double freq;
    } const cases[] = {
        {60, cSche::EV_REPEAT | cSche::EV_HZ, 66560, 66560, 60},
        {15720, cSche::EV_REPEAT | cSche::EV_HZ, 254, 254, 15720},  // 254.04 truncated
        {15, cSche::EV_REPEAT | cSche::EV_STATE, 15, 15, PC60_CLOCK / 15.0},
        {64, cSche::EV_REPEAT | cSche::EV_US, 255, 255, 15625},  // 255.59 truncated
        {5, cSche::EV_REPEAT | cSche::EV_MS, 19968, 19968, 200},
        {1000, cSche::EV_US, 0, 3993, 1000},  // one-shot
        {100, 0x06, 0, 39936, 100},           // unknown unit counts as Hz (flags 6: no repeat)
        {0.1, cSche::EV_REPEAT | cSche::EV_STATE, 1, 0, PC60_CLOCK / 0.1},  // period at least 1
    };
    for (const Case& c : cases) {
        cSche s(PC60_CLOCK);
        EventDev dev;
        ASSERT_TRUE(s.Add(&dev, 7, c.value, c.flags)) << c.value;
        const cSche::EventRecord r = Record(s, &dev, 7);
        EXPECT_TRUE(r.active);
        EXPECT_EQ(r.period, c.period) << c.value << " flags " << c.flags;
        EXPECT_EQ(r.remaining, c.remaining) << c.value << " flags " << c.flags;
        EXPECT_DOUBLE_EQ(r.frequency, c.freq) << c.value << " flags " << c.flags;
        // With a single event in the table, the distance to the next event must equal its
        // remaining count.
        EXPECT_EQ(s.GetNextEvent(), c.remaining);
    }
}

TEST(ScheduleAdd, RejectsNullDeviceAndUnusableValues) {
    cSche s(PC60_CLOCK);
    EventDev dev;
    EXPECT_FALSE(s.Add(nullptr, 1, 60, 1));
    // NaN is listed separately because it compares false with every number, so a plain "value <=
    // 0" test would let it through.
    for (double v : {0.0, -60.0, double(NAN), double(INFINITY)}) EXPECT_FALSE(s.Add(&dev, 1, v, 1)) << v;
    EXPECT_FALSE(Exists(s, &dev, 1));
}

TEST(ScheduleAdd, SameIdReplacesAndThe33rdEventFails) {
    cSche s(PC60_CLOCK);
    EventDev dev, other;
    ASSERT_TRUE(s.Add(&dev, 1, 60, 1));
    // The literal flag 1 acts as a repeating event given in Hz, as the period of 254 checked next
    // shows.
    ASSERT_TRUE(s.Add(&dev, 1, 15720, 1));  // frees the 60 Hz entry
    EXPECT_EQ(Record(s, &dev, 1).period, 254);
    ASSERT_TRUE(s.Add(&other, 1, 60, 1));  // same id, other device: a separate event
    // Ids 2 to 31 add 30 entries to the two already present (id 1 of each device), which fills the
    // table at 32.
    for (int id = 2; id < 32; id++) ASSERT_TRUE(s.Add(&dev, id, 60, 1)) << id;
    EXPECT_FALSE(s.Add(&dev, 32, 60, 1));
    EXPECT_TRUE(s.Add(&dev, 5, 1000, 1));  // replacing still works when the table is full
    EXPECT_TRUE(s.Delete(&dev, 5));
    EXPECT_FALSE(s.Delete(&dev, 5));
    EXPECT_TRUE(s.Add(&dev, 32, 60, 1));
    // The replacing and deleting above used the other device's ids, so its 60 Hz event must still
    // have its own period.
    EXPECT_EQ(Record(s, &other, 1).period, 66560);
}

TEST(ScheduleUpdate, RepeatingEventFiresOncePerPassWithItsRemainingCount) {
    cSche s(PC60_CLOCK);
    EventDev dev;
    ASSERT_TRUE(s.Add(&dev, 3, 15, cSche::EV_REPEAT | cSche::EV_STATE));
    // 14 clocks stay below the next event at 15, so they are only collected; the next single clock
    // makes 15 and fires with 0 left over.
    s.Update(14);
    EXPECT_TRUE(dev.fired.empty());
    s.Update(1);
    s.Update(15);
    EXPECT_EQ(dev.fired, (std::vector<Firing>{{3, 0}, {3, 0}}));
    dev.fired.clear();
    // One long instruction: due 25 and 10 clocks ago; then 5 clocks left.
    s.Update(40);
    // The event starts with 15 left: 15 - 40 = -25 fires, adding the period gives -10 and fires
    // again, and adding it once more leaves 5, which ends the catching up.
    EXPECT_EQ(dev.fired, (std::vector<Firing>{{3, -25}, {3, -10}}));
    EXPECT_EQ(Record(s, &dev, 3).remaining, 5);
    EXPECT_EQ(s.GetSaveClock(), 0);
}

TEST(ScheduleUpdate, ZeroClocksAlwaysProcesses) {
    cSche s(PC60_CLOCK);
    EventDev dev;
    ASSERT_TRUE(s.Add(&dev, 1, 100, cSche::EV_REPEAT | cSche::EV_STATE));
    s.Update(30);
    EXPECT_EQ(Record(s, &dev, 1).remaining, 100);  // below the next event: nothing charged yet
    // Zero clocks forces the 30 pending ones to be charged at once, giving 100 - 30 = 70, although
    // no event is due.
    s.Update(0);
    EXPECT_EQ(Record(s, &dev, 1).remaining, 70);
    EXPECT_EQ(s.GetNextEvent(), 70);
}

TEST(ScheduleUpdate, EntriesAfterAFiredOneShotStillGetTheirClocks) {
    cSche s(PC60_CLOCK);
    EventDev dev;
    ASSERT_TRUE(s.Add(&dev, 1, 10, cSche::EV_STATE));                      // slot 0, one-shot
    ASSERT_TRUE(s.Add(&dev, 2, 100, cSche::EV_REPEAT | cSche::EV_STATE));  // slot 1
    s.Update(10);
    EXPECT_EQ(dev.fired, (std::vector<Firing>{{1, 0}}));
    EXPECT_FALSE(Exists(s, &dev, 1));
    // Freeing slot 0 during the pass must not end it or skip slot 1: 100 - 10 = 90. A missed
    // charge would make the second event 10 clocks late.
    EXPECT_EQ(Record(s, &dev, 2).remaining, 90);
    EXPECT_EQ(s.GetNextEvent(), 90);
    s.Update(89);
    EXPECT_EQ(dev.fired.size(), 1u);
    s.Update(1);
    EXPECT_EQ(dev.fired.back(), (Firing{2, 0}));
}

TEST(ScheduleUpdate, AnEventAddedWhileClocksArePendingIsDueAfterItsOwnCount) {
    cSche s(PC60_CLOCK);
    EventDev dev;
    ASSERT_TRUE(s.Add(&dev, 1, 100, cSche::EV_REPEAT | cSche::EV_STATE));
    s.Update(60);
    ASSERT_TRUE(s.Add(&dev, 2, 50, cSche::EV_STATE));
    // The 60 clocks were pending before event 2 was added and must not count against its 50. Event
    // 1 is at 100 - 109 = -9, while event 2 has used 49 of its own 50 clocks.
    s.Update(49);  // event 1 is due (and fires), event 2 has one clock to go
    EXPECT_EQ(dev.fired, (std::vector<Firing>{{1, -9}}));
    s.Update(1);
    EXPECT_EQ(dev.fired.back(), (Firing{2, 0}));
}

TEST(ScheduleCallback, OneShotThatReAddsItselfKeepsTheNewEvent) {
    cSche s(PC60_CLOCK);
    EventDev dev;
    // The first two firings add the event again and the third does not, so three firings are
    // expected before the id disappears.
    int rearm = 2;
    dev.hook = [&](int id, int) {
        if (rearm-- > 0) {
            ASSERT_TRUE(s.Add(&dev, id, 50, cSche::EV_STATE));
        }
    };
    ASSERT_TRUE(s.Add(&dev, 1, 10, cSche::EV_STATE));
    s.Update(10);
    // The callback replaced the event under the same id, so clearing the finished one-shot
    // afterwards must not remove the new entry.
    ASSERT_TRUE(Exists(s, &dev, 1));
    EXPECT_EQ(Record(s, &dev, 1).remaining, 50);
    s.Update(49);
    s.Update(1);
    s.Update(50);
    EXPECT_EQ(dev.fired, (std::vector<Firing>{{1, 0}, {1, 0}, {1, 0}}));
    EXPECT_FALSE(Exists(s, &dev, 1));
}

TEST(ScheduleCallback, RepeatingEventReplacedOrDeletedByItsCallback) {
    cSche s(PC60_CLOCK);
    EventDev dev;
    dev.hook = [&](int id, int) {
        // The first firing replaces the event with a period of 30 and the third deletes it. After
        // each callback the scheduler has to notice that the entry it was handling has changed.
        if (dev.fired.size() == 1) {
            ASSERT_TRUE(s.Add(&dev, id, 30, cSche::EV_REPEAT | cSche::EV_STATE));
        }
        if (dev.fired.size() == 3) s.Delete(&dev, id);
    };
    ASSERT_TRUE(s.Add(&dev, 1, 10, cSche::EV_REPEAT | cSche::EV_STATE));
    s.Update(10);
    // Adding the period to the replacement, as for an unchanged repeating event, would give 60
    // here.
    EXPECT_EQ(Record(s, &dev, 1).remaining, 30);  // the new period, no extra period added
    s.Update(30);
    s.Update(30);
    EXPECT_EQ(dev.fired.size(), 3u);
    EXPECT_FALSE(Exists(s, &dev, 1));
    s.Update(100);
    EXPECT_EQ(dev.fired.size(), 3u);
}

TEST(ScheduleCallback, EventAddedByACallbackCountsFromNowInAnySlot) {
    for (bool free_lower_slot : {false, true}) {
        cSche s(PC60_CLOCK);
        EventDev dev, filler;
        if (free_lower_slot) {
            // The filler takes slot 0 and pushes the firing event into slot 1. Deleting it leaves
            // a lower slot free for the event that the callback adds; in the other run the new
            // event goes after the firing one.
            ASSERT_TRUE(s.Add(&filler, 9, 1000, cSche::EV_STATE));
        }
        ASSERT_TRUE(s.Add(&dev, 1, 10, cSche::EV_STATE));
        if (free_lower_slot) s.Delete(&filler, 9);
        dev.hook = [&](int id, int) {
            if (id == 1) {
                ASSERT_TRUE(s.Add(&dev, 2, 30, cSche::EV_STATE));
            }
        };
        s.Update(10);
        // A later slot is still to be visited in the same pass. Charging it the 10 clocks of that
        // pass would leave 20 instead of 30.
        EXPECT_EQ(Record(s, &dev, 2).remaining, 30) << free_lower_slot;
        s.Update(29);
        EXPECT_EQ(dev.fired.size(), 1u) << free_lower_slot;
        s.Update(1);
        EXPECT_EQ(dev.fired, (std::vector<Firing>{{1, 0}, {2, 0}})) << free_lower_slot;
    }
}

TEST(ScheduleProgress, GetAndSet) {
    cSche s(PC60_CLOCK);
    EventDev dev;
    ASSERT_TRUE(s.Add(&dev, 2, 15720, cSche::EV_REPEAT));  // 254 clocks
    // Progress is the part of the period already elapsed: a full remaining count gives 0, and 127
    // of 254 clocks gives 0.5.
    EXPECT_DOUBLE_EQ(s.GetProgress(&dev, 2), 0.0);
    s.Update(127);  // not processed yet: the pending clocks count
    EXPECT_DOUBLE_EQ(s.GetProgress(&dev, 2), 0.5);
    s.SetProgress(&dev, 2, 0.0);
    EXPECT_DOUBLE_EQ(s.GetProgress(&dev, 2), 0.0);
    s.SetProgress(&dev, 2, 0.75);
    // The remaining count is a whole number of clocks, and a quarter of 254 is 63.5, so the value
    // read back may be off by up to one clock.
    EXPECT_NEAR(s.GetProgress(&dev, 2), 0.75, 1.0 / 254);
    s.SetProgress(&dev, 2, 0.5);  // 127 clocks from now
    s.Update(126);
    EXPECT_TRUE(dev.fired.empty());
    s.Update(1);
    EXPECT_EQ(dev.fired, (std::vector<Firing>{{2, 0}}));
    s.SetProgress(&dev, 2, -1.0);  // as 0: a full period
    EXPECT_DOUBLE_EQ(s.GetProgress(&dev, 2), 0.0);
    s.SetProgress(&dev, 2, 5.0);  // as 1: due now
    EXPECT_DOUBLE_EQ(s.GetProgress(&dev, 2), 1.0);
    s.Update(1);
    // Progress 1 leaves 0 clocks but does not fire by itself; the next Update takes one more clock
    // and reports -1.
    EXPECT_EQ(dev.fired.back(), (Firing{2, -1}));

    ASSERT_TRUE(s.Add(&dev, 3, 100, cSche::EV_STATE));
    EXPECT_DOUBLE_EQ(s.GetProgress(&dev, 3), 0.0);  // one-shot
    EXPECT_DOUBLE_EQ(s.GetProgress(&dev, 4), 0.0);  // missing
    s.SetProgress(&dev, 4, 0.5);                    // missing: nothing happens
}

// The video device's pattern: the field event restarts the line event from its callback.
TEST(ScheduleProgress, RestartFromAnotherEventsCallbackIsExact) {
    cSche s(PC60_CLOCK);
    EventDev dev;
    long long now = 0;
    std::vector<std::pair<int, long long>> due;  // id and the clock it was due at
    dev.hook = [&](int id, int clock) {
        // The clock has already been moved forward when the callback runs, so adding the zero or
        // negative remaining count gives the exact due time, whatever the step of 4. An event due
        // at 254 is seen at 256 with -2.
        due.push_back({id, now + clock});
        if (id == 1) s.SetProgress(&dev, 2, 0.0);
    };
    ASSERT_TRUE(s.Add(&dev, 1, 1000, cSche::EV_REPEAT | cSche::EV_STATE));
    ASSERT_TRUE(s.Add(&dev, 2, 254, cSche::EV_REPEAT | cSche::EV_STATE));
    while (now < 1300) {
        now += 4;
        s.Update(4);
    }
    // Left alone, the line event would come next at 762 + 254 = 1016. The restart at 1000 moves it
    // to 1254, and that new count must not be charged again for the pass in progress.
    const std::vector<std::pair<int, long long>> expect = {{2, 254}, {2, 508}, {2, 762}, {1, 1000}, {2, 1254}};
    EXPECT_EQ(due, expect);
}

TEST(ScheduleVsync, SetClearRead) {
    cSche s(PC60_CLOCK);
    EXPECT_FALSE(s.IsVSYNC());
    s.SetVSYNC();
    EXPECT_TRUE(s.IsVSYNC());
    s.ResetVSYNC();
    EXPECT_FALSE(s.IsVSYNC());
    // An empty table reports -1, meaning that no event is waiting.
    EXPECT_EQ(s.GetNextEvent(), -1);
    EXPECT_EQ(s.GetMasterClock(), PC60_CLOCK);
}

// ---- event records ------------------------------------------------------------------------

TEST(ScheduleRecord, SetEventRecordRestoresAnOverdueEvent) {
    cSche s(PC60_CLOCK);
    EventDev dev, other;
    // This event puts the next due point at 1000. Restoring the overdue one has to bring that
    // point forward, or the single clock below would be collected without firing anything.
    ASSERT_TRUE(s.Add(&other, 1, 1000, cSche::EV_STATE));
    cSche::EventRecord r;
    ASSERT_TRUE(cSche::ParseEventRecord("1 254 -3 15720.000000", r));
    // The record text holds the active flag, period, remaining count and frequency but no owner,
    // so device and id are set by the caller.
    r.device = &dev;
    r.id = 1;
    ASSERT_TRUE(s.SetEventRecord(r));
    s.Update(1);
    EXPECT_EQ(dev.fired, (std::vector<Firing>{{1, -4}}));
    // One catch-up step is enough: -4 + 254 = 250.
    EXPECT_EQ(Record(s, &dev, 1).remaining, 250);
    EXPECT_EQ(Record(s, &dev, 1).period, 254);
}

TEST(ScheduleRecord, FormatAndParse) {
    cSche::EventRecord r;
    r.active = true;
    r.period = 254;
    r.remaining = -3;
    r.frequency = 15720;
    EXPECT_EQ(cSche::FormatEventRecord(r), "1 254 -3 15720.000000");

    // The overdue limit for a repeating event depends on its period: 16 * 254 = 4064 is accepted
    // and 4065 is not. A one-shot has no period, so a fixed bound of 16777216 clocks applies. The
    // frequency must be finite and above zero, and all four fields must be present with nothing
    // after them.
    struct Case {
        const char* text;
        bool ok;
    } cases[] = {
        {"1 254 -3 15720.000000", true},
        {"  7\t254   0 15720 ", true},  // any non-zero first value is active
        {"+1 254 -4064 15720", true},   // 16 periods overdue: still accepted
        {"0 0 -16777216 1", true},
        {"", false},
        {"1 254", false},
        {"1 254 -3", false},
        {"1 254 -3 15720 9", false},
        {"x 254 -3 15720", false},
        {"1 25x4 -3 15720", false},
        {"1 -5 0 60", false},          // negative period
        {"1 254 -4065 15720", false},  // would take more than 16 catch-up passes
        {"1 0 -16777217 1", false},    // one-shot overdue beyond any instruction
        {"1 254 0 nan", false},
        {"1 254 0 inf", false},
        {"1 254 0 0", false},
        {"1 254 0 -60", false},
        {"1 254 0 1e999", false},
        {"1 99999999999 0 60", false},  // beyond int
    };
    for (const Case& c : cases) {
        cSche::EventRecord p;
        EXPECT_EQ(cSche::ParseEventRecord(c.text, p), c.ok) << "\"" << c.text << "\"";
    }
    cSche::EventRecord p;
    ASSERT_TRUE(cSche::ParseEventRecord("7 254 0 15720", p));
    EXPECT_TRUE(p.active);
    // Clocks pending since the last processing count towards the overdue amount.
    EXPECT_TRUE(cSche::ParseEventRecord("1 254 0 15720", p, 4064));
    EXPECT_FALSE(cSche::ParseEventRecord("1 254 0 15720", p, 4065));
}

class ScheduleDoko : public ::testing::Test {
protected:
    void SetUp() override {
        // The test name is part of the path, so the tests of this fixture do not share a file.
        path = std::string(HARUNOKI_TEST_BINARY_DIR) + "/schedule_doko_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".dds";
        std::ofstream(path) << "; test state\n\n";
        ASSERT_TRUE(ini.Read(path));
    }
    void TearDown() override { std::remove(path.c_str()); }
    void Put(const char* section, const char* key, const char* value) {
        ASSERT_TRUE(PutEntry(&ini, section, nullptr, key, "%s", value));
    }
    std::string Get(const char* section, const char* key) {
        std::string v;
        // The marker keeps a missing key apart from one that holds an empty value.
        return ini.GetString(section, key, v, "") ? v : "<missing>";
    }
    std::string path;
    cIni ini;
};

TEST_F(ScheduleDoko, RoundTripRestoresTableAndTiming) {
    cSche a(PC60_CLOCK);
    EventDev da;
    ASSERT_TRUE(a.Add(&da, 1, 60, 1));
    ASSERT_TRUE(a.Add(&da, 0x1A, 15720, 1));
    ASSERT_TRUE(a.Add(&da, 3, 500, cSche::EV_STATE));
    // 700 clocks in steps of 7. Passes run at 259, 504 and 511, the second firing the one-shot;
    // the nearest event is then 251 clocks away, so the last 189 clocks stay pending when the
    // state is saved.
    for (int i = 0; i < 100; i++) a.Update(7);
    a.SetVSYNC();
    ASSERT_TRUE(a.DokoSave(&ini));
    ASSERT_TRUE(a.SaveEventRecords(&ini, "TEST", &da, {1, 2, 3, 0x1A}));

    EXPECT_EQ(Get("SCHEDULE", "MasterClock"), "3993600");
    EXPECT_EQ(Get("SCHEDULE", "VSYNC"), "Yes");
    EXPECT_EQ(Get("SCHEDULE", "NextEvent"), std::to_string(a.GetNextEvent()));
    EXPECT_EQ(Get("SCHEDULE", "SaveClock"), std::to_string(a.GetSaveClock()));
    EXPECT_NE(a.GetSaveClock(), 0);  // the round trip must carry pending clocks
    EXPECT_EQ(Get("TEST", "Event00000002"), "<missing>");
    EXPECT_EQ(Get("TEST", "Event0000001A"), cSche::FormatEventRecord(Record(a, &da, 0x1A)));
    EXPECT_EQ(Get("TEST", "Event00000003"), "<missing>");  // the one-shot fired at 500

    // The wrong clock and the leftover event make sure that the loaded state replaces what was
    // there.
    cSche b(1);
    EventDev db;
    ASSERT_TRUE(b.Add(&db, 2, 60, 1));  // cleared by the load
    ASSERT_TRUE(b.DokoLoad(&ini));
    ASSERT_TRUE(b.LoadEventRecords(&ini, "TEST", &db, {1, 2, 3, 0x1A}));
    EXPECT_EQ(b.GetMasterClock(), PC60_CLOCK);
    EXPECT_TRUE(b.IsVSYNC());
    EXPECT_FALSE(Exists(b, &db, 2));
    EXPECT_FALSE(Exists(b, &db, 3));
    for (int id : {1, 0x1A}) {
        const cSche::EventRecord ra = Record(a, &da, id), rb = Record(b, &db, id);
        EXPECT_EQ(ra.period, rb.period);
        EXPECT_EQ(ra.remaining, rb.remaining);
        EXPECT_EQ(ra.active, rb.active);
        // The frequency is written with six decimals, so it may differ slightly after loading,
        // unlike the whole clock counts.
        EXPECT_NEAR(ra.frequency, rb.frequency, 1e-6);
    }
    da.fired.clear();
    // 140000 clocks cover two firings of the 60 Hz event and hundreds of the faster one. Comparing
    // the lists shows that a lost pending clock or a changed order does not occur.
    for (int i = 0; i < 20000; i++) {
        a.Update(7);
        b.Update(7);
    }
    EXPECT_FALSE(da.fired.empty());
    EXPECT_EQ(da.fired, db.fired);
}

TEST_F(ScheduleDoko, OverdueRecordFiresAtTheNextUpdate) {
    Put("SCHEDULE", "MasterClock", "3993600");
    Put("SCHEDULE", "VSYNC", "No");
    // The saved next event is 200 clocks away although the record below is already overdue.
    // Loading the record must bring it forward, so that 4 clocks are enough to fire it with -3 - 4
    // = -7.
    Put("SCHEDULE", "NextEvent", "200");
    Put("SCHEDULE", "SaveClock", "0");
    Put("VDG", "Event00000002", "1 254 -3 15720.000000");
    cSche s(PC60_CLOCK);
    EventDev dev;
    ASSERT_TRUE(s.DokoLoad(&ini));
    ASSERT_TRUE(s.LoadEventRecords(&ini, "VDG", &dev, {1, 2, 3}));
    s.Update(4);
    EXPECT_EQ(dev.fired, (std::vector<Firing>{{2, -7}}));
    EXPECT_FALSE(Exists(s, &dev, 1));
}

TEST_F(ScheduleDoko, MissingKeysKeepCurrentValues) {
    cSche s(PC60_CLOCK);
    s.SetVSYNC();
    ASSERT_TRUE(s.DokoLoad(&ini));
    EXPECT_EQ(s.GetMasterClock(), PC60_CLOCK);
    EXPECT_TRUE(s.IsVSYNC());
    // No event was added or loaded, so the next event stays at -1 and nothing is pending.
    EXPECT_EQ(s.GetNextEvent(), -1);
    EXPECT_EQ(s.GetSaveClock(), 0);
}

TEST_F(ScheduleDoko, ImplausibleSchedulerValuesFailAndLeaveTheTable) {
    const std::pair<const char*, const char*> bad[] = {
        {"MasterClock", "0"}, {"MasterClock", "-4000000"}, {"MasterClock", "abc"},
        {"SaveClock", "-1"},  {"NextEvent", "-20000000"},
    };
    for (const auto& [key, value] : bad) {
        // A new ini for each pair keeps one bad value from hiding the effect of the next.
        cIni fresh;
        std::ofstream(path) << "\n";
        ASSERT_TRUE(fresh.Read(path));
        ASSERT_TRUE(PutEntry(&fresh, "SCHEDULE", nullptr, key, "%s", value));
        cSche s(PC60_CLOCK);
        EventDev dev;
        ASSERT_TRUE(s.Add(&dev, 1, 60, 1));
        EXPECT_FALSE(s.DokoLoad(&fresh)) << key << "=" << value;
        // The values are checked before the table is cleared, so a failed load leaves the running
        // schedule in place.
        EXPECT_TRUE(Exists(s, &dev, 1)) << key << "=" << value;
        EXPECT_EQ(s.GetMasterClock(), PC60_CLOCK);
    }
}

TEST_F(ScheduleDoko, BadRecordsOrAFullTableFailTheDeviceLoad) {
    Put("SCHEDULE", "SaveClock", "5000");
    Put("A", "Event00000001", "1 254 0 15720");  // 5000 pending clocks: 19 periods overdue
    Put("B", "Event00000001", "1 254 0");
    Put("C", "Event00000001", "1 254 5010 15720");  // due 10 clocks from now
    cSche s(PC60_CLOCK);
    EventDev dev;
    ASSERT_TRUE(s.DokoLoad(&ini));
    // 0 - 5000 is more than 19 periods of 254 overdue, past the limit of 16, although the same
    // text parses well with nothing pending.
    EXPECT_FALSE(s.LoadEventRecords(&ini, "A", &dev, {1}));
    EXPECT_FALSE(s.LoadEventRecords(&ini, "B", &dev, {1}));
    EXPECT_FALSE(Exists(s, &dev, 1));
    EventDev filler;
    // The filler occupies all entries, so the valid record in section C fails for lack of room
    // until one is deleted.
    for (int id = 0; id < cSche::MaxEvents; id++) ASSERT_TRUE(s.Add(&filler, id, 60, 1));
    EXPECT_FALSE(s.LoadEventRecords(&ini, "C", &dev, {1}));
    s.Delete(&filler, 0);
    EXPECT_TRUE(s.LoadEventRecords(&ini, "C", &dev, {1}));
    // The stored count comes back as saved, with the 5000 pending clocks not yet taken off.
    EXPECT_EQ(Record(s, &dev, 1).remaining, 5010);
}

// The room is counted before any record is restored: an entry the device holds for one of
// the ids is reused, every other record needs a free one.
TEST_F(ScheduleDoko, RecordsAreRestoredOnlyWhenTheTableHasRoomForAll) {
    Put("E", "Event00000001", "1 254 100 15720");
    Put("E", "Event00000002", "1 254 200 15720");
    struct Case {
        int free;          // entries left free
        bool holds_first;  // the device already has event 1
        // Two records need two entries, less one if event 1 is already held. One free entry is
        // therefore too few without it and enough with it.
        bool ok;
    } cases[] = {{1, false, false}, {2, false, true}, {0, true, false}, {1, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.free << " free, holds event 1: " << c.holds_first);
        cSche s(PC60_CLOCK);
        EventDev dev, filler;
        if (c.holds_first) {
            ASSERT_TRUE(s.Add(&dev, 1, 60, 1));
        }
        // The entry held by the device counts towards the table size, so the filler takes that
        // much less to leave exactly the wanted number free.
        const int used = cSche::MaxEvents - c.free - (c.holds_first ? 1 : 0);
        for (int id = 0; id < used; id++) ASSERT_TRUE(s.Add(&filler, id, 60, 1));
        EXPECT_EQ(s.LoadEventRecords(&ini, "E", &dev, {1, 2}), c.ok);
        EXPECT_EQ(Exists(s, &dev, 2), c.ok);
        EXPECT_EQ(Exists(s, &dev, 1), c.ok || c.holds_first);
        if (Exists(s, &dev, 1)) {
            // After a failed load the held event must still have its full 60 Hz count of 66560,
            // not the 100 from the file.
            EXPECT_EQ(Record(s, &dev, 1).remaining, c.ok ? 100 : 66560);
        }
    }
}

TEST_F(ScheduleDoko, ABadRecordLeavesTheGoodOnesOfTheDeviceUnrestored) {
    Put("D", "Event00000001", "1 254 100 15720");
    Put("D", "Event00000002", "1 -5 100 15720");  // negative period
    cSche s(PC60_CLOCK);
    EventDev dev;
    ASSERT_TRUE(s.DokoLoad(&ini));
    // Event 1 is valid and comes first, so its absence afterwards shows that all records are
    // parsed before the first one is put in the table.
    EXPECT_FALSE(s.LoadEventRecords(&ini, "D", &dev, {1, 2}));
    EXPECT_FALSE(Exists(s, &dev, 1));
    EXPECT_FALSE(Exists(s, &dev, 2));
}

}  // namespace
