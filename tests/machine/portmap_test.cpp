// Turning a port map into bus attachments: mirrors, conditions, absent devices, waits, and a
// map that is refused as a whole.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "core/iobus.h"
#include "machine/portmap.h"

namespace {

// Two input and two output handlers that answer with their own number.
class Probe : public Device {
public:
    // The values are indexes into the handler tables, and the closing count gives the table size.
    // It is also the first number that is out of range, which the refused-map test uses.
    enum InHandler : BYTE { kInA, kInB, kInCount };
    enum OutHandler : BYTE { kOutA, kOutB, kOutCount };

    Probe() : Device(MakeDeviceID("PRBE")) {}
    const PortDescriptor* GetDescriptor() const override { return &descriptor; }

    BYTE InA(int) { return 0xA0; }
    BYTE InB(int) { return 0xB0; }
    // Writes are logged with the port as the handler received it, so a test can tell which handler
    // ran and whether the number was shortened on the way.
    void OutA(int port, BYTE data) { log.push_back({'A', port, data}); }
    void OutB(int port, BYTE data) { log.push_back({'B', port, data}); }

    struct Write {
        char handler;
        int port, data;
        // Lets whole logs be compared in one expectation, order and length included.
        bool operator==(const Write&) const = default;
    };
    std::vector<Write> log;

