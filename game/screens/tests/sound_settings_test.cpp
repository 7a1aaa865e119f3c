/*
 * Checks the sound settings window against the sound layer, the music stream and the settings file
 * together. The table test drives ConfigMenuInteraction directly, one key at a time, and compares
 * the whole state after each; another test runs the window through the modal loop, and the last
 * compares its picture. Each case runs inside run_with_fake_clock, so settings and sound state do
 * not pass from one to the next. Where music is played, mount_music comes first, outside that
 * call, and start_sound then writes the settings before the sound layer starts.
 */
#include "game/screens/sound_settings.hpp"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "game/config/config.hpp"
#include "game/input/input.hpp"
#include "game/screens/tests/screen_script.hpp"
#include "game/sound/sound.hpp"
#include "game/ui/tests/font_fixtures.hpp"
#include "game/ui/tests/loop_test_support.hpp"
#include "game/ui/tests/picture_check.hpp"
#include "tarvine/app/user_data.hpp"
#include "tarvine/audio/tests/fixtures.hpp"
#include "tarvine/fs/compound_archive.hpp"
#include "tarvine/fs/node.hpp"
#include "tarvine/libs/sdl/sdl_event.hpp"
#include "tarvine/libs/sdl/sdl_key_codes.hpp"
#include "tarvine/testing/log_capture.hpp"
#include "tarvine/testing/scoped_environment.hpp"
#include "tarvine/testing/temp_dir.hpp"

