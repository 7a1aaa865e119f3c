// The heroine in the running game: a yard built in memory, the game's tick, and key events
// pushed into SDL's queue for the game's own input poll, one poll a tick.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/gfx/draw.hpp"
#include "game/gfx/tests/canvas_picture.hpp"
#include "game/items/inventory.hpp"
#include "game/items/item_table.hpp"
#include "game/level/level.hpp"
#include "game/script/serialization/deserializer.hpp"
#include "game/script/serialization/serializer.hpp"
#include "game/sound/sound.hpp"
#include "game/ui/tests/loop_test_support.hpp"
#include "game/world/effects/bubble.hpp"
#include "game/world/effects/particle.hpp"
#include "game/world/heroine/player.hpp"
#include "game/world/monsters/monster.hpp"
#include "game/world/tests/box_entity.hpp"
#include "game/world/tests/cell_level.hpp"
#include "game/world/tests/game_run.hpp"
#include "tarvine/fs/compound_archive.hpp"
#include "tarvine/glimmora/bitmap.hpp"
#include "tarvine/libs/sdl/sdl_key_codes.hpp"
#include "tarvine/testing/golden_picture.hpp"
#include "tarvine/testing/log_capture.hpp"
#include "tarvine/testing/temp_dir.hpp"

namespace tarvine::corvel {
namespace {

constexpr std::int32_t jump_key = 'z';
constexpr std::int32_t select_key = 'c';

// Entries: each puts her where one thing of the yard is tried.
enum yard_entry : std::int32_t {
    yard_flat = 0,     // open ground on both sides
    yard_slope = 1,    // a rising slope ahead, a plateau and a falling slope after it
    yard_pool = 2,     // above a pool two cells deep
    yard_burning = 3,  // on a burning cell
    yard_door = 4,     // in a doorway to the cellar
    yard_locked = 5,   // in a locked doorway
    yard_edge = 6,     // near the right edge, which leads east
};

constexpr std::int32_t yard_width = 60;

// The yard: its floor at the top of row 12, each entry two rows above it (the pool's one above
// its water), so that she arrives standing, or falls into the pool.
std::shared_ptr<const Level> yard() {
    std::vector<std::string> rows(9, std::string(yard_width, '.'));
    rows.insert(rows.end(), {
                                "...........................2................................",
                                "...0.........1............~~~~....3.....4...5............6..",
                                "................/###\\.....~~~~....*.........................",
                                "##########################~~~~##############################",
                                "##########################~~~~##############################",
                                "############################################################",
                                "############################################################",
                            });
    return testing::cell_level(rows,
                               "    door 4 cellar 0\n"
                               "    door 5 cellar 0 key OLD_KEY\n"
                               "    exit right east 0\n");
}

// What she did in one tick.
struct tick_record {
    player_pose pose;
    std::int32_t x, y;  // fine units
    std::int32_t vx, vy;
    std::int32_t hp;
};

// The running game with the player maker the game uses; every level is the yard, and the names
// asked for are kept.
class yard_run : public testing::game_run {
public:
    explicit yard_run(std::int32_t entry, std::int32_t hp = 20) : game_run(yard_hooks(this)) {
        for (const char* v : {"chapter", "player_speed", "player_morph", "player_resistance"})
            state().variable(v) = 0;
        state().points() = {hp, hp, 10, 10};
        EXPECT_TRUE(runner().change_level("yard", entry));
        levels.clear();
    }

    Player& her() { return dynamic_cast<Player&>(*state().get_player()); }

    // One tick with the keys pushed since the last.
    tick_record tick() {
        game_run::tick();
        const Player& p = her();
        return {p.pose(), p.x(), p.y(), p.vx(), p.vy(), state().points().hp};
    }
    std::vector<tick_record> ticks(int n) {
        std::vector<tick_record> records;
        for (int i = 0; i < n; ++i)
            records.push_back(tick());
        return records;
    }
    int tick_until(const std::function<bool()>& done, int limit = 400) {
        return game_run::tick_until(done, limit);
    }

