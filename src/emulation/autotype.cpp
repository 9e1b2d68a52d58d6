/*
 * Turns Shift-JIS text into the machine's character codes and hands codes out one per call, with
 * waits between them. A file's text is converted first, while bytes given directly are taken as
 * machine codes; both then go through Begin. NextAutoTypeChar walks the text with position_ and
 * remaining_, and returns 0 whenever nothing is to be typed on that call. HoldBack takes back the
 * code just handed out, and GetPending and Resume carry an unfinished text over with its waits.
 */
#include "emulation/autotype.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <new>
#include <utility>

#include "base/pathutil.h"
#include "base/regularfile.h"

namespace {

constexpr BYTE CR = 0x0D;
constexpr BYTE LF = 0x0A;
constexpr BYTE TAB = 0x09;
constexpr BYTE PAUSE = 0x17;
// Characters with codes below 20H go out as this prefix and the code plus 30H, since the bare byte
// would be read as a control code.
constexpr BYTE GRAPHIC_PREFIX = 0x14;
constexpr BYTE VOICED_MARK = 0xDE;
constexpr BYTE SEMI_VOICED_MARK = 0xDF;

// Shift-JIS code of each machine character code; 0 = no character.
constexpr WORD kShiftJIS[256] = {
    /* 00 */ 0x0000, 0x8C8E, 0x89CE, 0x9085, 0x96D8, 0x8BE0, 0x9379, 0x93FA,
    0x944E,          0x897E, 0x8E9E, 0x95AA, 0x9562, 0x9553, 0x90E7, 0x969C,
    /* 10 */ 0x83CE, 0x84B3, 0x84B1, 0x84B2, 0x84B0, 0x84B4, 0x84AB, 0x84AA,
    0x84AC,          0x84AD, 0x84AF, 0x84AE, 0x817E, 0x91E5, 0x9286, 0x8FAC,
    /* 20 */ 0x8140, 0x8149, 0x8168, 0x8194, 0x8190, 0x8193, 0x8195, 0x8166,
    0x8169,          0x816A, 0x8196, 0x817B, 0x8143, 0x817C, 0x8144, 0x815E,
    /* 30 */ 0x824F, 0x8250, 0x8251, 0x8252, 0x8253, 0x8254, 0x8255, 0x8256,
    0x8257,          0x8258, 0x8146, 0x8147, 0x8183, 0x8181, 0x8184, 0x8148,
    /* 40 */ 0x8197, 0x8260, 0x8261, 0x8262, 0x8263, 0x8264, 0x8265, 0x8266,
    0x8267,          0x8268, 0x8269, 0x826A, 0x826B, 0x826C, 0x826D, 0x826E,
    /* 50 */ 0x826F, 0x8270, 0x8271, 0x8272, 0x8273, 0x8274, 0x8275, 0x8276,
    0x8277,          0x8278, 0x8279, 0x816B, 0x818F, 0x816C, 0x814F, 0x8151,
    /* 60 */ 0x0000, 0x8281, 0x8282, 0x8283, 0x8284, 0x8285, 0x8286, 0x8287,
    0x8288,          0x8289, 0x828A, 0x828B, 0x828C, 0x828D, 0x828E, 0x828F,
    /* 70 */ 0x8290, 0x8291, 0x8292, 0x8293, 0x8294, 0x8295, 0x8296, 0x8297,
    0x8298,          0x8299, 0x829A, 0x816F, 0x8162, 0x8170, 0x8160, 0x8140,
    /* 80 */ 0x81A3, 0x81A5, 0x819A, 0x819F, 0x819B, 0x819C, 0x82F0, 0x829F,
    0x82A1,          0x82A3, 0x82A5, 0x82A7, 0x82E1, 0x82E3, 0x82E5, 0x82C1,
    /* 90 */ 0x0000, 0x82A0, 0x82A2, 0x82A4, 0x82A6, 0x82A8, 0x82A9, 0x82AB,
    0x82AD,          0x82AF, 0x82B1, 0x82B3, 0x82B5, 0x82B7, 0x82B9, 0x82BB,
    /* A0 */ 0x0000, 0x8142, 0x8175, 0x8176, 0x8141, 0x8145, 0x8392, 0x8340,
    0x8342,          0x8344, 0x8346, 0x8348, 0x8383, 0x8385, 0x8387, 0x8362,
    /* B0 */ 0x815B, 0x8341, 0x8343, 0x8345, 0x8347, 0x8349, 0x834A, 0x834C,
    0x834E,          0x8350, 0x8352, 0x8354, 0x8356, 0x8358, 0x835A, 0x835C,
    /* C0 */ 0x835E, 0x8360, 0x8363, 0x8365, 0x8367, 0x8369, 0x836A, 0x836B,
    0x836C,          0x836D, 0x836E, 0x8371, 0x8374, 0x8377, 0x837A, 0x837D,
    /* D0 */ 0x837E, 0x8380, 0x8381, 0x8382, 0x8384, 0x8386, 0x8388, 0x8389,
    0x838A,          0x838B, 0x838C, 0x838D, 0x838F, 0x8393, 0x814A, 0x814B,
    /* E0 */ 0x82BD, 0x82BF, 0x82C2, 0x82C4, 0x82C6, 0x82C8, 0x82C9, 0x82CA,
    0x82CB,          0x82CC, 0x82CD, 0x82D0, 0x82D3, 0x82D6, 0x82D9, 0x82DC,
    /* F0 */ 0x82DD, 0x82DE, 0x82DF, 0x82E0, 0x82E2, 0x82E4, 0x82E6, 0x82E7,
    0x82E8,          0x82E9, 0x82EA, 0x82EB, 0x82ED, 0x82F1, 0x0000, 0x0000,
};

// Kana with a voiced mark are the code after their base kana, those with a semi-voiced mark
// two codes after it.
constexpr WORD kVoiced[] = {
    0x82AA, 0x82AC, 0x82AE, 0x82B0, 0x82B2, 0x82B4, 0x82B6, 0x82B8, 0x82BA, 0x82BC,  // が..ぞ
    0x82BE, 0x82C0, 0x82C3, 0x82C5, 0x82C7, 0x82CE, 0x82D1, 0x82D4, 0x82D7, 0x82DA,  // だ..ぼ
    0x834B, 0x834D, 0x834F, 0x8351, 0x8353, 0x8355, 0x8357, 0x8359, 0x835B, 0x835D,  // ガ..ゾ
    0x835F, 0x8361, 0x8364, 0x8366, 0x8368, 0x836F, 0x8372, 0x8375, 0x8378, 0x837B,  // ダ..ボ
};
constexpr WORD kSemiVoiced[] = {
    0x82CF, 0x82D2, 0x82D5, 0x82D8, 0x82DB,  // ぱ..ぽ
    0x8370, 0x8373, 0x8376, 0x8379, 0x837C,  // パ..ポ
};
// This one does not directly follow its base kana (8394H against 8345H), so the minus-one rule for
// voiced kana cannot find it.
constexpr WORD kVu = 0x8394;  // ヴ
constexpr WORD kU = 0x8345;   // ウ

// Only the first count entries are filled; a search must stop there, as the zero pairs after them
// would break the sort order.
struct Reverse {
    std::array<std::pair<WORD, BYTE>, 256> entries{};
    size_t count = 0;
};

// 8140H, the wide space, belongs to both 20H and 7FH. The stable sort keeps 20H in front, so
// MachineCode, which takes the first match, gives 20H.
Reverse MakeReverse() {
    Reverse r;
    for (int c = 0; c < 256; c++)
        if (kShiftJIS[c]) r.entries[r.count++] = {kShiftJIS[c], static_cast<BYTE>(c)};
    // Sorted by Shift-JIS code, lowest machine code first among equal codes.
    std::stable_sort(r.entries.begin(), r.entries.begin() + r.count,
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    return r;
}

template <size_t N>
bool Contains(const WORD (&list)[N], unsigned code) {
    return std::find(std::begin(list), std::end(list), code) != std::end(list);
}

}  // namespace

// Gives the machine code of a two-byte Shift-JIS character, or -1 when the machine has none. The
// reverse table is built once, on the first call.
int cAutoType::MachineCode(unsigned sjis) {
    static const Reverse reverse = MakeReverse();
    auto begin = reverse.entries.begin(), end = reverse.entries.begin() + reverse.count;
    auto it = std::lower_bound(begin, end, sjis, [](const auto& e, unsigned v) { return e.first < v; });
    if (it == end || it->first != sjis) return -1;
    return it->second;
}

// CR, LF and CR LF each become a single CR. The output never holds a bare LF or PAUSE, which
// NextAutoTypeChar would treat as commands.
std::vector<BYTE> cAutoType::ConvertShiftJIS(const BYTE* data, size_t size) {
    std::vector<BYTE> out;
    out.reserve(size);
    size_t i = 0;
    while (i < size) {
        const BYTE b = data[i++];
        if (b == CR) {
            out.push_back(CR);
            if (i < size && data[i] == LF) i++;
        } else if (b == LF) {
            out.push_back(CR);
        } else if (b == TAB) {
            out.push_back(TAB);
        } else if (b < 0x20) {
            // other control bytes, 00H included, are dropped
        } else if (b >= 0x80 && b <= 0x9F) {
            if (i >= size) break;  // a lead byte without its trail byte
            unsigned code = static_cast<unsigned>(b) << 8 | data[i++];
            BYTE mark = 0;
            if (code == kVu) {
                code = kU;
                mark = VOICED_MARK;
            } else if (Contains(kVoiced, code)) {
                // The machine writes a voiced kana as base kana and mark: 82AAH becomes 82A9H,
                // machine code 96H, and 96H DEH is sent. In the semi-voiced case 82CFH becomes
                // 82CDH, sent as EAH DFH.
                code -= 1;
                mark = VOICED_MARK;
            } else if (Contains(kSemiVoiced, code)) {
                code -= 2;
                mark = SEMI_VOICED_MARK;
            }
            const int c = MachineCode(code);
            // A character the machine lacks is dropped whole, as both of its bytes have been
            // consumed.
            if (c < 0) continue;
            if (c >= 0x20) {
                out.push_back(static_cast<BYTE>(c));
                if (mark) out.push_back(mark);
            } else {
                // For example 8C8EH has machine code 01H and goes out as 14H 31H.
                out.push_back(GRAPHIC_PREFIX);
                out.push_back(static_cast<BYTE>(c + 0x30));
            }
        } else {
            // ASCII and half-width kana are machine codes already: B1H is the same kana in both.
            out.push_back(b);
        }
    }
    return out;
}

// Takes over the text and starts at its first byte, after StartDelay calls that type nothing.
void cAutoType::Begin(std::vector<BYTE>&& text) {
    text_ = std::move(text);
    delay_ = StartDelay;
    relay_wait_ = false;
    position_ = 0;
    can_hold_ = false;
    // The count is an int, so a longer text is cut off at 7FFFFFFFH bytes.
    remaining_.store(static_cast<int>(std::min<size_t>(text_.size(), 0x7FFFFFFF)));
}

// Copies the part not yet typed and the waits in force, without changing the typing itself. With 4
// of 10 bytes typed, position_ is 4 and remaining 6, so bytes 4 to 9 are returned. When nothing is
// left the result is a default Pending.
cAutoType::Pending cAutoType::GetPending() const {
    Pending p;
    const int remaining = remaining_.load();
    if (remaining <= 0) return p;
    const size_t from = std::min(static_cast<size_t>(position_), text_.size());
    const size_t to = std::min(text_.size(), from + static_cast<size_t>(remaining));
    p.text.assign(text_.begin() + static_cast<std::ptrdiff_t>(from), text_.begin() + static_cast<std::ptrdiff_t>(to));
    p.delay = delay_;
    p.relay_wait = relay_wait_;
    return p;
}

void cAutoType::Resume(const Pending& pending) {
    Stop();
    if (pending.text.empty()) return;
    Begin(std::vector<BYTE>(pending.text));
    // These must follow Begin, which sets its own start delay and clears the relay wait.
    delay_ = pending.delay;
    relay_wait_ = pending.relay_wait;
}

void cAutoType::Stop() {
    text_.clear();
    text_.shrink_to_fit();
    remaining_.store(0);
    delay_ = 0;
    relay_wait_ = false;
    position_ = 0;
    // Without this a later HoldBack would bring back a position in a text that is gone.
    can_hold_ = false;
}

bool cAutoType::StartAutoType(const BYTE* bytes, int length) {
    Stop();
    // A length of 0 is a success with nothing to type; a negative length, or a null pointer with
    // any other length, fails.
    if (length <= 0 || !bytes) return length == 0;
    try {
        std::vector<BYTE> text(static_cast<size_t>(length), 0);
        // Copying ends at the first zero byte but the text keeps its full length: 41H 00H 42H
        // types 41H, and the other two places yield 0.
        for (int i = 0; i < length && bytes[i]; i++) text[i] = bytes[i];
        Begin(std::move(text));
    } catch (const std::bad_alloc&) {
        Stop();
        return false;
    }
    return true;
}

bool cAutoType::StartAutoTypeFile(const std::string& path) {
    std::string data;
    const FileReadStatus status = ReadRegularFile(ToHostEncoding(path), MaxFileSize, data);
    // A file that cannot be read leaves any typing in progress untouched, because Stop is called
    // only after the conversion. An exception during conversion does end it.
    if (status != FileReadStatus::Ok) {
        std::fprintf(stderr, "auto-typing: %s: %s%s\n", path.c_str(), FileReadStatusText(status),
                     status == FileReadStatus::TooLarge ? " (at most 1 MB)" : "");
        return false;
    }
    try {
        std::vector<BYTE> text = ConvertShiftJIS(reinterpret_cast<const BYTE*>(data.data()), data.size());
        Stop();
        Begin(std::move(text));
    } catch (const std::exception&) {
        Stop();
        return false;
    }
    return true;
}

// The relay wait comes before the delay, so the delay does not count down while the relay is on.
// Both must be over before a byte is taken.
BYTE cAutoType::NextAutoTypeChar(bool relay_on) {
    can_hold_ = false;
    if (relay_wait_) {
        if (relay_on) return 0;
        relay_wait_ = false;
    }
    if (delay_ > 0) {
        delay_--;
        return 0;
    }
    const int remaining = remaining_.load();
    // Here delay_ is 0 and no relay wait is set, so restoring this state makes the next call
    // deliver the same byte at once.
    before_ = {remaining, delay_, position_, relay_wait_};
    // The text is released on the call after its last byte, once that byte's delay has run out.
    if (remaining <= 0 || position_ >= static_cast<int>(text_.size())) {
        Stop();
        return 0;
    }
    remaining_.store(remaining - 1);
    const BYTE b = text_[position_++];
    switch (b) {
    case CR: delay_ = LineDelay; break;
    case LF:
        // LF types a return like CR, but the next byte also waits for the relay to be off, and
        // LineDelay is counted after that. If the relay is already off at the next call, only the
        // delay remains.
        relay_wait_ = true;
        delay_ = LineDelay;
        can_hold_ = true;
        return CR;
    case PAUSE:
        // The byte after PAUSE is the number of further calls to wait: 17H 05H gives 0 on this
        // call and on the next five. A PAUSE at the very end has no count and just yields 0.
        if (remaining_.load() > 0 && position_ < static_cast<int>(text_.size())) {
            delay_ = text_[position_++];
            remaining_.store(remaining_.load() - 1);
        }
        return 0;
    default: delay_ = 0; break;
    }
    // Only a call that returned a code can be held back; a zero byte typed nothing.
    can_hold_ = b != 0;
    return b;
}

// Undoes the last NextAutoTypeChar, including any delay or relay wait the code had started. It
// works once per code: a second call does nothing until another code has been handed out.
void cAutoType::HoldBack() {
    if (!can_hold_) return;
    can_hold_ = false;
    remaining_.store(before_.remaining);
    delay_ = before_.delay;
    position_ = before_.position;
    relay_wait_ = before_.relay_wait;
}
