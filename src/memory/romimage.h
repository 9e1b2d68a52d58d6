// ROM image files and the buffers the memory device keeps them in.
#pragma once

#include <string>
#include <vector>

#include "base/types.h"

// One buffer to create: a ROM image (file set) or a RAM/scratch buffer (file null).
struct RomInfo {
    const char* file;  // file name in the ROM folder, or nullptr
    DWORD size;        // bytes filled (and read from the file)
    DWORD crc;         // CRC-32 of the file's first size bytes; 0: unchecked, file optional
    BYTE fill;         // value of the bytes no file supplies
};

// Standard CRC-32 (reflected EDB88320H, initial FFFFFFFFH, final inversion).
DWORD RomCrc32(const BYTE* data, size_t size);

// The file's path: folder + '/' (unless it ends in a separator) + name. When that file does
// not exist, a file of the folder whose name matches ignoring ASCII case is taken instead,
// so images copied with lower-case names are found too. Empty when the folder has neither.
std::string FindRomFile(const std::string& folder, const std::string& name);

// The detail lines under a ROM error's message: the file, and for a short file the size
// found and the size needed.
std::string RomFileDetail(const std::string& path);
std::string RomSizeDetail(const std::string& path, size_t found, size_t expected);

// Allocates max(size, 2000H) bytes into buf, fills the first size bytes with the fill byte and,
// for an entry with a file, reads size bytes from it. Failures set the error code and leave buf
// empty: 2 no memory, 4 a file with a CRC entry is missing, 5 the file is shorter than size,
// 6 check_crc is on and the file's CRC differs; each with a detail line naming the file. A missing optional file keeps
// the filled buffer; a longer file is accepted and only size bytes are read.
bool LoadRomImage(std::vector<BYTE>& buf, const RomInfo& info, const std::string& folder, bool check_crc);
