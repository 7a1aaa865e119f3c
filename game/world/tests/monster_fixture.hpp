#pragma once

// The ground of the monster tests: the demo data and the test's own monster files
// (game/world/tests/data/monsters) mounted, and the program's game, which every test leaves
// empty, without a level, a heroine or points.

#include <gtest/gtest.h>

#include "game/ui/tests/demo_data.hpp"
#include "game/world/entities/game.hpp"
#include "game/world/monsters/monster_description.hpp"
#include "tarvine/fs/compound_archive.hpp"

namespace tarvine::corvel::testing {

class monster_fixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        mount_demo_data();
        fs::global_compound_archive().add_dir_archive(TARVINE_TEST_DATA_DIR);
    }
    // The descriptions read from the test's own files leave with the suite.
    static void TearDownTestSuite() { forget_monster_descriptions(); }
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset() {
        game& g = the_game();
        g.end_game();
        g.set_current_level(nullptr);
        g.set_player(nullptr);
        g.set_frame(0);
        g.points() = {};
    }
};

}  // namespace tarvine::corvel::testing
