#include "game/world/stage/level_activation.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/config/tests/scratch_config.hpp"
#include "game/level/level.hpp"
#include "game/ui/tests/demo_data.hpp"
#include "game/world/entities/own_variables.hpp"
#include "game/world/entities/saved_tables.hpp"
#include "game/world/overland/overland_player.hpp"
#include "game/world/tests/box_entity.hpp"
#include "game/world/tests/level_fixture.hpp"
#include "game/world/tests/overland_map.hpp"
#include "game/world/tests/script_world.hpp"
#include "game/world/tests/table_bytes.hpp"
#include "tarvine/testing/log_capture.hpp"

namespace tarvine::corvel {
namespace {

using testing::box_entity;
using testing::script_world;

// A room of 100 × 4 cells of 16 × 16 pixels with the given map codes.
std::shared_ptr<const Level> make_level(const std::vector<testing::coded_cell>& codes,
                                        const std::string& area_text) {
    return testing::room_of(area_text, {{"ground", testing::plain_map(100, 4, 16, codes)}});
}

class LevelActivation : public ::testing::Test {
protected:
    // The location name is laid out in the game's font.
    void SetUp() override { testing::mount_demo_data(); }

    // Opening the data logs at lower levels.
    std::vector<std::string> errors() const { return log_.texts_from(4); }

    // The players made, as "x,y,direction".
    std::vector<std::string> made_;
    game state_;
    script_world world_{state_};
    // Entry handlers record the furthest chapter in the settings.
    tarvine::testing::scratch_config config_file_;
    std::unique_ptr<config_store> config_ = config_file_.store();
    level_activation activation_{
        state_,
        [this](std::int32_t x, std::int32_t y, std::int32_t direction) -> entity_ref {
            made_.push_back(std::to_string(x) + "," + std::to_string(y) + "," +
                            std::to_string(direction));
            return new box_entity(x, y);
        },
        arriving_overland_player, *config_};
    log_capture log_;
};

const char* const level_activation_hall = R"(name "Deep Caves"
on map_code 0x20:
    $spawns = $spawns + 1
    $spawned = x * 10000 + y * 10 + flag_id
on map_code 0x90:
    $spawned = 90
on map_code 0xd0:
    $spawned = 208
room hall:
    layer ground primary
    door 3 inn 0 entry left
    on entry:
        $entered = arg + 100
)";

TEST_F(LevelActivation, EntryHandlerRunsAndTheLastEntryCellKeepsThePlayer) {
    const auto level = make_level({{4, 2, 0x13}, {9, 1, 0x13}}, level_activation_hall);
    state_.set_current_level(level);
    activation_.activate(*level, 3);
    EXPECT_EQ(state_.variable("entered"), 103);
    EXPECT_EQ(state_.location_name(), "Deep Caves");
    // Row by row: (9, 1) comes first, (4, 2) last.
    EXPECT_EQ(made_, (std::vector<std::string>{"160,32,6", "80,48,6"}));
    ASSERT_TRUE(state_.get_player());
    EXPECT_EQ(state_.get_player()->x(), 80 * 8);
    EXPECT_EQ(errors(),
              std::vector<std::string>{"During level activation: multiple player spawns"});
    // The first player made is released.
    ASSERT_EQ(state_.objects().size(), 2u);
    EXPECT_FALSE(state_.objects()[0]->active());
    EXPECT_TRUE(state_.objects()[1]->active());
}

TEST_F(LevelActivation, WithoutAnEntryCellTheOldPlayerComesBack) {
    struct entry_case {
        std::int32_t entry;
        bool had_player;
    };
    // Entry 5 has no cell; 16 and -1 are no doors at all, nor is 0x403.
    for (const entry_case c : {entry_case{5, true}, entry_case{16, true}, entry_case{-1, true},
                               entry_case{0x403, true}, entry_case{5, false}}) {
        game state;
        level_activation activation(
            state,
            [](std::int32_t x, std::int32_t y, std::int32_t) -> entity_ref {
                return new box_entity(x, y);
            },
            nullptr, *config_);
        const auto level = make_level({{4, 2, 0x13}}, level_activation_hall);
        state.set_current_level(level);
        entity_ref old;
        if (c.had_player) {
            old = new box_entity(1, 1);
            old->set_active(false);
            state.set_player(old);
        }
        // Each entry is a stretch of its own, whose line is written.
        log_stretch_end();
        const std::size_t logged = errors().size();
        activation.activate(*level, c.entry);
        EXPECT_EQ(errors().size(), logged + 1) << c.entry;
        EXPECT_EQ(errors().back(), "Level activation error: no player spawn");
        if (c.had_player) {
            EXPECT_EQ(state.get_player(), old);
            EXPECT_TRUE(old->active());
            EXPECT_EQ(state.objects(), std::vector<entity_ref>{old});
            EXPECT_TRUE(state.in_progress());
        } else {
            EXPECT_FALSE(state.in_progress());
            EXPECT_TRUE(state.game_ended());
        }
    }
}

// Nothing else places the figure of an overland level: its arrival does.
TEST_F(LevelActivation, AnOverlandLevelMakesItsFigure) {
    struct overland_case {
        const char* name;
        std::int32_t entry;
        std::int32_t column, row, direction;  // the game variables before
        std::int32_t at_column, at_row, facing;
        std::vector<std::string> logged;
    };
    const overland_case cases[] = {
        {"at the arrival cell, facing as it went", 0x12, 1, 2, 6, 3, 1, 6, {}},
        {"entry 0 where it was", 0, 2, 2, 2, 2, 2, 2, {}},
        {"entry 1 where it was", 1, 4, 0, 0, 4, 0, 0, {}},
        {"a stored way it cannot face turns it down", 0x112, 0, 0, 5, 3, 1, 4, {}},
        {"without an arrival cell where it was",
         0x13,
         1,
         2,
         6,
         1,
         2,
         6,
         {"Level activation error: no player spawn"}},
    };
    for (const overland_case& c : cases) {
        SCOPED_TRACE(c.name);
        game state;
        level_activation activation(state, nullptr, arriving_overland_player, *config_);
        const auto level = testing::overland_level({".....", "...A.", "....."});
        state.set_current_level(level);
        state.game_var("overland_player_x") = c.column;
        state.game_var("overland_player_y") = c.row;
        state.game_var("overland_player_dir") = c.direction;
        const entity_ref heroine(new box_entity(5, 5));
        state.set_player(heroine);
        const std::size_t logged = errors().size();
        activation.activate(*level, c.entry);
        const std::vector<std::string> all = errors();
        EXPECT_EQ(
            std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(logged), all.end()),
            c.logged);
        const auto* figure = dynamic_cast<const overland_player*>(state.get_player().get());
        ASSERT_NE(figure, nullptr);
        EXPECT_EQ(figure->x(), pixel_to_fine(testing::cell_centre(c.at_column)));
        EXPECT_EQ(figure->y(), pixel_to_fine(testing::cell_centre(c.at_row)));
        EXPECT_EQ(figure->direction(), c.facing);
        EXPECT_EQ(figure->mode(), overland_player::walking);
        EXPECT_FALSE(heroine->active());
        EXPECT_EQ(state.objects(), std::vector<entity_ref>{state.get_player()});
    }
}

