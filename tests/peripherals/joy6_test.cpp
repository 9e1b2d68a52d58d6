/*
 * Checks how JOY6 turns host joystick state into one byte per slot and when it opens and closes
 * the host's joysticks. FakeHost plays the host: a test sets axes and buttons in its sticks, and
 * Open and Close move each stick's open count. The host is built before the JOY6 that points to
 * it, so it outlives it.
 */
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "peripherals/joy6.h"

namespace {

struct FakeStick {
    int axis[2] = {0, 0};
    std::vector<bool> buttons = std::vector<bool>(6, false);
    bool openable = true;
    int open = 0;  // handles handed out and not closed
};

class FakeHost : public IJoyHost {
public:
    explicit FakeHost(int n) : sticks(n) {}
    int Count() override { return static_cast<int>(sticks.size()); }
    bool IsOpen(int index) override { return sticks.at(index).open > 0; }
    // The handle is the address of the element in sticks, so the vector must not be resized while
    // a handle is in use. A stick that cannot be opened gives nullptr and keeps its count.
    Handle Open(int index) override {
        opens++;
        FakeStick& s = sticks.at(index);
        if (!s.openable) return nullptr;
        s.open++;
        return &s;
    }
    void Close(Handle joy) override { static_cast<FakeStick*>(joy)->open--; }
    int ButtonCount(Handle joy) override { return static_cast<int>(static_cast<FakeStick*>(joy)->buttons.size()); }
    int Axis(Handle joy, int axis) override { return static_cast<FakeStick*>(joy)->axis[axis & 1]; }
    bool Button(Handle joy, int button) override { return static_cast<FakeStick*>(joy)->buttons.at(button); }
    std::vector<FakeStick> sticks;
    int opens = 0;
};

TEST(Joy6, DirectionsButtonsAndDeadZone) {
    FakeHost host(1);
    JOY6 joy(&host);
    joy.Init();
    EXPECT_EQ(joy.GetID(0), 0);
    EXPECT_EQ(joy.GetID(1), -1) << "no second joystick";
    FakeStick& s = host.sticks[0];
    struct Case {
        int x, y;
        std::vector<int> pressed;
        BYTE expect;
    };
    // A low bit means active: bits 0 to 3 are up, down, left and right, bits 4 to 7 the first four
    // buttons. For -16385, 16384 left clears bit 2 and down clears bit 1, so FF becomes F9.
    const Case cases[] = {
        {0, 0, {}, 0xFF},          {-32768, -32768, {}, 0xFA},  // up-left
        {32767, 32767, {}, 0xF5},                               // down-right
        {-16384, 16383, {}, 0xFF},                              // on the edge of the dead zone
        {-16385, 16384, {}, 0xF9},                              // just outside: left and down
        {0, 0, {0}, 0xEF},         {0, 0, {0, 1, 2, 3}, 0x0F},
        {0, 0, {4, 5}, 0xFF},  // buttons beyond the fourth are not read
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
        s.axis[0] = c.x;
        s.axis[1] = c.y;
        for (size_t b = 0; b < s.buttons.size(); b++) s.buttons[b] = false;
        for (int b : c.pressed) s.buttons[b] = true;
        EXPECT_EQ(joy.ReadHostJoy(0), c.expect);
    }
    // Slot 1 has no joystick and 2 and -1 are no slots; all read as nothing pressed.
    EXPECT_EQ(joy.ReadHostJoy(1), 0xFF);
    EXPECT_EQ(joy.ReadHostJoy(2), 0xFF);
    EXPECT_EQ(joy.ReadHostJoy(-1), 0xFF);
}

TEST(Joy6, ConnectRules) {
    FakeHost host(3);
    host.sticks[2].openable = false;
    JOY6 joy(&host);
    joy.Init();
    EXPECT_EQ(joy.GetID(0), 0);
    EXPECT_EQ(joy.GetID(1), 1);

    EXPECT_FALSE(joy.Connect(2, 0));
    EXPECT_EQ(joy.GetID(2), -1);
    // The slot comes first, the joystick second. An index the host does not have leaves the slot
    // as it was, while a failed open below empties it.
    EXPECT_FALSE(joy.Connect(0, 5)) << "no such joystick";
    EXPECT_EQ(joy.GetID(0), 0) << "unchanged";
    EXPECT_FALSE(joy.Connect(1, 2)) << "cannot be opened";
    EXPECT_EQ(joy.GetID(1), -1);
    EXPECT_TRUE(joy.Connect(1, 0)) << "both slots on one joystick";
    EXPECT_EQ(host.sticks[0].open, 1) << "opened once";
    EXPECT_FALSE(joy.Connect(0, -1));
    EXPECT_EQ(joy.GetID(0), -1);
    EXPECT_EQ(joy.ReadHostJoy(0), 0xFF);

    // Slot 1 still holds stick 0 here, so without the closing its count would not come back to 1.
    joy.Init();  // closes everything first
    EXPECT_EQ(host.sticks[0].open, 1);
    EXPECT_EQ(host.sticks[1].open, 1);

    JOY6 none(nullptr);
    none.Init();
    EXPECT_EQ(none.GetID(0), -1);
    EXPECT_EQ(none.ReadHostJoy(0), 0xFF);
}

TEST(Joy6, DestructorClosesTheJoysticks) {
    FakeHost host(2);
    {
        JOY6 joy(&host);
        joy.Init();
    }
    EXPECT_EQ(host.sticks[0].open, 0);
    EXPECT_EQ(host.sticks[1].open, 0);
}

}  // namespace
