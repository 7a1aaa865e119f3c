#include "game/state/saved_game.hpp"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

#include "game/items/inventory.hpp"
#include "game/level/level_library.hpp"
#include "game/script/serialization/serializer.hpp"
#include "game/state/saved_game_file.hpp"
#include "game/state/saved_game_names.hpp"
#include "game/state/snapshot_check.hpp"
#include "game/world/entities/game.hpp"
#include "tarvine/app/user_data.hpp"
#include "tarvine/core/error.hpp"
#include "tarvine/core/format.hpp"
#include "tarvine/core/log.hpp"
#include "tarvine/fs/node.hpp"
#include "tarvine/fs/path.hpp"
#include "tarvine/util/unicode.hpp"

namespace tarvine::corvel {

namespace {

// Where the heroine is and what she carries, so that whoever reads the log can tell a game
// that comes back as it was saved from one that does not.
std::string game_account(game& state) {
    const entity_ref& player = state.get_player();
    if (!player)
        return {};
    return format_string("game '%s' in level '%s'; the heroine at (%s, %s) carrying %s",
                         state.game_name(), state.current_level_name(), fine_to_pixel(player->x()),
                         fine_to_pixel(player->y()), state.get_inventory().summary());
}

void log_game_state(const char* event, game& state) {
    if (const std::string account = game_account(state); !account.empty())
        log_message(1, "%s %s", event, account);
}

}  // namespace

saved_games::saved_games(game& state, level_finder find_level)
    : state_(state),
      find_level_(std::move(find_level)),
      points_(std::make_unique<save_points>(*this)) {}

namespace {

// Room for a stream about as long as the last one of its kind: grown by doubling, a stream of
// megabytes would be copied into fresh memory a dozen times over, and hold up to twice its length.
std::string stream_room(std::size_t last_bytes) {
    std::string stream;
    if (last_bytes > 0)
        stream.reserve(last_bytes + last_bytes / 8);
    return stream;
}

}  // namespace

std::string saved_games::account() const {
    return game_account(state_);
}

std::unique_ptr<snapshot_check> saved_games::check_of(const std::string& stream) const {
    return std::make_unique<snapshot_check>(stream, state_.get_inventory().table(), find_level_);
}

std::string saved_games::file_name_shown() const {
    return native_path_to_utf8(native_user_data_dir() / savegame_file_name(state_.game_name()));
}

std::string saved_games::refusal(std::string& file) const {
    if (file.size() > max_saved_game_bytes)
        return "the saved game would take " + std::to_string(file.size()) +
               " bytes, more than the " + std::to_string(max_saved_game_bytes >> 20) +
               " MiB a saved game may take";
    // Read as loading it would, and its snapshot as going back to it would, by the reader's own
    // code: whatever the reader would refuse is not written.
    try {
        check_saved_game_in_place(file, state_.get_inventory().table(), find_level_);
    } catch (const std::exception& e) {
        return "it could not be loaded again: " + error_text(e);
    }
    return {};
}

bool saved_games::saving_allowed() const {
    if (!state_.auto_save_allowed() || !state_.get_player() || state_.game_ended()) {
        log_message(4, "Attempt to auto-save game in illegal game state");
        return false;
    }
    return true;
}

std::optional<saved_games::written_file> saved_games::saved_file() {
    if (!saving_allowed())
        return std::nullopt;
    // A dead heroine is never saved: the game goes back to where "Try again" would take it.
    if (state_.points().hp == 0 && !restore_state_snapshot())
        return std::nullopt;
    // The save point being taken is the snapshot the file carries; should the reader refuse it,
    // the file carries the one before it instead.
    points_->settle();
    // The state and its snapshot: as the last file, or the snapshot twice over when this game
    // has none yet.
    const kept_file* last = queued_ ? &*queued_ : stored_ ? &*stored_ : nullptr;
    std::string file = stream_room(last && last->game_name == state_.game_name()
                                       ? last->bytes->size()
                                       : 2 * state_.state_snapshot().size());
    try {
        serializer out(file, saved_game_stream_id);
        serialize_state(state_, out);
        out.write_string(state_.state_snapshot());
    } catch (const std::exception& e) {
        report_failure("it could not be written: " + error_text(e));
        throw save_error(file_name_shown(), trouble_reason_, true);
    }
    return record(wrap_saved_game(std::move(file)), game_account(state_));
}

void saved_games::refuse_unreadable(std::string& file) {
    if (std::string why = refusal(file); !why.empty()) {
        report_failure(why);
        throw save_error(file_name_shown(), trouble_reason_, true);
    }
}

bool saved_games::on_disk(const std::string& bytes) const {
    if (!stored_ || stored_->game_name != state_.game_name() || *stored_->bytes != bytes)
        return false;
    const auto size = saved_game_path(state_.game_name()).file_size();
    return size && size->size == bytes.size();
}

bool saved_games::replaces_a_readable_file() {
    const std::string& name = state_.game_name();
    // What this game wrote was read before it was written. Should the one on its way fail, the
    // file before it stays, which the writer then lets go of or keeps as this save was to.
    if ((stored_ && stored_->game_name == name) || (queued_ && queued_->game_name == name))
        return true;
    // A file this game has neither written nor loaded: the damaged one whose ".bak" it was
    // loaded from, another game's of the same name, or none.
    try {
        std::string file = read_saved_game_file(saved_game_path(name));
        check_saved_game_in_place(file, state_.get_inventory().table(), find_level_);
        stored_ = kept_file{name, std::make_shared<const std::string>(std::move(file)), {}};
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void saved_games::report_failure(const std::string& reason) {
    const std::string text = file_name_shown() + ": " + reason;
    // Once for each new cause: the game saves at every room change.
    if (text != trouble_)
        log_message(4, "Cannot save the game to '%s': %s", file_name_shown(), reason);
    trouble_ = text;
    trouble_reason_ = reason;
    ++failures_;
}

void saved_games::report_saved(const std::string& log_line) {
    log_message(1, "%s", log_line);
    trouble_.clear();
    trouble_reason_.clear();
}

saved_games::written_file saved_games::record(std::string bytes, const std::string& account) const {
    return {state_.game_name(), std::move(bytes), account.empty() ? "" : "Saved " + account};
}

void saved_games::auto_save() {
    std::optional<written_file> file;
    try {
        file = saved_file();
        if (!file)
            return;
        // The same bytes were read back before they went on their way, or to the disk.
        if (!(queued_ && queued_->game_name == state_.game_name() &&
              *queued_->bytes == file->bytes) &&
            !(!queued_ && on_disk(file->bytes)))
            refuse_unreadable(file->bytes);
    } catch (const save_error&) {
        // Reported; the files stay as they were.
        return;
    }
    points_->state_saved();
    queue(std::move(*file));
}

void saved_games::queue_file(std::string file, const std::string& account) {
    if (file.size() > max_saved_game_bytes) {
        report_failure("the saved game would take " + std::to_string(file.size()) +
                       " bytes, more than the " + std::to_string(max_saved_game_bytes >> 20) +
                       " MiB a saved game may take");
        return;
    }
    queue(record(std::move(file), account));
}

void saved_games::queue(written_file file) {
    if (queued_ && queued_->game_name == state_.game_name() && *queued_->bytes == file.bytes)
        return;  // on its way already
    if (!queued_ && on_disk(file.bytes)) {
        report_saved(file.log_line);
        return;
    }
    const fs::backup kept = replaces_a_readable_file() ? fs::backup::replace : fs::backup::keep;
    kept_file going{std::move(file.game_name),
                    std::make_shared<const std::string>(std::move(file.bytes)),
                    std::move(file.log_line)};
    saved_game_path(state_.game_name()).write_shared(going.bytes, kept);
    queued_ = std::move(going);
}

const std::string& saved_games::trouble() {
    if (queued_) {
        const fs::archive::write_state written = saved_game_path(queued_->game_name).last_write();
        if (!written.pending) {
            kept_file done = std::move(*queued_);
            queued_.reset();
            if (written.error) {
                report_failure(written.error.message());
            } else {
                report_saved(done.log_line);
                // Moved, not copied: the file of a large state is megabytes, and this runs in a
                // tick.
                stored_ = std::move(done);
            }
        }
    }
    return trouble_;
}

void saved_games::save_and_wait() {
    std::optional<written_file> file = saved_file();
    if (!file)
        return;
    const fs::path path = saved_game_path(state_.game_name());
    if (queued_ && queued_->game_name == state_.game_name() && *queued_->bytes == file->bytes) {
        // The same bytes are on their way: waited for, not written twice, so that ".bak" keeps
        // the save before them.
        for (const fs::node_ptr& n : path.read_alternatives())
            n->flush();
        trouble();
        if (on_disk(file->bytes))
            return;
    } else if (!queued_ && on_disk(file->bytes)) {
        report_saved(file->log_line);
        return;
    } else {
        refuse_unreadable(file->bytes);
    }
    const fs::backup kept = replaces_a_readable_file() ? fs::backup::replace : fs::backup::keep;
    written_file done = std::move(*file);
    queued_.reset();
    try {
        path.write_and_wait(done.bytes, kept);
    } catch (const std::filesystem::filesystem_error& e) {
        // The writer names its temporary file; the player knows the saved game's.
        report_failure(e.code().message());
        throw save_error(file_name_shown(), trouble_reason_, false);
    }
    points_->state_saved();
    report_saved(done.log_line);
    stored_ = kept_file{std::move(done.game_name),
                        std::make_shared<const std::string>(std::move(done.bytes)),
                        std::move(done.log_line)};
}

void saved_games::take_state_snapshot() {
    if (!points_->save_point_now())
        auto_save();
}

void saved_games::read_back_snapshot() {
    points_->settle();
}

bool saved_games::restore_state_snapshot() {
    points_->settle();
    // The game's own copy is replaced as the stream is read back, and ending the game empties it.
    class state_snapshot snapshot = state_.snapshot();
    if (snapshot.stream().empty()) {
        log_message(4, "No state snapshot to go back to");
        state_.end_game();
        return false;
    }
    try {
        read_snapshot(state_, snapshot.stream(), find_level_);
    } catch (const std::exception& e) {
        log_message(4, "Cannot go back to the state snapshot: %s", std::string(e.what()));
        state_.end_game();
        return false;
    }
    state_.snapshot() = std::move(snapshot);
    points_->went_back();
    return true;
}

bool saved_games::load_saved_game(const std::string& name) {
    return load_file(name, saved_game_file(name));
}

bool saved_games::load_file(const std::string& name, const fs::path& path) {
    state_.set_game_name(name);
    load_error_.clear();
    trouble_.clear();
    trouble_reason_.clear();
    // The save the game before had on its way tells nothing of this one's file, which is read
    // through the writer's queue anyway.
    queued_.reset();
    try {
        std::string file = read_saved_game_file(path);
        read_saved_game_in_place(state_, file, find_level_);
        log_game_state("Loaded", state_);
        // Saving the game unchanged leaves its file, and the ".bak" before it, as they are; a
        // game read from another file (its backup) mends its own at the next save.
        if (path == saved_game_path(name))
            stored_ = kept_file{name, std::make_shared<const std::string>(std::move(file)), {}};
        else
            stored_.reset();
    } catch (const std::exception& e) {
        load_error_ = error_text(e);
        log_message(4, "Cannot load saved game '%s': %s", name, std::string(e.what()));
        state_.end_game();
        return false;
    }
    return state_.in_progress();
}

bool saved_games::load_saved_game_file(const std::string& file_name) {
    // The very file named: a name the game would encode otherwise still decodes to its game.
    return load_file(game_name_from_file_name(file_name), user_data_dir() / file_name);
}

saved_games& game_saves() {
    static saved_games saves(the_game(), get_level);
    return saves;
}

}  // namespace tarvine::corvel
