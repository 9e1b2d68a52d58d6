// Whole-file reading and writing for tape images.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "base/types.h"

// Reads the whole file; false (with why) when it cannot be opened or read, or is larger
// than max_size bytes (nothing is read then).
bool ReadTapeFile(const std::string& path, std::size_t max_size, std::vector<BYTE>& out, std::string& why);

// Writes bytes to a temporary file beside path and renames it over path when complete, so
// that path holds either its old contents or all of the new ones.
bool WriteTapeFileAtomically(const std::string& path, const std::vector<BYTE>& bytes);
