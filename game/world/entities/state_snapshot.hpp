#pragma once

// The state snapshot "Try again" goes back to, which every saved game carries beside the state.

#include <cstdint>
#include <string>
#include <utility>

#include "game/world/entities/generation_mark.hpp"

namespace tarvine::corvel {

// The game state's stream "state_snapshot", and the log's account of the state it holds (where
// the heroine stood, what she carried) for the saves made of it later; empty for one that came
// with a saved game. What copies from the stream over several ticks tells by the mark that it
// still stands: the stream is changed only whole (made, copied, moved in or out, swapped,
// taken), and each of those renews the mark of every snapshot whose stream it changes.
class state_snapshot {
public:
    state_snapshot() = default;
    state_snapshot(std::string taken, std::string told)
        : stream_(std::move(taken)), account_(std::move(told)) {}

    const std::string& stream() const noexcept { return stream_; }
    const std::string& account() const noexcept { return account_; }
    std::uint64_t mark() const noexcept { return mark_.value; }
    // The stream, for its memory: the snapshot is left empty.
    std::string take_stream() noexcept {
        mark_.renew();
        account_.clear();
        return std::exchange(stream_, {});
    }

private:
    std::string stream_;
    std::string account_;
    generation_mark mark_;
};

}  // namespace tarvine::corvel
