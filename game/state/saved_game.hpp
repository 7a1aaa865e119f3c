#pragma once

// The moments the running game is written and read: when and where it is saved, which copy is
// kept beside it as ".bak", and loading. What the game writes it reads back as it was: the
// writer refuses, before it replaces anything, a state that the reader would refuse. Main thread
// only; the file writes go to the per-user directory's writer thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "game/state/level_finder.hpp"
#include "game/state/save_points.hpp"

namespace tarvine::fs {
class path;
}

namespace tarvine::corvel {

class game;
class snapshot_check;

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
    // first put back to its snapshot, and the snapshot is settled first (read_back_snapshot). A
    // state that could not be read back, or a write that fails, leaves the file and its ".bak" as
    // they were: it is logged once and reported by trouble() until a save succeeds. A state the
    // file already holds is not written again, so that ".bak" keeps the save before it. The file a
    // save replaces becomes the ".bak" only when it reads as a saved game: one that does not (the
    // damaged file a game was loaded from its ".bak" instead of) is let go of, and the good copy
    // stays the backup.
    void auto_save();
    // The same, returning once the file is on disk: for the save the player quits on. A state
    // that cannot be saved or a write that fails raises save_error; a save refused as above
    // writes nothing and returns.
    void save_and_wait();
    // A save point made at once, its file with it, as a new game starts; a state that could not
    // be taken is saved as auto_save saves it.
    void take_state_snapshot();
    // The save point being taken written whole, and the newest snapshot read back: kept when the
    // reader takes it, dropped (logged) when it refuses it, so that the one before it stands.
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

    // When the game takes its snapshots and makes its files (save_points.hpp).
    save_points& points() noexcept { return *points_; }

    // For the save points: the game; where she stands and what she carries, as the log tells
    // it; whether the game may be saved now (logged when not); the reader's check of a stream
    // "state_snapshot", made a part at a time; and a saved game's file whose state and
    // snapshot were both read back (saved_game_file_of), handed to the disk as auto_save hands
    // its own.
    game& state() noexcept { return state_; }
    std::string account() const;
    bool saving_allowed() const;
    std::unique_ptr<snapshot_check> check_of(const std::string& stream) const;
    void queue_file(std::string file, const std::string& account);

private:
    struct written_file {
        std::string game_name;
        std::string bytes;
        // What the log says once the file is in place.
        std::string log_line;
    };
    // A file on its way or on disk: its bytes shared with the writer thread, which writes them
    // without a copy of its own.
    struct kept_file {
        std::string game_name;
        std::shared_ptr<const std::string> bytes;
        std::string log_line;
    };

    // The file of the state as it is, or nothing when saving is refused now. Raises save_error
    // when the state could not be written.
    std::optional<written_file> saved_file();
    // Why the reader would refuse the file, or empty. Read where it lies, and left as it was.
    std::string refusal(std::string& file) const;
    // Raises save_error, reported, when the reader would refuse the file: checked before the
    // bytes go to the disk, and only then (what is on disk or on its way was checked).
    void refuse_unreadable(std::string& file);
    // The file handed to the disk unless it is there or on its way already.
    void queue(written_file file);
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
    void report_saved(const std::string& log_line);

    game& state_;
    level_finder find_level_;
    std::string load_error_;
    std::string trouble_;
    std::string trouble_reason_;
    std::uint32_t failures_ = 0;
    // The last file known to be on disk, and the one on its way there.
    std::optional<kept_file> stored_;
    std::optional<kept_file> queued_;
    std::unique_ptr<save_points> points_;
};

// The program's game with the level library.
saved_games& game_saves();

}  // namespace tarvine::corvel
