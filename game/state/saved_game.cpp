#include "game/state/saved_game.hpp"

#include <filesystem>
#include <limits>
#include <stdexcept>

#include "game/gfx/tile_map.hpp"
#include "game/items/inventory.hpp"
#include "game/level/level.hpp"
#include "game/level/level_library.hpp"
#include "game/script/serialization/deserializer.hpp"
#include "game/script/serialization/serializer.hpp"
#include "game/state/saved_game_names.hpp"
#include "game/world/entities/game.hpp"
#include "game/world/heroine/player.hpp"
#include "game/world/overland/overland_player.hpp"
#include "game/world/play/level_activation.hpp"
#include "game/world/story/speech_bubble.hpp"
#include "tarvine/app/user_data.hpp"
#include "tarvine/core/error.hpp"
#include "tarvine/core/log.hpp"
#include "tarvine/fs/path.hpp"

namespace tarvine::corvel {

namespace {

constexpr const char* savegame_id = "savegame";
constexpr const char* snapshot_id = "state_snapshot";
constexpr std::size_t length_prefix_bytes = 4;
// The view in pixels: far beyond any level, yet drawn in 1/256 pixel within 32 bits.
constexpr std::int32_t saved_view_limit = 1 << 22;

// Stream versions that added items to the state.
constexpr std::int32_t player_version = 8;
constexpr std::int32_t triggered_cells_version = 13;
constexpr std::int32_t overlay_version = 17;
constexpr std::int32_t location_version = 18;
constexpr std::int32_t minimap_version = 19;
constexpr std::int32_t bubbles_version = 20;

std::uint32_t read_count(deserializer& in) {
    std::uint32_t count = 0;
    in.read_int(count);
    return count;
}

std::int32_t read_int(deserializer& in) {
    std::int32_t v = 0;
    in.read_int(v);
    return v;
}

std::string read_text(deserializer& in) {
    std::string s;
    in.read_string(s);
    return s;
}

// Every entry must be a world object: the game calls into each one of its list every tick.
std::vector<entity_ref> read_objects(deserializer& in) {
    std::vector<entity_ref> objects;
    for (std::uint32_t n = read_count(in); n > 0; --n) {
        entity_ref e;
        read_entity_reference(in, e);
        if (!e)
            throw deserializer::error(deserializer::incorrect_type);
        objects.push_back(std::move(e));
    }
    return objects;
}

// The heroine, or her figure on an overland map.
bool plays_the_heroine(const entity* e) {
    return dynamic_cast<const Player*>(e) || dynamic_cast<const overland_player*>(e);
}

entity_ref last_player_of(const std::vector<entity_ref>& objects) {
    for (auto it = objects.rbegin(); it != objects.rend(); ++it)
        if (plays_the_heroine(it->get()))
            return *it;
    return {};
}

// Where the heroine is and what she carries, so that whoever reads the log can tell a game
// that comes back as it was saved from one that does not.
void log_game_state(const char* event, game& state) {
    const entity_ref& player = state.get_player();
    if (!player)
        return;
    log_message(1, "%s game '%s' in level '%s'; the heroine at (%s, %s) carrying %s", event,
                state.game_name(), state.current_level_name(), fine_to_pixel(player->x()),
                fine_to_pixel(player->y()), state.get_inventory().summary());
}

}  // namespace

void serialize_state(const game& state, serializer& out) {
    out.write_uint(static_cast<std::uint32_t>(state.objects().size()));
    for (const entity_ref& e : state.objects())
        out.write_object(e);
    out.write_int(state.get_frame()).write_int(state.view_x()).write_int(state.view_y());
    const_cast<game&>(state).get_inventory().serialize(out);
    out.write_string(state.current_level_name());
    out.write_uint(static_cast<std::uint32_t>(state.level_flags().size()));
    for (const auto& [name, flags] : state.level_flags()) {
        out.write_string(name).write_uint(static_cast<std::uint32_t>(flags.size()));
        for (const std::int32_t f : flags)
            out.write_int(f);
    }
    out.write_uint(static_cast<std::uint32_t>(state.game_vars().size()));
    for (const auto& [name, v] : state.game_vars())
        out.write_string(name).write_int(v);
    for (const std::int32_t t : state.door_timers())
        out.write_int(t);
    const player_points& p = state.points();
    out.write_int(p.hp).write_int(p.mhp).write_int(p.mp).write_int(p.mmp);
    out.write_object(state.get_player());
    auto& cells = const_cast<game&>(state).triggered_cells();
    out.write_uint(static_cast<std::uint32_t>(cells.size()));
    for (const auto& [x, y] : cells)
        out.write_int(x).write_int(y);
    out.write_string(state.overlay_text()).write_int(state.overlay_time());
    out.write_string(state.location_name());
    state.minimap().serialize(out);
    out.write_uint(static_cast<std::uint32_t>(state.speech_bubbles().size()));
    for (const auto& bubble : state.speech_bubbles())
        bubble->serialize(out);
}

void deserialize_state(game& state, deserializer& in, const level_finder& find_level) {
    const std::int32_t v = in.version;
    std::vector<entity_ref> objects = read_objects(in);
    state.restore_objects({});
    // Counters and the view go on from what is read: kept where a tick's arithmetic holds.
    std::int32_t frame = 0;
    std::int32_t view_x = 0;
    std::int32_t view_y = 0;
    in.read_int_clamped(frame, 0, std::numeric_limits<std::int32_t>::max())
        .read_int_clamped(view_x, -saved_view_limit, saved_view_limit)
        .read_int_clamped(view_y, -saved_view_limit, saved_view_limit);
    state.set_frame(frame);
    state.get_inventory().deserialize(in);
    state.set_current_level_name(read_text(in));
    read_level_flag_sets(in, state.level_flags());
    auto& vars = state.game_vars();
    vars.clear();
    for (std::uint32_t n = read_count(in); n > 0; --n) {
        std::string name = read_text(in);
        const std::int32_t value = read_int(in);
        vars.emplace(std::move(name), value);
    }
    for (std::int32_t& t : state.door_timers())
        in.read_int_clamped(t, 0, game::door_open_ticks);
    player_points& p = state.points();
    for (std::int32_t* points : {&p.hp, &p.mhp, &p.mp, &p.mmp})
        in.read_int_clamped(*points, 0, max_saved_points);
    state.set_view(view_x, view_y);
    entity_ref player;
    if (v >= player_version)
        read_entity_reference(in, player);
    else
        player = last_player_of(objects);
    // The heroine's own operations are called on the player wherever the game reaches her.
    if (player && !plays_the_heroine(player.get()))
        throw deserializer::error(deserializer::incorrect_type);
    state.restore_objects(std::move(objects));
    state.set_player(std::move(player));
    auto& cells = state.triggered_cells();
    cells.clear();
    if (v >= triggered_cells_version)
        for (std::uint32_t n = read_count(in); n > 0; --n) {
            const std::int32_t x = read_int(in);
            cells.emplace(x, read_int(in));
        }
    if (v >= overlay_version) {
        std::string text = read_text(in);
        state.restore_overlay(std::move(text), read_int(in));
    } else {
        state.restore_overlay("", 0);
    }
    state.restore_location_name(v >= location_version ? read_text(in) : std::string());
    if (v >= minimap_version)
        state.minimap().deserialize(in);
    else
        state.minimap().reset();
    auto& bubbles = state.speech_bubbles();
    bubbles.clear();
    if (v >= bubbles_version)
        for (std::uint32_t n = read_count(in); n > 0; --n)
            bubbles.push_back(std::make_shared<speech_bubble>(in));
    std::shared_ptr<const Level> level = find_level(state.current_level_name());
    if (!level)
        throw std::runtime_error("Missing level '" + state.current_level_name() + "'");
    state.set_current_level(std::move(level));
    const TileMap* map = state.primary_map();
    const std::int32_t w = map ? map->width() : 0;
    const std::int32_t h = map ? map->height() : 0;
    state.spawn_window() = view_cell_window(view_x, view_y, 320, 240, w, h);
    state.keep_window() = view_cell_window(view_x, view_y, 640, 480, w, h);
    state.enter_level("", 0);
    state.clear_snapshot_request();
    state.begin_game();
}

void read_level_flag_sets(deserializer& in,
                          std::map<std::string, std::set<std::int32_t>, std::less<>>& target) {
    target.clear();
    for (std::uint32_t n = read_count(in); n > 0; --n) {
        std::string name = read_text(in);
        std::set<std::int32_t> flags;
        for (std::uint32_t k = read_count(in); k > 0; --k)
            flags.insert(read_int(in));
        target.emplace(std::move(name), std::move(flags));
    }
}

void read_string_map(deserializer& in, std::map<std::string, std::int32_t, std::less<>>& target) {
    target.clear();
    for (std::uint32_t n = read_count(in); n > 0; --n) {
        std::string name = read_text(in);
        const std::int32_t value = read_int(in);
        target.emplace(std::move(name), value);
    }
}

std::string wrap_saved_game(const std::string& stream) {
    const auto n = static_cast<std::uint32_t>(stream.size());
    std::string file{static_cast<char>(n & 0xff), static_cast<char>((n >> 8) & 0xff),
                     static_cast<char>((n >> 16) & 0xff), static_cast<char>(n >> 24)};
    return file + stream;
}

bool unwrap_saved_game(const std::string& file, std::string& stream) {
    if (file.size() < length_prefix_bytes)
        return false;
    std::uint32_t n = 0;
    for (std::size_t i = 0; i < length_prefix_bytes; ++i)
        n |= std::uint32_t{static_cast<unsigned char>(file[i])} << (8 * i);
    if (n != file.size() - length_prefix_bytes)
        return false;
    stream = file.substr(length_prefix_bytes, n);
    return true;
}

bool has_saved_game_header(const std::string& file) {
    std::string body;
    if (!unwrap_saved_game(file, body))
        return false;
    try {
        deserializer header(body, savegame_id);
    } catch (const deserializer::error&) {
        return false;
    }
    return true;
}

saved_games::saved_games(game& state, level_finder find_level)
    : state_(state), find_level_(std::move(find_level)) {}

std::string saved_games::state_stream(const char* id) const {
    serializer out(id);
    serialize_state(state_, out);
    return out.bytes();
}

std::optional<std::string> saved_games::saved_file() {
    if (!state_.auto_save_allowed() || !state_.get_player() || state_.game_ended()) {
        log_message(4, "Attempt to auto-save game in illegal game state");
        return std::nullopt;
    }
    // A dead heroine is never saved: the game goes back to where "Try again" would take it.
    if (state_.points().hp == 0 && !restore_state_snapshot())
        return std::nullopt;
    serializer out(savegame_id);
    serialize_state(state_, out);
    out.write_string(state_.state_snapshot());
    return wrap_saved_game(out.bytes());
}

void saved_games::auto_save() {
    const std::optional<std::string> file = saved_file();
    if (!file)
        return;
    saved_game_path(state_.game_name()).write(*file);
    log_game_state("Saved", state_);
}

void saved_games::save_and_wait() {
    const std::optional<std::string> file = saved_file();
    if (!file)
        return;
    try {
        saved_game_path(state_.game_name()).write_and_wait(*file);
    } catch (const std::filesystem::filesystem_error& e) {
        // The writer names its temporary file; the player knows the saved game's.
        throw std::filesystem::filesystem_error(
            "save", native_user_data_dir() / savegame_file_name(state_.game_name()), e.code());
    }
    log_game_state("Saved", state_);
}

void saved_games::take_state_snapshot() {
    state_.set_state_snapshot(state_stream(snapshot_id));
    auto_save();
}

bool saved_games::restore_state_snapshot() {
    // The game's own copy is replaced as the stream is read back, and ending the game empties it.
    const std::string snapshot = state_.state_snapshot();
    if (snapshot.empty()) {
        log_message(4, "No state snapshot to go back to");
        state_.end_game();
        return false;
    }
    try {
        deserializer in(snapshot, snapshot_id);
        deserialize_state(state_, in, find_level_);
    } catch (const std::exception& e) {
        log_message(4, "Cannot go back to the state snapshot: %s", std::string(e.what()));
        state_.end_game();
        return false;
    }
    state_.set_state_snapshot(snapshot);
    return true;
}

bool saved_games::load_saved_game(const std::string& name) {
    return load_file(name, saved_game_file(name));
}

bool saved_games::load_file(const std::string& name, const fs::path& path) {
    state_.set_game_name(name);
    load_error_.clear();
    try {
        if (const auto size = path.file_size(); size && size->size > max_saved_game_bytes)
            throw std::runtime_error("Saved game file too large");
        const std::string file = path.read();
        std::string body;
        if (!unwrap_saved_game(file, body))
            throw std::runtime_error("Error reading savegame file");
        deserializer in(body, savegame_id);
        deserialize_state(state_, in, find_level_);
        // The game never saves without her, so such a file was made elsewhere: there is no game
        // to go on with, and the player is told so rather than nothing.
        if (!state_.get_player())
            throw std::runtime_error("No heroine in the saved game");
        std::string snapshot;
        in.read_string(snapshot);
        state_.set_state_snapshot(std::move(snapshot));
        log_game_state("Loaded", state_);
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
