#pragma once

// What a level does while it is the game's current one, apart from drawing: on arrival it shows
// its name, runs its entry handler and places the player at the entry's cell; while it is
// played, map cells with codes above 15 run the level's handlers as they first come near the
// view, which is how monsters and objects are placed; the overland player reports each cell it
// steps on. Main thread only.

#include <cstdint>
#include <functional>
#include <string>

#include "game/config/config.hpp"
#include "game/world/entities/game.hpp"

namespace tarvine::corvel {

class Level;

// The level's step event for cell (x, y) of its primary map: its "step" handler, when it has one,
// runs with the cell's map code as "arg". Like every level handler's, its script errors are logged
// with the level's name, and the game goes on.
void run_step_event(const std::string& level_name, const Level& level, std::int32_t x,
                    std::int32_t y);

// Makes the player standing at pixel (x, y), facing `direction`: the heroine (2 right, 6 left),
// or the figure that walks an overland level.
using player_factory =
    std::function<entity_ref(std::int32_t x, std::int32_t y, std::int32_t direction)>;

// The cells within margins (mx, my) of the 640 × 480 view at pixel (view_x, view_y), cells of
// 32 × 32 pixels, clipped to a map of width × height cells.
cell_window view_cell_window(std::int32_t view_x, std::int32_t view_y, std::int32_t mx,
                             std::int32_t my, std::int32_t width, std::int32_t height);

class level_activation {
public:
    static constexpr std::int32_t cell_pixels = 32;

    // `make_player` makes the heroine at a door's cell, `make_figure` the figure of an overland
    // level (arriving_overland_player in the game). The furthest chapter is recorded in `config`.
    level_activation(game& state, player_factory make_player, player_factory make_figure,
                     config_store& config = game_config())
        : state_(state),
          make_player_(std::move(make_player)),
          make_figure_(std::move(make_figure)),
          config_(config) {}

    // For the level just made current. A level with an entry handler records the game's
    // "chapter" as the configuration's furthest chapter when it is beyond it. On an ordinary level
    // `entry` is the door the player arrives by; on an overland level its low byte is the code of
    // the arrival cells, and 0 and 1 look for none. An ordinary level without a cell for the
    // entry keeps the player the game had, so an arrival never leaves the game without one; with
    // none at all the game ends. On an overland level the overland figure becomes the player: at
    // the last arrival cell, or, for entries 0 and 1 and an entry without a cell, at the cell and
    // direction kept in the game variables "overland_player_x", "overland_player_y" and
    // "overland_player_dir". The entry handler's errors pass to the caller.
    void activate(const Level& level, std::int32_t entry);

    // Runs the handler of the cell's map code unless the cell's flag says its object was already
    // dealt with. Codes 192-255 stand for code - 64 on the hardest difficulty only, except on
    // overland levels.
    void spawn_at_cell(const Level& level, std::int32_t x, std::int32_t y);

    void step_on_cell(const Level& level, std::int32_t x, std::int32_t y);

    // Spawns the cells that came into the spawn window since the last call, once each until they
    // leave the keep window; call after each move of the view.
    void spawn_near_view(const Level& level);

private:
    // Puts the player at the entry's place, as the end of activate.
    void arrive(const Level& level, std::int32_t entry);
    void place_player(const Level& level, std::int32_t entry);
    // The overland figure at the centre of cell (column, row), the game's player from now on.
    void place_overland_player(std::int32_t column, std::int32_t row, std::int32_t direction);

    game& state_;
    player_factory make_player_;
    player_factory make_figure_;
    config_store& config_;
};

}  // namespace tarvine::corvel
