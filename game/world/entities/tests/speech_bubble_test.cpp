#include "game/world/entities/speech_bubble.hpp"

#include <gtest/gtest.h>

#include <limits>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/input/input.hpp"
#include "game/script/serialization/deserializer.hpp"
#include "game/script/serialization/serializer.hpp"
#include "game/script/string_object.hpp"
#include "game/ui/tests/demo_data.hpp"
#include "game/ui/text_block.hpp"
#include "game/world/entities/game.hpp"
#include "game/world/tests/box_entity.hpp"
#include "tarvine/testing/log_capture.hpp"

namespace tarvine::corvel {
namespace {

using testing::box_entity;

// Remembers what it was told, and can answer by starting a conversation of its own.
class listener final : public box_entity {
public:
    explicit listener(game* answer_in = nullptr) : box_entity(0, 0), answer_in_(answer_in) {}
    void notify(std::int32_t a, std::int32_t b) override {
        told.push_back({a, b});
        if (answer_in_) {
            answer_in_->speech_bubbles().clear();
            answer_in_->speech_bubbles().push_back(std::make_shared<speech_bubble>(
                nullptr, 0, 0, "Next", 0, false, nullptr, 0, std::vector<std::string>{}));
        }
    }
    std::vector<std::pair<std::int32_t, std::int32_t>> told;

private:
    game* answer_in_;
};

using told_list = std::vector<std::pair<std::int32_t, std::int32_t>>;

// Holds or lets go of an action as its bound key would, seen by the next poll (which also
// tells whether any action is held).
void hold(int action, bool down) {
    Input::set_source(action, input::bound_key_slot, down);
    poll_input(nullptr, false);
}

class SpeechBubble : public ::testing::Test {
protected:
    void SetUp() override {
        testing::mount_demo_data();
        Input::clear_state();
    }
    void TearDown() override { Input::clear_state(); }

    // A bubble shown in `state_`, spoken by `speaker_` and told to `ear_` with value 7.
    std::shared_ptr<speech_bubble> show(const std::string& text, bool timed = false,
                                        std::vector<std::string> choices = {}) {
        auto bubble = std::make_shared<speech_bubble>(speaker_, 0, 0, text, 0xffff00, timed, ear_,
                                                      7, std::move(choices));
        state_.speech_bubbles().push_back(bubble);
        return bubble;
    }

