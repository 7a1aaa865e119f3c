#pragma once

// The missile kinds, read once from "missiles.txt": for each name a sprite, the damage of a hit
// and its type, the collision box and the flags of its flight and drawing. Missiles hold the
// index of their kind; the table is never reloaded, so the index stays good.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "game/gfx/appearance.hpp"

namespace tarvine::corvel {

struct missile_type {
    std::string name;
    corvel::appearance appearance;
    std::int32_t damage = 0;  // hit points taken from each creature hit
    // A damage_type number; -1 for a word the damage types lack.
    std::int32_t damage_type = 0;
    bool gravity = false;
    bool floats = false;      // rises in water instead of falling
    bool underwater = false;  // flies only through water cells
    bool mirror_horizontal = false;
    bool mirror_vertical = false;
    bool rotate = false;  // turns its sprite and box to the way it flies
    // The collision box and its hot spot in pixels; a box the file leaves out is the sprite's,
    // and none is larger than 65536.
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t x_offset = 0;
    std::int32_t y_offset = 0;
};

class missile_data {
public:
    // Raises std::runtime_error "Illegal missile name: 'NAME'" for a name the table lacks.
    std::int32_t index_of(std::string_view name) const;
    bool contains(std::string_view name) const;
    // The kind of an index of this table; an index outside it raises std::out_of_range.
    const missile_type& at(std::int32_t index) const;
    std::int32_t size() const noexcept { return static_cast<std::int32_t>(types_.size()); }
    const std::vector<missile_type>& types() const noexcept { return types_; }

    // Appended after the kinds read before; a name the table holds is the caller's error.
    void add(missile_type type);

private:
    std::vector<missile_type> types_;  // in the order of the file
    std::map<std::string, std::int32_t, std::less<>> indices_;
};

// Adds the blocks of a missile file's text to the table. A bad block head costs the block, a
// bad property line only that line; each is logged at error level and reading goes on. A block
// whose sprite cannot be found (no "appearance", a tile set that cannot be loaded, a tile number
// the set lacks) is dropped with a line naming it; its sprite gives the box it leaves out.
void read_missile_types(std::string_view text, missile_data& table);

// Fills the table from "missiles.txt" of the game's data archive; a missing file raises the
// archive's error.
void load_missile_types(missile_data& table);

// The program's table, loaded on first use and kept until forget_missile_data. A load that
// fails leaves no table, and the next call tries again.
const missile_data& get_missile_data();
// Drops the table, for a "missiles.txt" that changed while no missile flies: the next call reads
// the file again.
void forget_missile_data();

}  // namespace tarvine::corvel
