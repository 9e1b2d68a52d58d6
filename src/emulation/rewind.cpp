/*
 * A deque with a running byte total: Push adds at the back and trims the front, Pop moves the back
 * out.
 */
#include "emulation/rewind.h"

#include <utility>

void RewindBuffer::Push(std::string state) {
    // An oversized state is refused here, or trimming would empty the whole history.
    if (state.size() > max_bytes_ || max_states_ == 0) return;
    bytes_ += state.size();
    states_.push_back(std::move(state));
    while (states_.size() > max_states_ || bytes_ > max_bytes_) {
        bytes_ -= states_.front().size();
        states_.pop_front();
    }
}

bool RewindBuffer::Pop(std::string& state) {
    if (states_.empty()) return false;
    state = std::move(states_.back());
    states_.pop_back();
    bytes_ -= state.size();
    return true;
}

void RewindBuffer::Clear() {
    states_.clear();
    bytes_ = 0;
}
