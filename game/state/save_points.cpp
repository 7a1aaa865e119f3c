#include "game/state/save_points.hpp"

#include <exception>
#include <limits>
#include <utility>

#include "game/state/saved_game.hpp"
#include "tarvine/core/error.hpp"
#include "tarvine/core/log.hpp"

namespace tarvine::corvel {

struct save_points::capture_in_flight {
    capture_in_flight(game& state, std::string room, capture_kind kind, std::uint64_t room_number,
                      std::string account)
        : stream(state, std::move(room)),
          kind(kind),
          room(room_number),
          account(std::move(account)) {}

    state_capture stream;
    capture_kind kind;
    // The rooms entered when it was taken.
    std::uint64_t room;
    // Where she stood then, as the log tells it.
    std::string account;
};

save_points::save_points(saved_games& disk)
    : disk_(disk), state_(disk.state()), held_mark_(state_.held_mark()) {}

save_points::~save_points() = default;

void save_points::follow_game() {
    if (state_.held_mark() == held_mark_)
        return;
    held_mark_ = state_.held_mark();
    // Its tables are another game's now: the capture leaves them as they are.
    capture_.reset();
    owed_ = {};
    again_ = false;
    unread_.reset();
    state_for_file_.reset();
    file_ = owed_file::none;
    pause_ = 0;
}

void save_points::end_of_tick(save_request asked) {
    follow_game();
    if (asked.save)
        ++rooms_;
    owed_ |= asked;
    if (pause_ > 0)
        --pause_;
    const bool alive = state_.points().hp != 0;
    // A save point asked for in another room than the one being taken: that one is of the room
    // she left, which "Try again" must not take her back to.
    if (capture_ && alive && owed_.snapshot && capture_->room != rooms_)
        capture_.reset();
    const bool writing = capture_ != nullptr;
    if (writing)
        write_capture(capture_bytes_per_tick, capture_entries_per_tick);
    // A dead heroine is never saved (a save goes back to her snapshot), nor a snapshot taken
    // that "Try again" could not bring her back from: what is asked waits for her.
    if (!alive)
        return;
    const save_request due = std::exchange(owed_, {});
    if (due.heal)
        state_.make_whole();
    // A room entered without a save point is saved as its state is by then.
    if (due.save && !due.snapshot)
        file_ = owed_file::of_state;
    bool taken = false;
    if (due.snapshot || (again_ && !capture_)) {
        // One heavy step a tick: a save point asked for while one is being taken (written on in
        // this tick), or in the room of the last when a file's turn has come, is taken a little
        // later.
        const bool file_due = file_ != owed_file::none && pause_ == 0;
        if (writing || (file_due && snapshot_room_ == rooms_)) {
            again_ = true;
        } else {
            again_ = false;
            // A state taken for a file gives way: the save point's file follows.
            capture_.reset();
            taken = true;
            if (start_capture(capture_kind::snapshot))
                write_capture(capture_bytes_per_tick, capture_entries_per_tick);
        }
    }
    if (!taken)
        make_file_step();
}

bool save_points::start_capture(capture_kind kind) {
    if (kind == capture_kind::snapshot)
        snapshot_room_ = rooms_;
    try {
        capture_ = std::make_unique<capture_in_flight>(state_, std::exchange(spare_room_, {}), kind,
                                                       rooms_, disk_.account());
    } catch (const std::exception& e) {
        capture_.reset();
        capture_failed(kind, e);
        return false;
    }
    return true;
}

void save_points::capture_failed(capture_kind kind, const std::exception& e) {
    if (kind == capture_kind::state) {
        // Saved as the state is, at once, where the failure is reported as any save's.
        file_ = owed_file::none;
        disk_.auto_save();
        return;
    }
    log_message(4, "Cannot take a snapshot of the game: %s", error_text(e));
    // Not a file of the snapshot before, which "Try again" still goes back to: the save owed holds
    // the state as it is, or says why it cannot.
    file_ = owed_file::of_state;
}

bool save_points::write_capture(std::size_t bytes, std::size_t entries) {
    bool whole = false;
    try {
        whole = capture_->stream.write_some(bytes, entries);
    } catch (const std::exception& e) {
        const capture_kind kind = capture_->kind;
        capture_.reset();
        capture_failed(kind, e);
        return false;
    }
    if (!whole)
        return false;
    const capture_kind kind = capture_->kind;
    state_snapshot taken{capture_->stream.take(), std::move(capture_->account)};
    capture_.reset();
    if (kind == capture_kind::state) {
        state_for_file_ = std::move(taken);
        state_for_file_read_ = false;
        return true;
    }
    // A newer snapshot takes the place of one not read back yet, whose memory is the next one's.
    if (unread_)
        spare_room_ = std::move(unread_->stream);
    unread_ = std::move(taken);
    // Its file, unless one of the state as it is is owed, which comes later and carries it.
    if (file_ != owed_file::of_state)
        file_ = owed_file::of_snapshot;
    if (listener)
        listener(event::snapshot, unread_->account);
    return true;
}

save_points::read_back save_points::read_back_newest() {
    if (!unread_)
        return read_back::none;
    read_back result = read_back::taken;
    try {
        disk_.check_snapshot_stream(unread_->stream);
        std::swap(state_.snapshot(), *unread_);
    } catch (const std::exception& e) {
        // "Try again" goes back to the snapshot before, which still reads.
        log_message(4, "Cannot take a snapshot of the game: %s", error_text(e));
        result = read_back::refused;
    }
    spare_room_ = std::move(unread_->stream);
    unread_.reset();
    return result;
}

void save_points::make_file_step() {
    if (file_ == owed_file::none || pause_ > 0)
        return;
    if (file_ == owed_file::of_snapshot) {
        // Read back in a tick of its own, the file put together in the next. One the reader
        // refuses owes no file of the snapshot before it, which would take the saved game back:
        // the state as it is is saved, or the player told why it cannot be.
        const read_back read = read_back_newest();
        if (read == read_back::refused)
            file_ = owed_file::of_state;
        if (read != read_back::none)
            return;
        file_ = owed_file::none;
        write_file(nullptr, state_.snapshot().account);
        return;
    }
    if (!state_for_file_) {
        // Taken once no save point is being taken.
        if (!capture_ && start_capture(capture_kind::state))
            write_capture(capture_bytes_per_tick, capture_entries_per_tick);
        return;
    }
    if (!state_for_file_read_) {
        try {
            disk_.check_snapshot_stream(state_for_file_->stream);
            state_for_file_read_ = true;
        } catch (const std::exception&) {
            // Reported as the save is: the state as it is, saved at once.
            state_for_file_.reset();
            file_ = owed_file::none;
            disk_.auto_save();
        }
        return;
    }
    if (read_back_newest() != read_back::none)
        return;
    file_ = owed_file::none;
    const state_snapshot state = std::move(*state_for_file_);
    state_for_file_.reset();
    write_file(&state.stream, state.account);
}

void save_points::write_file(const std::string* state, const std::string& account) {
    const state_snapshot& snapshot = state_.snapshot();
    const std::string& header = snapshot_stream_header();
    const std::string& taken = state ? *state : snapshot.stream;
    // A snapshot a saved game brought may be of an older stream, whose state reads otherwise:
    // the state as it is, saved at once.
    if (!taken.starts_with(header)) {
        disk_.auto_save();
        return;
    }
    if (!disk_.saving_allowed())
        return;
    // The state is the stream taken but for its header, which the file's stream has its own of;
    // the snapshot goes in whole. Both were read back as loading reads them: the file holds
    // nothing else.
    std::string file = saved_game_file_of(taken, snapshot.stream);
    pause_ = file.size() / file_bytes_per_tick;
    disk_.queue_file(std::move(file), account);
    if (listener)
        listener(event::file, account);
}

void save_points::settle() {
    follow_game();
    if (capture_ && capture_->kind == capture_kind::snapshot)
        write_capture(std::numeric_limits<std::size_t>::max(),
                      std::numeric_limits<std::size_t>::max());
    // A state taken for a file is taken again after.
    capture_.reset();
    read_back_newest();
}

bool save_points::save_point_now() {
    follow_game();
    capture_.reset();
    constexpr std::size_t all = std::numeric_limits<std::size_t>::max();
    if (!start_capture(capture_kind::snapshot) || !write_capture(all, all) ||
        read_back_newest() != read_back::taken)
        return false;
    file_ = owed_file::none;
    write_file(nullptr, state_.snapshot().account);
    return true;
}

void save_points::state_saved() noexcept {
    file_ = owed_file::none;
    state_for_file_.reset();
    if (capture_ && capture_->kind == capture_kind::state)
        capture_.reset();
}

void save_points::went_back() noexcept {
    held_mark_ = state_.held_mark();
    capture_.reset();
    again_ = false;
    // The state taken for a file is the one she went back from.
    state_for_file_.reset();
}

}  // namespace tarvine::corvel
