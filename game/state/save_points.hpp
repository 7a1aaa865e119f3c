#pragma once

// When the running game takes a snapshot and makes a file, and what each holds: the save points
// that scripts ask for (a room's entry handler, a monster's script, in every tick if it likes),
// the save of each room entered, the snapshot that "Try again" goes back to and the pace of the
// files. Main thread only.
//
// A save point takes its snapshot at the end of the tick it was asked in: the objects and the
// small items are written then, and the tables (which are all a large state is made of but its
// objects) are frozen and written a slice per tick (state_capture), so that no tick writes more
// than its share however large the state; the game plays on meanwhile. A save point asked for
// while one is being written is taken once it is whole, a few ticks later, unless the heroine
// entered another room since, when the one being written, of the room she left, is dropped and
// the new one taken at once: "Try again" goes back to the room she came into, never to one before.
// Files follow, one heavy step per tick (a part of reading a stream back as loading would, a part
// of putting the file together, handing it to the writer thread), and are paced by their size. A
// file begun goes on to the disk: the snapshot it carries, once its read-back has begun, is read
// back whole and its file made however many are taken meanwhile in other rooms (the newest of
// those owes the next file; one of its own room, which can come once, takes its place), and a
// room entered in the tick after another takes its snapshot beside the file's step, so that
// rooms entered in every tick leave a file every fourth tick. A room entered without a save point
// is saved of its state as it is by then, taken the same way. While the heroine lies dead what is
// asked waits for "Try again" (her life and mana made whole included), and no file is made: a dead
// heroine is never saved. Nothing of a save outlives its game: the game's end lets go of what is
// under way.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "game/world/entities/game.hpp"

namespace tarvine::corvel {

class saved_games;

class save_points {
public:
    // What a tick writes of the tables of a state being taken: a megabyte, and no more than
    // 128 Ki entries, the walk to each of which costs more than its bytes where the table's entries
    // are small (map cells, flags). The demo's states, a few kilobytes, are taken whole in the tick
    // they are asked in.
    static constexpr std::size_t capture_bytes_per_tick = std::size_t{1} << 20;
    static constexpr std::size_t capture_entries_per_tick = std::size_t{128} << 10;
    // The files the ends of ticks owe make no more than this many bytes a tick on average: after
    // one, the next waits a tick for each this many bytes it holds. A script may ask for a save
    // point in every tick, and a large state's file is megabytes for the disk; the demo's saves,
    // a few kilobytes, never wait.
    static constexpr std::uint64_t file_bytes_per_tick = 64 << 10;
    // What a tick reads back of a stream taken (as the capture writes it, a megabyte and no more
    // than 128 Ki entries), and copies of a file being put together: each about a tick's share of
    // a large state's save, the copy's far cheaper a byte than the reader's walk. The demo's
    // streams are read back, and their files made, in one tick.
    static constexpr std::size_t read_back_bytes_per_tick = std::size_t{1} << 20;
    static constexpr std::size_t read_back_entries_per_tick = std::size_t{128} << 10;
    // ... and what loading would build of it takes no more than 4 MiB: its objects (a monster
    // that keeps thousands in a list among them) are made afresh to be checked, and the first
    // time a large state's are made their memory comes from the system page by page.
    static constexpr std::size_t read_back_memory_per_tick = std::size_t{4} << 20;
    static constexpr std::size_t file_copied_per_tick = std::size_t{2} << 20;

    // The saves of `disk`'s game, made through it.
    explicit save_points(saved_games& disk);
    ~save_points();
    save_points(const save_points&) = delete;
    save_points& operator=(const save_points&) = delete;

    // The end of a tick: what its scripts asked for (game::take_save_request), `asked.save` when
    // a room was entered in it.
    void end_of_tick(save_request asked);
    // The save point being taken written whole and the newest snapshot read back, now: what "Try
    // again" goes back to and every save of the state as it is carries. Dropped, logged, when the
    // reader refuses it, the one before it standing.
    void settle();
    // A save point made at once, its file with it, as a new game's first; false, nothing written,
    // when the state could not be taken or read back.
    bool save_point_now();
    // A save of the state as it is was made: it holds what the files owed would.
    void state_saved() noexcept;
    // The game was put back to its snapshot ("Try again"): what waits for her is carried over.
    void went_back() noexcept;

    // Told of each snapshot taken (once its stream is whole) and each file handed to the disk,
    // with the log's account of the state it holds (where she stood, what she carried): for the
    // tests and benchmarks that follow the saves.
    enum class event : std::uint8_t { snapshot, file };
    std::function<void(event, const std::string& account)> listener;

