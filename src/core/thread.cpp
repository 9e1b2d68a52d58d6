/*
 * Runs a virtual Run on a std::thread with a cooperative cancel flag, and pairs a semaphore with a
 * readable count. Cancelling interrupts nothing: Run has to poll IsCancelRequested, and JoinThread
 * waits until it returns.
 */
#include "core/thread.h"

#include <system_error>

int cSemaphore::Post() {
    // Counting before the test keeps two racing posts from both taking the last place, and
    // counting before the release keeps Value from dropping below zero.
    if (counter.fetch_add(1) >= MaxCount) {
        counter.fetch_sub(1);
        return -1;
    }
    sem.release();
    return 0;
}

int cSemaphore::Wait() {
    sem.acquire();
    counter.fetch_sub(1);
    return 0;
}

cThread::~cThread() {
    if (!th.joinable()) return;
    // A thread cannot join itself, and destroying a std::thread that is still joinable would end
    // the program.
    if (th.get_id() == std::this_thread::get_id()) {
        th.detach();
        return;
    }
    try {
        th.join();
    } catch (const std::system_error&) {
        th.detach();
    }
}

bool cThread::StartThread(void* arg) {
    if (running.load()) return false;
    if (th.joinable()) {  // a previous thread has ended but was not joined
        if (!JoinThread()) return false;
    }
    {
        std::lock_guard<cCritical> lock(cs);
        cancel = false;
    }
    argument = arg;
    // Set before the thread exists; set afterwards, it could overwrite the false stored by a Run
    // that ended quickly.
    running.store(true);
    try {
        th = std::thread([this] {
            Run(argument);
            running.store(false);
        });
    } catch (const std::system_error&) {
        running.store(false);
        return false;
    }
    return true;
}

void cThread::RequestCancel() {
    std::lock_guard<cCritical> lock(cs);
    cancel = true;
}

bool cThread::IsCancelRequested() {
    std::lock_guard<cCritical> lock(cs);
    return cancel;
}

bool cThread::JoinThread() {
    if (!th.joinable()) return true;
    if (th.get_id() == std::this_thread::get_id()) return false;
    try {
        th.join();
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}
