#include "tape/fskhalves.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kHighPassHz = 150, kLowPassHz = 6000;
// The level histogram: bins of 1/8 decade from 1e-6 up to full scale and a little above.
constexpr int kBinsPerDecade = 8, kDecades = 7;
constexpr double kFloor = 1e-6;
// Loud parts: the level reached by the loudest 2 % of the recording.
constexpr double kLoudShare = 0.02;
// Below this share of the loud level the tape is silent.
constexpr double kQuietShare = 0.3;
// The trigger flips at this share of the local RMS level on the other side of zero.
constexpr double kHysteresisShare = 0.3;
// Anything quieter than this (about -74 dBFS) is never a signal.
constexpr double kAbsoluteQuiet = 2e-4;

}  // namespace

float FskLevelMeter::Filter::Step(float x) {
    const double y = x - x1 + hp_r * y1;
    x1 = x;
    y1 = y;
    z += lp_a * (y - z);
    return static_cast<float>(z);
}

double FskLevelMeter::Rms::Step(float v) {
    const double sq = double(v) * v;
    sum += sq - ring[at];
    ring[at] = static_cast<float>(sq);
    if (++at == ring.size()) at = 0;
    return std::sqrt(std::max(sum, 0.0) / double(ring.size()));
}

FskLevelMeter::Filter FskLevelMeter::MakeFilter(int rate) {
    Filter f;
    f.hp_r = std::exp(-2 * kPi * kHighPassHz / rate);
    const double lp_hz = std::min(kLowPassHz, 0.45 * rate);
    f.lp_a = 1 - std::exp(-2 * kPi * lp_hz / rate);
    return f;
}

FskLevelMeter::Rms FskLevelMeter::MakeRms(int rate) {
    // One cycle of the lower tone: the level is steady through either tone.
    Rms r;
    r.ring.assign(static_cast<size_t>(std::max(4, rate / 1200)), 0.0f);
    return r;
}

FskLevelMeter::FskLevelMeter(int rate)
    : filter_(MakeFilter(rate)), rms_(MakeRms(rate)), histogram_(kBinsPerDecade * kDecades + 1, 0) {}

void FskLevelMeter::Add(float sample) {
    const double rms = rms_.Step(filter_.Step(sample));
    int bin = 0;
    if (rms > kFloor) bin = std::min(int(histogram_.size()) - 1, int(std::log10(rms / kFloor) * kBinsPerDecade));
    ++histogram_[static_cast<size_t>(bin)];
    ++count_;
}

double FskLevelMeter::Level() const {
    const uint64_t loud = static_cast<uint64_t>(double(count_) * kLoudShare);
    uint64_t seen = 0;
    for (int bin = int(histogram_.size()) - 1; bin > 0; --bin) {
        seen += histogram_[static_cast<size_t>(bin)];
        if (seen > loud) return kFloor * std::pow(10.0, double(bin) / kBinsPerDecade);
    }
    return 0;
}

FskHalfFinder::FskHalfFinder(int rate, double level)
    : filter_(FskLevelMeter::MakeFilter(rate)),
      rms_(FskLevelMeter::MakeRms(rate)),
      quiet_below_(std::max(kAbsoluteQuiet, level * kQuietShare)) {}

void FskHalfFinder::Add(float sample) {
    const float v = filter_.Step(sample);
    const double rms = rms_.Step(v);
    const int64_t n = n_++;
    if ((v > 0) != (prev_ > 0)) {
        const float d = prev_ - v;
        last_zero_ = d != 0 ? double(n - 1) + prev_ / d : double(n);
    }
    prev_ = v;

    const bool quiet = rms < quiet_below_;
    if (quiet != quiet_) {
        if (quiet) {
            quiet_since_ = double(n);
        } else {
            halves_.push_back({quiet_since_, static_cast<float>(double(n) - quiet_since_), true});
        }
        quiet_ = quiet;
        state_ = 0;
        last_event_ = -1;
    }
    if (quiet) return;
    const double h = rms * kHysteresisShare;
    if (state_ != 1 && v > h) {
        Crossing(1);
    } else if (state_ != -1 && v < -h) {
        Crossing(-1);
    }
}

void FskHalfFinder::Crossing(int direction) {
    state_ = direction;
    if (last_event_ >= 0 && last_zero_ > last_event_)
        halves_.push_back({last_event_, static_cast<float>(last_zero_ - last_event_), false});
    last_event_ = last_zero_;
}

void FskHalfFinder::Finish() {
    if (quiet_ && double(n_) > quiet_since_)
        halves_.push_back({quiet_since_, static_cast<float>(double(n_) - quiet_since_), true});
    quiet_ = true;
    quiet_since_ = double(n_);
}
