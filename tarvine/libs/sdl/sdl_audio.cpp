/*
 * Opens a playback device whose samples come from a caller's callback, and passes pausing, locking
 * and closing on to SDL2 by the id that opening returned. A new device is paused, so the caller
 * resumes it once the callback's data is ready, and closes it before that data goes away.
 */
#include "tarvine/libs/sdl/sdl_audio.hpp"

#include <SDL.h>

#include <type_traits>

#include "tarvine/core/error.hpp"

namespace tarvine::sdl {

static_assert(std::is_same_v<audio_device_id, SDL_AudioDeviceID>);
// The callback pointer is handed to SDL without a cast, so the two types must be identical.
static_assert(std::is_same_v<audio_fill_function, SDL_AudioCallback>);

const sdl_init_flags audio_subsystem = SDL_INIT_AUDIO;

std::string current_audio_driver() {
    const char* name = SDL_GetCurrentAudioDriver();
    return name ? name : "";
}

std::vector<std::string> audio_playback_devices() {
    std::vector<std::string> names;
    const int count = SDL_GetNumAudioDevices(0);
    // A failed count is negative and leaves the list empty.
    for (int index = 0; index < count; ++index) {
        const char* name = SDL_GetAudioDeviceName(index, 0);
        // A nameless device still takes an entry, so positions stay equal to device indices.
        names.emplace_back(name ? name : "");
    }
    return names;
}

audio_device_id open_audio_device(audio_fill_function fill, void* user_data) {
    SDL_AudioSpec wanted{};
    wanted.freq = 48000;
    wanted.format = AUDIO_S16LSB;
    wanted.channels = 2;
    // Counted in frames: 1024 frames of 2 channels at 2 bytes each make 4096 bytes per callback,
    // about 21 ms.
    wanted.samples = 1024;
    wanted.callback = fill;
    wanted.userdata = user_data;
    SDL_AudioSpec obtained{};
    // No changes allowed: SDL converts to whatever the hardware wants behind the callback.
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (id == 0)
        BOOST_THROW_EXCEPTION(
            error("Failed to open SDL audio device: " + std::string(SDL_GetError())));
    return id;
}

void pause_audio_device(audio_device_id id) {
    SDL_PauseAudioDevice(id, 1);
}

void resume_audio_device(audio_device_id id) {
    SDL_PauseAudioDevice(id, 0);
}

void lock_audio_device(audio_device_id id) {
    SDL_LockAudioDevice(id);
}

void unlock_audio_device(audio_device_id id) {
    SDL_UnlockAudioDevice(id);
}

void close_audio_device(audio_device_id id) {
    SDL_CloseAudioDevice(id);
}

void mix_audio_s16(std::uint8_t* destination, const std::uint8_t* source, std::uint32_t bytes,
                   int volume) {
    SDL_MixAudioFormat(destination, source, AUDIO_S16LSB, bytes, volume);
}

}  // namespace tarvine::sdl
