/*
 * Turns Qt key events into the K_* codes and modifier bits that the window puts into its host
 * events. TranslateKey tries the keypad first, then the modifier keys, then shifted symbols, and
 * last the table of unshifted ones. KeyTranslator calls it on a press and stores the code under
 * the scan code, so that the release returns the same one even if Shift has changed in between. It
 * also tracks the modifier keys by side and fills in from Qt's flags what it has not seen pressed.
 */
#include "host/keytable.h"

#include "host/host.h"

namespace {

// X keyboard codes (evdev code + 8) of the keys whose symbol depends on the layout.
enum X11Code : quint32 {
    XC_1 = 10,
    XC_0 = 19,
    XC_AE11 = 20,   // '-'
    XC_AE12 = 21,   // US '=', JP '^'
    XC_AD11 = 34,   // US '[', JP '@'
    XC_AD12 = 35,   // US ']', JP '['
    XC_AC10 = 47,   // ';'
    XC_AC11 = 48,   // US apostrophe, JP ':'
    XC_TLDE = 49,   // US '`', JP Hankaku/Zenkaku
    XC_BKSL = 51,   // US backslash, JP ']'
    XC_AB08 = 59,   // ','
    XC_AB09 = 60,   // '.'
    XC_AB10 = 61,   // '/'
    XC_LSGT = 94,   // ISO '<'
    XC_AB11 = 97,   // JP backslash (ro)
    XC_AE13 = 132,  // JP backslash (yen)
    XC_LFSH = 50,
    XC_RTSH = 62,
    XC_LCTL = 37,
    XC_RCTL = 105,
    XC_LALT = 64,
    XC_RALT = 108,
    XC_LWIN = 133,
    XC_RWIN = 134,
};

// The unshifted key of a physical key while Shift is held, told apart between the US and
// the JP layout by the shifted symbol. -1: not decided here.
int UnshiftedByCode(quint32 code, int qt_key) {
    // The digit row ignores the symbol: code 12 gives K_1 + 2, the '3' key, whatever Shift made of
    // it. '0' follows '9' on the keyboard, so K_1 + 9 would be wrong for it.
    if (code >= XC_1 && code <= XC_0) return code == XC_0 ? K_0 : K_1 + int(code - XC_1);
    switch (code) {
    // Shift gives '_' on US and '=' on JP. By symbol alone the US '_' would end as K_YEN.
    case XC_AE11: return K_MINUS;
    // JP Shift gives '~'. The US key gives K_UNKNOWN, in line with its unshifted '=', which has no
    // entry in KeyTable.
    case XC_AE12: return qt_key == Qt::Key_AsciiTilde ? K_CARET : K_UNKNOWN;
    // '{' comes from this key on US and from XC_AD12 on JP, and means K_LBRACKET in both places.
    case XC_AD11:
        if (qt_key == Qt::Key_QuoteLeft) return K_AT;
        if (qt_key == Qt::Key_BraceLeft) return K_LBRACKET;
        return -1;
    case XC_AD12:
        if (qt_key == Qt::Key_BraceLeft) return K_LBRACKET;
        if (qt_key == Qt::Key_BraceRight) return K_RBRACKET;
        return -1;
    case XC_AC10: return K_SEMICOLON;
    // A -1 for the US double quote would pass it on to UnshiftedBySymbol, which takes it for the
    // JP Shift+2.
    case XC_AC11: return qt_key == Qt::Key_Asterisk ? K_COLON : K_UNKNOWN;
    case XC_TLDE: return qt_key == Qt::Key_AsciiTilde ? K_HANZEN : -1;
    case XC_BKSL:
        if (qt_key == Qt::Key_Bar) return K_YEN;
        if (qt_key == Qt::Key_BraceRight) return K_RBRACKET;
        return -1;
    case XC_AB08: return K_COMMA;
    case XC_AB09: return K_PERIOD;
    case XC_AB10: return K_SLASH;
    case XC_LSGT: return K_UNDERSCORE;
    case XC_AB11:
    case XC_AE13: return K_YEN;
    default: return -1;
    }
}

// Without a physical key code: the unshifted key of a shifted symbol. The JP layout wins
// where it and the US layout disagree.
int UnshiftedBySymbol(int qt_key) {
    // For example '&' is Shift+6 on JP but Shift+7 on US, and gives K_6. '@' and '^' need no Shift
    // on JP, so here they are taken as the US 2 and 6.
    switch (qt_key) {
    case Qt::Key_Exclam: return K_1;
    case Qt::Key_QuoteDbl: return K_2;  // JP
    case Qt::Key_At: return K_2;        // US
    case Qt::Key_NumberSign: return K_3;
    case Qt::Key_Dollar: return K_4;
    case Qt::Key_Percent: return K_5;
    case Qt::Key_Ampersand: return K_6;    // JP
    case Qt::Key_AsciiCircum: return K_6;  // US
    case Qt::Key_Apostrophe: return K_7;
    case Qt::Key_ParenLeft: return K_8;
    case Qt::Key_ParenRight: return K_9;
    case Qt::Key_Equal: return K_MINUS;
    case Qt::Key_AsciiTilde: return K_CARET;
    case Qt::Key_QuoteLeft: return K_AT;
    case Qt::Key_BraceLeft: return K_LBRACKET;
    case Qt::Key_BraceRight: return K_RBRACKET;
    case Qt::Key_Plus: return K_SEMICOLON;
    case Qt::Key_Colon: return K_SEMICOLON;  // US; JP ':' is unshifted
    case Qt::Key_Asterisk: return K_COLON;
    case Qt::Key_Less: return K_COMMA;
    case Qt::Key_Greater: return K_PERIOD;
    case Qt::Key_Question: return K_SLASH;
    case Qt::Key_Underscore: return K_YEN;
    case Qt::Key_Bar: return K_YEN;
    default: return -1;
    }
}

int KeypadKey(int qt_key) {
    // Needs K_P_0 to K_P_9 to be consecutive: Key_5 gives K_P_0 + 5, the same code Key_Clear gives
    // with Num Lock off.
    if (qt_key >= Qt::Key_0 && qt_key <= Qt::Key_9) return K_P_0 + (qt_key - Qt::Key_0);
    switch (qt_key) {
    case Qt::Key_Plus: return K_P_PLUS;
    case Qt::Key_Minus: return K_P_MINUS;
    case Qt::Key_Asterisk: return K_P_MULTIPLY;
    case Qt::Key_Slash: return K_P_DIVIDE;
    case Qt::Key_Period:
    case Qt::Key_Comma:
    case Qt::Key_Delete: return K_P_PERIOD;
    case Qt::Key_Enter:
    case Qt::Key_Return: return K_P_ENTER;
    // The same keys with Num Lock off.
    case Qt::Key_Insert: return K_P_0;
    case Qt::Key_End: return K_P_1;
    case Qt::Key_Down: return K_P_2;
    case Qt::Key_PageDown: return K_P_3;
    case Qt::Key_Left: return K_P_4;
    case Qt::Key_Clear: return K_P_5;
    case Qt::Key_Right: return K_P_6;
    case Qt::Key_Home: return K_P_7;
    case Qt::Key_Up: return K_P_8;
    case Qt::Key_PageUp: return K_P_9;
    case Qt::Key_NumLock: return K_NUMLOCK;
    default: return K_UNKNOWN;  // keypad '=' and the like
    }
}

// Keys whose Qt code is their unshifted symbol.
const std::unordered_map<int, int>& KeyTable() {
    // Built on the first call and only read afterwards.
    static const std::unordered_map<int, int> table = [] {
        std::unordered_map<int, int> t;
        for (int i = 0; i < 9; ++i) t[Qt::Key_1 + i] = K_1 + i;
        t[Qt::Key_0] = K_0;
        for (int i = 0; i < 26; ++i) t[Qt::Key_A + i] = K_A + i;
        for (int i = 0; i < 12; ++i) t[Qt::Key_F1 + i] = K_F1 + i;
        // Several Qt codes may share one K_* code: Shift+Tab arrives as Key_Backtab and is still
        // K_TAB. '<' and '`' stand for their unshifted keys here; with Shift and no key code,
        // UnshiftedBySymbol has already turned them into K_COMMA and K_AT.
        const std::pair<int, int> pairs[] = {
            {Qt::Key_Minus, K_MINUS},
            {Qt::Key_AsciiCircum, K_CARET},
            {Qt::Key_Backspace, K_BACKSPACE},
            {Qt::Key_At, K_AT},
            {Qt::Key_BracketLeft, K_LBRACKET},
            {Qt::Key_BracketRight, K_RBRACKET},
            {Qt::Key_Semicolon, K_SEMICOLON},
            {Qt::Key_Colon, K_COLON},
            {Qt::Key_Comma, K_COMMA},
            {Qt::Key_Period, K_PERIOD},
            {Qt::Key_Slash, K_SLASH},
            {Qt::Key_Backslash, K_YEN},
            {Qt::Key_yen, K_YEN},
            {Qt::Key_Less, K_UNDERSCORE},
            {Qt::Key_QuoteLeft, K_HANZEN},
            {Qt::Key_Zenkaku_Hankaku, K_HANZEN},
            {Qt::Key_Space, K_SPACE},
            {Qt::Key_Escape, K_ESC},
            {Qt::Key_Tab, K_TAB},
            {Qt::Key_Backtab, K_TAB},
            {Qt::Key_Return, K_ENTER},
            {Qt::Key_Enter, K_P_ENTER},
            {Qt::Key_CapsLock, K_CAPSLOCK},
            {Qt::Key_NumLock, K_NUMLOCK},
            {Qt::Key_ScrollLock, K_SCROLLLOCK},
            {Qt::Key_Super_L, K_LMETA},
            {Qt::Key_Super_R, K_RMETA},
            {Qt::Key_Menu, K_MENU},
            {Qt::Key_Print, K_PRINT},
            {Qt::Key_Pause, K_PAUSE},
            {Qt::Key_Insert, K_INSERT},
            {Qt::Key_Delete, K_DELETE},
            {Qt::Key_Home, K_HOME},
            {Qt::Key_End, K_END},
            {Qt::Key_PageUp, K_PAGEUP},
            {Qt::Key_PageDown, K_PAGEDOWN},
            {Qt::Key_Up, K_UP},
            {Qt::Key_Down, K_DOWN},
            {Qt::Key_Left, K_LEFT},
            {Qt::Key_Right, K_RIGHT},
        };
        for (const auto& p : pairs) t[p.first] = p.second;
        return t;
    }();
    return table;
}

// Left or right side of a modifier key from its X key symbol or key code.
bool IsRightSide(quint32 scan, quint32 keysym, bool x11_codes, quint32 right_sym1, quint32 right_sym2,
                 quint32 left_sym1, quint32 left_sym2, quint32 right_code) {
    // A second symbol of 0 means there is none. Without that test an event with keysym 0 would
    // match it and count as the right side.
    if (keysym == right_sym1 || (right_sym2 && keysym == right_sym2)) return true;
    if (keysym == left_sym1 || (left_sym2 && keysym == left_sym2)) return false;
    // The key code decides only when the symbol matched neither side. With no X codes the answer
    // is left.
    return x11_codes && scan == right_code;
}

}  // namespace

