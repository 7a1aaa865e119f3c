// The general built-in functions against a recording stand-in for the game.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/script/damage_type.hpp"
#include "game/script/general_builtins.hpp"
#include "game/script/tests/recording_game.hpp"
#include "game/script/tests/run_support.hpp"
#include "tarvine/app/user_data.hpp"
#include "tarvine/fs/compound_archive.hpp"
#include "tarvine/fs/node.hpp"
#include "tarvine/testing/log_capture.hpp"
#include "tarvine/testing/test_support.hpp"

namespace tarvine::corvel {
namespace {

using testing::outcome_of;
using testing::recording_game;

// Runs the script in a general context, over the game installed (if any).
std::string run_script(const std::string& source) {
    // The table, the function and the notes are declared before the context that is handed them,
    // so they outlive it.
    const symbol_table table(false);
    const script_function f = testing::function_of(source, table);
    std::vector<std::string> notes;
    testing::test_context context(notes, &f);
    // The outcome is a text either way: the result's own text, or "error: " and the message when
    // the run throws. That lets one expected string cover both.
    return outcome_of([&] { return f.run(context, {}); });
}

struct builtin_case {
    const char* source;
    const char* expected;
    // Compared as a whole, so a missing, extra or reordered request fails the case. An empty list
    // means that nothing was recorded, not that the game was left alone: reading mmp needs a game,
    // yet "mmp + mhp" gives 60 with an empty list.
    std::vector<std::string> calls;  // what the game was asked, in order
};

void run_table(const std::vector<builtin_case>& cases) {
    for (const builtin_case& c : cases) {
        SCOPED_TRACE(c.source);
        // A new game for each case, so the calls and settings of one script cannot reach the next.
        // It is not passed to run_script, which works over whichever game is installed.
        recording_game game;
        EXPECT_EQ(run_script(c.source), c.expected);
        EXPECT_EQ(game.calls, c.calls);
    }
}

// The expected numbers pin the rounding and the wrapping. div_round sends halves upwards, not away
// from zero: 3.5 gives 4, but -3.5 gives -3 and -0.5 gives 0. Results wrap to 32 bits, so abs of
// the lowest integer is that integer again and pow(2, 31) is negative. pow(3, 2147483647) can be
// checked by hand: -1431655765 times 3 is -4294967295, which wraps to 1, and powers of 3 repeat
// after 2^30 steps, so that exponent acts like -1. A script exponent below zero gives 1.
TEST(GeneralBuiltins, ArithmeticNeedsNoGame) {
    const builtin_case cases[] = {
        {"return abs(-5)", "5", {}},
        {"return abs(-2147483647 - 1)", "-2147483648", {}},
        {"return min(3, [1], 1)", "1", {}},
        {"return min([1], 1)", "[1]", {}},
        {"return max(3, \"9\", 4, -2)", "4", {}},
        {"return div_round(7, 2)", "4", {}},
        {"return div_round(-7, 2)", "-3", {}},
        {"return div_round(5, 2)", "3", {}},
        {"return div_round(-5, 2)", "-2", {}},
        {"return div_round(5, 3)", "2", {}},
        {"return div_round(1, -2)", "0", {}},
        // Computed on 64 bits, so the doubled operands do not overflow; the result wraps.
        {"return div_round(2147483647, 1)", "2147483647", {}},
        {"return div_round(-2147483647 - 1, -1)", "-2147483648", {}},
        {"return div_round(-2147483647 - 1, 2147483647)", "-1", {}},
        // A division by zero names its operation and line.
        {"return div_round(1, 0)", "error: Division by zero in div_round(1, 0) on line 1", {}},
        {"d = 0\nx = 1\nreturn div_round(5, d)",
         "error: Division by zero in div_round(5, 0) on line 3",
         {}},
        {"d = 0\nreturn [1, 7 % d]", "error: Division by zero in 7 % 0 on line 2", {}},
        {"d = 0\nreturn 1 + (8 / d)", "error: Division by zero in 8 / 0 on line 2", {}},
        // ... wherever the division stands: returned, assigned, tested, inside another
        // operation, as one side of "and".
        {"d = 0\nx = 5\nreturn x % d", "error: Division by zero in 5 % 0 on line 3", {}},
        {"d = 0\nx = 5\ny = x / d\nreturn y", "error: Division by zero in 5 / 0 on line 3", {}},
        {"d = 0\nx = 5\nif x % d: return 1\nreturn 2",
         "error: Division by zero in 5 % 0 on line 3",
         {}},
        {"d = 0\nx = 5\nreturn (x * 2 + x % d) - 1",
         "error: Division by zero in 5 % 0 on line 3",
         {}},
        {"d = 0\nx = 5\nif x and x / d: return 1\nreturn 2",
         "error: Division by zero in 5 / 0 on line 3",
         {}},
        {"d = 2\nx = 5\nreturn [x % d, x / d, (x * 3) % d, x - x / d]", "[1, 2, 1, 3]", {}},
        {"return pow(2, 10)", "1024", {}},
        {"return pow(5, 0)", "1", {}},
        {"return pow(5, -1)", "1", {}},
        {"return pow(2, 31)", "-2147483648", {}},
        // By squaring: a huge exponent takes a few dozen steps, wrapping like every product.
        {"return pow(3, 2147483647)", "-1431655765", {}},
        {"return pow(-1, 2147483647)", "-1", {}},
        {"return arg", "0", {}},
        {"return abs([])", "error: object not convertible to int", {}},
    };
    // The table is run twice because each pass shows something different. With a recording game, a
    // request that should not be made appears in the calls. A read the game does not record would
    // pass there, but fails in the loop below, where no game is installed.
    run_table({std::begin(cases), std::end(cases)});
    // None of them asks for the game.
    for (const builtin_case& c : cases) {
        SCOPED_TRACE(c.source);
        const symbol_table table(false);
        const script_function f = testing::function_of(c.source, table);
        std::vector<std::string> notes;
        // Unlike in run_script, the context is given no function. The same texts are expected, so
        // the line in a division error must not depend on the context knowing the function.
        testing::test_context context(notes);
        EXPECT_EQ(outcome_of([&] { return f.run(context, {}); }), c.expected);
    }
}

// Each row gives the value the script gets and the requests behind it, with omitted arguments
// filled in: create_monster passes -1 where create_monster_with_id passes its third argument,
// create_item passes 1, 0, 0 and set_overlay_text passes 100. A created object is added to the
// game after it is made, so the creation comes first in the calls.
TEST(GeneralBuiltins, GameOperations) {
    // Some rows work as pairs. Doors 15 and 16 mark the upper edge of the range, and -1 lies below
    // it. "ring" is equipped in the recording game and "sword" is not, so unequipping the sword
    // asks for nothing. get_objects_in gives "[]", and the same call as a condition still takes
    // the branch: an empty list counts as true.
    run_table({
        // The overland's objects go into the game, and the scripts still get 0.
        {"return create_boat(1, 2)", "0", {"create_boat(1, 2)", "add_object(boat)"}},
        {"return create_dragon(3, 4)", "0", {"create_dragon(3, 4)", "add_object(dragon)"}},
        {"return create_dragon([], \"x\")", "error: object not convertible to int", {}},
        // One destination serves every side; more go top, right, bottom, left.
        {"return create_transfer_point(1, 2, 3, \"a\", 5)",
         "0",
         {"create_transfer_point(1, 2, 3, a 5, a 5, a 5, a 5)", "add_object(transfer point)"}},
        {"return create_flying_transfer_point(1, 2, 3, \"a\", 5, \"b\")",
         "0",
         {"create_flying_transfer_point(1, 2, 3, a 5, b 0)", "add_object(transfer point)"}},
        {"return create_transfer_point(1, 2, 3, \"a\", 5, \"b\", 6, \"c\", 7, \"d\", 8)",
         "0",
         {"create_transfer_point(1, 2, 3, a 5, b 6, c 7, d 8)", "add_object(transfer point)"}},
        // The limit goes unsigned, the number comes back signed.
        {"return rand(6)", "4", {"random(6)"}},
        {"return rand(-1)", "4", {"random(4294967295)"}},
        {"return player_has(\"potion\")", "3", {}},
        {"return player_has(\"stone\")", "error: Illegal item name: 'stone'", {}},
        {"return set_flag(5)", "0", {"set_flag(5, on)"}},
        {"return create_monster(1, 2, \"bat\")",
         "monster bat",
         {"create_monster(1, 2, -1, bat, 0)", "add_object(monster bat)"}},
        {"return create_monster(1, 2, \"bat\", [7])",
         "monster bat",
         {"create_monster(1, 2, -1, bat, [7])", "add_object(monster bat)"}},
        {"return create_monster_with_id(1, 2, 3, \"bat\")",
         "monster bat",
         {"create_monster(1, 2, 3, bat, 0)", "add_object(monster bat)"}},
        {"return create_monster_with_id(1, 2, 3, 4, \"init\")",
         "monster 4",
         {"create_monster(1, 2, 3, 4, init)", "add_object(monster 4)"}},
        {"return story_box(0xff0000, \"Hello\")", "0", {"story_box(Hello, 16711680, 0, none)"}},
        // A tile set without a tile shows no portrait.
        {"return story_box(255, \"Hi\", \"faces\")", "0", {"story_box(Hi, 255, 0, none)"}},
        {"return story_box(255, \"Hi\", \"faces\", 3)", "0", {"story_box(Hi, 255, 0, faces 3)"}},
        // The first of an item goes on where its place is free; a second does not.
        {"return player_receive(\"sword\")", "0", {"add_item(sword, 1)", "auto_equip(sword)"}},
        {"return player_receive(\"sword\", 2)", "0", {"add_item(sword, 2)", "auto_equip(sword)"}},
        {"return player_receive(\"potion\")", "0", {"add_item(potion, 1)"}},
        {"return player_receive(\"sword\", -1)", "0", {"add_item(sword, -1)"}},
        {"return player_receive(\"sword\", 0)", "0", {"add_item(sword, 0)"}},
        {"return player_equip(\"sword\")", "0", {"equip(sword)"}},
        {"return player_unequip(\"ring\")", "0", {"unequip(ring)"}},
        {"return player_unequip(\"sword\")", "0", {}},
        {"return player_has_equipped(\"ring\")", "1", {}},
        {"return player_has_equipped(\"sword\")", "0", {}},
        {"return enter_level(\"cave\", 2)", "0", {"enter_level(cave, 2)"}},
        // An empty name asks for no change: handed on like any other, it takes back a request.
        {"return enter_level(\"\", 0)", "0", {"enter_level(, 0)"}},
        {"return clear_level_flags()", "0", {"clear_level_flags()"}},
        {"return clear_level_flags(\"cave\")", "0", {"clear_level_flags(cave)"}},
        {"return save_game_state()", "0", {"request_save_point()"}},
        {"return story_box_menu(1, \"Which?\", \"a\", \"b\", 3)",
         "2",
         {"story_box_menu(Which?, [a, b, 3], 1)"}},
        {"return play_cutscene(\"intro\")", "0", {"play_cutscene(intro, 0)"}},
        {"return create_corpse(1, 2, 3, 4, 5, \"bones\", 6)",
         "corpse",
         {"create_corpse(1, 2, 3, 4, 5, bones, 6)", "add_object(corpse)"}},
        {"return create_item(1, 2, 3, \"ring\")",
         "item ring",
         {"create_item(1, 2, 3, ring, 1, 0, 0)", "add_object(item ring)"}},
        {"return create_item(1, 2, 3, \"ring\", 4, 5, 6)",
         "item ring",
         {"create_item(1, 2, 3, ring, 4, 5, 6)", "add_object(item ring)"}},
        {"return player()", "0", {}},
        {"return open_door(15)", "0", {"open_door(15)"}},
        // A level has 16 doors: another number opens nothing.
        {"return open_door(16)", "0", {}},
        {"return open_door(-1)", "0", {}},
        {"return game_frame()", "0", {}},
        {"return is_current_level_overland()", "0", {}},
        {"return get_objects_in(1, 2, 3, 4)", "[]", {"objects_in(1, 2, 3, 4)"}},
        {"if get_objects_in(1, 2, 3, 4): return 1", "1", {"objects_in(1, 2, 3, 4)"}},
        {"return get_objects()", "[]", {}},
        {"return set_overlay_text(\"Hi\")", "0", {"set_overlay_text(Hi, 100)"}},
        {"return set_overlay_text(\"Hi\", 7)", "0", {"set_overlay_text(Hi, 7)"}},
        {"return set_room(\"map\", 4)", "0", {"set_room(map, 4)"}},
        {"return buy_menu(\"sword\", \"ring\")", "0", {"run_buy_menu(sword, ring)"}},
        {"return sell_menu()", "1", {"run_sell_menu()"}},
        {"return mmp + mhp", "60", {}},
    });
}

TEST(GeneralBuiltins, AnswersOfTheGame) {
    recording_game game;
    game.frame_count = 77;
    game.overland = true;
    game.the_player = new testing::named_object("heroine");
    game.world = {new testing::named_object("a"), new testing::named_object("b")};
    // The game's -1 must reach the script as 0, which a script can test as false.
    game.chosen = -1;
    game.something_to_sell = false;
    // Above the signed range: as a 32-bit integer 4294967294 becomes 4294967294 - 4294967296 = -2,
    // the number rand must return below.
    game.random_result = 0xfffffffe;
    EXPECT_EQ(run_script("return game_frame()"), "77");
    EXPECT_EQ(run_script("return is_current_level_overland()"), "1");
    EXPECT_EQ(run_script("return player()"), "heroine");
    EXPECT_EQ(run_script("return get_objects()"), "[a, b]");
    EXPECT_EQ(run_script("return story_box_menu(1, \"Which?\", \"a\")"), "0");
    EXPECT_EQ(run_script("return sell_menu()"), "0");
    EXPECT_EQ(run_script("return rand(0)"), "-2");
    // Whether a story box was skipped does not reach the script.
    game.box_closed = false;
    EXPECT_EQ(run_script("return story_box(1, \"x\")"), "0");
}

TEST(GeneralBuiltins, VariablesAndSavingTheState) {
    recording_game game;
    // The one game serves all the runs of this test, so what a script assigns stays there for the
    // checks after it. Reading both variables back in the same script shows that assignments take
    // effect at once.
    EXPECT_EQ(run_script("mhp = 50\nmmp = 30\nreturn [mhp, mmp]"), "[50, 30]");
    EXPECT_EQ(game.max_hit_points, 50);
    EXPECT_EQ(game.max_magic_points, 30);
    EXPECT_EQ(run_script("mhp = [1]"), "error: object not convertible to int");
    // Still the value of the first run: the list is refused before the game's field is written.
    EXPECT_EQ(game.max_hit_points, 50);
    // The save point, its heal included, is the game's to make: a dead heroine's waits.
    EXPECT_EQ(run_script("save_game_state()"), "0");
    // The whole record of the test so far, since assigning and reading mhp and mmp leave no entry
    // in it.
    EXPECT_EQ(game.calls, std::vector<std::string>{"request_save_point()"});
    // "arg" holds whatever it is given, also a list, for the rest of the run.
    EXPECT_EQ(run_script("arg = [1]\narg.append(2)\nreturn arg"), "[1, 2]");

    // Calls the context directly with indices, which a compiled script could not get wrong. Index
    // 0 is "arg", read as a call without arguments, so it gives back the 5 handed to the
    // constructor. Index 1 is refused as a variable and 41 as a built-in: both are logged at level
    // 4 and yield 0 instead of throwing.
    GenericExecutionContext context(nullptr, 5);
    EXPECT_EQ(context.call_builtin(0, {}).integer, 5);
    log_capture log;
    EXPECT_EQ(context.set_builtin_variable(1, 9).integer, 0);
    EXPECT_EQ(context.call_builtin(41, {}).integer, 0);
    EXPECT_EQ(log.texts(), (std::vector<std::string>{"Invalid variable id.", "Invalid id."}));
    EXPECT_EQ(log.lines()[0].level, 4);
    // The refused assignment of 9 must not have landed in the one variable the context holds
    // itself.
    EXPECT_EQ(context.arg.integer, 5);
}

// Every argument is converted before anything happens, so a bad one leaves the game as it was.
TEST(GeneralBuiltins, ConversionsComeBeforeEffects) {
    // The bad argument is mostly the last one, so that a built-in which acted while it was still
    // converting would already have left a call behind. The empty list of calls is therefore as
    // much the point of these rows as the error. In player_receive("sword", []), for instance, the
    // name is good and the item could have been added before the count was looked at.
    const char* const error = "error: object not convertible to int";
    run_table({
        {"return create_corpse(1, 2, 3, 4, 5, \"bones\", [6])", error, {}},
        {"return create_item(1, 2, 3, \"ring\", 1, 0, [])", error, {}},
        {"return create_monster_with_id(1, [], 3, \"bat\")", error, {}},
        {"return player_receive(\"sword\", [])", error, {}},
        {"return story_box(1, \"x\", \"faces\", [])", error, {}},
        {"return story_box_menu([], \"x\", \"a\")", error, {}},
        {"return set_overlay_text(\"x\", [])", error, {}},
        {"return enter_level(\"cave\", [])", error, {}},
        {"return get_objects_in(1, 2, 3, [])", error, {}},
        {"return rand([])", error, {}},
        // Texts take anything: an integer's digits, an object's text.
        {"return enter_level(12, 1)", "0", {"enter_level(12, 1)"}},
        {"return set_room([1, \"a\"], 0)", "0", {"set_room([1, a], 0)"}},
    });
}

// The compiler only logs a wrong count, and cannot count arguments spread from a list.
TEST(GeneralBuiltins, TooFewArgumentsAreRefusedBeforeAnythingIsRead) {
    for (const general_builtin& b : general_builtins) {
        // With no minimum, a call with no arguments is legal and there is nothing to refuse.
        if (b.min_args == 0)
            continue;
        SCOPED_TRACE(b.name);
        recording_game game;
        // Spreading an empty list passes no arguments, but the count is known only when the script
        // runs. Going through the whole table means that a new built-in with a minimum is covered
        // without a row of its own.
        EXPECT_EQ(run_script(std::string("return ") + b.name + "(*[])"),
                  std::string("error: Invalid number of arguments for '") + b.name + "'");
        EXPECT_TRUE(game.calls.empty());
    }
    // Shared by the remaining checks, so the refused call must leave the record empty for the
    // comparison at the end to hold.
    recording_game game;
    // One plain argument and one from the list make two, while create_monster needs a position and
    // a kind. The count that matters is the one after spreading.
    EXPECT_EQ(run_script("return create_monster(1, *[2])"),
              "error: Invalid number of arguments for 'create_monster'");
    EXPECT_TRUE(game.calls.empty());
    // Arguments past the maximum are not read.
    EXPECT_EQ(run_script("return set_flag(*[3, []])"), "0");
    // The empty list in second place would be an error if it were converted to an integer, so the
    // recorded call shows that it was left unread.
    EXPECT_EQ(game.calls, std::vector<std::string>{"set_flag(3, on)"});
}

// No recording_game is made here, and that is the whole setup. The sources cover the different
// ways to reach the game: built-in calls, "$" names read and assigned, and built-in variables read
// and assigned. open_door(99) shows the order of the checks: with a game, a number outside the
// range quietly gives 0, but without one the missing game is reported first.
TEST(GeneralBuiltins, WithoutAGameRunning) {
    const symbol_table table(false);
    for (const char* source :
         {"return set_flag(1)", "return $x", "$x = 1", "mhp = 1", "return mmp",
          "return get_objects()", "return end_game()", "return open_door(99)"}) {
        SCOPED_TRACE(source);
        const script_function f = testing::function_of(source, table);
        GenericExecutionContext context(nullptr, {});
        EXPECT_EQ(outcome_of([&] { return f.run(context, {}); }), "error: No game running.");
    }
}

// The format strings follow Boost.Format, whose own messages reach the script as errors. An
// argument is inserted as it is and not read as a format again, so "%d%%" given for "%s" is logged
// with both percent signs. In "%|6t|x" the tab fills up to column 6, hence six spaces before the
// x. The bound covers each number in a directive, not the width alone: precisions, tab columns and
// argument numbers are refused with the same message, and in "%-05000s" the flags before the 5000
// do not hide it.
TEST(GeneralBuiltins, LogFormatsItsArguments) {
    const struct {
        const char* source;
        const char* expected;
        const char* logged;  // nullptr: nothing
    } cases[] = {
        {"log(\"%s apples\", 12)", "0", "12 apples"},
        {"log(\"%1% and %1%\", [1])", "0", "[1] and [1]"},
        {"log(\"%s\", \"%d%%\")", "0", "%d%%"},
        {"log(\"100%%\")", "0", "100%"},
        {"log(\"%5s|%-3s|\", 1, 2)", "0", "    1|2  |"},
        {"log(\"%|6t|x\")", "0", "      x"},
        {"log(\"%s %s\", 1)",
         "error: boost::too_few_args: format-string referred to more arguments than were passed",
         nullptr},
        {"log(\"%s\", 1, 2)",
         "error: boost::too_many_args: format-string referred to fewer arguments than were passed",
         nullptr},
        {"log(\"100%\")", "error: boost::bad_format_string: format-string is ill-formed", nullptr},
        // Widths and tab columns pad: past 4096 they are refused before any padding.
        {"log(\"%1000000000s\", 1)", "error: Format width too large.", nullptr},
        {"log(\"%|99999999999t|\")", "error: Format width too large.", nullptr},
        {"log(\"%-05000s\", 1)", "error: Format width too large.", nullptr},
        {"log(\"%.99999999999s\", 1)", "error: Format width too large.", nullptr},
        {"log(\"%99999999999$s\", 1)", "error: Format width too large.", nullptr},
        {"log(*[])", "error: Invalid number of arguments for 'log'", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        recording_game game;
        // Made anew for each case, so that the line count below belongs to this script alone.
        log_capture log;
        EXPECT_EQ(run_script(c.source), c.expected);
        const auto lines = log.lines();
        if (c.logged) {
            // Fatal, unlike the other checks, because the next two read the first line.
            ASSERT_EQ(lines.size(), 1u);
            // A script's own message has level 2, while the complaints about scripts checked
            // elsewhere in these tests have level 4.
            EXPECT_EQ(lines[0].level, 2);
            EXPECT_EQ(lines[0].text, c.logged);
        } else {
            // The streamed text is evaluated only when the check fails, and then there is a first
            // line to show. A failed format must log nothing, not even the part before the fault.
            EXPECT_TRUE(lines.empty()) << lines[0].text;
        }
    }
}

// The message is bounded as a whole, as a plain line of the log is, and not as one quoted text:
// what follows a long argument stays, and only a message past the bound is cut.
TEST(GeneralBuiltins, LogBoundsTheWholeMessage) {
    const std::string kilobyte(1024, 'k');
    // Longer than the bound by itself. The "%4096s" row fills the bound exactly, so log_text_bytes
    // is 4096 and this text has 5000 bytes.
    const std::string beyond(log_text_bytes + 904, 'b');
    // Traced with a bound of 4096: the first message has 5 + 1024 + 4 = 1033 bytes and stays
    // whole, and the padded one has exactly 4096 and gets no dots. In the third the first argument
    // uses up the bound, so the 1 and " END" are lost. In the last, 1024 bytes and the "|" leave
    // 3071 for the second argument. The dots come on top of the bound.
    const struct {
        std::string source;
        std::string logged;
    } cases[] = {
        {"log(\"LONG %s END\", \"" + kilobyte + "\")", "LONG " + kilobyte + " END"},
        {"log(\"%4096s\", \"x\")", std::string(log_text_bytes - 1, ' ') + "x"},
        {"log(\"%s%s END\", \"" + beyond + "\", 1)", std::string(log_text_bytes, 'b') + "..."},
        {"log(\"%s|%s\", \"" + kilobyte + "\", \"" + beyond + "\")",
         kilobyte + "|" + beyond.substr(0, log_text_bytes - kilobyte.size() - 1) + "..."},
    };
    for (const auto& c : cases) {
        // The start of the source is enough to tell the cases apart, and keeps kilobytes of filler
        // out of a failure's output.
        SCOPED_TRACE(c.source.substr(0, 40));
        recording_game game;
        log_capture log;
        EXPECT_EQ(run_script(c.source), "0");
        ASSERT_EQ(log.texts().size(), 1u);
        EXPECT_EQ(log.texts()[0], c.logged) << "the script's message was not bounded as a whole";
    }
}

// The marker goes from the game's data to the per-user directory; both are scratch directories
// here, in a child process, since the per-user directory and the data archive are set once per
// process.
TEST(GeneralBuiltins, EndGameLeavesTheMarkerThenEnds) {
    const tarvine::testing::temp_dir scratch;
    // The marker's length is given as 14 because a zero byte stands in it, which would end a plain
    // C string early. With the line ending and the 0xff byte, it shows that the file is copied
    // byte for byte. The second text has 6 bytes against the first one's 14, so a file overwritten
    // without being cut would keep a tail of the old marker and fail the comparison.
    TARVINE_IN_CHILD_PROCESS({
        const std::string marker("Completed.\r\n\0\xff", 14);
        tarvine::testing::spill(scratch / "res" / "completed.txt", marker);
        std::filesystem::create_directories(scratch / "user");
        set_user_data_dir(scratch / "user");
        fs::global_compound_archive().add_dir_archive((scratch / "res").string());

        recording_game game;
        EXPECT_EQ(run_script("end_game()"), "0");
        EXPECT_EQ(game.calls, std::vector<std::string>{"end_game()"});
        fs::flush_all();
        EXPECT_EQ(tarvine::testing::slurp(scratch / "user" / "completed.txt"), marker);

        // A second completion replaces the file.
        tarvine::testing::spill(scratch / "res" / "completed.txt", "Again.");
        EXPECT_EQ(run_script("end_game()"), "0");
        fs::flush_all();
        EXPECT_EQ(tarvine::testing::slurp(scratch / "user" / "completed.txt"), "Again.");
    });
}

TEST(GeneralBuiltins, EndGameWithoutItsMarkerDoesNotEnd) {
    const tarvine::testing::temp_dir scratch;
    // The game's data directory exists but holds no completed.txt, so the copy has nothing to
    // read. The script must then fail before the game is told to end, and no empty file may be
    // left in the user directory. Comparing rfind("error: ", 0) with 0 tests just the start of the
    // outcome and leaves the wording of the error open.
    TARVINE_IN_CHILD_PROCESS({
        std::filesystem::create_directories(scratch / "res");
        std::filesystem::create_directories(scratch / "user");
        set_user_data_dir(scratch / "user");
        fs::global_compound_archive().add_dir_archive((scratch / "res").string());

        recording_game game;
        EXPECT_EQ(run_script("end_game()").rfind("error: ", 0), 0u);
        EXPECT_TRUE(game.calls.empty());
        fs::flush_all();
        EXPECT_FALSE(std::filesystem::exists(scratch / "user" / "completed.txt"));
    });
}

// The numbers run from 0 to 8, so the -1 for an unknown name cannot be mistaken for a type.
// Matching is by exact bytes: "fire" is 6, while "Fire" is unknown.
TEST(DamageTypes, NamesAreExact) {
    const std::pair<const char*, std::int32_t> names[] = {
        {"cold", 0}, {"electrical", 1}, {"light", 2}, {"physical", 3}, {"drowning", 4},
        {"acid", 5}, {"fire", 6},       {"dark", 7},  {"gas", 8},
    };
    log_capture log;
    for (const auto& [name, number] : names)
        EXPECT_EQ(parse_damage_type(name), number) << name;
    // Checked before the bad names are tried, so it shows that a known name logs nothing.
    EXPECT_TRUE(log.texts().empty());
    EXPECT_EQ(parse_damage_type("Fire"), -1);
    EXPECT_EQ(parse_damage_type(""), -1);
    EXPECT_EQ(log.texts(),
              (std::vector<std::string>{"Illegal damage type: 'Fire'", "Illegal damage type: ''"}));
    // The empty name is reported like any other unknown one, and the quotes in the message keep it
    // visible.
    EXPECT_EQ(log.lines()[0].level, 4);
}

}  // namespace
}  // namespace tarvine::corvel
