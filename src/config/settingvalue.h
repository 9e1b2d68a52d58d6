// Checks on the numbers read from the settings file.
#pragma once

#include <string>

// A whole number in C notation ("0x1F" hexadecimal, "010" octal, "-5" decimal), blanks
// around it allowed; false for anything else ("", "080", "12abc"). Values beyond int are
// clamped to its range.
bool ParseSettingNumber(const std::string& text, int& out);
