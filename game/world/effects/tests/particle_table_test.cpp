/*
 * Feeds short particle texts to read_particle_types while a log capture is in place, then compares
 * the filled table and the logged texts with what each text should give. The tests go from plain
 * parsing and defaults, through the values worked out while reading, to recovery after bad input.
 * Each of these fills a table of its own, so no state passes between them. The last test looks
 * names up in the game's shared table instead, and for that the demo data must be mounted first.
 */
#include "game/world/effects/particle_table.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "game/gfx/tile_draw_flags.hpp"
#include "game/ui/tests/demo_data.hpp"
#include "tarvine/testing/log_capture.hpp"

namespace tarvine::corvel {
namespace {

// The names come in the table's own iteration order, and the expectations rely on that being the
// order of the names: "plain" is expected before "spark" although the text has them the other way
// round.
std::vector<std::string> particle_table_names_of(const particle_types& table) {
    std::vector<std::string> names;
    for (const auto& [name, type] : table)
        names.push_back(name);
    return names;
}

TEST(ParticleTable, ReadsEveryPropertyTheLastOfEachCounting) {
    log_capture log;
    particle_types table;
    read_particle_types(
        "# sparks and such\n"
        "particle spark:\n"
        "    appearance particles [additive] 7\n"
        "    frames 10\n"
        "    fade_frames 6\n"
        "    gravity -2\n"
        "    friction 3\n"
        "    bounce 5\n"
        "    z 0x16\n"
        "    gravity 1\n"
        "particle plain:\n"
        "    frames 3\n",
        table);
    // The second gravity line replaces the first without a word in the log; a repeated property is
    // no error, unlike a repeated entry name.
    EXPECT_EQ(log.texts(), std::vector<std::string>{});
    ASSERT_EQ(particle_table_names_of(table), (std::vector<std::string>{"plain", "spark"}));
    const particle_type& spark = table.at("spark");
    EXPECT_EQ(spark.name, "spark");
    EXPECT_EQ(spark.appearance.tileset_name(), "particles");
    EXPECT_EQ(spark.appearance.tile(), 7);
    EXPECT_EQ(spark.appearance.flags(), tile_additive);
    EXPECT_EQ(spark.frames, 10);
    EXPECT_EQ(spark.fade_frames, 6);
    EXPECT_EQ(spark.gravity, 1);
    EXPECT_EQ(spark.friction, 3);
    EXPECT_EQ(spark.bounce, 5);
    // 0x16 is read as hexadecimal, 16 + 6 = 22.
    EXPECT_EQ(spark.z, 22);
    // The defaults of what an entry leaves out.
    const particle_type& plain = table.at("plain");
    EXPECT_EQ(plain.appearance.tileset_name(), "");
    EXPECT_EQ(plain.frames, 3);
    EXPECT_EQ(plain.fade_frames, 0);
    EXPECT_EQ(plain.gravity, 0);
    EXPECT_EQ(plain.friction, 0);
    EXPECT_EQ(plain.bounce, 0);
    // Unlike the other numbers left out, z does not default to 0.
    EXPECT_EQ(plain.z, 20);
}

TEST(ParticleTable, FadeThresholdsAndClampedSpeedsAreWorkedOutOnce) {
    struct entry_case {
        const char* lines;
        // The last fade_frames of the life are cut in thirds: start is frames - fade_frames, half
        // is frames - 2 * fade_frames / 3, quarter is frames - fade_frames / 3. With 10 and 6 that
        // gives 4, 6 and 8; with 10 and 5 it gives 5, 10 - 3 = 7 and 10 - 1 = 9. Without a fade
        // all three equal frames, so a row that sets no frames expects zeros.
        std::int32_t quarter, half, start;  // the fade thresholds
        std::int32_t friction, bounce;
    };
    const entry_case cases[] = {
        {"frames 10\n    fade_frames 6\n", 8, 6, 4, 0, 0},
        {"frames 10\n    fade_frames 5\n", 9, 7, 5, 0, 0},  // 5/3 and 10/3 round down
        {"frames 7\n", 7, 7, 7, 0, 0},
        // Past the ends the speed would grow at every step: friction goes to 0..16, bounce to
        // 0..8.
        {"friction 20\n    bounce 9\n", 0, 0, 0, 16, 8},
        {"friction -3\n    bounce -2\n", 0, 0, 0, 0, 0},
        {"friction 16\n    bounce 8\n", 0, 0, 0, 16, 8},
        // Far-off lifetimes stay in range instead of overflowing.
        {"frames 2147483647\n    fade_frames -2147483647\n", 2147483647, 2147483647, 2147483647, 0,
         0},
    };
    for (const entry_case& c : cases) {
        SCOPED_TRACE(c.lines);
        log_capture log;
        particle_types table;
        // The prefix supplies the entry head and the indentation of the first line only, so a case
        // with two lines carries the indentation of its second line itself.
        read_particle_types(std::string("particle p:\n    ") + c.lines, table);
        EXPECT_EQ(log.texts(), std::vector<std::string>{});
        const particle_type& p = table.at("p");
        EXPECT_EQ(p.fade_quarter, c.quarter);
        EXPECT_EQ(p.fade_half, c.half);
        EXPECT_EQ(p.fade_start, c.start);
        EXPECT_EQ(p.friction, c.friction);
        EXPECT_EQ(p.bounce, c.bounce);
    }
}

// A bad line costs that line; a bad entry head the entry; reading goes on after either.
TEST(ParticleTable, LogsEachBadEntryAndKeepsTheRest) {
    // One text with the exact log it should leave, in order, and the entries that should survive
    // it.
    struct bad_entry {
        const char* text;
        std::vector<std::string> log;
        std::vector<std::string> names;
        std::int32_t frames_of_a;  // -1: no entry "a"
    };
    // In the duplicate case the first entry stands, so frames remains 1. An unknown property is
    // reported at its value, which is the word read last, and a missing number at the start of the
    // next line, where the newline token lies. In "frames 4 4" the first 4 still counts although
    // the line is logged. A head without a block leaves no entry at all, so "a" is missing there.
    const bad_entry cases[] = {
        {"particle a:\n    frames 1\nparticle a:\n    frames 2\nparticle b:\n    frames 3\n",
         {"Parse error on SYMBOL (':') [File: 'particles.txt' Line: 3 Column: 11]: "
          "Duplicate particle name"},
         {"a", "b"},
         1},
        {"particle a:\n    colour 3\n    frames 4\n",
         {"Parse error on WORD ('3') [File: 'particles.txt' Line: 2 Column: 12]: "
          "Illegal particle_property: 'colour'"},
         {"a"},
         4},
        {"particle a:\n    frames many\n    frames 4 4\n    appearance particles\n"
         "    gravity 2\n",
         {"Parse error on NEWLINE [File: 'particles.txt' Line: 3 Column: 1]: "
          "Expected numeric literal",
          "Parse error on WORD ('4') [File: 'particles.txt' Line: 3 Column: 14]: "
          "expected newline",
          "Parse error on NEWLINE [File: 'particles.txt' Line: 5 Column: 1]: expected word"},
         {"a"},
         4},
        {"spark a:\n    frames 1\nparticle b:\n    frames 2\n",
         {"Parse error on WORD ('spark') [File: 'particles.txt' Line: 1 Column: 1]: "
          "expected keyword 'particle'"},
         {"b"},
         -1},
        {"particle a:\nparticle b:\n    frames 2\n",
         {"Parse error on NEWLINE [File: 'particles.txt' Line: 2 Column: 1]: block expected"},
         {"b"},
         -1},
        {"particle a frames 2\nparticle b:\n    frames 2\n",
         {"Parse error on WORD ('frames') [File: 'particles.txt' Line: 1 Column: 12]: "
          "expected symbol ':'"},
         {"b"},
         -1},
    };
    for (const bad_entry& c : cases) {
        SCOPED_TRACE(c.text);
        log_capture log;
        particle_types table;
        read_particle_types(c.text, table);
        EXPECT_EQ(log.texts(), c.log);
        // The texts alone do not show the severity, so the level of each line is checked too.
        for (const auto& line : log.lines())
            EXPECT_EQ(line.level, 4);
        EXPECT_EQ(particle_table_names_of(table), c.names);
        // at() would throw for an entry that is not in the table, hence the -1 that skips the
        // check.
        if (c.frames_of_a >= 0) {
            EXPECT_EQ(table.at("a").frames, c.frames_of_a);
        }
    }
}

TEST(ParticleTable, TheGamesTableNamesAnUnknownType) {
    testing::mount_demo_data();
    EXPECT_EQ(find_particle_type("blood").name, "blood");
    // Equal addresses show that the lookup answers with the entry in the shared table and not with
    // a copy.
    EXPECT_EQ(&find_particle_type("blood"), &get_particle_types().at("blood"));
    try {
        find_particle_type("Blood");
        // Reached only when the lookup did not throw. Names are matched by case, so "Blood" must
        // not find "blood".
        FAIL() << "a name of another case was found";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Illegal particle type: 'Blood'");
    }
}

}  // namespace
}  // namespace tarvine::corvel
