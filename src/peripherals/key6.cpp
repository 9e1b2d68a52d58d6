/*
 * Carries host input to the sub-CPU in two stages: events become matrix rows and masks in a locked
 * queue, and the scan applies them to the live matrix, copies it and sends at most one character
 * code to the sink. A matrix bit is 0 while its key is down. Bytes 0 to 15 hold the current state
 * and 16 to 31 the state at the last scan, so a press is a bit that fell from 1 to 0 between them.
 * Game keys and joystick bytes are read from the scan copy, not the live matrix.
 */
#include "peripherals/key6.h"

#include <cstring>
#include <utility>

#include "peripherals/keytable6.h"
#include "persistence/ini.h"

namespace {

const char* const SECTION = "KEY";

constexpr int POS_KANA = 0x90;
constexpr int POS_MODE = 0x95;
constexpr int POS_CAPS = 0x96;
constexpr int POS_PAGE = 0x93;
constexpr int POS_STOP = 0x81;

bool IsFunctionKey(int pos) { return pos == 0x36 || pos == 0x46 || pos == 0x56 || pos == 0x66 || pos == 0x76; }

}  // namespace

KEY6::KEY6(VM6* vm, DeviceID id, cSche* sche, KeySink to_sub) : P6DEVICE(vm, id, sche), to_sub_(std::move(to_sub)) {
    for (int& k : K6Table) k = K6_UNKNOWN;
    for (int k = 0; k < kP6KeyCount; k++) MatTable[k] = P6KeyTableLine(k).pos;
    std::memset(P6Matrix, 0xFF, sizeof(P6Matrix));
    std::memset(P6Mtrx, 0xFF, sizeof(P6Mtrx));
    queue_.reserve(64);
    work_.reserve(64);
}

KEY6::~KEY6() = default;

KEY60::KEY60(VM6* vm, DeviceID id, cSche* sche, KeySink to_sub) : KEY6(vm, id, sche, std::move(to_sub)) {
    // Position 0 means no key, so UpdateKey drops host keys mapped to these two.
    MatTable[K6_MODE] = 0;
    MatTable[K6_CAPS] = 0;
}

void KEY6::Init(int repeat) {
    ON_SHIFT = ON_GRAPH = ON_CTRL = false;
    ON_KANA = ON_KKANA = ON_STOP = ON_CAPS = false;
    repeat_ = repeat > 0 ? repeat : 0;
    if (repeat_ != 0 && key_repeat_) key_repeat_(repeat_);
}

void KEY6::SetKeyTable(std::span<const KeyMapEntry> pairs) {
    for (const KeyMapEntry& e : pairs) {
        if (e.host == K_LAST) break;
        if (e.host < 0 || e.host >= kHostKeyCount || e.p6 < 0 || e.p6 >= kP6KeyCount) continue;
        K6Table[e.host] = e.p6;
    }
}

BYTE KEY6::PositionOf(int hostkey) const {
    if (hostkey < 0 || hostkey >= kHostKeyCount) return 0;
    const int k6 = K6Table[hostkey];
    return k6 >= 0 && k6 < kP6KeyCount ? MatTable[k6] : 0;
}

// ---------------------------------------------------------------------------------------------
// The queue between the main thread and the scan

void KEY6::Push(const Change& c) {
    std::lock_guard<std::mutex> lock(queue_lock_);
    // Consecutive joystick entries fold into one: a full state replaces the previous one,
    // release-only states add up.
    if (!queue_.empty() && queue_.back().kind == c.kind) {
        if (c.kind == Change::Joy) {
            queue_.back() = c;
            return;
        }
        // Joystick bits are 1 when released, so OR adds releases up: 0xFE followed by 0xFD gives
        // 0xFF.
        if (c.kind == Change::JoyRelease) {
            queue_.back().a |= c.a;
            queue_.back().b |= c.b;
            return;
        }
    }
    // A stalled scan must not let the queue grow without end: once it is full, presses are
    // dropped and a joystick state only releases, so that no key or direction stays down.
    if (queue_.size() >= MaxQueued) {
        if (c.kind == Change::Key && c.pressed) return;
        if (c.kind == Change::Joy) {
            Change r = c;
            r.kind = Change::JoyRelease;
            // The fold above compares equal kinds only, so a Joy state turned into a release has
            // to be merged here.
            if (queue_.back().kind == Change::JoyRelease) {
                queue_.back().a |= r.a;
                queue_.back().b |= r.b;
            } else {
                queue_.push_back(r);
            }
            return;
        }
    }
    queue_.push_back(c);
}

