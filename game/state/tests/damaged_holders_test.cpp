// Saved games whose objects hold others, damaged after a holder has been read whole, given to the
// program as its command line gives them: refused with the reason, and the game goes on to its
// intro. The reader empties what the failed read filled, inside objects that must still be
// there; a slot that had gone with a step crashed the program before its window showed.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "game/input/input.hpp"
#include "game/input/quit_exception.hpp"
#include "game/script/serialization/deserializer.hpp"
#include "game/state/program_services.hpp"
#include "game/state/saved_game.hpp"
#include "game/state/saved_game_file.hpp"
#include "game/state/saved_game_names.hpp"
#include "game/state/title.hpp"
#include "game/ui/font.hpp"
#include "game/ui/interaction.hpp"
#include "game/ui/tests/demo_data.hpp"
#include "game/ui/tests/loop_test_support.hpp"
#include "game/world/entities/game.hpp"
#include "game/world/play/world_kinds.hpp"
#include "tarvine/app/user_data.hpp"
#include "tarvine/libs/sdl/sdl_event.hpp"
#include "tarvine/testing/log_capture.hpp"
#include "tarvine/testing/temp_dir.hpp"

namespace tarvine::corvel {
namespace {

// The heroine and a lightning bolt whose struck set holds, written inside it, a second bolt that
// struck itself; the outer bolt's age, after the inner bolt, is eleven 0x80 bytes and a 0x00.
std::string damaged_bolt_file() {
    return tarvine::testing::slurp(std::filesystem::path(TARVINE_SOURCE_DIR) /
                                   "game/state/tests/data/damaged_bolt.harrowmere_savegame");
}

constexpr std::size_t outer_age_at = 0x66 - 4;  // in the stream, after the file's length
constexpr std::size_t outer_age_bytes = 12;

std::string stream_of(const std::string& file) {
    std::string stream;
    EXPECT_TRUE(unwrap_saved_game(file, stream));
    return stream;
}

struct damaged_case {
    const char* name;
    std::string file;
    const char* reason;
};

std::vector<damaged_case> damaged_bolts() {
    const std::string damaged = stream_of(damaged_bolt_file());
    std::string whole = damaged;
    whole.replace(outer_age_at, outer_age_bytes, std::string(1, '\0'));
    return {
        {"the outer bolt's age an over-long varint", damaged_bolt_file(),
         deserializer::varint_too_long},
        {"cut right after the inner bolt", wrap_saved_game(whole.substr(0, outer_age_at)),
         deserializer::past_end},
        {"cut after the outer bolt's age", wrap_saved_game(whole.substr(0, outer_age_at + 1)),
         deserializer::past_end},
    };
}

TEST(DamagedHolders, ABoltDamagedAfterTheBoltItHoldsIsRefusedAndTheIntroFollows) {
    testing::mount_demo_data();
    for (const damaged_case& c : damaged_bolts()) {
        SCOPED_TRACE(c.name);
        testing::run_with_fake_clock([&](testing::fake_clock& clock) {
            register_world_kinds();
            const program_services scripts;
            default_font_name = "VeraSeBd.ttf";
            clock.advance_per_read = 3;
            clock.deadline = clock.now + 600'000;
            const std::string file_name = savegame_file_name("bolt");
            tarvine::testing::spill(native_user_data_dir() / file_name, c.file);
            sdl::event quit;
            quit.type = sdl::event_type::quit;
            clock.script.resize(10);
            clock.script.push_back({quit});
            const log_capture log;
            EXPECT_THROW(play_saved_game_file(file_name), quit_exception);
            Input::clear_state();
            EXPECT_TRUE(interaction_stack().empty());
            const std::vector<std::string> lines = log.texts();
            const std::string refusal = std::string("Cannot load saved game 'bolt': ") + c.reason;
            const auto refused = std::find(lines.begin(), lines.end(), refusal);
            EXPECT_NE(refused, lines.end()) << "not refused as " << refusal;
            EXPECT_NE(std::find(refused, lines.end(), "Playing cutscene 'intro'..."), lines.end())
                << "the game did not go on";
            EXPECT_FALSE(the_game().in_progress());
        });
    }
}

}  // namespace
}  // namespace tarvine::corvel
