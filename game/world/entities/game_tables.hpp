#pragma once

// The game state's tables that a saved game holds (the game variables, the level flags, the
// minimap's rooms and the triggered map cells), each owning its container and what that takes
// in a saved game (saved_tables.hpp), counted by the operations that change it. None hands its
// container out to be changed, so whoever holds a table, for as long as it likes and whatever
// runs meanwhile, changes it only through operations that keep the count: there is no cache to
// reset and none that could go stale.
//
// Each table can be frozen for a while (freeze, thaw): while it is, write_saved writes the table
// as it stood when it was frozen, whatever the game changes meanwhile, so that a large state's
// stream can be written a slice per tick. The game reads and changes the table as ever; each
// change notes once what it replaced (the value or flag as it stood), so that freezing costs
// nothing and a change costs a note at most. Without a freeze write_saved writes the table as
// it is.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "game/minimap/minimap_state.hpp"
#include "game/world/entities/frozen_view.hpp"
#include "game/world/entities/generation_mark.hpp"

namespace tarvine::corvel {

class deserializer;

using map_cell_position = std::pair<std::int32_t, std::int32_t>;  // x, then y

// How far write_saved has written a table: made afresh for each stream, and handed to each call
// that writes more of it.
struct table_cursor {
    // The table's count is written.
    bool counted = false;
    bool done = false;
    // The last variable, level or minimap written, when `named`.
    bool named = false;
    std::string name;
    // Inside the level `name`: its count written, and the last flag written when `flagged`.
    bool in_level = false;
    bool flagged = false;
    std::int32_t flag = 0;
    // The last cell written, when `named`.
    map_cell_position cell{};
};

// How much a call of write_saved writes: until the output holds `until` bytes, and at most
// `entries` entries (variables, flags, cells, minimaps), which each call counts down, so that one
// slice of several tables shares them. A table of a million small entries costs its walk more
// than its bytes.
struct table_slice {
    std::size_t until = static_cast<std::size_t>(-1);
    std::size_t entries = static_cast<std::size_t>(-1);
};

// Named variables that scripts share; their values change through the references get gives
// without the table knowing, as what they take is counted at the most a value takes.
class game_variables {
public:
    using map = std::map<std::string, std::int32_t, std::less<>>;

    game_variables();
    game_variables(game_variables&&) noexcept;
    game_variables& operator=(game_variables&&) noexcept;
    ~game_variables();

    // Created with 0 when absent. The reference holds until the table is cleared or replaced,
    // which renews its generation, and until it is frozen: while it is, every variable a
    // reference is asked for notes its value first, as the reference may change it.
    std::int32_t& get(const std::string& name);
    // A variable read back: of two with one name the first wins. Whether it was added.
    bool add(std::string name, std::int32_t value);
    void clear();

    bool contains(std::string_view name) const { return vars_.find(name) != vars_.end(); }
    std::size_t size() const noexcept { return vars_.size(); }
    map::const_iterator begin() const noexcept { return vars_.begin(); }
    map::const_iterator end() const noexcept { return vars_.end(); }
    // What the variables take in a saved game, without the table's count.
    std::size_t saved_bytes() const noexcept { return bytes_; }
    // Changes whenever a reference get gave may have gone stale.
    std::uint64_t generation_value() const noexcept { return generation_.value; }
    // Where the generation is kept while the table lives, for readers that watch it.
    const std::uint64_t* generation_cell() const noexcept { return &generation_.value; }

    // The table as it stands now is what write_saved writes until thaw. Renews the generation:
    // the references handed out before are asked for again, which notes them.
    void freeze();
    void thaw() noexcept { frozen_.thaw(); }
    bool frozen() const noexcept { return frozen_.frozen(); }
    // The count, then each name and value, as a saved game's stream holds them, from where `at`
    // stands; stops at the end of `slice`. Whether all of it is written. The table as it stands,
    // or with `as_frozen` as it stood when it was frozen (as it stands when it is not).
    bool write_saved(std::string& out, table_cursor& at, table_slice& slice,
                     bool as_frozen = false) const;

private:
    // While frozen, the value each variable changed since had (none for one made since).
    using values_before = std::map<std::string, std::optional<std::int32_t>, std::less<>>;

    map vars_;
    std::size_t bytes_ = 0;
    generation_mark generation_;
    frozen_view<map, values_before> frozen_;
};

// Per level name, the flag numbers set in it. A level is held only while a flag of it is set:
// what a level entered adds to a saved game is its flags, each counted where it is set, and
// never an empty set that nothing asked room for.
class level_flag_table {
public:
    using flag_set = std::set<std::int32_t>;
    using map = std::map<std::string, flag_set, std::less<>>;

    level_flag_table();
    level_flag_table(level_flag_table&&) noexcept;
    level_flag_table& operator=(level_flag_table&&) noexcept;
    ~level_flag_table();

    // Sets or clears flag n of the level; whether that changed it. The level's last flag
    // cleared takes the level out.
    bool set(const std::string& level, std::int32_t n, bool on);
    // Takes the level's flags out.
    void clear_level(std::string_view level);
    // A level's flags read back: of two entries with one name the first wins, and an empty one
    // is not kept. Whether they were added.
    bool add_level(std::string level, flag_set flags);
    void clear();

