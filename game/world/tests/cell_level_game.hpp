#pragma once

// The running game over a level drawn as text ("cells/hall", see cell_level.hpp), whose player is
// a plain box entering through door 2, and the picture of a frame of it.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "game/gfx/display.hpp"
#include "game/gfx/tests/canvas_picture.hpp"
#include "game/level/level_library.hpp"
#include "game/ui/tests/demo_data.hpp"
#include "game/world/play/world_kinds.hpp"
#include "game/world/stage/level_drawing.hpp"
#include "game/world/tests/box_entity.hpp"
#include "game/world/tests/cell_level.hpp"
#include "game/world/tests/game_run.hpp"
#include "tarvine/testing/golden_picture.hpp"
#include "tarvine/testing/log_capture.hpp"

namespace tarvine::corvel::testing {

// "cells/hall" is the level of the rows; other names are the game's own.
inline world_hooks cell_level_hooks(const std::vector<std::string>& rows) {
    return {[rows](const std::string& name) {
                return name == "cells/hall" ? cell_level(rows) : get_level(name);
            },
            [](std::int32_t x, std::int32_t y, std::int32_t) -> entity_ref {
                return new box_entity(x, y);
            },
            {}};
}

// The frame at `fraction` of the way to the next tick, over a sky where the level shows none,
// compared with the picture of that name in the test data.
inline void expect_game_picture(game_run& run, const std::string& name, std::int32_t fraction) {
    tarvine::testing::canvas_target target;
    display::fill_rect(0, 0, 640, 480, 0xff283848);
    const draw_context context = run.frame().make_draw_context(fraction);
    draw_level(*run.state().get_current_level(), run.state(), run.doors(), context,
               [&] { run.frame().draw_objects(context); });
    tarvine::testing::expect_picture(std::filesystem::path(TARVINE_TEST_DATA_DIR) / (name + ".png"),
                                     target.bitmap());
}

// The game's objects of one kind, in draw order.
template <typename Kind>
std::vector<const Kind*> objects_of(const game& state) {
    std::vector<const Kind*> found;
    for (const entity_ref& e : state.objects())
        if (const auto* k = dynamic_cast<const Kind*>(e.get()))
            found.push_back(k);
    return found;
}

// A test in the program's game over the rows' level, entered through door 2 with the demo data
// mounted and every world kind registered; the run empties the game's objects before and after.
class cell_level_game_test : public ::testing::Test {
protected:
    // Mounted first: the run's inventory reads the items of the demo data.
    explicit cell_level_game_test(const std::vector<std::string>& rows)
        : run_((mount_demo_data(), cell_level_hooks(rows))) {}

    void SetUp() override {
        // Entities reach the program's game, whose ticks stop for good once a game has ended.
        ASSERT_FALSE(state_.game_ended());
        register_world_kinds();
        ASSERT_TRUE(runner_.change_level("cells/hall", 2));
    }

    game_run run_;
    game& state_ = run_.state();
    world_runner& runner_ = run_.runner();
    log_capture log_;
};

}  // namespace tarvine::corvel::testing