namespace tarvine::corvel {
namespace {

using tarvine::testing::spill;
using testing::config_file_text;
using testing::fake_clock;
using testing::key_event;
using testing::press;
using testing::release;
using testing::run_with_fake_clock;

// The game's music, mounted once per process: "main" a module that plays, "bad" bytes the
// module loader rejects. Any other piece is missing.
void mount_music() {
    // The directory is a member, so it is made before the constructor's body writes into it and
    // stays as long as the archive mounted from it is needed.
    struct mounted {
        mounted() {
            spill(dir / "music" / "main.it", audio::testing::tiny_it_module());
            spill(dir / "music" / "bad.it", "not a module");
            fs::global_compound_archive().add_dir_archive(dir.str());
        }
        tarvine::testing::temp_dir dir;
    };
    // A local static: the first call mounts the music, and a later call from another test in the
    // same process does nothing.
    static const mounted music;
}

// In the child of run_with_fake_clock: the "audio" settings as given (absent ones left out)
// in a settings file, the sound layer started on them, and `current` made the current music.
void start_sound(const std::optional<std::string>& effects, const std::optional<std::string>& music,
                 const char* current) {
    std::string config;
    // The section line is written only when it has an entry, so with both settings absent the file
    // is empty. With effects "off" and music "on" it reads "[audio]", "effects=off", "music=on",
    // without the blank line that the stored texts in the table end in.
    if (effects || music)
        config = "[audio]\n";
    if (effects)
        config += "effects=" + *effects + "\n";
    if (music)
        config += "music=" + *music + "\n";
    spill(native_user_data_dir() / "config", config);
    init_sound();
    // Called even when music is off: nothing sounds then, but the piece becomes the one that
    // switching music on will try to play.
    if (current)
        play_music(get_music(current));
}

// The texts logged at level 4.
std::vector<std::string> logged_errors(const log_capture& capture) {
    std::vector<std::string> errors;
    for (const auto& line : capture.lines())
        if (line.level == 4)
            errors.push_back(line.text);
    return errors;
}

// One step of the menu: the key pressed (0: none), released again before the next step, and
// what is true after it.
enum class music_state {
    silent,     // no music stream
    same,       // the stream of before the step, playing on
    restarted,  // a new stream, playing
};
struct sound_settings_step {
    std::int32_t key;
    // What update() returns for the press: 0 while the window stays open, -1 when it is cancelled.
    int result;
    bool effects;
    bool music;
    // In the table this is true exactly when effects or music is on, even if no stream plays, as
    // with a missing piece.
    bool device_open;
    music_state stream;
    // Compared as exact text. A setting that was absent and never switched stays absent: the first
    // row stores only "effects".
    const char* config;  // the settings file read back
};

TEST(SoundSettings, ChoicesSwitchApplyAndStoreEachSetting) {
    // SDL's dummy driver lets the device open on a machine without sound hardware. It is set
    // before the child starts, which takes over the environment.
    const tarvine::testing::scoped_environment dummy_audio("SDL_AUDIODRIVER", "dummy");
    mount_music();
    const std::optional<std::string> on = "on";
    const std::optional<std::string> off = "off";
    // Not the same as "off": the setting is left out of the file, and the rows that use it expect
    // it to count as on.
    const std::optional<std::string> absent;
    using enum music_state;
    struct row {
        const char* name;
        std::optional<std::string> effects;
        std::optional<std::string> music;
        const char* current;
        std::vector<sound_settings_step> steps;
        std::vector<std::string> errors;  // logged at level 4
    };
    const char* const effects_off_music_on = "[audio]\neffects=off\nmusic=on\n\n";
    const char* const effects_off_music_off = "[audio]\neffects=off\nmusic=off\n\n";
    // The window opens on the effects line, so return alone switches effects. One key down or one
    // key up both reach the music line, because the selection wraps around the two lines.
    const row rows[] = {
        {"both on: effects off leaves the music playing; twice restores and writes again",
         absent,
         absent,
         "main",
         {{sdl::key_return, 0, false, true, true, same, "[audio]\neffects=off\n\n"},
          {sdl::key_return, 0, true, true, true, same, "[audio]\neffects=on\n\n"}},
         {}},
        {"effects off: music off closes the device, on again opens it and restarts the piece",
         off,
         on,
         "main",
         {{sdl::key_down, 0, false, true, true, same, effects_off_music_on},
          {sdl::key_return, 0, false, false, false, silent, effects_off_music_off},
          {sdl::key_return, 0, false, true, true, restarted, effects_off_music_on}},
         {}},
        {"both on: music off and on plays the current piece again from the start",
         on,
         on,
         "main",
         {{sdl::key_up, 0, true, true, true, same, "[audio]\neffects=on\nmusic=on\n\n"},
          {sdl::key_return, 0, true, false, true, silent, "[audio]\neffects=on\nmusic=off\n\n"},
          {sdl::key_return, 0, true, true, true, restarted, "[audio]\neffects=on\nmusic=on\n\n"}},
         {}},
        {"both off: effects on opens the device, off again closes it",
         off,
         off,
         nullptr,
         {{sdl::key_return, 0, true, false, true, silent, "[audio]\neffects=on\nmusic=off\n\n"},
          {sdl::key_return, 0, false, false, false, silent, effects_off_music_off}},
         {}},
        {"both off: music on without a current piece opens the device and plays nothing",
         off,
         off,
         nullptr,
         {{sdl::key_down, 0, false, false, false, silent, effects_off_music_off},
          {sdl::key_return, 0, false, true, true, silent, effects_off_music_on}},
         {}},
        {"cancel leaves without a change",
         absent,
         absent,
         "main",
         {{sdl::key_escape, -1, true, true, true, same, ""}},
         {}},
        {"a missing piece is logged, the window stays open and \"on\" is stored",
         off,
         off,
         "missing",
         {{sdl::key_down, 0, false, false, false, silent, effects_off_music_off},
          {sdl::key_return, 0, false, true, true, silent, effects_off_music_on},
          {sdl::key_return, 0, false, false, false, silent, effects_off_music_off},
          {sdl::key_return, 0, false, true, true, silent, effects_off_music_on}},
         {"Unable to play music 'missing': file not found: music/missing.it",
          "Unable to play music 'missing': file not found: music/missing.it"}},
        {"a piece the loader rejects: the same",
         on,
         off,
         "bad",
         {{sdl::key_down, 0, true, false, true, silent, "[audio]\neffects=on\nmusic=off\n\n"},
          {sdl::key_return, 0, true, true, true, silent, "[audio]\neffects=on\nmusic=on\n\n"}},
         {"Unable to play music 'bad': Damaged sound file 'music/bad.it': error loading file"}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        run_with_fake_clock([&](fake_clock&) {
            start_sound(r.effects, r.music, r.current);
            ConfigMenuInteraction content;
            // Started after start_sound, so that only what the steps log is counted. In the row
            // with the missing piece music is switched on twice, which gives two errors; switching
            // it off adds none.
            log_capture capture;
            for (std::size_t i = 0; i < r.steps.size(); ++i) {
                const sound_settings_step& s = r.steps[i];
                SCOPED_TRACE("step " + std::to_string(i));
                // Read before the key is pushed, as the reference for telling whether the step
                // kept the stream.
                const audio::stream_ptr before = music_stream();
                if (s.key != 0)
                    sdl::push_event(key_event(s.key, true));
                poll_input(nullptr, false);
                EXPECT_EQ(content.update(), s.result);
                // The release has to be polled before the next step, so that the same key counts
                // as a new press there: the first row presses return twice to switch effects off
                // and on again.
                if (s.key != 0)
                    sdl::push_event(key_event(s.key, false));
                poll_input(nullptr, false);

                EXPECT_EQ(effects_enabled(), s.effects);
                EXPECT_EQ(music_enabled(), s.music);
                EXPECT_EQ(sound_device_open(), s.device_open);
                const audio::stream_ptr now = music_stream();
                switch (s.stream) {
                    case silent:
                        EXPECT_EQ(now, nullptr);
                        break;
                    case same:
                        // Two null streams would pass as equal, so the null check after it is
                        // needed. As an ASSERT it also leaves the child's body before is_playing()
                        // is called on nothing.
                        EXPECT_EQ(now, before);
                        ASSERT_NE(now, nullptr);
                        EXPECT_TRUE(now->is_playing());
                        break;
                    case restarted:
                        ASSERT_NE(now, nullptr);
                        // In both rows that expect a restart, the step before stopped the music,
                        // so `before` is null and the stream has to be a new one.
                        EXPECT_NE(now, before);
                        EXPECT_TRUE(now->is_playing());
                        break;
                }
                // Read while the window is still open: a choice is stored at once, not when the
                // window closes.
                EXPECT_EQ(config_file_text(), s.config);
                // The lines show the settings, the selection where it was.
                const std::string lines[] = {
                    std::string("Sound effects: ") + (s.effects ? "on" : "off"),
                    std::string("Music: ") + (s.music ? "on" : "off")};
                // Taken from the window itself, so the drawings compare the texts of the lines.
                // That the selection is right shows in which setting the next return switches.
                const int selected = content.get_menu().selected();
                EXPECT_EQ(
                    testing::compare_drawings([&] { content.draw(20, 30); },
                                              [&] {
                                                  menu({lines[0], lines[1]}, selected).draw(20, 30);
                                              }),
                    "");
            }
            EXPECT_EQ(logged_errors(capture), r.errors);
            shutdown_sound();
        });
    }
}

// Through the modal loop: the window slides in, music is switched on while its piece is
// missing, and the window stays until it is cancelled; the game goes on.
TEST(SoundSettings, AMissingPieceKeepsTheWindowOpenUntilCancelled) {
    const tarvine::testing::scoped_environment dummy_audio("SDL_AUDIODRIVER", "dummy");
    mount_music();
    run_with_fake_clock([](fake_clock& clock) {
        start_sound("on", "off", "missing");
        // The fake clock stands still unless it is told to advance, and the window needs time to
        // pass to slide in.
        clock.advance_per_read = 3;
        // Forty steps without an event come before the first key, so that the keys meet a window
        // at rest.
        clock.script = std::deque<testing::step_events>(40);  // sliding in
        // Down selects the music line, return switches it on, escape cancels. Escape needs no
        // release, since the press already ends the window.
        for (const auto& s : {press(sdl::key_down), release(sdl::key_down), press(sdl::key_return),
                              release(sdl::key_return), press(sdl::key_escape)})
            clock.script.push_back(s);
        log_capture capture;
        run_sound_settings();
        EXPECT_TRUE(interaction_stack().empty());
        // An empty script shows that the window outlived the failed start of the music: had it
        // closed on return, the release and the escape would still be waiting.
        EXPECT_TRUE(clock.script.empty());
        EXPECT_TRUE(music_enabled());
        EXPECT_TRUE(sound_device_open());
        // Parsed rather than compared as text, so only the "audio" section matters here.
        EXPECT_EQ(parse_config_text(config_file_text())["audio"],
                  (config_section{{"effects", "on"}, {"music", "on"}}));
        EXPECT_EQ(logged_errors(capture),
                  std::vector<std::string>{
                      "Unable to play music 'missing': file not found: music/missing.it"});
        shutdown_sound();
    });
}

// At its resting place over a black screen, with effects off and the music line selected. The
// clock stands still, so the pointer shows its first frame.
TEST(SoundSettings, MenuPicture) {
    // Drawn with the window fixtures' border tiles, which the demo data that other tests of this
    // program mount would hide: in a fresh process of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const tarvine::testing::scoped_environment dummy_audio("SDL_AUDIODRIVER", "dummy");
    run_with_fake_clock([](fake_clock&) {
        // Set directly, without a settings file or a current piece: the picture depends on the two
        // switches alone. One off and one on also makes the two lines differ.
        set_effects_enabled(false);
        set_music_enabled(true);
        testing::canvas_target target;
        ConfigMenuInteraction content;
        sdl::push_event(key_event(sdl::key_down, true));
        poll_input(nullptr, false);
        // A single update moves the selection to the music line; the key is never released, as no
        // further step follows.
        content.update();
        WindowInteractionImpl(content, 320, 48, 160, 216).draw();
        testing::expect_picture("sound_settings", target.bitmap());
    });
}

}  // namespace
}  // namespace tarvine::corvel
