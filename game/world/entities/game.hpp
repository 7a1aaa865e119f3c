#pragma once

// The one state of the running game: the world's objects in draw order, the current level and
// its flags, the view, the heroine's points, the game variables that scripts share, the door
// timers, the text and the speech bubbles shown over the game, the minimap's revealed rooms and
// the switches that steer saving. What one game holds is one value, made afresh whole as a game
// starts, loads or goes back to its snapshot; end_game drops its objects, and its variables,
// flags, overlay, minimap and door timers outlive it until the next one starts afresh. Beside
// that value stands what is the program's rather than one game's: the game's name, the auto-save
// switch, the sound listener, the random sequence and the index of the objects by place.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <boost/random/mersenne_twister.hpp>
#include <boost/shared_ptr.hpp>

#include "game/minimap/minimap_state.hpp"
#include "game/world/entities/box_index.hpp"
#include "game/world/entities/entity.hpp"
#include "game/world/entities/game_tables.hpp"
#include "game/world/entities/own_variables.hpp"
#include "game/world/entities/state_snapshot.hpp"

namespace tarvine::corvel {

class Level;
class TileMap;
class inventory;
class speech_bubble;
class text_block;

struct player_points {
    std::int32_t hp = 0;  // 0: the heroine is dead
    std::int32_t mhp = 0;
    std::int32_t mp = 0;
    std::int32_t mmp = 0;
};

// The volumes of a sound heard from a world pixel by ears at the left and right edges of the
// picture, half-way down: full within 256 pixels of an ear, falling with the inverse square of
// the distance beyond. Empty when both come out at 15 or less, too quiet to play.
struct ear_volumes {
    std::int32_t left = 0;
    std::int32_t right = 0;
};
std::optional<ear_volumes> displaced_volumes(std::int32_t x, std::int32_t y, std::int32_t view_x,
                                             std::int32_t view_y, std::int32_t volume);

// A rectangle of map cells, half-open: x0 <= x < x1, y0 <= y < y1.
struct cell_window {
    std::int32_t x0 = 0;
    std::int32_t y0 = 0;
    std::int32_t x1 = 0;
    std::int32_t y1 = 0;
    bool operator==(const cell_window&) const = default;
};

// Shared: a bubble's update may remove bubbles, its own included, while the game goes through a
// copy of the list.
using speech_bubble_list = std::vector<std::shared_ptr<speech_bubble>>;

// What the end of a tick owes the saved game (save_points): the game saved, for a room entered; a
// state snapshot taken, whose save follows; and before the snapshot her life and mana made whole,
// for a save point asked for while she lay dead.
struct save_request {
    bool save = false;
    bool snapshot = false;
    bool heal = false;

    bool any() const noexcept { return save || snapshot || heal; }
    save_request& operator|=(const save_request& other) noexcept {
        save = save || other.save;
        snapshot = snapshot || other.snapshot;
        heal = heal || other.heal;
        return *this;
    }
};

// What a level's handler running sets as the level's own data (game::level_data_turn): the
// minimap room, in its entry handler, or the flag of its map-code cell.
struct level_data_grant {
    bool minimap_room = false;
    // -1 when none: flags are 0 or more.
    std::int32_t cell_flag = -1;
};

class game {
public:
    static constexpr std::int32_t door_count = 16;
    // Ticks an opened door stays open.
    static constexpr std::int32_t door_open_ticks = 32;

    game();
    game(const game&) = delete;
    game& operator=(const game&) = delete;
    ~game();

