#pragma once

// A new game in the demo's hall, started in a bounded child of its own: the tests of large saved
// games grow their states there, where a table that grew without end cannot take the test
// program with it.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "game/state/tests/demo_game.hpp"
#include "game/state/tests/large_states.hpp"
#include "game/state/tests/saved_game_play.hpp"
#include "game/ui/tests/loop_test_support.hpp"
#include "game/world/entities/game.hpp"
#include "tarvine/testing/bounded_child.hpp"

namespace tarvine::corvel::testing {

// Runs `body` on the game named `name`, its saves in `dir`, in a child within `bounds`.
inline void in_hall_game(const std::filesystem::path& dir, const std::string& name,
                         const tarvine::testing::child_bounds& bounds,
                         const std::function<void(game&)>& body) {
    TARVINE_IN_BOUNDED_CHILD(bounds, {
        use_child_user_data_dir(dir);
        game& state = demo_game();
        const unattended_world services(state);
        start_hall_game(state, name);
        ASSERT_TRUE(state.in_progress());
        body(state);
    });
}

}  // namespace tarvine::corvel::testing
