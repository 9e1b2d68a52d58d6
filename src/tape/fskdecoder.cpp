/*
 * Turns a list of half-cycle lengths into bytes and groups the bytes into blocks. Run walks the
 * list, follows the tape's speed through the short halves and tries ReadByte at each plausible
 * long one; ReadBit adds up halves to one bit length and takes the longer share, and Store files
 * the byte, opening a new block after silence or long carrier. These steps share the speed
 * estimate short_, so the halves must come in tape order. GuessFskBaud is a separate pass that
 * needs no decoder.
 */
#include "tape/fskdecoder.h"

#include <algorithm>
#include <cmath>

namespace {

// Carrier at least this long before a byte starts a new block.
constexpr double kBlockPilotMs = 20;
// A bit is clear when one tone fills this share of it.
constexpr double kClearShare = 0.8;

class Decoder {
public:
    // At 48000 Hz a short half is 10 samples, so a bit lasts 40 samples at 1200 baud and 80 at
    // 600.
    Decoder(const std::vector<FskHalf>& halves, int rate, int baud)
        : h_(halves), rate_(rate), halves_per_one_(baud == 600 ? 8 : 4), short_(rate / 4800.0) {}

    FskDecodeResult Run() {
        size_t i = 0;
        while (i < h_.size()) {
            const FskHalf& h = h_[i];
            if (h.quiet) {
                gap_end_ = h.at + h.len;
                ++i;
                continue;
            }
            const double len = h.len;
            // With short halves of 10 samples, lengths under 5 or over 30 are skipped; a half of
            // the lower tone, about 20, passes.
            if (len < 0.5 * short_ || len > 3 * short_) {  // a glitch, or a dropout
                ++i;
                continue;
            }
            // Each short half pulls the estimate 2 % of the way, so one of 11 moves 10 to 10.02.
            // The clamp keeps it within 15 % of nominal, so noise cannot drag it away.
            if (len <= Threshold()) {
                // Carrier or stop bits: the best measure of the tape's speed.
                short_ = std::clamp(0.98 * short_ + 0.02 * len, 0.85 * Nominal(), 1.15 * Nominal());
                ++i;
                continue;
            }
            size_t next = i;
            // A failed attempt moves on by a single half, which lets decoding find the next real
            // start bit.
            if (!ReadByte(next)) {
                ++i;
                continue;
            }
            i = next;
        }
        return std::move(r_);
    }

private:
    struct Bit {
        int value = 0;
        bool clear = false;
        bool complete = false;
        double end = 0;
    };

    double Nominal() const { return rate_ / 4800.0; }
    double Threshold() const { return 1.5 * short_; }
    double BitLength() const { return halves_per_one_ * short_; }

    Bit ReadBit(size_t& pos) const {
        Bit b;
        // Stopping half a short half early absorbs jitter: for a 40-sample bit the target is 35,
        // so four halves of 9 suffice without taking one from the next bit.
        const double target = BitLength() - 0.5 * short_;
        double acc = 0, long_time = 0, short_time = 0;
        while (acc < target) {
            // Silence or the end of the list leaves the bit incomplete although pos may have
            // moved; ReadByte works on a copy for that reason.
            if (pos >= h_.size() || h_[pos].quiet) return b;
            const FskHalf& h = h_[pos++];
            acc += h.len;
            (h.len > Threshold() ? long_time : short_time) += h.len;
            b.end = h.at + h.len;
        }
        b.complete = true;
        b.value = short_time > long_time ? 1 : 0;
        b.clear = std::max(short_time, long_time) >= kClearShare * acc && acc <= BitLength() * 1.3;
        return b;
    }

    // A byte from a start bit at pos; false (pos unchanged) when no clear start bit is there.
    bool ReadByte(size_t& pos) {
        size_t at = pos;
        const double start = h_[pos].at;
        Bit bit = ReadBit(at);
        if (!bit.complete || !bit.clear || bit.value != 0) return false;
        bool doubtful = false;
        int value = 0;
        double end = bit.end;
        for (int k = 0; k < 8; ++k) {
            bit = ReadBit(at);
            // The bits that were not read stay 0, and the byte is kept as a doubtful one.
            if (!bit.complete) {
                doubtful = true;
                break;
            }
            doubtful |= !bit.clear;
            value |= bit.value << k;
            end = bit.end;
        }
        if (!doubtful) {
            const size_t before_stop = at;
            // Only one stop bit is taken here; further ones are short halves that Run treats as
            // carrier.
            bit = ReadBit(at);
            if (!bit.complete || bit.value != 1) {
                // A missing stop bit: what follows may be the next start bit.
                doubtful = true;
                at = before_stop;
            } else {
                end = bit.end;
            }
        }
        Store(static_cast<uint8_t>(value), doubtful, start, end);
        pos = at;
        return true;
    }

    void Store(uint8_t value, bool doubtful, double start, double end) {
        const double ms = 1000.0 / rate_;
        const bool after_gap = gap_end_ > data_end_;
        if (r_.blocks.empty() || after_gap || (start - data_end_) * ms >= kBlockPilotMs) {
            const double pilot_from = after_gap ? gap_end_ : data_end_;
            TapeBlock b;
            // Silence counts from the end of the last byte and pilot from the end of the gap. At
            // 48000 Hz, data ending at 48000, a gap ending at 96000 and a byte at 100800 give 1000
            // ms and 100 ms.
            b.silence_ms = after_gap ? static_cast<int>(std::lround((gap_end_ - data_end_) * ms)) : 0;
            b.pilot_ms = std::max(0, static_cast<int>(std::lround((start - pilot_from) * ms)));
            r_.blocks.push_back(std::move(b));
            r_.block_samples.push_back(static_cast<int64_t>(start));
        }
        TapeBlock& block = r_.blocks.back();
        if (doubtful) {
            ++r_.doubtful;
            // Only the list is capped; the doubtful count goes on.
            if (r_.doubtful_at.size() < FskDecodeResult::kMaxListed)
                r_.doubtful_at.push_back({int(r_.blocks.size()) - 1, block.data.size(), static_cast<int64_t>(start)});
        }
        block.data.push_back(value);
        ++r_.bytes;
        data_end_ = end;
    }

    const std::vector<FskHalf>& h_;
    const int rate_;
    const int halves_per_one_;
    double short_;  // the length of a 2400 Hz half cycle at this tape's speed
    double gap_end_ = 0, data_end_ = 0;
    FskDecodeResult r_;
};

}  // namespace

int GuessFskBaud(const std::vector<FskHalf>& halves, int rate) {
    const double short_half = rate / 4800.0;
    long runs = 0, lone_zeros = 0, run = 0;
    for (const FskHalf& h : halves) {
        const bool is_long = !h.quiet && h.len > 1.5 * short_half && h.len <= 3 * short_half;
        if (is_long) {
            ++run;
            continue;
        }
        if (run >= 2) {
            ++runs;
            // At 1200 baud one 0 bit is 2 long halves and three are 6, both leaving 2 modulo 4; at
            // 600 baud every 0 bit adds 4.
            if (run % 4 == 2) ++lone_zeros;
        }
        run = 0;
    }
    if (runs == 0) return 0;
    // Of 100 runs, 21 or more such runs mean 1200 baud and 4 or fewer mean 600; anything between
    // is left undecided.
    if (lone_zeros * 5 > runs) return 1200;
    if (lone_zeros * 20 < runs) return 600;
    return 0;
}

FskDecodeResult DecodeFskHalves(const std::vector<FskHalf>& halves, int rate, int baud) {
    return Decoder(halves, rate, baud).Run();
}
