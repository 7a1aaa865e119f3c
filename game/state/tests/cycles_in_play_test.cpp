// What scripts build that holds itself, played: a list that holds itself and a 2 MiB block, kept
// by a monster of the street, made again each time the heroine comes back to it, while she goes
// from the street to the den and back; a spawner that makes a monster holding itself in a list
// and kills it, 100,000 times in one game. What nothing reaches any more is given back, so that
// neither the scripts' memory nor the world objects' count fills with it. Each game plays in a
// child with bounded memory: kept, what these build takes gigabytes.

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "game/level/level_library.hpp"
#include "game/script/cycle_collector.hpp"
#include "game/script/script_memory.hpp"
#include "game/state/saved_game.hpp"
#include "game/state/tests/hall_game_child.hpp"
#include "game/state/tests/saved_game_play.hpp"
#include "game/world/entities/game.hpp"
#include "tarvine/fs/compound_archive.hpp"
#include "tarvine/testing/log_capture.hpp"
#include "tarvine/testing/temp_dir.hpp"

namespace tarvine::corvel {
namespace {

using tarvine::log_capture;

const char* const cycles_game_name = "cycles";

void in_cycles_game(const std::filesystem::path& dir, const std::function<void(game&)>& body) {
    tarvine::testing::child_bounds bounds;
    bounds.memory_cap = std::size_t{1} << 30;
    bounds.deadline = std::chrono::seconds(600);
    testing::in_hall_game(dir, cycles_game_name, bounds, body);
}

// A monster that asks for the level after `ticks` ticks.
std::string leaving_after(int ticks, const std::string& level) {
    return "on update:\n    aux0 = aux0 + 1\n    if aux0 == " + std::to_string(ticks) +
           ":\n        enter_level(\"" + level + "\", 0)\n";
}

// The demo's area with the street's entry making, besides what it did, a traveller that asks for
// the den and a monster holding a list that holds itself and 100,000 integers (a 2 MiB block);
// the den's entry makes a monster that asks for the street.
void write_self_holding_street(const std::filesystem::path& data) {
    std::string area = fs::global_compound_archive().read_text("areas/demo.txt");
    const std::string street_entry = "        $demo_street_visits = $demo_street_visits + 1\n";
    const std::string den_entry = "        set_room(\"demo\", 7)\n";
    ASSERT_NE(area.find(street_entry), std::string::npos) << area;
    ASSERT_NE(area.find(den_entry), std::string::npos) << area;
    std::string tens = "[0, 0, 0, 0, 0, 0, 0, 0, 0, 0]";
    std::string hundred = "[0";
    for (int i = 1; i < 100; ++i)
        hundred += ", 0";
    hundred += "]";
    area.insert(area.find(street_entry) + street_entry.size(),
                "        create_monster(400, 300, \"traveller\")\n"
                "        m = create_monster(300, 300, \"holder\")\n"
                "        l = []\n"
                "        l.append(l)\n"
                "        for a in " +
                    hundred +
                    ":\n"
                    "            for b in " +
                    hundred +
                    ":\n"
                    "                for c in " +
                    tens +
                    ":\n"
                    "                    l.append(a)\n"
                    "        m.aux0 = l\n"
                    "        $streets_with_list = $streets_with_list + 1\n");
    area.insert(area.find(den_entry) + den_entry.size(),
                "        create_monster(200, 100, \"goback\")\n");
    std::filesystem::create_directories(data / "areas");
    std::ofstream(data / "areas" / "demo.txt") << area;
    testing::write_plain_monster(data, "holder", "");
    testing::write_plain_monster(data, "traveller", leaving_after(30, "demo/den"));
    testing::write_plain_monster(data, "goback", leaving_after(30, "demo/street"));
}

TEST(CyclesInPlay, AStreetWhoseMonsterHoldsASelfHoldingBlockIsLeftAndEnteredAgain) {
    const tarvine::testing::temp_dir dir;
    const tarvine::testing::temp_dir data;
    in_cycles_game(dir.path(), [&](game& state) {
        ASSERT_NO_FATAL_FAILURE(write_self_holding_street(data.path()));
        fs::global_compound_archive().add_dir_archive_first(data.str());
        forget_levels_and_areas();
        const log_capture log;
        testing::saved_game_play play(state);
        play.draw_every(1000);
        ASSERT_TRUE(play.enter("demo/street", 0));
        // Counted by the street's entry once it has made its list.
        int streets = 0;
        for (int tick = 0; tick < 20 * 80 && streets < 21; ++tick) {
            play.run(1, 0);
            streets = state.variable("streets_with_list");
        }
        EXPECT_EQ(log.texts_from(4), std::vector<std::string>{});
        EXPECT_EQ(streets, 21) << "the heroine stopped going between the street and the den";
        EXPECT_LT(script_memory::held(), script_memory::budget * 3 / 4)
            << "the streets she left are still counted";
        ASSERT_NO_THROW(game_saves().save_and_wait()) << game_saves().trouble();
        ASSERT_EQ(game_saves().trouble(), "");
        state.end_game();
        ASSERT_TRUE(game_saves().load_saved_game(cycles_game_name)) << game_saves().load_error();
        EXPECT_EQ(state.current_level_name(), "demo/street");
    });
}

TEST(CyclesInPlay, AMonsterMadeHoldingItselfAndKilledAHundredThousandTimesIsGivenBack) {
    const tarvine::testing::temp_dir dir;
    const tarvine::testing::temp_dir data;
    in_cycles_game(dir.path(), [&](game& state) {
        // 500 a tick, for 200 ticks.
        testing::write_plain_monster(data.path(), "held", "");
        testing::write_plain_monster(
            data.path(), "spawner",
            "on update:\n"
            "    if aux0 < 200:\n"
            "        aux0 = aux0 + 1\n"
            "        for a in [0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "
            "0, 0, 0, 0]:\n"
            "            for b in [0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "
            "0]:\n"
            "                m = create_monster(x, y, \"held\")\n"
            "                m.aux0 = [m]\n"
            "                m.die()\n"
            "                aux1 = aux1 + 1\n");
        fs::global_compound_archive().add_dir_archive_first(data.str());
        testing::saved_game_play play(state);
        play.draw_every(1000);
        const monster_ref spawner = create_monster(300, 300, "spawner", {});
        state.add_object(spawner.get());
        cycle_collector::collect();
        const std::size_t memory = script_memory::held();
        const std::size_t entities = state.entity_count();
        const log_capture log;
        play.run(210, 0);
        EXPECT_EQ(log.texts_from(4), std::vector<std::string>{});
        EXPECT_EQ(spawner->aux1(), value(100'000)) << "the spawner was refused";
        EXPECT_EQ(spawner->aux0(), value(200));
        // Saved as play saves: the check of what it wrote is read back and given back.
        ASSERT_NO_THROW(game_saves().save_and_wait()) << game_saves().trouble();
        EXPECT_EQ(state.entity_count(), entities)
            << "the monsters that died holding themselves still count as world objects";
        EXPECT_EQ(script_memory::held(), memory) << "the lists they held are still counted";
    });
}

}  // namespace
}  // namespace tarvine::corvel
