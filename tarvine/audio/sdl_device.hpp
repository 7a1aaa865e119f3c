#pragma once

// The SDL audio backend, registered as "sdl": SDL's default playback device, interleaved S16LE
// stereo at 48000 Hz, filled by the mixing pass on SDL's audio thread.

#include <cstdint>
#include <memory>

#include "tarvine/audio/device.hpp"
#include "tarvine/audio/stream.hpp"
#include "tarvine/libs/sdl/sdl_audio.hpp"
#include "tarvine/libs/sdl/sdl_system.hpp"

namespace tarvine::audio {

class sdl_device_impl : public device_impl {
public:
    // Raises tarvine::error when SDL's audio or the device cannot start.
    sdl_device_impl();
    ~sdl_device_impl() override;

    stream_ptr create_stream(std::unique_ptr<source> source) override;
    void set_paused(bool paused) override;

private:
    static void fill(void* self, std::uint8_t* buffer, int bytes);

    sdl_system sdl_;  // first in, last out: SDL outlives the device
    stream_list streams_;
    sdl::audio_device_id device_id_ = 0;
};

// A stream of the SDL device. Its handle, the device id, serves only to lock out the mixer; it
// is dropped for good when the stream is detached or found finished, after which the stream's
// operations run without a lock and never reach SDL, so a stream the game holds stays usable
// after its device is gone.
class sdl_stream : public stream {
public:
    sdl_stream(std::unique_ptr<audio::source> source, sdl::audio_device_id handle);

    void detach() override;
    void lock() override;
    void unlock() override;

private:
    sdl::audio_device_id handle_;
};

}  // namespace tarvine::audio
