#include "game/state/saved_game_file.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <utility>

#include "game/gfx/canvas.hpp"
#include "game/gfx/tile_map.hpp"
#include "game/items/inventory.hpp"
#include "game/level/level.hpp"
#include "game/minimap/minimap_state.hpp"
#include "game/script/script_memory.hpp"
#include "game/script/serialization/deserializer.hpp"
#include "game/script/serialization/object_stream.hpp"
#include "game/script/serialization/serializer.hpp"
#include "game/ui/text_block.hpp"
#include "game/world/entities/game.hpp"
#include "game/world/entities/own_variables.hpp"
#include "game/world/entities/saved_tables.hpp"
#include "game/world/entities/speech_bubble.hpp"
#include "game/world/heroine/player.hpp"
#include "game/world/overland/overland_player.hpp"
#include "game/world/stage/level_activation.hpp"
#include "tarvine/core/log.hpp"
#include "tarvine/fs/path.hpp"

namespace tarvine::corvel {

namespace {

constexpr std::size_t length_prefix_bytes = 4;
// The view follows the heroine only as far as the level's map reaches, and no map is wider or
// higher than this many pixels; the view's tick works with the heroine's place in 32 bits.
constexpr std::int32_t saved_view_limit = 1 << 23;
// What loading takes whatever the stream holds: the level's, the fonts' and the tables' share.
constexpr std::size_t memory_base = std::size_t{64} << 20;
constexpr std::size_t memory_per_file_byte = 16;

constexpr const char* view_out_of_range = "saved view out of range";
constexpr const char* too_many_objects = "more objects than a level holds (20,000 and the heroine)";
constexpr const char* heroine_not_listed = "the heroine is not among the objects";
constexpr const char* heroine_listed_twice = "the heroine is among the objects more than once";
constexpr const char* bytes_after_end = "bytes after the end of the saved game";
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
constexpr const char* tables_too_large =
    "its game variables, level flags, minimap rooms and map cells take more than the 7 MiB a "
    "game's may take, 64 KiB of which are kept for the map cells of the view and the game's own "
    "variables";
static_assert(saved_tables::most == std::size_t{7} << 20 &&
                  saved_tables::unrefused_reserve == std::size_t{64} << 10,
              "the refusal names the room");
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

// The objects as the game will hold them at the end of the tick: one let go of during the tick
// (the heroine that a change of level replaced, a monster a script ended) would come back to life
// when loaded. The heroine is always among them, once, at her place: a script that ended her
// leaves the game without her in its list.
std::vector<const entity*> objects_in_play(const game& state) {
    const entity* player = state.get_player().get();
    std::vector<const entity*> objects;
    bool listed = false;
    for (const entity_ref& e : state.objects()) {
        if (e.get() == player) {
            if (listed)
                continue;
            listed = true;
        } else if (!e->active()) {
            continue;
        }
        objects.push_back(e.get());
    }
    if (player && !listed) {
        const std::int32_t z = player->z();
        objects.insert(std::upper_bound(objects.begin(), objects.end(), z,
                                        [](std::int32_t v, const entity* e) { return v < e->z(); }),
                       player);
    }
    return objects;
}

// A text that will be laid out for drawing, with what its layout may take.
std::string read_laid_out_text(deserializer& in) {
    std::string text = read_text(in);
    in.charge(deserializer::string_bytes(text.size()) + text_block::memory_bound(text.size()));
    return text;
}

}  // namespace

namespace {

// The state in stream order, in pieces between its tables, which state_capture writes apart.
void write_state_head(const game& state, const std::vector<const entity*>& objects,
                      serializer& out) {
    out.write_uint(static_cast<std::uint32_t>(objects.size()));
    for (const entity* e : objects)
        out.write_object(e);
    out.write_int(state.get_frame()).write_int(state.view_x()).write_int(state.view_y());
    const_cast<game&>(state).get_inventory().serialize(out);
    out.write_string(state.current_level_name());
}

// After the level flags and the game variables.
void write_state_doors_to_heroine(const game& state, serializer& out) {
    for (const std::int32_t t : state.door_timers())
        out.write_int(t);
    const player_points& p = state.points();
    out.write_int(p.hp).write_int(p.mhp).write_int(p.mp).write_int(p.mmp);
    out.write_object(state.get_player());
}

// After the triggered cells.
void write_state_texts(const game& state, serializer& out) {
    out.write_string(state.overlay_text()).write_int(state.overlay_time());
    out.write_string(state.location_name());
}

// After the minimap.
void write_state_bubbles(const game& state, serializer& out) {
    out.write_uint(static_cast<std::uint32_t>(state.speech_bubbles().size()));
    for (const auto& bubble : state.speech_bubbles())
        bubble->serialize(out);
}

void write_whole_table(const auto& table, serializer& out) {
    table_cursor at;
    table_slice all;
    table.write_saved(out.plain_output(), at, all);
}

}  // namespace

void serialize_state(const game& state, serializer& out) {
    serialize_state(state, objects_in_play(state), out);
}

const std::string& snapshot_stream_header() {
    static const std::string header = serializer(snapshot_stream_id).bytes();
    return header;
}

state_capture::state_capture(game& state, std::string room)
    : state_(state), held_mark_(state.held_mark()), out_(std::move(room)) {
    if (state.level_flags().frozen() || state.game_vars().frozen() ||
        state.triggered_cells().frozen() || state.minimap().frozen())
        throw std::logic_error("a state captured while another capture holds its tables");
    {
        // One writer numbers the objects of every piece: the heroine and the bubbles' speakers
        // are met again after the tables, which hold none.
        serializer out(out_, snapshot_stream_id);
        write_state_head(state, objects_in_play(state), out);
        const std::size_t head = out_.size();
        write_state_doors_to_heroine(state, out);
        const std::size_t doors = out_.size();
        write_state_texts(state, out);
        const std::size_t texts = out_.size();
        write_state_bubbles(state, out);
        doors_to_heroine_.assign(out_, head, doors - head);
        texts_.assign(out_, doors, texts - doors);
        bubbles_.assign(out_, texts);
        out_.resize(head);
    }
    state.level_flags().freeze();
    state.game_vars().freeze();
    state.triggered_cells().freeze();
    state.minimap().freeze();
}

state_capture::~state_capture() {
    thaw();
}

void state_capture::thaw() noexcept {
    // The tables of a game made afresh since are another's.
    if (state_.held_mark() != held_mark_)
        return;
    state_.level_flags().thaw();
    state_.game_vars().thaw();
    state_.triggered_cells().thaw();
    state_.minimap().thaw();
}

bool state_capture::write_some(std::size_t bytes, std::size_t entries) {
    if (state_.held_mark() != held_mark_)
        throw std::logic_error("a capture written on after the game's state was made afresh");
    table_slice slice{out_.size() + std::min(bytes, out_.max_size() - out_.size()), entries};
    const std::size_t until = slice.until;
    const auto table = [&](const auto& t) { return t.write_saved(out_, cursor_, slice, true); };
    while (piece_ < pieces) {
        bool written = true;
        switch (piece_) {
            case 0:
                written = table(state_.level_flags());
                if (written)
                    state_.level_flags().thaw();
                break;
            case 1:
                written = table(state_.game_vars());
                if (written)
                    state_.game_vars().thaw();
                break;
            case 2:
                out_ += doors_to_heroine_;
                break;
            case 3:
                written = table(state_.triggered_cells());
                if (written)
                    state_.triggered_cells().thaw();
                break;
            case 4:
                out_ += texts_;
                break;
            case 5:
                written = table(state_.minimap());
                if (written)
                    state_.minimap().thaw();
                break;
            default:
                out_ += bubbles_;
                break;
        }
        if (!written)
            return false;
        ++piece_;
        cursor_ = {};
        if ((out_.size() >= until || slice.entries == 0) && piece_ < pieces)
            return false;
    }
    return true;
}

std::string state_capture::take() {
    if (!whole())
        throw std::logic_error("a capture taken before it was written whole");
    return std::move(out_);
}

void serialize_state(const game& state, const std::vector<const entity*>& objects,
                     serializer& out) {
    write_state_head(state, objects, out);
    write_whole_table(state.level_flags(), out);
    write_whole_table(state.game_vars(), out);
    write_state_doors_to_heroine(state, out);
    write_whole_table(state.triggered_cells(), out);
    write_state_texts(state, out);
    write_whole_table(state.minimap(), out);
    write_state_bubbles(state, out);
}

namespace {

using level_flag_sets = std::map<std::string, std::set<std::int32_t>, std::less<>>;
using string_int_map = std::map<std::string, std::int32_t, std::less<>>;

// The tables below are read into their target or, without one, only walked: every count,
// length and charge as when they are kept, so that a save is checked by the reader's own code
// without a second copy of the running game's tables beside it.

// What the tables take, counted entry by entry as they are read with the measures the running
// game keeps its count by (saved_tables.hpp), and refused the moment the count passes their
// bound: a state the game holds within it reads back, to the byte, and a table far past it is
// refused once the bound's bytes are read, not its own, a file of tens of megabytes of one table
// within a fraction of a second. Each entry counts at least the bytes it takes in the stream.
// What play adds asking no room, the map cells of the view and the game's own variables, counts
// as play may yet fill it (saved_tables.hpp): a state taken must stay one the reader takes when
// play has added them, or the game could never be saved again.
class table_bytes {
public:
    // What scripts and a level's own data ask room for.
    void add(std::size_t bytes) {
        asked_ += bytes;
        check();
    }
    void add_cell(std::int32_t x, std::int32_t y) {
        play_ += saved_tables::cell(x, y);
        check();
    }
    void add_variable(std::string_view name) {
        // One of the game's own counts from the start; met again, it is the file's own excess.
        if (const auto own = own_variable_index(name); own && !own_seen_[*own]) {
            own_seen_[*own] = true;
            return;
        }
        add(saved_tables::variable(name));
    }

private:
    void check() const {
        if (asked_ + std::max(play_, saved_tables::unrefused_reserve) > saved_tables::most)
            throw deserializer::error(tables_too_large);
    }

