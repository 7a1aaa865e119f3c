#pragma once

// The game state's tables that a saved game holds (the game variables, the level flags, the
// minimap's rooms and the triggered map cells), each owning its container and what that takes
// in a saved game (saved_tables.hpp), counted by the operations that change it. None hands its
// container out to be changed, so whoever holds a table, for as long as it likes and whatever
// runs meanwhile, changes it only through operations that keep the count: there is no cache to
// reset and none that could go stale.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "game/minimap/minimap_state.hpp"

namespace tarvine::corvel {

class deserializer;

// A number no other of the process has had, never 0; renewed whenever what it stands for is
// replaced, and by every copy or assignment, so that a copy never passes for the original.
struct generation_mark {
    generation_mark() noexcept { renew(); }
    generation_mark(const generation_mark&) noexcept { renew(); }
    generation_mark& operator=(const generation_mark&) noexcept {
        renew();
        return *this;
    }
    void renew() noexcept;
    std::uint64_t value = 0;
};

// Named variables that scripts share; their values change through the references get gives
// without the table knowing, as what they take is counted at the most a value takes.
class game_variables {
public:
    using map = std::map<std::string, std::int32_t, std::less<>>;

    // Created with 0 when absent. The reference holds until the table is cleared or replaced,
    // which renews its generation.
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

private:
    map vars_;
    std::size_t bytes_ = 0;
    generation_mark generation_;
};

// Per level name, the flag numbers set in it. A level is held only while a flag of it is set:
// what a level entered adds to a saved game is its flags, each counted where it is set, and
// never an empty set that nothing asked room for.
class level_flag_table {
public:
    using flag_set = std::set<std::int32_t>;
    using map = std::map<std::string, flag_set, std::less<>>;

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

private:
    void erase(map::iterator level);

    map levels_;
    std::size_t bytes_ = 0;
};

using map_cell_position = std::pair<std::int32_t, std::int32_t>;  // x, then y

// Map cells whose spawns have run, ordered by x, then y.
class triggered_cell_set {
public:
    using set = std::set<map_cell_position>;

    // Whether it was not there before.
    bool insert(map_cell_position cell);
    // Takes out every cell for which drop(cell) answers true.
    template <typename Drop>
    void erase_if(Drop&& drop) {
        for (auto at = cells_.begin(); at != cells_.end();) {
            if (drop(*at)) {
                bytes_ -= cell_bytes(*at);
                at = cells_.erase(at);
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

private:
    static std::size_t cell_bytes(map_cell_position cell) noexcept;

    set cells_;
    std::size_t bytes_ = 0;
};

// The minimap's state with what it takes.
class minimap_table {
public:
    minimap_table();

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

private:
    minimap_state state_;
    std::size_t bytes_ = 0;
};

}  // namespace tarvine::corvel
