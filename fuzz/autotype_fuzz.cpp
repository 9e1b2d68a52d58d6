// The auto-typing decoder on any text. The first byte of an input steers the run (bit 0: type
// the rest as raw bytes instead of a Shift-JIS file; bits 1-3: hold back every n-th character
// once, as a busy sub-CPU does; bit 4: the cassette relay is on every third frame), the rest is
// the text. Typing must end within a number of frames proportional to the text, and type
// exactly the converted text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "emulation/autotype.h"
#include "fuzzcheck.h"

namespace {

using Bytes = std::vector<BYTE>;

// The most frames one text byte can take: a pause of 255 frames, or a line end's delay and a
// wait for the relay, each doubled by a hold-back.
constexpr size_t kFramesPerByte = 2 * (2 + 255 + cAutoType::LineDelay);

void CheckConverted(const Bytes& text, size_t input_size) {
    FuzzRequire(text.size() <= input_size, "the conversion made more codes than input bytes");
    for (size_t i = 0; i < text.size(); i++) {
        const BYTE c = text[i];
        if (c == 0x14) {
            FuzzRequire(i + 1 < text.size() && text[i + 1] >= 0x30 && text[i + 1] < 0x50,
                        "a graphic prefix without a graphic code after it");
            i++;
        } else {
            FuzzRequire(c >= 0x20 || c == 0x0D || c == 0x09, "a control code other than CR and TAB survived");
        }
    }
}

// What typing the raw bytes gives: up to the first 00H, LF typed as CR, 17H and the frame
// count after it typed as nothing.
Bytes ExpectedRaw(const BYTE* text, size_t size) {
    Bytes out;
    for (size_t i = 0; i < size && text[i]; i++) {
        if (text[i] == 0x17) {
            i++;
            if (i >= size || !text[i]) break;
        } else {
            out.push_back(text[i] == 0x0A ? 0x0D : text[i]);
        }
    }
    return out;
}

Bytes Play(cAutoType& at, BYTE control, size_t text_size) {
    const unsigned hold_every = (control >> 1) & 7;
    const bool relay_blinks = control & 0x10;
    const size_t limit = cAutoType::StartDelay + 2 + (text_size + 1) * kFramesPerByte;
    Bytes typed;
    unsigned offered = 0;
    bool held = false;
    size_t frame = 0;
    for (; at.IsActive() && frame < limit; frame++) {
        const BYTE c = at.NextAutoTypeChar(relay_blinks && frame % 3 == 0);
        if (!c) continue;
        if (hold_every && !held && ++offered % hold_every == 0) {
            at.HoldBack();
            held = true;
            continue;
        }
        held = false;
        typed.push_back(c);
    }
    FuzzRequire(!at.IsActive(), "typing did not end within the frame limit");
    FuzzRequire(at.NextAutoTypeChar(false) == 0, "a character after typing ended");
    return typed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const BYTE control = data[0];
    const BYTE* text = data + 1;
    const size_t text_size = size - 1;

    const Bytes converted = cAutoType::ConvertShiftJIS(text, text_size);
    CheckConverted(converted, text_size);

    cAutoType at;
    if (control & 1) {
        FuzzRequire(at.StartAutoType(text, static_cast<int>(text_size)), "StartAutoType refused a text");
        FuzzRequire(Play(at, control, text_size) == ExpectedRaw(text, text_size), "the raw text was typed wrong");
    } else {
        const std::string path = WriteScratch("typed.txt", text, text_size);
        if (text_size > cAutoType::MaxFileSize) {
            FuzzRequire(!at.StartAutoTypeFile(path), "StartAutoTypeFile took a file over its limit");
            return 0;
        }
        FuzzRequire(at.StartAutoTypeFile(path), "StartAutoTypeFile refused a regular file");
        FuzzRequire(Play(at, control, text_size) == converted, "the file was typed other than converted");
    }
    return 0;
}