    static const std::array<PortInFunc, kInCount> indef;
    static const std::array<PortOutFunc, kOutCount> outdef;
    static const PortDescriptor descriptor;
};
// The rows name B first, yet each handler must land at its own index: the mirror test maps kInB
// and expects B0H from it.
const std::array<PortInFunc, Probe::kInCount> Probe::indef =
    HandlerTable<PortInFunc>({{kInB, InPort<&Probe::InB>}, {kInA, InPort<&Probe::InA>}});
const std::array<PortOutFunc, Probe::kOutCount> Probe::outdef =
    HandlerTable<PortOutFunc>({{kOutA, OutPort<&Probe::OutA>}, {kOutB, OutPort<&Probe::OutB>}});
const PortDescriptor Probe::descriptor = {indef, outdef};

using enum PortDev;
using enum PortDir;

// Gives each test an empty 256-port bus and two probes that can stand in for any device of the
// map.
struct PortMapTest : ::testing::Test {
    void SetUp() override { ASSERT_TRUE(bus.Init(256)); }
    // Collects the ports with at least one input handler, so a single comparison covers both
    // missing and surplus ports.
    std::set<int> InPorts() const {
        std::set<int> s;
        for (int p = 0; p < 256; p++)
            if (bus.GetBus()->InChainLength(p)) s.insert(p);
        return s;
    }
    std::set<int> OutPorts() const {
        std::set<int> s;
        for (int p = 0; p < 256; p++)
            if (bus.GetBus()->OutChainLength(p)) s.insert(p);
        return s;
    }
    PortBus6 bus;
    Probe a, b;
};

TEST_F(PortMapTest, RangesRepeatAtEveryCombinationOfTheMirrorBits) {
    const PortMapRow map[] = {
        {0x90, 0x91, 0x0C, In, Pio, Probe::kInB, 0},
        {0xB0, 0xBF, 0x00, Out, Pio, Probe::kOutA, 0},
        {0x40, 0x40, 0x81, Out, Pio, Probe::kOutB, 0},
    };
    // Mirror bits 0CH are bits 2 and 3, so 90H-91H repeats at +4, +8 and +CH. Mirror bits 81H need
    // not be adjacent: 40H also answers at 41H, C0H and C1H.
    ASSERT_TRUE(ConnectPortMap(bus, map, {.pio = &a}));
    EXPECT_EQ(InPorts(), (std::set<int>{0x90, 0x91, 0x94, 0x95, 0x98, 0x99, 0x9C, 0x9D}));
    std::set<int> outs{0x40, 0x41, 0xC0, 0xC1};
    for (int p = 0xB0; p <= 0xBF; p++) outs.insert(p);
    EXPECT_EQ(OutPorts(), outs);
    EXPECT_EQ(bus.In(0x9D), 0xB0);
    // The bus has 256 ports, so 1C1H selects C1H, a mirror of 40H. The handler still gets the full
    // 1C1H.
    bus.Out(0x1C1, 7);
    EXPECT_EQ(a.log, (std::vector<Probe::Write>{{'B', 0x1C1, 7}}));
}

TEST_F(PortMapTest, SharedPortsAnswerInMapOrderAndTakeTheLargestWait) {
    const PortMapRow map[] = {
        {0xF3, 0xF3, 0x00, Out, Intr, Probe::kOutA, 0},
        {0xF3, 0xF3, 0x00, Out, Mem, Probe::kOutB, 2},
        {0xF3, 0xF3, 0x00, In, Intr, Probe::kInA, 1},
        {0xF3, 0xF3, 0x00, In, Mem, Probe::kInB, 0},
    };
    ASSERT_TRUE(ConnectPortMap(bus, map, {.intr = &a, .mem = &b}));
    int clocks = 0;
    // Two answers on one port are combined with AND: A0H and B0H give A0H.
    EXPECT_EQ(bus.In(0xF3, &clocks), 0xA0 & 0xB0);
    // The waits of a shared port are not added up: the larger of 1 and 0 counts.
    EXPECT_EQ(clocks, 1);
    bus.Out(0xF3, 5, &clocks);
    // The counter was not cleared: 1 from the read plus 2, the larger write wait, makes 3.
    EXPECT_EQ(clocks, 3);
    EXPECT_EQ(a.log, (std::vector<Probe::Write>{{'A', 0xF3, 5}}));
    EXPECT_EQ(b.log, (std::vector<Probe::Write>{{'B', 0xF3, 5}}));
    const auto chain = bus.GetBus()->OutHandlers(0xF3);
    ASSERT_EQ(chain.size(), 2u);
    EXPECT_EQ(chain[0].first, &a);
    EXPECT_EQ(chain[1].first, &b);
}

TEST_F(PortMapTest, AbsentDevicesAndUnmetConditionsLeaveTheirRowsOut) {
    const PortMapRow map[] = {
        {0x7F, 0x7F, 0x00, Out, Mem, Probe::kOutA, 0, PortIf::Soldier},
        {0xA0, 0xA0, 0x00, Out, Psg, Probe::kOutA, 1},
        {0x90, 0x90, 0x00, Out, Pio, Probe::kOutB, 0},
    };
    // Two rows drop out for different reasons: 7FH has its device but not its condition, and A0H
    // has no device because psg is not given.
    ASSERT_TRUE(ConnectPortMap(bus, map, {.mem = &a, .pio = &b}));
    EXPECT_EQ(OutPorts(), (std::set<int>{0x90}));
    EXPECT_EQ(bus.GetOutWait(0xA0), 0u) << "no wait for a port left out";

    PortBus6 with;
    ASSERT_TRUE(with.Init(256));
    // The same map and devices with the condition met, on a fresh bus so that the earlier
    // attachments do not count.
    ASSERT_TRUE(ConnectPortMap(with, map, {.mem = &a, .pio = &b}, {.soldier = true}));
    EXPECT_EQ(with.GetBus()->OutChainLength(0x7F), 1);
}

TEST_F(PortMapTest, ABadRowRefusesTheWholeMap) {
    // A valid row with a wait of 1. It comes before the bad one in each map, so attaching row by
    // row until the error would leave a trace at port 1.
    const PortMapRow good = {0x01, 0x01, 0x00, Out, Pio, Probe::kOutA, 1};
    const struct {
        const char* what;
        PortMapRow row;
        int bus_ports;
    } cases[] = {
        {"handler beyond the table", {0x02, 0x02, 0x00, In, Pio, Probe::kInCount, 0}, 256},
        {"last before first", {0x03, 0x02, 0x00, Out, Pio, Probe::kOutA, 0}, 256},
        {"mirror bits inside the range", {0x00, 0x07, 0x04, Out, Pio, Probe::kOutA, 0}, 256},
        {"mirror bits in a row of an absent device", {0x04, 0x04, 0x04, Out, Psg, Probe::kOutA, 0}, 256},
        {"port beyond the bus", {0x00, 0x0A, 0x00, In, Pio, Probe::kInA, 0}, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PortBus6 small;
        // Ports run from 0 to c.bus_ports - 1. With 10 ports the good row at 1 fits, while a range
        // up to 0AH goes one too far.
        ASSERT_TRUE(small.Init(c.bus_ports));
        const PortMapRow map[] = {good, c.row};
        // Only pio is given, so the Psg row belongs to an absent device. Its mirror bit 04H is
        // already set in port 04H, and the map must be refused although the row would never be
        // attached.
        EXPECT_FALSE(ConnectPortMap(small, map, {.pio = &a}));
        for (int p = 0; p < c.bus_ports; p++) {
            EXPECT_EQ(small.GetBus()->InChainLength(p) + small.GetBus()->OutChainLength(p), 0) << p;
            // Waits are checked apart from the chains, since a refused map must not leave the good
            // row's wait behind either.
            EXPECT_EQ(small.GetOutWait(p), 0u) << p;
        }
    }
}

}  // namespace
