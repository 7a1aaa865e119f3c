/*
 * Runs the game thread's operations on a stream, each under one stream_lock that calls the
 * subclass's virtual lock and unlock. State changes only set fields for the mixing pass to read
 * later, while position, events, variables and parameters go straight to the source. No operation
 * calls another while it holds the lock, so lock need not be recursive.
 */
#include "tarvine/audio/stream.hpp"

#include <utility>

namespace tarvine::audio {

namespace {

// Holds a stream's lock for one operation, released also when the operation raises.
class stream_lock {
public:
    explicit stream_lock(stream& s) : stream_(s) { stream_.lock(); }
    ~stream_lock() { stream_.unlock(); }
    stream_lock(const stream_lock&) = delete;
    stream_lock& operator=(const stream_lock&) = delete;

private:
    stream& stream_;
};

constexpr auto stream_relaxed = std::memory_order_relaxed;

}  // namespace

stream::stream(std::unique_ptr<audio::source> source) : source_(std::move(source)) {}

stream::~stream() = default;

bool stream::is_paused() {
    stream_lock lock(*this);
    return paused_.load(stream_relaxed);
}

bool stream::is_finished() {
    stream_lock lock(*this);
    return finished_.load(stream_relaxed);
}

bool stream::is_playing() {
    stream_lock lock(*this);
    // Reads both flags directly, since is_paused() and is_finished() would each take the lock
    // again.
    return !paused_.load(stream_relaxed) && !finished_.load(stream_relaxed);
}

void stream::play() {
    stream_lock lock(*this);
    paused_.store(false, stream_relaxed);
}

void stream::pause() {
    stream_lock lock(*this);
    paused_.store(true, stream_relaxed);
}

void stream::stop() {
    stream_lock lock(*this);
    paused_.store(true, stream_relaxed);
    finished_.store(true, stream_relaxed);
}

void stream::set_volume(std::int32_t volume) {
    // Takes no lock here, as the two-sided overload takes it.
    set_volume(volume, volume);
}

void stream::set_volume(std::int32_t left, std::int32_t right) {
    stream_lock lock(*this);
    // Both sides change under one lock, so a mixing pass cannot pair a new left with an old right.
    left_volume_ = left;
    right_volume_ = right;
}

void stream::set_loop(bool loop) {
    stream_lock lock(*this);
    loop_ = loop;
}

std::uint64_t stream::position() {
    stream_lock lock(*this);
    return source_->position();
}

std::vector<qstring> stream::take_events() {
    stream_lock lock(*this);
    return source_->take_events();
}

void stream::set_variable(const qstring& name, std::int32_t value) {
    stream_lock lock(*this);
    source_->set_variable(name, value);
}

void stream::set_parameter(const qstring& name, const qstring& value) {
    stream_lock lock(*this);
    source_->set_parameter(name, value);
}

void stream::set_variables(const variable_map& variables) {
    stream_lock lock(*this);
    source_->set_variables(variables);
}

}  // namespace tarvine::audio
