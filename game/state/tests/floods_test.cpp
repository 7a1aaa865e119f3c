// The log and the screen cannot be flooded by what data, saved games and scripts hand the game,
// tried as a modder's data would try them: a cutscene of a million unknown commands, a monster
// whose picture is missing drawn every frame, a monster that logs a huge text every tick, a mover
// in a direction that does not exist every tick, rooms whose monsters send the heroine on to
// each other every tick, and texts of megabytes for the overlay, a cutscene, a story box and a
// speech bubble.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "game/gfx/tests/canvas_picture.hpp"
#include "game/ui/story_box.hpp"
#include "game/ui/text_block.hpp"
#include "game/world/entities/game.hpp"
#include "game/world/entities/speech_bubble.hpp"
#include "game/world/monsters/monster.hpp"
#include "game/world/story/play_cutscene.hpp"
#include "game/world/tests/box_entity.hpp"
#include "game/world/tests/game_run.hpp"
#include "tarvine/fs/compound_archive.hpp"
#include "tarvine/testing/fixed_log_clock.hpp"
#include "tarvine/testing/log_capture.hpp"
#include "tarvine/testing/temp_dir.hpp"

namespace tarvine::corvel {
namespace {

// Files of the test's own in a scratch directory, mounted after the demo data in the test's
// child.
class floods_files {
public:
    void write(const std::string& name, const std::string& text) const {
        std::filesystem::create_directories((dir_ / name).parent_path());
        std::ofstream(dir_ / name, std::ios::binary) << text;
    }
    void mount() const { fs::global_compound_archive().add_dir_archive(dir_.str()); }

private:
    const tarvine::testing::temp_dir dir_;
};

// The lines logged at `level` or above that begin with `start`.
std::size_t floods_lines(const log_capture& log, const std::string& start, int level = 4) {
    std::size_t n = 0;
    for (const std::string& text : log.texts_from(level))
        n += text.rfind(start, 0) == 0;
    return n;
}

// The running game in the benchmarks' hall, each tick drawn.
void in_the_hall(
    const floods_files& files,
    const std::function<void(testing::game_run&, const std::function<void()>&)>& body) {
    testing::in_running_game([&](testing::fake_clock&) {
        files.mount();
        testing::game_run run;
        tarvine::testing::canvas_target target;
        ASSERT_TRUE(run.runner().change_level("demo/bench_hall", 1));
        body(run, [&] {
            run.tick();
            run.frame().draw(run.frame().make_draw_context(256));
        });
    });
}

// One cutscene line after another that no command reads: each is logged until the line has been
// written a few times; the rest are counted in one line when the stretch ends.
TEST(Floods, ACutsceneOfAMillionUnknownCommandsLogsAFewLinesAndACount) {
    floods_files files;
    std::string scene;
    for (int i = 0; i < 1'000'000; ++i)
        scene += "dance\n";
    files.write("cutscenes/flood.txt", scene);
    testing::in_running_game([&](testing::fake_clock&) {
        files.mount();
        const log_capture log;
        play_cutscene("flood", false);
        log_stretch_end();
        EXPECT_EQ(floods_lines(log, "unknown cutscene command 'dance'"),
                  static_cast<std::size_t>(log_repeats_written));
        EXPECT_EQ(floods_lines(log, "... and "), 1u);
        EXPECT_EQ(floods_lines(log, "... and " + std::to_string(1'000'000 - log_repeats_written) +
                                        " more like this: unknown cutscene command 'dance'"),
                  1u);
        EXPECT_LT(log.texts().size(), 40u) << "the cutscene flooded the log";
    });
}

// A monster whose tile set the data lacks cannot be drawn: said a few times, not every frame; a
// monster that logs a text of 64 kilobytes every tick is cut to a few kilobytes a time; a mover
// in a direction that does not exist is told so a few times.
TEST(Floods, WhatRepeatsEveryFrameOrTickIsLoggedAFewTimes) {
    floods_files files;
    files.write("monsters/unseen.txt", "appearance nowhere 0 0 0\n");
    files.write("monsters/talker.txt",
                "on init:\n    s = \"talk\"\n    l = [0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0]\n"
                "    for x in l:\n        s = s + s\n    aux0 = s\n"
                "on update:\n    log(aux0)\n");
    in_the_hall(files, [](testing::game_run& run, const std::function<void()>& tick) {
        const log_capture log;
        run.state().add_object(create_monster(200, 300, "unseen", 0));
        run.state().add_object(create_monster(300, 300, "talker", 0));
        // As a saved beam turned to a direction of its own would move.
        struct astray final : testing::box_entity {
            astray() : box_entity(400, 100) {}
            void update() override { move(99, 8); }
        };
        run.state().add_object(new astray);
        for (int i = 0; i < 100; ++i)
            tick();
        EXPECT_EQ(floods_lines(log, "Exception in "), static_cast<std::size_t>(log_repeats_written))
            << "the monster without a picture was logged every frame";
        EXPECT_EQ(floods_lines(log, "Invalid dir: 99"),
                  static_cast<std::size_t>(log_repeats_written));
        std::size_t talk = 0;
        for (const std::string& text : log.texts_from(2))
            if (text.rfind("talktalk", 0) == 0) {
                ++talk;
                EXPECT_EQ(text.size(), log_text_bytes + 3) << "a huge text was logged whole";
            }
        EXPECT_EQ(talk, static_cast<std::size_t>(log_repeats_written));
    });
}

// Two rooms, each of which makes a monster that sends the heroine on to the other room, and
// fails, every tick: a level entered each tick. The failures are written a few times in the log's
// stretch and counted, not written afresh in each of the hundreds of levels entered. 600 ticks,
// the log's clock moving on as the game's seconds pass: two stretches.
TEST(Floods, LevelsChangedEveryTickDoNotWriteTheirRepeatsAfreshEachTime) {
    floods_files files;
    std::string area = "name \"Flip\"\n";
    for (const auto& [room, next] : {std::pair{"a", "b"}, std::pair{"b", "a"}}) {
        area += std::string("\nroom ") + room +
                ":\n    layer demo_bench_hall primary\n    entry 1 right\n    on entry:\n"
                "        create_monster(300, 300, \"sender_" +
                room + "\")\n";
        files.write(std::string("monsters/sender_") + room + ".txt",
                    std::string("appearance warden 0 -4 0\n\non update:\n    enter_level(\"flip/") +
                        next + "\", 1)\n    v = 0\n    v.die()\n");
    }
    files.write("areas/flip.txt", area);
    in_the_hall(files, [](testing::game_run& run, const std::function<void()>& tick) {
        tarvine::testing::moved_log_clock clock;
        const log_capture log;
        // Alive: a dead heroine's change of level waits for "Try again".
        run.state().points().mhp = run.state().points().hp = 10;
        ASSERT_TRUE(run.runner().change_level("flip/a", 1));
        const int ticks = 600;
        std::size_t levels = 0;
        for (int i = 1; i <= ticks; ++i) {
            const std::string before = run.state().current_level_name();
            tick();
            levels += run.state().current_level_name() != before;
            if (i % 50 == 0)
                clock.advance(1);
        }
        log_stretch_end();
        EXPECT_GE(levels, std::size_t{ticks - 10}) << "the level did not change every tick";
        std::size_t failures = 0;
        for (const std::string& text : log.texts_from(2))
            failures += text.find("monster 'sender_") != std::string::npos;
        // Each room's monster's failure, written a few times and counted in each stretch.
        EXPECT_LE(failures, std::size_t{2 * 2 * (log_repeats_written + 1)})
            << "the levels entered wrote " << failures << " lines of their monsters' failures";
        EXPECT_GE(failures, std::size_t{2 * log_repeats_written});
    });
}

// Texts of megabytes, as data, a saved game or a script could set them: each is cut to what can
// be shown, with a line saying so, and laid out no further down than the canvas goes.
TEST(Floods, TextsOfMegabytesAreCutToWhatShows) {
    floods_files files;
    files.write("cutscenes/long.txt", "set_text [" + std::string(10 << 20, 'w') + "]\nadvance 2\n");
    in_the_hall(files, [](testing::game_run& run, const std::function<void()>& tick) {
        const log_capture log;
        std::string words;
        while (words.size() < (16u << 20))
            words += "word ";
        run.state().set_overlay_text(words, 100);
        ASSERT_TRUE(run.state().overlay_block());
        EXPECT_LE(run.state().overlay_block()->height(), canvas_height);
        EXPECT_LE(run.state().overlay_text().size(), max_shown_text);
        tick();

        const speech_bubble bubble(nullptr, 0, 0, words.substr(0, 5 << 20), 0xffffff, false,
                                   nullptr, 0, {});
        EXPECT_LE(bubble.layout().height(), canvas_height);
        EXPECT_LE(bubble.layout().char_count(), static_cast<int>(max_shown_text));

        const StoryBox box(words.substr(0, 5 << 20), 0x00ff00, 0, nullptr);
        EXPECT_LE(box.height(), canvas_height);

        play_cutscene("long", false);
        EXPECT_EQ(log.texts_from(4),
                  (std::vector<std::string>{
                      "The overlay text of " + std::to_string(words.size()) +
                          " bytes is shown cut to its first 4096: " + log_quote(words, 64),
                      "A speech bubble's text of 5242880 bytes is shown cut to its first 4096: " +
                          log_quote(words, 64),
                      "A story box's text of 5242880 bytes is shown cut to its first 4096: " +
                          log_quote(words, 64),
                      "A cutscene's text of 10485760 bytes is shown cut to its first 4096: " +
                          log_quote(std::string(64, 'w') + "w", 64)}));
    });
}

}  // namespace
}  // namespace tarvine::corvel
