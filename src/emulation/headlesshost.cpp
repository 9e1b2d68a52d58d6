/*
 * Stands in for a window system by keeping in memory what a real host would show or deliver.
 * PushEvent and InjectEvent feed one queue, which WaitEvent drains in order. lock_ guards the
 * queue, caption, messages, answers, flip count and timer list, but not the screen surface. Each
 * timer has its own thread and lock, and no thread holds that lock together with lock_.
 */
#include "emulation/headlesshost.h"

#include <atomic>
#include <chrono>

// stop is read and written under lock; wake cuts a wait short once stop is set.
struct HeadlessHost::Timer {
    std::mutex lock;
    std::condition_variable wake;
    bool stop = false;
    std::thread thread;
};

HeadlessHost::HeadlessHost() = default;

// The list is taken out under lock_ but joined after its release, so a callback that is just
// queueing an event can still get lock_ and finish.
HeadlessHost::~HeadlessHost() {
    std::vector<std::unique_ptr<Timer>> timers;
    {
        std::lock_guard<std::mutex> guard(lock_);
        timers.swap(timers_);
    }
    for (auto& t : timers) {
        {
            std::lock_guard<std::mutex> guard(t->lock);
            t->stop = true;
        }
        t->wake.notify_all();
        t->thread.join();
    }
}

// Blocks without a time limit until an event is queued, so the result is never false.
bool HeadlessHost::WaitEvent(HostEvent& event) {
    std::unique_lock<std::mutex> guard(lock_);
    queued_.wait(guard, [this] { return !events_.empty(); });
    event = events_.front();
    events_.pop_front();
    return true;
}

void HeadlessHost::InjectEvent(const HostEvent& event) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        events_.push_back(event);
    }
    queued_.notify_one();
}

bool HeadlessHost::PushEvent(int kind, int payload) {
    // EventMonitorLeave is tested by itself because the range check alone would not let it
    // through.
    if ((kind < EventQuit || kind > EventDebugBreak) && kind != EventMonitorLeave) return false;
    HostEvent event;
    event.type = kind;
    if (kind == EventFpsUpdate) event.count = payload;
    if (kind == EventDebugBreak) event.pc = static_cast<uint16_t>(payload);
    InjectEvent(event);
    return true;
}

void HeadlessHost::SetCaption(const std::string& text) {
    std::lock_guard<std::mutex> guard(lock_);
    caption_ = text;
}

std::string HeadlessHost::Caption() const {
    std::lock_guard<std::mutex> guard(lock_);
    return caption_;
}

void HeadlessHost::ScriptAnswers(std::vector<int> answers) {
    std::lock_guard<std::mutex> guard(lock_);
    answers_ = std::move(answers);
    next_answer_ = 0;
}

int HeadlessHost::ShowMessage(const std::string& text, const std::string& title, int) {
    std::lock_guard<std::mutex> guard(lock_);
    messages_.push_back(title + ": " + text);
    // With answers {1, 2} the first two boxes return 1 and 2, and the third returns
    // MsgResultCancel.
    return next_answer_ < answers_.size() ? answers_[next_answer_++] : MsgResultCancel;
}

std::vector<std::string> HeadlessHost::Messages() const {
    std::lock_guard<std::mutex> guard(lock_);
    return messages_;
}

HostTimerId HeadlessHost::AddTimer(uint32_t interval_ms, HostTimerCallback callback, void* user) {
    if (!callback || interval_ms == 0) return nullptr;
    auto timer = std::make_unique<Timer>();
    Timer* t = timer.get();
    // The thread uses the raw pointer; this holds because a Timer is freed only after its thread
    // has been joined.
    t->thread = std::thread([t, interval_ms, callback, user] {
        uint32_t interval = interval_ms;
        std::unique_lock<std::mutex> guard(t->lock);
        while (!t->stop && interval != 0) {
            // True means stop was set; false means the interval ran out and the callback is due.
            if (t->wake.wait_for(guard, std::chrono::milliseconds(interval), [t] { return t->stop; })) break;
            // The callback runs unlocked, so stop can be set meanwhile. Its result is the next
            // interval, and 0 ends the thread.
            guard.unlock();
            interval = callback(interval, user);
            guard.lock();
        }
    });
    std::lock_guard<std::mutex> guard(lock_);
    timers_.push_back(std::move(timer));
    return t;
}

// The join waits for a callback in progress, so call this from another thread than the timer's
// own. An id no longer in the list gives false.
bool HeadlessHost::RemoveTimer(HostTimerId id) {
    std::unique_ptr<Timer> timer;
    {
        std::lock_guard<std::mutex> guard(lock_);
        for (auto it = timers_.begin(); it != timers_.end(); ++it) {
            if (it->get() == id) {
                timer = std::move(*it);
                timers_.erase(it);
                break;
            }
        }
    }
    if (!timer) return false;
    {
        std::lock_guard<std::mutex> guard(timer->lock);
        timer->stop = true;
    }
    timer->wake.notify_all();
    timer->thread.join();
    return true;
}

VSurface* HeadlessHost::SetVideoMode(int width, int height, int bpp, bool) {
    return screen_.InitSurface(width, height, bpp) ? &screen_ : nullptr;
}

bool HeadlessHost::SetScreenPalette(const PaletteEntry* colors, int count) {
    return screen_.SetPalette(colors, count) && count <= 256;
}

void HeadlessHost::ClearScreen() { screen_.Fill(0, nullptr); }

void HeadlessHost::FlipScreen() {
    std::lock_guard<std::mutex> guard(lock_);
    ++flips_;
}

int HeadlessHost::Flips() const {
    std::lock_guard<std::mutex> guard(lock_);
    return flips_;
}

bool HeadlessHost::AudioOpen(void*, HostAudioCallback callback, int rate, int samples) {
    // Only the arguments are checked; the callback is not kept, so it is never called.
    return callback && rate > 0 && samples > 0;
}
