// Locked FIFO of 32-bit samples shared between the emulation thread and the audio thread.
#pragma once

#include <atomic>
#include <memory>

#include "core/thread.h"

class cRing : public cCritical {
public:
    // Largest n InitBuffer accepts (2n entries).
    static constexpr int MaxFrames = 1 << 22;

    cRing();
    virtual ~cRing();
    cRing(const cRing&) = delete;
    cRing& operator=(const cRing&) = delete;

    // Replaces the store with 2*n zeroed entries and empties the ring. False, leaving the
    // ring as it was, when n is not in 1..MaxFrames or memory runs out.
    bool InitBuffer(int n);
    // Oldest sample, 0 when empty.
    virtual int Get();
    // False (sample dropped) when full.
    virtual bool Put(int v);
    // Drops every stored sample.
    void Clear();

    // Block forms under one lock, for the per-sample paths. They bypass any Get/Put
    // override. PutBlock stores as many of the n samples as fit (the rest are dropped) and
    // returns that number; GetBlock takes up to n samples and returns how many it took.
    int PutBlock(const int* v, int n);
    int GetBlock(int* out, int n);

    // Lock-free reads; exact when nobody else is putting or getting at the same time.
    int Count() const { return count.load(std::memory_order_acquire); }
    int Free() const { return size.load(std::memory_order_acquire) - Count(); }
    int Size() const { return size.load(std::memory_order_acquire); }

private:
    std::unique_ptr<int[]> buffer;
    std::atomic<int> size{0};
    int wpt = 0;
    int rpt = 0;
    std::atomic<int> count{0};
};
