#pragma once

// The device through which the game plays sources: it opens the audio backend and starts a
// stream for each source. Without an open backend the game runs silent and every play gives a
// null stream.

#include <memory>

#include "tarvine/audio/clip.hpp"
#include "tarvine/audio/source.hpp"
#include "tarvine/audio/stream.hpp"

namespace tarvine::audio {

// An open audio backend. Destroying it closes the backend; its streams are detached, so that
// streams the game still holds stay finished.
class device_impl {
public:
    device_impl() = default;
    device_impl(const device_impl&) = delete;
    device_impl& operator=(const device_impl&) = delete;
    virtual ~device_impl();

    // A new, paused stream over the source, mixed from now on.
    virtual stream_ptr create_stream(std::unique_ptr<source> source) = 0;
    virtual void set_paused(bool paused);
};

class device {
public:
    device();
    ~device();
    device(const device&) = delete;
    device& operator=(const device&) = delete;

    // Closes the open backend, if any, and opens the backend "sdl" with the device's pause
    // state. An engine error on the way is logged and leaves the device closed; other
    // exceptions pass.
    void open();
    void close();
    bool is_open() const { return impl_ != nullptr; }

    // The pause state, applied to every backend the device opens.
    bool is_paused() const { return paused_; }
    void set_paused(bool paused);

    // A new paused stream at volume 256 without loop over the source; null (and the source
    // destroyed) while no backend is open.
    stream_ptr play(std::unique_ptr<source> source);
    // As play over a new source of the clip; null for a null clip.
    stream_ptr play_clip_source(const clip_ptr& clip);
    // As play_clip_source, with the variables handed to the new source first.
    stream_ptr play_clip(const clip_ptr& clip, const variable_map& variables);

private:
    std::unique_ptr<device_impl> impl_;
    bool paused_ = false;
};

}  // namespace tarvine::audio
