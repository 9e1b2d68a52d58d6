#include <SDL.h>

#include <filesystem>
#include <system_error>

#include "host/keytable.h"
#include "host/window.h"

bool HostInit() {
    // Signals keep their usual effect; without a window SDL never has the focus, so joystick
    // events must come regardless.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_AUDIO | SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) != 0) return false;
    TranslateKey(0, Qt::NoModifier, 0, 0, false);  // builds the key table
    HostInitResources();
    return true;
}

void HostCleanup() {
    std::error_code ec;
    std::filesystem::path lock = std::filesystem::u8path(ToHostEncoding(GetApplicationFolder() + "harunoki.lock"));
    if (std::filesystem::exists(lock, ec)) std::filesystem::remove(lock, ec);
    RemoveAllTimers();
    CloseAudio();
    CloseAllJoysticks();
    SDL_Quit();
}
