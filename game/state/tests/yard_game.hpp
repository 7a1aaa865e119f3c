#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "game/items/inventory.hpp"
#include "game/state/game_interaction.hpp"
#include "game/state/tests/picture_run.hpp"
#include "game/world/entities/game.hpp"
#include "game/world/play/world_kinds.hpp"
#include "game/world/play/world_runner.hpp"
#include "game/world/stage/level_doors.hpp"
#include "game/world/tests/script_world.hpp"

namespace tarvine::corvel::testing {

// A game "Wren" come into the yard by the street's way, with the game's own saves (and its
// automatic ones, where `auto_save`); the body runs its ticks.
inline void in_the_yard(const std::function<void(game&, world_runner&)>& body,
                        bool auto_save = false) {
    in_picture_run([&](fake_clock&) {
        register_world_kinds();
        game& state = the_game();
        const script_world scripts(state);
        if (auto_save)
            state.enable_auto_save();
        state.set_game_name("Wren");
        state.get_inventory() = inventory();
        state.game_var("chapter") = 0;
        state.points() = {100, 100, 60, 60};
        level_doors doors;
        world_runner runner(state, default_game_hooks(), doors);
        ASSERT_TRUE(runner.change_level("demo/yard", 1));
        body(state, runner);
        state.end_game();
    });
}

}  // namespace tarvine::corvel::testing
