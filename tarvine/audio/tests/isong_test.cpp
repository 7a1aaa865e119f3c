/*
 * Loads small song texts through load_isong and checks the flat instruction list, the lookup
 * tables and the errors that come out. The fixture writes each text as isong.txt into its
 * temporary directory and loads it from there; the program is then compared as a compact string.
 * Faults fall into two groups: some are only logged while loading goes on, others end it with a
 * parse_error that carries file, line and column. The last test also reaches the loader through
 * clip_cache.
 */
#include "tarvine/audio/isong.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "tarvine/audio/clip_cache.hpp"
#include "tarvine/audio/tests/fixtures.hpp"
#include "tarvine/audio/tests/hostile.hpp"
#include "tarvine/core/error.hpp"
#include "tarvine/fs/native_path.hpp"
#include "tarvine/fs/path.hpp"
#include "tarvine/testing/expect_error.hpp"
#include "tarvine/testing/log_capture.hpp"
#include "tarvine/testing/temp_dir.hpp"

namespace tarvine::audio {
namespace {

using tarvine::testing::info_or;
using tarvine::testing::spill;
using tarvine::testing::temp_dir;

// The program in a compact text: "P:a" play, "W:3" wait, "J:x" jump, "E:e" event, followed by
// "?name" for a variable condition, "?=name" for a variant and "?0" for a false constant.
std::string describe(const isong_program& program) {
    std::ostringstream out;
    for (const isong_instruction& i : program) {
        // A fresh stream reports position 0, so no blank precedes the first instruction.
        if (out.tellp() > 0)
            out << ' ';
        // The kind is the index into the letters, so the enumerators must stay jump 0, play 1,
        // wait 2, event 3.
        out << "JPWE"[i.kind] << ':'
            << (i.kind == isong_instruction::wait ? std::to_string(i.count) : i.name.str());
        // An unconditional instruction holds the constant 1 and gets no suffix.
        if (i.condition.kind == isong_condition::variable)
            out << '?' << i.condition.name;
        else if (i.condition.kind == isong_condition::variant)
            out << "?=" << i.condition.name;
        else if (i.condition.value != 1)
            out << '?' << i.condition.value;
    }
    return out.str();
}

// GoogleTest builds a new fixture for each test, so files and log lines never pass from one test
// to another. The leading :: matters: inside tarvine, a plain "testing" would find the project's
// own namespace.
class Isong : public ::testing::Test {
protected:
    fs::path directory() const { return fs::from_native(dir_.path()); }

    clip_ptr load(const std::string& text) {
        spill(dir_ / "isong.txt", text);
        return load_isong(directory());
    }
    // The cast is unchecked and the result points into the clip, so the caller has to keep the
    // clip_ptr alive while using it.
    const isong& song(const clip_ptr& clip) { return static_cast<const isong&>(*clip); }

