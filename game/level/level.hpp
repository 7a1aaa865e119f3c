#pragma once

// A room of an area, built: the primary tile map the entities move on, the layers drawn behind
// and before it, the exits at the map's edges, the sixteen doors, the music and the scripts that
// run on entry, on each overland step and when a map-code cell first comes near the view.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/script/script_function.hpp"
#include "game/script/token_stream.hpp"

namespace tarvine::corvel {

class TileMap;

// The most bytes a level's name ("AREA/ROOM") takes, as many as a file's name. A saved game holds
// the name of the level the heroine is in, and that of each level whose flags are set, within
// the room the game keeps for them: a room whose name would pass this is left out as its area is
// read.
inline constexpr std::size_t max_level_name_bytes = 255;

// One slot per map code; a handler runs with the parameters x, y and flag_id.
using map_code_handlers = std::array<std::optional<script_function>, 256>;

// Supplies the tile map of a name; a missing map is the loader's to report.
using tile_map_loader = std::function<std::shared_ptr<const TileMap>(const std::string&)>;

// What the scripts of areas and levels may name: the built-ins without a self object.
const symbol_table& level_symbols();

enum class layer_kind : std::int32_t {
    normal = 0,
    scroll = 1,
    static_scroll = 2,
    storm = 3,
};

struct level_layer {
    std::shared_ptr<const TileMap> map;
    layer_kind kind = layer_kind::normal;
    std::int32_t dx = 0;  // 0 for normal layers
    std::int32_t dy = 0;
};

struct level_exit {
    std::string level;  // empty: the edge leads nowhere
    std::int32_t entry = 0;
};

// The edges, in the order of Level::exits().
enum class level_edge : std::int32_t { left = 0, right = 1, up = 2, down = 3 };

struct level_door {
    std::string key;             // item needed to open; empty: none
    std::int32_t entry_dir = 2;  // facing on arrival: 2 right, 6 left
    std::string target_level;    // empty: the door is no exit
    std::int32_t target_entry = 0;
    std::int32_t pic = -1;  // tile of the set "doors"; negative: no picture and no sound
    bool no_open = false;   // a portal
    // The cell that carries the door's map code; (-1, -2) when none does.
    std::int32_t cell_x = -1;
    std::int32_t cell_y = -2;
};

// A level reference: a word, or area "/" room, then the entry number. A name without an area
// takes `area_name` (when it is not empty). Raises parse_error.
std::pair<std::string, std::int32_t> read_level_reference(token_stream& tokens,
                                                          const std::string& area_name);

class Level {
public:
    static constexpr std::uint32_t overland = 1;
    static constexpr std::uint32_t wrap_h = 2;
    static constexpr std::uint32_t wrap_v = 4;
    static constexpr std::int32_t door_count = 16;

    // Builds the room's block of level commands. Each bad command is logged at error level and
    // changes nothing; the rest of the block is still read. A room without a primary layer
    // leaves primary() empty.
    Level(const std::string& area_name, const map_code_handlers& handlers, std::string display_name,
          token_stream room, const tile_map_loader& load_map);

    const std::shared_ptr<const TileMap>& primary() const noexcept { return primary_; }
    const std::string& music() const noexcept { return music_; }
    const std::optional<script_function>& on_entry() const noexcept { return on_entry_; }
    const std::optional<script_function>& on_step() const noexcept { return on_step_; }
    const map_code_handlers& handlers() const noexcept { return handlers_; }
    const std::vector<level_layer>& background_layers() const noexcept { return background_; }
    const std::vector<level_layer>& foreground_layers() const noexcept { return foreground_; }
    const std::array<level_exit, 4>& exits() const noexcept { return exits_; }
    const level_exit& exit(level_edge edge) const noexcept {
        return exits_[static_cast<std::size_t>(edge)];
    }
    const std::array<level_door, door_count>& doors() const noexcept { return doors_; }
    std::uint32_t flags() const noexcept { return flags_; }
    const std::string& display_name() const noexcept { return display_name_; }

private:
    // One command; raises parse_error before it changes anything.
    void read_command(token_stream& block, const std::string& area_name,
                      const tile_map_loader& load_map);
    void read_event(token_stream& block);
    void read_layer(token_stream& block, const tile_map_loader& load_map);
    void read_door(token_stream& block, const std::string& area_name);
    void find_door_cells();

    std::shared_ptr<const TileMap> primary_;
    std::string music_;
    std::optional<script_function> on_entry_;
    std::optional<script_function> on_step_;
    map_code_handlers handlers_;
    std::vector<level_layer> background_;
    std::vector<level_layer> foreground_;
    std::array<level_exit, 4> exits_;
    std::array<level_door, door_count> doors_;
    std::uint32_t flags_ = 0;
    std::string display_name_;
};

}  // namespace tarvine::corvel
