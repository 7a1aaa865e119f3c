/*
 * Plays streams through an SDL audio device whose callback runs the mixing pass on SDL's audio
 * thread. The game's threads and that callback share the stream list and the streams' state,
 * guarded by the device's lock. Streams keep the device id to take that lock and give it up on
 * detaching, which the device makes them do before it closes.
 */
#include "tarvine/audio/sdl_device.hpp"

#include <string>
#include <utility>

#include "tarvine/audio/backend_registry.hpp"
#include "tarvine/audio/mixer.hpp"
#include "tarvine/core/log.hpp"

namespace tarvine::audio {

namespace {

std::unique_ptr<device_impl> make_sdl_device() {
    return std::make_unique<sdl_device_impl>();
}

const backend_registrar registration(&make_sdl_device, "sdl");

// Holds the device's lock for a scope.
class device_lock {
public:
    explicit device_lock(sdl::audio_device_id id) : id_(id) { sdl::lock_audio_device(id_); }
    ~device_lock() { sdl::unlock_audio_device(id_); }
    // A copy would release the same lock a second time.
    device_lock(const device_lock&) = delete;
    device_lock& operator=(const device_lock&) = delete;

private:
    sdl::audio_device_id id_;
};

}  // namespace

sdl_device_impl::sdl_device_impl() : sdl_(sdl::audio_subsystem) {
    log_message(2, "SDL Audio driver: '%s'", sdl::current_audio_driver());
    const std::vector<std::string> devices = sdl::audio_playback_devices();
    // The list is only logged; none of these names is passed on when the device is opened.
    for (std::size_t index = 0; index < devices.size(); ++index)
        log_message(2, "   Device %s: '%s'", index, devices[index]);
    device_id_ = sdl::open_audio_device(&fill, this);
    sdl::resume_audio_device(device_id_);
}

sdl_device_impl::~sdl_device_impl() {
    // Mixing stops first, because a pass may erase finished streams from the list walked below.
    // Closing comes last, because each detach still locks the device by its id.
    sdl::pause_audio_device(device_id_);
    for (const stream_ptr& s : streams_)
        s->detach();
    log_message(2, "Closed sdl audio device.");
    sdl::close_audio_device(device_id_);
}

stream_ptr sdl_device_impl::create_stream(std::unique_ptr<source> source) {
    stream_ptr s(new sdl_stream(std::move(source), device_id_));
    // Only the insertion needs the lock; the stream is built before it, so the audio thread is not
    // held up meanwhile.
    device_lock lock(device_id_);
    streams_.push_back(s);
    return s;
}

void sdl_device_impl::set_paused(bool paused) {
    if (paused)
        sdl::pause_audio_device(device_id_);
    else
        sdl::resume_audio_device(device_id_);
}

void sdl_device_impl::fill(void* self, std::uint8_t* buffer, int bytes) {
    // A negative size would turn into a huge one in the cast.
    if (bytes > 0)
        mix_pass(static_cast<sdl_device_impl*>(self)->streams_, buffer,
                 static_cast<std::size_t>(bytes));
}

sdl_stream::sdl_stream(std::unique_ptr<audio::source> source, sdl::audio_device_id handle)
    : stream(std::move(source)), handle_(handle) {}

void sdl_stream::detach() {
    if (handle_) {
        // The guard keeps its own copy of the id, so it can still unlock after handle_ has become
        // 0.
        device_lock lock(std::exchange(handle_, 0));
        mark_finished();
    } else {
        mark_finished();
    }
}

void sdl_stream::lock() {
    if (!handle_)
        return;
    sdl::lock_audio_device(handle_);
    // Asked under the lock because the mixer finishes streams on the audio thread. Clearing the
    // handle after releasing the lock makes the matching unlock do nothing.
    if (finished()) {
        sdl::unlock_audio_device(handle_);
        handle_ = 0;
    }
}

void sdl_stream::unlock() {
    if (handle_)
        sdl::unlock_audio_device(handle_);
}

}  // namespace tarvine::audio