TEST_F(LevelActivation, MapCodeSpawnsByCodeDifficultyAndFlag) {
    struct spawn_case {
        std::uint8_t code;
        bool overland;
        std::int32_t difficulty;
        std::int32_t spawned;  // 0: no handler ran
        std::vector<std::string> logged;
    };
    const std::int32_t id = (7 + 4096 * 2) * 8;
    const spawn_case cases[] = {
        {0x20, false, 0, (7 * 16 + 8) * 10000 + (2 * 16 + 8) * 10 + id, {}},
        {0xd0, false, 2, 90, {}},
        {0xd0, false, 1, 0, {}},
        {0xd0, true, 0, 208, {}},
        {0x40, false, 0, 0, {"Unsupported map code: 0x40"}},
        {0x1f, false, 0, 0, {}},
        {0x0f, false, 0, 0, {}},
    };
    for (const spawn_case& c : cases) {
        game state;
        script_world world(state);
        level_activation activation(state, nullptr, nullptr, *config_);
        const auto level = make_level({{7, 2, c.code}}, std::string(level_activation_hall) +
                                                            (c.overland ? "    overland\n" : ""));
        state.set_current_level(level);
        state.game_var("difficulty") = c.difficulty;
        log_capture log;
        activation.spawn_at_cell(*level, 7, 2);
        EXPECT_EQ(state.variable("spawned"), c.spawned) << int{c.code};
        EXPECT_EQ(log.texts(), c.logged) << int{c.code};
    }
}

TEST_F(LevelActivation, CellWithItsFlagSetSpawnsNothing) {
    const auto level = make_level({{7, 2, 0x20}}, level_activation_hall);
    state_.set_current_level(level);
    state_.set_flag((7 + 4096 * 2) * 8, true);
    activation_.spawn_at_cell(*level, 7, 2);
    EXPECT_EQ(state_.variable("spawns"), 0);
}