    bool in_progress() const noexcept { return held_.player && !held_.game_ended; }
    bool game_ended() const noexcept { return held_.game_ended; }
    // A new or loaded game runs from here until end_game.
    void begin_game() noexcept { held_.game_ended = false; }
    const entity_ref& get_player() const noexcept { return held_.player; }
    void set_player(entity_ref player) { held_.player = std::move(player); }
    // Drops the objects, the player, the speech bubbles and the snapshots; nothing else is
    // reset. A bubble left over would speak for a finished game and hold up the next one's input.
    // What nothing reaches any more is given back (cycle_collector). Its end_watches are told
    // first.
    void end_game();
    // Told as the game ends (end_game): work beside it that holds script values of its own (a
    // save point being taken, read back or put together) lets go of them then, while the heap
    // they count in stands, not as the program ends. Watches while it lives.
    class end_watch {
    public:
        end_watch(game& g, std::function<void()> ended);
        ~end_watch();
        end_watch(const end_watch&) = delete;
        end_watch& operator=(const end_watch&) = delete;

    private:
        friend class game;
        game& game_;
        std::function<void()> ended_;
    };
    // Ends the game and makes what one game holds afresh, as the program began it, and starts the
    // random sequence from its beginning: a new game and a loaded one start here, so that they
    // play the same whatever game ran before them in the process. The game's name, the auto-save
    // switch and the sound listener stay: they are not the game's but set around it.
    void start_afresh();
    // The same for the game's snapshot to be read into ("Try again" after a death), but the
    // random sequence goes on where it was: a retry that replayed it would meet the very draws
    // the heroine died of.
    void start_from_snapshot();
    // Built empty on first use.
    inventory& get_inventory();
    // A new game's: empty.
    void replace_inventory();
    // Uses one item of the name when the inventory holds any; nothing for a name the item table
    // does not know.
    void use_item(const std::string& name);

    // The most objects a level holds. A monster that copies itself each tick doubles the world
    // every tick; this stops it where the game still plays in the worst arrangement: with the
    // room benchmark's crowd (pacing monsters, missiles, particles) gathered in one spot on
    // screen, a tick and a frame took 35 to 45 ms with this many, less than half of what a player
    // still plays through, and the cost grows with the crowd, not with its square. The demo's
    // levels hold a few dozen.
    static constexpr std::size_t object_limit = 20'000;

    // The most world objects the game holds wherever they are: in the level's list, or kept by
    // scripts outside it (a monster that died, a corpse made while the level was full, held in a
    // list). A saved game writes each one a script reaches with what it holds, so that without
    // this a script that keeps them grows the save past what its objects may take, and the game
    // can never be saved again. Scripts may make objects while the game holds fewer than
    // script_entity_limit; the rest is left to what the game makes itself, which plays on
    // beside a script's crowd: the heroine, her missiles, the gibs and bubbles of a fight, a
    // cutscene's actors.
    static constexpr std::size_t entity_limit = object_limit + 1'500;
    static constexpr std::size_t script_entity_limit = entity_limit - 500;

