#include "tarvine/app/platform.hpp"

#include "tarvine/testing/log_capture.hpp"
#include "tarvine/testing/poll.hpp"
#include "tarvine/testing/scoped_environment.hpp"
#include "tarvine/testing/test_support.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace tarvine {
namespace {

namespace stdfs = std::filesystem;

TEST(StoreTest, NoStoreIsConnected) {
    store_init();
    EXPECT_FALSE(store_cloud_enabled());
}

// SDL's message box shows each line whole, running off the screen: the text is broken after a
// blank (which the break replaces) or a "/", the last before the line grows too long.
TEST(WrappedTextTest, BreaksAfterTheLastBlankOrSlashThatKeepsTheLineShort) {
    const struct {
        const char* text;
        std::size_t width;
        const char* wrapped;
    } cases[] = {
        {"short", 10, "short"},
        {"a bb ccc dddd", 6, "a bb\nccc\ndddd"},
        {"/tmp/x/res/res00: damaged", 10, "/tmp/x/res/\nres00:\ndamaged"},
        {"longerthanthewidth and more", 5, "longerthanthewidth\nand\nmore"},
        {"one\ntwo three", 8, "one\ntwo\nthree"},
        {"", 4, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wrapped_text(c.text, c.width), c.wrapped) << c.text;
}

// Quotes, spaces and shell syntax must reach the opener as one untouched argument.
const std::string hostile_address =
    "https://example.org/a b?x=1&y='2' ; touch \"/nonexistent/pwned\" `id` $(id)";

TEST(OpenUrlTest, PassesTheAddressAsOneArgument) {
    std::vector<std::vector<std::string>> calls;
    const auto previous = set_program_launcher([&](const std::vector<std::string>& argv) {
        calls.push_back(argv);
        return std::string();
    });
    log_capture capture;
    EXPECT_EQ(open_url(hostile_address), "");
    set_program_launcher(previous);
    EXPECT_EQ(calls, (std::vector<std::vector<std::string>>{{"xdg-open", hostile_address}}));
    EXPECT_TRUE(capture.lines().empty());
}

TEST(OpenUrlTest, StartsXdgOpenFromPathWithoutAShell) {
    testing::temp_dir tmp;
    const stdfs::path record = tmp.path() / "record";
    {
        std::ofstream script(tmp.path() / "xdg-open");
        script << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" << record.string()
               << ".tmp'\n/bin/mv '" << record.string() << ".tmp' '" << record.string() << "'\n";
    }
    stdfs::permissions(tmp.path() / "xdg-open", stdfs::perms::owner_all);
    {
        const testing::scoped_environment path("PATH", tmp.path().string());
        EXPECT_EQ(open_url(hostile_address), "");
    }
    ASSERT_TRUE(testing::poll_until([&] { return stdfs::exists(record); })) << "xdg-open never ran";
    EXPECT_EQ(testing::slurp(record), "1\n" + hostile_address + "\n");
}

// What the player is told when nothing opened the page: an opener that cannot start, or one
// that gives up (xdg-open does when no program takes the address).
TEST(OpenUrlTest, AnOpenerThatFailsSaysWhyAndIsLogged) {
    const struct {
        const char* name;
        const char* script;  // the xdg-open on PATH, or none
        const char* why;
    } cases[] = {
        {"no opener", nullptr, "xdg-open could not be started: No such file or directory"},
        {"opener fails", "#!/bin/sh\nexit 3\n", "xdg-open ended with status 3"},
        {"opener killed", "#!/bin/sh\nkill -KILL $$\n", "xdg-open was stopped by signal 9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::temp_dir dir;
        if (c.script) {
            std::ofstream(dir.path() / "xdg-open") << c.script;
            stdfs::permissions(dir.path() / "xdg-open", stdfs::perms::owner_all);
        }
        log_capture capture;
        std::string why;
        {
            const testing::scoped_environment path("PATH", dir.path().string());
            why = open_url("https://example.org/");
        }
        EXPECT_EQ(why, c.why);
        auto lines = capture.lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].level, 4);
        EXPECT_EQ(lines[0].text, std::string("Unable to open https://example.org/: ") + c.why);
    }
}

}  // namespace
}  // namespace tarvine
