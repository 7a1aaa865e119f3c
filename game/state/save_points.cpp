#include "game/state/save_points.hpp"

#include <algorithm>
#include <exception>
#include <limits>
#include <utility>

#include "game/state/saved_game.hpp"
#include "game/state/saved_game_file_maker.hpp"
#include "game/state/snapshot_check.hpp"
#include "game/state/state_capture.hpp"
#include "game/state/state_writer.hpp"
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

// A stream taken and its check, which reads it where it lies: the two go together.
struct save_points::taken_stream {
    taken_stream(state_snapshot stream, std::uint64_t room_number)
        : taken(std::move(stream)), room(room_number) {}
    // The stream, for the memory of the next, its check let go of first.
    std::string let_go() {
        check.reset();
        return taken.take_stream();
    }

    state_snapshot taken;
    // The rooms entered when it was taken.
    std::uint64_t room;
    std::unique_ptr<snapshot_check> check;
    bool read = false;
};

// A file being put together from the game's own snapshot, which it copies where it lies while
// that snapshot stands (its mark unchanged), and from the state taken for it, which it holds.
struct save_points::file_in_making {
    file_in_making(std::unique_ptr<taken_stream> state_taken, const state_snapshot& snapshot,
                   std::string account)
        : state(std::move(state_taken)),
          snapshot_mark(snapshot.mark()),
          account(std::move(account)),
          file(state ? state->taken.stream() : snapshot.stream(), snapshot.stream()) {}

    // The state the file holds beside the snapshot, where it is not the snapshot's own.
    std::unique_ptr<taken_stream> state;
    std::uint64_t snapshot_mark;
    std::string account;
    saved_game_file_maker file;
};

save_points::save_points(saved_games& disk)
    : disk_(disk),
      state_(disk.state()),
      held_mark_(state_.held_mark()),
      game_end_(state_, [this] { drop_work(); }) {}

save_points::~save_points() = default;

void save_points::follow_game() {
    if (state_.held_mark() == held_mark_)
        return;
    held_mark_ = state_.held_mark();
    // Its tables are another game's now: the capture leaves them as they are.
    drop_work();
}

void save_points::drop_work() noexcept {
    capture_.reset();
    owed_ = {};
    again_ = false;
    room_alone_ = false;
    making_.reset();
    reading_.reset();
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
    bool file_step = true;
    bool room_alone = false;
    if (due.snapshot || (again_ && !capture_)) {
        // One heavy step a tick: a save point asked for while one is being taken (written on in
        // this tick), or in the room of the last when a file's turn has come, is taken a little
        // later.
        const bool file_due = (file_ != owed_file::none || making_) && pause_ == 0;
        if (writing || (file_due && snapshot_room_ == rooms_)) {
            again_ = true;
        } else {
            again_ = false;
            // It is the tick's step, the file's waiting for the next. A room entered takes its
            // own at once, and the file's step goes beside it when the tick before was such a
            // room's too: rooms entered in every tick would otherwise leave no tick to a file.
            room_alone = snapshot_room_ != rooms_ && !room_alone_;
            file_step = snapshot_room_ != rooms_ && !room_alone;
            // A state taken for a file gives way: the save point's file follows.
            capture_.reset();
            if (start_capture(capture_kind::snapshot))
                write_capture(capture_bytes_per_tick, capture_entries_per_tick);
        }
    }
    room_alone_ = room_alone;
    if (file_step)
        make_file_step();
}

