#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "game/state/game_main.hpp"
#include "tarvine/core/error.hpp"

namespace tarvine::corvel {
namespace {

// The version becomes the window's title and a line of the title screen: only one short line
// of text is taken, and anything else is refused like an empty file, naming it.
TEST(VersionText, OneShortLineOfTextIsTakenAndAnythingElseRefused) {
    const std::string longest(version_text_limit, '9');
    struct version_case {
        std::string file;
        std::optional<std::string> taken;  // none: refused with `reason`
        std::string reason;
    };
    const version_case cases[] = {
        {"4.0.1", "4.0.1", ""},
        {"4.0.1\n", "4.0.1", ""},
        {"4.0.1\r\n", "4.0.1", ""},
        {"Version 4 \xc3\xa9t\xc3\xa9", "Version 4 \xc3\xa9t\xc3\xa9", ""},
        {longest + "\n", longest, ""},
        {"", std::nullopt, "is empty"},
        {"\n", std::nullopt, "is empty"},
        {longest + "9", std::nullopt, "is longer than 64 bytes"},
        {std::string("\xff\xfe\0garbage", 10), std::nullopt, "is not valid UTF-8 text"},
        {"4.0\xc3", std::nullopt, "is not valid UTF-8 text"},
        {std::string("4.0\0.1", 6), std::nullopt, "holds a control character (U+0000)"},
        {"4.0\t1", std::nullopt, "holds a control character (U+0009)"},
        {"4.0.1\n\n", std::nullopt, "holds a control character (U+000A)"},
        {"4.0.1\r", std::nullopt, "holds a control character (U+000D)"},
        {"4.0\x7f", std::nullopt, "holds a control character (U+007F)"},
        {"4.0\xc2\x85", std::nullopt, "holds a control character (U+0085)"},
    };
    for (const version_case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.file));
        if (c.taken) {
            EXPECT_EQ(checked_version_text(c.file), *c.taken);
            continue;
        }
        try {
            checked_version_text(c.file);
            ADD_FAILURE() << "taken, though it should be refused: " << c.reason;
        } catch (const data_error& e) {
            EXPECT_EQ(error_text(e), "The game's version file 'version.txt' " + c.reason);
        }
    }
}

}  // namespace
}  // namespace tarvine::corvel