    // The four tables' counts, written however empty they are.
    std::size_t asked_ = saved_tables::empty_tables;
    std::size_t play_ = saved_tables::own_variables();
    std::array<bool, own_variable_names.size()> own_seen_{};
};

// The bound of a map read outside a game's state: none.
struct unbounded {
    void add(std::size_t) const noexcept {}
    void add_variable(std::string_view) const noexcept {}
};

// Where a reader that reads a part at a time stops: once it has read `bytes` of the stream, or
// `entries` entries of its lists and tables and of what its objects hold, or what loading would
// build of them takes `memory` (deserializer::charge). Each part reads at least one entry, so
// that a reader called again always gets on.
class read_slice {
public:
    read_slice(const deserializer& in, std::size_t bytes, std::size_t entries,
               std::size_t memory) noexcept
        : in_(in),
          start_(in.bytes_left()),
          charged_(in.memory_charged()),
          bytes_(bytes),
          entries_(entries),
          memory_(memory) {}
    // Counts an entry read; whether the part is over.
    bool entry_read() noexcept {
        if (entries_ > 0)
            --entries_;
        const std::size_t charged = in_.memory_charged();
        return entries_ == 0 || start_ - in_.bytes_left() >= bytes_ ||
               (charged > charged_ && charged - charged_ >= memory_);
    }
    // A slice without an end, for the readers that read a whole stream at once.
    static read_slice whole(const deserializer& in) noexcept {
        constexpr auto all = static_cast<std::size_t>(-1);
        return {in, all, all, all};
    }

private:
    const deserializer& in_;
    std::size_t start_;
    std::size_t charged_;
    std::size_t bytes_;
    std::size_t entries_;
    std::size_t memory_;
};

// How far a table (or the objects) has been read.
struct table_place {
    bool counted = false;
    std::uint32_t left = 0;
    // Of the level flags: the level whose flags are being read, with the flags left of it, what
    // its entry counts with its first flag, and the flags kept so far.
    bool in_level = false;
    std::string_view level;
    std::uint32_t flags_left = 0;
    std::size_t level_entry = 0;
    std::set<std::int32_t> flags;
};

// Each reader hands what it read to `keep`, or with none (nullptr) only walks the table, and
// counts each entry with `bound` before it is charged or kept, from `place` on until the slice
// is over; whether the table was read whole. Of two entries with one key the one kept first
// wins.
template <typename Bound, typename Keep>
bool read_flag_sets(deserializer& in, Bound& bound, Keep keep, table_place& place,
                    read_slice& slice) {
    constexpr bool kept = !std::is_same_v<Keep, std::nullptr_t>;
    using level_flags = level_flag_sets::value_type;
    if (!place.counted) {
        place.left = read_count(in);
        place.counted = true;
    }
    for (;;) {
        if (!place.in_level) {
            if (place.left == 0)
                return true;
            --place.left;
            place.level = in.read_string_bytes();
            in.charge(deserializer::node_bytes<level_flags> +
                      deserializer::string_bytes(place.level.size()));
            // The level's entry counts with its first flag: one with none is not kept, as in the
            // game, where games saved before held one for each level entered.
            place.level_entry = saved_tables::level(place.level);
            place.flags_left = read_count(in);
            place.in_level = true;
        }
        while (place.flags_left > 0) {
            --place.flags_left;
            const std::int32_t flag = read_int(in);
            bound.add(std::exchange(place.level_entry, 0) + saved_tables::flag(flag));
            in.charge(deserializer::node_bytes<std::int32_t>);
            // In the order the game writes them, each goes in at the end without a search.
            if constexpr (kept)
                place.flags.insert(place.flags.end(), flag);
            if (place.flags_left > 0 && slice.entry_read())
                return false;
        }
        if constexpr (kept)
            keep(place.level, std::exchange(place.flags, {}));
        place.in_level = false;
        if (place.left > 0 && slice.entry_read())
            return false;
    }
}

template <typename Bound, typename Keep>
bool read_variables(deserializer& in, Bound& bound, Keep keep, table_place& place,
                    read_slice& slice) {
    using entry = string_int_map::value_type;
    if (!place.counted) {
        place.left = read_count(in);
        place.counted = true;
    }
    while (place.left > 0) {
        --place.left;
        const std::string_view name = in.read_string_bytes();
        bound.add_variable(name);
        in.charge(deserializer::node_bytes<entry> + deserializer::string_bytes(name.size()));
        const std::int32_t value = read_int(in);
        if constexpr (!std::is_same_v<Keep, std::nullptr_t>)
            keep(name, value);
        if (place.left > 0 && slice.entry_read())
            return false;
    }
    return true;
}

template <typename Bound, typename Keep>
bool read_cells(deserializer& in, Bound& bound, Keep keep, table_place& place, read_slice& slice) {
    if (!place.counted) {
        place.left = read_count(in);
        place.counted = true;
    }
    while (place.left > 0) {
        --place.left;
        const std::int32_t x = read_int(in);
        const std::int32_t y = read_int(in);
        bound.add_cell(x, y);
        in.charge(deserializer::node_bytes<map_cell_position>);
        if constexpr (!std::is_same_v<Keep, std::nullptr_t>)
            keep(map_cell_position{x, y});
        if (place.left > 0 && slice.entry_read())
            return false;
    }
    return true;
}

// The state into the game, or with none only checked: the objects are read by their own
// loaders, which check them, and let go of with the stream; the game's tables are walked; the
// rest goes into pieces of its own that are dropped. What is refused is refused either way.
// Read whole at once, or a slice at a time (a check beside the running game): its objects, its
// tables and the minimap's rooms a slice at a time, the rest in the slice that reaches it.
class state_reader {
public:
    state_reader(deserializer& in, game* into, const item_data& items,
                 const level_finder& find_level)
        : in_(in),
          into_(into),
          items_(items),
          find_level_(find_level),
          version_(in.version),
          state_start_(in.bytes_left()) {}