    // Whether a save point is being taken, a snapshot or a state taken is being read back, and
    // whether a file is owed: for tests.
    bool taking() const noexcept { return capture_ != nullptr; }
    bool reading_back() const noexcept;
    bool file_owed() const noexcept { return file_ != owed_file::none || making_ != nullptr; }
    // Whether a file is being put together.
    bool making_file() const noexcept { return making_ != nullptr; }
    // Ticks the next file still waits.
    std::uint64_t pause() const noexcept { return pause_; }

private:
    enum class owed_file : std::uint8_t { none, of_snapshot, of_state };
    enum class capture_kind : std::uint8_t { snapshot, state };
    struct capture_in_flight;

    // A game made afresh since (a new one, a loaded one) owes nothing of the last.
    void follow_game();
    // Nothing of a save under way or owed is kept: what a capture, a read-back and a file being
    // made hold (the objects a read-back made, their script values) is let go of now.
    void drop_work() noexcept;
    // The state as it is taken, its tables frozen; false, logged, when it could not be written.
    bool start_capture(capture_kind kind);
    // Logged, and what the capture was for made otherwise: a save point's file of the state as
    // it is, a file's by a save reported as any.
    void capture_failed(capture_kind kind, const std::exception& e);
    // A slice of the capture; once whole, what it was taken for. Whether it is whole.
    bool write_capture(std::size_t bytes, std::size_t entries);
    // The step of the file owed this tick, when its pause is over.
    void make_file_step();
    struct taken_stream;
    // A part of reading back the stream, or the rest of it: whether it is read back whole. Raises
    // why the reader refuses it.
    bool read_on(taken_stream& stream, bool whole);
    // A part of reading back the snapshot whose read-back has begun, or else of the newest
    // taken, or the rest of it: taken once it is read back whole (the game's own snapshot then by
    // take_read_back), dropped (logged) when the reader refuses it.
    enum class read_back : std::uint8_t { none, reading, taken, refused };
    read_back read_back_part(bool whole);
    // The snapshot read back whole becomes the game's own.
    void take_read_back();
    // The newest snapshot taken read back whole, the game's own now; false, the game's own
    // standing, when the reader refuses it.
    bool read_back_newest();
    // The file of the game's own snapshot, or of `state` beside it, begun; a part of it made.
    void start_file(std::unique_ptr<taken_stream> state, const std::string& account);
    // A part of the file being made; once whole, handed to the disk.
    void make_file_part();
    // The file being made let go of, owed again unless `owed_again` is false.
    void drop_file(bool owed_again);
    saved_games& disk_;
    game& state_;
    // The game it serves, by its mark (game::held_mark).
    std::uint64_t held_mark_;
    // What was asked and waits: for a heroine who lies dead, all of it.
    save_request owed_;
    // Rooms entered so far: a capture knows the room it was taken in, and so does the newest
    // save point.
    std::uint64_t rooms_ = 0;
    std::uint64_t snapshot_room_ = 0;
    std::unique_ptr<capture_in_flight> capture_;
    // A save point asked for while one was being taken: taken once that one is whole.
    bool again_ = false;
    // The tick before took the snapshot of a room entered, and made no step of the file.
    bool room_alone_ = false;
    // The snapshot being read back, for the file owed, until its file begins; and the newest
    // taken after it whose read-back has not begun. The game's own stands for them meanwhile.
    std::unique_ptr<taken_stream> reading_;
    std::unique_ptr<taken_stream> unread_;
    // A state taken for the file owed of_state, read back or being read back.
    std::unique_ptr<taken_stream> state_for_file_;
    owed_file file_ = owed_file::none;
    // The file being put together: of the game's own snapshot (made again, of the one that
    // stands, should it be replaced meanwhile) and of the state taken for it.
    struct file_in_making;
    std::unique_ptr<file_in_making> making_;
    // Ticks the next file waits.
    std::uint64_t pause_ = 0;
    // The stream of the last capture let go of: room for the next, which a state of megabytes
    // would take fresh from the system page by page.
    std::string spare_room_;
    // The length of the last stream taken: room the next is given.
    std::size_t last_stream_bytes_ = 0;
    // The game's end lets go of the work on it while the heap its values count in stands; gone
    // first, before that work.
    game::end_watch game_end_;
};

}  // namespace tarvine::corvel
