// Where an AVI file's bytes go: positioned writes with 64-bit offsets, so that the writer
// can go back to patch sizes and cut a half-written frame off again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class AviSink {
public:
    virtual ~AviSink() = default;
    // False when not every byte arrived.
    virtual bool WriteAt(uint64_t offset, const uint8_t* data, size_t size) = 0;
    // Cuts the file to size bytes.
    virtual bool Truncate(uint64_t size) = 0;
    // The file is complete: make it visible under its name. False when that failed.
    virtual bool Finish() = 0;
    // Why the last operation failed (an errno value, 0 when unknown).
    virtual int LastError() const = 0;
};

// A file written under a temporary name beside its final path and renamed over it by Finish,
// so that an older file of that name stays whole until the new one is complete.
class AviFileSink : public AviSink {
public:
    ~AviFileSink() override;  // removes the temporary file unless Finish renamed it
    // False (with LastError) when the file cannot be created or path names something other
    // than a regular file.
    bool Create(const std::string& host_path);

    bool WriteAt(uint64_t offset, const uint8_t* data, size_t size) override;
    bool Truncate(uint64_t size) override;
    bool Finish() override;
    int LastError() const override { return error_; }

private:
    void Discard();

    int fd_ = -1;
    int error_ = 0;
    std::string path_, temp_;
};
