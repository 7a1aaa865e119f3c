/*
 * Checks how a command line turns into a start mode, by running a table of argument lists through
 * read_start_options and comparing all the fields of each result. In the rows, the end of the list
 * picks the mode: "play" and a name, or a saved game's file. What stands between the program's
 * name and that end counts as options, where unknown ones are ignored.
 */
#include "game/state/start_options.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace tarvine::corvel {
namespace {

namespace stdfs = std::filesystem;
using mode = start_options::mode;

struct options_case {
    // The program's own name comes first; the list may also be empty, which reads as a plain title
    // start.
    std::vector<std::string> arguments;
    mode start;
    // The cutscene's name, or the saved game's file name with its extension but no directory;
    // empty for the title.
    std::string name;
    // Empty unless a saved game is given: "/saves/mine.harrowmere_savegame" splits into "/saves"
    // here and the rest in the name.
    stdfs::path saved_game_dir;
    bool stress_test;
};

TEST(StartOptions, ReadsTheModeFromTheLastArguments) {
    // The relative rows expect absolute directories built on this, so
    // "saves/mine.harrowmere_savegame" must give here / "saves".
    const stdfs::path here = stdfs::current_path();
    const options_case cases[] = {
        {{"game"}, mode::title, "", {}, false},
        {{}, mode::title, "", {}, false},
        {{"game", "--stress-test"}, mode::title, "", {}, true},
        {{"game", "--stress-test", "--bogus"}, mode::title, "", {}, true},
        {{"game", "play", "intro"}, mode::cutscene, "intro", {}, false},
        {{"game", "--stress-test", "play", "chapter2"}, mode::cutscene, "chapter2", {}, true},
        // The cutscene's name is never an option.
        {{"game", "play", "--stress-test"}, mode::cutscene, "--stress-test", {}, false},
        {{"game", "play"}, mode::title, "", {}, false},
        {{"game", "/saves/mine.harrowmere_savegame"},
         mode::saved_game,
         "mine.harrowmere_savegame",
         "/saves",
         false},
        {{"game", "--stress-test", "/a b/x.harrowmere_savegame"},
         mode::saved_game,
         "x.harrowmere_savegame",
         "/a b",
         true},
        // A relative path is taken from the working directory.
        {{"game", "mine.harrowmere_savegame"},
         mode::saved_game,
         "mine.harrowmere_savegame",
         here,
         false},
        {{"game", "saves/mine.harrowmere_savegame"},
         mode::saved_game,
         "mine.harrowmere_savegame",
         here / "saves",
         false},
        // Nothing before the extension, or the extension not at the end.
        {{"game", ".harrowmere_savegame"}, mode::title, "", {}, false},
        {{"game", "mine.harrowmere_savegame.bak"}, mode::title, "", {}, false},
        // A saved game before the end is an ignored option.
        {{"game", "/saves/mine.harrowmere_savegame", "--stress-test"}, mode::title, "", {}, true},
        // The program's own name is no option.
        {{"--stress-test"}, mode::title, "", {}, false},
    };
    for (const options_case& c : cases) {
        const start_options read = read_start_options(c.arguments);
        // The rows have no names, so a failure is told apart by its printed arguments.
        const std::string shown = ::testing::PrintToString(c.arguments);
        EXPECT_EQ(read.start, c.start) << shown;
        EXPECT_EQ(read.name, c.name) << shown;
        EXPECT_EQ(read.saved_game_dir, c.saved_game_dir) << shown;
        EXPECT_EQ(read.stress_test, c.stress_test) << shown;
    }
}

}  // namespace
}  // namespace tarvine::corvel