int TranslateKey(int qt_key, Qt::KeyboardModifiers mods, quint32 scan, quint32 keysym, bool x11_codes) {
    // Must come first: Qt reports a keypad '1' as the same Key_1 as the main row, and only this
    // flag tells them apart.
    if (mods & Qt::KeypadModifier) return KeypadKey(qt_key);

    switch (qt_key) {
    case Qt::Key_Shift:
        return IsRightSide(scan, keysym, x11_codes, 0xFFE2, 0, 0xFFE1, 0, XC_RTSH) ? K_RSHIFT : K_LSHIFT;
    case Qt::Key_Control:
        return IsRightSide(scan, keysym, x11_codes, 0xFFE4, 0, 0xFFE3, 0, XC_RCTL) ? K_RCTRL : K_LCTRL;
    case Qt::Key_Alt: return IsRightSide(scan, keysym, x11_codes, 0xFFEA, 0, 0xFFE9, 0, XC_RALT) ? K_RALT : K_LALT;
    case Qt::Key_Meta:
        // The one modifier with two symbols for each side: 0xFFE8 and 0xFFEC both give K_RMETA.
        return IsRightSide(scan, keysym, x11_codes, 0xFFE8, 0xFFEC, 0xFFE7, 0xFFEB, XC_RWIN) ? K_RMETA : K_LMETA;
    default: break;
    }

    // Without this step US Shift+2, which arrives as '@', would be found in the table as K_AT.
    // With code 11 it becomes K_1 + 1, and without a code UnshiftedBySymbol gives K_2. Letters,
    // arrows and other keys that neither function decides go on to the table.
    if (mods & Qt::ShiftModifier) {
        if (x11_codes && scan) {
            int k = UnshiftedByCode(scan, qt_key);
            if (k >= 0) return k;
        }
        int k = UnshiftedBySymbol(qt_key);
        if (k >= 0) return k;
    }
    const auto& table = KeyTable();
    auto it = table.find(qt_key);
    return it == table.end() ? K_UNKNOWN : it->second;
}