void KEY6::UpdateKey(int hostkey, bool pressed) {
    const BYTE pos = PositionOf(hostkey);
    if (!pos) return;
    if (pressed && block_presses_.load()) return;
    // Position 0x95, for example, becomes row 9 and mask 0x20.
    Push({Change::Key, static_cast<BYTE>(pos >> 4), static_cast<BYTE>(1 << (pos & 0x0F)), pressed});
}

void KEY6::SetJoyState(BYTE joy1, BYTE joy2) {
    Push({block_presses_.load() ? Change::JoyRelease : Change::Joy, joy1, joy2, false});
}

void KEY6::ReleaseAllKeys() { Push({Change::ReleaseAll, 0, 0, false}); }

void KEY6::ApplyQueued() {
    {
        // The lock covers only the swap, so threads that queue events do not wait while the
        // changes are applied. Both vectors keep their capacity for later swaps.
        std::lock_guard<std::mutex> lock(queue_lock_);
        work_.swap(queue_);
    }
    for (const Change& c : work_) Apply(c);
    work_.clear();
}

void KEY6::Apply(const Change& c) {
    switch (c.kind) {
    case Change::Key: {
        const int row = c.a;
        const BYTE mask = c.b;
        if (c.pressed) {
            P6Matrix[row] &= static_cast<BYTE>(~mask);
            // Seen as released at the last scan, so that the next scan finds a fresh press
            // (host key repeat gives a new code at each repeat).
            if (!(P6Matrix[16 + row] & mask)) P6Matrix[16 + row] |= mask;
        } else {
            P6Matrix[row] |= mask;
            // Clearing the old bit makes the scan see a difference but no press, because old &
            // ~cur is 0 for that bit.
            if (P6Matrix[16 + row] & mask) P6Matrix[16 + row] &= static_cast<BYTE>(~mask);
        }
        break;
    }
    case Change::Joy:
        P6Matrix[14] = c.a;
        P6Matrix[15] = c.b;
        break;
    case Change::JoyRelease:
        // With row 14 at 0xEE, a release state of 0xEF gives 0xEF: up is let go and button 1 stays
        // down. A 0 bit in the state changes nothing, so no press gets in.
        P6Matrix[14] |= c.a;
        P6Matrix[15] |= c.b;
        break;
    case Change::ReleaseAll:
        for (int row = 0; row < 16; row++) {
            // A released bit that was down at the last scan shows a change, never a press.
            P6Matrix[16 + row] &= P6Matrix[row];
            P6Matrix[row] = 0xFF;
        }
        break;
    }
}

// ---------------------------------------------------------------------------------------------
// Scan

