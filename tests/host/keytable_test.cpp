/*
 * Pins down how a Qt key event, with its X key code and key symbol where known, becomes one of the
 * program's key codes and modifier bits. TranslateKey is checked one call at a time from a table.
 * KeyTranslator remembers held modifiers between calls, so the order of presses and releases in
 * its test matters.
 */
#include <gtest/gtest.h>

#include "host/host.h"
#include "host/keytable.h"

namespace {

struct KeyCase {
    const char* what;
    int qt_key;
    Qt::KeyboardModifiers mods;
    quint32 scan;    // X keyboard code, 0 when unknown
    quint32 keysym;  // X key symbol, 0 when unknown
    int expected;
};

// Shift is undone to find the key: '@' with Shift and code 11 is K_2, while '@' alone on code 34
// is K_AT. In the same way '<' gives K_UNDERSCORE alone and K_COMMA with Shift.
TEST(KeyTable, TranslatesByUnshiftedSymbol) {
    const Qt::KeyboardModifiers none = Qt::NoModifier, shift = Qt::ShiftModifier, pad = Qt::KeypadModifier;
    // Qt::Key_Up with the keypad flag and code 80 is K_P_8, while the plain arrow on code 111 is
    // K_UP. The right Shift can be told by its key symbol or its key code, so either one is
    // enough.
    const KeyCase cases[] = {
        {"letter", Qt::Key_A, none, 38, 0x61, K_A},
        {"shifted letter", Qt::Key_Z, shift, 52, 0x5A, K_Z},
        {"digit", Qt::Key_2, none, 11, 0x32, K_2},
        {"Shift+2 on a US layout", Qt::Key_At, shift, 11, 0x40, K_2},
        {"Shift+2 on a JP layout", Qt::Key_QuoteDbl, shift, 11, 0x22, K_2},
        {"Shift+2 without a key code", Qt::Key_At, shift, 0, 0, K_2},
        {"Shift+0 on a US layout", Qt::Key_ParenRight, shift, 19, 0, K_0},
        {"F1", Qt::Key_F1, none, 67, 0, K_F1},
        {"F12", Qt::Key_F12, none, 96, 0, K_F12},
        {"up", Qt::Key_Up, none, 111, 0, K_UP},
        {"left", Qt::Key_Left, none, 113, 0, K_LEFT},
        {"keypad 8", Qt::Key_8, pad, 80, 0, K_P_8},
        {"keypad 8 with Num Lock off", Qt::Key_Up, pad, 80, 0, K_P_8},
        {"keypad enter", Qt::Key_Enter, pad, 104, 0, K_P_ENTER},
        {"keypad '='", Qt::Key_Equal, pad, 125, 0, K_UNKNOWN},
        {"return", Qt::Key_Return, none, 36, 0, K_ENTER},
        {"shift+tab", Qt::Key_Backtab, shift, 23, 0, K_TAB},
        {"US '='", Qt::Key_Equal, none, 21, 0, K_UNKNOWN},
        {"US Shift+'='", Qt::Key_Plus, shift, 21, 0, K_UNKNOWN},
        {"JP '^'", Qt::Key_AsciiCircum, none, 21, 0, K_CARET},
        {"JP Shift+'^'", Qt::Key_AsciiTilde, shift, 21, 0, K_CARET},
        {"JP '@'", Qt::Key_At, none, 34, 0, K_AT},
        {"JP Shift+'@'", Qt::Key_QuoteLeft, shift, 34, 0, K_AT},
        {"US Shift+'['", Qt::Key_BraceLeft, shift, 34, 0, K_LBRACKET},
        {"JP Shift+':'", Qt::Key_Asterisk, shift, 48, 0, K_COLON},
        {"US Shift+';'", Qt::Key_Colon, shift, 47, 0, K_SEMICOLON},
        {"backslash", Qt::Key_Backslash, none, 51, 0, K_YEN},
        {"JP Shift+ro", Qt::Key_Underscore, shift, 97, 0, K_YEN},
        {"ISO '<'", Qt::Key_Less, none, 94, 0, K_UNDERSCORE},
        {"US Shift+','", Qt::Key_Less, shift, 59, 0, K_COMMA},
        {"back-quote", Qt::Key_QuoteLeft, none, 49, 0, K_HANZEN},
        {"left shift", Qt::Key_Shift, none, 50, 0xFFE1, K_LSHIFT},
        {"right shift by key symbol", Qt::Key_Shift, none, 0, 0xFFE2, K_RSHIFT},
        {"right shift by key code", Qt::Key_Shift, none, 62, 0, K_RSHIFT},
        {"right ctrl", Qt::Key_Control, none, 105, 0xFFE4, K_RCTRL},
        {"left alt", Qt::Key_Alt, none, 64, 0xFFE9, K_LALT},
        {"right alt", Qt::Key_Alt, none, 108, 0xFFEA, K_RALT},
        {"left windows key", Qt::Key_Super_L, none, 133, 0xFFEB, K_LMETA},
        {"menu", Qt::Key_Menu, none, 135, 0, K_MENU},
        {"henkan has no code", Qt::Key_Henkan, none, 100, 0, K_UNKNOWN},
        {"space", Qt::Key_Space, shift, 65, 0, K_SPACE},
    };
    for (const KeyCase& c : cases)
        EXPECT_EQ(TranslateKey(c.qt_key, c.mods, c.scan, c.keysym, true), c.expected) << c.what;
}

TEST(KeyTable, KeyCodesAreIgnoredOffX11) {
    // Code 21 is not the '=' key when the codes are not X keyboard codes.
    EXPECT_EQ(TranslateKey(Qt::Key_AsciiTilde, Qt::ShiftModifier, 21, 0, false), K_CARET);
    // As an X keyboard code 62 means the right Shift, but here it says nothing, so the left one is
    // assumed.
    EXPECT_EQ(TranslateKey(Qt::Key_Shift, Qt::NoModifier, 62, 0, false), K_LSHIFT);
}

TEST(KeyTranslator, ModifierBitsFollowHeldKeys) {
    KeyTranslator t(true);
    auto r = t.Press(Qt::Key_Shift, Qt::NoModifier, 62, 0xFFE2);
    EXPECT_EQ(r.key, K_RSHIFT);
    EXPECT_EQ(r.mod, KeyModRShift);
    // Qt reports only that Shift is down; the right side comes from the press remembered above.
    r = t.Press(Qt::Key_At, Qt::ShiftModifier, 11, 0x40);
    EXPECT_EQ(r.key, K_2);
    EXPECT_EQ(r.mod, KeyModRShift);
    // Shift let go before the key: the release still reports the code of the press.
    r = t.Release(Qt::Key_Shift, Qt::ShiftModifier, 62, 0xFFE2);
    EXPECT_EQ(r.mod, 0);
    // With Shift up, Qt names the key 2 and no longer '@', yet both must give K_2, or the release
    // would not match its press.
    r = t.Release(Qt::Key_2, Qt::NoModifier, 11, 0x32);
    EXPECT_EQ(r.key, K_2);

    // A modifier held before the window had the focus counts as the left one.
    r = t.Press(Qt::Key_A, Qt::ControlModifier | Qt::AltModifier, 38, 0x61);
    EXPECT_EQ(r.mod, KeyModLCtrl | KeyModLAlt);
    r = t.Press(Qt::Key_CapsLock, Qt::NoModifier, 66, 0);
    // Caps Lock sets its bit on its own press, though Qt passes no modifier.
    EXPECT_EQ(r.mod & KeyModCaps, KeyModCaps);
    EXPECT_EQ(r.mod & ~KeyModMask, 0);
}

}  // namespace
