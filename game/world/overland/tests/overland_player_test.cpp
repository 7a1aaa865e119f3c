// The overland figure on small hand-made maps: steering, walking from centre to centre, the boat,
// the dragon, transfer points and its saved forms.

#include "game/world/overland/overland_player.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "game/input/input.hpp"
#include "game/script/script_memory.hpp"
#include "game/script/scripting_error.hpp"
#include "game/script/serialization/deserializer.hpp"
#include "game/script/serialization/object_stream.hpp"
#include "game/script/serialization/serializer.hpp"
#include "game/script/value.hpp"
#include "game/world/entities/game.hpp"
#include "game/world/overland/overland_vehicles.hpp"
#include "game/world/overland/transfer_point.hpp"
#include "game/world/play/world_kinds.hpp"
#include "game/world/tests/fresh_game.hpp"
#include "game/world/tests/overland_map.hpp"
#include "game/world/tests/saved_fields.hpp"
#include "game/world/tests/script_world.hpp"

namespace tarvine::corvel {
namespace {

using testing::cell_centre;
using testing::enter_overland_level;
using testing::load_as_version;
using testing::varints;
using testing::with_fields;

// Holds exactly these actions, as their bound keys would, for the next ticks.
void hold_only(std::initializer_list<int> actions) {
    // All actions are released first, so nothing from an earlier call stays held beside the new
    // set.
    for (int action = 0; action < input::action_count; ++action)
        Input::set_source(action, input::bound_key_slot, false);
    for (const int action : actions)
        Input::set_source(action, input::bound_key_slot, true);
    // Polled once here and not in tick(), so the set chosen above stays in force for all the
    // updates that follow, until the next call.
    poll_input(nullptr, false);
}

// Drives the figure by calling its update() directly: one call is one tick, and nothing else in
// the game runs in between. A typical test lays out a map, places the figure on a cell centre,
// chooses the held actions and then counts ticks. The counts follow from the step sizes: a
// 32-pixel cell takes 8 ticks on foot at 4 pixels, and 4 ticks on a vehicle at 8.
class OverlandPlayer : public ::testing::Test {
protected:
    void SetUp() override {
        Input::clear_state();
        the_game().game_vars().clear();
        the_game().clear_snapshot_request();
        the_game().enter_level("", 0);
        // Hit points start at 3 and magic points at 1, far below 40 and 20, so that the refill on
        // boarding a vehicle is visible.
        the_game().points() = {3, 40, 1, 20};
    }
    // The program's game made new: its points, variables and level would steer a later test.
    void TearDown() override {
        Input::clear_state();
        testing::reset_the_game();
    }

    // The figure at the centre of cell (column, row), in the game and its player.
    overland_player& place(std::int32_t column, std::int32_t row, std::int32_t direction = 4,
                           bool flying = false) {
        // The local pointer owns the figure until the game has taken it. What is returned is a
        // plain reference, good only while the game still holds the figure.
        const boost::intrusive_ptr<overland_player> figure(
            new overland_player(cell_centre(column), cell_centre(row), direction, flying));
        the_game().add_object(figure);
        the_game().set_player(figure);
        return *figure;
    }

    template <class Vehicle>
    entity& put(std::int32_t column, std::int32_t row) {
        // As with place(), the caller gets a plain reference. Tests read active() through it after
        // boarding, which relies on the object outliving its removal from play.
        const boost::intrusive_ptr<Vehicle> v(new Vehicle(cell_centre(column), cell_centre(row)));
        the_game().add_object(v);
        return *v;
    }

    static void tick(overland_player& figure, int ticks) {
        for (int i = 0; i < ticks; ++i)
            figure.update();
    }

    // Finds the objects of exactly this class that are still in play. A boarded vehicle may still
    // be in the list while inactive, so without the active() test it would be counted beside its
    // replacement. The pointers own nothing.
    static std::vector<entity*> active_of_kind(const std::type_info& kind) {
        std::vector<entity*> found;
        for (const entity_ref& e : the_game().objects()) {
            // typeid on a reference to a polymorphic object gives its dynamic class; a class
            // derived from `kind` would not match.
            const entity& held = *e;
            if (held.active() && typeid(held) == kind)
                found.push_back(e.get());
        }
        return found;
    }

