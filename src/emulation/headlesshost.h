// A host without window, sound card or toolkit: for the headless runner and the tests.
// Events are queued in memory; message boxes answer from a script; timers run on a thread.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/hostif.h"
#include "video/vsurface.h"

class HeadlessHost : public IHost {
public:
    HeadlessHost();
    ~HeadlessHost() override;

    bool WaitEvent(HostEvent& event) override;
    bool PushEvent(int kind, int payload = 0) override;
    // Queues any event as if the window system had delivered it.
    void InjectEvent(const HostEvent& event);

    void SetCaption(const std::string& text) override;
    std::string Caption() const;

    // Answers in order; when none is left the box counts as cancelled. Every box shown
    // is recorded as "title: text".
    void ScriptAnswers(std::vector<int> answers);
    int ShowMessage(const std::string& text, const std::string& title, int type) override;
    std::vector<std::string> Messages() const;

    HostTimerId AddTimer(uint32_t interval_ms, HostTimerCallback callback, void* user) override;
    bool RemoveTimer(HostTimerId id) override;

    VSurface* SetVideoMode(int width, int height, int bpp, bool fullscreen) override;
    bool SetScreenPalette(const PaletteEntry* colors, int count) override;
    void ClearScreen() override;
    void FlipScreen() override;
    void ShowMouseCursor(bool) override {}
    void SetWindowIcon(int) override {}
    int Flips() const;
    // The screen as last presented.
    const VSurface& Screen() const { return screen_; }

    bool AudioOpen(void* user, HostAudioCallback callback, int rate, int samples) override;
    void AudioClose() override {}
    void AudioStart() override {}
    void AudioStop() override {}

private:
    struct Timer;

    mutable std::mutex lock_;
    std::condition_variable queued_;
    std::deque<HostEvent> events_;
    std::string caption_;
    std::vector<int> answers_;
    size_t next_answer_ = 0;
    std::vector<std::string> messages_;
    std::vector<std::unique_ptr<Timer>> timers_;
    int flips_ = 0;
    VSurface screen_;
};
