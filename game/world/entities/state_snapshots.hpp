#pragma once

// The state snapshots "Try again" goes back to. A save point takes the newest at its own moment;
// the reader reads it back later (with the first file that carries it, or before she goes back
// to it), and until it has, the last snapshot it read back is kept beside it: a snapshot the
// reader refuses never takes the place of one it takes.

#include <optional>
#include <string>
#include <utility>

namespace tarvine::corvel {

// One snapshot: the game state's stream "state_snapshot", and the log's account of the state it
// holds (where the heroine stood, what she carried) for the saves made of it later; empty for
// one that came with a saved game.
struct state_snapshot {
    std::string stream;
    std::string account;
};

class state_snapshots {
public:
    // What "Try again" goes back to and every save carries; its stream is empty when there is
    // none.
    const state_snapshot& newest() const noexcept { return unread_ ? *unread_ : read_; }
    bool newest_read_back() const noexcept { return !unread_; }
    // One the reader has read: loaded with a saved game, or checked as it was taken.
    void set_read_back(state_snapshot snapshot) {
        read_ = std::move(snapshot);
        unread_.reset();
    }
    // Taken and not read back yet: it takes the place of an unread one before it, whose stream
    // it hands back (empty when there was none), the room for the next.
    std::string add_unread(state_snapshot snapshot) {
        std::string replaced = unread_ ? std::move(unread_->stream) : std::string();
        unread_ = std::move(snapshot);
        return replaced;
    }
    // The reader has read the newest back.
    void newest_read() {
        if (unread_)
            set_read_back(std::move(*unread_));
    }
    // The reader refused the newest: the one before it is the newest again.
    void drop_unread() noexcept { unread_.reset(); }
    void clear() noexcept {
        read_ = {};
        unread_.reset();
    }

private:
    state_snapshot read_;
    std::optional<state_snapshot> unread_;
};

}  // namespace tarvine::corvel
