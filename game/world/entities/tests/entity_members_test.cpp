// What scripts read, set and call on an entity, through scripts that hold it as "self".

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/ui/tests/demo_data.hpp"
#include "game/ui/text_block.hpp"
#include "game/world/entities/entity.hpp"
#include "game/world/entities/game.hpp"
#include "game/world/entities/game_tables.hpp"
#include "game/world/entities/saved_tables.hpp"
#include "game/world/entities/speech_bubble.hpp"
#include "game/world/tests/box_entity.hpp"
#include "game/world/tests/self_script.hpp"

namespace tarvine::corvel {
namespace {

using testing::box_entity;

const std::string box_text = "<object of class tarvine::corvel::testing::box_entity>";

class EntityMembers : public ::testing::Test {
protected:
    // A level of the test's own, so that flags set elsewhere do not show.
    void SetUp() override {
        the_game().end_game();
        the_game().set_current_level_name(
            "members/" +
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    }
    void TearDown() override { the_game().end_game(); }
};

TEST_F(EntityMembers, ReadThroughAScript) {
    // Fine x 100 is pixel 12; the base box is 32 × 32 around the hot spot.
    const boost::intrusive_ptr<box_entity> e = new box_entity(0, 0, 4);
    e->set_x(100);
    e->set_y(-9);
    const struct {
        const char* source;
        std::string result;
    } rows[] = {
        {"return self.x", "12"},
        {"return self.y", "-2"},
        {"return self.left", "-4"},
        {"return self.top", "-18"},
        {"return self.right", "28"},
        {"return self.bottom", "14"},
        {"return self.flag_id", "4"},
        {"return self.flag", "1"},
        {"return self.alignment", "0"},
        {"return self.class_name", "\"\""},
        // Arguments a name does not use are ignored.
        {"return self.x(1, 2)", "12"},
        // Calls on "self" go straight to the object, without the receiver in front.
        {"return self.hp", "error: Cannot call method: hp on " + box_text},
    };
    for (const auto& row : rows)
        EXPECT_EQ(testing::run_as(e, row.source), row.result) << row.source;
}

TEST_F(EntityMembers, FlagReadsZeroWithoutAFlagNumber) {
    the_game().set_flag(0, true);
    EXPECT_EQ(testing::run_as(new box_entity(0, 0), "return self.flag"), "0");
    const boost::intrusive_ptr<box_entity> e = new box_entity(0, 0, 7);
    the_game().set_flag(7, false);
    EXPECT_EQ(testing::run_as(e, "return self.flag"), "0");
}

TEST_F(EntityMembers, SetThroughAScript) {
    const boost::intrusive_ptr<box_entity> e = new box_entity(5, 6, 7);
    EXPECT_EQ(testing::run_as(e, "self.x = 10\nself.y = -3\nreturn [self.x, self.y]"), "[10, -3]");
    // Drawn sliding from where the tick began.
    EXPECT_EQ(e->previous_x(), 40);
    EXPECT_EQ(e->previous_y(), 48);
    // Any number wraps instead of overflowing.
    EXPECT_EQ(testing::run_as(e, "self.x = 0x7fffffff\nreturn self.x"), "-1");

    EXPECT_EQ(testing::run_as(e, "self.flag = 0"), "0");
    EXPECT_FALSE(the_game().test_flag(7));
    EXPECT_EQ(testing::run_as(e, "self.flag = [1]"), "0");
    EXPECT_TRUE(the_game().test_flag(7));

    EXPECT_EQ(testing::run_as(e, "self.flag_id = 9\nreturn self.flag_id"), "9");
    EXPECT_TRUE(the_game().test_flag(9));
    // A negative number unties the entity and touches no flag; "flag" then does nothing.
    EXPECT_EQ(testing::run_as(e, "self.flag_id = -1\nself.flag = 0\nreturn self.flag"), "0");
    EXPECT_TRUE(the_game().test_flag(9));

    const struct {
        const char* source;
        const char* result;
    } refused[] = {
        {"self.right = 1", "error: Cannot set attribute"},
        {"self.alignment = 1", "error: Cannot set attribute"},
        {"self.speak = 1", "error: Cannot set attribute"},
        {"self.x = [1]", "error: object not convertible to int"},
    };
    for (const auto& row : refused)
        EXPECT_EQ(testing::run_as(e, row.source), row.result) << row.source;
    EXPECT_EQ(e->x(), -8);
}

// The tables a saved game holds filled to within a flag of their room, by one game variable of a
// long name: a flag a script would set then has no room, through either member, and clearing one
// needs none.
TEST_F(EntityMembers, FlagsSetThroughEitherMemberAskForTheTablesRoom) {
    const boost::intrusive_ptr<box_entity> e = new box_entity(0, 0, 7);
    EXPECT_EQ(testing::run_as(e, "self.flag = 0"), "0");
    const std::size_t held = the_game().saved_table_bytes();
    ASSERT_LT(held, saved_tables::room);
    // The longest name whose variable fits the room left.
    const auto variable_of = [](std::size_t length) {
        return saved_tables::text_bytes(length) + saved_tables::count_bytes;
    };
    std::size_t length = saved_tables::room - held - variable_of(0);
    while (variable_of(length) > saved_tables::room - held)
        --length;
    const std::string name(length, 'v');
    // The game the other tests play in is left with the variables it had, whatever fails.
    const struct restored_at_end {
        game_variables::map kept{the_game().game_vars().begin(), the_game().game_vars().end()};
        ~restored_at_end() {
            the_game().game_vars().clear();
            for (const auto& [kept_name, value] : kept)
                the_game().game_vars().add(kept_name, value);
        }
    } restored;
    the_game().variable(name) = 1;
    ASSERT_LT(saved_tables::room - the_game().saved_table_bytes(), saved_tables::flag(7));
    const std::string level = the_game().current_level_name();
    const std::string full =
        "cannot be kept: the game variables, level flags, minimap rooms and map cells a saved "
        "game holds would take more than " +
        std::to_string(saved_tables::room >> 10) + " KiB";
    const struct {
        const char* source;
        std::string result;
    } rows[] = {
        {"self.flag = 1", "error: Level flag 7 of level '" + level + "' " + full},
        {"self.flag_id = 9", "error: Level flag 9 of level '" + level + "' " + full},
        {"self.flag = 0", "0"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(testing::run_as(e, row.source), row.result)
            << row.source << ": a flag was set past the tables' room";
    EXPECT_FALSE(the_game().test_flag(7));
    EXPECT_FALSE(the_game().test_flag(9));
    EXPECT_LE(the_game().saved_table_bytes(), saved_tables::room);
}

TEST_F(EntityMembers, DieKeepsTheLevelFlagAndDeactivateClearsIt) {
    const boost::intrusive_ptr<box_entity> dying = new box_entity(0, 0, 3);
    EXPECT_EQ(testing::run_as(dying, "return self.die()"), "0");
    EXPECT_FALSE(dying->active());
    EXPECT_TRUE(the_game().test_flag(3));

    const boost::intrusive_ptr<box_entity> leaving = new box_entity(0, 0, 4);
    EXPECT_EQ(testing::run_as(leaving, "return self.deactivate()"), "0");
    EXPECT_FALSE(leaving->active());
    EXPECT_FALSE(the_game().test_flag(4));
}

TEST_F(EntityMembers, SpeakReplacesTheBubbles) {
    testing::mount_demo_data();
    const boost::intrusive_ptr<box_entity> speaker = new box_entity(0, 0);
    const boost::intrusive_ptr<box_entity> ear = new box_entity(0, 0);
    speech_bubble_list& bubbles = the_game().speech_bubbles();
    const auto old_bubble = [&] {
        bubbles.push_back(std::make_shared<speech_bubble>(nullptr, 0, 0, "old", 0, false, nullptr,
                                                          0, std::vector<std::string>{}));
    };
    struct expected_bubble {
        std::string text;
        std::int32_t colour;
        bool notifies;
        std::int32_t notify_value;
        std::vector<std::string> choices;
    };
    // A hundred choices of 5,000 bytes each, spread from a list.
    const std::string long_choices = "s = \"" + std::string(5000, 'x') +
                                     "\"\nl = []\nten = [0, 0, 0, 0, 0, 0, 0, 0, 0, 0]\n"
                                     "for a in ten:\n    for b in ten:\n        l.append(s)\n"
                                     "return self.speak(\"Pick\", 3, arg, 4, *l)";
    const struct {
        std::string source;
        std::string result;
        std::vector<expected_bubble> bubbles;
    } rows[] = {
        {"return self.speak()", "0", {}},
        {"return self.speak(\"Hi\")", "0", {}},
        {"return self.speak(\"Hi\", 0xff0000)", "0", {{"Hi", 0xff0000, false, 0, {}}}},
        // A third argument alone is ignored; texts are any value's text.
        {"return self.speak(12, 3, arg)", "0", {{"12", 3, false, 0, {}}}},
        {"return self.speak([1], 3, arg, 4)", "0", {{"[1]", 3, true, 4, {}}}},
        {"return self.speak(\"Well?\", 3, arg, 4, \"Yes\", 5, \"No\")",
         "0",
         {{"Well?", 3, true, 4, {"Yes", "5", "No"}}}},
        // No more choices than the bubble has rows for, each cut as a text is.
        {long_choices,
         "0",
         {{"Pick", 3, true, 4,
           std::vector<std::string>(speech_bubble::max_choices,
                                    std::string(max_shown_text, 'x'))}}},
        // Something that is no entity notifies nobody.
        {"return self.speak(\"Hi\", 3, [1], 4)", "0", {{"Hi", 3, false, 4, {}}}},
        // The old bubbles are gone before a conversion fails.
        {"return self.speak(\"Hi\", [3])", "error: object not convertible to int", {}},
        {"return self.speak(\"Hi\", 3, arg, \"four\")", "error: object not convertible to int", {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.source);
        old_bubble();
        old_bubble();
        EXPECT_EQ(testing::run_as(speaker, row.source, value(ear.get())), row.result);
        ASSERT_EQ(bubbles.size(), row.bubbles.size());
        for (std::size_t i = 0; i < bubbles.size(); ++i) {
            const speech_bubble& b = *bubbles[i];
            const expected_bubble& want = row.bubbles[i];
            EXPECT_EQ(b.text(), want.text);
            EXPECT_EQ(b.colour(), want.colour);
            EXPECT_EQ(b.speaker(), speaker);
            EXPECT_EQ(b.notify_target().get(), want.notifies ? ear.get() : nullptr);
            EXPECT_EQ(b.notify_value(), want.notify_value);
            EXPECT_EQ(b.choices(), want.choices);
            EXPECT_FALSE(b.timed());
            EXPECT_EQ(b.x_offset(), 0);
            EXPECT_EQ(b.y_offset(), 0);
        }
        bubbles.clear();
    }
}

// A world object that counts the times its text is asked for.
class counted_text final : public box_entity {
public:
    counted_text() : box_entity(0, 0) {}
    std::string to_string() const override {
        ++texts;
        return "counted";
    }
    mutable std::size_t texts = 0;
};

// Only the choices the bubble offers are made texts: a list spread into speak may hold one long
// string a hundred thousand times, and a text of each took more memory than the game has.
TEST_F(EntityMembers, SpeakMakesTextsOfTheChoicesOfferedOnly) {
    testing::mount_demo_data();
    const boost::intrusive_ptr<box_entity> speaker = new box_entity(0, 0);
    const boost::intrusive_ptr<counted_text> choice = new counted_text;
    const std::string spread_a_thousand =
        "l = []\nten = [0, 0, 0, 0, 0, 0, 0, 0, 0, 0]\n"
        "for a in ten:\n    for b in ten:\n        for c in ten:\n            l.append(arg)\n"
        "return self.speak(\"Pick\", 3, 0, 4, *l)";
    EXPECT_EQ(testing::run_as(speaker, spread_a_thousand, value(choice.get())), "0");
    ASSERT_EQ(the_game().speech_bubbles().size(), 1u);
    EXPECT_EQ(the_game().speech_bubbles()[0]->choices(),
              std::vector<std::string>(speech_bubble::max_choices, "counted"));
    EXPECT_EQ(choice->texts, speech_bubble::max_choices)
        << "speak made a text of each of the 1,000 choices spread into it, where the bubble "
           "offers "
        << speech_bubble::max_choices;
    the_game().speech_bubbles().clear();
}

}  // namespace
}  // namespace tarvine::corvel