    // The level's step handler writes game variables.
    testing::script_world world_{the_game()};
};

TEST_F(OverlandPlayer, SteersAndWalksFromCentreToCentre) {
    struct steer_case {
        const char* name;
        std::initializer_list<int> held;
        std::int32_t direction;
        std::int32_t column, row;  // after eight ticks, a whole cell on foot
    };
    // The figure starts at (2, 2) facing down; (3, 2) is impassable.
    const steer_case cases[] = {
        {"left", {input::left}, 6, 1, 2},
        {"up", {input::up}, 0, 2, 1},
        {"right and down turn down", {input::right, input::down}, 4, 2, 3},
        {"into the impassable cell it turns and stays", {input::right}, 2, 2, 2},
        {"nothing held", {}, 4, 2, 2},
    };
    for (const steer_case& c : cases) {
        SCOPED_TRACE(c.name);
        enter_overland_level({".....", ".....", "..D#.", ".....", "....."});
        overland_player& figure = place(2, 2);
        hold_only(c.held);
        // The turn must show after the very first tick; the seven that follow complete the cell.
        figure.update();
        EXPECT_EQ(figure.direction(), c.direction);
        tick(figure, 7);
        EXPECT_EQ(figure.x(), pixel_to_fine(cell_centre(c.column)));
        EXPECT_EQ(figure.y(), pixel_to_fine(cell_centre(c.row)));
        EXPECT_TRUE(figure.at_cell_centre());
    }
}

// Starting at pixel 16, the figure is at 20 after one tick, at 44 after seven and at 48, the next
// centre, after eight. The step handler and the position variables belong to that arrival, not to
// the moment the figure crosses the cell border.
TEST_F(OverlandPlayer, EachStepTakesFourPixelsAndArrivalRecordsTheCell) {
    enter_overland_level({"....", ".D..", "...."}, "    on step:\n        $stepped = arg + 1000\n");
    overland_player& figure = place(0, 1);
    hold_only({input::right});
    figure.update();
    EXPECT_EQ(figure.x(), pixel_to_fine(cell_centre(0) + 4));
    EXPECT_FALSE(figure.at_cell_centre());
    tick(figure, 6);
    // Seven ticks have covered 28 of the 32 pixels, so the figure is already inside cell (1, 1)
    // but the handler must not have run.
    EXPECT_EQ(the_game().variable("stepped"), 0);
    figure.update();
    EXPECT_TRUE(figure.at_cell_centre());
    // The handler's argument is the map code of the cell reached, 0x20 for `D`, which makes 1032.
    EXPECT_EQ(the_game().variable("stepped"), 1000 + 0x20);
    // These variables hold cell numbers, unlike boat_x and dragon_x below, which hold pixels.
    EXPECT_EQ(the_game().game_var("overland_player_x"), 1);
    EXPECT_EQ(the_game().game_var("overland_player_y"), 1);
    EXPECT_EQ(the_game().game_var("overland_player_dir"), 2);
    // Let go between cells, it still walks on to the next centre.
    figure.update();
    hold_only({});
    // The one steered tick led from 48 to 52; seven more without a key add 28 and end on 80, the
    // centre of column 2. Its map code is 0, so the handler leaves plain 1000.
    tick(figure, 7);
    EXPECT_EQ(figure.x(), pixel_to_fine(cell_centre(2)));
    EXPECT_EQ(the_game().variable("stepped"), 1000);
}

// Put down off the grid, the figure settles on the next centre instead of walking on for ever.
TEST_F(OverlandPlayer, OffTheGridItStopsAtTheNextCentre) {
    enter_overland_level({".....", ".....", "....."});
    // Pixel 42 is 6 short of the centre at 48, which is not a multiple of the 4-pixel step, and 50
    // lies 2 beyond the centre on the other axis. Both coordinates have to come to rest on exactly
    // 48, since steering starts from centres.
    const boost::intrusive_ptr<overland_player> figure(new overland_player(42, 50, 2, false));
    the_game().add_object(figure);
    hold_only({});
    tick(*figure, 8);
    EXPECT_TRUE(figure->at_cell_centre());
    EXPECT_EQ(figure->x(), pixel_to_fine(cell_centre(1)));
    EXPECT_EQ(figure->y(), pixel_to_fine(cell_centre(1)));
}

TEST_F(OverlandPlayer, BoardsABoatAndLeavesItOnTheShore) {
    enter_overland_level({"......", ".~~~..", "......"});
    overland_player& figure = place(0, 1);
    const entity& waiting = put<boat>(1, 1);
    hold_only({input::right});
    // The way onto the boat is still made at foot speed: eight ticks to the centre of column 1.
    // From there each cell takes four.
    tick(figure, 8);
    EXPECT_EQ(figure.mode(), overland_player::on_boat);
    EXPECT_FALSE(waiting.active());
    EXPECT_EQ(the_game().points().hp, 40);
    EXPECT_EQ(the_game().points().mp, 20);
    // On the water at 8 pixels a tick.
    tick(figure, 4);
    EXPECT_EQ(figure.x(), pixel_to_fine(cell_centre(2)));
    tick(figure, 4);
    ASSERT_EQ(figure.x(), pixel_to_fine(cell_centre(3)));
    EXPECT_FALSE(the_game().snapshot_requested());
    // Onto the land: the boat stays where the figure left the water.
    figure.update();
    EXPECT_EQ(figure.mode(), overland_player::walking);
    EXPECT_EQ(the_game().game_var("boat_x"), cell_centre(3));
    EXPECT_EQ(the_game().game_var("boat_y"), cell_centre(1));
    EXPECT_TRUE(the_game().snapshot_requested());
    const auto boats = active_of_kind(typeid(boat));
    // The boarded boat went inactive, so the single active one is the boat newly created on
    // leaving.
    ASSERT_EQ(boats.size(), 1u);
    EXPECT_EQ(boats[0]->x(), pixel_to_fine(cell_centre(3)));
    EXPECT_EQ(boats[0]->y(), pixel_to_fine(cell_centre(1)));
}

TEST_F(OverlandPlayer, WaterWithoutABoatStopsTheFigureOnFoot) {
    enter_overland_level({"...", ".~.", "..."});
    overland_player& figure = place(1, 0);
    hold_only({input::down});
    tick(figure, 8);
    EXPECT_EQ(figure.y(), pixel_to_fine(cell_centre(0)));
    // The figure was put down facing this way, so this shows that a refused move leaves the
    // direction alone, not that it turned.
    EXPECT_EQ(figure.direction(), 4);
}

// The fire tick only starts a take-off; 32 further ticks, transition_ticks, finish it. So the mode
// is still taking_off after 1 + 31 updates and becomes on_dragon with the next. Landing is counted
// the same way.
TEST_F(OverlandPlayer, TakesOffOnTheDragonAndLandsItAgain) {
    enter_overland_level({".....", "..^..", "....."});
    overland_player& figure = place(1, 2);
    const entity& waiting = put<dragon>(1, 2);
    hold_only({input::fire});
    figure.update();
    EXPECT_EQ(figure.mode(), overland_player::taking_off);
    EXPECT_FALSE(waiting.active());
    EXPECT_EQ(the_game().points().hp, 40);
    tick(figure, 31);
    EXPECT_EQ(figure.mode(), overland_player::taking_off);
    figure.update();
    EXPECT_EQ(figure.mode(), overland_player::on_dragon);
    EXPECT_EQ(figure.counter(), 0);
    // Up at 8 pixels a tick, then onto the dragon-only cell, where fire lands nowhere.
    hold_only({input::up, input::right});
    // With up and right held the figure goes up, the vertical key winning again. The keys are
    // released after this tick, and three more of 8 pixels carry it to the centre of row 1.
    figure.update();
    hold_only({});
    tick(figure, 3);
    ASSERT_TRUE(figure.at_cell_centre());
    EXPECT_EQ(figure.cell_row(), 1);
    EXPECT_EQ(figure.direction(), 0);
    hold_only({input::right});
    tick(figure, 4);
    EXPECT_EQ(figure.cell_column(), 2);
    hold_only({input::fire});
    // The figure hovers over the dragon-only cell (2, 1), where a landing would leave it standing
    // on ground it cannot walk.
    figure.update();
    EXPECT_EQ(figure.mode(), overland_player::on_dragon);
    // Back over land it lands, and the dragon waits where it came down.
    hold_only({input::right});
    tick(figure, 4);
    hold_only({input::fire});
    figure.update();
    EXPECT_EQ(figure.mode(), overland_player::landing);
    tick(figure, 31);
    EXPECT_EQ(figure.mode(), overland_player::landing);
    figure.update();
    EXPECT_EQ(figure.mode(), overland_player::walking);
    // It came down at (3, 1), so the dragon is recorded at pixel 3 * 32 + 16 = 112 and 1 * 32 + 16
    // = 48.
    EXPECT_EQ(the_game().game_var("dragon_x"), cell_centre(3));
    EXPECT_EQ(the_game().game_var("dragon_y"), cell_centre(1));
    EXPECT_TRUE(the_game().snapshot_requested());
    const auto dragons = active_of_kind(typeid(dragon));
    ASSERT_EQ(dragons.size(), 1u);
    EXPECT_EQ(dragons[0]->x(), figure.x());
}

// The figure is placed straight over the cell in question, because it could not fly onto an
// impassable one. `D` has a map code above 15, so it can be walked on but still refuses a landing.
TEST_F(OverlandPlayer, LandsOnlyOnLandWithoutEvents) {
    struct landing_case {
        char cell;
        bool lands;
    };
    for (const landing_case c : {landing_case{'.', true},
                                 {'5', true},
                                 {'~', false},
                                 {'^', false},
                                 {'#', false},
                                 {'D', false}}) {
        SCOPED_TRACE(c.cell);
        enter_overland_level({"...", std::string(".") + c.cell + ".", "..."});
        overland_player& figure = place(1, 1, 4, true);
        hold_only({input::fire});
        figure.update();
        EXPECT_EQ(figure.mode(), c.lands ? overland_player::landing : overland_player::on_dragon);
    }
}

TEST_F(OverlandPlayer, WhereTheDragonFlies) {
    struct flight_case {
        const char* name;
        std::vector<std::string> rows;
        std::int32_t column, row;  // where it starts
        int held;
        bool moves;
    };
    // Starts are next to the border or cell being tried, and four ticks at 8 pixels are exactly
    // one cell. Row 0 is closed to the dragon although it belongs to the map, which is why the
    // starts are in row 1.
    const flight_case cases[] = {
        {"never into row 0", {"...", "...", "..."}, 1, 1, input::up, false},
        {"not into an impassable cell", {"...", "...", ".#."}, 1, 1, input::down, false},
        {"over water", {"...", "..~", "..."}, 1, 1, input::right, true},
        {"over the cells only it may cross", {"...", "...", ".^."}, 1, 1, input::down, true},
        {"along row 1", {"...", "...", "..."}, 1, 1, input::left, true},
        {"not off the map", {"...", "...", "..."}, 0, 1, input::left, false},
    };
    for (const flight_case& c : cases) {
        SCOPED_TRACE(c.name);
        enter_overland_level(c.rows);
        overland_player& figure = place(c.column, c.row, 4, true);
        hold_only({c.held});
        tick(figure, 4);
        const bool moved = figure.cell_column() != c.column || figure.cell_row() != c.row;
        EXPECT_EQ(moved, c.moves);
        // A refused move must not leave the figure part of the way into the next cell either.
        EXPECT_TRUE(figure.at_cell_centre());
    }
}

// Boarding a boat from the dragon would take the dragon out of the game for good.
TEST_F(OverlandPlayer, TheDragonFliesOverABoat) {
    enter_overland_level({"....", ".~~.", "...."});
    overland_player& figure = place(0, 1, 2, true);
    const entity& waiting = put<boat>(1, 1);
    hold_only({input::right});
    tick(figure, 4);
    ASSERT_TRUE(figure.at_cell_centre());
    EXPECT_EQ(figure.cell_column(), 1);
    EXPECT_EQ(figure.mode(), overland_player::on_dragon);
    EXPECT_TRUE(waiting.active());
}

TEST_F(OverlandPlayer, TransferPointsSendByTheSideEntered) {
    // Destinations go by the side entered, in the order top, right, bottom, left, which is the
    // side opposite to the way the figure faces. Walking right, direction 2, it enters from the
    // left and takes index 3, entry 13; walking down, direction 4, it takes index 0, entry 10. The
    // rows below agree with (direction / 2 + 2) % 4.
    const level_entry sides[] = {{"top", 10}, {"right", 11}, {"bottom", 12}, {"left", 13}};
    struct transfer_case {
        const char* name;
        std::int32_t column, row;  // where the figure starts, next to the point at (2, 2)
        int held;
        bool flying_point;
        bool flying_figure;
        const char* level;  // entered; empty: none
        std::int32_t entry;
    };
    const transfer_case cases[] = {
        {"from the left", 1, 2, input::right, false, false, "left", 13},
        {"from above", 2, 1, input::down, false, false, "top", 10},
        {"from the right", 3, 2, input::left, false, false, "right", 11},
        {"from below", 2, 3, input::up, false, false, "bottom", 12},
        {"a flying point is not for the figure on foot", 1, 2, input::right, true, false, "", 0},
        {"a flying point is for the dragon", 1, 2, input::right, true, true, "left", 13},
        {"an ordinary point is not for the dragon", 2, 1, input::down, false, true, "", 0},
    };
    for (const transfer_case& c : cases) {
        SCOPED_TRACE(c.name);
        enter_overland_level({".....", ".....", ".....", ".....", "....."});
        // Resets the pending level, so that a row expecting none does not see the request of the
        // row before.
        the_game().enter_level("", 0);
        the_game().add_object(
            new transfer_point(cell_centre(2), cell_centre(2), -1, sides, c.flying_point));
        overland_player& figure = place(c.column, c.row, 4, c.flying_figure);
        hold_only({c.held});
        // One tick is enough: the level is requested as the figure sets out for the point's cell,
        // not when it arrives there.
        figure.update();
        EXPECT_EQ(the_game().pending_level_name(), c.level);
        EXPECT_EQ(the_game().pending_entry(), c.entry);
        // The figure goes into the point's cell either way.
        EXPECT_FALSE(figure.at_cell_centre());
    }
}

TEST_F(OverlandPlayer, TransferPointsLeadNowhereOnEmptySidesOrFromTheBoat) {
    // A single destination fills the top side and leaves the other three empty.
    const level_entry only_top[] = {{"top", 10}};
    // From the left this point has no destination: the figure walks in and stays in the level.
    enter_overland_level({"...", "...", "..."});
    the_game().add_object(new transfer_point(cell_centre(1), cell_centre(0), -1, only_top, false));
    overland_player& walker = place(0, 0, 2);
    hold_only({input::right});
    tick(walker, 8);
    EXPECT_EQ(walker.cell_column(), 1);
    EXPECT_TRUE(walker.at_cell_centre());
    EXPECT_EQ(the_game().pending_level_name(), "");
    // The boat is not taken into a level: the move is given up.
    enter_overland_level({".....", ".~~..", "....."});
    the_game().add_object(new transfer_point(cell_centre(3), cell_centre(1), -1, only_top, false));
    overland_player& sailor = place(0, 1, 2);
    put<boat>(1, 1);
    hold_only({input::right});
    // Eight ticks reach the boat, four more sail to column 2, and the last four push against the
    // point's cell at column 3. The walker above entered such a cell from an empty side too, but
    // the boat stays out of it.
    tick(sailor, 8 + 4 + 4);
    EXPECT_EQ(sailor.mode(), overland_player::on_boat);
    EXPECT_EQ(sailor.cell_column(), 2);
    EXPECT_TRUE(sailor.at_cell_centre());
    EXPECT_EQ(the_game().pending_level_name(), "");
}

TEST_F(OverlandPlayer, HitAndMagicPointsAreTheGames) {
    // The figure is never added to the game, which shows that the points are not stored in it.
    overland_player figure(16, 16, 4, false);
    figure.set_attribute("hp", 9);
    figure.set_attribute("mp", -4);
    EXPECT_EQ(the_game().points().hp, 9);
    // A negative amount is held at 0.
    EXPECT_EQ(the_game().points().mp, 0);
    the_game().points().mp = 6;
    EXPECT_EQ(figure.call_method("mp", {}).to_int(), 6);
    EXPECT_EQ(figure.call_method("hp", {}).to_int(), 9);
    // Other names are the entity's.
    EXPECT_EQ(figure.call_method("x", {}).to_int(), 16);
}

TEST_F(OverlandPlayer, CreatingTheFigureEndsTheHeroinesEffects) {
    for (const char* effect : {"player_radiance", "player_resistance", "player_morph",
                               "player_stealth", "player_power", "player_shadow"})
        the_game().variable(effect) = 5;
    const entity_ref figure = create_overland_player(48, 80, 0, true);
    for (const char* effect : {"player_radiance", "player_resistance", "player_morph",
                               "player_stealth", "player_power", "player_shadow"})
        EXPECT_EQ(the_game().variable(effect), 0) << effect;
    const auto& made = dynamic_cast<const overland_player&>(*figure);
    EXPECT_EQ(made.mode(), overland_player::on_dragon);
    EXPECT_EQ(made.direction(), 0);
    EXPECT_EQ(made.flag_id(), -1);
    // A way it cannot face turns it down.
    EXPECT_EQ(overland_player(48, 80, 3, false).direction(), 4);
}

TEST(OverlandStream, OldStreamsLackTheLaterFields) {
    // These stream tests do not use the fixture, so they register the class names themselves
    // before loading.
    register_world_kinds();
    const entity_ref figure(new overland_player(48, 80, 6, false));
    // The figure's own fields are direction, mode and counter, in this order. These bytes must
    // match what the figure above writes, as they are what gets replaced.
    const std::string own = varints({6, 0, 0});
    struct row {
        std::int32_t version;
        std::string fields;
    };
    // The versions stand on both sides of each change: the mode is present from 9 on and the
    // counter from 15 on. A field the stream lacks must come back as 0, which for the mode means
    // walking.
    const row rows[] = {
        {20, varints({6, 2, 17})}, {15, varints({6, 2, 17})}, {14, varints({6, 2})},
        {9, varints({6, 2})},      {8, varints({6})},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.version);
        const auto back = boost::dynamic_pointer_cast<overland_player>(
            load_as_version(with_fields(figure, own, r.fields), r.version));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->direction(), 6);
        EXPECT_EQ(back->mode(), r.version > 8 ? 2 : 0);
        EXPECT_EQ(back->counter(), r.version > 14 ? 17 : 0);
    }
    const level_entry to[] = {{"a", 1}};
    const entity_ref point(new transfer_point(48, 80, 8, to, true));
    for (const std::int32_t version : {16, 15}) {
        SCOPED_TRACE(version);
        serializer out("savegame");
        out.write_object(point);
        const std::string bytes =
            version > 15 ? out.bytes() : out.bytes().substr(0, out.bytes().size() - 1);
        const auto back =
            boost::dynamic_pointer_cast<transfer_point>(load_as_version(bytes, version));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->flying(), version > 15);
        EXPECT_EQ(back->destination(0), (level_entry{"a", 1}));
        EXPECT_EQ(back->destination(1), level_entry{});
    }
}