    temp_dir dir_;
    log_capture capture_;
};

// Blocks are unrolled at load time: "repeat 2 { repeat 2 { event e; } wait 1; }" becomes two runs
// of E E W, six instructions. Defining a section also emits its body in place, so one definition
// and one use give "W:1 W:1". After a duplicate definition, later uses take the newer body. An
// unknown instruction word is logged and skipped; "variant" counts as one inside a block, though
// it is a statement at top level.
TEST_F(Isong, LoadsStatementsIntoOneFlatList) {
    const struct {
        const char* text;
        const char* program;
        std::vector<std::string> logged;
    } cases[] = {
        {"", "", {}},
        {"# a comment\n// another\nplay\n'a'\n;wait 3 ; # trailing\n", "P:a W:3", {}},
        {"play 'a' if loud; jump top if variant: battle; event e if v;"
         ":top: wait 0 if x;",
         "P:a?loud J:top?=battle E:e?v W:0?x",
         {}},
        {"repeat 3 { play 'a'; wait 1; }", "P:a W:1 P:a W:1 P:a W:1", {}},
        {"repeat 0 { play 'a'; } repeat -5 { play 'b'; } repeat 2 { }", "", {}},
        {"repeat 2 { repeat 2 { event e; } wait 1; }", "E:e E:e W:1 E:e E:e W:1", {}},
        {"section s { wait 1; } section s;", "W:1 W:1", {}},
        {"section s; section s { wait 2; }", "W:2", {"Undefined isong section: s"}},
        {"section s { wait 1; } section s { wait 2; } section s;",
         "W:1 W:2 W:2",
         {"Duplicate defined isong section: s"}},
        // A section defined inside a block belongs to the song.
        {"repeat 2 { section inner { event e; } } section inner;", "E:e E:e E:e", {}},
        // The section is copied as it stands at that point of the file.
        {"section s { wait 1; } repeat 1 { section s; } section s { wait 2; } section s;",
         "W:1 W:1 W:2 W:2",
         {"Duplicate defined isong section: s"}},
        {"bogus play 'a'; Wait wait 1;",
         "P:a W:1",
         {"Syntax error: invalid isong instruction 'bogus'.",
          "Syntax error: invalid isong instruction 'Wait'."}},
        {"repeat 1 { variant } event e;",
         "E:e",
         {"Syntax error: invalid isong instruction 'variant'."}},
        {"play 'drums_%s'; play '%1%_%1%'; play '100%%_%s'; play 'plain';",
         "P:drums_%s P:%1%_%1% P:100%%_%s P:plain",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The capture lives as long as the test, so without this a case would also see the
        // messages of earlier ones.
        capture_.clear();
        const clip_ptr clip = load(c.text);
        EXPECT_EQ(describe(song(clip).instructions()), c.program);
        // The whole list is compared, so an unexpected extra message fails too.
        EXPECT_EQ(capture_.texts(), c.logged);
    }
}

TEST_F(Isong, MarkersVariantsAndAliases) {
    spill(dir_ / "intro.opus", "");
    spill(dir_ / "intro.opus.bak", "");
    spill(dir_ / "intro.OPUS", "");
    const clip_ptr clip = load(
        ":a: :b: play 'intro'; variant calm; variant battle, calm; wait 1; :c:\n"
        "alias theme = intro; alias none = missing; jump c; jump a;");
    const isong& s = song(clip);
    EXPECT_EQ(describe(s.instructions()), "P:intro W:1 J:c J:a");
    // A marker holds the index of the next instruction. Nothing precedes a and b, so both are 0;
    // play and wait take 0 and 1, variant statements take no slot, so c is 2, the index of "jump
    // c" itself.
    EXPECT_EQ(s.markers(),
              (std::unordered_map<qstring, std::int32_t>{{"a", 0}, {"b", 0}, {"c", 2}}));
    // Declaration order and repeats are kept.
    EXPECT_EQ(s.variants(), (std::vector<qstring>{"calm", "battle", "calm"}));
    EXPECT_EQ(s.directory_name(), directory().to_string());

    std::vector<std::string> names;
    // An alias to a name without a clip leaves both names present with a null clip, so users of
    // the table must check for null.
    for (const auto& [name, held] : s.clips())
        names.push_back(name.str() + (held ? "" : " (none)"));
    // Sorting makes the comparison independent of the table's own order.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"intro", "missing (none)", "none (none)", "theme"}));
    EXPECT_EQ(s.clips().at("theme"), s.clips().at("intro"));
    EXPECT_TRUE(s.sections().empty());
}

// Bad songs fail fast with the position of the fault, each behind a watchdog.
TEST_F(Isong, BadAndHostileSongsFailWithTheirPlace) {
    // Section i holds two copies of section i-1, so s18 alone has 2^18 = 262144 instructions. The
    // flat list up to s18 would have only 524287, yet the budget is expected to run out on its
    // line, 19, so more than that list counts towards it.
    std::string sections = "section s0 { wait 1; }\n";
    for (int i = 1; i < 40; ++i)
        sections += "section s" + std::to_string(i) + " { section s" + std::to_string(i - 1) +
                    "; section s" + std::to_string(i - 1) + "; }\n";
    std::string nested;
    // Each opening is 10 characters long, so the 65th brace, the first one too deep, stands in
    // column 650.
    for (int i = 0; i < 10000; ++i)
        nested += "repeat 1 {";
    const std::string budget = "isong program too large: more than 1000000 instructions";

    // Lines and columns count from 1. When the text ends too early, the place is that of the last
    // token: the unclosed "play 'a'" reports column 6, where 'a' starts. In ":a::b:" the doubled
    // colon is not taken as two single ones, hence column 3; the markers need a space between
    // them.
    const struct {
        std::string text;
        std::string description;
        int line;
        int column;
    } cases[] = {
        {"variant ;", "expected word", 1, 9},
        {"play a;", "expected single quote string", 1, 6},
        {":a::b: play 'x';", "expected symbol ':'", 1, 3},
        {"wait 3 if variant battle;", "expected symbol ':'", 1, 19},
        // So a variable named "variant" cannot be tested.
        {"wait 3 if variant;", "expected symbol ':'", 1, 18},
        {"play 'a'", "expected symbol ';'", 1, 6},
        {"wait 1;\nrepeat 2 { play 'a';", "expected symbol '}'", 2, 20},
        {"repeat 2147483648 { }", "isong repeat count out of range", 1, 8},
        {"wait 99999999999999999999;", "Integer out of range.", 1, 6},
        {"\n  wait -1;", "negative isong wait", 2, 8},
        {"play 'a';\njump nowhere; jump nowhere;", "Undefined isong marker: nowhere", 2, 6},
        {"repeat 100000 {\n repeat 100000 {\n  repeat 100000 { wait 1; } } }", budget, 2, 2},
        {sections, budget, 19, 1},
        {nested, "isong blocks nested too deeply: more than 64", 1, 650},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 80));
        // Each load takes milliseconds; the watchdog is only there to turn a hang into a failure.
        testing::watchdog guard(std::chrono::seconds(120), "loading a hostile song");
        try {
            load(c.text);
            ADD_FAILURE() << "loaded";
        } catch (const parse_error& e) {
            // The fallbacks "" and 0 match no expected value, so an error lacking one of these
            // details fails the check.
            EXPECT_EQ(info_or<error_description>(e, ""), c.description);
            EXPECT_TRUE(info_or<file_name_info>(e, "").ends_with("/isong.txt"))
                << info_or<file_name_info>(e, "");
            EXPECT_EQ(info_or<line_info>(e, 0), c.line);
            EXPECT_EQ(info_or<column_info>(e, 0), c.column);
        }
    }
}

// A name may hold one %s, or %1% any number of times, but not both. The escape %% is accepted only
// beside such a placeholder: "100%%_%s" loads in the test above, "100%%" does not. Widths, other
// conversions and a lone % are refused.
TEST_F(Isong, ClipNamesMayHoldOnlyFormatsOfTheVariant) {
    for (const char* name : {"100%", "100%%", "%s%s", "%999999999s", "%s%1%", "%2%", "%d", "a%"}) {
        SCOPED_TRACE(name);
        try {
            load(std::string("wait 1;\n  play '") + name + "';");
            ADD_FAILURE() << "loaded";
        } catch (const parse_error& e) {
            EXPECT_EQ(info_or<error_description>(e, ""),
                      std::string("invalid isong clip name format '") + name +
                          "': only %s (once), %1% and %% may stand in it");
            // The place is the opening quote of the name: two blanks, "play" and another blank put
            // it in column 8.
            EXPECT_EQ(info_or<line_info>(e, 0), 2);
            EXPECT_EQ(info_or<column_info>(e, 0), 8);
        }
    }
}

TEST_F(Isong, MissingFilesBadEscapesAndLoadingThroughTheClipCache) {
    // This has to run first, while the directory still has no isong.txt.
    EXPECT_THROW(load_isong(directory()), file_not_found);
    try {
        // D800 is a lone surrogate, not a valid character. The lexer's failure must arrive as a
        // parse_error with the file name, like the parser's own.
        load("play '\\uD800';");
        ADD_FAILURE() << "loaded";
    } catch (const parse_error& e) {
        EXPECT_EQ(info_or<error_description>(e, ""), "Lexer error: Invalid code point");
        EXPECT_TRUE(info_or<file_name_info>(e, "").ends_with("/isong.txt"));
    }

    spill(dir_ / "theme" / "isong.txt", "wait 1;");
    clip_cache cache(directory(), "opus", false);
    const clip_ptr first = cache.get_isong("theme");
    EXPECT_EQ(describe(song(first).instructions()), "W:1");
    // The same pointer comes back, so the second request is served from the cache.
    EXPECT_EQ(cache.get_isong("theme"), first);
    EXPECT_THROW(cache.get_isong("absent"), file_not_found);
}

}  // namespace
}  // namespace tarvine::audio
