// The P6 keyboard: each P6 key's matrix position and the codes the scan chooses from.
#pragma once

#include "base/keycodes.h"
#include "base/types.h"

// Columns of a key's code line.
enum P6KeyColumn {
    KC_NORMAL = 0,
    KC_SHIFT,
    KC_GRAPH,
    KC_HIRAGANA,
    KC_HIRAGANA_SHIFT,
    KC_KATAKANA,
    KC_KATAKANA_SHIFT,
    KC_CTRL,
    KC_COUNT
};

struct P6KeyLine {
    BYTE pos;             // high nibble matrix row, low nibble bit; 0 = no position
    BYTE code[KC_COUNT];  // 0 = no code
};

// The line of a P6 key code (0..97); the all-zero line for codes out of range.
const P6KeyLine& P6KeyTableLine(int k6);
// The P6 key at a matrix position, or -1 when the position holds no key.
int P6KeyAtPosition(int pos);
