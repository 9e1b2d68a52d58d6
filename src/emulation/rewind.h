// The states the emulation layer keeps to step back through: the newest last, the oldest
// dropped when either limit is reached.
#pragma once

#include <cstddef>
#include <deque>
#include <string>

class RewindBuffer {
public:
    // One state a second for the last minute, in at most 64 MB.
    static constexpr size_t kDefaultStates = 60;
    static constexpr size_t kDefaultBytes = 64u << 20;

    explicit RewindBuffer(size_t max_states = kDefaultStates, size_t max_bytes = kDefaultBytes)
        : max_states_(max_states), max_bytes_(max_bytes) {}

    void Push(std::string state);
    // The newest state, taken out; false when there is none.
    bool Pop(std::string& state);
    void Clear();

    size_t Count() const { return states_.size(); }
    size_t Bytes() const { return bytes_; }

private:
    size_t max_states_, max_bytes_;
    std::deque<std::string> states_;
    size_t bytes_ = 0;
};