TEST_F(LevelActivation, CellSpawnsOnceUntilItLeavesTheKeepWindow) {
    // Cell 35 lies 1120 pixels in: in the spawn window for view x 192 to 1471, in the keep
    // window below 1792.
    const auto level = make_level({{35, 1, 0x20}}, level_activation_hall);
    state_.set_current_level(level);
    const std::pair<std::int32_t, std::int32_t> views[] = {
        {0, 0}, {320, 1}, {640, 1}, {1500, 1}, {320, 1}, {2000, 1}, {320, 2}, {320, 2},
    };
    for (const auto& [view_x, spawns] : views) {
        state_.set_view(view_x, 0);
        activation_.spawn_near_view(*level);
        EXPECT_EQ(state_.variable("spawns"), spawns) << view_x;
    }
}

// The handlers of the cells that come into view run while the view's update holds the game's set
// of triggered cells, adding each cell after its handler. What the set takes in a saved game,
// which every script's request for room is weighed against, counts the cells added meanwhile: it
// missed every cell added after a handler's first request, so that scripts were let past the
// tables' room by what the cells took.
TEST_F(LevelActivation, CellsTriggeredWhileTheirHandlersRunAreCounted) {
    const auto level =
        make_level({{12, 1, 0x20}, {13, 2, 0x20}, {14, 3, 0x20}}, level_activation_hall);
    state_.set_current_level(level);
    state_.set_view(0, 0);
    activation_.spawn_near_view(*level);
    ASSERT_EQ(state_.variable("spawns"), 3);
    ASSERT_EQ(state_.triggered_cells().size(), 3u);
    EXPECT_EQ(state_.saved_table_bytes(), testing::recounted_table_bytes(state_))
        << "the count of what the tables take missed the cells triggered while scripts ran";
}

// The configuration's furthest chapter follows the game's "chapter" on arrival in a level with an
// entry handler, and only upwards.
TEST_F(LevelActivation, EntryRecordsTheFurthestChapter) {
    struct chapter_case {
        std::int32_t chapter;
        const char* stored;  // in the file before; null: no file
        bool entry_handler;
        const char* after;  // the setting afterwards; empty: none
    };
    const chapter_case cases[] = {
        {3, "2", true, "3"},     {3, "2", false, "2"},   {2, "3", true, "3"},
        {1, nullptr, true, "1"}, {0, nullptr, true, ""},
    };
    const std::string plain_hall = "room hall:\n    layer ground primary\n    door 3 inn 0\n";
    for (const chapter_case& c : cases) {
        SCOPED_TRACE(std::to_string(c.chapter) + (c.entry_handler ? " with" : " without"));
        tarvine::testing::scratch_config file;
        if (c.stored)
            file.put(std::string("[general]\nmax_chapter=") + c.stored + "\n");
        const auto store = file.store();
        game state;
        script_world world(state);
        level_activation activation(
            state,
            [](std::int32_t x, std::int32_t y, std::int32_t) -> entity_ref {
                return new box_entity(x, y);
            },
            nullptr, *store);
        const auto level =
            make_level({{4, 2, 0x13}}, c.entry_handler ? level_activation_hall : plain_hall);
        state.game_var("chapter") = c.chapter;
        activation.activate(*level, 3);
        // A level without an entry handler does not even read the settings.
        if (!c.entry_handler) {
            EXPECT_EQ(file.writes(), 0);
        }
        EXPECT_EQ(get_config_value(store->section("general"), "max_chapter"), c.after);
    }
}

TEST_F(LevelActivation, SteppingOnACellRunsTheStepHandlerWithItsCode) {
    const std::string stepping =
        std::string(level_activation_hall) + "    on step:\n        $stepped = arg + 1000\n";
    const auto level = make_level({{7, 2, 0x33}}, stepping);
    state_.set_current_level(level);
    activation_.step_on_cell(*level, 7, 2);
    EXPECT_EQ(state_.variable("stepped"), 1000 + 0x33);
    activation_.step_on_cell(*level, 8, 2);
    EXPECT_EQ(state_.variable("stepped"), 1000);
    // Without a step handler a step does nothing.
    const auto quiet = make_level({{7, 2, 0x33}}, level_activation_hall);
    state_.variable("stepped") = 5;
    activation_.step_on_cell(*quiet, 7, 2);
    EXPECT_EQ(state_.variable("stepped"), 5);
}