    // Placed after every object of the same or lower z, so equal z keeps insertion order. Past
    // object_limit in the level, or entity_limit in the game, nothing but the player is added,
    // logged once per level and once per game.
    void add_object(entity_ref object);
    bool full() const noexcept { return held_.objects.size() >= object_limit; }
    // The world objects made since the game started (start_afresh) that are still there, counted
    // as they are made and go, a game loaded counting what it read.
    std::size_t entity_count() const noexcept { return held_.entities; }
    // Whether the game holds as many world objects as it may: the game makes no more.
    bool crowded() const noexcept { return held_.entities >= entity_limit; }
    // Whether the game holds fewer world objects than `limit`, those that nothing reaches any
    // more (a monster that died holding itself in a list) given back first: an object counts
    // until it is freed, and a bound is met only by what the game can still reach.
    bool holds_fewer_entities_than(std::size_t limit) noexcept;
    // For what a script asks to make: raises scripting_error, saying that `what` cannot be made,
    // when the game holds script_entity_limit world objects or more. A game loaded with more
    // refuses every such request until enough of them are gone.
    void make_entity_room(const std::string& what);
    // The same, with `what` asked for the name only when it is refused.
    void make_entity_room(const std::function<std::string()>& what);
    // Logs, once per game, that it holds as many world objects as it may.
    void report_crowded();
    // For world objects as they are made: counts one and answers the game it counts in, which
    // entity_gone is told again as the object goes. An object of a game that has ended since
    // counts in none.
    std::uint64_t entity_made() noexcept {
        ++held_.entities;
        return held_.entities_era.value;
    }
    // Changes whenever what one game holds is made afresh (start_afresh, start_from_snapshot): a
    // save that took part of the state before must not take the rest after.
    std::uint64_t held_mark() const noexcept { return held_.mark.value; }
    void entity_gone(std::uint64_t era) noexcept {
        if (era == held_.entities_era.value && held_.entities > 0)
            --held_.entities;
    }
    // World objects counted apart from the game's (entities_apart): their own era and count.
    struct apart_count {
        generation_mark era;
        std::size_t entities = 0;
    };
    // While it lives, the world objects made count in `count`, not in the game, and those of
    // `count` that go count off it: a reader that checks a saved state's objects a part per tick
    // holds them beside the game's between its parts without crowding it. One of them that goes
    // while none lives counts off neither.
    class entities_apart {
    public:
        entities_apart(game& g, apart_count& count) noexcept : game_(g), count_(count) { swap(); }
        ~entities_apart() { swap(); }
        entities_apart(const entities_apart&) = delete;
        entities_apart& operator=(const entities_apart&) = delete;

    private:
        void swap() noexcept {
            std::swap(game_.held_.entities, count_.entities);
            std::swap(game_.held_.entities_era.value, count_.era.value);
        }
        game& game_;
        apart_count& count_;
    };
    void clear_objects();
    // The object list of a loaded game, kept in its saved order; the query list takes the
    // persistent ones among them.
    void restore_objects(std::vector<entity_ref> objects);
    // Both object lists, for a scene that plays over an empty game and then puts them back.
    struct object_lists {
        std::vector<entity_ref> drawn;
        std::vector<entity_ref> queried;
    };
    // Leaves the game without objects.
    object_lists take_objects();
    // Replaces whatever objects the game holds.
    void put_back_objects(object_lists lists);
    // Releases every inactive object of both lists, keeping the others in order.
    void erase_inactive_objects();
    const std::vector<entity_ref>& objects() const noexcept { return held_.objects; }
    const std::vector<entity_ref>& query_objects() const noexcept { return held_.query_objects; }
    // The active objects, in order.
    std::vector<entity_ref> get_objects() const;
    // The active objects of the query list whose boxes meet (x0, y0)-(x1, y1), in 1/8 pixel, in
    // the list's order; only those the filter lets through. Coordinates compare as 27-bit
    // numbers, so boxes meet across the seam of a wrapping level.
    std::vector<entity_ref> get_objects_in_box(std::int32_t x0, std::int32_t y0, std::int32_t x1,
                                               std::int32_t y1,
                                               const box_filter& filter = {}) const;
    // The same in pixels.
    std::vector<entity_ref> get_objects_in(std::int32_t x0, std::int32_t y0, std::int32_t x1,
                                           std::int32_t y1, const box_filter& filter = {}) const;
    // Calls visit(const entity&) for the same objects, in no particular order and without
    // collecting them, until a visit answers true; whether one did. The questions movement asks
    // (is anything under these feet, how near is the nearest face ahead) need neither the list
    // nor its order. A visit may ask the game's box queries again, but not add, remove or move
    // objects.
    template <typename Visit>
    bool visit_objects_in_box(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                              const box_filter& filter, Visit&& visit) const {
        bool stopped = false;
        const auto look = [&](const entity& e) {
            if (!meets_box(e, x0, y0, x1, y1))
                return false;
            stopped = visit(e);
            return stopped;
        };
        if (query_index_.visit_near(x0, y0, x1, y1, filter, look))
            return stopped;
        for (const entity_ref& e : held_.query_objects)
            if (box_index::passes(*e, filter) && look(*e))
                return true;
        return false;
    }

