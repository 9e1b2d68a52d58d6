// Reading files named by the user or the settings: only regular files are opened, so that
// a FIFO under a ROM's name does not block the program and a device such as /dev/zero
// does not fill the memory.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

enum class FileReadStatus { Ok, CannotOpen, NotRegular, TooLarge, ReadError };

// Opens host_path for reading in binary mode; null (with the reason in status) when it
// cannot be opened or is not a regular file. Opening never waits for a FIFO's writer.
std::FILE* OpenRegularFile(const std::string& host_path, FileReadStatus* status = nullptr);

// The whole content of a regular file of at most max_bytes bytes.
FileReadStatus ReadRegularFile(const std::string& host_path, size_t max_bytes, std::string& data);

// A short English reason for a log line, e.g. "not a regular file".
const char* FileReadStatusText(FileReadStatus status);
