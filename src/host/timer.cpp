// Delays, ticks and periodic timers (SDL's timer thread).
#include <SDL.h>

#include <mutex>
#include <set>

#include "host/window.h"

namespace {

// The address of a record serves as the caller's HostTimerId.
struct TimerRec {
    SDL_TimerID sdl_id = 0;
    TimerCallback callback = nullptr;
    void* userdata = nullptr;
};

// Held while a callback runs, so that RemoveTimer never frees a record in use.
std::recursive_mutex g_timer_lock;
// The live records. An id is looked up here before it is dereferenced, so a stale one is refused.
std::set<TimerRec*> g_timers;

Uint32 SDLCALL Trampoline(Uint32 interval, void* param) {
    std::lock_guard<std::recursive_mutex> guard(g_timer_lock);
    auto* rec = static_cast<TimerRec*>(param);
    // The timer may have been removed while this call waited for the lock; 0 tells SDL to stop it.
    if (!g_timers.count(rec)) return 0;
    TimerCallback cb = rec->callback;
    void* user = rec->userdata;
    // The callback returns the next interval, or 0 to end. It may remove its own timer, as the
    // lock is recursive and rec is not touched again.
    return cb(interval, user);
}

}  // namespace

void Delay(unsigned ms) { SDL_Delay(ms); }

unsigned GetTicks() { return SDL_GetTicks(); }

HostTimerId AddTimer(unsigned interval_ms, TimerCallback callback, void* userdata) {
    if (!callback || !SDL_WasInit(SDL_INIT_TIMER)) return nullptr;
    std::lock_guard<std::recursive_mutex> guard(g_timer_lock);
    auto* rec = new TimerRec;
    rec->callback = callback;
    rec->userdata = userdata;
    g_timers.insert(rec);
    // The lock is still held, so a callback that fires early waits until sdl_id is stored.
    rec->sdl_id = SDL_AddTimer(interval_ms, Trampoline, rec);
    if (!rec->sdl_id) {
        g_timers.erase(rec);
        delete rec;
        return nullptr;
    }
    return rec;
}

bool RemoveTimer(HostTimerId id) {
    auto* rec = static_cast<TimerRec*>(id);
    std::lock_guard<std::recursive_mutex> guard(g_timer_lock);
    if (!rec || !g_timers.count(rec)) return false;
    bool ok = SDL_RemoveTimer(rec->sdl_id) == SDL_TRUE;
    g_timers.erase(rec);
    delete rec;
    return ok;
}

void RemoveAllTimers() {
    std::lock_guard<std::recursive_mutex> guard(g_timer_lock);
    for (TimerRec* rec : g_timers) {
        SDL_RemoveTimer(rec->sdl_id);
        delete rec;
    }
    g_timers.clear();
}
