#include "game/sound/sound.hpp"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <boost/weak_ptr.hpp>

#include "tarvine/app/user_data.hpp"
#include "tarvine/audio/loader.hpp"
#include "tarvine/audio/sample_clip.hpp"
#include "tarvine/audio/tests/fixtures.hpp"
#include "tarvine/core/error.hpp"
#include "tarvine/fs/compound_archive.hpp"
#include "tarvine/fs/node.hpp"
#include "tarvine/testing/expect_error.hpp"
#include "tarvine/testing/log_capture.hpp"
#include "tarvine/testing/poll.hpp"
#include "tarvine/testing/scoped_environment.hpp"
#include "tarvine/testing/temp_dir.hpp"
#include "tarvine/testing/test_support.hpp"

namespace tarvine::corvel {
namespace {

using tarvine::testing::spill;
using tarvine::testing::temp_dir;

const std::string& step_opus() {
    static const std::string bytes = audio::testing::make_opus("synth 0.5 sine 440 vol 0.5");
    return bytes;
}

// The game's data (music/main.it, sounds/step.opus) in a scratch directory mounted in the
// global compound archive, and its settings, with "audio" as given. Every test runs in a
// child: the archive, the settings and the sound layer are process-wide.
class SoundFrontEnd : public ::testing::Test {
protected:
    void SetUp() override {
        environment_.set("SDL_AUDIODRIVER", "dummy");
        step_opus();  // made before any child starts
    }

    void start(const std::optional<std::string>& effects, const std::optional<std::string>& music) {
        set_user_data_dir(dir_ / "user");
        std::string config = "[audio]\n";
        if (effects)
            config += "effects=" + *effects + "\n";
        if (music)
            config += "music=" + *music + "\n";
        spill(dir_ / "user" / "config", config);
        spill(dir_ / "data" / "music" / "main.it", audio::testing::tiny_it_module());
        spill(dir_ / "data" / "music" / "rain.it", audio::testing::tiny_it_module());
        spill(dir_ / "data" / "sounds" / "step.opus", step_opus());
        fs::global_compound_archive().add_dir_archive((dir_ / "data").string());
        init_sound();
    }