bool KEY6::ScanMatrix() {
    ApplyQueued();
    std::memcpy(P6Mtrx, P6Matrix, sizeof(P6Mtrx));

    ON_CTRL = !(P6Mtrx[0] & 0x02);
    ON_SHIFT = !(P6Mtrx[0] & 0x04);
    ON_GRAPH = !(P6Mtrx[0] & 0x08);

    bool changed = false;
    int candidate = -1;
    // Row 0 supplies only the modifiers read above, and rows 14 and 15 are the joysticks, so none
    // of them can give a character.
    for (int row = 1; row <= 13; row++) {
        const BYTE cur = P6Mtrx[row];
        const BYTE old = P6Mtrx[16 + row];
        if (cur == old) continue;
        changed = true;
        // With old 0xFF and cur 0xF3, pressed is 0x0C and its lowest bit, 2, is taken; in row 8
        // that makes position 0x82. A later row with a press replaces the candidate.
        const BYTE pressed = static_cast<BYTE>(old & ~cur);
        if (!pressed) continue;
        int bit = 0;
        while (!(pressed & (1 << bit))) bit++;
        candidate = row * 16 + bit;
    }

    if (candidate >= 0) {
        const int k6 = P6KeyAtPosition(candidate);
        if (k6 >= 0) {
            const BYTE* line = P6KeyTableLine(k6).code;
            BYTE code = 0;
            bool special = true;
            // The keys in these first branches pick their column before kana mode, GRAPH or CTRL
            // is looked at. The toggles flip their latch even when the line holds no code. PAGE
            // without SHIFT is handled as an ordinary key.
            if (IsFunctionKey(candidate)) {
                code = ON_SHIFT ? line[KC_SHIFT] : line[KC_GRAPH];
            } else if (candidate == POS_MODE) {
                code = line[KC_GRAPH];
            } else if (candidate == POS_KANA) {
                ON_KANA = !ON_KANA;
                code = line[KC_GRAPH];
            } else if (candidate == POS_CAPS) {
                ON_CAPS = !ON_CAPS;
                code = line[KC_GRAPH];
            } else if (candidate == POS_PAGE && ON_SHIFT) {
                ON_KKANA = !ON_KKANA;
                code = line[KC_GRAPH];
            } else {
                special = false;
                if (candidate == POS_STOP) ON_STOP = true;
                // The order sets the priority: in kana mode only SHIFT still affects the code;
                // otherwise GRAPH comes before CTRL, and CTRL before SHIFT.
                if (ON_KANA) {
                    if (ON_KKANA)
                        code = line[ON_SHIFT ? KC_KATAKANA_SHIFT : KC_KATAKANA];
                    else
                        code = line[ON_SHIFT ? KC_HIRAGANA_SHIFT : KC_HIRAGANA];
                } else if (ON_GRAPH) {
                    code = line[KC_GRAPH];
                } else if (ON_CTRL) {
                    code = line[KC_CTRL];
                } else if (ON_SHIFT) {
                    code = line[KC_SHIFT];
                } else {
                    code = line[KC_NORMAL];
                }
            }
            if (code != 0) {
                // STOP outranks GRAPH, and GRAPH outranks the special keys. The STOP latch lasts
                // until a nonzero code gets here and is then cleared whatever the sink returns.
                const int kind = ON_STOP ? KIND_STOP : ON_GRAPH ? KIND_GRAPH : special ? KIND_SPECIAL : KIND_NORMAL;
                if (to_sub_) to_sub_(kind, code);
                ON_STOP = false;
            }
        }
    }

    if (P6Mtrx[14] != P6Mtrx[30] || P6Mtrx[15] != P6Mtrx[31]) changed = true;
    // The rows just scanned become the old half for the next scan; without this a held key would
    // look newly pressed each time.
    if (changed) std::memcpy(P6Matrix + 16, P6Mtrx, 16);
    return changed;
}

BYTE KEY6::GetGameKeys() const {
    // Bits 1 to 5 of row 8 keep their places once inverted: 0xEB, with bits 2 and 4 low, gives
    // 0x14, UP and RIGHT.
    BYTE keys = 0;
    if (!(P6Mtrx[0] & 0x04)) keys |= 0x01;  // SHIFT
    if (!(P6Mtrx[8] & 0x02)) keys |= 0x02;  // STOP
    if (!(P6Mtrx[8] & 0x04)) keys |= 0x04;  // UP
    if (!(P6Mtrx[8] & 0x08)) keys |= 0x08;  // DOWN
    if (!(P6Mtrx[8] & 0x10)) keys |= 0x10;  // RIGHT
    if (!(P6Mtrx[8] & 0x20)) keys |= 0x20;  // LEFT
    if (!(P6Mtrx[5] & 0x80)) keys |= 0x80;  // SPACE
    return keys;
}

int KEY6::GetIndicators() const {
    int ind = 0;
    // The katakana latch shows only while kana mode is on; together with CAPS the result is 2 | 4
    // = 6.
    if (ON_KANA) ind = ON_KKANA ? IND_KATAKANA : IND_HIRAGANA;
    if (ON_CAPS) ind |= IND_CAPS;
    return ind;
}

// ---------------------------------------------------------------------------------------------
// Save state

doko::Section KEY6::DokoSection() {
    using F = doko::Field<KEY6>;
    // The SHIFT, GRAPH and CTRL flags are left out because each scan derives them again from row
    // 0.
    static constexpr F fields[] = {
        F::Flag<&KEY6::ON_KANA>("ON_KANA"), F::Flag<&KEY6::ON_KKANA>("ON_KKANA"),  F::Flag<&KEY6::ON_STOP>("ON_STOP"),
        F::Flag<&KEY6::ON_CAPS>("ON_CAPS"), F::Bytes<&KEY6::P6Matrix>("P6Matrix"), F::Bytes<&KEY6::P6Mtrx>("P6Mtrx"),
    };
    doko::Section s(SECTION);
    s.Fields(*this, fields);
    return s;
}

bool KEY6::DokoSave(cIni* ini) { return DokoSection().Save(ini); }

bool KEY6::DokoLoad(cIni* ini) { return DokoSection().Load(ini); }