    std::vector<std::string> levels;

private:
    // The run's members are reached only once it is made.
    static world_hooks yard_hooks(yard_run* run) {
        world_hooks h = testing::unsaved_world_hooks();
        h.find_level = [run](const std::string& name) {
            run->levels.push_back(name);
            return yard();
        };
        return h;
    }
};

std::vector<player_pose> poses_of(const std::vector<tick_record>& records) {
    std::vector<player_pose> poses;
    for (const tick_record& r : records)
        poses.push_back(r.pose);
    return poses;
}

void in_game(const std::function<void()>& body) {
    testing::in_running_game([&](testing::fake_clock&) { body(); });
}

void heroine_expect_game_picture(const std::string& name, const glimmora::bitmap& drawn) {
    ASSERT_EQ(drawn.size(), (glimmora::point{640, 480})) << name;
    tarvine::testing::expect_picture(std::filesystem::path(TARVINE_TEST_DATA_DIR) / (name + ".png"),
                                     drawn);
}

std::size_t count_bubbles(const game& state) {
    return static_cast<std::size_t>(
        std::count_if(state.objects().begin(), state.objects().end(),
                      [](const entity_ref& e) { return dynamic_cast<Bubble*>(e.get()); }));
}

TEST(Heroine, WalksToHerTopSpeedAndStops) {
    struct row {
        const char* what;
        const char* ring;
        std::int32_t speed_ticks;
        std::vector<std::int32_t> speeds;
    };
    const row rows[] = {
        {"plain", nullptr, 0, {8, 16, 24, 32, 32}},
        {"ring of speed", "RING_SPEED", 0, {8, 16, 24, 32, 40, 40}},
        {"speed boost", nullptr, 100, {8, 16, 24, 32, 40, 48, 48}},
        {"both", "RING_SPEED", 100, {8, 16, 24, 32, 40, 48, 56, 56}},
    };
    in_game([&] {
        for (const row& r : rows) {
            SCOPED_TRACE(r.what);
            yard_run run(yard_flat);
            if (r.ring)
                run.wear(r.ring);
            run.state().game_var("player_speed") = r.speed_ticks;
            run.hold(sdl::key_right);
            std::vector<std::int32_t> speeds;
            std::int32_t x = run.her().x();
            for (const tick_record& t : run.ticks(static_cast<int>(r.speeds.size()))) {
                EXPECT_EQ(t.pose, player_pose::walk);
                EXPECT_EQ(t.x - x, t.vx);  // a unit a step on level ground
                x = t.x;
                speeds.push_back(t.vx);
            }
            EXPECT_EQ(speeds, r.speeds);
            EXPECT_EQ(run.her().facing(), 2);
            run.let_go(sdl::key_right);
            run.tick_until([&] { return run.her().vx() == 0; });
            EXPECT_EQ(run.her().pose(), player_pose::stand);
            // Turning round faces her left at once.
            run.hold(sdl::key_left);
            EXPECT_EQ(run.tick().vx, -8);
            EXPECT_EQ(run.her().facing(), 6);
            run.let_go(sdl::key_left);
        }
    });
}

TEST(Heroine, FollowsSlopesUpAndDown) {
    in_game([] {
        yard_run run(yard_slope);
        const std::int32_t ground_y = run.her().y();
        run.hold(sdl::key_right);
        const std::vector<tick_record> walk = run.ticks(80);
        std::vector<player_pose> seen;
        std::int32_t x = walk.front().x - walk.front().vx;
        std::int32_t y = ground_y;
        std::int32_t top = ground_y;
        int diagonal_up = 0, diagonal_down = 0;
        for (const tick_record& t : walk) {
            // Whole ticks on a slope go a unit up or down for each unit right; the ticks that
            // reach or leave one are partly straight.
            if (t.pose == player_pose::walk_up && t.y - y == -(t.x - x))
                ++diagonal_up;
            if (t.pose == player_pose::walk_down && t.y - y == t.x - x)
                ++diagonal_down;
            if (seen.empty() || seen.back() != t.pose)
                seen.push_back(t.pose);
            x = t.x;
            y = t.y;
            top = std::min(top, t.y);
        }
        EXPECT_EQ(diagonal_up, 7);
        EXPECT_EQ(diagonal_down, 7);
        EXPECT_EQ(seen, (std::vector<player_pose>{player_pose::walk, player_pose::walk_up,
                                                  player_pose::walk, player_pose::walk_down,
                                                  player_pose::walk}));
        EXPECT_EQ(ground_y - top, 256);  // the plateau, a cell high
        EXPECT_EQ(run.her().y(), ground_y);
    });
}

TEST(Heroine, JumpsAsHighAsTheInputAllows) {
    struct row {
        const char* what;
        bool keep_holding;
        std::int32_t morph;
        std::int32_t rise;  // fine units
        int rising_ticks;
    };
    const row rows[] = {
        {"jump held", true, 0, 870, 29},
        {"jump let go", false, 0, 420, 14},
        {"morphed, jump held", true, 500, 1190, 34},
    };
    in_game([&] {
        for (const row& r : rows) {
            SCOPED_TRACE(r.what);
            yard_run run(yard_flat);
            run.state().game_var("player_morph") = r.morph;
            const std::int32_t ground_y = run.her().y();
            run.hold(jump_key);
            const tick_record start = run.tick();
            EXPECT_EQ(start.pose, player_pose::jump);
            EXPECT_EQ(start.vy, r.morph != 0 ? -70 : -60);
            EXPECT_EQ(start.y, ground_y);
            if (!r.keep_holding)
                run.let_go(jump_key);
            std::int32_t top = ground_y;
            int rising = 0;
            for (const tick_record& t : run.ticks(r.rising_ticks + 1)) {
                if (t.y < top) {
                    top = t.y;
                    ++rising;
                }
            }
            EXPECT_EQ(ground_y - top, r.rise);
            EXPECT_EQ(rising, r.rising_ticks);
            EXPECT_EQ(run.her().pose(), player_pose::fall);
            run.let_go(jump_key);
            run.tick_until([&] { return run.her().pose() != player_pose::fall; });
            EXPECT_EQ(run.her().y(), ground_y);
            EXPECT_EQ(run.her().pose(), player_pose::stand);
        }
    });
}

TEST(Heroine, FallsAtMostSixteenPixelsATickAndLandsHard) {
    in_game([] {
        yard_run run(yard_flat);
        const std::int32_t ground_y = run.her().y();
        run.her().set_pixel_y(fine_to_pixel(ground_y) - 900);  // high above the yard
        run.her().sync_previous_position();
        std::vector<std::int32_t> speeds;
        tick_record t = run.tick();  // finds no ground under her
        EXPECT_EQ(t.pose, player_pose::fall);
        while ((t = run.tick()).pose == player_pose::fall)
            speeds.push_back(t.vy);
        const std::vector<std::int32_t> first{4, 8, 12, 16, 20, 24, 28, 32, 35, 38};
        ASSERT_GT(speeds.size(), first.size());
        EXPECT_TRUE(std::equal(first.begin(), first.end(), speeds.begin()));
        EXPECT_EQ(*std::max_element(speeds.begin(), speeds.end()), 128);
        EXPECT_EQ(speeds.back(), 128);
        // A landing above 95 locks her in the landing pose for 12 ticks.
        EXPECT_EQ(t.pose, player_pose::land);
        EXPECT_EQ(t.y, ground_y);
        run.hold(sdl::key_right);
        const std::vector<tick_record> after = run.ticks(Player::land_ticks);
        for (std::size_t i = 0; i + 1 < after.size(); ++i) {
            EXPECT_EQ(after[i].pose, player_pose::land) << i;
            EXPECT_EQ(after[i].x, t.x);
        }
        EXPECT_EQ(after.back().pose, player_pose::stand);
        run.let_go(sdl::key_right);
    });
}

TEST(Heroine, CrouchesAndStandsUp) {
    in_game([] {
        yard_run run(yard_flat);
        const std::int32_t bottom = run.her().bottom();
        run.hold(sdl::key_down);
        std::vector<player_pose> down = poses_of(run.ticks(Player::crouch_ticks + 1));
        // The first tick goes into the pose, and the eighth ends it.
        std::vector<player_pose> want(Player::crouch_ticks, player_pose::crouch_down);
        want.push_back(player_pose::crouch);
        EXPECT_EQ(down, want);
        EXPECT_EQ(run.her().height(), 32);
        EXPECT_EQ(run.her().bottom(), bottom);
        run.let_go(sdl::key_down);
        run.hold(sdl::key_up);
        std::vector<player_pose> up = poses_of(run.ticks(Player::crouch_ticks + 1));
        std::vector<player_pose> rise(Player::crouch_ticks, player_pose::stand_up);
        rise.push_back(player_pose::stand);
        EXPECT_EQ(up, rise);
        EXPECT_EQ(run.her().height(), 48);
        run.let_go(sdl::key_up);
    });
}

TEST(Heroine, DrownsAfterThirtyTwoTicksUnderWater) {
    struct row {
        const char* what;
        const char* item;
        std::int32_t resistance;
        std::int32_t loss;  // every eighth frame
    };
    const row rows[] = {
        {"plain", nullptr, 0, 2},
        {"resisting", nullptr, 1000, 1},
        {"with the medallion", "MEDALLION_WATER_BREATHING", 0, 0},
    };
    in_game([&] {
        for (const row& r : rows) {
            SCOPED_TRACE(r.what);
            yard_run run(yard_pool);
            if (r.item)
                run.wear(r.item);
            run.state().game_var("player_resistance") = r.resistance;
            run.tick_until([&] { return run.her().water_ticks() == 1; });
            for (std::int32_t t = 2; t <= 32; ++t) {
                const tick_record record = run.tick();
                EXPECT_EQ(run.her().water_ticks(), t);
                EXPECT_EQ(record.hp, 20);
            }
            EXPECT_EQ(run.her().pose(), player_pose::stand);  // on the pool's floor
            std::vector<std::int32_t> losses;
            std::int32_t hp = 20;
            std::size_t bubbles = count_bubbles(run.state());
            for (int t = 0; t < 24; ++t) {
                const std::int32_t frame = run.state().get_frame();
                const tick_record record = run.tick();
                EXPECT_EQ(hp - record.hp, frame % 8 == 0 ? r.loss : 0) << frame;
                if (frame % 8 == 0 && r.loss != 0) {
                    EXPECT_GT(count_bubbles(run.state()), bubbles);
                }
                bubbles = count_bubbles(run.state());
                hp = record.hp;
            }
            EXPECT_EQ(hp, 20 - 3 * r.loss);
            // Out of the water she breathes again.
            run.her().set_pixel_y(fine_to_pixel(run.her().y()) - 200);
            run.tick();
            EXPECT_EQ(run.her().water_ticks(), 0);
        }
    });
}

// Her sounds, as the game's listener hears them: the step of a jump and the lower one of its
// landing, the thud of a hurt and the bubbles of drowning.
TEST(Heroine, MakesHerSoundsThroughTheGame) {
    struct row {
        const char* what;
        std::int32_t entry;
        std::function<void(yard_run&)> act;
        std::vector<std::string> heard;
    };
    const row rows[] = {
        {"a jump and its landing",
         yard_flat,
         [](yard_run& run) {
             run.hold(jump_key);
             run.tick();
             run.let_go(jump_key);
             run.tick_until([&] { return run.her().pose() == player_pose::stand; });
         },
         {"step", "low_step"}},
        {"burning", yard_burning, [](yard_run& run) { run.ticks(9); }, {"thup"}},
        {"drowning",
         yard_pool,
         [](yard_run& run) { run.tick_until([&] { return run.state().points().hp < 20; }); },
         {"bubble"}},
    };
    in_game([&] {
        for (const row& r : rows) {
            SCOPED_TRACE(r.what);
            yard_run run(r.entry);
            // Her arrival, and her fall into the pool, are not part of the row.
            run.tick_until([&] { return run.her().pose() == player_pose::stand; });
            std::vector<std::string> heard;
            run.state().set_sound_listener([&](const Sound& sound, std::int32_t, std::int32_t) {
                // Only her own sounds: a burning cell's flames or a bubble's pop are not hers.
                for (const char* hers : {"step", "low_step", "thup", "bubble"})
                    if (sound.name() == hers && (heard.empty() || heard.back() != hers))
                        heard.push_back(sound.name());
            });
            r.act(run);
            run.state().set_sound_listener(nullptr);
            EXPECT_EQ(heard, r.heard);
        }
    });
}

// With "player_shadow" set her companion comes into every level with her and keeps near her as
// she walks, whatever the chapter (and so her sprite family).
TEST(Heroine, HerShadowCompanionFollowsHer) {
    in_game([] {
        for (const std::int32_t chapter : {0, 2}) {
            SCOPED_TRACE(chapter);
            log_capture log;
            yard_run run(yard_flat);
            // The run starts with the game's variables cleared: she enters again with them set.
            run.state().game_var("player_shadow") = 1;
            run.state().game_var("chapter") = chapter;
            ASSERT_TRUE(run.runner().change_level("yard", yard_flat));
            const auto companions = [&] {
                std::vector<const Monster*> found;
                for (const entity_ref& e : run.state().objects())
                    if (const auto* m = dynamic_cast<const Monster*>(e.get()))
                        found.push_back(m);
                return found;
            };
            ASSERT_EQ(companions().size(), 1u) << "no shadow companion came with her";
            run.hold(sdl::key_right);
            run.ticks(80);
            run.let_go(sdl::key_right);
            run.ticks(60);
            ASSERT_EQ(companions().size(), 1u);
            const std::int32_t apart =
                fine_to_pixel(companions().front()->x()) - fine_to_pixel(run.her().x());
            EXPECT_LE(std::abs(apart), 96) << "the companion stayed behind";
            EXPECT_TRUE(log.texts_from(4).empty());
            run.state().game_var("player_shadow") = 0;
        }
    });
}

TEST(Heroine, BurnsOnAFireCell) {
    struct row {
        const char* ring;
        std::int32_t loss;
    };
    const row rows[] = {{nullptr, 4}, {"RING_FIRE", 2}, {"RING_ICE", 4}};
    in_game([&] {
        for (const row& r : rows) {
            SCOPED_TRACE(r.ring ? r.ring : "no ring");
            yard_run run(yard_burning);
            if (r.ring)
                run.wear(r.ring);
            std::int32_t hp = 20;
            for (int t = 0; t < 16; ++t) {
                const std::int32_t frame = run.state().get_frame();
                const tick_record record = run.tick();
                EXPECT_EQ(hp - record.hp, frame % 8 == 0 ? r.loss : 0) << frame;
                hp = record.hp;
            }
        }
    });
}

TEST(Heroine, GoesThroughADoorIntoItsLevel) {
    in_game([] {
        yard_run run(yard_door);
        run.ticks(40);  // the door she came by shuts
        ASSERT_FALSE(run.state().door_is_open(4));
        const Player* before = &run.her();
        run.hold(sdl::key_up);
        std::vector<player_pose> poses = poses_of(run.ticks(Player::door_ticks));
        EXPECT_EQ(poses, std::vector<player_pose>(Player::door_ticks, player_pose::door));
        EXPECT_TRUE(run.state().door_is_open(4));
        EXPECT_EQ(run.her().aim(), 3);
        EXPECT_EQ(run.state().current_level_name(), "yard");
        EXPECT_TRUE(run.levels.empty());
        run.tick();
        EXPECT_EQ(run.levels, std::vector<std::string>{"caves/cellar"});
        EXPECT_EQ(run.state().current_level_name(), "caves/cellar");
        // A new heroine arrives by the cellar's entry 0.
        EXPECT_NE(&run.her(), before);
        EXPECT_EQ(fine_to_pixel(run.her().x()), 3 * 32 + 16);
        run.let_go(sdl::key_up);
    });
}

TEST(Heroine, LockedDoorNeedsItsKey) {
    in_game([] {
        yard_run run(yard_locked);
        run.ticks(40);
        run.hold(sdl::key_up);
        run.ticks(3);
        EXPECT_EQ(run.her().pose(), player_pose::stand);
        EXPECT_EQ(run.her().aim(), 3);  // turned towards the door
        EXPECT_FALSE(run.state().door_is_open(5));
        run.let_go(sdl::key_up);
        run.ticks(2);
        EXPECT_EQ(run.her().aim(), 0);
        run.state().get_inventory().add(item_index("OLD_KEY"), 1);
        run.hold(sdl::key_up);
        EXPECT_EQ(run.tick().pose, player_pose::door);
        EXPECT_TRUE(run.state().door_is_open(5));
        run.tick_until([&] { return !run.levels.empty(); });
        EXPECT_EQ(run.levels, std::vector<std::string>{"caves/cellar"});
        run.let_go(sdl::key_up);
    });
}

TEST(Heroine, LeavesByTheExitOfTheEdgeSheCrosses) {
    in_game([] {
        yard_run run(yard_edge);
        run.state().game_var("player_phase") = 50;
        run.hold(sdl::key_right);
        std::int32_t last_x = 0;
        run.tick_until([&] {
            if (run.levels.empty())
                last_x = fine_to_pixel(run.her().x());
            return !run.levels.empty();
        });
        EXPECT_EQ(run.levels, std::vector<std::string>{"caves/east"});
        EXPECT_EQ(run.state().current_level_name(), "caves/east");
        EXPECT_LE(last_x, yard_width * 32);
        // Leaving ends a phase.
        EXPECT_EQ(run.state().game_var("player_phase"), 0);
        run.let_go(sdl::key_right);
    });
}

// The death menu that a key opens then is the game's, beyond the world (game/state/).
TEST(Heroine, DiesInGibsAndTakesNoMoreDamage) {
    in_game([] {
        yard_run run(yard_pool, 2);
        const boost::intrusive_ptr<Player> her(&run.her());
        run.tick_until([&] { return run.state().points().hp == 0; }, 100);
        EXPECT_TRUE(her->is_dead());
        EXPECT_FALSE(her->active());
        const auto& objects = run.state().objects();
        // Drowning bursts her into gibs at once, one for each block of her box that her picture
        // covers whole, and the game lets her go.
        EXPECT_EQ(std::count(objects.begin(), objects.end(), entity_ref(her)), 0);
        EXPECT_GT(std::count_if(objects.begin(), objects.end(),
                                [](const entity_ref& e) {
                                    return dynamic_cast<particle*>(e.get()) != nullptr;
                                }),
                  2);
        // Dead, she takes no more damage.
        EXPECT_FALSE(her->can_be_damaged(damage_type::physical));
        her->damage(5, damage_type::physical);
        EXPECT_EQ(run.state().points().hp, 0);
    });
}

TEST(Heroine, DamageTable) {
    struct row {
        const char* what;
        damage_type type;
        std::int32_t amount;
        std::int32_t radiance;
        const char* ring;
        bool resisting;
        std::int32_t loss;
        std::int32_t radiance_after;
    };
    using enum damage_type;
    const row rows[] = {
        {"radiance absorbs cold", cold, 5, 100, nullptr, false, 0, 20},
        {"radiance softens cold", cold, 10, 100, nullptr, false, 3, 100},
        {"a little radiance absorbs a point", cold, 1, 5, nullptr, false, 0, 5},
        {"ring of ice", cold, 10, 0, "RING_ICE", false, 5, 0},
        {"ring of fire, rounding up", fire, 9, 0, "RING_FIRE", false, 5, 0},
        {"ring and resistance", fire, 9, 0, "RING_FIRE", true, 3, 0},
        {"a point stays a point", fire, 1, 0, "RING_FIRE", true, 1, 0},
        {"ring of lightning", electrical, 7, 0, "RING_LIGHTNING", false, 4, 0},
        {"ring of light", light, 6, 0, "RING_LIGHT", false, 3, 0},
        {"the ring of another type", physical, 6, 0, "RING_LIGHT", false, 6, 0},
        {"radiance does not absorb fire", fire, 3, 100, nullptr, false, 3, 100},
        {"no damage", physical, 0, 0, nullptr, false, 0, 0},
        {"no healing either", physical, -5, 0, nullptr, false, 0, 0},
    };
    in_game([&] {
        for (const row& r : rows) {
            SCOPED_TRACE(r.what);
            yard_run run(yard_flat);
            if (r.ring)
                run.wear(r.ring);
            run.state().game_var("player_resistance") = r.resisting ? 100 : 0;
            run.her().set_radiance(r.radiance);
            EXPECT_TRUE(run.her().can_be_damaged(r.type));
            run.her().damage(r.amount, r.type);
            EXPECT_EQ(20 - run.state().points().hp, r.loss);
            EXPECT_EQ(run.her().radiance(), r.radiance_after);
        }
    });
}

TEST(Heroine, ScriptsReadAndSetTheGamesPoints) {
    in_game([] {
        yard_run run(yard_flat);
        Player& her = run.her();
        EXPECT_EQ(her.call_method("hp", {}).to_int(), 20);
        EXPECT_EQ(her.call_method("mp", {}).to_int(), 10);
        struct row {
            const char* name;
            std::int32_t set;
            std::int32_t hp, mp;
        };
        const row rows[] = {{"hp", 7, 7, 10}, {"mp", 3, 7, 3}, {"hp", -5, 0, 3}, {"mp", -1, 0, 0}};
        for (const row& r : rows) {
            her.set_attribute(r.name, value(r.set));
            EXPECT_EQ(run.state().points().hp, r.hp);
            EXPECT_EQ(run.state().points().mp, r.mp);
        }
        // Other names are the creature's.
        her.set_attribute("radiance", value(9));
        EXPECT_EQ(her.call_method("radiance", {}).to_int(), 9);
    });
}

// The demo data's forge, through the game's own level library: she walks over its burning pit
// and leaves by its door for the yard. Over the pit the game's picture is taken.
TEST(Heroine, BurnsInTheForgeAndLeavesByItsDoor) {
    in_game([] {
        // The rooms' entry handlers name them on the minimap.
        testing::game_run run;
        game& state = run.state();
        state.points() = {20, 20, 10, 10};
        ASSERT_TRUE(run.runner().change_level("demo/ember", 1));
        const auto walk_until = [&](std::int32_t px) {
            for (int t = 0; t < 200 && fine_to_pixel(state.get_player()->x()) < px; ++t)
                run.tick();
        };
        run.hold(sdl::key_right);
        walk_until(9 * 32 + 16);
        tarvine::testing::canvas_target target;
        run.frame().draw(run.frame().make_draw_context(256));
        // Her walking tile in front of the forge's wall, the flames in front of her feet.
        heroine_expect_game_picture("heroine_in_the_forge", target.bitmap());
        walk_until(15 * 32 + 8);
        run.let_go(sdl::key_right);
        EXPECT_LT(state.points().hp, 20);  // the pit burnt her on the way
        run.ticks(20);
        run.hold(sdl::key_up);
        run.ticks(Player::door_ticks + 1);
        run.let_go(sdl::key_up);
        run.tick();
        EXPECT_EQ(state.current_level_name(), "demo/yard");
    });
}

// Walking off an edge of the demo's rooms leads into the room and at the end of it that README
// says, and with the key still held for another second (a player letting go late) she stays in
// that room: she came in clear of its edges that lead on. Out of the forge's right edge she
// comes into the yard by its wall, away from its edge to the street.
TEST(Heroine, WalkingOffAnEdgeLeadsIntoTheEndOfTheRoomTheDemoSays) {
    in_game([] {
        const struct {
            const char* from;
            std::int32_t entry;
            std::int32_t key;
            const char* to;
            std::int32_t column;  // where she comes in
        } walks[] = {
            {"demo/yard", 1, sdl::key_right, "demo/street", 3},    // its left end
            {"demo/street", 3, sdl::key_left, "demo/yard", 28},    // the yard's right end
            {"demo/street", 2, sdl::key_right, "demo/cellar", 3},  // the cellar's left end
            {"demo/cellar", 1, sdl::key_left, "demo/street", 36},  // the street's right end
            {"demo/ember", 1, sdl::key_right, "demo/yard", 2},     // the yard's left end
        };
        for (const auto& w : walks) {
            SCOPED_TRACE(std::string(w.from) + " to " + w.to);
            testing::game_run run;
            game& state = run.state();
            state.points() = {20, 20, 10, 10};
            ASSERT_TRUE(run.runner().change_level(w.from, w.entry));
            run.hold(w.key);
            run.tick_until([&] { return state.current_level_name() != w.from; }, 2000);
            EXPECT_EQ(state.current_level_name(), w.to);
            EXPECT_EQ(fine_to_pixel(state.get_player()->x()) / 32, w.column);
            run.ticks(50);
            run.let_go(w.key);
            run.tick();
            EXPECT_EQ(state.current_level_name(), w.to) << "the key still held carried her on";
        }
    });
}

// Answers the heroine's up key, counting how often.
class talker final : public testing::box_entity {
public:
    using box_entity::box_entity;
    bool interact() override {
        ++talks;
        return true;
    }
    int talks = 0;
};

TEST(Heroine, TalksToWhatSheTouchesUnlessAPhaseRuns) {
    in_game([] {
        for (const std::int32_t phase : {0, 100}) {
            SCOPED_TRACE(phase);
            yard_run run(yard_flat);
            run.state().game_var("player_phase") = phase;
            const boost::intrusive_ptr<talker> other(
                new talker(fine_to_pixel(run.her().x()) + 20, fine_to_pixel(run.her().y()) + 24));
            run.state().add_object(other);
            run.tick();
            run.hold(sdl::key_up);
            run.tick();
            EXPECT_EQ(other->talks, phase == 0 ? 1 : 0);
            EXPECT_EQ(run.her().aim(), phase == 0 ? 3 : 1);
            run.tick();  // up held, not pressed again
            EXPECT_EQ(other->talks, phase == 0 ? 1 : 0);
            run.let_go(sdl::key_up);
        }
    });
}

TEST(Heroine, LooksUpStandingAndDownCrouching) {
    in_game([] {
        yard_run run(yard_flat);
        run.ticks(40);  // the view settles
        const std::int32_t view_y = run.state().view_y();
        run.hold(sdl::key_up);
        // She looks up from the tick after the one that turned her eyes up.
        run.ticks(3);
        EXPECT_EQ(run.her().aim(), 1);
        EXPECT_EQ(run.state().view_y(), view_y - 4);
        run.let_go(sdl::key_up);
        run.hold(sdl::key_down);
        run.ticks(Player::crouch_ticks + 1);
        EXPECT_EQ(run.her().pose(), player_pose::crouch);
        const std::int32_t crouched = run.state().view_y();
        run.ticks(2);
        EXPECT_EQ(run.state().view_y(), crouched + 4);
        run.let_go(sdl::key_down);
    });
}

// The game's code names its rings and spells; an "items.txt" that lacks them costs one line
// each, and she walks, jumps and opens the spell cross carrying none of them. Before, the first
// tick raised "Illegal item name" and ended the program.
TEST(Heroine, PlaysOnWhenTheItemsLackTheGamesOwn) {
    in_game([] {
        const tarvine::testing::temp_dir data;
        tarvine::testing::spill(data / "items.txt", "item PEBBLE:\n    appearance items 0\n");
        tarvine::fs::global_compound_archive().add_dir_archive_first(data.str());
        forget_item_data();
        log_capture log;
        {
            yard_run run(yard_flat);
            run.hold(sdl::key_right);
            run.hold(jump_key);
            EXPECT_NO_THROW(run.ticks(5)) << "a lacking item ended the game";
            run.hold(select_key);
            const tarvine::testing::canvas_target target;
            EXPECT_NO_THROW({
                run.ticks(5);
                run.frame().draw(run.frame().make_draw_context(256));
            }) << "a lacking item ended the game";
            for (const std::int32_t key : {select_key, jump_key, sdl::key_right})
                run.let_go(key);
        }
        std::vector<std::string> logged = log.texts_from(4);
        std::erase_if(logged,
                      [](const std::string& line) { return !line.starts_with("The game's"); });
        EXPECT_EQ(std::count(logged.begin(), logged.end(),
                             "The game's item 'RING_SPEED' is not in items.txt: nobody carries it"),
                  1);
        forget_item_data();
    });
}

TEST(Heroine, SelectingASpellHoldsHerStill) {
    in_game([] {
        yard_run run(yard_flat);
        inventory& items = run.state().get_inventory();
        items.add(item_index("FIRE_MAGIC"), 1);
        const std::int32_t x = run.her().x();
        run.hold(select_key);
        run.hold(sdl::key_left);
        run.hold(jump_key);
        for (const tick_record& t : run.ticks(5)) {
            EXPECT_EQ(t.x, x);
            EXPECT_EQ(t.pose, player_pose::stand);
        }
        EXPECT_EQ(run.her().facing(), 2);
        EXPECT_EQ(run.her().aim(), 0);
        // Left names the ice spell, which she does not hold: nothing is worn.
        EXPECT_EQ(items.equipped_at(equip_position::spell), "");
        run.let_go(sdl::key_left);
        run.hold(sdl::key_right);
        run.tick();
        EXPECT_EQ(items.equipped_at(equip_position::spell), "FIRE_MAGIC");
        // Still worn the next tick: using a worn spell leaves it on.
        run.tick();
        EXPECT_EQ(items.equipped_at(equip_position::spell), "FIRE_MAGIC");
        EXPECT_EQ(run.her().x(), x);
        run.let_go(select_key);
        run.let_go(jump_key);
        run.tick();
        EXPECT_EQ(run.her().vx(), 8);
        run.let_go(sdl::key_right);
    });
}

TEST(Heroine, TimedEffectsChangeHowHerBodyIsDrawn) {
    struct row {
        const char* variable;
        std::int32_t flags;
    };
    const row rows[] = {{"chapter", 0}, {"player_stealth", 0x400}, {"player_power", 7}};
    in_game([&] {
        for (const row& r : rows) {
            SCOPED_TRACE(r.variable);
            yard_run run(yard_flat);
            run.state().variable(r.variable) = 1;
            const std::vector<appearance_layer> layers = run.her().appearance_layers();
            ASSERT_EQ(layers.size(), 1u);
            EXPECT_EQ(layers[0].picture.flags(), r.flags);
            EXPECT_TRUE(layers[0].takes_effects);
            EXPECT_EQ(layers[0].picture.tileset_name(), "young_ondrel_stand");
            EXPECT_EQ(layers[0].picture.tile(), 8);
            // Each effect lasts a tick per unit.
            run.tick();
            if (r.variable != std::string("chapter")) {
                EXPECT_EQ(run.state().variable(r.variable), 0);
            }
        }
        // From the second chapter on she is drawn, and sized, from the quest family.
        yard_run run(yard_flat);
        run.state().game_var("chapter") = 2;
        EXPECT_EQ(run.her().appearance_layers()[0].picture.tileset_name(), "quest_ondrel_stand");
        EXPECT_EQ(run.her().height(), 56);
        EXPECT_EQ(run.her().y_offset(), 8);
        run.state().game_var("chapter") = 0;
    });
}

TEST(Heroine, SavedMidJumpSheReadsBackAndWritesTheSameBytes) {
    in_game([] {
        yard_run run(yard_pool);
        run.tick_until([&] { return run.her().pose() == player_pose::stand; });
        run.hold(sdl::key_left);
        run.hold(jump_key);
        run.tick();
        run.let_go(jump_key);
        run.tick_until([&] { return run.her().pose() == player_pose::fall; });
        run.hold(sdl::key_down);
        run.ticks(2);
        const Player& her = run.her();
        ASSERT_EQ(her.pose(), player_pose::fall);
        serializer out("savegame");
        out.write_object(run.state().get_player());
        deserializer in(out.bytes(), "savegame");
        entity_ref read;
        read_entity_reference(in, read);
        EXPECT_EQ(in.bytes_left(), 0u);
        const auto* back = dynamic_cast<const Player*>(read.get());
        ASSERT_TRUE(back);
        EXPECT_EQ(back->pose(), her.pose());
        EXPECT_EQ(back->aim(), 2);
        EXPECT_EQ(back->facing(), 6);
        EXPECT_EQ(back->vx(), her.vx());
        EXPECT_EQ(back->vy(), her.vy());
        EXPECT_EQ(back->pose_timer(), her.pose_timer());
        EXPECT_EQ(back->water_ticks(), her.water_ticks());
        EXPECT_EQ(back->x(), her.x());
        serializer again("savegame");
        again.write_object(read);
        EXPECT_EQ(again.bytes(), out.bytes());
        run.let_go(sdl::key_left);
        run.let_go(sdl::key_down);
    });
}

// Draws her as the game would with the view placed so that her sprite's top-left lands at slot
// `slot` of two rows of four, with her collision box outlined in red beneath. The pictures carry
// no names: the sprite she shows, its tile set and tile, is checked by name.
void draw_in_slot(const Player& her, int slot, const std::string& sprite) {
    const appearance body = her.appearance_layers().front().picture;
    EXPECT_EQ(body.tileset_name() + " " + std::to_string(body.tile()), sprite) << "slot " << slot;
    const std::int32_t sx = 48 + 160 * (slot % 4);
    const std::int32_t sy = 88 + 240 * (slot / 4);
    const std::int32_t view_x = fine_to_pixel(her.x()) - 32 - sx;
    const std::int32_t view_y = fine_to_pixel(her.y()) - 16 - sy;
    display::draw_rect(her.left() - view_x, her.top() - view_y, her.width(), her.height(),
                       0x00e04040);
    const_cast<Player&>(her).draw({view_x * 256, view_y * 256, the_game().get_frame(), 256});
}

TEST(HeroinePictures, YoungHeroinesPoses) {
    in_game([] {
        yard_run run(yard_flat);
        tarvine::testing::canvas_target target;
        display::fill_rect(0, 0, 640, 480, 0x00707880);
        run.ticks(2);
        draw_in_slot(run.her(), 0, "young_ondrel_stand 8");  // standing
        run.hold(sdl::key_up);
        run.tick();
        EXPECT_EQ(run.her().aim(), 1);
        draw_in_slot(run.her(), 1, "young_ondrel_stand 4");  // aiming up
        run.let_go(sdl::key_up);
        run.hold(sdl::key_right);
        run.ticks(3);
        EXPECT_EQ(run.her().pose(), player_pose::walk);
        draw_in_slot(run.her(), 2, "young_ondrel_walk 0");  // walking, the third tick's step
        run.let_go(sdl::key_right);
        run.tick_until([&] { return run.her().pose() == player_pose::stand; });
        run.hold(sdl::key_down);
        run.ticks(Player::crouch_ticks + 1);
        EXPECT_EQ(run.her().pose(), player_pose::crouch);
        draw_in_slot(run.her(), 3, "young_ondrel_crouch 0");  // her box 32 pixels tall
        run.let_go(sdl::key_down);
        run.ticks(3);
        EXPECT_EQ(run.her().pose(), player_pose::crouch);  // she stays down until she rises
        run.hold(jump_key);
        run.tick_until([&] { return run.her().pose() == player_pose::stand; });
        run.let_go(jump_key);
        run.tick();
        run.hold(jump_key);
        run.ticks(5);
        EXPECT_EQ(run.her().pose(), player_pose::jump);
        draw_in_slot(run.her(), 4, "young_ondrel_jump 0");  // rising
        run.let_go(jump_key);
        run.tick_until([&] { return run.her().pose() == player_pose::fall; });
        draw_in_slot(run.her(), 5, "young_ondrel_fall 0");  // falling
        run.hold(sdl::key_down);
        run.tick();
        EXPECT_EQ(run.her().aim(), 2);
        draw_in_slot(run.her(), 6, "young_ondrel_fall 8");  // falling, aiming down
        run.let_go(sdl::key_down);
        run.tick_until([&] { return run.her().pose() != player_pose::fall; });
        run.her().set_pixel_y(fine_to_pixel(run.her().y()) - 900);
        run.tick_until([&] { return run.her().pose() == player_pose::land; });
        draw_in_slot(run.her(), 7, "young_ondrel_land 0");  // after a hard landing
        heroine_expect_game_picture("heroine_young_poses", target.bitmap());
    });
}

}  // namespace
}  // namespace tarvine::corvel