// A point's level names are texts a script gave it, copied to every side a single name serves:
// they count as what scripts keep while the point lives, so that points named with texts past what
// scripts may keep are refused, and a saved game never writes them.
TEST(OverlandStream, TransferPointsNamesCountAsWhatScriptsKeep) {
    // Compared with the amount held beforehand, so texts kept by anything else do not disturb the
    // result.
    const std::size_t before = script_memory::held();
    {
        const level_entry to[] = {{"overland/1", 1}, {"cave", 2}};
        const entity_ref point(new transfer_point(48, 80, 8, to, false));
        // The names have 10 and 4 characters; the entry numbers and the two empty sides add
        // nothing.
        EXPECT_EQ(script_memory::held(), before + 14);
    }
    EXPECT_EQ(script_memory::held(), before);
    // Four names of a third of the budget exceed it, however little is held already.
    const std::string long_name(script_memory::budget / 3, 'n');
    const level_entry four_times[] = {
        {long_name, 0}, {long_name, 0}, {long_name, 0}, {long_name, 0}};
    EXPECT_THROW(transfer_point(48, 80, -1, four_times, false), scripting_error)
        << "a point kept names past what scripts may keep";
    // The constructor threw partway, so whatever names it had already counted must have been given
    // back.
    EXPECT_EQ(script_memory::held(), before);
}

