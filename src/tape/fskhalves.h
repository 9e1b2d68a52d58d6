// The first stage of reading a cassette signal: the samples of one channel become the lengths
// of its half cycles (time between zero crossings) and the stretches of silence between them.
// A high-pass removes DC offset and hum, a light low-pass some hiss; the crossings pass a
// Schmitt trigger whose hysteresis follows the local level, so noise near zero adds no cycles,
// and either polarity gives the same halves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct FskHalf {
    double at;   // sample position where it starts
    float len;   // its length in samples
    bool quiet;  // a stretch without signal rather than a half cycle
};

// The level of a channel's loud parts, measured over the whole recording first, so that the
// silence threshold does not depend on where a tape is quiet.
class FskLevelMeter {
public:
    explicit FskLevelMeter(int rate);
    void Add(float sample);
    // The level (RMS) of the loud parts; 0 when nothing was heard.
    double Level() const;

private:
    friend class FskHalfFinder;
    struct Filter {
        double hp_r, lp_a;
        double x1 = 0, y1 = 0, z = 0;
        float Step(float x);
    };
    struct Rms {
        std::vector<float> ring;
        size_t at = 0;
        double sum = 0;
        double Step(float v);
    };
    static Filter MakeFilter(int rate);
    static Rms MakeRms(int rate);

    Filter filter_;
    Rms rms_;
    std::vector<uint64_t> histogram_;
    uint64_t count_ = 0;
};

class FskHalfFinder {
public:
    // level: FskLevelMeter::Level() of the same channel.
    FskHalfFinder(int rate, double level);
    void Add(float sample);
    // Closes a stretch of silence still open at the end.
    void Finish();
    std::vector<FskHalf>& Halves() { return halves_; }

private:
    void Crossing(int direction);

    FskLevelMeter::Filter filter_;
    FskLevelMeter::Rms rms_;
    double quiet_below_;
    int64_t n_ = 0;
    float prev_ = 0;
    double last_zero_ = 0;
    int state_ = 0;  // +1 or -1 after the trigger flipped, 0 after silence
    double last_event_ = -1;
    bool quiet_ = true;
    double quiet_since_ = 0;
    std::vector<FskHalf> halves_;
};
