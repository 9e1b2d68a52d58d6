/*
 * Turns UTF-8 text into Shift-JIS bytes and two-byte characters into JIS codes. Text is scanned
 * for bytes of 80H or more first; without one it is returned as it is and no converter is opened.
 * Otherwise each multi-byte character goes through iconv by itself, so one that fails leaves its
 * neighbours converted. The JIS conversion is plain arithmetic and shares no state with the rest.
 */
#include "video/sjis.h"

#include <iconv.h>

#include <cerrno>

namespace {

bool IsAscii(std::string_view s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

// Length of the UTF-8 sequence that starts with c (1 for a stray byte).
size_t SequenceLength(unsigned char c) {
    // C0H, C1H and F5H-FFH cannot start a valid sequence, so they count as stray bytes, like
    // 80H-BFH.
    if (c >= 0xF0 && c <= 0xF4) return 4;
    if (c >= 0xE0) return c <= 0xEF ? 3 : 1;
    if (c >= 0xC2) return 2;
    return 1;
}

class Converter {
public:
    Converter() : cd_(iconv_open("CP932", "UTF-8")) {
        if (cd_ == reinterpret_cast<iconv_t>(-1)) cd_ = iconv_open("SHIFT_JIS", "UTF-8");
    }
    ~Converter() {
        if (ok()) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // One character; false when it has no Shift-JIS form.
    bool Convert(std::string_view in, std::string& out) {
        char buf[8];
        char* src = const_cast<char*>(in.data());
        size_t src_left = in.size();
        char* dst = buf;
        size_t dst_left = sizeof buf;
        // Puts the descriptor back in its initial state, so that a failed character cannot affect
        // the next one.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd_, &src, &src_left, &dst, &dst_left) == static_cast<size_t>(-1) || src_left != 0) return false;
        out.append(buf, static_cast<size_t>(dst - buf));
        return true;
    }

private:
    iconv_t cd_;
};

}  // namespace

std::string Utf8ToShiftJis(std::string_view utf8) {
    if (IsAscii(utf8)) return std::string(utf8);
    // One converter per thread: the consoles are drawn on the emulation thread and typed
    // into on the main thread.
    thread_local Converter converter;
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        size_t n = SequenceLength(c);
        // A sequence cut off by the end of the text is copied byte by byte, since n = 1 bypasses
        // the converter.
        if (i + n > utf8.size()) n = 1;
        const std::string_view one = utf8.substr(i, n);
        if (n == 1 || !converter.ok() || !converter.Convert(one, out)) out.append(one);
        i += n;
    }
    return out;
}

unsigned ShiftJisToJis(unsigned lead, unsigned trail) {
    unsigned a = lead & 0xFF, b = trail & 0xFF;
    const bool sjis_lead = (a >= 0x81 && a <= 0x9F) || (a >= 0xE0 && a <= 0xFC);
    if (sjis_lead && b >= 0x40 && b <= 0xFC && b != 0x7F) {
        // One lead byte covers two JIS rows, and trails above 9EH belong to the second. For 82H
        // A0H, a = 2 * 130 + 32 = 292, cut to 24H, and b = 160 - 126 = 22H, giving 2422H.
        if (b > 0x9E) {
            a = a < 0xA0 ? 2 * a + 32 : 2 * a - 96;
            b -= 126;
        } else {
            a = a < 0xA0 ? 2 * a + 31 : 2 * a - 97;
            // Trail 7FH is unused in Shift-JIS, so trails from 80H on lose one more: 7EH gives 5FH
            // and 80H gives 60H.
            b -= b >= 0x80 ? 32 : 31;
        }
        a &= 0xFF;
    } else if (a >= 0xA1 && a <= 0xFE && b > 0xA0) {
        a &= 0x7F;
        b &= 0x7F;
    }
    return a << 8 | b;
}