// A direction the figure cannot walk would index past its step table.
TEST(OverlandStream, DamagedFieldsAreRefused) {
    register_world_kinds();
    const entity_ref figure(new overland_player(48, 80, 6, false));
    const std::string own = varints({6, 0, 0});
    struct row {
        std::string fields;
        const char* error;
    };
    // Each row breaks a single field, so the message tells which check refused it: an odd
    // direction, one past 6, a negative one, modes on either side of 0 to 4, and a counter above
    // the 32 ticks of a transition. In the last row mode 3 is valid.
    const row rows[] = {
        {varints({3, 0, 0}), "overland direction out of range"},
        {varints({8, 0, 0}), "overland direction out of range"},
        {varints({-2, 0, 0}), "overland direction out of range"},
        {varints({6, 5, 0}), "overland mode out of range"},
        {varints({6, -1, 0}), "overland mode out of range"},
        {varints({6, 3, 33}), "overland counter out of range"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.error);
        try {
            load_as_version(with_fields(figure, own, r.fields), object_stream::version);
            // FAIL records the failure and returns from the test; by default it does not throw, so
            // the handler below does not swallow it.
            FAIL() << "loaded";
        } catch (const deserializer::error& e) {
            EXPECT_STREQ(e.what(), r.error);
        }
    }
}

}  // namespace
}  // namespace tarvine::corvel
