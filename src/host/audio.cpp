// Audio output through SDL: one device, signed 16-bit little-endian mono.
#include <SDL.h>

#include "host/window.h"

namespace {

SDL_AudioDeviceID g_device = 0;
AudioCallback g_callback = nullptr;
void* g_userdata = nullptr;
uint8_t g_silence = 0;

// SDL2 hands the buffer over with stale contents: start from silence.
void SDLCALL Feed(void*, Uint8* stream, int len) {
    SDL_memset(stream, g_silence, size_t(len));
    // len counts bytes, so the callback has room for len / 2 samples.
    if (g_callback) g_callback(g_userdata, reinterpret_cast<int16_t*>(stream), len);
}

}  // namespace

bool AudioOpen(void* userdata, AudioCallback callback, int rate, int frames) {
    // The frame count has to fit SDL's 16-bit samples field.
    if (!SDL_WasInit(SDL_INIT_AUDIO) || !callback || rate <= 0 || frames <= 0 || frames > 65535) return false;
    // A device already open is closed first, so the globals below change while no Feed is running.
    AudioClose();
    SDL_AudioSpec want{}, have{};
    want.freq = rate;
    want.format = AUDIO_S16LSB;
    want.channels = 1;
    want.samples = Uint16(frames);
    want.callback = Feed;
    // Set before opening so that Feed finds them from its first call.
    g_callback = callback;
    g_userdata = userdata;
    // SDL converts to whatever the device really takes; the device starts paused.
    g_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    // AudioClose does nothing without a device, so a failed open clears the callback itself.
    if (!g_device) {
        g_callback = nullptr;
        g_userdata = nullptr;
        return false;
    }
    g_silence = have.silence;
    return true;
}

void AudioClose() {
    if (!g_device) return;
    // SDL waits for a running callback before closing, so the pointers are cleared only once Feed
    // can no longer use them.
    SDL_CloseAudioDevice(g_device);
    g_device = 0;
    g_callback = nullptr;
    g_userdata = nullptr;
}

void CloseAudio() { AudioClose(); }

void AudioStart() {
    if (g_device) SDL_PauseAudioDevice(g_device, 0);
}

void AudioStop() {
    if (g_device) SDL_PauseAudioDevice(g_device, 1);
}

bool AudioIsPlaying() { return g_device && SDL_GetAudioDeviceStatus(g_device) == SDL_AUDIO_PLAYING; }

void AudioLock() {
    if (g_device) SDL_LockAudioDevice(g_device);
}

void AudioUnlock() {
    if (g_device) SDL_UnlockAudioDevice(g_device);
}

bool LoadWav(const std::string& path, uint8_t** buffer, uint32_t* length, int* rate) {
    if (!buffer || !length || !rate) return false;
    *buffer = nullptr;
    *length = 0;
    SDL_AudioSpec spec{};
    Uint8* data = nullptr;
    Uint32 len = 0;
    if (!SDL_LoadWAV(ToHostEncoding(path).c_str(), &spec, &data, &len)) return false;
    // Nothing is converted: stereo, 8-bit or slower files are refused and their data freed here.
    // On success the buffer belongs to the caller, who gives it back through FreeWav.
    if (spec.format != AUDIO_S16LSB || spec.channels != 1 || spec.freq < 22050) {
        SDL_FreeWAV(data);
        return false;
    }
    *buffer = data;
    *length = len;
    *rate = spec.freq;
    return true;
}

void FreeWav(uint8_t* buffer) {
    if (buffer) SDL_FreeWAV(buffer);
}
