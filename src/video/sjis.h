// Shift-JIS helpers of the text console: UTF-8 text to Shift-JIS bytes, and a Shift-JIS
// (or EUC) pair to the JIS code that addresses the full-width font.
#pragma once

#include <string>
#include <string_view>

// Shift-JIS bytes of UTF-8 text. ASCII passes unchanged; a character that has no Shift-JIS
// form, or bytes that are no valid UTF-8, are kept as the bytes they were.
std::string Utf8ToShiftJis(std::string_view utf8);

// JIS code (first byte << 8 | second byte) of a Shift-JIS pair; EUC pairs lose bit 7 of
// both bytes; anything else is returned as lead << 8 | trail.
unsigned ShiftJisToJis(unsigned lead, unsigned trail);

// True for the bytes that stand for one half-width character: printable ASCII and the
// half-width katakana A1H-DFH.
inline bool IsSingleByteChar(unsigned char c) { return (c >= 0x20 && c <= 0x7E) || (c >= 0xA1 && c <= 0xDF); }
