#pragma once

// The running game over a level drawn as text ("cells/hall", see cell_level.hpp), whose player is
// a plain box entering through door 2, and the picture of a frame of it.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "game/gfx/display.hpp"
#include "game/gfx/tests/canvas_picture.hpp"
#include "game/state/game_interaction.hpp"
#include "game/world/level_drawing.hpp"
#include "game/world/tests/box_entity.hpp"
#include "game/world/tests/cell_level.hpp"
#include "tarvine/testing/golden_picture.hpp"

namespace tarvine::corvel::testing {

// "cells/hall" is the level of the rows; other names are the game's own.
inline game_hooks cell_level_hooks(const std::vector<std::string>& rows) {
    return {[rows](const std::string& name) {
                return name == "cells/hall" ? cell_level(rows)
                                            : default_game_hooks().find_level(name);
            },
            [](std::int32_t x, std::int32_t y, std::int32_t) -> entity_ref {
                return new box_entity(x, y);
            },
            [] {},
            [] {},
            {[](int) {}, [] {}}};
}

// The frame at `fraction` of the way to the next tick, over a sky where the level shows none,
// compared with the picture of that name in the test data.
inline void expect_game_picture(game_runner& runner, const game& state, level_doors& doors,
                                const std::string& name, std::int32_t fraction) {
    tarvine::testing::canvas_target target;
    display::fill_rect(0, 0, 640, 480, 0xff283848);
    const draw_context context = runner.make_draw_context(fraction);
    draw_level(*state.get_current_level(), state, doors, context,
               [&] { runner.draw_objects(context); });
    tarvine::testing::expect_picture(std::filesystem::path(TARVINE_TEST_DATA_DIR) / (name + ".png"),
                                     target.bitmap());
}

}  // namespace tarvine::corvel::testing
