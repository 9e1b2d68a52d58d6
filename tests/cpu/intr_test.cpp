/*
 * Drives the interrupt controller without a CPU: a scheduler supplies the clocks, the model's port
 * map leads port writes to the registers, and the tests stand in for the CPU by calling IntrCheck.
 * The timer event raises a request at the end of each period, and ReqIntr raises requests by hand.
 * IntrCheck hands out one request per call, clears it and returns its vector, or returns -1 if
 * none may be taken. The save-state tests read the saved section back as text, load it into a
 * second controller, or check that a bad one is refused.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "core/iobus.h"
#include "core/schedule.h"
#include "cpu/intr.h"
#include "machine/portmap.h"
#include "machine/vm60.h"
#include "machine/vm62.h"
#include "persistence/ini.h"
#include "support/test_util.h"

namespace {

// The interrupt controller on its own scheduler, on a bus connected through the model's own
// port map.
struct Fixture {
    // Builds INT62 for the mkII and INT60 otherwise, and connects it to that model's own ports. An
    // empty port_a leaves the parallel interface unwired. Tests start from the state after Reset:
    // timer period 8192, vector 6, timer interrupt held.
    explicit Fixture(bool mk2, INT6::PortAReader port_a = {}) : sche(3993600) {
        Device* ports = nullptr;
        if (mk2) {
            auto* i = new INT62(nullptr, MakeDeviceID("INTR"), &sche, std::move(port_a));
            intr.reset(i);
            ports = i;
        } else {
            auto* i = new INT60(nullptr, MakeDeviceID("INTR"), &sche, std::move(port_a));
            intr.reset(i);
            ports = i;
        }
        intr->Reset();
        EXPECT_TRUE(bus.Init(256));
        EXPECT_TRUE(ConnectPortMap(bus, mk2 ? VM62::MainPorts() : VM60::MainPorts(), {.intr = ports}));
    }
    cSche::EventRecord Timer() const {
        cSche::EventRecord r;
        r.device = intr.get();
        r.id = INT6::EID_TIMER;
        EXPECT_TRUE(sche.GetEventRecord(r));
        return r;
    }
    // Runs the scheduler clock by clock until the timer has raised its request.
    int ClocksToRequest() {
        // Single clocks make the returned count exact. The limit of 1048576 is above the longest
        // period, 524288, so -1 means that the timer is not running. A request already raised
        // would end the search after one clock, so callers take or cancel it first.
        for (int n = 1; n <= 1 << 20; n++) {
            sche.Update(1);
            if (intr->GetIntrFlag() & INT6::IREQ_TIMER) return n;
        }
        return -1;
    }
    // The order matters at destruction: bus goes first, then the controller, and last the
    // scheduler whose address the controller was given.
    cSche sche;
    std::unique_ptr<INT6> intr;
    PortBus6 bus;
};

TEST(Intr, TimerRunsEvery8192ClocksAfterResetButIsHeldUntilEnabled) {
    for (bool mk2 : {false, true}) {
        SCOPED_TRACE(mk2 ? "INT62" : "INT60");
        Fixture t(mk2);
        const cSche::EventRecord r = t.Timer();
        EXPECT_EQ(r.period, 8192);
        EXPECT_EQ(r.remaining, 8192);

        EXPECT_EQ(t.ClocksToRequest(), 8192);
        EXPECT_EQ(t.intr->IntrCheck(), -1) << "taken while bit 0 of B0H is 1";
        t.bus.Out(0xB0, 0x00);
        if (mk2) {
            EXPECT_EQ(t.intr->IntrCheck(), -1) << "taken while bit 2 of F3H is 1";
            t.bus.Out(0xF3, 0x00);
        }
        // The request waited; it is delivered once, with the reset vector.
        EXPECT_EQ(t.intr->IntrCheck(), 6);
        EXPECT_EQ(t.intr->IntrCheck(), -1);
        // Holding the request did not hold the timer: the next one comes a full period after the
        // last.
        EXPECT_EQ(t.ClocksToRequest(), 8192);

        t.bus.Out(0xB1, 0x01);  // PC-6001: B0H-BFH all reach the latch
        // On INT60 the write to B1H reaches the latch and its bit 0 turns the timer interrupt off
        // again; on INT62 it does not, so the interrupt stays enabled.
        EXPECT_EQ(t.intr->GetTimerIntrEnable(), mk2);
    }
}

TEST(Intr, TimerVectorCountAndRestartOnMk2Ports) {
    Fixture t(true);
    t.bus.Out(0xB0, 0x00);
    t.bus.Out(0xF3, 0x00);
    t.bus.Out(0xF7, 0x07);
    EXPECT_EQ(t.bus.In(0xF7), 0x07);

    struct Case {
        BYTE count;
        int period;
    } cases[] = {{0, 2048}, {255, 524288}, {3, 8192}};
    // The period is (count + 1) * 2048 clocks: 0 gives 2048, 3 gives 8192 and 255 gives 256 * 2048
    // = 524288.
    for (const Case& c : cases) {
        t.sche.Update(1000);  // part way: a new count starts a full period
        t.bus.Out(0xF6, c.count);
        EXPECT_EQ(t.bus.In(0xF6), c.count);
        EXPECT_EQ(t.Timer().period, c.period);
        EXPECT_EQ(t.intr->GetTimerPeriod(), c.period);
        // A request left from the part period would make the count below stop at 1.
        t.intr->CancelIntr(INT6::IREQ_TIMER);
        EXPECT_EQ(t.ClocksToRequest(), c.period) << int(c.count);
        EXPECT_EQ(t.intr->IntrCheck(), 6) << "vector 7 is given with bit 0 cleared";
    }
}

TEST(Intr, TimerComesBeforeSubCpuWhoseVectorIsReadFromPortA) {
    {
        Fixture unwired(false);
        unwired.bus.Out(0xB0, 0x00);
        // Unwired: the parallel interface reads FFH.
        unwired.intr->ReqIntr(INT6::IREQ_8049);
        // FFH with bit 0 cleared.
        EXPECT_EQ(unwired.intr->IntrCheck(), 0xFE);
    }

    int reads = 0;
    Fixture t(false, [&] {
        reads++;
        return BYTE(0x03);
    });
    t.bus.Out(0xB0, 0x00);
    t.intr->ReqIntr(INT6::IREQ_8049 | INT6::IREQ_TIMER);
    EXPECT_EQ(t.intr->IntrCheck(), 6);
    // Port A is read only when the sub-CPU's request is taken, so the timer's turn leaves it
    // untouched. The 03H read next becomes vector 02H, again with bit 0 cleared.
    EXPECT_EQ(reads, 0);
    EXPECT_EQ(t.intr->IntrCheck(), 0x02);
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(t.intr->IntrCheck(), -1);

    // With the timer held, the sub-CPU is served and the timer request waits.
    t.bus.Out(0xB0, 0x01);
    t.intr->ReqIntr(INT6::IREQ_8049 | INT6::IREQ_TIMER);
    EXPECT_EQ(t.intr->IntrCheck(), 0x02);
    EXPECT_EQ(t.intr->IntrCheck(), -1);
    // The held timer request did not block the other one and was not dropped.
    EXPECT_EQ(t.intr->GetIntrFlag(), INT6::IREQ_TIMER);
    t.intr->CancelIntr(INT6::IREQ_TIMER);
    EXPECT_EQ(t.intr->GetIntrFlag(), 0u);
}

TEST(Intr, Mk2ControlPortsReadBack) {
    Fixture t(true);
    EXPECT_EQ(t.bus.In(0xF3), 0xFE);  // reset: only interrupt 1 enabled
    t.bus.Out(0xF3, 0x05);
    // The low five bits read as written and the top three as 1: 05H gives E0H | 05H = E5H. The
    // reset value FEH likewise holds 1EH below, with only bit 0 clear.
    EXPECT_EQ(t.bus.In(0xF3), 0xE5);
    t.bus.Out(0xF3, 0xFF);
    EXPECT_EQ(t.bus.In(0xF3), 0xFF);
    t.bus.Out(0xF4, 0x12);
    t.bus.Out(0xF5, 0x34);
    EXPECT_EQ(t.bus.In(0xF4), 0x12);
    EXPECT_EQ(t.bus.In(0xF5), 0x34);
    EXPECT_EQ(t.bus.In(0xF6), 3);
    EXPECT_EQ(t.bus.In(0xF7), 6);
    t.intr->Reset();
    EXPECT_EQ(t.bus.In(0xF3), 0xFE);
    EXPECT_EQ(t.bus.In(0xF4), 0x00);
}

using IniFile = testutil::TempIni;

// Entry names of one section, in file order.
std::vector<std::string> KeysOf(const cIni& ini, const std::string& section) {
    std::vector<std::string> keys;
    bool in = false;
    for (const cIni::Line& l : ini.Lines()) {
        // Each heading decides afresh whether the entries after it count, so keys from other
        // sections stay out.
        if (l.kind == cIni::Kind::Section)
            in = l.name == section;
        else if (in && l.kind == cIni::Kind::Entry)
            keys.push_back(l.name);
    }
    return keys;
}

TEST(IntrDoko, Int60WritesOnlyTheCommonKeys) {
    Fixture t(false);
    t.bus.Out(0xB0, 0x00);
    IniFile f;
    ASSERT_TRUE(t.intr->DokoSave(&f.ini));
    auto ini = f.Reread();
    // The comparison covers the order as well as the names. The last key is the timer's event
    // record, which disappears below once the event is deleted.
    EXPECT_EQ(KeysOf(*ini, "INTR"),
              (std::vector<std::string>{"IntrFlag", "TimerIntrEnable", "TimerAddr", "TimerCntUp", "Event00000001"}));
    std::string v;
    ini->GetString("INTR", "TimerIntrEnable", v, "");
    EXPECT_EQ(v, "Yes");
    ini->GetString("INTR", "TimerAddr", v, "");
    EXPECT_EQ(v, "0x06");

    // No timer event, no record.
    ASSERT_TRUE(t.sche.Delete(t.intr.get(), INT6::EID_TIMER));
    IniFile g;
    ASSERT_TRUE(t.intr->DokoSave(&g.ini));
    EXPECT_EQ(KeysOf(*g.Reread(), "INTR"),
              (std::vector<std::string>{"IntrFlag", "TimerIntrEnable", "TimerAddr", "TimerCntUp"}));
}

TEST(IntrDoko, RoundTripWithTimerEvent) {
    Fixture a(true);
    a.bus.Out(0xB0, 0x00);
    a.bus.Out(0xF3, 0x12);
    a.bus.Out(0xF4, 0xA0);
    a.bus.Out(0xF5, 0xB0);
    a.bus.Out(0xF6, 0x09);  // period 20480
    a.bus.Out(0xF7, 0x0B);
    // Leaves 20480 - 5000 = 15480 clocks of the period, which the loaded timer must still run
    // before its next request.
    a.sche.Update(5000);
    a.intr->ReqIntr(INT6::IREQ_8049);

    // As in a save state: the scheduler's section first (its clock), then the device's.
    IniFile f;
    ASSERT_TRUE(a.sche.DokoSave(&f.ini));
    ASSERT_TRUE(a.intr->DokoSave(&f.ini));
    auto ini = f.Reread();
    std::string v;
    ini->GetString("INTR", "IntrFlag", v, "");
    EXPECT_EQ(v, "0x00001000");
    ini->GetString("INTR", "TimerCntUp", v, "");
    EXPECT_EQ(v, "9");
    ini->GetString("INTR", "Int1Addr", v, "");
    EXPECT_EQ(v, "0xA0");
    EXPECT_TRUE(ini->GetString("INTR", "Event00000001", v, ""));
    // The mkII keys come first, the timer's event record last.
    EXPECT_EQ(KeysOf(*ini, "INTR"),
              (std::vector<std::string>{"TimerIntrEnable2", "Int1IntrEnable", "Int2IntrEnable", "Int1AddrOutput",
                                        "Int2AddrOutput", "Int1Addr", "Int2Addr", "IntrFlag", "TimerIntrEnable",
                                        "TimerAddr", "TimerCntUp", "Event00000001"}));

    Fixture b(true);
    ASSERT_TRUE(b.sche.DokoLoad(ini.get()));
    ASSERT_TRUE(b.intr->DokoLoad(ini.get()));
    auto* b62 = static_cast<INT62*>(b.intr.get());
    EXPECT_EQ(b.bus.In(0xF3), 0xF2);
    EXPECT_EQ(b62->GetInt1Addr(), 0xA0);
    EXPECT_EQ(b62->GetInt2Addr(), 0xB0);
    EXPECT_EQ(b.intr->GetTimerCntUp(), 9);
    EXPECT_EQ(b.intr->GetTimerAddr(), 0x0B);
    EXPECT_TRUE(b.intr->GetTimerIntrEnable());
    EXPECT_EQ(b.intr->GetIntrFlag(), INT6::IREQ_8049);
    EXPECT_EQ(b.Timer().period, 20480);
    EXPECT_EQ(b.ClocksToRequest(), 20480 - 5000);
}

TEST(IntrDoko, MalformedValuesAreRejectedAndChangeNothing) {
    struct Case {
        const char* key;
        const char* value;
    } cases[] = {
        {"TimerCntUp", "256"}, {"TimerCntUp", "-1"},        {"TimerAddr", "0x1FF"}, {"TimerAddr", "x"},
        {"IntrFlag", "zz"},    {"IntrFlag", "0x100000000"}, {"Int1Addr", "300"},    {"Event00000001", "1 2048 oops 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << "=" << c.value);
        IniFile f;
        ASSERT_TRUE(f.ini.PutValue("INTR", nullptr, "TimerAddr", "0x20"));  // valid, must not be applied
        ASSERT_TRUE(f.ini.PutValue("INTR", nullptr, c.key, c.value));
        auto ini = f.Reread();
        // INT62, because Int1Addr is one of the keys that INT60 does not write. The reset values
        // must survive the failed load, so everything has to be checked before anything is
        // applied.
        Fixture t(true);
        EXPECT_FALSE(t.intr->DokoLoad(ini.get()));
        EXPECT_EQ(t.intr->GetTimerAddr(), 0x06);
        EXPECT_EQ(t.intr->GetTimerCntUp(), 3);
        EXPECT_EQ(t.Timer().period, 8192);
    }
}

TEST(IntrDoko, MissingEventRecordRestartsTimerWithLoadedCount) {
    IniFile f;
    ASSERT_TRUE(f.ini.PutValue("INTR", nullptr, "TimerCntUp", "0"));
    auto ini = f.Reread();
    Fixture t(false);
    ASSERT_TRUE(t.intr->DokoLoad(ini.get()));
    // With no record to restore, the period comes from the loaded count: (0 + 1) * 2048, not the
    // 8192 in force after reset.
    EXPECT_EQ(t.Timer().period, 2048);
    EXPECT_EQ(t.intr->GetTimerAddr(), 0x06);  // missing keys keep the reset values
    EXPECT_FALSE(t.intr->GetTimerIntrEnable());
}

}  // namespace
