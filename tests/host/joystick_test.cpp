// Host joysticks through the reader, with SDL's virtual joysticks standing in for pads:
// a plain joystick and a game controller each give the P6 joystick byte.
#include <SDL.h>
#include <gtest/gtest.h>

#include "host/host.h"
#include "host/joyhost.h"
#include "peripherals/joy6.h"

namespace {

class VirtualJoystickTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(HostInit()); }
    void TearDown() override {
        if (pad_) SDL_JoystickClose(pad_);
        if (index_ >= 0) SDL_JoystickDetachVirtual(index_);
        HostCleanup();
    }
    // Attaches a virtual device and opens our own handle to drive it; false where this SDL
    // has no virtual joystick driver.
    bool Attach(SDL_JoystickType type, int axes, int buttons) {
        index_ = SDL_JoystickAttachVirtual(type, axes, buttons, 0);
        if (index_ < 0) return false;
        pad_ = SDL_JoystickOpen(index_);
        return pad_ != nullptr;
    }
    void Set(int axis0, int axis1, std::initializer_list<int> pressed_buttons, int buttons) {
        SDL_JoystickSetVirtualAxis(pad_, 0, static_cast<Sint16>(axis0));
        SDL_JoystickSetVirtualAxis(pad_, 1, static_cast<Sint16>(axis1));
        for (int b = 0; b < buttons; ++b) SDL_JoystickSetVirtualButton(pad_, b, 0);
        for (int b : pressed_buttons) SDL_JoystickSetVirtualButton(pad_, b, 1);
        SDL_JoystickUpdate();
        SDL_GameControllerUpdate();
    }

    int index_ = -1;
    SDL_Joystick* pad_ = nullptr;
};

TEST_F(VirtualJoystickTest, JoystickGivesTheP6Byte) {
    if (!Attach(SDL_JOYSTICK_TYPE_UNKNOWN, 2, 4)) GTEST_SKIP() << "no virtual joysticks: " << SDL_GetError();
    HostJoyAdapter host;
    JOY6 joy(&host);
    joy.Init();
    ASSERT_EQ(joy.GetID(0), index_);
    struct Case {
        int x, y;
        std::initializer_list<int> buttons;
        BYTE expected;  // active low: 0 up, 1 down, 2 left, 3 right, 4-7 buttons 1-4
    } cases[] = {
        {0, 0, {}, 0xFF},
        {-32768, 0, {}, 0xFB},           // left
        {32767, 0, {}, 0xF7},            // right
        {0, -32768, {}, 0xFE},           // up
        {0, 32767, {0}, 0xED},           // down, button 1
        {-32768, -32768, {1, 3}, 0x5A},  // up-left, buttons 2 and 4
        {8000, -8000, {}, 0xFF},         // inside the dead zone
    };
    for (const Case& c : cases) {
        Set(c.x, c.y, c.buttons, 4);
        EXPECT_EQ(joy.ReadHostJoy(0), c.expected) << c.x << "," << c.y;
    }
    EXPECT_EQ(joy.ReadHostJoy(1), 0xFF);  // no second joystick
}

TEST_F(VirtualJoystickTest, GameControllerUsesItsStickAndFirstButtons) {
    if (!Attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX))
        GTEST_SKIP() << "no virtual joysticks: " << SDL_GetError();
    HostJoyAdapter host;
    JOY6 joy(&host);
    joy.Init();
    Set(32767, 0, {SDL_CONTROLLER_BUTTON_A}, SDL_CONTROLLER_BUTTON_MAX);
    EXPECT_EQ(joy.ReadHostJoy(0), 0xE7);  // right, button 1
    Set(0, 0, {SDL_CONTROLLER_BUTTON_DPAD_UP, SDL_CONTROLLER_BUTTON_B}, SDL_CONTROLLER_BUTTON_MAX);
    EXPECT_EQ(joy.ReadHostJoy(0), 0xDE);  // d-pad up, button 2
}

}  // namespace
