/*
 * Decodes a WAV recording in two passes and describes the result as text. Both public decoders
 * only open the reader and leave the rest to Decode. The first pass meters each channel's level,
 * and the second uses that level to find the half cycles, from which each channel is decoded at
 * both speeds. PickBaud chooses the speed within a channel and Better chooses between channels.
 * The winner's blocks and figures are then moved to the caller, and FormatTapeDecodeReport prints
 * them later.
 */
#include "tape/tapewav.h"

#include <cstdio>

#include "tape/fskhalves.h"
#include "sound/wavreader.h"

namespace {

constexpr size_t kChunkFrames = 16384;

// Which of two readings to keep: more bytes that are sound, then fewer doubtful ones.
bool Better(const FskDecodeResult& a, const FskDecodeResult& b) {
    // This is sound bytes minus doubtful ones, so a doubtful byte costs twice: 100 bytes with 10
    // doubtful score 80 and lose to 90 bytes with 2 doubtful, which score 86. The sums are signed
    // because 3 bytes with 2 doubtful score -1.
    const long good_a = long(a.bytes) - 2L * a.doubtful, good_b = long(b.bytes) - 2L * b.doubtful;
    if (good_a != good_b) return good_a > good_b;
    return a.doubtful < b.doubtful;
}

// A 600 baud recording read at 1200 baud can come out clean too (every bit read as two), and
// a short 1200 baud one read at 600 baud: the runs of the lower tone tell them apart; when
// they do not, the reading with fewer doubtful bytes.
const FskDecodeResult& PickBaud(const FskDecodeResult& at1200, const FskDecodeResult& at600, int guess, int& baud) {
    // A guess of 0 means undecided. Then 600 baud needs at least one byte and strictly fewer
    // doubtful ones, so a tie goes to 1200.
    const bool slow = guess ? guess == 600 : at600.bytes > 0 && at600.doubtful < at1200.doubtful;
    baud = slow ? 600 : 1200;
    return slow ? at600 : at1200;
}

bool Decode(WavReader& wav, std::vector<TapeBlock>& blocks, TapeDecodeReport& report) {
    report = {};
    blocks.clear();
    // The callers do not look at the result of opening; a failure shows up here, before rate and
    // channel count are used.
    if (!wav.Error().empty()) {
        report.error = wav.Error();
        return false;
    }
    report.rate = wav.Rate();
    report.channels = wav.Channels();
    const size_t channels = static_cast<size_t>(wav.Channels());

    // First the level of each channel over the whole recording, then its half cycles.
    std::vector<FskLevelMeter> meters(channels, FskLevelMeter(wav.Rate()));
    std::vector<float> chunk;
    while (size_t frames = wav.Read(chunk, kChunkFrames))
        for (size_t f = 0; f < frames; ++f)
            for (size_t c = 0; c < channels; ++c) meters[c].Add(chunk[f * channels + c]);
    // The level is known only after the last frame, so the samples have to be read a second time.
    if (!wav.Rewind()) {
        report.error = "cannot read the recording again from its start";
        return false;
    }
    std::vector<FskHalfFinder> finders;
    for (size_t c = 0; c < channels; ++c) finders.emplace_back(wav.Rate(), meters[c].Level());
    while (size_t frames = wav.Read(chunk, kChunkFrames))
        for (size_t f = 0; f < frames; ++f)
            for (size_t c = 0; c < channels; ++c) finders[c].Add(chunk[f * channels + c]);

    FskDecodeResult best;
    for (size_t c = 0; c < channels; ++c) {
        // Finish comes before the first use of Halves, once the channel has had its last sample.
        finders[c].Finish();
        const FskDecodeResult at1200 = DecodeFskHalves(finders[c].Halves(), wav.Rate(), 1200);
        const FskDecodeResult at600 = DecodeFskHalves(finders[c].Halves(), wav.Rate(), 600);
        const int guess = GuessFskBaud(finders[c].Halves(), wav.Rate());
        // Swapping with an empty vector releases the memory, which clear() need not do, before the
        // next channel is decoded. Both decodings and the guess must be done by now.
        std::vector<FskHalf>().swap(finders[c].Halves());
        int baud = 0;
        const FskDecodeResult& picked = PickBaud(at1200, at600, guess, baud);
        // The first channel is taken whatever its quality, so channel and baud are always filled
        // in. Later ones must be strictly better, so equal channels leave the lowest number.
        if (c == 0 || Better(picked, best)) {
            best = picked;
            report.channel = static_cast<int>(c);
            report.baud = baud;
        }
    }
    // The rate stays set in the report, and ReadRecording relies on that to add the byte counts to
    // its message.
    if (best.bytes == 0) {
        report.error = "no tape data found in the recording";
        return false;
    }
    blocks = std::move(best.blocks);
    // The speed is known only once the winning channel is settled, so the blocks are stamped here.
    for (TapeBlock& b : blocks) b.baud = report.baud;
    report.bytes = best.bytes;
    report.doubtful = best.doubtful;
    report.doubtful_at = std::move(best.doubtful_at);
    report.block_samples = std::move(best.block_samples);
    return true;
}

std::string Seconds(int64_t sample, int rate) {
    char text[32];
    // Sample 66150 at 44100 Hz gives "1.500 s"; a rate of 0 gives "0.000 s" instead of a division
    // by zero.
    std::snprintf(text, sizeof text, "%.3f s", rate > 0 ? double(sample) / rate : 0.0);
    return text;
}

}  // namespace

