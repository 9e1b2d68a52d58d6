// Thread, critical section and counting semaphore wrappers.
#pragma once

#include <atomic>
#include <mutex>
#include <semaphore>
#include <thread>

// Mutual-exclusion lock. Re-entrant on the owning thread, like the critical sections it
// stands for. Lock()/UnLock(), or lock()/unlock() for std::lock_guard.
class cCritical {
public:
    cCritical() = default;
    cCritical(const cCritical&) = delete;
    cCritical& operator=(const cCritical&) = delete;

    void Lock() { mtx.lock(); }
    void UnLock() { mtx.unlock(); }
    void lock() { mtx.lock(); }
    void unlock() { mtx.unlock(); }

private:
    std::recursive_mutex mtx;
};

// Counting semaphore (initial count 0, at most 0x8000) with the number of posts that no
// waiter has taken yet.
class cSemaphore {
public:
    static constexpr int MaxCount = 0x8000;

    cSemaphore() = default;
    virtual ~cSemaphore() = default;
    cSemaphore(const cSemaphore&) = delete;
    cSemaphore& operator=(const cSemaphore&) = delete;

    // 0 on success; -1 (and nothing posted) when the count is at its maximum.
    int Post();
    // Waits without limit; 0 on success.
    int Wait();
    // Posts not yet taken.
    int Value() const { return counter.load(); }

private:
    std::counting_semaphore<MaxCount> sem{0};
    std::atomic<int> counter{0};
};

// A thread running the virtual Run(arg). A derived class must stop its thread (for example
// RequestCancel() + JoinThread()) in its own destructor: by the time ~cThread runs, the
// derived part that Run uses is already gone.
class cThread {
public:
    cThread() = default;
    virtual ~cThread();
    cThread(const cThread&) = delete;
    cThread& operator=(const cThread&) = delete;

    // False when a thread is already running or cannot be created.
    bool StartThread(void* arg);
    void RequestCancel();
    bool IsCancelRequested();
    // Waits for the thread to end; true at once when none runs. False when called from the
    // thread itself.
    bool JoinThread();
    bool IsRunning() const { return running.load(); }

protected:
    virtual void Run(void* arg) = 0;

private:
    cCritical cs;
    bool cancel = false;
    std::thread th;
    void* argument = nullptr;
    std::atomic<bool> running{false};
};