bool save_points::start_capture(capture_kind kind) {
    if (kind == capture_kind::snapshot)
        snapshot_room_ = rooms_;
    std::string room = std::exchange(spare_room_, {});
    // Room for a stream as long as the last, or as the tables take by the game's count of them,
    // and an eighth, taken at once and touched a slice per tick as it is written: grown by
    // doubling, a stream of megabytes would be copied whole into fresh memory in the tick it
    // doubles.
    const std::size_t likely = std::max(last_stream_bytes_, state_.saved_table_bytes());
    if (const std::size_t wanted = likely + likely / 8; room.capacity() < wanted) {
        room.clear();
        room.reserve(wanted);
    }
    try {
        capture_ = std::make_unique<capture_in_flight>(state_, std::move(room), kind, rooms_,
                                                       disk_.account());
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
    const std::uint64_t room = capture_->room;
    state_snapshot taken{capture_->stream.take(), std::move(capture_->account)};
    capture_.reset();
    last_stream_bytes_ = taken.stream().size();
    if (kind == capture_kind::state) {
        state_for_file_ = std::make_unique<taken_stream>(std::move(taken), room);
        return true;
    }
    // A newer snapshot takes the place of one whose read-back has not begun, whose memory is the
    // next one's. One being read back is read on, for the file under way, unless it is of the
    // same room: the newer is read back in its place, the file then holding the newer state of
    // that room (the save points asked there meanwhile wait for the file, so that it is
    // replaced once at most).
    if (unread_)
        spare_room_ = unread_->let_go();
    if (reading_ && !reading_->read && reading_->room == room) {
        spare_room_ = reading_->let_go();
        reading_.reset();
    }
    unread_ = std::make_unique<taken_stream>(std::move(taken), room);
    // Its file, unless one of the state as it is is owed, which comes later and carries it.
    if (file_ != owed_file::of_state)
        file_ = owed_file::of_snapshot;
    if (listener)
        listener(event::snapshot, unread_->taken.account());
    return true;
}

bool save_points::read_on(taken_stream& stream, bool whole) {
    if (stream.read)
        return true;
    constexpr std::size_t all = std::numeric_limits<std::size_t>::max();
    // A stream refused is let go of with its check by the caller.
    if (!stream.check)
        stream.check = disk_.check_of(stream.taken.stream());
    if (!stream.check->check_some(whole ? all : read_back_bytes_per_tick,
                                  whole ? all : read_back_entries_per_tick,
                                  whole ? all : read_back_memory_per_tick))
        return false;
    stream.check.reset();
    stream.read = true;
    return true;
}

save_points::read_back save_points::read_back_part(bool whole) {
    if (!reading_) {
        if (!unread_)
            return read_back::none;
        reading_ = std::move(unread_);
    }
    try {
        if (!read_on(*reading_, whole))
            return read_back::reading;
    } catch (const std::exception& e) {
        // "Try again" goes back to the snapshot before, which still reads.
        log_message(4, "Cannot take a snapshot of the game: %s", error_text(e));
        spare_room_ = reading_->let_go();
        reading_.reset();
        return read_back::refused;
    }
    return read_back::taken;
}

void save_points::take_read_back() {
    std::swap(state_.snapshot(), reading_->taken);
    spare_room_ = reading_->let_go();
    reading_.reset();
}

bool save_points::read_back_newest() {
    // A snapshot taken before the newest goes unread: should the reader refuse the newest, the
    // game's own stands, as it would have had the older never been taken.
    if (reading_ && unread_) {
        spare_room_ = reading_->let_go();
        reading_.reset();
    }
    const read_back read = read_back_part(true);
    if (read == read_back::taken)
        take_read_back();
    return read != read_back::refused;
}

void save_points::make_file_step() {
    if (making_) {
        make_file_part();
        return;
    }
    if (file_ == owed_file::none || pause_ > 0)
        return;
    if (file_ == owed_file::of_state) {
        if (!state_for_file_) {
            // Taken once no save point is being taken.
            if (!capture_ && start_capture(capture_kind::state))
                write_capture(capture_bytes_per_tick, capture_entries_per_tick);
            return;
        }
        if (!state_for_file_->read) {
            try {
                read_on(*state_for_file_, false);
            } catch (const std::exception&) {
                // Reported as the save is: the state as it is, saved at once.
                state_for_file_.reset();
                file_ = owed_file::none;
                disk_.auto_save();
            }
            return;
        }
    }
    // The snapshot the file carries: the newest taken, read back a part per tick, the file begun
    // in the tick after. A read-back begun is read on to its end and its file made, however many
    // snapshots are taken meanwhile in other rooms (write_capture): the newest of those waits
    // for the next file.
    if (reading_ && reading_->read) {
        take_read_back();
    } else {
        switch (read_back_part(false)) {
            case read_back::reading:
            case read_back::taken:
                return;
            case read_back::refused:
                // One the reader refuses owes no file of the snapshot before it, which would take
                // the saved game back: the state as it is is saved, or the player told why it
                // cannot be.
                file_ = owed_file::of_state;
                return;
            case read_back::none:
                break;
        }
    }
    const bool of_snapshot = file_ == owed_file::of_snapshot;
    // A snapshot taken since owes a file of its own.
    file_ = unread_ ? owed_file::of_snapshot : owed_file::none;
    if (of_snapshot) {
        start_file(nullptr, state_.snapshot().account());
        return;
    }
    const std::string account = state_for_file_->taken.account();
    start_file(std::move(state_for_file_), account);
}

void save_points::start_file(std::unique_ptr<taken_stream> state, const std::string& account) {
    const std::string& header = snapshot_stream_header();
    const std::string& taken = state ? state->taken.stream() : state_.snapshot().stream();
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
    making_ = std::make_unique<file_in_making>(std::move(state), state_.snapshot(), account);
    make_file_part();
}

void save_points::make_file_part() {
    // The snapshot it copies was replaced since (read back, gone back to, the game ended): the
    // file is made again, of the one that stands.
    if (state_.snapshot().mark() != making_->snapshot_mark) {
        drop_file(true);
        return;
    }
    if (!making_->file.make_some(file_copied_per_tick))
        return;
    std::string file = making_->file.take();
    const std::string account = std::move(making_->account);
    making_.reset();
    if (!disk_.saving_allowed())
        return;
    pause_ = file.size() / file_bytes_per_tick;
    disk_.queue_file(std::move(file), account);
    if (listener)
        listener(event::file, account);
}

void save_points::drop_file(bool owed_again) {
    if (!making_)
        return;
    if (owed_again && file_ == owed_file::none)
        file_ = making_->state ? owed_file::of_state : owed_file::of_snapshot;
    making_.reset();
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
    if (!start_capture(capture_kind::snapshot) || !write_capture(all, all) || !read_back_newest())
        return false;
    // Its file, made at once, holds what any owed would.
    drop_file(false);
    file_ = owed_file::none;
    start_file(nullptr, state_.snapshot().account());
    if (making_) {
        making_->file.make_some(all);
        make_file_part();
    }
    return true;
}

bool save_points::reading_back() const noexcept {
    return (reading_ && !reading_->read) || (state_for_file_ && !state_for_file_->read);
}

void save_points::state_saved() noexcept {
    drop_file(false);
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
