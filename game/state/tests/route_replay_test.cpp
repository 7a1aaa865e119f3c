// A whole walk through the demo game, as a player meets it, replayed in this process on the real
// modal loop: the game's own main function with the demo data, SDL's dummy drivers, the display
// opened on the "software" driver (its window then drawn into a bitmap of the test's own), key
// events pushed into SDL's queue for the game's own input poll, and a clock that moves one step
// of the loop per frame shown, so that every run draws the same frames.
//
// Each frame shown is hashed and compared in order with route_frames.txt, which names the route
// step each frame belongs to: the first frame that differs fails the test with its number and
// step, and is kept as a picture. Golden pictures at the route's key points, and the facts of
// each step (rooms, the heroine's cell, her gold and key, the saved file, the opened door), say
// what broke. After a wanted change, the failure names the directory where the redrawn pictures
// and the new route_frames.txt were kept: look at them, then copy them over the fixtures.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/gfx/display.hpp"
#include "game/items/inventory.hpp"
#include "game/items/item_table.hpp"
#include "game/state/game_main.hpp"
#include "game/state/tests/saved_game_play.hpp"
#include "game/ui/font.hpp"
#include "game/ui/tests/demo_data.hpp"
#include "game/ui/tests/loop_test_support.hpp"
#include "game/world/effects/corpse.hpp"
#include "game/world/entities/game.hpp"
#include "game/world/monsters/monster.hpp"
#include "game/world/play/world_kinds.hpp"
#include "tarvine/app/run_main.hpp"
#include "tarvine/glimmora/bitmap.hpp"
#include "tarvine/glimmora/display.hpp"
#include "tarvine/glimmora/render_context.hpp"
#include "tarvine/libs/sdl/sdl_event.hpp"
#include "tarvine/libs/sdl/sdl_key_codes.hpp"
#include "tarvine/testing/golden_picture.hpp"
#include "tarvine/testing/picture.hpp"
#include "tarvine/testing/temp_dir.hpp"
#include "tarvine/testing/test_support.hpp"

