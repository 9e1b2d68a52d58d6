/*
 * Writes a file under a temporary name and gives it its final name in Finish. Create must succeed
 * before any other operation; without a descriptor they fail with EBADF. An open fd_ or a
 * non-empty temp_ marks what Discard still has to clean up.
 */
#include "capture/avisink.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "base/tempfile.h"

AviFileSink::~AviFileSink() { Discard(); }

void AviFileSink::Discard() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    if (!temp_.empty()) unlink(temp_.c_str());
    temp_.clear();
}

bool AviFileSink::Create(const std::string& host_path) {
    Discard();
    error_ = 0;
    path_ = host_path;
    if (!IsReplaceableFile(host_path)) {
        error_ = EINVAL;
        return false;
    }
    fd_ = CreateTempBeside(host_path, temp_);
    if (fd_ < 0) {
        error_ = errno ? errno : EIO;
        temp_.clear();
        return false;
    }
    return true;
}

bool AviFileSink::WriteAt(uint64_t offset, const uint8_t* data, size_t size) {
    if (fd_ < 0) {
        error_ = EBADF;
        return false;
    }
    // pwrite may take only part of the data, so the loop goes on from where it stopped.
    while (size > 0) {
        const ssize_t n = pwrite(fd_, data, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        // A result of 0 makes no progress and would loop forever, so it counts as a full disk.
        if (n <= 0) {
            error_ = n < 0 ? errno : ENOSPC;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
        offset += static_cast<uint64_t>(n);
    }
    return true;
}

bool AviFileSink::Truncate(uint64_t size) {
    if (fd_ < 0 || ftruncate(fd_, static_cast<off_t>(size)) != 0) {
        error_ = fd_ < 0 ? EBADF : errno;
        return false;
    }
    return true;
}

bool AviFileSink::Finish() {
    if (fd_ < 0) {
        error_ = EBADF;
        return false;
    }
    // A full disk can show only when the data is flushed.
    const bool synced = fsync(fd_) == 0 || errno == EINVAL;
    if (!synced) error_ = errno;
    const bool closed = close(fd_) == 0;
    if (!closed && synced) error_ = errno;
    fd_ = -1;
    if (std::rename(temp_.c_str(), path_.c_str()) != 0) {
        error_ = errno;
        Discard();
        return false;
    }
    // The temporary name is gone, so the destructor has nothing to unlink.
    temp_.clear();
    return synced && closed;
}
