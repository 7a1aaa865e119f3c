/*
 * Opens the audio backend found in the registry and passes sources on to it. open() and close()
 * replace or drop the one backend object, and the clip plays go through play(), which gives null
 * while there is none. The pause flag outlives the backends and is handed to each new one.
 */
#include "tarvine/audio/device.hpp"

#include <utility>

#include "tarvine/audio/backend_registry.hpp"
#include "tarvine/core/error.hpp"
#include "tarvine/core/log.hpp"

namespace tarvine::audio {

namespace {

const char* const backend_name = "sdl";

}  // namespace

device_impl::~device_impl() = default;

void device_impl::set_paused(bool) {}

device::device() = default;

device::~device() = default;

void device::open() {
    // The old backend goes first: it detaches its streams, and only one backend may be open.
    impl_.reset();
    try {
        const backend_registration* record = find_backend(backend_name);
        if (!record)
            BOOST_THROW_EXCEPTION(
                error("No audio backend named '" + std::string(backend_name) + "' is registered."));
        std::unique_ptr<device_impl> impl = record->factory();
        // The pause state is set while the backend is still local: if this raises, impl_ stays
        // null and the device counts as closed.
        impl->set_paused(paused_);
        impl_ = std::move(impl);
    } catch (const error& e) {
        log_exception(e, 4);
    }
}

void device::close() {
    impl_.reset();
}

void device::set_paused(bool paused) {
    if (paused == paused_)
        return;
    paused_ = paused;
    if (impl_)
        impl_->set_paused(paused);
}

stream_ptr device::play(std::unique_ptr<source> source) {
    if (!impl_)
        return nullptr;
    return impl_->create_stream(std::move(source));
}

stream_ptr device::play_clip_source(const clip_ptr& clip) {
    if (!clip)
        return nullptr;
    return play(clip->make_source());
}

stream_ptr device::play_clip(const clip_ptr& clip, const variable_map& variables) {
    if (!clip)
        return nullptr;
    std::unique_ptr<source> source = clip->make_source();
    // The variables go in before the source is moved away, so they are in place before its stream
    // exists.
    source->set_variables(variables);
    return play(std::move(source));
}

}  // namespace tarvine::audio
