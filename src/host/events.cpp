// The host event queue: filled by the window (GUI thread), the joystick poller and
// PushEvent (any thread); emptied by WaitEvent on the GUI thread.
#include <QCoreApplication>
#include <QEventLoop>

#include <atomic>
#include <deque>
#include <mutex>

#include "host/window.h"

namespace {

std::mutex g_queue_lock;
std::deque<HostEvent> g_queue;
std::atomic<bool> g_wake_posted{false};
std::atomic<int> g_repeat_interval{0};

bool PopEvent(HostEvent& ev) {
    std::lock_guard<std::mutex> guard(g_queue_lock);
    if (g_queue.empty()) return false;
    ev = g_queue.front();
    g_queue.pop_front();
    return true;
}

}  // namespace

void QueueHostEvent(const HostEvent& ev) {
    {
        std::lock_guard<std::mutex> guard(g_queue_lock);
        g_queue.push_back(ev);
    }
    if (OnGuiThread()) return;  // WaitEvent looks at the queue after each pass of the loop
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || g_wake_posted.exchange(true)) return;
    // A posted call stays pending until the loop runs it, so no wake-up is lost between
    // WaitEvent's look at the queue and its sleep.
    QMetaObject::invokeMethod(
        app, [] { g_wake_posted = false; }, Qt::QueuedConnection);
}

void ClearHostEvents() {
    std::lock_guard<std::mutex> guard(g_queue_lock);
    g_queue.clear();
}

bool WaitEvent(HostEvent& ev) {
    if (!QCoreApplication::instance() || !OnGuiThread()) return false;
    for (;;) {
        if (PopEvent(ev)) return true;
        UpdateJoystickPolling();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

bool PushEvent(int kind, int payload) {
    HostEvent ev;
    switch (kind) {
    case EventQuit:
    case EventRestart:
    case EventDokoRestart:
    case EventReplayRestart:
    case EventMonitorLeave: break;
    case EventFpsUpdate: ev.count = payload; break;
    case EventDebugBreak: ev.pc = uint16_t(payload); break;
    default: return false;
    }
    ev.type = kind;
    QueueHostEvent(ev);
    return true;
}

void SetKeyRepeat(int interval_ms) { g_repeat_interval = interval_ms > 0 ? interval_ms : 0; }
int KeyRepeatInterval() { return g_repeat_interval; }