    temp_dir dir_;
    tarvine::testing::scoped_environment environment_;
};

TEST_F(SoundFrontEnd, SettingsDecideWhatPlaysAndWhetherTheDeviceOpens) {
    const struct {
        std::optional<std::string> effects;
        std::optional<std::string> music;
        bool effects_on;
        bool music_on;
    } cases[] = {
        {std::nullopt, std::nullopt, true, true},
        {"off", "on", false, true},
        {"on", "off", true, false},
        {"OFF", "off ", true, true},
        {"", "of", true, true},
        {"off", "off", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.effects.value_or("(absent)") + " / " + c.music.value_or("(absent)"));
        TARVINE_IN_CHILD_PROCESS({
            start(c.effects, c.music);
            EXPECT_EQ(effects_enabled(), c.effects_on);
            EXPECT_EQ(music_enabled(), c.music_on);
            EXPECT_EQ(sound_device_open(), c.effects_on || c.music_on);

            // With music off the piece is still recorded, for the settings to start later.
            const sound_ptr main = get_music("main");
            play_music(main);
            EXPECT_EQ(current_music(), main);
            EXPECT_EQ(music_stream() != nullptr, c.music_on);
            get_sound("step")->play(255, 255);
            shutdown_sound();
        });
    }
}

TEST_F(SoundFrontEnd, CurrentMusicIsNotRestartedAndSwitchingDetachesTheOldStream) {
    TARVINE_IN_CHILD_PROCESS({
        start(std::nullopt, std::nullopt);
        const sound_ptr main = get_music("main");
        EXPECT_EQ(get_music("main"), main);
        EXPECT_EQ(get_music(""), nullptr);
        EXPECT_NE(get_sound("main"), main);
        EXPECT_TRUE(main->is_music());
        EXPECT_FALSE(get_sound("main")->is_music());

        play_music(main);
        const audio::stream_ptr first = music_stream();
        ASSERT_NE(first, nullptr);
        EXPECT_TRUE(first->is_playing());
        play_music(main);
        EXPECT_EQ(music_stream(), first);

        play_music(get_music("rain"));
        EXPECT_TRUE(first->is_finished());
        const audio::stream_ptr rain = music_stream();
        EXPECT_TRUE(rain->is_playing());

        stop_music();
        EXPECT_TRUE(rain->is_finished());
        EXPECT_EQ(music_stream(), nullptr);
        EXPECT_EQ(current_music(), nullptr);
        play_music(main);
        EXPECT_NE(music_stream(), first);

        // The empty pointer stops the music.
        play_music(nullptr);
        EXPECT_EQ(current_music(), nullptr);
        EXPECT_EQ(music_stream(), nullptr);

        // The settings menu's restart plays the current piece anew.
        play_music(main);
        const audio::stream_ptr before = music_stream();
        restart_music();
        EXPECT_TRUE(before->is_finished());
        EXPECT_TRUE(music_stream()->is_playing());
        silence_music();
        EXPECT_EQ(music_stream(), nullptr);
        EXPECT_EQ(current_music(), main);

        close_sound_device();
        EXPECT_FALSE(sound_device_open());
        main->play(255, 255);  // nothing: the device is closed
        EXPECT_EQ(music_stream(), nullptr);
        open_sound_device();
        EXPECT_TRUE(sound_device_open());
        const boost::weak_ptr<Sound> step = get_sound("step");
        shutdown_sound();
        EXPECT_FALSE(sound_device_open());
        // The caches go with the device: a later start reads the files again.
        EXPECT_NE(get_music("main"), main);
        EXPECT_TRUE(step.expired());
    });
}

TEST_F(SoundFrontEnd, AMissingPieceIsReadAgainAndABadEffectStaysSilent) {
    TARVINE_IN_CHILD_PROCESS({
        start(std::nullopt, std::nullopt);
        play_music(get_music("main"));
        const audio::stream_ptr main = music_stream();

        // A piece that fails to load leaves the old stream alone.
        EXPECT_THROW(get_music("later")->play(255, 255), file_not_found);
        EXPECT_EQ(music_stream(), main);
        EXPECT_TRUE(main->is_playing());
        spill(dir_ / "data" / "music" / "later.it", audio::testing::tiny_it_module());
        get_music("later")->play(255, 255);
        EXPECT_TRUE(main->is_finished());

        // A module the loader rejects starts nothing either; its bytes are kept, and the error
        // names the file.
        const audio::stream_ptr later = music_stream();
        spill(dir_ / "data" / "music" / "bad.it", "not a module");
        for (int i = 0; i < 2; ++i) {
            try {
                get_music("bad")->play(255, 255);
                ADD_FAILURE() << "a damaged module played";
            } catch (const std::exception& e) {
                EXPECT_NE(error_text(e).find("'music/bad.it'"), std::string::npos)
                    << "the error of a damaged module does not name its file: " << error_text(e);
            }
        }
        EXPECT_EQ(music_stream(), later);
        EXPECT_TRUE(later->is_playing());

        // Asked for as levels and cutscenes ask, a piece that cannot be played is silent and
        // logged once, however often it is asked for.
        {
            log_capture pieces;
            for (int i = 0; i < 2; ++i) {
                for (const char* name : {"nowhere", "bad"})
                    EXPECT_NO_THROW(play_music(get_music(name))) << name;
            }
            EXPECT_EQ(pieces.texts_from(4),
                      (std::vector<std::string>{
                          "Cannot play music 'nowhere': file not found: music/nowhere.it",
                          "Cannot play music 'bad': Damaged sound file 'music/bad.it': error "
                          "loading file"}));
            EXPECT_EQ(music_stream(), nullptr);
        }

        // A missing or damaged sound effect is no reason to end the game: it stays silent and
        // is logged once, whatever the number of plays. The empty name is no special case.
        spill(dir_ / "data" / "sounds" / "crack.opus", "not opus");
        log_capture effects;
        for (const char* name : {"boom", "", "crack", "boom", "crack"})
            EXPECT_NO_THROW(get_sound(name)->play(255, 255)) << name;
        // The decoder says why in a line of its own, once: the file is not read again.
        std::vector<std::string> logged = effects.texts_from(4);
        EXPECT_EQ(logged.size(), 4u) << ::testing::PrintToString(logged);
        std::erase_if(logged, [](const std::string& line) {
            return line.rfind("Cannot play sound", 0) != 0;
        });
        ASSERT_EQ(logged.size(), 3u) << ::testing::PrintToString(logged);
        EXPECT_EQ(logged[0],
                  "Cannot play sound 'sounds/boom.opus': file not found: sounds/boom.opus");
        EXPECT_EQ(logged[1].rfind("Cannot play sound 'sounds/.opus': ", 0), 0u) << logged[1];
        EXPECT_EQ(logged[2].rfind("Cannot play sound 'sounds/crack.opus': ", 0), 0u) << logged[2];

        log_capture capture;
        shutdown_sound();
        EXPECT_EQ(capture.texts(), (std::vector<std::string>{
                                       "Shutting down sound system...", "Closed sdl audio device.",
                                       "Sound system successfully shut down."}));
    });
}

// Through the disk driver with music off: the sound effect at (255, 0), and at volumes past
// the ends that clamp to the same, is its decoded samples on the left and silence on the right.
TEST_F(SoundFrontEnd, EffectPlaysItsDecodedSamplesOnTheLeftOnly) {
    const auto clip = audio::make_sample_clip(audio::load(step_opus(), "opus"));
    std::vector<std::int16_t> expected;
    for (std::size_t i = 0; i < static_cast<const audio::sample_clip&>(*clip).samples().size(); ++i)
        expected.push_back(i % 2 == 0 ? static_cast<const audio::sample_clip&>(*clip).samples()[i]
                                      : 0);
    std::size_t lead = 0;  // zeros before the first sound
    while (expected.at(lead) == 0)
        ++lead;

    for (const std::pair<int, int>& pan : {std::pair{255, 0}, std::pair{999, -40}}) {
        // Plain names rather than a structured binding: clang 14, which the naming check parses
        // with, cannot capture a binding in a lambda.
        const int left = pan.first;
        const int right = pan.second;
        SCOPED_TRACE(std::to_string(left) + ", " + std::to_string(right));
        TARVINE_IN_CHILD_PROCESS({
            // Paced in real time, and closed once the sound is in: the file stays small.
            const auto output = dir_ / "output.raw";
            setenv("SDL_AUDIODRIVER", "disk", 1);
            setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
            start("on", "off");
            ASSERT_TRUE(sound_device_open());
            get_sound("step")->play(left, right);

            std::ifstream in(output, std::ios::binary);
            std::vector<std::int16_t> got;
            std::optional<std::size_t> first;  // the first sample that is not 0
            const tarvine::testing::deadline limit;
            std::vector<std::int16_t> chunk(1 << 14);
            while (!first || got.size() < *first - lead + expected.size()) {
                // Also while silence keeps coming: a sound that never plays must not hold the
                // test for ever.
                ASSERT_FALSE(limit.passed())
                    << "the sound is not all in the first " << got.size() << " samples";
                in.read(reinterpret_cast<char*>(chunk.data()),
                        static_cast<std::streamsize>(chunk.size() * 2));
                const std::size_t bytes = static_cast<std::size_t>(in.gcount());
                if (bytes % 2 != 0)
                    in.seekg(-1, std::ios::cur);
                in.clear();
                for (std::size_t i = 0; i < bytes / 2; ++i) {
                    if (!first && chunk[i] != 0)
                        first = got.size();
                    got.push_back(chunk[i]);
                }
                if (bytes < 2)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            shutdown_sound();

            ASSERT_GE(*first, lead);
            const std::size_t start = *first - lead;
            EXPECT_EQ(start % 2, 0u);
            const std::vector<std::int16_t> played(
                got.begin() + static_cast<std::ptrdiff_t>(start),
                got.begin() + static_cast<std::ptrdiff_t>(start + expected.size()));
            EXPECT_TRUE(played == expected);
        });
    }
}

}  // namespace
}  // namespace tarvine::corvel
