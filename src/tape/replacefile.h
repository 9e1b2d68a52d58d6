// Writing a file under a temporary name in its folder and renaming it when complete, so that
// nobody ever sees half a file under the final name.
#pragma once

#include <string>

class ReplaceFile {
public:
    explicit ReplaceFile(const std::string& path);
    ~ReplaceFile();  // removes the temporary file unless Commit succeeded
    ReplaceFile(const ReplaceFile&) = delete;
    ReplaceFile& operator=(const ReplaceFile&) = delete;

    // The temporary file's path; empty when it could not be created (also when the final
    // path names something other than a regular file).
    const std::string& TempPath() const { return temp_; }
    // Renames the file to the final path (never over a device, FIFO or folder).
    bool Commit();

private:
    std::string path_, temp_;
    bool done_ = false;
};
