// Translation of Qt key events into K_* host key codes and modifier bits.
#pragma once

#include <Qt>
#include <QtGlobal>

#include <unordered_map>

// Maps one key to its K_* code by the key's unshifted symbol. `x11_codes` tells that
// `scan` is an X keyboard (evdev + 8) code, which pins down the physical key while Shift
// changes the symbol; `keysym` is the X key symbol (or 0), used for the left/right sides
// of the modifier keys.
int TranslateKey(int qt_key, Qt::KeyboardModifiers mods, quint32 scan, quint32 keysym, bool x11_codes);

// Key translation with modifier tracking, one per window.
class KeyTranslator {
public:
    struct Result {
        int key;
        int mod;
    };
    explicit KeyTranslator(bool x11_codes) : x11_codes_(x11_codes) {}

    Result Press(int qt_key, Qt::KeyboardModifiers mods, quint32 scan, quint32 keysym);
    // A release reports the code its press had, so that the two always match.
    Result Release(int qt_key, Qt::KeyboardModifiers mods, quint32 scan, quint32 keysym);
    // Keys still held (by scan code) with their codes; forgotten by Reset.
    const std::unordered_map<quint32, int>& HeldKeys() const { return held_keys_; }
    void Reset();
    int Modifiers(Qt::KeyboardModifiers mods, int except_key) const;

private:
    bool x11_codes_;
    int held_mods_ = 0;  // KeyModifiers bits of the modifier keys now held
    int locks_ = 0;      // Caps Lock / Num Lock, toggled by their presses
    std::unordered_map<quint32, int> held_keys_;
};

// The KeyModifiers bit of a modifier key's K_* code, 0 for other keys.
int ModifierBitOfKey(int key);