    const std::shared_ptr<const Level>& get_current_level() const noexcept {
        return held_.current_level;
    }
    // Also caches the level's primary map, which every tile query of the running game reads.
    void set_current_level(std::shared_ptr<const Level> level);
    const TileMap* primary_map() const noexcept { return held_.primary_map; }
    const std::string& current_level_name() const noexcept { return held_.current_level_name; }
    void set_current_level_name(std::string name) { held_.current_level_name = std::move(name); }
    // The change happens at the next tick.
    void enter_level(std::string name, std::int32_t entry);
    const std::string& pending_level_name() const noexcept { return held_.pending_level_name; }
    std::int32_t pending_entry() const noexcept { return held_.pending_entry; }

    // Sets the previous position too, so the next frame does not slide from the old view.
    void set_view(std::int32_t x, std::int32_t y);
    // The next frame slides from here to wherever the view is then.
    void keep_previous_view() noexcept {
        held_.previous_view_x = held_.view_x;
        held_.previous_view_y = held_.view_y;
    }
    void scroll_view(std::int32_t dx, std::int32_t dy);
    std::int32_t view_x() const noexcept { return held_.view_x; }
    std::int32_t view_y() const noexcept { return held_.view_y; }
    std::int32_t previous_view_x() const noexcept { return held_.previous_view_x; }
    std::int32_t previous_view_y() const noexcept { return held_.previous_view_y; }

    std::int32_t get_frame() const noexcept { return held_.frame; }
    void set_frame(std::int32_t frame) noexcept { held_.frame = frame; }
    player_points& points() noexcept { return held_.points; }
    const player_points& points() const noexcept { return held_.points; }

    // Reading a variable creates it with 0, and it is then saved with the game. The game's own
    // code names only its own variables, which play adds asking no room among the tables.
    std::int32_t& game_var(own_variable name) {
        return held_.variables.get(std::string(name.name()));
    }
    // Any variable, as scripts and saved games name them, the same way: what a new one takes
    // among the tables is asked for first (make_table_room), as the scripts' services do.
    std::int32_t& variable(const std::string& name) { return held_.variables.get(name); }
    // The table keeps its own count and generation, whoever changes it.
    game_variables& game_vars() noexcept { return held_.variables; }
    const game_variables& game_vars() const noexcept { return held_.variables; }
    // Changes whenever a reference game_var gave may have gone stale; never 0, and no other set
    // of variables of this process has had it.
    std::uint64_t game_vars_generation() const noexcept {
        return held_.variables.generation_value();
    }
    // Where the generation is kept while the game lives, for readers that watch it: a game made
    // afresh is assigned in place, so the place stays.
    const std::uint64_t* game_vars_generation_cell() const noexcept {
        return held_.variables.generation_cell();
    }
    // The current level's flags.
    bool test_flag(std::int32_t n) const;
    void set_flag(std::int32_t n, bool on);
    // Clears the named level's flags, or the current level's for an empty name.
    void clear_level_flags(const std::string& name);
    level_flag_table& level_flags() noexcept { return held_.level_flags; }
    const level_flag_table& level_flags() const noexcept { return held_.level_flags; }

    // What the game variables, level flags, minimap rooms and triggered cells take in a saved
    // game (saved_tables.hpp). Play and the game's own code grow them as they must; what a script
    // asks for is refused past saved_tables::room, and what a level's own data sets past
    // saved_tables::level_data_room, so that a state always fits a saved game.
    std::size_t saved_table_bytes() const;
    // For what a script asks: raises scripting_error, saying that `what` cannot be kept, when
    // `bytes` more would take the tables past their room. A game loaded or put together past it
    // refuses every such request until the tables shrink back under it.
    void make_table_room(std::size_t bytes, const std::string& what) const;
    // The same, with `what` asked for the entry's name only when it is refused: scripts ask at
    // every entry they set, and a name made for each of them took more than the rest of the
    // check.
    void make_table_room(std::size_t bytes, const std::function<std::string()>& what) const;