bool DecodeTapeWav(const std::string& path, std::vector<TapeBlock>& blocks, TapeDecodeReport& report) {
    WavReader wav;
    wav.OpenFile(path);
    return Decode(wav, blocks, report);
}

bool DecodeTapeWavMemory(const uint8_t* data, size_t size, std::vector<TapeBlock>& blocks, TapeDecodeReport& report) {
    WavReader wav;
    wav.OpenMemory(data, size);
    return Decode(wav, blocks, report);
}

std::string FormatTapeDecodeReport(const TapeDecodeReport& report, const std::vector<TapeBlock>& blocks,
                                   size_t max_listed) {
    if (!report.error.empty()) return report.error + "\n";
    std::string out =
        std::to_string(report.rate) + " Hz, " + std::to_string(report.channels) +
        (report.channels == 1 ? " channel" : " channels, channel " + std::to_string(report.channel + 1) + " read") +
        ", " + std::to_string(report.baud) + " baud\n";
    out += std::to_string(blocks.size()) + (blocks.size() == 1 ? " block, " : " blocks, ") +
           std::to_string(report.bytes) + (report.bytes == 1 ? " byte, " : " bytes, ") +
           std::to_string(report.doubtful) + " doubtful\n";
    for (size_t b = 0; b < blocks.size(); ++b) {
        const size_t size = blocks[b].data.size();
        // Blocks are numbered from 1 for the reader, and a block with no recorded start is shown
        // at 0.
        out += "  block " + std::to_string(b + 1) + ": " + std::to_string(size) +
               (size == 1 ? " byte at " : " bytes at ") +
               Seconds(b < report.block_samples.size() ? report.block_samples[b] : 0, report.rate) + ", silence " +
               std::to_string(blocks[b].silence_ms) + " ms, pilot " + std::to_string(blocks[b].pilot_ms) + " ms\n";
    }
    for (size_t i = 0; i < report.doubtful_at.size() && i < max_listed; ++i) {
        const DoubtfulByte& d = report.doubtful_at[i];
        out += "  doubtful: block " + std::to_string(d.block + 1) + " byte " + std::to_string(d.index) + " at " +
               Seconds(d.sample, report.rate) + " (sample " + std::to_string(d.sample) + ")\n";
    }
    // The remainder is taken from the total count, not from the list: 50 doubtful with 20 listed
    // prints "30 more".
    if (static_cast<size_t>(report.doubtful) > max_listed && report.doubtful_at.size() >= max_listed)
        out += "  ... and " + std::to_string(report.doubtful - static_cast<int>(max_listed)) + " more\n";
    return out;
}
