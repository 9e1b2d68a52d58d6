/*
 * Loads a WAV recording as mono integers in the 16-bit range and fits it to a playback rate and
 * frame size. The two readers differ only in how they open the source and share ReadAll, which
 * fills the recording that StretchPhrase takes. A failed open leaves the recording untouched,
 * while one that is too long comes back without samples.
 */
#include "sound/phrasefile.h"

#include <algorithm>
#include <cmath>

#include "sound/wavreader.h"

namespace {

bool ReadAll(WavReader& reader, PhraseRecording& out, std::string& why) {
    out.samples.clear();
    out.rate = reader.Rate();
    const size_t limit = static_cast<size_t>(kMaxPhraseSeconds) * static_cast<size_t>(out.rate);
    const int channels = reader.Channels();
    std::vector<float> chunk;
    while (size_t frames = reader.Read(chunk, 4096)) {
        if (out.samples.size() + frames > limit) {
            why = "longer than " + std::to_string(kMaxPhraseSeconds) + " s";
            out.samples.clear();
            return false;
        }
        for (size_t f = 0; f < frames; f++) {
            double sum = 0.0;
            for (int c = 0; c < channels; c++) sum += chunk[f * static_cast<size_t>(channels) + static_cast<size_t>(c)];
            // An average of 1.0 scales to 32768, one past the top of the range, so the clamp
            // brings it to 32767.
            const double v = std::nearbyint(sum / channels * 32768.0);
            out.samples.push_back(static_cast<int>(std::clamp(v, -32768.0, 32767.0)));
        }
    }
    return true;
}

}  // namespace

bool ReadPhraseFile(const std::string& path, PhraseRecording& out, std::string& why) {
    WavReader reader;
    if (!reader.OpenFile(path)) {
        why = reader.Error();
        return false;
    }
    return ReadAll(reader, out, why);
}

bool ReadPhraseMemory(const uint8_t* data, size_t size, PhraseRecording& out, std::string& why) {
    WavReader reader;
    if (!reader.OpenMemory(data, size)) {
        why = reader.Error();
        return false;
    }
    return ReadAll(reader, out, why);
}

std::vector<int> StretchPhrase(const PhraseRecording& rec, int rate, int frame_size) {
    const size_t length = rec.samples.size();
    if (length == 0 || rec.rate <= 0 || rate <= 0 || frame_size <= 0) return {};
    // A frame size of 160 keeps the duration. 8000 samples at 8000 Hz, for a rate of 10000 and
    // frames of 200, become 12500.
    const double n = static_cast<double>(length) * rate / rec.rate * frame_size / 160;
    const size_t count = static_cast<size_t>(n);
    std::vector<int> out(count);
    for (size_t i = 0; i < count; i++) {
        // Takes the sample at the rounded-down position without interpolating: 4 samples stretched
        // to 5 use indexes 0, 0, 1, 2, 3.
        const size_t from = static_cast<size_t>(static_cast<uint64_t>(length) * i / count);
        out[i] = rec.samples[std::min(from, length - 1)];
    }
    return out;
}