    game state_;
    boost::intrusive_ptr<box_entity> speaker_ = new box_entity(100, 100);
    boost::intrusive_ptr<listener> ear_ = new listener;
};

TEST(SpeechPlacement, BesideTheAnchorWhereThereIsRoom) {
    const struct {
        std::int32_t x, y;
        speech_placement expected;
    } rows[] = {
        {100, 200, {100, 134, speech_tail::bottom_left}},
        {319, 200, {319, 134, speech_tail::bottom_left}},
        // Past the middle the box extends to the left, its tail at its right end.
        {320, 200, {270, 134, speech_tail::bottom_right}},
        {400, 200, {350, 134, speech_tail::bottom_right}},
        // Near the top there is no room above: below the anchor, tail on top.
        {100, 65, {100, 81, speech_tail::top_left}},
        {400, 66, {350, 0, speech_tail::bottom_right}},
        {400, -30, {350, -14, speech_tail::top_right}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(place_speech_box(row.x, row.y, 50, 50), row.expected) << row.x << "," << row.y;
}

TEST(SpeechFrame, EdgesFlushCornersAndTail) {
    // A 12 × 8 box: the second piece of the top and bottom edges moves back to end at the box's
    // right edge; the tail hangs from the bottom edge's left end.
    using p = speech_frame_piece;
    const std::vector<p> expected = {
        {1, 100, 42, 0},    {1, 100, 58, 0x80},  {1, 104, 42, 0}, {1, 104, 58, 0x80},
        {1, 92, 50, 0x180}, {1, 112, 50, 0x100}, {0, 92, 42, 0},  {0, 92, 58, 0x80},
        {0, 112, 58, 0xc0}, {0, 112, 42, 0x40},  {2, 100, 66, 0}, {3, 100, 58, 0},
    };
    EXPECT_EQ(speech_frame_pieces({100, 50, speech_tail::bottom_left}, 12, 8), expected);

    const struct {
        speech_tail tail;
        p tip, root;
    } tails[] = {
        {speech_tail::top_left, {2, 100, 34, 0x80}, {3, 100, 42, 0x80}},
        {speech_tail::top_right, {2, 104, 34, 0xc0}, {3, 104, 42, 0xc0}},
        {speech_tail::bottom_right, {2, 104, 66, 0x40}, {3, 104, 58, 0x40}},
    };
    for (const auto& row : tails) {
        const std::vector<p> pieces = speech_frame_pieces({100, 50, row.tail}, 12, 8);
        ASSERT_EQ(pieces.size(), expected.size());
        EXPECT_EQ(pieces[10], row.tip);
        EXPECT_EQ(pieces[11], row.root);
    }
    EXPECT_EQ(speech_frame_pieces({100, 50, speech_tail::none}, 12, 8).size(), 10u);
}

TEST_F(SpeechBubble, SizedByTextAndMenuAndCentredWithoutSpeaker) {
    const auto plain = show("A few words");
    EXPECT_EQ(plain->width(), plain->layout().width());
    EXPECT_EQ(plain->height(), plain->layout().height());
    const auto asking = show("Hm?", false, {"A much longer answer than the question"});
    EXPECT_EQ(asking->width(), asking->choice_menu().width());
    EXPECT_GT(asking->width(), asking->layout().width());
    EXPECT_EQ(asking->height(), asking->layout().height() + asking->choice_menu().height());
    EXPECT_EQ(asking->choice_menu().selected(), 0);

    const speech_bubble centred(nullptr, 0, 0, "A few words", 0, false, nullptr, 0, {});
    EXPECT_EQ(centred.placement({}),
              (speech_placement{320 - centred.width() / 2, 240 - centred.height() / 2,
                                speech_tail::none}));
}

TEST_F(SpeechBubble, AnchoredAtTheSpeakerSeenFromTheView) {
    // Speaker at pixel (100, 100), view at (40.5, 20): the anchor is (59, 80), plus the offsets.
    const speech_bubble b(speaker_, 3, -4, "Hi", 0, false, nullptr, 0, {});
    const draw_context context{40 * 256 + 128, 20 * 256, 0, 256};
    EXPECT_EQ(b.placement(context), place_speech_box(62, 76, b.width(), b.height()));
}

TEST_F(SpeechBubble, TypesOneCharacterATickAndWaitsForTheKeysToGo) {
    const auto bubble = show("Twenty characters!!!");
    ASSERT_EQ(bubble->layout().char_count(), 20);
    for (std::int32_t tick = 1; tick < 20; ++tick) {
        EXPECT_EQ(bubble->update(state_), 0);
        EXPECT_EQ(bubble->phase(), speech_bubble::typing);
        EXPECT_EQ(bubble->counter(), tick);
    }
    EXPECT_EQ(bubble->update(state_), 0);
    EXPECT_EQ(bubble->phase(), speech_bubble::shown);
    EXPECT_EQ(bubble->counter(), 0);

    // Fire shows it all at once, but it counts as shown only once every key is up.
    const auto rushed = show("Twenty characters!!!");
    hold(Input::fire, true);
    for (int tick = 0; tick < 3; ++tick) {
        rushed->update(state_);
        EXPECT_EQ(rushed->phase(), speech_bubble::typing);
        EXPECT_EQ(rushed->counter(), 20);
    }
    hold(Input::fire, false);
    rushed->update(state_);
    EXPECT_EQ(rushed->phase(), speech_bubble::shown);
}

TEST_F(SpeechBubble, TimedBubbleClosesByItselfAndTellsItsTarget) {
    const auto bubble = show("Twenty characters!!!", true);
    for (int tick = 0; tick < 20; ++tick)
        bubble->update(state_);
    ASSERT_EQ(bubble->phase(), speech_bubble::shown);
    for (int tick = 1; tick < 168; ++tick)
        bubble->update(state_);
    EXPECT_EQ(bubble->phase(), speech_bubble::shown);
    bubble->update(state_);
    EXPECT_EQ(bubble->phase(), speech_bubble::ended);
    EXPECT_TRUE(ear_->told.empty());
    EXPECT_EQ(bubble->update(state_), 1);
    EXPECT_TRUE(state_.speech_bubbles().empty());
    EXPECT_EQ(ear_->told, (told_list{{7, 0}}));
}

TEST_F(SpeechBubble, MenuActionEndsWithMinusOneOnceReleased) {
    const auto bubble = show("Hello", false, {"Yes", "No"});
    const auto other = show("Later");
    bubble->update(state_);
    hold(Input::menu, true);
    bubble->update(state_);
    EXPECT_EQ(bubble->phase(), speech_bubble::ended);
    EXPECT_TRUE(bubble->cancelled());
    EXPECT_EQ(bubble->update(state_), 0);
    EXPECT_TRUE(ear_->told.empty());
    hold(Input::menu, false);
    EXPECT_EQ(bubble->update(state_), 1);
    EXPECT_EQ(ear_->told, (told_list{{7, -1}}));
    // Only the ended bubble left the list.
    EXPECT_EQ(state_.speech_bubbles(), speech_bubble_list{other});
}

TEST_F(SpeechBubble, EndsAtOnceWhenItsSpeakerIsGone) {
    const auto bubble = show("Hello", false, {"Yes", "No"});
    const auto other = show("Later");
    bubble->update(state_);
    speaker_->set_active(false);
    // Even while a key is held: the speaker will not finish, and the game's input waits on it.
    hold(Input::fire, true);
    EXPECT_EQ(bubble->update(state_), -1);
    EXPECT_EQ(ear_->told, (told_list{{7, -1}}));
    EXPECT_EQ(state_.speech_bubbles(), speech_bubble_list{other});
}

TEST_F(SpeechBubble, GameUpdatesOnlyTheBubblesStillShown) {
    // The first bubble ends in this pass; its listener answers with a conversation of its own,
    // which replaces both: neither the second bubble nor the new one is updated in the pass.
    ear_ = new listener(&state_);
    const auto first = show("Hello");
    const auto second = show("Hello");
    state_.update_speech_bubbles();
    EXPECT_EQ(first->counter(), 1);
    EXPECT_EQ(second->counter(), 1);
    hold(Input::menu, true);
    first->update(state_);
    hold(Input::menu, false);
    state_.update_speech_bubbles();
    EXPECT_EQ(ear_->told, (told_list{{7, -1}}));
    ASSERT_EQ(state_.speech_bubbles().size(), 1u);
    EXPECT_EQ(state_.speech_bubbles()[0]->text(), "Next");
    EXPECT_EQ(state_.speech_bubbles()[0]->counter(), 0);
    EXPECT_EQ(second->counter(), 1);

    // A finished game takes its bubbles with it.
    state_.end_game();
    EXPECT_TRUE(state_.speech_bubbles().empty());
}

class SpeechBubbleStream : public SpeechBubble {
protected:
    SpeechBubbleStream() { testing::register_box_entity(); }

    std::string saved(const speech_bubble& b) {
        serializer out("speech");
        b.serialize(out);
        return out.bytes();
    }
};

TEST_F(SpeechBubbleStream, RoundTripResumesTyping) {
    speech_bubble bubble(speaker_, 2, -3, "Will you?", 0xffff00, true, new box_entity(3, 0), 7,
                         {"Yes", "No", "Perhaps"});
    for (int tick = 0; tick < 4; ++tick)
        bubble.update(state_);
    const std::string bytes = saved(bubble);
    deserializer in(bytes, "speech");
    speech_bubble loaded(in);
    EXPECT_EQ(in.bytes_left(), 0u);
    EXPECT_EQ(loaded.text(), "Will you?");
    EXPECT_EQ(loaded.choices(), bubble.choices());
    ASSERT_TRUE(loaded.speaker());
    EXPECT_EQ(loaded.speaker()->x(), 800);
    ASSERT_TRUE(loaded.notify_target());
    EXPECT_EQ(loaded.notify_target()->x(), 24);
    EXPECT_EQ(loaded.notify_value(), 7);
    EXPECT_EQ(loaded.x_offset(), 2);
    EXPECT_EQ(loaded.y_offset(), -3);
    EXPECT_EQ(loaded.colour(), 0xffff00);
    EXPECT_TRUE(loaded.timed());
    EXPECT_FALSE(loaded.cancelled());
    EXPECT_EQ(loaded.phase(), speech_bubble::typing);
    EXPECT_EQ(loaded.counter(), 4);
    EXPECT_EQ(loaded.layout().char_count(), 9);
    EXPECT_EQ(loaded.width(), bubble.width());
    EXPECT_EQ(loaded.height(), bubble.height());
    EXPECT_EQ(saved(loaded), bytes);
    loaded.update(state_);
    EXPECT_EQ(loaded.counter(), 5);
}

// The stream of a bubble without references whose phase, counter, count of choices, choices
// written and selection are given.
std::string bubble_stream(std::int32_t phase, std::int32_t counter, std::uint64_t count,
                          const std::vector<std::string>& choices, std::int32_t selected) {
    serializer out("speech");
    out.write_string("Hello").write_object(nullptr).write_object(nullptr);
    out.write_int(0).write_int(0).write_int(0);
    out.write_int(phase).write_int(counter).write_int(0xffffff);
    out.write_bool(false).write_bool(true);
    out.write_uint64(count);
    for (const std::string& choice : choices)
        out.write_string(choice);
    out.write_int(selected);
    return out.bytes();
}

// The same with `choices` choices, of which two at most are written.
std::string bubble_bytes(std::int32_t phase, std::int32_t counter, std::uint64_t choices,
                         std::int32_t selected) {
    return bubble_stream(phase, counter, choices,
                         std::vector<std::string>(std::min<std::uint64_t>(choices, 2), "choice"),
                         selected);
}

// A counter is kept as read, whatever it is, and a tick goes on from it; a selection that is
// none of the choices, or a phase the bubble does not have, is refused.
TEST_F(SpeechBubbleStream, DamagedStateIsKeptOrRefused) {
    const struct {
        const char* name;
        std::string bytes;
        std::int32_t counter;
        std::int32_t selected;
        std::int32_t counter_after_a_tick;
    } kept[] = {
        // With no key held, the whole text stands and is shown.
        {"typing past the text", bubble_bytes(0, 99, 2, 1), 99, 1, 0},
        {"typing before the text", bubble_bytes(0, -3, 2, 1), -3, 1, -2},
        // Shown: the timed close comes at 2 × 5 + 128 ticks, and ends the bubble.
        {"waited past the close", bubble_bytes(1, 1000, 2, 1), 1000, 1, 1001},
        {"waited as long as can be",
         bubble_bytes(1, std::numeric_limits<std::int32_t>::max(), 0, 0),
         std::numeric_limits<std::int32_t>::max(), 0, std::numeric_limits<std::int32_t>::max()},
        {"no choices", bubble_bytes(2, 0, 0, 0), 0, 0, 0},
    };
    for (const auto& row : kept) {
        SCOPED_TRACE(row.name);
        deserializer in(row.bytes, "speech");
        speech_bubble b(in);
        EXPECT_EQ(b.counter(), row.counter);
        EXPECT_EQ(b.choice_menu().selected(), row.selected);
        EXPECT_EQ(saved(b), row.bytes);
        b.update(state_);
        EXPECT_EQ(b.counter(), row.counter_after_a_tick);
    }
    const struct {
        const char* name;
        std::string bytes;
        const char* error;
    } refused[] = {
        {"unknown phase", bubble_bytes(3, 0, 0, 0), "speech bubble in an unknown phase"},
        {"negative phase", bubble_bytes(-1, 0, 0, 0), "speech bubble in an unknown phase"},
        {"more choices than bytes", bubble_bytes(0, 0, 0xffffffff, 0), deserializer::past_end},
        {"selection past the choices", bubble_bytes(1, 3, 2, 2),
         "speech bubble choice out of range"},
        {"negative selection", bubble_bytes(2, 0, 2, -1), "speech bubble choice out of range"},
        {"a selection without choices", bubble_bytes(2, 0, 0, 1),
         "speech bubble choice out of range"},
    };
    for (const auto& row : refused) {
        SCOPED_TRACE(row.name);
        deserializer in(row.bytes, "speech");
        try {
            speech_bubble b(in);
            ADD_FAILURE() << "loaded";
        } catch (const deserializer::error& e) {
            EXPECT_STREQ(e.what(), row.error);
        }
    }
}

// A bubble offers no more choices than it has rows for, each cut as a text is, however it is
// made: a script's choices, or those a game saved before brings, which kept every choice a script
// gave at full length. Read back, the bubble is the one the game would make of them, and saves
// as such; its selection past those offered stays on the last.
TEST_F(SpeechBubbleStream, ChoicesPastTheRowsAreLeftOutAndEachIsCut) {
    // Every 32nd of 5,000 bytes, so that the first offered and one further in are cut.
    std::vector<std::string> given;
    for (int i = 0; i < 100; ++i)
        given.push_back(std::to_string(i) + std::string(i % 32 == 0 ? 5000 : 10, 'x'));
    std::vector<std::string> offered;
    for (std::size_t i = 0; i < speech_bubble::max_choices; ++i)
        offered.push_back(given[i].substr(0, max_shown_text));
    const log_capture log;
    const speech_bubble made(nullptr, 0, 0, "Hello", 0xffffff, true, nullptr, 0, given);
    const std::string written_before = bubble_stream(1, 0, given.size(), given, 80);
    deserializer in(written_before, "speech");
    const speech_bubble read(in);
    EXPECT_EQ(in.bytes_left(), 0u);
    for (const speech_bubble* b : {&made, &read}) {
        SCOPED_TRACE(b == &made ? "made" : "read");
        EXPECT_EQ(b->choices().size(), speech_bubble::max_choices)
            << "the bubble offers more choices than it has rows for";
        EXPECT_TRUE(b->choices() == offered) << "the choices offered are not the first ones cut";
        EXPECT_EQ(b->choice_menu().items().size(), speech_bubble::max_choices);
    }
    EXPECT_EQ(read.choice_menu().selected(), static_cast<int>(speech_bubble::max_choices) - 1);
    // Compared whole, not shown: the stream takes a quarter of a megabyte.
    EXPECT_TRUE(saved(read) == bubble_stream(1, 0, offered.size(), offered,
                                             static_cast<std::int32_t>(offered.size()) - 1))
        << "the bubble read back saves otherwise than the game would save it";
}

TEST_F(SpeechBubbleStream, SpeakerThatIsNoEntityIsRefused) {
    serializer out("speech");
    out.write_string("Hello").write_object(object_ref(string_object::make("not an entity")));
    deserializer in(out.bytes(), "speech");
    try {
        speech_bubble b(in);
        ADD_FAILURE() << "loaded";
    } catch (const deserializer::error& e) {
        EXPECT_STREQ(e.what(), deserializer::incorrect_type);
    }
}

}  // namespace
}  // namespace tarvine::corvel
