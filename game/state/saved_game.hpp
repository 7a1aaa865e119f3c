#pragma once

// The moments the running game is written and read: when and where it is saved, which copy is
// kept beside it as ".bak", and loading. What the game writes it reads back as it was: the
// writer refuses, before it replaces anything, a state that the reader would refuse. Main thread
// only; the file writes go to the per-user directory's writer thread.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "game/state/saved_game_file.hpp"

namespace tarvine::fs {
class path;
}

namespace tarvine::corvel {

class game;

// A save that could not be made: the file it was for and why, as the player is told; `refused`
// when the state could not be saved as it is, rather than the disk failing to take it.
class save_error : public std::runtime_error {
public:
    save_error(std::string file, std::string reason, bool refused)
        : std::runtime_error(file + ": " + reason),
          file_(std::move(file)),
          reason_(std::move(reason)),
          refused_(refused) {}
    const std::string& file() const noexcept { return file_; }
    const std::string& reason() const noexcept { return reason_; }
    bool refused() const noexcept { return refused_; }

private:
    std::string file_;
    std::string reason_;
    bool refused_;
};

class saved_games {
public:
    explicit saved_games(game& state, level_finder find_level);

    // Writes the game to the file of its name, without waiting for the disk. Refused (logged)
    // while saving is off, without a heroine or after the game ended; a dead heroine's game is
    // first put back to its snapshot, and a snapshot not read back yet is read back first
    // (read_back_snapshot). A state that could not be read back, or a write that
    // fails, leaves the file and its ".bak" as they were: it is logged once and reported by
    // trouble() until a save succeeds. A state the file already holds is not written again, so
    // that ".bak" keeps the save before it. The file a save replaces becomes the ".bak" only
    // when it reads as a saved game: one that does not (the damaged file a game was loaded
    // from its ".bak" instead of) is let go of, and the good copy stays the backup.
    void auto_save();
    // The same, returning once the file is on disk: for the save the player quits on. A state
    // that cannot be saved or a write that fails raises save_error; a save refused as above
    // writes nothing and returns.
    void save_and_wait();
    // The state as it is now becomes the newest snapshot, what "Try again" goes back to: the one
    // a save point takes at its own moment. Only streamed: the reader reads it back with the
    // first save that carries it, or before she goes back to it. False, logged, when the state
    // could not be streamed.
    bool take_snapshot();
    // Writes the newest snapshot's state to the game's file, with the snapshot, as auto_save
    // writes the state as it is: the save a save point owes, made later than its snapshot, whose
    // state it holds however the game went on since. Reading the file back reads the snapshot
    // back; a snapshot the reader refuses is dropped, "Try again" going back to the one before
    // it, and nothing is written.
    void save_snapshot();
    // Both at once, as a new game starts; a state that could not be streamed is saved as
    // auto_save saves it.
    void take_state_snapshot();
    // The newest snapshot read back, when it has not been: kept when the reader takes it,
    // dropped (logged) when it refuses it, so that the one before it is the newest again.
    void read_back_snapshot();
    // False, with the game ended and nothing written, when there is no snapshot or it cannot
    // be read.
    bool restore_state_snapshot();
    // Whether a game is in progress afterwards; a file that cannot be read is logged, the game
    // ended and the file left alone.
    bool load_saved_game(const std::string& name);
    // Why the last load failed, as the player is told it.
    const std::string& load_error() const { return load_error_; }
    // The same for a saved game's file name; a name that is not one raises
    // "Illegal savegame file name".
    bool load_saved_game_file(const std::string& file_name);
    // The same from any file, such as the copy the last save replaced ("FILE.bak"): the game
    // takes the name, so that its next save mends the game's own file and keeps that copy.
    bool load_file(const std::string& name, const fs::path& file);

    // Why the last save failed, as the player reads it ("FILE: reason"), or empty once a save
    // has succeeded. Asks the writer how the save under way went: a save that reached the disk
    // is logged ("Saved game ..."), one that failed is logged once.
    const std::string& trouble();
    // How many saves have failed, counted on (and round): each failure is news for the player,
    // also one for the same reason as the last.
    std::uint32_t failures() const { return failures_; }

    // The bytes of every stream the saves and snapshots have made so far: what they cost, each
    // stream being made, read back and (a file) written whole.
    std::uint64_t streamed_bytes() const noexcept { return streamed_bytes_; }

private:
    struct written_file {
        std::string game_name;
        std::string bytes;
        // What the log says once the file is in place.
        std::string log_line;
    };

    std::string state_stream(const char* id);

    // Whether the game may be saved now; logged when not.
    bool saving_allowed() const;
    // The file of the state as it is, or nothing when saving is refused now. Raises save_error
    // when the state could not be written.
    std::optional<written_file> saved_file();
    // The file of the newest snapshot's state; as saved_file when that snapshot is not of this
    // build's stream.
    std::optional<written_file> snapshot_file();
    // The save of the file that `make` makes, not waited for.
    void save_file(std::optional<written_file> (saved_games::*make)());
    // Why the reader would refuse the file, or empty. Read where it lies, and left as it was.
    std::string refusal(std::string& file) const;
    // Raises save_error, reported, when the reader would refuse the file: checked before the
    // bytes go to the disk, and only then (what is on disk or on its way was checked). The file
    // read back reads its snapshot back; one refused with a snapshot not read back yet has that
    // snapshot read back alone.
    void refuse_unreadable(std::string& file);
    // The saved game's own file, as the player knows it.
    std::string file_name_shown() const;
    // Whether the file of the game already holds the bytes.
    bool on_disk(const std::string& bytes) const;
    // Whether the file the next save of the game replaces reads as a saved game, and so is kept
    // as its ".bak": the one this game wrote or loaded, or one read now as loading it would.
    bool replaces_a_readable_file();
    // The save's record, of a state of which the log gives `account` (game_account).
    written_file record(std::string bytes, const std::string& account) const;
    void report_failure(const std::string& reason);
    void report_saved(const written_file& file);

    game& state_;
    level_finder find_level_;
    std::string load_error_;
    std::string trouble_;
    std::string trouble_reason_;
    std::uint32_t failures_ = 0;
    // The last file known to be on disk, and the one on its way there.
    std::optional<written_file> stored_;
    std::optional<written_file> queued_;
    std::uint64_t streamed_bytes_ = 0;
    // The stream of the last unread snapshot that a newer one took the place of: room for the
    // next. A snapshot of megabytes in fresh memory takes it from the system page by page, which
    // a save point asked for in every tick would do in every tick.
    std::string spare_room_;
};

// The program's game with the level library.
saved_games& game_saves();

}  // namespace tarvine::corvel