    // Reads on until the slice is over or the state is read; whether it is, and then put into
    // the game.
    bool read_some(read_slice& slice);
    bool whole() const noexcept { return step_ == step::done; }
    // Once whole: whether the state has a heroine.
    bool has_heroine() const noexcept { return player_ != nullptr; }

private:
    enum class step : std::uint8_t {
        objects,
        head,
        level_flags,
        variables,
        heroine,
        cells,
        overlay,
        minimap,
        rest,
        done
    };

    // Each a part of its piece, or the rest of it: whether it is read whole.
    bool read_objects(read_slice& slice);
    bool read_level_flags(read_slice& slice);
    bool read_game_variables(read_slice& slice);
    bool read_map_cells(read_slice& slice);
    void read_head();
    void read_heroine();
    void read_overlay();
    void read_rest();
    void put_into_game();
    // The state's bytes so far.
    std::size_t read_bytes() const noexcept { return state_start_ - in_.bytes_left(); }
    // On to the next piece, from its start.
    void next(step piece) noexcept {
        step_ = piece;
        place_ = {};
    }

    deserializer& in_;
    game* into_;
    const item_data& items_;
    const level_finder& find_level_;
    std::int32_t version_;
    std::size_t state_start_;
    step step_ = step::objects;
    table_place place_;
    minimap_state::skip_place minimap_place_;
    // The tables, counted as the running game counts them.
    table_bytes tables_;
    std::vector<entity_ref> objects_;
    // An object is being read in parts.
    bool reading_object_ = false;
    std::int32_t frame_ = 0;
    std::int32_t view_x_ = 0;
    std::int32_t view_y_ = 0;
    std::optional<inventory> checked_items_;
    std::string level_name_;
    std::array<std::int32_t, game::door_count> doors_{};
    player_points points_;
    entity_ref player_;
    std::string overlay_;
    std::int32_t overlay_time_ = 0;
    std::string location_;
    speech_bubble_list bubbles_;
    std::shared_ptr<const Level> level_;
};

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

// The state read whole; whether it has a heroine (in the game, where it was read into one).
bool read_state(deserializer& in, game* into, const item_data& items,
                const level_finder& find_level) {
    state_reader reader(in, into, items, find_level);
    read_slice all = read_slice::whole(in);
    reader.read_some(all);
    return into ? into->get_player() != nullptr : reader.has_heroine();
}

}  // namespace

void deserialize_state(game& state, deserializer& in, const level_finder& find_level) {
    // What the stream does not hold is as a new game has it, whatever the game held before; and
    // the world objects read count in the game they make, not in the one they replace.
    state.start_afresh();
    read_state(in, &state, state.get_inventory().table(), find_level);
}

void read_level_flag_sets(deserializer& in, level_flag_sets& target) {
    target.clear();
    unbounded none;
    table_place place;
    read_slice all = read_slice::whole(in);
    read_flag_sets(
        in, none,
        [&](std::string_view name, std::set<std::int32_t> flags) {
            target.emplace(std::string(name), std::move(flags));
        },
        place, all);
}

void read_string_map(deserializer& in, string_int_map& target) {
    target.clear();
    unbounded none;
    table_place place;
    read_slice all = read_slice::whole(in);
    read_variables(
        in, none,
        [&](std::string_view name, std::int32_t value) {
            target.emplace(std::string(name), value);
        },
        place, all);
}

std::size_t saved_game_memory_budget(std::size_t file_bytes) {
    return memory_base + memory_per_file_byte * file_bytes;
}

saved_game_file_maker::saved_game_file_maker(std::string_view state, std::string_view snapshot) {
    static const std::string file_header = serializer(saved_game_stream_id).bytes();
    head_.assign(length_prefix_bytes, '\0');
    head_ += file_header;
    object_stream::append_unsigned(between_, snapshot.size());
    parts_ = {head_, state.substr(snapshot_stream_header().size()), between_, snapshot};
    std::size_t bytes = 0;
    for (const std::string_view part : parts_)
        bytes += part.size();
    // Taken at once, touched as it is filled.
    file_.reserve(bytes);
}

bool saved_game_file_maker::make_some(std::size_t bytes) {
    while (part_ < parts_.size()) {
        const std::string_view part = parts_[part_];
        const std::size_t n = std::min(bytes, part.size() - at_);
        file_.append(part.substr(at_, n));
        at_ += n;
        bytes -= n;
        if (at_ < part.size())
            return false;
        ++part_;
        at_ = 0;
    }
    return true;
}

std::string saved_game_file_maker::take() {
    if (part_ < parts_.size())
        throw std::logic_error("a saved game's file taken before it was made whole");
    const auto n = static_cast<std::uint32_t>(file_.size() - length_prefix_bytes);
    for (std::size_t i = 0; i < length_prefix_bytes; ++i)
        file_[i] = static_cast<char>((n >> (8 * i)) & 0xff);
    return std::move(file_);
}

std::string saved_game_file_of(std::string_view state, std::string_view snapshot) {
    saved_game_file_maker file(state, snapshot);
    file.make_some(static_cast<std::size_t>(-1));
    return file.take();
}

std::string wrap_saved_game(std::string stream) {
    const auto n = static_cast<std::uint32_t>(stream.size());
    const char prefix[length_prefix_bytes] = {
        static_cast<char>(n & 0xff), static_cast<char>((n >> 8) & 0xff),
        static_cast<char>((n >> 16) & 0xff), static_cast<char>(n >> 24)};
    // In place: the stream of a large game is tens of megabytes, and a copy of it in fresh
    // memory cost more than moving it along.
    stream.insert(0, prefix, length_prefix_bytes);
    return stream;
}

namespace {

// Whether the file's length prefix promises exactly the rest of it.
bool stream_length_fits(const std::string& file) {
    if (file.size() < length_prefix_bytes)
        return false;
    std::uint32_t n = 0;
    for (std::size_t i = 0; i < length_prefix_bytes; ++i)
        n |= std::uint32_t{static_cast<unsigned char>(file[i])} << (8 * i);
    return n == file.size() - length_prefix_bytes;
}

}  // namespace

bool unwrap_saved_game(const std::string& file, std::string& stream) {
    if (!stream_length_fits(file))
        return false;
    stream = file.substr(length_prefix_bytes);
    return true;
}

bool has_saved_game_header(const std::string& file) {
    if (file.size() > max_saved_game_bytes || !stream_length_fits(file))
        return false;
    try {
        // Read where it lies: the stream of a backup is megabytes, and only its header counts.
        deserializer header(std::string_view(file).substr(length_prefix_bytes),
                            saved_game_stream_id);
    } catch (const deserializer::error&) {
        return false;
    }
    return true;
}

std::string read_saved_game_file(const fs::path& file) {
    if (const auto size = file.file_size(); size && size->size > max_saved_game_bytes)
        throw std::runtime_error("Saved game file too large");
    std::string bytes = file.read();
    // It may have grown since it was measured.
    if (bytes.size() > max_saved_game_bytes)
        throw std::runtime_error("Saved game file too large");
    return bytes;
}

namespace {

// A snapshot read into the game, or only checked.
void read_snapshot_into(game* into, std::string_view snapshot, const item_data& items,
                        const level_finder& find_level) {
    // The scripts' values it holds were within their budget when it was taken, whatever the game
    // it replaces or stands beside holds now.
    const script_memory::apart counted_apart;
    deserializer in(snapshot, snapshot_stream_id);
    in.set_memory_budget(saved_game_memory_budget(snapshot.size()));
    // What the stream does not hold is as a new game has it, and the world objects read count in
    // the game they make, not in the one they replace; the random sequence goes on.
    if (into)
        into->start_from_snapshot();
    read_state(in, into, items, find_level);
    if (in.bytes_left() != 0)
        throw deserializer::error(bytes_after_end);
}

// The stream of a saved game's file, read where it lies: its length prefix is taken off the
// front while this lives and put back after, within the string's room, so that a load holds the
// file's bytes once rather than beside a copy of them.
class stream_in_place {
public:
    explicit stream_in_place(std::string& file) : file_(file), file_bytes_(file.size()) {
        if (!stream_length_fits(file))
            throw std::runtime_error("Error reading savegame file");
        std::copy_n(file.begin(), length_prefix_bytes, prefix_.begin());
        file.erase(0, length_prefix_bytes);
    }
    ~stream_in_place() { file_.insert(0, prefix_.data(), length_prefix_bytes); }
    stream_in_place(const stream_in_place&) = delete;
    stream_in_place& operator=(const stream_in_place&) = delete;

