// One 8 KB page of the memory map: a window into one of the memory device's buffers.
#pragma once

#include <string>

#include "base/types.h"

class MemBlock {
public:
    static constexpr int Size = 0x2000;
    static constexpr WORD Mask = 0x1FFF;
    static constexpr size_t MaxName = 32;

    // Reads FFH and drops writes until Set() points it at a buffer.
    MemBlock();

    // Points the block at data (Size bytes, not owned) with the given name and waits;
    // the protect flag is kept. Names longer than MaxName are cut.
    void Set(const std::string& name, BYTE* data, int rwait, int wwait);
    void SetData(BYTE* data);
    void SetWait(int rwait, int wwait) {
        rwait_ = rwait;
        wwait_ = wwait;
    }
    // Write wait in the high byte, read wait in the low byte.
    WORD GetWait() const { return static_cast<WORD>(((wwait_ & 0xFF) << 8) | (rwait_ & 0xFF)); }
    int GetReadWait() const { return rwait_; }
    int GetWriteWait() const { return wwait_; }

    void SetProtect(bool protect);
    bool GetProtect() const { return protect_; }

    // Where writes to the block go while it is protected. Every owner gives its blocks a
    // scratch page of its own; blocks without an owner share one.
    void SetSink(BYTE* sink);

    const std::string& GetName() const { return name_; }
    BYTE* GetData() const { return data_; }

    // A protected block's writes land in the sink page, so neither access needs a branch
    // besides the optional wait counter.
    BYTE Read(WORD addr, int* wait = nullptr) const {
        if (wait) *wait += rwait_;
        return data_[addr & Mask];
    }
    void Write(WORD addr, BYTE data, int* wait = nullptr) {
        if (wait) *wait += wwait_;
        wdata_[addr & Mask] = data;
    }

private:
    BYTE* data_;
    BYTE* wdata_;  // data_, or sink_ while protected
    BYTE* sink_;
    int rwait_ = 0;
    int wwait_ = 0;
    bool protect_ = true;
    std::string name_;
};
