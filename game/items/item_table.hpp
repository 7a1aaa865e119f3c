#pragma once

// The game's catalogue of item kinds, read once from "items.txt". Everything outside the table
// names items by name (saved games, scripts, data files); at run time they are worked with by
// index, which follows the order of the file and stays fixed for the run of the program.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "game/gfx/appearance.hpp"
#include "game/script/script_function.hpp"

namespace tarvine::fs {
class archive;
}

namespace tarvine::corvel {

// Where an item is worn. Two rings can be worn at once; the second one sits in second_ring,
// which the file never names and only the inventory's queries ask for.
enum class equip_position : std::int32_t {
    none = -1,
    spell = 0,
    medallion = 1,
    ring = 2,
    second_ring = 3,
    neck = 4,
};

struct item_record {
    std::string name;
    corvel::appearance appearance;
    std::string text;         // shown below the item menus' grid; a newline starts a new line
    std::int32_t value = -1;  // price in gold coins; -1: none
    equip_position equip_pos = equip_position::none;
    // Run with no parameters and no self object.
    std::optional<script_function> on_use;
    std::optional<script_function> on_equip;
    std::optional<script_function> on_unequip;
};

class item_data {
public:
    // Parses the text of "items.txt". An error in an entry is logged at error level and costs
    // only that entry (or, inside the entry, only that property); parsing goes on after it.
    explicit item_data(std::string_view text);

    // Raises std::runtime_error "Illegal item name: 'NAME'" for a name not in the table; names
    // are compared byte for byte.
    std::int32_t index_of(std::string_view name) const;
    // Nothing for a name not in the table.
    std::optional<std::int32_t> find(std::string_view name) const;
    // True the first time it is asked of a name, for what is logged once per name.
    bool first_missing(std::string_view name) const;
    // Drops each item whose picture cannot be drawn (no "appearance", a tile set that cannot be
    // loaded, a tile number the set lacks) with a line naming it, so that no menu, icon or item
    // lying in the world fails to draw it; the indices close up.
    void drop_undrawable();

    // `index` from index_of or below size().
    const item_record& operator[](std::int32_t index) const {
        return items_[static_cast<std::size_t>(index)];
    }
    const std::vector<item_record>& items() const noexcept { return items_; }
    std::int32_t size() const noexcept { return static_cast<std::int32_t>(items_.size()); }

private:
    std::vector<item_record> items_;
    std::map<std::string, std::int32_t, std::less<>> names_;
    mutable std::set<std::string, std::less<>> missing_;
};

// "items.txt" of the archive, without the items that cannot be drawn; a missing file raises the
// archive's file_not_found.
item_data load_item_data(fs::archive& archive);

// The game's table, loaded from the game's data archive on the first call and kept until
// forget_item_data. A call that fails (no "items.txt") leaves no table, and the next call tries
// again.
const item_data& get_item_data();
// Drops the table, for an "items.txt" that changed while nothing holds an item of it: the next
// call reads the file again.
void forget_item_data();

// The lookups of the game's table.
std::int32_t item_index(std::string_view name);
// An item the game's own code names: nothing, logged once per name, when "items.txt" lacks it,
// so that the heroine neither carries nor wears it and the game goes on.
std::optional<std::int32_t> known_item_index(std::string_view name);
// A copy, sharing the resolved tile once there is one.
appearance item_appearance(std::string_view name);
// The item's appearance with its top-left at (x, y), fully opaque.
void draw_item(std::int32_t x, std::int32_t y, std::int32_t index, std::int32_t frame);

}  // namespace tarvine::corvel
