#include "tape/fskencoder.h"

#include <algorithm>
#include <cmath>

#include "tape/wavwriter.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

class Synth {
public:
    explicit Synth(const FskEncodeOptions& o)
        : o_(o), bit_s_(1.0 / (o.baud == 600 ? 600 : 1200) / o.speed), sign_(o.invert ? -1.0 : 1.0) {}

    void Silence(double seconds) {
        t_ += seconds / o_.speed;
        Fill(0, 0);
    }
    // Whole cycles of 1200 Hz (0) or 2400 Hz (1) filling one bit.
    void Bit(int value) {
        const double start = t_;
        t_ += bit_s_;
        Fill(start, (value ? 2400 : 1200) * o_.speed);
    }
    void Byte(uint8_t v) {
        Bit(0);
        for (int k = 0; k < 8; ++k) Bit((v >> k) & 1);
        for (int k = 0; k < o_.stop_bits; ++k) Bit(1);
    }
    void Carrier(double seconds) {
        const long bits = std::lround(seconds / (bit_s_ * o_.speed));
        for (long k = 0; k < bits; ++k) Bit(1);
    }
    std::vector<float>& Samples() { return out_; }

private:
    // The samples up to time t_ of a tone that began at start (0 Hz: silence).
    void Fill(double start, double freq) {
        while (double(out_.size()) < t_ * o_.rate) {
            const double t = double(out_.size()) / o_.rate;
            const double v = std::sin(2 * kPi * freq * (t - start));
            out_.push_back(static_cast<float>(sign_ * o_.amplitude * v));
        }
    }

    const FskEncodeOptions& o_;
    const double bit_s_;
    const double sign_;
    double t_ = 0;
    std::vector<float> out_;
};

}  // namespace

std::vector<float> EncodeFsk(const std::vector<TapeBlock>& blocks, const FskEncodeOptions& options) {
    Synth s(options);
    for (const TapeBlock& b : blocks) {
        s.Silence(std::max(0, b.silence_ms) / 1000.0);
        s.Carrier(std::max(0, b.pilot_ms) / 1000.0);
        for (uint8_t v : b.data) s.Byte(v);
    }
    // A little carrier after the last byte, as the machine leaves when it stops the motor.
    s.Carrier(0.01);
    s.Silence(0.1);
    return std::move(s.Samples());
}

bool WriteTapeWav(const std::string& path, const std::vector<TapeBlock>& blocks, const FskEncodeOptions& options,
                  std::string& error) {
    return WriteWavFile(path, EncodeFsk(blocks, options), 1, options.rate, WavSampleFormat::Pcm16, error);
}
