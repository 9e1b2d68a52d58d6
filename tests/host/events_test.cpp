/*
 * Checks both directions of the host window: Qt input and pushed events going into the HostEvent
 * queue, and HostScreen pixels coming out as the window's frame. Tests send Qt events or call
 * PushEvent, then take the queued events in order, mostly with Drain. Pump runs the Qt loop for a
 * while so that repeat timers and flips are handled. The queue, the screen and the key repeat
 * setting outlive a test, so the fixtures reset what their tests use.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

#include <algorithm>
#include <thread>
#include <vector>

#include "host/host.h"
#include "host/window.h"

namespace {

// Runs the event loop for at least the given time. A plain sleep would not do, since timers and
// flips are handled by the GUI thread's loop.
void Pump(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Every queued event up to a sentinel posted now.
std::vector<HostEvent> Drain() {
    // WaitEvent blocks on an empty queue, so the sentinel gives the loop a sure end; it is
    // consumed but not returned. A test that pushes EventReplayRestart itself would cut the result
    // short.
    EXPECT_TRUE(PushEvent(EventReplayRestart));
    std::vector<HostEvent> out;
    HostEvent ev;
    while (WaitEvent(ev) && ev.type != EventReplayRestart) out.push_back(ev);
    return out;
}

class EventsTest : public ::testing::Test {
protected:
    // Pumping first lets pending Qt events reach the queue, where the clear then removes them; in
    // the other order they could show up in the test.
    void SetUp() override {
        Pump(1);
        ClearHostEvents();
    }
};

TEST_F(EventsTest, PushEventAcceptsOnlyProgramKinds) {
    // Key, mouse and joystick kinds are refused from PushEvent, as are -1, 14 and 100. The empty
    // drain then shows that a refusal queues nothing.
    for (int kind : {-1, int(EventNone), int(EventKeyDown), int(EventMouseUp), int(EventJoyButtonUp), 14, 100})
        EXPECT_FALSE(PushEvent(kind, 5)) << kind;
    EXPECT_TRUE(Drain().empty());

    EXPECT_TRUE(PushEvent(EventQuit));
    EXPECT_TRUE(PushEvent(EventRestart, 77));
    EXPECT_TRUE(PushEvent(EventDokoRestart));
    EXPECT_TRUE(PushEvent(EventFpsUpdate, 58));
    EXPECT_TRUE(PushEvent(EventDebugBreak, 0x1234));
    EXPECT_TRUE(PushEvent(EventDebugBreak, 0x12345));  // pc keeps 16 bits
    auto evs = Drain();
    ASSERT_EQ(evs.size(), 6u);
    EXPECT_EQ(evs[0].type, EventQuit);
    EXPECT_EQ(evs[1].type, EventRestart);
    EXPECT_EQ(evs[1].count, 0);  // the payload is read only for kinds 12 and 13
    EXPECT_EQ(evs[2].type, EventDokoRestart);
    EXPECT_EQ(evs[3].type, EventFpsUpdate);
    EXPECT_EQ(evs[3].count, 58);
    EXPECT_EQ(evs[4].type, EventDebugBreak);
    EXPECT_EQ(evs[4].pc, 0x1234);
    EXPECT_EQ(evs[5].pc, 0x2345);
}

TEST_F(EventsTest, WaitEventWakesForAnotherThread) {
    std::thread poster([] {
        // The pause gives the main thread time to block in WaitEvent first, so the test covers
        // waking up as well as the order of 100 quick events.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        for (int i = 0; i < 100; ++i) PushEvent(EventFpsUpdate, i);
        PushEvent(EventDebugBreak, 0xBEEF);
    });
    HostEvent ev;
    int expected = 0;
    for (;;) {
        ASSERT_TRUE(WaitEvent(ev));
        if (ev.type == EventDebugBreak) break;
        ASSERT_EQ(ev.type, EventFpsUpdate);
        EXPECT_EQ(ev.count, expected++);
    }
    EXPECT_EQ(expected, 100);
    EXPECT_EQ(ev.pc, 0xBEEF);
    poster.join();
}

TEST_F(EventsTest, WaitEventFailsOffTheGuiThread) {
    // Starts as true so that false can only come from WaitEvent. A call that blocked off the GUI
    // thread would hang the join below.
    bool result = true;
    std::thread t([&] {
        HostEvent ev;
        result = WaitEvent(ev);
    });
    t.join();
    EXPECT_FALSE(result);
}

class WindowTest : public EventsTest {
protected:
    void SetUp() override {
        SetKeyRepeat(0);
        screen_ = SetVideoMode(320, 200, 16, false);
        ASSERT_NE(screen_, nullptr);
        window_ = HostWindow::Get(false);
        ASSERT_NE(window_, nullptr);
        // Runs last because making the window can itself cause events, which must be gone before
        // the test body.
        EventsTest::SetUp();
    }
    void TearDown() override { SetKeyRepeat(0); }

    void Key(QEvent::Type type, int key, Qt::KeyboardModifiers mods, const QString& text, bool autorep = false) {
        // No native codes are passed, so translation rests on the Qt key and modifiers. sendEvent
        // calls the window's handler before it returns, so the event can live on the stack.
        QKeyEvent e(type, key, mods, 0, 0, 0, text, autorep);
        QCoreApplication::sendEvent(window_, &e);
    }

    HostScreen* screen_ = nullptr;
    HostWindow* window_ = nullptr;
};

TEST_F(WindowTest, ClosingTheWindowGivesQuit) {
    window_->close();
    auto evs = Drain();
    ASSERT_EQ(evs.size(), 1u);
    EXPECT_EQ(evs[0].type, EventQuit);
    EXPECT_TRUE(window_->isVisible());  // the program decides whether to end
}

TEST_F(WindowTest, KeyEventsCarryCodeModifiersAndCharacter) {
    Key(QEvent::KeyPress, Qt::Key_At, Qt::ShiftModifier, "@");
    Key(QEvent::KeyPress, Qt::Key_At, Qt::ShiftModifier, "@", true);  // the system's repeat is dropped
    Key(QEvent::KeyRelease, Qt::Key_At, Qt::ShiftModifier, "@");
    Key(QEvent::KeyPress, Qt::Key_Equal, Qt::KeypadModifier, "=");
    auto evs = Drain();
    ASSERT_EQ(evs.size(), 3u);
    EXPECT_EQ(evs[0].type, EventKeyDown);
    EXPECT_EQ(evs[0].pressed, 1);
    // The key names the unshifted key and the character what was typed: '@' with Shift is the 2
    // key. No Shift press came before, so the modifier counts as the left one.
    EXPECT_EQ(evs[0].key, K_2);
    EXPECT_EQ(evs[0].mod, KeyModLShift);
    EXPECT_EQ(evs[0].unicode, u'@');
    EXPECT_EQ(evs[1].type, EventKeyUp);
    EXPECT_EQ(evs[1].pressed, 0);
    EXPECT_EQ(evs[1].key, K_2);
    EXPECT_EQ(evs[2].type, EventKeyDown);
    // A key without a code is still queued, so its character is not lost.
    EXPECT_EQ(evs[2].key, K_UNKNOWN);
    EXPECT_EQ(evs[2].unicode, u'=');
}

TEST_F(WindowTest, OwnKeyRepeatAfterDelay) {
    SetKeyRepeat(40);
    Key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    Pump(300);
    EXPECT_EQ(Drain().size(), 1u);  // still inside the 500 ms delay
    Pump(400);                      // 700 ms: the repeat has started
    Key(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, "a");
    auto evs = Drain();
    // Between 500 and 700 ms there is room for about five repeats at 40 ms. Asking for two and the
    // release leaves slack for a slow machine.
    ASSERT_GE(evs.size(), 3u);
    for (size_t i = 0; i + 1 < evs.size(); ++i) {
        EXPECT_EQ(evs[i].type, EventKeyDown);
        EXPECT_EQ(evs[i].key, K_A);
        EXPECT_EQ(evs[i].unicode, u'a');
    }
    EXPECT_EQ(evs.back().type, EventKeyUp);
    Pump(150);
    EXPECT_TRUE(Drain().empty());  // stopped by the release

    // Modifier keys do not repeat.
    Key(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier, "");
    Pump(700);
    EXPECT_EQ(Drain().size(), 1u);
    Key(QEvent::KeyRelease, Qt::Key_Shift, Qt::ShiftModifier, "");
}

TEST_F(WindowTest, MouseButtonsInScreenPixels) {
    window_->resize(640, 400);  // twice the screen size
    Pump(20);
    QRect t = window_->TargetRect();
    // The scale is exactly 2 with no border, so window point (100, 61) becomes (50, 30): 30.5 is
    // rounded down.
    ASSERT_EQ(t, QRect(0, 0, 640, 400));
    struct {
        Qt::MouseButton button;
        int expected;
    } buttons[] = {{Qt::LeftButton, 1}, {Qt::MiddleButton, 2}, {Qt::RightButton, 3}, {Qt::BackButton, 0}};
    for (const auto& b : buttons) {
        QMouseEvent down(QEvent::MouseButtonPress, QPointF(100, 61), QPointF(100, 61), b.button, b.button,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(window_, &down);
        QMouseEvent up(QEvent::MouseButtonRelease, QPointF(100, 61), QPointF(100, 61), b.button, Qt::NoButton,
                       Qt::NoModifier);
        QCoreApplication::sendEvent(window_, &up);
    }
    auto evs = Drain();
    // Four buttons give a press and a release each, with the presses at even indices. The back
    // button is queued too, as number 0.
    ASSERT_EQ(evs.size(), 8u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(evs[2 * i].type, EventMouseDown);
        EXPECT_EQ(evs[2 * i].pressed, 1);
        EXPECT_EQ(evs[2 * i + 1].type, EventMouseUp);
        EXPECT_EQ(evs[2 * i].button, buttons[i].expected);
        EXPECT_EQ(evs[2 * i].x, 50);
        EXPECT_EQ(evs[2 * i].y, 30);
    }
}

TEST_F(WindowTest, FlipFromAnotherThreadShowsTheFrame) {
    HostScreen* s = SetVideoMode(4, 2, 8, false);
    ASSERT_EQ(s, screen_);  // the same screen object every time
    const uint8_t pal[3 * 4] = {0, 0, 0, 0, 255, 0, 0, 0, 0, 0, 255, 0};
    EXPECT_TRUE(SetScreenPalette(s, HostPalette{3, pal}));
    s->pixels[0] = 1;
    s->pixels[s->pitch + 3] = 2;
    // The GUI thread waits in join, so a FlipScreen that needed the window to respond would hang
    // here. The window takes the frame over later, in Pump.
    std::thread t([s] { FlipScreen(s); });
    t.join();
    Pump(20);
    const QImage& f = window_->Frame();
    ASSERT_EQ(f.size(), QSize(4, 2));
    EXPECT_EQ(f.pixel(0, 0) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(f.pixel(3, 1) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(f.pixel(1, 0) & 0xFFFFFF, 0u);

    SetCaption(s, "HARUNOKI (PC-6001) Ver.1.01");
    // A null caption leaves the title as it was.
    SetCaption(s, nullptr);
    EXPECT_EQ(window_->windowTitle(), QString("HARUNOKI (PC-6001) Ver.1.01"));
}

// 16- and 24-bit screens reach the window as 32-bit pixels with the colours Qt's own
// conversion of those formats gives.
TEST_F(WindowTest, DeepScreensArriveAsThe32BitPixelsQtWouldMake) {
    for (int bpp : {16, 24}) {
        SCOPED_TRACE(bpp);
        HostScreen* s = SetVideoMode(7, 3, bpp, false);
        ASSERT_NE(s, nullptr);
        for (int i = 0; i < s->pitch * s->height; ++i) s->pixels[i] = static_cast<uint8_t>(i * 53 + 0x2F);
        FlipScreen(s);
        Pump(20);
        const QImage& f = window_->Frame();
        ASSERT_EQ(f.size(), QSize(7, 3));
        ASSERT_EQ(f.format(), QImage::Format_RGB32);
        const QImage qt = QImage(s->pixels, 7, 3, s->pitch, bpp == 16 ? QImage::Format_RGB16 : QImage::Format_BGR888)
                              .convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 7; ++x) EXPECT_EQ(f.pixel(x, y), qt.pixel(x, y)) << x << "," << y;
    }
}

// Flips convert only the rows that changed since the image they reuse was made, which may be
// two frames old: whatever the sequence, the window's frame is the last flipped buffer.
TEST_F(WindowTest, FrameIsTheLastFlipWhateverRowsChanged) {
    HostScreen* s = SetVideoMode(5, 4, 8, false);
    ASSERT_NE(s, nullptr);
    const uint8_t pal[4 * 4] = {0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0};
    ASSERT_TRUE(SetScreenPalette(s, HostPalette{4, pal}));
    const QRgb rgb[4] = {0xFF000000u, 0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
    auto set_row = [s](int y, uint8_t v) { std::fill_n(s->pixels + y * s->pitch, 5, v); };
    // Expected colours are read from the buffer as it stands now, so the call must come before the
    // next change to the pixels.
    auto expect_frame = [&](const char* step) {
        const QImage& f = window_->Frame();
        ASSERT_EQ(f.size(), QSize(5, 4)) << step;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x)
                EXPECT_EQ(f.pixel(x, y), rgb[s->pixels[y * s->pitch + x]]) << step << " at " << x << "," << y;
    };
    for (int y = 0; y < 4; ++y) set_row(y, 1);
    FlipScreen(s);
    Pump(20);
    expect_frame("first");
    set_row(2, 2);
    FlipScreen(s);
    Pump(20);
    expect_frame("one row changed");
    // The rows held 1,1,2,1 and become 3,1,1,1 for the first flip and 3,1,1,2 for the second, so
    // the window must end up with the changes of both.
    set_row(2, 1);  // back to what the image two frames ago showed
    set_row(0, 3);
    FlipScreen(s);
    set_row(3, 2);  // a second flip before the window took the first
    FlipScreen(s);
    Pump(20);
    expect_frame("two flips at once");
    FlipScreen(s);  // nothing changed
    Pump(20);
    expect_frame("unchanged");
    set_row(1, 0);
    FlipScreen(s);
    Pump(20);
    expect_frame("after an unchanged flip");
}

}  // namespace

TEST_F(WindowTest, DroppedLocalFilesAreQueuedInOrder) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile("/tmp/a game.p6t"), QUrl("https://example.invalid/x.d88"),
                  QUrl::fromLocalFile("/tmp/b.d88")});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window_, &enter);
    // Qt sends a drop only to a widget that accepted the drag; here the drop is sent directly, so
    // the acceptance is checked by itself.
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window_, &drop);
    auto evs = Drain();
    // The web address is skipped, so three URLs give two events. TakeDroppedFile hands out the
    // paths oldest first and an empty string when none is left.
    ASSERT_EQ(evs.size(), 2u);
    EXPECT_EQ(evs[0].type, EventFileDrop);
    EXPECT_EQ(TakeDroppedFile(), "/tmp/a game.p6t");
    EXPECT_EQ(TakeDroppedFile(), "/tmp/b.d88");
    EXPECT_EQ(TakeDroppedFile(), "");
}
