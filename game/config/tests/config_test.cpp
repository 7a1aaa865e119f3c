/*
 * Checks the settings store from both ends: the text a table is written as, and the table, file
 * and log that come out of a given text. A store reads its file at the first table() or section()
 * call, so the bytes must be on disk before that. Writes are counted from captured log lines,
 * which is why the log is cleared before the step being measured. The last test uses the
 * process-wide store and so runs in a child process.
 */
#include "game/config/config.hpp"
#include "game/config/tests/scratch_config.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tarvine/app/user_data.hpp"
#include "tarvine/core/error.hpp"
#include "tarvine/fs/node.hpp"
#include "tarvine/fs/path.hpp"
#include "tarvine/testing/expect_error.hpp"
#include "tarvine/testing/log_capture.hpp"
#include "tarvine/testing/test_support.hpp"

namespace tarvine::corvel {
namespace {

using testing::log_lines;
using testing::scratch_config;

TEST(ConfigText, WrittenFormByteForByte) {
    EXPECT_EQ(config_text({}), "");
    EXPECT_EQ(config_text({{"display", {{"show_fps", "on"}}}}), "[display]\nshow_fps=on\n\n");
    // Sections and keys are given out of order and the maps sort them, the empty name first. A
    // section without keys still gets its header and closing empty line.
    EXPECT_EQ(config_text({{"b", {{"z", "1"}, {"a", ""}}}, {"", {{"", "x"}}}, {"a", {}}}),
              "[]\n=x\n\n[a]\n\n[b]\na=\nz=1\n\n");
    // Bytes compare unsigned: a high byte sorts after ASCII, a prefix before its extensions.
    EXPECT_EQ(config_text({{"s", {{"\xC3\xA9", "1"}, {"z", "2"}, {"zz", "3"}}}}),
              "[s]\nz=2\nzz=3\n\xC3\xA9=1\n\n");
}

// The parser splits at LF alone and drops lines with control characters, so the two CR cases hold
// only if the line ends are LF before it sees the text.
TEST(ConfigRead, FilesAsTheyAreRead) {
    using namespace std::string_literals;
    // The s suffix keeps the zero bytes, the first of which would otherwise end the string. The
    // broken text is joined from two literals because \xD8a would be taken as one hex escape.
    const std::string utf16 = "\xFF\xFE[\0s\0]\0\n\0a\0=\0\xE9\0\n\0"s;
    // A high surrogate followed by "a".
    const std::string broken_utf16 = "\xFF\xFE[\0s\0]\0\n\0\0\xD8"s + "a\0"s;
    const struct {
        const char* name;
        std::optional<std::string> file;  // none: no file
        config_table table;
        std::optional<std::string> after;  // none: left as it was
        log_lines extra;                   // between the first line and the last
        // False when the read fails: the last log line is then the error.
        bool parsed = true;
    } cases[] = {
        {"missing", std::nullopt, {}, "", {{3, "Config file not found.  Attempting to create..."}}},
        {"empty", "", {}, std::nullopt, {}},
        {"written form",
         "[display]\nshow_fps=on\n\n",
         {{"display", {{"show_fps", "on"}}}},
         "[display]\nshow_fps=on\n\n",
         {}},
        {"sorted, invalid line dropped",
         "[b]\nz=1\na=2\n[a]\nk=v\njunk\n",
         {{"a", {{"k", "v"}}}, {"b", {{"a", "2"}, {"z", "1"}}}},
         "[a]\nk=v\n\n[b]\na=2\nz=1\n\n",
         {{4, "Invalid line in config file: 'junk'"}}},
        {"nothing trimmed, before any section",
         " key = value \n",
         {{"", {{" key ", " value "}}}},
         "[]\n key = value \n\n",
         {}},
        {"second = and empty key",
         "[s]\na=b=c\n=v\n",
         {{"s", {{"a", "b=c"}, {"", "v"}}}},
         "[s]\n=v\na=b=c\n\n",
         {}},
        {"brackets",
         "[]\nx=1\n[\n[a]b]\ny=2\n[s]\n",
         {{"", {{"x", "1"}}}, {"a]b", {{"y", "2"}}}},
         "[]\nx=1\n\n[a]b]\ny=2\n\n",
         {{4, "Invalid line in config file: '['"}}},
        {"later line wins", "[s]\na=1\na=2\n", {{"s", {{"a", "2"}}}}, "[s]\na=2\n\n", {}},
        {"CR LF",
         "[s]\r\na=1\r\n\r\nb=2",
         {{"s", {{"a", "1"}, {"b", "2"}}}},
         "[s]\na=1\nb=2\n\n",
         {}},
        {"lone CR",
         "[s]\ra=1\r\rb=2\r",
         {{"s", {{"a", "1"}, {"b", "2"}}}},
         "[s]\na=1\nb=2\n\n",
         {}},
        {"no pair, no write",
         "[s]\njunk",
         {},
         std::nullopt,
         {{4, "Invalid line in config file: 'junk'"}}},
        // Random bytes, a runaway line and text that is no UTF-8: one report, and gone.
        {"unreadable lines dropped",
         "[s]\na=1\n\x8f\x01=\xff\nb=" + std::string(5000, 'x') + "\nc=\xc3\x28\nd=\x7f\n",
         {{"s", {{"a", "1"}}}},
         "[s]\na=1\n\n",
         {{4,
           "Invalid utf8: [s]\\x0aa=1\\x0a\\x8f\\x01=\\xff\\x0ab=" + std::string(25, 'x') + "..."},
          {4, "Unreadable lines in config file dropped: 4"}}},
        {"byte-order mark", "\xEF\xBB\xBF[s]\na=1\n", {{"s", {{"a", "1"}}}}, "[s]\na=1\n\n", {}},
        {"UTF-16", utf16, {{"s", {{"a", "\xC3\xA9"}}}}, "[s]\na=\xC3\xA9\n\n", {}},
        {"broken UTF-16", broken_utf16, {}, std::nullopt, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scratch_config config;
        if (c.file)
            config.put(*c.file);
        config.clear_log();
        const auto store = config.store();
        EXPECT_EQ(store->table(), c.table);
        EXPECT_EQ(config.on_disk(), c.after ? c.after : c.file);
        log_lines expected{{2, "Reading config file (" + config.place() + ")..."}};
        expected.insert(expected.end(), c.extra.begin(), c.extra.end());
        expected.push_back(c.parsed ? log_lines::value_type{2, "Config file parsed."}
                                    : log_lines::value_type{4, "Unable to read config file (" +
                                                                   config.place() +
                                                                   "): Invalid UTF-16"});
        EXPECT_EQ(config.logged(), expected);
        // Once for the whole file, the file as it was kept beside it.
        const bool rewritten = c.file && c.after;
        // Groups as (rewritten || !c.file) ? 1 : 0. A missing file costs one write, its creation;
        // an empty file or one without pairs leaves the table empty and costs none.
        EXPECT_EQ(config.writes(), rewritten || !c.file ? 1 : 0);
        if (rewritten) {
            EXPECT_EQ(config.on_disk("config.bak"), c.file);
        }
    }
}

TEST(ConfigRead, AFailedReadIsTriedOnce) {
    scratch_config config;
    // The length is passed because the text ends in a zero byte, which a plain C string would
    // lose.
    config.put(std::string("\xFE\xFF\xDC\0", 4));  // a low surrogate first
    config.clear_log();
    const auto store = config.store();
    // section() reads whenever read_ is false, so this shows that the flag is set although the
    // read failed. Otherwise the log below would hold a thousand pairs of lines.
    for (int i = 0; i < 1000; ++i)
        EXPECT_EQ(get_config_value(store->section("display"), "show_fps"), "");
    EXPECT_EQ(
        config.logged(),
        (log_lines{{2, "Reading config file (" + config.place() + ")..."},
                   {4, "Unable to read config file (" + config.place() + "): Invalid UTF-16"}}));
    // The failed read returns before its write, and creating the empty section "display" writes
    // nothing, so the damaged file keeps its bytes.
    EXPECT_EQ(config.writes(), 0);
}

TEST(ConfigRead, ManyLinesAreWrittenOnce) {
    std::string text = "[s]\n";
    config_section expected;
    for (int i = 0; i < 100000; ++i) {
        // Starting at 1000000 gives all keys seven digits, so their byte order is the order of the
        // loop. With plain numbers k10 would sort before k2, and the file would no longer match
        // the input text.
        const std::string key = std::string("k").append(std::to_string(1000000 + i));
        text += key + "=" + std::to_string(i) + "\n";
        expected[key] = std::to_string(i);
    }
    scratch_config config;
    config.put(text);
    config.clear_log();
    const auto store = config.store();
    EXPECT_EQ(store->table(), (config_table{{"s", expected}}));
    EXPECT_EQ(config.writes(), 1);
    EXPECT_EQ(config.on_disk(), text + "\n");
}

TEST(ConfigStore, LookupsAndChanges) {
    scratch_config config;
    config.put("[s]\na=1\n");
    const auto store = config.store();
    // This reference stays good while sections are added, since a std::map does not move its
    // elements. set_value depends on that: it finds the section's name by address.
    config_section& s = store->section("s");
    config_section& display = store->section("display");
    EXPECT_EQ(get_config_value(display, "show_fps"), "");
    EXPECT_TRUE(display.empty());
    // The first lookup also wrote the file back in its written form; that write must not count
    // below.
    config.clear_log();
    // A section made by a lookup is written with the next change, as an empty section.
    store->set_value(s, "b", "2");
    EXPECT_EQ(config.on_disk(), "[display]\n\n[s]\na=1\nb=2\n\n");
    EXPECT_EQ(config.writes(), 1);
    EXPECT_EQ(&store->section("s"), &s);
    // The same value again still writes.
    config.clear_log();
    store->set_value(s, "b", "2");
    EXPECT_EQ(config.writes(), 1);
    EXPECT_TRUE(config.logged().empty());
}

TEST(ConfigStore, SettingsThatWouldNotReadBackAreRefused) {
    // Cases on both sides of the rules. "[k" with "v]" would give the line "[k=v]", read back as a
    // section named "k=v", while "[k" with "v" gives "[k=v", an ordinary pair. "=[]=" works as a
    // value because a line splits at its first "=".
    const struct {
        const char* section;
        const char* key;
        const char* value;
        bool stored;
    } cases[] = {
        {"s", "a\nb", "v", false},  {"s", "a", "v\r", false}, {"s\n", "a", "v", false},
        {"s", "a=b", "v", false},   {"s", "[k", "v]", false}, {"s", "[k", "v", true},
        {"s", "k", "v]", true},     {"s", "", "", true},      {"[x]", "=", "v", false},
        {"s", "k", "=[]=", true},   {"s]", "k]", "[v", true}, {"s", "k", "\x01", false},
        {"s", "k\xff", "v", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key + "/" + c.value);
        scratch_config config;
        const auto store = config.store();
        config_section& section = store->section(c.section);
        // The lookup above found no file and created an empty one; without this, the refused cases
        // would count that write.
        config.clear_log();
        if (c.stored) {
            store->set_value(section, c.key, c.value);
            // A second store parses what the first one wrote, so the setting is compared after a
            // trip through the file.
            EXPECT_EQ(config.store()->table(), (config_table{{c.section, {{c.key, c.value}}}}));
        } else {
            testing::expect_error<data_error>(
                [&] { store->set_value(section, c.key, c.value); },
                std::string("Config key '") + c.key + "' of section '" + c.section +
                    "' cannot be stored: its line would not read back");
            EXPECT_TRUE(section.empty());
            EXPECT_EQ(config.writes(), 0);
        }
    }

    scratch_config config;
    const auto store = config.store();
    // Not an element of the store's table. name_of compares addresses, not contents, and raises
    // before the key or value is looked at.
    config_section foreign;
    testing::expect_error<error>([&] { store->set_value(foreign, "k", "v"); },
                                 "The config section is not one of this store");
}

// Every table whose lines read back: UTF-8 text without control characters but the tab, no
// "=" in a key, no key opening with "[" beside a value closing with "]", no empty section.
TEST(ConfigStore, RandomRepresentableTablesRoundTrip) {
    // A fixed seed, used with % and not with the standard distributions, whose results differ
    // between libraries, so a failing round can be repeated.
    std::mt19937 random(24);
    const std::vector<std::string> alphabet{"a", "b", "[", "]", "=", " ", "#", "\t", "\xC3\xA9"};
    const auto text = [&](bool key) {
        std::string result;
        const int length = static_cast<int>(random() % 5);
        // n moves on only for an accepted entry: a refused "=" is drawn again and the key still
        // gets its full length of 0 to 4.
        for (int n = 0; n < length;) {
            const std::string& c = alphabet[random() % alphabet.size()];
            if (!(key && c == "=")) {
                result += c;
                ++n;
            }
        }
        return result;
    };
    scratch_config config;
    for (int round = 0; round < 200; ++round) {
        config_table table;
        const int sections = 1 + static_cast<int>(random() % 4);
        for (int s = 0; s < sections; ++s) {
            config_section& section = table[text(false)];
            // At least one key, because a section without pairs is written but not read back.
            const int keys = 1 + static_cast<int>(random() % 4);
            for (int k = 0; k < keys; ++k) {
                std::string key = text(true);
                std::string value = text(false);
                // A loop, since the value may end in several brackets: "a]]" beside the key "[b"
                // shrinks to "a". The bracket is one byte, so no two-byte character is cut.
                while (!key.empty() && key.front() == '[' && !value.empty() && value.back() == ']')
                    value.pop_back();
                section[key] = value;
            }
        }
        SCOPED_TRACE(config_text(table));
        config.put(config_text(table));
        EXPECT_EQ(config.store()->table(), table);
        EXPECT_EQ(config.on_disk(), config_text(table));
    }
}

// The game's store and its operations, in a child: the per-user directory is set once per
// process.
TEST(GameConfig, TakesThePerUserFileAtTheFirstLookup) {
    testing::temp_dir dir;
    TARVINE_IN_CHILD_PROCESS({
        // Made before the directory is chosen, as in saved-game mode.
        game_config();
        set_user_data_dir(dir.path());
        testing::spill(dir / "config", "[general]\nmax_chapter=12\n");
        EXPECT_EQ(max_chapter(), 8);
        const struct {
            std::optional<std::string> value;
            // The text must fit an int32 and is then clamped: "-3" parses and becomes 0,
            // "99999999999" does not fit and counts as no number, "2147483647" fits and becomes 8.
            int chapter;
        } cases[] = {
            {"+5", 5}, {"-3", 0}, {"5a", 0},          {"abc", 0}, {"", 0},
            {"8", 8},  {"0", 0},  {"99999999999", 0}, {" 5", 0},  {"2147483647", 8},
        };
        for (const auto& c : cases) {
            // Stores the text as given. Clamping happens when max_chapter() reads it, so the file
            // checked below holds 2147483647 and not 8.
            set_config_value(get_config_section("general"), "max_chapter", *c.value);
            EXPECT_EQ(max_chapter(), c.chapter) << *c.value;
        }
        fs::flush_all();
        EXPECT_EQ(testing::slurp(dir / "config"), "[general]\nmax_chapter=2147483647\n\n");
        get_config_section("general").erase("max_chapter");
        EXPECT_EQ(max_chapter(), 0);
    });
}

}  // namespace
}  // namespace tarvine::corvel
