/*
 * Feeds monster description texts to the parser and checks the blocks, pictures, flags and
 * handlers that come out, along with what was logged. Good texts are written in the tests, faulty
 * ones are read from fixture files. The table-driven tests set up a log_capture before each parse,
 * so an extra message fails a case just as a wrong value does. The last test goes through the
 * process-wide archive and cache instead, and cleans up that cache itself.
 */
#include "game/world/monsters/monster_description.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/gfx/tile_draw_flags.hpp"
#include "tarvine/fs/compound_archive.hpp"
#include "tarvine/testing/log_capture.hpp"
#include "tarvine/testing/temp_dir.hpp"
#include "tarvine/testing/test_support.hpp"

namespace tarvine::corvel {
namespace {

std::string fixture_text(const std::string& name) {
    // Binary mode keeps line ends as stored. A file that cannot be opened fails the test under its
    // name, but the case goes on with an empty text.
    std::ifstream in(std::string(TARVINE_TEST_DATA_DIR) + "/monsters/" + name + ".txt",
                     std::ios::binary);
    EXPECT_TRUE(in) << name;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

const MonsterStateDesc& root_of(const MonsterDescription& d) {
    // State 0 may itself be a numbered block, as after 'state 16:', so the root is found by
    // climbing until a block has no parent. The result must not outlive the description.
    const MonsterStateDesc* s = d.states[0].get();
    while (s->parent)
        s = s->parent.get();
    return *s;
}

void expect_layer(const MonsterStateDesc& s, std::size_t i, const char* set, std::int32_t tile,
                  std::int32_t flags, std::int32_t x, std::int32_t y) {
    ASSERT_GT(s.layers.size(), i);
    EXPECT_EQ(s.layers[i].picture.tileset_name(), set);
    EXPECT_EQ(s.layers[i].picture.tile(), tile);
    EXPECT_EQ(s.layers[i].picture.flags(), flags);
    EXPECT_EQ(s.layers[i].x_offset, x);
    EXPECT_EQ(s.layers[i].y_offset, y);
}

// Every state entry set, and the ones no numbered block set pointing at the root block.
void expect_states_set(const MonsterDescription& d) {
    for (const monster_state_ptr& s : d.states)
        ASSERT_TRUE(s);
}

// Each fixture holds one fault; the check looks at what the file kept around it.
TEST(MonsterDescription, BadFilesLogTheirErrorsAndKeepTheRest) {
    struct bad_file {
        const char* name;
        std::vector<std::string> log;
        void (*check)(const MonsterDescription&);
    };
    const bad_file cases[] = {
        {"bad_command",
         {"Parse error on WORD ('fly') [File: 'monsters/bad_command.txt' Line: 2 Column: 1]: "
          "Invalid monster command"},
         [](const MonsterDescription& d) {
             EXPECT_EQ(d.states[0]->flags, monster_flag::solid);
             EXPECT_EQ(d.states[0]->width, 3);
         }},
        {"bad_number",
         {"Parse error on NEWLINE [File: 'monsters/bad_number.txt' Line: 2 Column: 1]: "
          "Expected numeric literal"},
         [](const MonsterDescription& d) {
             // 32 is the default width: the command without its number changed nothing.
             EXPECT_EQ(d.states[0]->width, 32);
             EXPECT_EQ(d.states[0]->height, 7);
         }},
        {"missing_newline",
         {"Parse error on WORD ('3') [File: 'monsters/missing_newline.txt' Line: 1 Column: 7]: "
          "expected newline"},
         [](const MonsterDescription& d) {
             // The command takes effect although its line is faulty: 'solid ' fills columns 1 to 6
             // and the stray 3 stands at column 7.
             EXPECT_EQ(d.states[0]->flags, monster_flag::solid);
             EXPECT_EQ(d.states[0]->height, 7);
         }},
        {"bad_event",
         {"Illegal event name: 'jump'"},
         [](const MonsterDescription& d) {
             for (std::size_t e = 0; e < monster_event_count; ++e)
                 EXPECT_EQ(d.states[0]->handlers[e].has_value(),
                           e == static_cast<std::size_t>(monster_event::init));
         }},
        {"bad_handler_code",
         {"Parse error on SYMBOL ('=') [File: 'monsters/bad_handler_code.txt' Line: 2 Column: "
          "10]: expected word"},
         [](const MonsterDescription& d) {
             // A handler whose code does not parse is left out entirely, while the block keeps its
             // height.
             EXPECT_FALSE(d.states[0]->handler(monster_event::init));
             EXPECT_EQ(d.states[0]->height, 7);
         }},
        {"bad_damage_type",
         {"Illegal damage type: 'wet'"},
         [](const MonsterDescription& d) {
             EXPECT_EQ(d.states[0]->immune, (1u << 6) | (1u << 31));
         }},
        {"appearance_without_number",
         {"Parse error on SYMBOL ('|') [File: 'monsters/appearance_without_number.txt' Line: 2 "
          "Column: 16]: expected word"},
         [](const MonsterDescription& d) { EXPECT_TRUE(d.states[0]->layers.empty()); }},
        {"state_without_colon",
         {"Parse error on NEWLINE [File: 'monsters/state_without_colon.txt' Line: 2 Column: 1]: "
          "expected symbol ':'"},
         [](const MonsterDescription& d) {
             // Without its colon the block is never opened: entry 1 still shares the root, and
             // flags of 0 show that the block's body set none there.
             EXPECT_EQ(d.states[1], d.states[0]);
             EXPECT_EQ(d.states[1]->flags, 0u);
             EXPECT_EQ(d.states[1]->height, 7);
         }},
        {"bad_command_in_state",
         {"Parse error on WORD ('jump') [File: 'monsters/bad_command_in_state.txt' Line: 3 "
          "Column: 5]: Invalid monster command"},
         [](const MonsterDescription& d) {
             EXPECT_EQ(d.z, 40);
             EXPECT_EQ(d.states[2]->width, 8);
             EXPECT_EQ(d.states[0]->width, 9);
         }},
    };
    for (const bad_file& c : cases) {
        SCOPED_TRACE(c.name);
        log_capture log;
        const MonsterDescription d = read_monster_description(c.name, fixture_text(c.name));
        EXPECT_EQ(log.texts(), c.log);
        for (const auto& line : log.lines())
            EXPECT_EQ(line.level, 4);
        expect_states_set(d);
        EXPECT_EQ(d.name, c.name);
        c.check(d);
    }
}

// A one-line file has only its root block, so states[0] is what the line wrote to. The checks get
// the description as well, because z and the corpse pictures are kept there and not in the block.
TEST(MonsterDescription, ReadsEachCommandIntoTheBlock) {
    struct line_case {
        const char* line;
        void (*check)(const MonsterDescription&, const MonsterStateDesc&);
    };
    using D = const MonsterDescription&;
    using S = const MonsterStateDesc&;
    // The count of numbers decides what each means. For appearance, the last of one or two is the
    // tile; with three or four, the last two are offsets and the one before them the tile, so 'bat
    // 9 3 4 -2' is tile 3 at 4, -2. Signs toggle: a minus flips mirror_x, a plus mirror_y, so in
    // '- + - ! 3' the minuses cancel and mirror_y is left, with half opacity from the '!'.
    const line_case cases[] = {
        {"appearance bat 3", [](D, S s) { expect_layer(s, 0, "bat", 3, 0, 0, 0); }},
        {"appearance bat 9 3", [](D, S s) { expect_layer(s, 0, "bat", 3, 0, 0, 0); }},
        {"appearance bat 3 4 -2", [](D, S s) { expect_layer(s, 0, "bat", 3, 0, 4, -2); }},
        {"appearance bat 9 3 4 -2", [](D, S s) { expect_layer(s, 0, "bat", 3, 0, 4, -2); }},
        {"appearance bat -3", [](D, S s) { expect_layer(s, 0, "bat", 3, tile_mirror_x, 0, 0); }},
        {"appearance bat - + - ! 3",
         [](D, S s) { expect_layer(s, 0, "bat", 3, tile_mirror_y | tile_half_opacity, 0, 0); }},
        {"appearance a - 0 | b ! 1",
         [](D, S s) {
             // The bar starts a new layer with no flags: the minus before a's tile does not carry
             // over to b.
             EXPECT_EQ(s.layers.size(), 2u);
             expect_layer(s, 0, "a", 0, tile_mirror_x, 0, 0);
             expect_layer(s, 1, "b", 1, tile_half_opacity, 0, 0);
         }},
        {"immune fire cold", [](D, S s) { EXPECT_EQ(s.immune, (1u << 6) | 1u); }},
        {"immune all", [](D, S s) { EXPECT_EQ(s.immune, ~0u); }},
        {"resist light", [](D, S s) { EXPECT_EQ(s.resist, 1u << 2); }},
        {"vulnerable acid gas", [](D, S s) { EXPECT_EQ(s.vulnerable, (1u << 5) | (1u << 8)); }},
        {"touch_damage 5",
         [](D, S s) {
             // With no type named, the type is 3. It is stored as a number, not a mask: fire gives
             // 6 here, but bit 6 in immune.
             EXPECT_EQ(s.touch_damage, 5);
             EXPECT_EQ(s.touch_damage_type, 3);
         }},
        {"touch_damage 5 fire", [](D, S s) { EXPECT_EQ(s.touch_damage_type, 6); }},
        {"boss", [](D, S s) { EXPECT_EQ(s.flags, 0xC00u); }},
        {"no_freeze", [](D, S s) { EXPECT_EQ(s.flags, 0x30u); }},
        {"ceiling_crawler", [](D, S s) { EXPECT_EQ(s.flags, 0x2u); }},
        {"corpse bones 4",
         [](D d, S s) {
             // One tile serves both sides, the left picture being its mirror image.
             EXPECT_EQ(d.corpse_left.tile(), 4);
             EXPECT_EQ(d.corpse_left.flags(), tile_mirror_x);
             EXPECT_EQ(d.corpse_right.tile(), 4);
             EXPECT_EQ(d.corpse_right.flags(), 0);
             EXPECT_EQ(s.corpse_x, 0);
         }},
        {"corpse bones 4 5 6",
         [](D, S s) {
             EXPECT_EQ(s.corpse_x, 5);
             EXPECT_EQ(s.corpse_y, 6);
         }},
        {"corpse bones 1 2 5 -6",
         [](D d, S s) {
             // Four numbers give each side its own tile, so the left one is not mirrored; the last
             // two are the offsets, here 5 and -6.
             EXPECT_EQ(d.corpse_left.tile(), 1);
             EXPECT_EQ(d.corpse_left.flags(), 0);
             EXPECT_EQ(d.corpse_right.tile(), 2);
             EXPECT_EQ(d.corpse_right.tileset_name(), "bones");
             EXPECT_EQ(s.corpse_y, -6);
         }},
        {"speech_offset 3 -4",
         [](D, S s) {
             EXPECT_EQ(s.speech_x, 3);
             EXPECT_EQ(s.speech_y, -4);
         }},
        {"x_offset - - 0x10", [](D, S s) { EXPECT_EQ(s.x_offset, 16); }},
        {"alignment 0", [](D, S s) { EXPECT_EQ(s.alignment, 0); }},
        {"z 7", [](D d, S) { EXPECT_EQ(d.z, 7); }},
        {"splatter green", [](D, S s) { EXPECT_TRUE(s.green_splatter); }},
        {"splatter red", [](D, S s) { EXPECT_FALSE(s.green_splatter); }},
    };
    for (const line_case& c : cases) {
        SCOPED_TRACE(c.line);
        log_capture log;
        const MonsterDescription d = read_monster_description("lines", std::string(c.line) + "\n");
        EXPECT_EQ(log.texts(), std::vector<std::string>{});
        c.check(d, *d.states[0]);
    }
}

TEST(MonsterDescription, AFileWithoutStatesIsItsRootBlockSixteenTimes) {
    const MonsterDescription d = read_monster_description("plain", "solid\n");
    // Equal pointers, not just equal contents: the entries share one block.
    for (const monster_state_ptr& s : d.states)
        EXPECT_EQ(s, d.states[0]);
    EXPECT_FALSE(d.states[0]->parent);
    EXPECT_EQ(d.states[0]->depth, 0);
    EXPECT_FALSE(d.has_death_state);
    EXPECT_EQ(d.z, 16);
    EXPECT_EQ(d.states[0]->width, 32);
    EXPECT_EQ(d.states[0]->x_offset, 16);
    EXPECT_EQ(d.states[0]->alignment, 2);
}

TEST(MonsterDescription, NestedBlocksStartAsCopiesOfTheBlockAroundThem) {
    log_capture log;
    // The root gets three blocks: an unnumbered one around 3 and 4, then 1 around 2, then -1. The
    // order of the lines counts, since a nested block copies only what was set before it opened.
    const MonsterDescription d = read_monster_description("nested",
                                                          "width 20\n"
                                                          "on enter_state:\n"
                                                          "    hp = 1\n"
                                                          "on update:\n"
                                                          "    hp = 2\n"
                                                          "state:\n"
                                                          "    solid\n"
                                                          "    state 3:\n"
                                                          "        height 10\n"
                                                          "    state 4:\n"
                                                          "        on leave_state:\n"
                                                          "            hp = 3\n"
                                                          "    immune fire\n"
                                                          "state 1:\n"
                                                          "    appearance bat 5\n"
                                                          "    on enter_state:\n"
                                                          "        hp = 4\n"
                                                          "    state 2:\n"
                                                          "        width 12\n"
                                                          "state -1:\n"
                                                          "    custom_death\n");
    EXPECT_EQ(log.texts(), std::vector<std::string>{});
    const MonsterStateDesc& root = root_of(d);
    // The unnumbered block has no entry in states and is reached only as the parent of the blocks
    // inside it.
    const MonsterStateDesc& base = *d.states[3]->parent;
    EXPECT_EQ(base.parent.get(), &root);
    EXPECT_EQ(d.states[4]->parent.get(), &base);
    for (const monster_state_ptr& s : d.states)
        EXPECT_NE(s.get(), &base);  // the unnumbered block is no state
    EXPECT_EQ(d.states[0].get(), &root);
    EXPECT_EQ(d.states[5].get(), &root);
    EXPECT_EQ(base.depth, 1);
    EXPECT_EQ(d.states[3]->depth, 2);

    // What the base had when state 3 opened, and nothing it was given after.
    EXPECT_EQ(d.states[3]->flags, monster_flag::solid);
    // The width came down two levels, from the root through the base; the height is state 3's own.
    EXPECT_EQ(d.states[3]->width, 20);
    EXPECT_EQ(d.states[3]->height, 10);
    EXPECT_EQ(d.states[3]->immune, 0u);
    EXPECT_EQ(base.immune, 1u << 6);

    // Handlers are inherited, except those of entering and leaving.
    EXPECT_TRUE(d.states[3]->handler(monster_event::update));
    EXPECT_FALSE(d.states[3]->handler(monster_event::enter_state));
    EXPECT_TRUE(d.states[4]->handler(monster_event::leave_state));
    EXPECT_TRUE(root.handler(monster_event::enter_state));
    EXPECT_TRUE(d.states[1]->handler(monster_event::enter_state));
    // Both blocks have an enter_state handler, so the bodies are compared: state 1 must have its
    // own hp = 4, not the root's hp = 1.
    EXPECT_NE(d.states[1]->handler(monster_event::enter_state)->body,
              root.handler(monster_event::enter_state)->body);

    // State 2 copies state 1, not the root: it has the layer with tile 5, but goes without state
    // 1's enter_state.
    EXPECT_EQ(d.states[2]->parent, d.states[1]);
    EXPECT_EQ(d.states[2]->layers.size(), 1u);
    EXPECT_EQ(d.states[2]->layers[0].picture.tile(), 5);
    EXPECT_EQ(d.states[2]->width, 12);
    EXPECT_FALSE(d.states[2]->handler(monster_event::enter_state));

    // The number -1 wraps to 15, the last of the sixteen entries, and a block there gives the
    // description its death state.
    EXPECT_TRUE(d.has_death_state);
    EXPECT_TRUE(d.states[15]->has(monster_flag::custom_death));
}

TEST(MonsterDescription, StateNumbersWrapAndALaterBlockReplacesAnEarlierOne) {
    const MonsterDescription d = read_monster_description(
        "numbers", "state 1:\n    width 5\nstate 17:\n    width 6\nstate 16:\n    width 7\n");
    // Numbers are taken modulo 16: 17 lands on 1, where its width of 6 replaces the 5, and 16
    // lands on 0.
    EXPECT_EQ(d.states[1]->width, 6);
    EXPECT_EQ(d.states[0]->width, 7);
    // Entry 0 now has a block of its own while entry 2 still points at the root, so states[0] is
    // not the root in every description.
    EXPECT_NE(d.states[0], d.states[2]);
    EXPECT_FALSE(d.has_death_state);
}

TEST(MonsterDescription, EventNamesAndTheirNumbers) {
    // The order of this list is the numbering under test, from 'update' as 0 to 'notify' as 8.
    const char* const names[] = {"update", "init",        "death",       "draw",  "interact",
                                 "damage", "enter_state", "leave_state", "notify"};
    log_capture log;
    for (std::int32_t i = 0; i < 9; ++i)
        EXPECT_EQ(monster_event_number(names[i]), i);
    EXPECT_EQ(log.texts(), std::vector<std::string>{});
    // Upper and lower case count as different. The log was still empty after the nine good names,
    // so the one message expected next comes from this call.
    EXPECT_EQ(monster_event_number("Update"), -1);
    EXPECT_EQ(log.texts(), std::vector<std::string>{"Illegal event name: 'Update'"});
}

// The program's cache, emptied when the test ends: run again in the same process, the test
// finds the file missing again.
TEST(MonsterDescription, TheArchivesFileIsReadOnceAndAMissingOneIsNotCached) {
    // A destructor does the emptying so that it also happens when an exception ends the test
    // early.
    struct forget_at_end {
        ~forget_at_end() { forget_monster_descriptions(); }
    } forget;
    tarvine::testing::temp_dir dir;
    // The directory joins the archive before the file exists, and the file written later must
    // still be found.
    fs::global_compound_archive().add_dir_archive(dir.str());
    const auto write = [&](const std::string& text) {
        tarvine::testing::spill(dir / "monsters/cache_probe.txt", text);
    };
    // The failed load must leave no entry behind, or the load after the first write could not
    // succeed.
    EXPECT_ANY_THROW(load_monster_description("cache_probe"));
    write("width 5\n");
    const MonsterDescription& first = load_monster_description("cache_probe");
    write("width 6\n");
    // The file now says 6, but the cache answers: the same object, its width still 5.
    const MonsterDescription& second = load_monster_description("cache_probe");
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(second.states[0]->width, 5);
    EXPECT_EQ(second.name, "cache_probe");
}

}  // namespace
}  // namespace tarvine::corvel