// The 0 lets Press and Release apply the result without testing for a modifier key. Caps Lock and
// Num Lock also give 0, so callers that care must test for them separately.
int ModifierBitOfKey(int key) {
    switch (key) {
    case K_LSHIFT: return KeyModLShift;
    case K_RSHIFT: return KeyModRShift;
    case K_LCTRL: return KeyModLCtrl;
    case K_RCTRL: return KeyModRCtrl;
    case K_LALT: return KeyModLAlt;
    case K_RALT: return KeyModRAlt;
    case K_LMETA: return KeyModLMeta;
    case K_RMETA: return KeyModRMeta;
    default: return 0;
    }
}

int KeyTranslator::Modifiers(Qt::KeyboardModifiers mods, int except_key) const {
    struct Pair {
        int bits;
        Qt::KeyboardModifier flag;
    };
    static const Pair pairs[] = {
        {KeyModLShift | KeyModRShift, Qt::ShiftModifier},
        {KeyModLCtrl | KeyModRCtrl, Qt::ControlModifier},
        {KeyModLAlt | KeyModRAlt, Qt::AltModifier},
        {KeyModLMeta | KeyModRMeta, Qt::MetaModifier},
    };
    int mod = held_mods_ | locks_;
    // On a release Qt's flags may still include the key going up. Without this exception,
    // releasing the right Shift could report the left one as held.
    int except_bits = ModifierBitOfKey(except_key);
    for (const Pair& p : pairs) {
        // A modifier that was held before the window had the focus: take it as the left one.
        if (!(held_mods_ & p.bits) && (mods & p.flag) && !(except_bits & p.bits)) mod |= p.bits & 0x555;
    }
    if (mods & Qt::GroupSwitchModifier) mod |= KeyModMode;
    return mod & KeyModMask;
}