    bool contains(std::string_view level) const { return levels_.find(level) != levels_.end(); }
    // The level's flags, or null when it has none.
    const flag_set* find(std::string_view level) const;
    std::size_t size() const noexcept { return levels_.size(); }
    map::const_iterator begin() const noexcept { return levels_.begin(); }
    map::const_iterator end() const noexcept { return levels_.end(); }
    std::size_t saved_bytes() const noexcept { return bytes_; }

    // As game_variables'.
    void freeze();
    void thaw() noexcept { frozen_.thaw(); }
    bool frozen() const noexcept { return frozen_.frozen(); }
    // The count of levels, then each level's name, count and flags.
    bool write_saved(std::string& out, table_cursor& at, table_slice& slice,
                     bool as_frozen = false) const;

private:
    // While frozen, per level changed since, the flags set since (not set then) and those cleared
    // since (set then): the level as it stood holds what it holds now but the first, and the
    // second. A flag's node moves between the level and `removed`, so that a change takes no
    // more memory than it does unfrozen, and a level taken out moves its flags over whole.
    struct flag_changes {
        flag_set added;
        flag_set removed;
    };
    using level_changes = std::map<std::string, flag_changes, std::less<>>;

    void erase(map::iterator level);
    // Notes that flag n of the level was set (or cleared) since the freeze.
    void note_set(const std::string& level, std::int32_t n);
    // Takes the level's flags out, as erase, noting them when frozen.
    void take_out(map::iterator level);

    map levels_;
    std::size_t bytes_ = 0;
    frozen_view<map, level_changes> frozen_;
};

// Map cells whose spawns have run, ordered by x, then y.
class triggered_cell_set {
public:
    using set = std::set<map_cell_position>;

    triggered_cell_set();
    triggered_cell_set(triggered_cell_set&&) noexcept;
    triggered_cell_set& operator=(triggered_cell_set&&) noexcept;
    ~triggered_cell_set();

    // Whether it was not there before.
    bool insert(map_cell_position cell);
    // Takes out every cell for which drop(cell) answers true.
    template <typename Drop>
    void erase_if(Drop&& drop) {
        for (auto at = cells_.begin(); at != cells_.end();) {
            if (drop(*at)) {
                bytes_ -= cell_bytes(*at);
                const auto gone = at++;
                take_out(gone);
            } else {
                ++at;
            }
        }
    }
    void clear();

    bool contains(map_cell_position cell) const { return cells_.contains(cell); }
    std::size_t size() const noexcept { return cells_.size(); }
    set::const_iterator begin() const noexcept { return cells_.begin(); }
    set::const_iterator end() const noexcept { return cells_.end(); }
    std::size_t saved_bytes() const noexcept { return bytes_; }

    // As game_variables'.
    void freeze();
    void thaw() noexcept { frozen_.thaw(); }
    bool frozen() const noexcept { return frozen_.frozen(); }
    // The count, then each cell's x and y.
    bool write_saved(std::string& out, table_cursor& at, table_slice& slice,
                     bool as_frozen = false) const;

private:
    // While frozen, the cells added since (not there then) and those taken out since (there
    // then): the set as it stood holds what it holds now but the first, and the second. A cell's
    // node moves between the set and `removed`.
    struct cell_changes {
        set added;
        set removed;
    };

    static std::size_t cell_bytes(map_cell_position cell) noexcept;
    // Erases the cell, noting it when frozen.
    void take_out(set::iterator cell);

    set cells_;
    std::size_t bytes_ = 0;
    frozen_view<set, cell_changes> frozen_;
};

// The minimap's state with what it takes.
class minimap_table {
public:
    minimap_table();
    minimap_table(minimap_table&&) noexcept;
    minimap_table& operator=(minimap_table&&) noexcept;
    ~minimap_table();

    // minimap_state::set_room.
    void set_room(const std::string& name, std::int32_t room);
    // Empty, as at program start.
    void reset();
    // Replaces the whole state.
    void replace(minimap_state state);
    // minimap_state::deserialize.
    void deserialize(deserializer& in, const std::function<void(std::string_view)>& each_name = {});

    const minimap_state& state() const noexcept { return state_; }
    std::size_t saved_bytes() const noexcept { return bytes_; }

    // As game_variables'.
    void freeze();
    void thaw() noexcept { frozen_.thaw(); }
    bool frozen() const noexcept { return frozen_.frozen(); }
    // minimap_state::serialize's items.
    bool write_saved(std::string& out, table_cursor& at, table_slice& slice,
                     bool as_frozen = false) const;

private:
    // While frozen, the mask each minimap changed since had then (none for one visited since),
    // and the minimap shown then.
    using masks_before = std::map<std::string, std::optional<std::uint32_t>, std::less<>>;
    struct shown_room {
        std::string name;
        std::int32_t room = 0;
    };

    // Notes the state before a change, when frozen.
    void note_change(const std::string& name);
    // While frozen, the whole state as it stood, before it is replaced.
    void keep_whole();

    minimap_state state_;
    std::size_t bytes_ = 0;
    frozen_view<minimap_state::explored_map, masks_before, shown_room> frozen_;
};

}  // namespace tarvine::corvel