    // While a level's own handler runs, what it sets as the level's data comes out of play's
    // share of the tables rather than the scripts': the flag of the map-code cell whose handler
    // brings objects in (the flag they hold), or the minimap room the entry handler shows. All
    // else the handler asks for, and whatever the scripts it starts ask for, is the scripts'.
    class level_data_turn {
    public:
        // The entry handler's.
        explicit level_data_turn(game& state);
        // A map code's handler's, whose cell gives the flag.
        level_data_turn(game& state, std::int32_t cell_flag);
        ~level_data_turn();
        level_data_turn(const level_data_turn&) = delete;
        level_data_turn& operator=(const level_data_turn&) = delete;

    private:
        game& state_;
        // The turn it stands in, put back after it.
        level_data_grant outer_;
    };
    // What each would add to the tables: flag n of the current level (with the level's entry
    // when it holds no flag yet), a game variable, the minimap's room; 0 for what they hold
    // already.
    std::size_t flag_bytes(std::int32_t n) const;
    std::size_t variable_bytes(const std::string& name) const;
    std::size_t room_bytes(const std::string& name, std::int32_t room) const;
    // make_table_room for flag n of the current level, when n names a flag (0 or more).
    void make_flag_room(std::int32_t n) const;
    // make_table_room for the minimap's showing the name's room.
    void make_minimap_room(const std::string& name, std::int32_t room) const;
    // The minimap shows the name's room (minimap_state::set_room).
    void set_room(const std::string& name, std::int32_t room);

    // Doors are numbered 0 to 15; scripts name them, so other numbers are ignored.
    void open_door(std::int32_t n);
    void close_door(std::int32_t n);
    bool door_is_open(std::int32_t n) const;
    void reset_doors();
    // One tick off door n's timer; true when that tick shut it.
    bool count_down_door(std::int32_t n);
    const std::array<std::int32_t, door_count>& door_timers() const noexcept {
        return held_.door_timers;
    }
    std::array<std::int32_t, door_count>& door_timers() noexcept { return held_.door_timers; }

    // Lays the text out in the default font at size 16, at most 600 pixels wide.
    void set_overlay_text(std::string text, std::int32_t ticks);
    const std::string& overlay_text() const noexcept { return held_.overlay_text; }
    const text_block* overlay_block() const noexcept { return held_.overlay_block.get(); }
    std::int32_t overlay_time() const noexcept { return held_.overlay_time; }
    // A saved overlay: laid out again while it still shows, without a block once its time is up.
    void restore_overlay(std::string text, std::int32_t ticks);
    // One tick off the overlay; the text goes when its time is up.
    void count_down_overlay();
    // Shows a new, non-empty name for 100 ticks; stores the name whatever it is, cut as the overlay
    // shows it.
    void set_location_name(std::string name);
    const std::string& location_name() const noexcept { return held_.location_name; }
    // A loaded game's place, shown no more than it was when the game was saved.
    void restore_location_name(std::string name) { held_.location_name = std::move(name); }

    // The bubbles shown, in creation order; while any is, the player's commands wait.
    speech_bubble_list& speech_bubbles() noexcept { return held_.speech_bubbles; }
    const speech_bubble_list& speech_bubbles() const noexcept { return held_.speech_bubbles; }
    // One tick of every bubble, in order; a bubble that an earlier one's update removed (its
    // notify target may start a new conversation) is not updated.
    void update_speech_bubbles();
    void draw_speech_bubbles(const draw_context& context) const;
    // Takes the bubble out of the list, the later ones moving up; nothing when it is not there.
    void remove_speech_bubble(const speech_bubble* bubble);

    // The minimap's state and what it takes; the table keeps its own count.
    minimap_table& minimap() noexcept { return held_.minimap; }
    const minimap_table& minimap() const noexcept { return held_.minimap; }

