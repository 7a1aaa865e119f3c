#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/config/config.hpp"
#include "game/config/tests/scratch_config.hpp"
#include "game/gfx/display.hpp"
#include "tarvine/app/user_data.hpp"
#include "tarvine/glimmora/display_settings.hpp"
#include "tarvine/libs/sdl/sdl_testing.hpp"
#include "tarvine/testing/log_capture.hpp"
#include "tarvine/testing/test_support.hpp"

namespace tarvine::corvel::display {
namespace {

using glimmora::display_settings;
using glimmora::point;

// Settings the section may or may not change: an odd size, a driver of the caller's.
display_settings callers_settings() {
    display_settings s(1000, 700);
    s.driver = "callers";
    s.fullscreen = false;
    return s;
}

display_settings loaded(const std::string& section_text) {
    testing::scratch_config config;
    config.put("[display]\n" + section_text);
    display_settings s = callers_settings();
    load_settings(s, *config.store());
    return s;
}

// The desktop's usable size as the SDL layer reports it while this lives.
class stated_desktop {
public:
    stated_desktop(int width, int height) { sdl::state_usable_size(std::pair{width, height}); }
    ~stated_desktop() { sdl::state_usable_size(std::nullopt); }
    stated_desktop(const stated_desktop&) = delete;
    stated_desktop& operator=(const stated_desktop&) = delete;
};

TEST(DisplaySettings, Scale) {
    const stated_desktop desktop(2560, 1920);
    const struct {
        std::optional<std::string> value;
        point size;
    } cases[] = {
        {"2", {1280, 960}},           {"+3", {1920, 1440}},        {"0", {640, 480}},
        {"-3", {640, 480}},           {"7", {2560, 1920}},         {" 2", {1000, 700}},
        {"2x", {1000, 700}},          {"", {1000, 700}},           {"99999999999", {1000, 700}},
        {"2147483647", {2560, 1920}}, {std::nullopt, {1000, 700}},
    };
    for (const auto& c : cases) {
        const display_settings s = loaded(c.value ? "scale=" + *c.value + "\n" : "");
        EXPECT_EQ(s.size(), c.size) << c.value.value_or("absent");
        EXPECT_EQ(s.min_size(), c.size);
        EXPECT_EQ(s.max_size(), c.size);
    }
}

// A stored scale whose window does not fit the desktop's usable area (a smaller screen than the
// one it was chosen on, a hand-edited file) takes the largest that fits, and says so once.
TEST(DisplaySettings, StoredScaleFitsTheDesktop) {
    const struct {
        point usable;
        std::string value;
        point size;
        bool logged;
    } cases[] = {
        {{1024, 768}, "2", {640, 480}, true},
        {{1024, 768}, "999999", {640, 480}, true},
        {{1920, 1080}, "999999", {1280, 960}, true},
        {{1920, 1440}, "3", {1920, 1440}, false},
        {{1919, 1440}, "3", {1280, 960}, true},
        {{1920, 1439}, "3", {1280, 960}, true},
        {{4000, 3000}, "7", {2560, 1920}, true},
        // Not even the canvas fits: the smallest window is all there is.
        {{600, 400}, "1", {640, 480}, false},
        {{600, 400}, "0", {640, 480}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value + " on " + std::to_string(c.usable.x) + "x" +
                     std::to_string(c.usable.y));
        const stated_desktop desktop(c.usable.x, c.usable.y);
        const log_capture log;
        EXPECT_EQ(loaded("scale=" + c.value + "\n").size(), c.size);
        EXPECT_EQ(log.texts_from(3).size(), c.logged ? 1U : 0U);
    }
    const stated_desktop desktop(1024, 768);
    const log_capture log;
    loaded("scale=999999\n");
    EXPECT_EQ(log.texts_from(3),
              std::vector<std::string>{
                  "Display setting scale=999999 changed to 1 (640x480), the largest window "
                  "that fits the desktop's usable area of 1024x768"});
}

TEST(DisplaySettings, Target) {
    const struct {
        std::optional<std::string> value;
        bool fullscreen;
    } cases[] = {
        {"window", false}, {"Window", true}, {"full screen", true},
        {"window ", true}, {"", true},       {std::nullopt, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(loaded(c.value ? "target=" + *c.value + "\n" : "").fullscreen, c.fullscreen)
            << c.value.value_or("absent");
}

TEST(DisplaySettings, Driver) {
    const struct {
        std::string section;
        std::string driver;
    } cases[] = {
        {"driver=software\n", "software"},
        {"driver=software\nopen_gl=on\n", "software"},
        {"driver=\nopen_gl=on\n", "opengl3"},
        {"open_gl=off\n", "sdl"},
        {"open_gl=On\n", "sdl"},
        {"driver=\nopen_gl=\n", "callers"},
        {"", "callers"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(loaded(c.section).driver, c.driver) << c.section;
}

TEST(DisplaySettings, SavedSettingsLoadBackTheSame) {
    const stated_desktop desktop(1920, 1080);
    display_settings windowed(1280, 960);
    windowed.driver = "software";
    windowed.fullscreen = false;
    display_settings full(640, 480);
    full.driver = "opengl3";
    full.fullscreen = true;
    const struct {
        display_settings settings;
        std::string file;
    } cases[] = {
        {windowed, "[display]\ndriver=software\nscale=2\ntarget=window\n\n"},
        {full, "[display]\ndriver=opengl3\nscale=1\ntarget=full screen\n\n"},
    };
    for (const auto& c : cases) {
        testing::scratch_config config;
        const auto store = config.store();
        store->table();  // the first lookup writes the file it does not find
        config.clear_log();
        save_settings(c.settings, *store);
        EXPECT_EQ(config.on_disk(), c.file);
        // Each key rewrites the file; a rewrite still waiting for the disk gives way to the next.
        const int writes = config.writes();
        EXPECT_TRUE(writes >= 1 && writes <= 3) << writes << " writes";
        display_settings back(320, 200);
        back.driver = "other";
        back.fullscreen = !c.settings.fullscreen;
        load_settings(back, *store);
        EXPECT_EQ(back, c.settings);
    }
}

// The game's own store: the per-user directory is set once per process, so in a child.
TEST(DisplaySettings, GameStoreIsThePerUserFile) {
    testing::temp_dir dir;
    TARVINE_IN_CHILD_PROCESS({
        set_user_data_dir(dir.path());
        const stated_desktop desktop(1920, 1440);
        testing::spill(dir / "config", "[display]\nscale=3\ntarget=window\n");
        display_settings s(640, 480);
        load_settings(s);
        EXPECT_EQ(s.size(), (point{1920, 1440}));
        EXPECT_FALSE(s.fullscreen);
        s.fullscreen = true;
        save_settings(s);
        fs::flush_all();
        EXPECT_EQ(testing::slurp(dir / "config"),
                  "[display]\ndriver=opengl3\nscale=3\ntarget=full screen\n\n");
    });
}

TEST(CanvasPlacement, LargestFactorThatFitsCentred) {
    const struct {
        point size;
        canvas_placement placement;
    } cases[] = {
        {{640, 480}, {1, 1, {0, 0}}},
        {{1600, 900}, {1, 1, {480, 210}}},
        {{1920, 1080}, {2, 1, {320, 60}}},
        {{1280, 960}, {2, 1, {0, 0}}},
        {{2560, 1440}, {3, 1, {320, 0}}},
        {{1024, 768}, {1, 1, {192, 144}}},
        // Smaller than the canvas: the whole picture, made smaller by the side that runs out
        // first, offsets rounded down.
        {{600, 400}, {5, 6, {33, 0}}},
        {{533, 400}, {533, 640, {0, 0}}},
        {{639, 479}, {479, 480, {0, 0}}},
        {{320, 480}, {1, 2, {0, 120}}},
        {{640, 240}, {1, 2, {160, 0}}},
        {{0, 0}, {1, 1, {-320, -240}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(place_canvas(c.size), c.placement) << c.size.x << " by " << c.size.y;
}

// A window that does not fit the desktop's usable area takes the largest size that does: a
// smaller whole scale, or below the canvas a size of its shape.
TEST(DisplaySettings, FittingWindowSize) {
    const struct {
        point usable;
        point wanted;
        point fitting;
    } cases[] = {
        {{1920, 1080}, {1280, 960}, {1280, 960}}, {{1920, 1000}, {1920, 1440}, {1280, 960}},
        {{1280, 900}, {1280, 960}, {640, 480}},   {{640, 480}, {640, 480}, {640, 480}},
        {{600, 400}, {640, 480}, {533, 400}},     {{600, 400}, {1280, 960}, {533, 400}},
        {{320, 460}, {640, 480}, {320, 240}},
    };
    for (const auto& c : cases) {
        const stated_desktop desktop(c.usable.x, c.usable.y);
        EXPECT_EQ(fitting_window_size(c.wanted), c.fitting)
            << c.wanted.x << " by " << c.wanted.y << " on " << c.usable.x << " by " << c.usable.y;
    }
}

}  // namespace
}  // namespace tarvine::corvel::display