// A damaged room script costs its handler's work and a log line naming level and handler; the
// level still comes alive around it.
TEST_F(LevelActivation, AScriptErrorInAnyHandlerIsLoggedAndTheLevelGoesOn) {
    const std::string failing = R"(on map_code 0x20:
    $spawned = 1 / 0
room hall:
    layer ground primary
    on entry:
        $entered = arg / 0
    on step:
        $stepped = arg / 0
)";
    const auto level = make_level({{4, 2, 0x10}, {6, 1, 0x20}, {7, 2, 0x05}}, failing);
    state_.set_current_level_name("cellar");
    state_.set_current_level(level);
    activation_.activate(*level, 0);
    EXPECT_EQ(made_, std::vector<std::string>{"80,48,2"}) << "the entry's error stopped the entry";
    activation_.spawn_near_view(*level);
    activation_.step_on_cell(*level, 7, 2);
    // Each names its division and the line of the area file it stands on.
    EXPECT_EQ(errors(), (std::vector<std::string>{
                            "Exception in level handler 'entry' of level 'cellar': Division by "
                            "zero in 0 / 0 on line 6",
                            "Exception in level handler 'map code 0x20' of level 'cellar': "
                            "Division by zero in 1 / 0 on line 2",
                            "Exception in level handler 'step' of level 'cellar': Division by "
                            "zero in 5 / 0 on line 8"}));
}

// What a level's own data sets (the minimap rooms its entry shows, the flags of its map codes'
// objects) is refused short of what a saved game's tables may take, by the room kept for what
// nothing refuses: the view's map cells and the game's own variables, which come on top, leave
// the tables within it still.
TEST_F(LevelActivation, ALevelsOwnDataLeavesRoomForWhatNothingRefuses) {
    // Map codes without a handler in every cell of the room's two top rows: each cell the view
    // comes near is kept among the triggered cells.
    std::vector<testing::coded_cell> codes;
    for (std::int32_t x = 0; x < 100; ++x)
        for (std::int32_t y = 0; y < 2; ++y)
            codes.push_back({x, y, 0x1f});
    const auto level = make_level(
        codes,
        "room hall:\n    layer ground primary\n    on entry:\n"
        "        t = [\"a\", \"b\", \"c\", \"d\", \"e\", \"f\", \"g\", \"h\", \"i\", \"j\"]\n"
        "        for a in t:\n            for b in t:\n                for c in t:\n"
        "                    set_room(\"minimap \" + a + b + c, 0)\n");
    state_.set_current_level_name("cellar");
    state_.set_current_level(level);
    ASSERT_NO_FATAL_FAILURE(
        testing::fill_tables_to(state_, saved_tables::level_data_room - (std::size_t{2} << 10)));
    activation_.activate(*level, 0);
    std::vector<std::string> refused;
    for (const std::string& line : errors())
        if (line.find("cannot be kept") != std::string::npos)
            refused.push_back(line);
    ASSERT_EQ(refused.size(), 1u) << "the entry's minimap rooms were not refused at their bound";
    state_.set_view(0, 0);
    activation_.spawn_near_view(*level);
    ASSERT_GE(state_.triggered_cells().size(), 50u);
    for (const std::string_view own : own_variable_names)
        state_.variable(std::string(own));
    EXPECT_LE(state_.saved_table_bytes(), saved_tables::most)
        << "the view's map cells and the game's own variables took the tables past what a saved "
           "game may hold";
}

// As a game starts, a room's entry runs before the heroine is placed: "player" answers 0, which a
// script may test, and an error that follows says why besides what was done to the 0.
TEST_F(LevelActivation, AnEntryThatReachesForAHeroineNotYetPlacedIsToldSo) {
    const std::string heroine = "player() gave 0: no heroine is placed while this handler runs";
    const std::string why = " (" + heroine + ")";
    const struct {
        const char* entry;
        std::vector<std::string> logged;
    } cases[] = {
        {"        p = player()\n        $x = p.x\n",
         {"Exception in level handler 'entry' of level 'cellar': Scripting error (x() called on "
          "the integer 0 on line 5; " +
          heroine + ")"}},
        {"        player().x = 5\n",
         {"Exception in level handler 'entry' of level 'cellar': Cannot set attribute of number" +
          why}},
        {"        if player():\n            $x = 1\n", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        const auto level =
            make_level({{4, 2, 0x10}}, std::string("room hall:\n    layer ground primary\n"
                                                   "    on entry:\n") +
                                           c.entry);
        state_.set_current_level_name("cellar");
        state_.set_current_level(level);
        state_.set_player(nullptr);  // placed by the case before
        const log_capture log;
        activation_.activate(*level, 0);
        EXPECT_EQ(log.texts_from(4), c.logged);
    }
    EXPECT_EQ(state_.variable("x"), 0);
}

TEST(ViewCellWindow, FloorsAndClipsToTheMap) {
    EXPECT_EQ(view_cell_window(0, 0, 320, 240, 100, 4), (cell_window{0, 0, 30, 4}));
    EXPECT_EQ(view_cell_window(-33, 100, 0, 0, 100, 100), (cell_window{0, 3, 18, 18}));
    EXPECT_EQ(view_cell_window(2000, 0, 640, 480, 100, 100), (cell_window{42, 0, 100, 30}));
}

}  // namespace
}  // namespace tarvine::corvel
