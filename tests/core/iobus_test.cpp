/*
 * Checks how PortBus6 routes port reads and writes to attached devices. A connection table binds a
 * port and direction to an index in a device's handler tables; Connect adds those handlers to the
 * port's chain, and In or Out runs the chain. The FakeDev handlers append their calls to the
 * shared g_log, so tests can compare call order and port values as well as results. The fixture
 * clears that log and sets up 256 ports, while the tests outside it build their own bus.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/error.h"
#include "core/iobus.h"

namespace {

// Call log shared by the fake devices: "<name>:<handler>:<port>[=<data>]".
std::vector<std::string> g_log;

// Data is appended unless it is negative, so a read entry has no "=" part while a write of 0 still
// logs "=0".
std::string Entry(const char* name, const char* handler, int port, int data = -1) {
    std::string s = std::string(name) + ":" + handler + ":" + std::to_string(port);
    if (data >= 0) s += "=" + std::to_string(data);
    return s;
}

// A device with two input handlers and one output handler, declared the way real devices
// declare theirs.
class FakeDev : public P6DEVICE, public Device {
public:
    FakeDev(const char* name, BYTE answer_a, BYTE answer_b)
        : P6DEVICE(nullptr, MakeDeviceID("FAKE"), nullptr),
          Device(MakeDeviceID("FAKE")),
          name(name),
          a(answer_a),
          b(answer_b) {}
    const PortDescriptor* GetDescriptor() const override { return &descriptor; }

private:
    BYTE InA(int port) {
        g_log.push_back(Entry(name, "InA", port));
        return a;
    }
    BYTE InB(int port) {
        g_log.push_back(Entry(name, "InB", port));
        return b;
    }
    void Out(int port, BYTE data) { g_log.push_back(Entry(name, "Out", port, data)); }

    const char* name;
    BYTE a, b;

    static const InFuncPtr indef[];
    static const OutFuncPtr outdef[];
    static const PortDescriptor descriptor;
};

// The position in this table is the index a connection row refers to: 0 answers with a, 1 with b.
const Device::InFuncPtr FakeDev::indef[] = {InPort<&FakeDev::InA>, InPort<&FakeDev::InB>};
const Device::OutFuncPtr FakeDev::outdef[] = {OutPort<&FakeDev::Out>};
const PortDescriptor FakeDev::descriptor = {indef, outdef};

// A handler inherited from a chip core that is not itself a Device.
class ChipCore {
public:
    BYTE ReadReg(int) { return 0x5A; }
};
class ChipDev : public ChipCore, public Device {
public:
    ChipDev() : Device(MakeDeviceID("CHIP")) {}
    const PortDescriptor* GetDescriptor() const override { return &descriptor; }
    static const InFuncPtr indef[];
    static const PortDescriptor descriptor;
};
// ReadReg belongs to a class without a Device base, so InPortOf is also given ChipDev, the class
// through which the handler is reached.
const Device::InFuncPtr ChipDev::indef[] = {InPortOf<ChipDev, &ChipCore::ReadReg>};
const PortDescriptor ChipDev::descriptor = {indef, {}};

// Connection tables as a machine declares them.
const IOBus::Connector c_shared_in[] = {{0xF3, IOBus::portin, 0}, {0, 0, 0}};
// A row holds port, direction and handler index, and a row of zeros ends the table. This one
// differs from c_shared_in in the index, so the same port reaches InB instead of InA.
const IOBus::Connector c_shared_in_b[] = {{0xF3, IOBus::portin, 1}, {0, 0, 0}};
const IOBus::Connector c_latch[] = {{0xB0, IOBus::portout, 0}, {0, 0, 0}};
const IOBus::Connector c_psg[] = {{0xA2, IOBus::portin, 1}, {0xA0, IOBus::portout, 0}, {0, 0, 0}};

class IOBusTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_log.clear();
        ASSERT_TRUE(bus.Init(256));
    }
    PortBus6 bus;
};

TEST_F(IOBusTest, UnconnectedPortReadsFFAndIgnoresWrites) {
    EXPECT_EQ(bus.In(0x10), 0xFF);
    bus.Out(0x10, 0x12);
    EXPECT_EQ(bus.GetBus()->InChainLength(0x10), 0);
    EXPECT_EQ(bus.GetBus()->OutChainLength(0x10), 0);
    // A bus on which Init was not called must behave like an unconnected port, not touch a missing
    // chain.
    PortBus6 uninitialised;
    EXPECT_EQ(uninitialised.In(0x10), 0xFF);
    uninitialised.Out(0x10, 0);
}

TEST_F(IOBusTest, SharedInputIsTheAndOfAllAnswers) {
    FakeDev intr("intr", 0xE5, 0xFF), mem("mem", 0x00, 0x9F);
    ASSERT_TRUE(bus.Connect(&intr, c_shared_in));   // answers 0xE5
    ASSERT_TRUE(bus.Connect(&mem, c_shared_in_b));  // answers 0x9F
    // 0xE5 & 0x9F is 0x85, a value neither device gives alone, so the result shows that both
    // answers were combined.
    EXPECT_EQ(bus.In(0xF3), 0xE5 & 0x9F);
    EXPECT_EQ(g_log, (std::vector<std::string>{"intr:InA:243", "mem:InB:243"}));
}

TEST_F(IOBusTest, EveryWriterSeesTheWriteFirstAttachedFirst) {
    FakeDev a("a", 0, 0), b("b", 0, 0), c("c", 0, 0);
    ASSERT_TRUE(bus.Connect(&a, c_latch));
    ASSERT_TRUE(bus.Connect(&b, c_latch));
    ASSERT_TRUE(bus.Connect(&c, c_latch));
    // With a attached first, b goes after it, and c then goes between a and b, which gives the
    // order a, c, b.
    bus.Out(0xB0, 0x08);
    // Later attachments go right after the first one.
    EXPECT_EQ(g_log, (std::vector<std::string>{"a:Out:176=8", "c:Out:176=8", "b:Out:176=8"}));
    EXPECT_EQ(bus.GetBus()->OutChainLength(0xB0), 3);
}

TEST_F(IOBusTest, SameDeviceConnectedTwiceKeepsBothTables) {
    FakeDev mem("mem", 0xF0, 0x0F);
    const IOBus::Connector c_cart[] = {{0x7F, IOBus::portout, 0}, {0, 0, 0}};
    ASSERT_TRUE(bus.Connect(&mem, c_shared_in));
    ASSERT_TRUE(bus.Connect(&mem, c_shared_in_b));
    ASSERT_TRUE(bus.Connect(&mem, c_cart));
    // 0xF0 & 0x0F is 0, so both handlers of the one device took part; a second Connect that
    // replaced the first would give 0x0F.
    EXPECT_EQ(bus.In(0xF3), 0x00);
    bus.Out(0x7F, 3);
    EXPECT_EQ(g_log, (std::vector<std::string>{"mem:InA:243", "mem:InB:243", "mem:Out:127=3"}));
}

TEST_F(IOBusTest, DispatchUsesTheLowByteAndPassesTheFullPort) {
    FakeDev psg("psg", 0x00, 0x42);
    ASSERT_TRUE(bus.Connect(&psg, c_psg));
    bus.SetInWait(0xA2, 1);
    bus.SetOutWait(0xA0, 1);
    int clocks = 10;
    // 0x1A2 selects port 0xA2 by its low byte, but the handler receives the full value, logged as
    // 418. Likewise 0x7FA0 reaches 0xA0 and is logged as 32672.
    EXPECT_EQ(bus.In(0x1A2, &clocks), 0x42);
    bus.Out(0x7FA0, 0x07, &clocks);
    bus.Out(0xA0, 0x07);  // no counter: no wait added anywhere
    // 10 plus one input wait and one output wait; the write without a counter leaves it unchanged.
    EXPECT_EQ(clocks, 12);
    EXPECT_EQ(bus.In(0xA3, &clocks), 0xFF);  // no wait on A3
    EXPECT_EQ(clocks, 12);
    EXPECT_EQ(g_log, (std::vector<std::string>{"psg:InB:418", "psg:Out:32672=7", "psg:Out:160=7"}));
}

TEST_F(IOBusTest, InheritedHandlerAndDirectionsThatAreSkipped) {
    ChipDev chip;
    // Directions 3 and 4 are passed over before their handler index is checked: 7 and 9 lie
    // outside the device's tables, yet Connect succeeds.
    const IOBus::Connector table[] = {{0x40, IOBus::portin, 0}, {0x41, 3, 7}, {0x42, 4, 9}, {0, 0, 0}};
    ASSERT_TRUE(bus.Connect(&chip, table));
    EXPECT_EQ(bus.In(0x40), 0x5A);
    EXPECT_EQ(bus.GetBus()->InChainLength(0x41) + bus.GetBus()->OutChainLength(0x42), 0);
}

TEST(IOBusSubBus, RowsOutsideTheBusOrTheHandlerTableFailWithoutAttaching) {
    g_log.clear();
    PortBus6 sub;
    ASSERT_TRUE(sub.Init(10));
    FakeDev pio("pio", 0x11, 0x22);
    // The first row is valid; the failing row must keep it from being attached too.
    const IOBus::Connector beyond[] = {{0x00, IOBus::portin, 0}, {10, IOBus::portin, 0}, {0, 0, 0}};
    // Port 3 exists here, but output index 1 is past the single entry of outdef.
    const IOBus::Connector bad_index[] = {{0x00, IOBus::portin, 0}, {0x03, IOBus::portout, 1}, {0, 0, 0}};
    const IOBus::Connector negative[] = {{-1, IOBus::portout, 0}, {0, 0, 0}};
    EXPECT_FALSE(sub.Connect(&pio, beyond));
    EXPECT_FALSE(sub.Connect(&pio, bad_index));
    EXPECT_FALSE(sub.Connect(&pio, negative));
    EXPECT_FALSE(sub.Connect(nullptr, beyond));
    // Two of the failed tables began with a valid row for port 0, so an empty chain there shows
    // that nothing was attached before the failure.
    EXPECT_EQ(sub.GetBus()->InChainLength(0), 0);

    const IOBus::Connector ok[] = {{0x00, IOBus::portin, 0}, {0x03, IOBus::portin, 1}, {0, 0, 0}};
    ASSERT_TRUE(sub.Connect(&pio, ok));
    EXPECT_EQ(sub.In(0x03), 0x22);
    EXPECT_EQ(sub.In(0x0A), 0xFF);  // beyond the 10 ports
    EXPECT_EQ(sub.In(0xFF), 0xFF);
    EXPECT_EQ(sub.In(0x100), 0x11);  // low byte 0
    sub.Out(0x0A, 1);
    sub.Out(0xFF, 1);
}

TEST(IOBusInit, BadPortCountSetsError8) {
    // 256 ports are accepted elsewhere in these tests, so 257 is the first count above the range.
    for (int n : {0, -1, 257}) {
        Error::SetError(Error::ErrNone);
        PortBus6 bus;
        EXPECT_FALSE(bus.Init(n)) << n;
        EXPECT_EQ(Error::GetError(), Error::ErrInit) << n;
    }
}

TEST(IOBusInit, ReinitialisingClearsChainsAndWaits) {
    PortBus6 bus;
    ASSERT_TRUE(bus.Init(256));
    FakeDev d("d", 0x12, 0x34);
    ASSERT_TRUE(bus.Connect(&d, c_psg));
    bus.SetInWait(0xA2, 3);
    // A second Init must drop both the attached handlers and the wait of 3; otherwise the read
    // would answer 0x34 and the counter would reach 3.
    ASSERT_TRUE(bus.Init(256));
    int clocks = 0;
    EXPECT_EQ(bus.In(0xA2, &clocks), 0xFF);
    EXPECT_EQ(clocks, 0);
}

TEST(DeviceID, FourCharactersInReadingOrder) {
    const DeviceID id = MakeDeviceID("CPU1");
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&id);
    // The bytes are checked in memory order, so the first character has to be at the lowest
    // address whatever number the id forms.
    EXPECT_EQ(bytes[0], 'C');
    EXPECT_EQ(bytes[3], '1');
    EXPECT_EQ(DeviceIDString(id), "CPU1");
    FakeDev d("d", 0, 0);
    // FakeDev hands the same id to both of its bases, and it must come back the same through the
    // interface pointer and by value.
    EXPECT_EQ(*static_cast<IDevice&>(d).GetID(), MakeDeviceID("FAKE"));
    EXPECT_EQ(d.GetDevID(), MakeDeviceID("FAKE"));
    EXPECT_EQ(*IOBus::dummy.GetID(), 0u);
}

}  // namespace
