/*
 * Reserves a temporary file beside the target and removes it on destruction unless the rename
 * succeeded.
 */
#include "tape/replacefile.h"

#include <unistd.h>

#include <cstdio>

#include "base/pathutil.h"
#include "base/tempfile.h"

ReplaceFile::ReplaceFile(const std::string& path) : path_(ToHostEncoding(path)) {
    if (!IsReplaceableFile(path_)) return;
    std::string temp;
    const int fd = CreateTempBeside(path_, temp);
    if (fd < 0) return;
    close(fd);
    temp_ = temp;
}

ReplaceFile::~ReplaceFile() {
    if (!done_ && !temp_.empty()) std::remove(temp_.c_str());
}

bool ReplaceFile::Commit() {
    if (temp_.empty() || done_) return false;
    // The target is tested again, since it may have changed after construction.
    done_ = IsReplaceableFile(path_) && std::rename(temp_.c_str(), path_.c_str()) == 0;
    return done_;
}
