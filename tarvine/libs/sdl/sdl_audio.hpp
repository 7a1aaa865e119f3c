#pragma once

// The audio calls of the engine's SDL layer, in the shape of the current SDL interface and
// implemented on SDL2. A playback device is opened once for interleaved signed 16-bit stereo at
// 48000 frames per second and filled from a callback on SDL's audio thread; its id is also the
// handle by which the game thread locks out that callback.

#include <cstdint>
#include <string>
#include <vector>

#include "tarvine/libs/sdl/sdl_system.hpp"

namespace tarvine::sdl {

using audio_device_id = std::uint32_t;

// The initialisation flag of SDL's audio subsystem, for an sdl_system.
extern const sdl_init_flags audio_subsystem;

// Runs on SDL's audio thread with the device locked; must write every byte of the buffer.
using audio_fill_function = void (*)(void* user_data, std::uint8_t* buffer, int bytes);

// The name of the audio driver in use; empty when none is.
std::string current_audio_driver();

// The names of the playback devices, by index.
std::vector<std::string> audio_playback_devices();

// Opens the default playback device for S16LE stereo at 48000 Hz, 1024 frames per callback, and
// leaves it paused. Raises tarvine::error "Failed to open SDL audio device: " and SDL's text.
audio_device_id open_audio_device(audio_fill_function fill, void* user_data);

// Pausing waits for a running callback to end; no callback starts until the device resumes.
void pause_audio_device(audio_device_id id);
void resume_audio_device(audio_device_id id);

// Excludes and readmits the device's callback. An id that names no open device does nothing.
void lock_audio_device(audio_device_id id);
void unlock_audio_device(audio_device_id id);

// Stops the callback for good (waiting for a running one) and releases the device.
void close_audio_device(audio_device_id id);

// SDL's own saturating mix of S16LE samples, `volume` 0 to 128; kept as the mixer's yardstick.
void mix_audio_s16(std::uint8_t* destination, const std::uint8_t* source, std::uint32_t bytes,
                   int volume);

}  // namespace tarvine::sdl
