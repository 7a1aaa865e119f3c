#pragma once

// A source playing on a device: paused or playing, finished for good once it ends, stopped or
// cut loose from its device, optionally looping, with a left and a right volume (256 = unity).
// The game thread changes a stream only through the operations below, each of which excludes the
// device's mixer for its duration.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include <boost/intrusive_ptr.hpp>
#include <boost/smart_ptr/intrusive_ref_counter.hpp>

#include "tarvine/audio/source.hpp"

namespace tarvine::audio {

class stream;
using stream_ptr = boost::intrusive_ptr<stream>;
using stream_list = std::vector<stream_ptr>;

class stream : public boost::intrusive_ref_counter<stream, boost::thread_safe_counter> {
public:
    stream(const stream&) = delete;
    stream& operator=(const stream&) = delete;
    virtual ~stream();

    // Cuts the stream loose from its device (which is closing, or the stream is to stop at once)
    // and finishes it.
    virtual void detach() = 0;
    // Exclude and readmit the device's mixer.
    virtual void lock() = 0;
    virtual void unlock() = 0;

    bool is_paused();
    bool is_finished();
    bool is_playing();
    void play();
    void pause();
    // Finished for good: a later play() clears the pause but the stream never sounds again.
    void stop();
    void set_volume(std::int32_t volume);
    void set_volume(std::int32_t left, std::int32_t right);
    void set_loop(bool loop);
    std::uint64_t position();
    std::vector<qstring> take_events();
    void set_variable(const qstring& name, std::int32_t value);
    void set_parameter(const qstring& name, const qstring& value);
    void set_variables(const variable_map& variables);

protected:
    // Paused, not looping, both volumes at unity. The source must not be null.
    explicit stream(std::unique_ptr<audio::source> source);

    void mark_finished() { finished_.store(true, std::memory_order_relaxed); }
    bool finished() const { return finished_.load(std::memory_order_relaxed); }

private:
    // The mixing pass (mixer.hpp) reads and finishes streams under the lock.
    friend class stream_mixer;

    std::unique_ptr<audio::source> source_;
    // Atomic because a finished stream's operations run without the lock (its device may be
    // gone) while the mixer may still read these two flags before dropping it. The lock orders
    // everything else.
    std::atomic<bool> paused_{true};
    std::atomic<bool> finished_{false};
    bool loop_ = false;
    std::int32_t left_volume_ = 256;
    std::int32_t right_volume_ = 256;
};

}  // namespace tarvine::audio
