#pragma once

// The running game in a level built in memory from rows of cells (game/world/tests/
// cell_level.hpp) as "cells/hall", entered through door 2, with a stand-in heroine that draws
// nothing. Objects go into the program's game, whose ticks and draws run them.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "game/gfx/display.hpp"
#include "game/gfx/tests/canvas_picture.hpp"
#include "game/state/game_interaction.hpp"
#include "game/ui/tests/demo_data.hpp"
#include "game/world/level_drawing.hpp"
#include "game/world/tests/box_entity.hpp"
#include "game/world/tests/cell_level.hpp"
#include "game/world/world_kinds.hpp"
#include "tarvine/testing/golden_picture.hpp"
#include "tarvine/testing/log_capture.hpp"

namespace tarvine::corvel::testing {

class cell_hall_game : public ::testing::Test {
protected:
    explicit cell_hall_game(std::vector<std::string> rows) : rows_(std::move(rows)) {}

    void SetUp() override {
        mount_demo_data();
        // Entities reach the program's game, whose ticks stop for good once a game has ended.
        ASSERT_FALSE(state_.game_ended());
        state_.clear_objects();
        register_world_kinds();
        ASSERT_TRUE(runner_.change_level("cells/hall", 2));
    }
    void TearDown() override { state_.clear_objects(); }

    // The level and its objects as the game draws them between two ticks, over the sky its
    // layers would show, compared with the test data's picture NAME.png.
    void expect_picture(const std::string& name) {
        tarvine::testing::canvas_target target;
        display::fill_rect(0, 0, 640, 480, 0xff283848);
        const draw_context context = runner_.make_draw_context(128);
        draw_level(*state_.get_current_level(), state_, doors_, context,
                   [&] { runner_.draw_objects(context); });
        tarvine::testing::expect_picture(
            std::filesystem::path(TARVINE_TEST_DATA_DIR) / (name + ".png"), target.bitmap());
    }

    game& state_ = the_game();
    level_doors doors_;

private:
    game_hooks hooks() const {
        return {[rows = rows_](const std::string& name) {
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

    std::vector<std::string> rows_;

protected:
    game_runner runner_{state_, hooks(), doors_};
    log_capture log_;
};

}  // namespace tarvine::corvel::testing
