// The temporary file beside a target that a complete write is renamed from.
#pragma once

#include <string>

// True when path may be replaced by a rename: it does not exist or is a regular file (a
// device, FIFO or folder under that name is never swapped for a file).
bool IsReplaceableFile(const std::string& host_path);

// Creates an empty, new file host_path + ".XXXXXX" (a unique suffix) for writing, with the
// mode of any new file (0666 less the umask, applied by the system). Returns the descriptor
// and sets temp_path; -1 on failure.
int CreateTempBeside(const std::string& host_path, std::string& temp_path);
