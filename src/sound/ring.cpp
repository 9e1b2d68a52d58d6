/*
 * Samples sit in a circular array: writes go in at wpt, reads come out at rpt, and each index
 * returns to 0 at the end. A separate count tells a full ring from an empty one, since the two
 * indices are equal in both cases. Until InitBuffer succeeds, size and count are 0, so reads find
 * nothing and writes are refused before the null buffer is touched.
 */
#include "sound/ring.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>

cRing::cRing() = default;
cRing::~cRing() = default;

bool cRing::InitBuffer(int n) {
    if (n < 1 || n > MaxFrames) return false;
    // Allocated before the lock is taken, so a failure leaves the old samples in place.
    std::unique_ptr<int[]> store(new (std::nothrow) int[static_cast<size_t>(n) * 2]());
    if (!store) return false;
    std::lock_guard<cCritical> lock(*this);
    buffer = std::move(store);
    size.store(n * 2, std::memory_order_release);
    wpt = rpt = 0;
    count.store(0, std::memory_order_release);
    return true;
}

int cRing::Get() {
    std::lock_guard<cCritical> lock(*this);
    const int c = count.load(std::memory_order_relaxed);
    if (c <= 0) return 0;
    const int v = buffer[rpt];
    if (++rpt >= size.load(std::memory_order_relaxed)) rpt = 0;
    count.store(c - 1, std::memory_order_release);
    return v;
}

bool cRing::Put(int v) {
    std::lock_guard<cCritical> lock(*this);
    const int c = count.load(std::memory_order_relaxed);
    const int s = size.load(std::memory_order_relaxed);
    if (c >= s) return false;
    buffer[wpt] = v;
    if (++wpt >= s) wpt = 0;
    count.store(c + 1, std::memory_order_release);
    return true;
}

void cRing::Clear() {
    std::lock_guard<cCritical> lock(*this);
    wpt = rpt = 0;
    count.store(0, std::memory_order_release);
}

int cRing::PutBlock(const int* v, int n) {
    if (!v || n <= 0) return 0;
    std::lock_guard<cCritical> lock(*this);
    const int c = count.load(std::memory_order_relaxed);
    const int s = size.load(std::memory_order_relaxed);
    n = std::min(n, s - c);
    if (n <= 0) return 0;
    // A run that crosses the end is copied in two parts: with s = 8, wpt = 6 and n = 5, two
    // samples go to 6 and 7, three to 0 to 2, and wpt becomes 11 - 8 = 3.
    const int first = std::min(n, s - wpt);
    std::memcpy(&buffer[wpt], v, sizeof(int) * static_cast<size_t>(first));
    std::memcpy(&buffer[0], v + first, sizeof(int) * static_cast<size_t>(n - first));
    wpt += n;
    if (wpt >= s) wpt -= s;
    count.store(c + n, std::memory_order_release);
    return n;
}

int cRing::GetBlock(int* out, int n) {
    if (!out || n <= 0) return 0;
    std::lock_guard<cCritical> lock(*this);
    const int c = count.load(std::memory_order_relaxed);
    const int s = size.load(std::memory_order_relaxed);
    n = std::min(n, c);
    if (n <= 0) return 0;
    // Without a wrap first equals n and the second copy moves 0 bytes.
    const int first = std::min(n, s - rpt);
    std::memcpy(out, &buffer[rpt], sizeof(int) * static_cast<size_t>(first));
    std::memcpy(out + first, &buffer[0], sizeof(int) * static_cast<size_t>(n - first));
    rpt += n;
    if (rpt >= s) rpt -= s;
    count.store(c - n, std::memory_order_release);
    return n;
}
