/*
 * Writes interleaved float samples to a WAV file in one call and lets libsndfile convert them to
 * the chosen sample format. The data goes to the temporary path of a ReplaceFile, which is
 * committed only after the sound file has been written and closed.
 */
#include "tape/wavwriter.h"

#include <sndfile.h>

#include "tape/replacefile.h"

namespace {

int SubFormat(WavSampleFormat f) {
    switch (f) {
    case WavSampleFormat::Pcm8: return SF_FORMAT_PCM_U8;
    case WavSampleFormat::Pcm24: return SF_FORMAT_PCM_24;
    case WavSampleFormat::Float: return SF_FORMAT_FLOAT;
    // Pcm16 shares the final return, which also serves values outside the enum.
    case WavSampleFormat::Pcm16: break;
    }
    return SF_FORMAT_PCM_16;
}

}  // namespace

bool WriteWavFile(const std::string& path, const std::vector<float>& samples, int channels, int rate,
                  WavSampleFormat format, std::string& error) {
    // The channel test comes first because the remainder would otherwise divide by zero. Five
    // samples for two channels are refused; an empty vector passes and writes zero frames.
    if (channels < 1 || samples.size() % static_cast<size_t>(channels) != 0) {
        error = "bad channel count";
        return false;
    }
    ReplaceFile target(path);
    if (target.TempPath().empty()) {
        error = "cannot create " + path;
        return false;
    }
    SF_INFO info = {};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SubFormat(format);
    SNDFILE* file = sf_open(target.TempPath().c_str(), SFM_WRITE, &info);
    if (!file) {
        // With a null handle libsndfile reports why the last open failed.
        error = "cannot write " + path + ": " + sf_strerror(nullptr);
        return false;
    }
    // Values beyond full scale are clipped rather than wrapped.
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    const sf_count_t frames = static_cast<sf_count_t>(samples.size() / static_cast<size_t>(channels));
    const bool wrote = sf_writef_float(file, samples.data(), frames) == frames;
    // The file is closed even after a short write, and before Commit.
    const bool closed = sf_close(file) == 0;
    if (!wrote || !closed || !target.Commit()) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}