    // Ticks the help hint is still shown.
    std::int32_t& hint_time() noexcept { return held_.hint_time; }
    // Boss health bars drawn so far in the frame being drawn.
    std::int32_t& boss_bar_count() noexcept { return held_.boss_bar_count; }
    // Cells whose spawns have run and that have not left the keep window since; the set keeps
    // its own count, whoever holds it while scripts run.
    triggered_cell_set& triggered_cells() noexcept { return held_.triggered_cells; }
    const triggered_cell_set& triggered_cells() const noexcept { return held_.triggered_cells; }
    // Objects whose boxes meet the keep window stay active; the spawn window is the one of the
    // last view update.
    cell_window& keep_window() noexcept { return held_.keep_window; }
    cell_window& spawn_window() noexcept { return held_.spawn_window; }

    const std::string& game_name() const noexcept { return game_name_; }
    void set_game_name(std::string name) { game_name_ = std::move(name); }
    // The snapshot "Try again" goes back to, read back as loading reads it: one taken since is
    // the save points' (save_points) until it is read back too.
    class state_snapshot& snapshot() noexcept {
        return held_.snapshot;
    }
    // Its stream.
    const std::string& state_snapshot() const noexcept { return held_.snapshot.stream(); }
    // A snapshot read back, as a saved game brings it.
    void set_state_snapshot(std::string snapshot) { held_.snapshot = {std::move(snapshot), {}}; }
    // What the scripts of the tick asked of its end (save_points): a snapshot, and a save of it
    // after.
    void request_state_snapshot() noexcept { held_.requested.snapshot = true; }
    // A save point: her life and mana made whole, and a snapshot at the end of the tick. While
    // she lies dead the whole of it waits for "Try again": made whole, she would lie there with
    // no death menu to come.
    void request_save_point() noexcept;
    void clear_snapshot_request() noexcept { held_.requested = {}; }
    bool snapshot_requested() const noexcept { return held_.requested.snapshot; }
    // What was asked of the end of the tick, taken out of the game.
    save_request take_save_request() noexcept { return std::exchange(held_.requested, {}); }
    // Her life and mana whole.
    void make_whole() noexcept;
    void disable_auto_save() noexcept { auto_save_allowed_ = false; }
    void enable_auto_save() noexcept { auto_save_allowed_ = true; }
    bool auto_save_allowed() const noexcept { return auto_save_allowed_; }

    // The next raw 32-bit output, or, for n != 0, that output modulo n taken as unsigned.
    std::uint32_t random(std::int32_t n);
    // The sequence from its start again, as the program begins it: for a harness that plays one
    // input after another, so that an input plays alone as it played among the others.
    void restart_random() { random_engine_.seed(); }
    // Plays the sound as heard from world pixel (x, y) from the current view.
    void play_displaced_sound(const boost::shared_ptr<Sound>& sound, std::int32_t x, std::int32_t y,
                              std::int32_t volume) const;
    // Told of every positional sound before it plays, heard or not: for recording what the world
    // sounded like. An empty function tells nobody.
    using sound_listener = std::function<void(const Sound& sound, std::int32_t x, std::int32_t y)>;
    void set_sound_listener(sound_listener listener) { sound_listener_ = std::move(listener); }

    // The cutscenes that scripts asked for, counted, and the last one's name: a handler that
    // asked for one is told by the count it sees change across its run.
    void note_cutscene_request(const std::string& name) {
        ++held_.cutscene_requests;
        held_.last_cutscene = name;
    }
    std::uint32_t cutscene_requests() const noexcept { return held_.cutscene_requests; }
    const std::string& last_cutscene() const noexcept { return held_.last_cutscene; }

    // Whether a fault of the data that would show again and again (a level that cannot be
    // entered, a missing companion) is new to this game's log: each is logged once.
    bool first_report(const std::string& fault) { return held_.reported.insert(fault).second; }

