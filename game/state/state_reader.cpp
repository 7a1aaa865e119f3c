#include "game/state/state_reader.hpp"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "game/gfx/canvas.hpp"
#include "game/gfx/tile_map.hpp"
#include "game/level/level.hpp"
#include "game/script/script_memory.hpp"
#include "game/state/saved_game_bounds.hpp"
#include "game/ui/text_block.hpp"
#include "game/world/entities/speech_bubble.hpp"
#include "game/world/heroine/player.hpp"
#include "game/world/overland/overland_player.hpp"
#include "game/world/stage/level_activation.hpp"
#include "tarvine/core/log.hpp"

namespace tarvine::corvel {

namespace {

// The view follows the heroine only as far as the level's map reaches, and no map is wider or
// higher than this many pixels; the view's tick works with the heroine's place in 32 bits.
constexpr std::int32_t saved_view_limit = 1 << 23;

constexpr const char* view_out_of_range = "saved view out of range";
constexpr const char* too_many_objects = "more objects than a level holds (20,000 and the heroine)";
constexpr const char* heroine_not_listed = "the heroine is not among the objects";
constexpr const char* heroine_listed_twice = "the heroine is among the objects more than once";
static_assert(game::object_limit == 20'000, "the refusal names the limit");

// What the objects of a state take in its stream, with every script value and object they hold:
// what scripts may keep takes no more there than in memory (a value is 16 bytes in a list and at
// most 6 in the stream), and a world object's own fields about 40 bytes (a monster of the demo;
// one with long numbers in every field about 100).
constexpr std::size_t object_bytes = 192;
constexpr std::size_t objects_room = std::size_t{8} << 20;
// Every world object the game holds, in the level's list or kept by scripts outside it, within
// what the game lets it hold (the level's 20,000 and the heroine among them).
static_assert(game::entity_limit >= game::object_limit + 1);
static_assert(objects_room >= script_memory::budget + game::entity_limit * object_bytes);
constexpr const char* objects_too_large =
    "its objects and what its scripts keep take more than the 8 MiB a game's may take";
static_assert(objects_room == std::size_t{8} << 20, "the refusal names the room");
constexpr const char* state_too_large =
    "its state takes more than half of the 32 MiB a saved game may take";
static_assert(max_saved_game_bytes == std::uint64_t{32} << 20, "the refusal names the size");
// The rest of a state: the inventory, the texts (4 KiB each, the place's name among them), the
// level's name (max_level_name_bytes), a speech bubble with its 64 choices, the door timers and
// points.
constexpr std::size_t rest_of_state = std::size_t{512} << 10;
static_assert(objects_room + saved_tables::most + rest_of_state <= max_state_bytes,
              "a state that the running game reaches fits half a saved game");

// Stream versions that added items to the state.
constexpr std::int32_t player_version = 8;
constexpr std::int32_t triggered_cells_version = 13;
constexpr std::int32_t overlay_version = 17;
constexpr std::int32_t location_version = 18;
constexpr std::int32_t minimap_version = 19;
constexpr std::int32_t bubbles_version = 20;

std::string read_text(deserializer& in) {
    std::string s;
    in.read_string(s);
    return s;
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

// The game updates and draws the heroine as one of its objects: a heroine outside the list would
// stand still unseen, one listed twice would move twice a tick.
void check_heroine_listed(const entity_ref& player, const std::vector<entity_ref>& objects) {
    if (!player)
        return;
    const auto times = std::count(objects.begin(), objects.end(), player);
    if (times == 0)
        throw deserializer::error(heroine_not_listed);
    if (times > 1)
        throw deserializer::error(heroine_listed_twice);
}

// A text that will be laid out for drawing, with what its layout may take.
std::string read_laid_out_text(deserializer& in) {
    std::string text = read_text(in);
    in.charge(deserializer::string_bytes(text.size()) + text_block::memory_bound(text.size()));
    return text;
}

}  // namespace

bool state_reader::read_some(read_slice& slice) {
    for (;;) {
        switch (step_) {
            case step::objects:
                if (!read_objects(slice))
                    return false;
                if (read_bytes() > objects_room)
                    throw deserializer::error(objects_too_large);
                next(step::head);
                break;
            case step::head:
                read_head();
                next(step::level_flags);
                break;
            case step::level_flags:
                if (!read_level_flags(slice))
                    return false;
                next(step::variables);
                break;
            case step::variables:
                if (!read_game_variables(slice))
                    return false;
                next(step::heroine);
                break;
            case step::heroine:
                read_heroine();
                next(version_ >= triggered_cells_version ? step::cells : step::overlay);
                break;
            case step::cells:
                if (!read_map_cells(slice))
                    return false;
                next(step::overlay);
                break;
            case step::overlay:
                read_overlay();
                next(version_ >= minimap_version ? step::minimap : step::rest);
                break;
            case step::minimap: {
                const auto each_name = [&](std::string_view name) {
                    tables_.add(saved_tables::minimap_entry(name));
                };
                if (into_) {
                    into_->minimap().deserialize(in_, each_name);
                } else if (!minimap_state::skip_some(
                               in_, minimap_place_, [&] { return slice.entry_read(); },
                               each_name)) {
                    return false;
                }
                next(step::rest);
                break;
            }
            case step::rest:
                read_rest();
                next(step::done);
                if (into_)
                    put_into_game();
                return true;
            case step::done:
                return true;
        }
    }
}

bool state_reader::read_level_flags(read_slice& slice) {
    if (!into_)
        return read_flag_sets(in_, tables_, nullptr, place_, slice);
    const auto keep = [&](std::string_view name, std::set<std::int32_t> flags) {
        into_->level_flags().add_level(std::string(name), std::move(flags));
    };
    return read_flag_sets(in_, tables_, keep, place_, slice);
}

bool state_reader::read_game_variables(read_slice& slice) {
    if (!into_)
        return read_variables(in_, tables_, nullptr, place_, slice);
    const auto keep = [&](std::string_view name, std::int32_t value) {
        into_->game_vars().add(std::string(name), value);
    };
    return read_variables(in_, tables_, keep, place_, slice);
}

bool state_reader::read_map_cells(read_slice& slice) {
    if (!into_)
        return read_cells(in_, tables_, nullptr, place_, slice);
    const auto keep = [&](map_cell_position cell) { into_->triggered_cells().insert(cell); };
    return read_cells(in_, tables_, keep, place_, slice);
}

// Every entry must be a world object: the game calls into each one of its list every tick. A
// level holds no more than the game adds, and the heroine may come on top of that. The stream
// the objects take, from the state's start, is refused as soon as it passes their room.
bool state_reader::read_objects(read_slice& slice) {
    if (!place_.counted) {
        place_.left = read_count(in_);
        place_.counted = true;
        if (place_.left > game::object_limit + 1)
            throw deserializer::error(too_many_objects);
    }
    while (place_.left > 0 || reading_object_) {
        if (!reading_object_) {
            --place_.left;
            if (read_bytes() > objects_room)
                throw deserializer::error(objects_too_large);
            // The list grows by doubling.
            in_.charge(2 * sizeof(entity_ref));
            // An object may hold thousands (a monster that keeps a crowd in a list): it is read
            // a part at a time too, each object and item it holds an entry.
            in_.begin_object<entity>();
            reading_object_ = true;
        }
        if (!in_.read_on([&] { return slice.entry_read(); }))
            return false;
        reading_object_ = false;
        entity_ref e = in_.take_object<entity>();
        if (!e)
            throw deserializer::error(deserializer::incorrect_type);
        objects_.push_back(std::move(e));
        if (place_.left > 0 && slice.entry_read())
            return false;
    }
    return true;
}

// Whatever the game writes is read back as it was; only what it never writes and could not take
// is refused.
void state_reader::read_head() {
    in_.read_int(frame_)
        .read_int_within(view_x_, -saved_view_limit, saved_view_limit, view_out_of_range)
        .read_int_within(view_y_, -saved_view_limit, saved_view_limit, view_out_of_range);
    inventory& carried = into_ ? into_->get_inventory() : checked_items_.emplace(items_);
    carried.deserialize(in_);
    level_name_ = read_text(in_);
    in_.charge(deserializer::string_bytes(level_name_.size()));
}

void state_reader::read_heroine() {
    for (std::int32_t& t : doors_)
        in_.read_int(t);
    in_.read_int(points_.hp).read_int(points_.mhp).read_int(points_.mp).read_int(points_.mmp);
    if (version_ >= player_version)
        read_entity_reference(in_, player_);
    else
        player_ = last_player_of(objects_);
    // The heroine's own operations are called on the player wherever the game reaches her.
    if (player_ && !plays_the_heroine(player_.get()))
        throw deserializer::error(deserializer::incorrect_type);
    check_heroine_listed(player_, objects_);
}

void state_reader::read_overlay() {
    if (version_ >= overlay_version) {
        overlay_ = read_laid_out_text(in_);
        overlay_time_ = read_int(in_);
    }
    if (version_ >= location_version)
        location_ = read_text(in_);
    in_.charge(deserializer::string_bytes(location_.size()));
}

void state_reader::read_rest() {
    if (version_ >= bubbles_version)
        for (std::uint32_t n = read_count(in_); n > 0; --n) {
            if (read_bytes() > max_state_bytes)
                throw deserializer::error(state_too_large);
            in_.charge(deserializer::block_bytes(sizeof(speech_bubble)) +
                       2 * sizeof(std::shared_ptr<speech_bubble>));
            bubbles_.push_back(std::make_shared<speech_bubble>(in_));
        }
    if (read_bytes() > max_state_bytes)
        throw deserializer::error(state_too_large);
    level_ = find_level_(level_name_);
    if (!level_)
        throw std::runtime_error("Missing level '" + log_quote(level_name_) + "'");
}

void state_reader::put_into_game() {
    game& state = *into_;
    state.set_frame(frame_);
    state.set_current_level_name(std::move(level_name_));
    state.door_timers() = doors_;
    state.points() = points_;
    state.set_view(view_x_, view_y_);
    state.restore_objects(std::move(objects_));
    state.set_player(player_);
    state.restore_overlay(std::move(overlay_), overlay_time_);
    state.restore_location_name(std::move(location_));
    state.speech_bubbles() = std::move(bubbles_);
    state.set_current_level(std::move(level_));
    const TileMap* map = state.primary_map();
    const std::int32_t w = map ? map->width() : 0;
    const std::int32_t h = map ? map->height() : 0;
    state.spawn_window() =
        view_cell_window(view_x_, view_y_, canvas_width / 2, canvas_height / 2, w, h);
    state.keep_window() = view_cell_window(view_x_, view_y_, canvas_width, canvas_height, w, h);
    state.enter_level("", 0);
    state.clear_snapshot_request();
    state.begin_game();
}

bool read_state(deserializer& in, game* into, const item_data& items,
                const level_finder& find_level) {
    state_reader reader(in, into, items, find_level);
    read_slice all = read_slice::whole(in);
    reader.read_some(all);
    return into ? into->get_player() != nullptr : reader.has_heroine();
}

void deserialize_state(game& state, deserializer& in, const level_finder& find_level) {
    // What the stream does not hold is as a new game has it, whatever the game held before; and
    // the world objects read count in the game they make, not in the one they replace.
    state.start_afresh();
    read_state(in, &state, state.get_inventory().table(), find_level);
}

}  // namespace tarvine::corvel