KeyTranslator::Result KeyTranslator::Press(int qt_key, Qt::KeyboardModifiers mods, quint32 scan, quint32 keysym) {
    int key = TranslateKey(qt_key, mods, scan, keysym, x11_codes_);
    held_mods_ |= ModifierBitOfKey(key);
    // AltGr and Mode_switch have no K_* code in the table, so they are recognised by their Qt
    // code.
    if (qt_key == Qt::Key_AltGr || qt_key == Qt::Key_Mode_switch) held_mods_ |= KeyModMode;
    // Locks flip on the press alone; Release leaves them as they are.
    if (key == K_CAPSLOCK) locks_ ^= KeyModCaps;
    if (key == K_NUMLOCK) locks_ ^= KeyModNum;
    // Scan code 0 cannot identify a key, so such a press is not stored and its release is
    // translated afresh.
    if (scan) held_keys_[scan] = key;
    return {key, Modifiers(mods, K_UNKNOWN)};
}

KeyTranslator::Result KeyTranslator::Release(int qt_key, Qt::KeyboardModifiers mods, quint32 scan, quint32 keysym) {
    int key;
    // Without X codes, Shift with '-' arrives as '_' and is stored as K_YEN. If Shift goes up
    // first, the release says '-', which would translate to K_MINUS and leave K_YEN pressed.
    auto it = scan ? held_keys_.find(scan) : held_keys_.end();
    if (it != held_keys_.end()) {
        key = it->second;
        held_keys_.erase(it);
    } else {
        key = TranslateKey(qt_key, mods, scan, keysym, x11_codes_);
    }
    // Cleared before Modifiers runs, so the reported state is the one after the release.
    held_mods_ &= ~ModifierBitOfKey(key);
    if (qt_key == Qt::Key_AltGr || qt_key == Qt::Key_Mode_switch) held_mods_ &= ~KeyModMode;
    return {key, Modifiers(mods, key)};
}

// Leaves locks_ alone, since a lock outlasts its key press. The window's focus-out handler must
// send its key-ups from HeldKeys before calling this, as the codes are gone afterwards.
void KeyTranslator::Reset() {
    held_mods_ = 0;
    held_keys_.clear();
}