    // Logs, once per level, that it is full.
    void report_full();

private:
    // Whether the active object's box meets the box, compared as 27-bit numbers.
    static bool meets_box(const entity& e, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                          std::int32_t y1);

    // What one game holds. A new game, a load and the return to the snapshot make it afresh by
    // assignment, so that a member added here starts each game as the program began it without
    // a list of members to keep in step.
    struct held {
        held();
        held(held&&) noexcept;
        held& operator=(held&&) noexcept;
        ~held();

        std::vector<entity_ref> objects;
        std::vector<entity_ref> query_objects;
        entity_ref player;
        // Renewed with each game, and by nothing else (held_mark): the objects' era below is
        // swapped for another while a check counts its objects apart.
        generation_mark mark;
        // Renewed with each game: world objects of an earlier game that outlive it (objects that
        // hold one another in a cycle are never freed) count in none that comes after it.
        generation_mark entities_era;
        std::size_t entities = 0;
        std::int32_t frame = 0;
        std::int32_t view_x = 0;
        std::int32_t view_y = 0;
        std::int32_t previous_view_x = 0;
        std::int32_t previous_view_y = 0;
        player_points points;
        std::shared_ptr<const Level> current_level;
        const TileMap* primary_map = nullptr;
        std::string current_level_name;
        std::string pending_level_name;
        std::int32_t pending_entry = 0;
        level_flag_table level_flags;
        game_variables variables;
        std::array<std::int32_t, door_count> door_timers{};
        // Made at its first use, over the item table then loaded: the one a game before stood
        // over may have been forgotten since.
        std::unique_ptr<inventory> items;
        std::string overlay_text;
        std::unique_ptr<text_block> overlay_block;
        std::int32_t overlay_time = 0;
        speech_bubble_list speech_bubbles;
        std::string location_name;
        minimap_table minimap;
        std::int32_t hint_time = 0;
        std::int32_t boss_bar_count = 0;
        triggered_cell_set triggered_cells;
        std::set<std::string, std::less<>> reported;
        cell_window keep_window;
        cell_window spawn_window;
        class state_snapshot snapshot;
        save_request requested;
        bool game_ended = false;
        std::uint32_t cutscene_requests = 0;
        std::string last_cutscene;
    };
    // Ends the game, its objects let go of through the index, then makes the game's value afresh.
    void replace_held();
    // What end_game drops, without the collection that follows.
    void drop_objects();
    // Raises, as make_table_room says, past `bound`.
    void make_table_room_within(std::size_t bytes, const std::function<std::string()>& what,
                                std::size_t bound) const;

    held held_;
    // Beside it, the program's. The query list's objects by where they stand, over the list of
    // whichever game runs: every operation that changes the list files and unfiles them.
    // Mutable: a query numbers the list's order afresh after it changed. Declared after the
    // game's value so that it is emptied first.
    mutable box_index query_index_;
    // Set before a game starts (the name dialog) or loads (its file's name), and kept while it
    // runs: every save of the game writes the file of its name.
    std::string game_name_;
    // The title's and the cutscenes' switch, set around the games they start.
    bool auto_save_allowed_ = true;
    // What the level handler running sets as the level's data (level_data_turn).
    level_data_grant level_data_;
    // Seeded with its default seed as a game starts or loads (start_afresh), going on through
    // the returns to its snapshot; never saved.
    boost::random::mt11213b random_engine_;
    // A recording harness's, for every game it records.
    sound_listener sound_listener_;
    std::vector<end_watch*> end_watches_;
};

// The game of the program. The world's objects reach it for what the game holds beside them:
// their level flags, the current level and its primary map (movement, water, fire), the other
// objects (to add missiles, particles and bubbles, to find the heroine and what lies in a box),
// the frame number and the random sequence, the heroine's points, inventory and game variables,
// the speech bubbles, the positional sounds, and, when drawing, whether the level wraps and
// where its water lies.
game& the_game();

}  // namespace tarvine::corvel