    const std::string& stream() const noexcept { return file_; }
    std::size_t file_bytes() const noexcept { return file_bytes_; }

private:
    std::string& file_;
    std::size_t file_bytes_;
    std::array<char, length_prefix_bytes> prefix_{};
};

// The state and the snapshot into the game, or with none only checked, the snapshot too, as
// going back to it would read it.
void read_stream(game* into, const stream_in_place& file, const item_data& items,
                 const level_finder& find_level) {
    deserializer in(file.stream(), saved_game_stream_id);
    in.set_memory_budget(saved_game_memory_budget(file.file_bytes()));
    in.charge(file.file_bytes());
    if (into)
        into->start_afresh();
    // The game never saves without her, so such a file was made elsewhere: there is no game to
    // go on with, and the player is told so rather than nothing.
    if (!read_state(in, into, items, find_level))
        throw std::runtime_error("No heroine in the saved game");
    const std::string_view snapshot_bytes = in.read_string_bytes();
    if (in.bytes_left() != 0)
        throw deserializer::error(bytes_after_end);
    // The snapshot's own copy, which the game keeps; a check reads it where it lies in the
    // stream, within what loading would take.
    in.charge(snapshot_bytes.size());
    if (into)
        into->set_state_snapshot(std::string(snapshot_bytes));
    else if (!snapshot_bytes.empty())
        // Checked when loaded too: a game whose snapshot the reader refuses could never be
        // saved.
        read_snapshot_into(nullptr, snapshot_bytes, items, find_level);
}

// A saved game's file read into the game, or only checked. Its prefix is taken off for as long
// as it is read.
void read_saved_game_into(game* into, std::string& file, const item_data& items,
                          const level_finder& find_level) {
    if (file.size() > max_saved_game_bytes)
        throw std::runtime_error("Saved game file too large");
    // As for a snapshot: what was within the budget when written is not refused for what the
    // running game holds beside it.
    const script_memory::apart counted_apart;
    const stream_in_place stream(file);
    // The whole file is checked first, by the same code without building a game: a file is
    // refused at the first bound it passes, having built none of the game's tables, so that a
    // file of tens of megabytes is refused in a fraction of a second and in little more memory
    // than its own bytes. Only a file that reads whole is read into the game.
    read_stream(nullptr, stream, items, find_level);
    if (into)
        read_stream(into, stream, items, find_level);
}

}  // namespace

void read_saved_game_in_place(game& state, std::string& file, const level_finder& find_level) {
    read_saved_game_into(&state, file, state.get_inventory().table(), find_level);
}

void check_saved_game_in_place(std::string& file, const item_data& items,
                               const level_finder& find_level) {
    read_saved_game_into(nullptr, file, items, find_level);
}

void read_snapshot(game& state, const std::string& snapshot, const level_finder& find_level) {
    read_snapshot_into(&state, snapshot, state.get_inventory().table(), find_level);
}

void read_saved_game(game& state, const std::string& file, const level_finder& find_level) {
    std::string bytes = file;
    read_saved_game_in_place(state, bytes, find_level);
}

void check_snapshot(const std::string& snapshot, const item_data& items,
                    const level_finder& find_level) {
    constexpr auto all = static_cast<std::size_t>(-1);
    snapshot_check(snapshot, items, find_level).check_some(all, all, all);
}

struct snapshot_check::reading {
    level_finder find_level;
    // What the check holds, counted apart from the game between its parts.
    std::ptrdiff_t script_bytes = 0;
    game::apart_count objects;
    std::optional<deserializer> in;
    std::optional<state_reader> reader;