namespace tarvine::corvel {
namespace {

using testing::step_events;

constexpr std::int32_t route_jump_key = 'z';
constexpr std::int32_t route_fire_key = 'x';

// The loop runs one step of 20 ms between two frames.
constexpr std::uint64_t route_step_ms = 20;

// A part of the route: the key events of each of its ticks, and what holds once they are done.
struct route_step {
    std::string name;
    std::vector<step_events> ticks;
    // Compared with the golden picture route_NAME.png at the step's end; none when empty.
    std::string picture;
    std::function<void()> check;
};

// Ticks of the route's steps, built up one action after another.
class route_keys {
public:
    // `keys` held down together for `ticks` ticks, then let go.
    route_keys& hold(std::initializer_list<std::int32_t> keys, int ticks) {
        step_events down;
        step_events up;
        for (const std::int32_t k : keys) {
            down.push_back(testing::key_event(k, true));
            up.push_back(testing::key_event(k, false));
        }
        ticks_.push_back(down);
        idle(ticks - 1);
        ticks_.push_back(up);
        return *this;
    }
    route_keys& tap(std::int32_t key) { return hold({key}, 1); }
    route_keys& idle(int ticks) {
        ticks_.resize(ticks_.size() + static_cast<std::size_t>(ticks));
        return *this;
    }
    route_keys& type(const char* text) {
        sdl::event e;
        e.type = sdl::event_type::text_input;
        e.text = text;
        ticks_.push_back({e});
        return *this;
    }
    // In a menu that has slid in: down `count` times, then Return.
    route_keys& choose(int count) {
        for (int i = 0; i < count; ++i)
            tap(sdl::key_down);
        return tap(sdl::key_return);
    }
    std::vector<step_events> done() { return std::move(ticks_); }

private:
    std::vector<step_events> ticks_;
};

route_keys route() {
    return {};
}

// ---- what the checks read off the running game ----

game& route_game() {
    return the_game();
}

std::string route_level_name() {
    return route_game().current_level_name();
}

// The heroine's cell: her position in whole cells of 32 pixels.
std::pair<std::int32_t, std::int32_t> route_heroine_cell() {
    const entity_ref& heroine = route_game().get_player();
    if (!heroine)
        return {-1, -1};
    return {fine_to_pixel(heroine->x()) / 32, fine_to_pixel(heroine->y()) / 32};
}

std::int32_t route_carried(const char* item) {
    return route_game().get_inventory().count(item_index(item));
}

template <typename Kind>
int route_count_of() {
    int n = 0;
    for (const entity_ref& object : route_game().get_objects())
        if (dynamic_cast<const Kind*>(object.get()))
            ++n;
    return n;
}

// ---- frames ----

// The frame the display's window holds.
glimmora::bitmap route_window_frame() {
    return glimmora::display::get_current()->read_pixels();
}

// FNV-1a over the pixels as they are shown (opaque), two at a time, in four interleaved lanes
// that the processor can run side by side, then over the lanes.
std::uint64_t route_frame_hash(const glimmora::bitmap& frame) {
    constexpr std::uint64_t basis = 14695981039346656037ull;
    constexpr std::uint64_t prime = 1099511628211ull;
    constexpr std::uint64_t opaque = 0x00ffffff00ffffffull;
    std::uint64_t a = basis, b = basis, c = basis, d = basis;
    const std::int32_t quads = frame.size().x / 8;
    for (std::int32_t y = 0; y < frame.size().y; ++y) {
        const std::uint32_t* row = frame.row(y);
        for (std::int32_t i = 0; i < quads; ++i, row += 8) {
            a = (a ^ ((row[0] | std::uint64_t{row[1]} << 32) & opaque)) * prime;
            b = (b ^ ((row[2] | std::uint64_t{row[3]} << 32) & opaque)) * prime;
            c = (c ^ ((row[4] | std::uint64_t{row[5]} << 32) & opaque)) * prime;
            d = (d ^ ((row[6] | std::uint64_t{row[7]} << 32) & opaque)) * prime;
        }
    }
    std::uint64_t h = basis;
    for (const std::uint64_t lane : {a, b, c, d})
        h = (h ^ lane) * prime;
    return h;
}

std::string route_frame_line(std::size_t frame, const std::string& step, std::uint64_t hash) {
    char text[32];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return std::to_string(frame) + " " + step + " " + text;
}

std::vector<std::string> route_read_lines(const std::filesystem::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

const std::filesystem::path route_frames_fixture =
    std::filesystem::path(TARVINE_TEST_DATA_DIR) / "route_frames.txt";

// Follows the run frame by frame: which step each frame belongs to, its hash compared with the
// fixture's line, and each step's picture and checks at the step's end. From the first frame on,
// the game draws into a bitmap of the recorder's own as its whole window, blanked after each
// frame as the window is; the first frame is read back from the display's window.
class route_recorder {
public:
    route_recorder(const std::vector<route_step>& steps, const testing::fake_clock& clock)
        : steps_(steps),
          clock_(clock),
          expected_(route_read_lines(route_frames_fixture)),
          window_(640, 480) {
        std::size_t end = 0;
        for (const route_step& s : steps_) {
            end += s.ticks.size();
            step_ends_.push_back(end);
        }
        total_ticks_ = end;
    }

    // A frame is about to be shown; the batches of ticks queued so far tell the step.
    void frame() {
        const glimmora::bitmap first = lines_.empty() ? route_window_frame() : glimmora::bitmap();
        const glimmora::bitmap& shown = lines_.empty() ? first : window_;
        const std::size_t queued = total_ticks_ - clock_.script.size();
        while (step_ < steps_.size() && queued >= step_ends_[step_])
            finish_step(shown);
        const std::string& name = step_ < steps_.size() ? steps_[step_].name : "after the route";
        const std::string line = route_frame_line(lines_.size(), name, route_frame_hash(shown));
        if (!first_difference_ &&
            (lines_.size() >= expected_.size() || expected_[lines_.size()] != line)) {
            first_difference_ = lines_.size();
            kept_ = tarvine::testing::keep_picture("route_frame_" + std::to_string(lines_.size()),
                                                   tarvine::testing::picture_of(shown));
            ADD_FAILURE() << "frame " << lines_.size() << " of step \"" << name
                          << "\" differs: drawn \"" << line << "\", expected \""
                          << (lines_.size() < expected_.size() ? expected_[lines_.size()]
                                                               : "no more frames")
                          << "\"; the drawn frame is " << kept_;
        }
        lines_.push_back(line);
        display::set_contexts(glimmora::render_context(window_));
    }

    // After the run: every step reached its end, and no frame is missing. When a frame
    // differed, the frames' lines of this run are kept beside the pictures.
    void finish() {
        if (step_ < steps_.size())
            ADD_FAILURE() << "the run ended in step \"" << steps_[step_].name << "\"";
        if (!first_difference_ && lines_.size() != expected_.size()) {
            ADD_FAILURE() << "the route showed " << lines_.size() << " frames, " << expected_.size()
                          << " expected";
            first_difference_ = lines_.size();
            kept_ = tarvine::testing::keep_picture("route_frame_" + std::to_string(lines_.size()),
                                                   tarvine::testing::picture_of(window_));
        }
        if (first_difference_) {
            const std::filesystem::path drawn = kept_.parent_path() / "route_frames.txt";
            std::ofstream out(drawn);
            for (const std::string& line : lines_)
                out << line << '\n';
            ADD_FAILURE() << "the frames of this run are listed in " << drawn;
        }
    }

private:
    void finish_step(const glimmora::bitmap& shown) {
        const route_step& s = steps_[step_];
        SCOPED_TRACE("at the end of step \"" + s.name + "\"");
        if (!s.picture.empty())
            tarvine::testing::expect_picture(
                std::filesystem::path(TARVINE_TEST_DATA_DIR) / ("route_" + s.picture + ".png"),
                shown);
        if (s.check)
            s.check();
        ++step_;
    }

    const std::vector<route_step>& steps_;
    const testing::fake_clock& clock_;
    std::vector<std::string> expected_;
    std::vector<std::size_t> step_ends_;
    std::size_t total_ticks_ = 0;
    std::size_t step_ = 0;
    std::vector<std::string> lines_;
    std::optional<std::size_t> first_difference_;
    std::filesystem::path kept_;
    glimmora::bitmap window_;
};

// ---- the route ----

void route_expect_at(const char* level, std::int32_t cell_x, std::int32_t cell_y) {
    EXPECT_EQ(route_level_name(), level);
    EXPECT_EQ(route_heroine_cell(), std::make_pair(cell_x, cell_y));
}

// Her gold, old keys and fire magic.
void route_expect_carried(std::int32_t gold, std::int32_t keys, std::int32_t fire_magic) {
    EXPECT_EQ(route_carried("GOLD_COIN"), gold);
    EXPECT_EQ(route_carried("OLD_KEY"), keys);
    EXPECT_EQ(route_carried("FIRE_MAGIC"), fire_magic);
}

// From the title to the den behind the cellar, where she takes fire magic and gold and kills the
// toad; back out by a door and the cellar's edge to the shop for the old key, through the locked
// door it opens, saved and quit, and resumed from the title.
std::vector<route_step> route_steps(const std::filesystem::path& user_dir) {
    const std::filesystem::path saved = user_dir / "harrowmere" / "Wren.harrowmere_savegame";
    return {
        {"intro", route().tap(sdl::key_escape).idle(20).done(), "", {}},
        // The menu opens while Return is held and takes keys once it has slid in; each menu
        // after it slides in once the one before has slid out.
        {"title menu", route().hold({sdl::key_return}, 42).idle(2).done(), "", {}},
        {"play game", route().tap(sdl::key_return).idle(100).tap(sdl::key_return).done(), "", {}},
        {"name", route().idle(60).type("Wren").idle(2).tap(sdl::key_return).done(), "", {}},
        {"difficulty", route().idle(100).tap(sdl::key_return).done(), "", {}},
        {"chapter", route().idle(100).tap(sdl::key_return).idle(60).done(), "new_game",
         [] {
             route_expect_at("demo/street", 8, 11);
             route_expect_carried(0, 0, 0);
         }},
        {"across the street", route().hold({sdl::key_right}, 262).idle(10).done(), "",
         [] { route_expect_at("demo/cellar", 4, 11); }},
        {"into the den",
         route().hold({sdl::key_right}, 104).idle(10).tap(sdl::key_up).idle(60).done(), "den",
         [] {
             route_expect_at("demo/den", 2, 11);
             EXPECT_EQ(route_count_of<Monster>(), 1);
         }},
        {"fire magic", route().hold({sdl::key_right}, 30).idle(10).done(), "",
         [] {
             route_expect_carried(0, 0, 1);
             EXPECT_TRUE(route_game().get_inventory().equipped(item_index("FIRE_MAGIC")));
         }},
        {"onto the ledge",
         route()
             .hold({sdl::key_right, route_jump_key}, 20)
             .hold({sdl::key_right}, 10)
             .idle(30)
             .done(),
         "on_the_ledge",
         [] {
             route_expect_at("demo/den", 10, 9);
             route_expect_carried(50, 0, 1);
         }},
        {"off the ledge", route().hold({sdl::key_right}, 30).idle(30).done(), "",
         [] { route_expect_at("demo/den", 14, 11); }},
        // Fire charges while it is held and casts when let go: two flame darts.
        {"cast at the toad",
         route().hold({route_fire_key}, 20).idle(50).hold({route_fire_key}, 20).idle(80).done(),
         "corpse",
         [] {
             EXPECT_EQ(route_count_of<Monster>(), 0);
             EXPECT_EQ(route_count_of<Corpse>(), 1);
         }},
        {"back through the door",
         route().hold({sdl::key_left}, 96).idle(10).tap(sdl::key_up).idle(60).done(), "",
         [] { route_expect_at("demo/cellar", 17, 11); }},
        {"out by the cellar's edge", route().hold({sdl::key_left}, 150).idle(10).done(), "",
         [] { route_expect_at("demo/street", 35, 11); }},
        // Nothing she carries can be sold, so the shop opens its buy menu at once.
        {"into the shop",
         route().hold({sdl::key_left}, 216).idle(10).tap(sdl::key_up).idle(100).done(), "",
         [] { EXPECT_EQ(route_level_name(), "demo/shop"); }},
        // The key is the fifth item; the menu buys with the confirm key, Z.
        {"buy the key",
         route()
             .tap(sdl::key_right)
             .idle(2)
             .tap(sdl::key_right)
             .idle(2)
             .tap(sdl::key_right)
             .idle(2)
             .tap(sdl::key_right)
             .idle(2)
             .tap(route_jump_key)
             .idle(20)
             .done(),
         "shop_buy_menu", [] { route_expect_carried(10, 1, 1); }},
        {"out of the shop", route().tap(sdl::key_escape).idle(60).tap(sdl::key_up).idle(60).done(),
         "", [] { route_expect_at("demo/street", 8, 11); }},
        {"open the locked door",
         route().hold({sdl::key_right}, 128).idle(10).tap(sdl::key_up).idle(12).done(), "door_open",
         [] {
             route_expect_at("demo/street", 24, 11);
             EXPECT_TRUE(route_game().door_is_open(1));
         }},
        {"through the locked door", route().idle(60).done(), "",
         [] { route_expect_at("demo/cellar", 10, 11); }},
        // The first save of the game's file, at the change of room, is kept as ".bak".
        {"save and quit",
         route().tap(sdl::key_escape).idle(45).tap(sdl::key_return).idle(100).done(),
         "title_after_save",
         [saved] {
             EXPECT_FALSE(route_game().in_progress());
             EXPECT_TRUE(std::filesystem::is_regular_file(saved));
             EXPECT_TRUE(std::filesystem::is_regular_file(saved.string() + ".bak"));
         }},
        {"resume the saved game",
         route()
             .hold({sdl::key_return}, 42)
             .idle(2)
             .tap(sdl::key_return)
             .idle(100)
             .choose(1)
             .idle(100)
             .done(),
         "resumed",
         [] {
             route_expect_at("demo/cellar", 10, 11);
             route_expect_carried(10, 1, 1);
         }},
        {"save and quit again",
         route().tap(sdl::key_escape).idle(45).tap(sdl::key_return).idle(100).done(),
         "",
         {}},
        {"quit",
         route()
             .hold({sdl::key_return}, 42)
             .idle(2)
             .tap(sdl::key_up)
             .idle(10)
             .tap(sdl::key_return)
             .done(),
         "",
         {}},
    };
}

// Runs the game's main function along the steps in a child process with a scratch per-user
// directory; the frames' lines of the run.
void route_replay(const std::vector<route_step>& steps, const std::filesystem::path& user_dir) {
    std::filesystem::create_directories(user_dir / "harrowmere");
    std::ofstream(user_dir / "harrowmere" / "config")
        << "[display]\ndriver=software\ntarget=window\nscale=1\n\n";
    TARVINE_IN_CHILD_PROCESS({
        testing::fake_clock clock;
        for (const route_step& s : steps)
            clock.script.insert(clock.script.end(), s.ticks.begin(), s.ticks.end());
        // A route that stops short of its end is ended here.
        clock.deadline = clock.now + (clock.script.size() + 600) * route_step_ms;
        route_recorder recorder(steps, clock);
        display::set_frame_observer([&] {
            recorder.frame();
            clock.now += route_step_ms;
        });
        tarvine::testing::argv_array arguments({"harrowmere", "--config-dir=" + user_dir.string()});
        EXPECT_EQ(run_main(arguments.argc(), arguments.argv(), game_main), 0);
        display::set_frame_observer({});
        recorder.finish();
    });
}

TEST(RouteReplay, TheWholeRouteShowsTheSameFrames) {
    testing::mount_demo_data();
    const tarvine::testing::temp_dir dir;
    route_replay(route_steps(dir.path()), dir.path());
    // The game's own saves along the route (the last, the one before it, and the snapshot in
    // each) load as they were written.
    const std::filesystem::path saved = dir.path() / "harrowmere" / "Wren.harrowmere_savegame";
    TARVINE_IN_CHILD_PROCESS({
        register_world_kinds();
        const testing::unattended_world services(the_game());
        default_font_name = "VeraSeBd.ttf";
        for (const std::filesystem::path& file :
             {saved, std::filesystem::path(saved.string() + ".bak")})
            EXPECT_EQ(testing::saved_again_differs(the_game(), tarvine::testing::slurp(file)), "")
                << file;
        the_game().end_game();
    });
}

}  // namespace
}  // namespace tarvine::corvel
