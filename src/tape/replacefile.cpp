#include "tape/replacefile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "base/pathutil.h"

ReplaceFile::ReplaceFile(const std::string& path) : path_(ToHostEncoding(path)) {
    std::string temp = path_ + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) return;
    close(fd);
    temp_ = temp;
}

ReplaceFile::~ReplaceFile() {
    if (!done_ && !temp_.empty()) std::remove(temp_.c_str());
}

bool ReplaceFile::Commit() {
    if (temp_.empty() || done_) return false;
    // mkstemp makes the file private; a tape file is as readable as any other new file.
    const mode_t mask = umask(0);
    umask(mask);
    done_ = chmod(temp_.c_str(), 0666 & ~mask) == 0 && std::rename(temp_.c_str(), path_.c_str()) == 0;
    return done_;
}
