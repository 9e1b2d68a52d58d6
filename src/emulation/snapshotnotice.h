// What became of the last F12 snapshot, handed from the emulation thread (which writes it)
// to the main thread (which tells the user): a failure in a message box, a success on
// stderr and in the window caption for a few seconds.
#pragma once

#include <mutex>
#include <string>

class IHost;
class SCR6;

class SnapshotNotice {
public:
    static constexpr int CaptionUpdates = 3;  // caption refreshes (one a second) showing a success

    // Emulation thread: writes the snapshot into folder and keeps the outcome for Show.
    bool Take(SCR6& screen, const std::string& folder);
    // Main thread: reports an outcome Take left, once.
    void Show(IHost& host);
    // Main thread: the caption, with the last success appended while it is recent.
    std::string Decorate(const std::string& caption);

private:
    std::mutex lock_;
    bool pending_ = false;
    bool ok_ = false;
    std::string text_;

    std::string caption_;       // the last caption Decorate was given
    std::string caption_note_;  // appended to it
    int caption_updates_ = 0;
};
