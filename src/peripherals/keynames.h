// Names of the host key codes (K_*) and P6 key codes (K6_*), the host keys' display
// names, and the default map from host keys to P6 keys.
#pragma once

#include <span>

#include "base/keycodes.h"

// One (host key code, P6 key code) pair of a key map. A map list handed to the keyboard
// ends with the pair (K_LAST, K6_UNKNOWN).
struct KeyMapEntry {
    int host;
    int p6;
};

// "K_MINUS" etc.; null for codes without a key (71..80, out of range).
const char* HostKeyName(int code);
// "BackSpace", "F1", "↑" etc.; null for K_UNKNOWN and codes without a key.
const char* HostKeyDisplayName(int code);
// "K6_DEL" etc.; null out of range.
const char* P6KeyName(int code);

// Name lookups without regard to ASCII case; -1 for an unknown (or null) name.
int HostKeyFromName(const char* name);
int P6KeyFromName(const char* name);

// The default key map: 100 rows in host key code order (K_F6..K_F12, K_MUHENKAN, K_HENKAN,
// K_HIRAGANA and K_UNKNOWN are not in it). No end marker.
constexpr int kDefaultKeyMapSize = 100;
std::span<const KeyMapEntry> DefaultKeyMap();