    // What it read let go of, to be counted where it was made.
    void let_go() noexcept {
        reader.reset();
        in.reset();
    }
};

namespace {

// While it lives, what the check makes and lets go of counts in the check's own counts.
class counted_apart {
public:
    explicit counted_apart(std::ptrdiff_t& script_bytes, game::apart_count& objects)
        : values_(script_bytes), objects_(the_game(), objects) {}

private:
    script_memory::apart values_;
    game::entities_apart objects_;
};

}  // namespace

snapshot_check::snapshot_check(std::string_view snapshot, const item_data& items,
                               level_finder find_level)
    : reading_(std::make_unique<reading>()), size_(snapshot.size()) {
    reading_->find_level = std::move(find_level);
    const counted_apart apart(reading_->script_bytes, reading_->objects);
    try {
        deserializer& in = reading_->in.emplace(snapshot, snapshot_stream_id);
        in.set_memory_budget(saved_game_memory_budget(snapshot.size()));
        reading_->reader.emplace(in, nullptr, items, reading_->find_level);
    } catch (...) {
        reading_->let_go();
        throw;
    }
}

snapshot_check::~snapshot_check() {
    if (!reading_)
        return;
    // What it read goes where it was counted.
    const counted_apart apart(reading_->script_bytes, reading_->objects);
    reading_->let_go();
}

bool snapshot_check::check_some(std::size_t bytes, std::size_t entries, std::size_t memory) {
    if (refused_)
        throw std::logic_error("a snapshot's check read on after it was refused");
    if (!reading_)
        return true;
    bool whole = false;
    {
        const counted_apart apart(reading_->script_bytes, reading_->objects);
        deserializer& in = *reading_->in;
        try {
            read_slice slice(in, bytes, entries, memory);
            whole = reading_->reader->read_some(slice);
            if (whole && in.bytes_left() != 0)
                throw deserializer::error(bytes_after_end);
        } catch (...) {
            refused_ = true;
            reading_->let_go();
            throw;
        }
        if (whole)
            reading_->let_go();
    }
    if (whole)
        reading_.reset();
    return whole;
}

std::size_t snapshot_check::bytes_read() const noexcept {
    if (!reading_)
        return refused_ ? 0 : size_;
    return reading_->in ? size_ - reading_->in->bytes_left() : 0;
}

void check_saved_game(const std::string& file, const item_data& items,
                      const level_finder& find_level) {
    std::string bytes = file;
    read_saved_game_into(nullptr, bytes, items, find_level);
}
}  // namespace tarvine::corvel
