/*
 * Drives run_interaction with small screens on a fake clock and checks when steps run, what is
 * drawn between them and how a run ends. A screen's draw moves clock.now by the time its frame is
 * meant to take; without that no step would fall due and the run would not end. The loop answers
 * with calls of update until one returns a nonzero result, which run_interaction hands back.
 * Screens keep counts and times in public members for the test to read, mutable where the const
 * draw writes them. Some tests start a second run from within an update, so that interaction_stack
 * holds two screens.
 */
#include "game/ui/interaction.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "game/config/config.hpp"
#include "game/input/quit_exception.hpp"
#include "game/ui/tests/font_fixtures.hpp"
#include "game/ui/tests/loop_test_support.hpp"
#include "tarvine/libs/sdl/sdl_event.hpp"

namespace tarvine::corvel {
namespace {

using testing::fake_clock;
using testing::run_with_fake_clock;

// Each frame takes `frame_ms` of the clock; after `passes` frames one more step is made due,
// and that step ends the run.
class paced_screen final : public Interaction {
public:
    paced_screen(fake_clock& clock, std::uint64_t frame_ms, int passes)
        : clock_(clock), frame_ms_(frame_ms), passes_(passes) {}

    // The size of interpolations is the number of frames drawn so far, this one included, and
    // tells both draw and update whether the measured passes are over.
    void draw(int interpolation) const override {
        interpolations.push_back(interpolation);
        if (static_cast<int>(interpolations.size()) <= passes_) {
            // Opens the counter that update increments for the steps of this pass. The loop has to
            // draw before its first step, or back() would be called on an empty vector.
            steps_per_pass.push_back(0);
            clock_.now += frame_ms_;
        } else {
            // Read before the closing 20 ms are added, so that the value covers the measured
            // passes alone.
            tick_after_passes = tick_clock();
            clock_.now += 20;
        }
    }

    int update() override {
        // The tick clock may lag behind the real one while steps are being caught up, but must not
        // run ahead of it.
        EXPECT_LE(tick_clock(), clock_.now) << "a step ran before it was due";
        if (static_cast<int>(interpolations.size()) > passes_)
            return 1;
        ++steps_per_pass.back();
        return 0;
    }

    mutable std::vector<int> interpolations;
    mutable std::vector<int> steps_per_pass;
    mutable std::uint64_t tick_after_passes = 0;

private:
    fake_clock& clock_;
    std::uint64_t frame_ms_;
    int passes_;
};

TEST(ModalLoop, OneStepPerTwentyMillisecondsAtMostEightPerFrame) {
    struct row {
        std::uint64_t frame_ms;
        int passes;
        int steps;
        int most_in_one_pass;
        std::uint64_t clock_advance;  // of the tick clock over the passes
        std::vector<int> first_interpolations;
    };
    // The interpolation is the time since the last step in 256ths of 20 ms, rounded down. With
    // frames of 19 ms, 19 * 256 / 20 gives 243; the next frame reaches 38 ms, one step takes 20
    // and the remaining 18 give 230. With 21 ms the leftover grows by 1 a frame until, at the
    // twentieth, it makes a second step due: 21 steps in 20 passes.
    const row rows[] = {
        {1, 45, 2, 1, 40, {0, 12, 25, 38}},  // the first step only once 20 ms have passed
        {19, 10, 9, 1, 180, {0, 243, 230, 217}},
        {20, 10, 10, 1, 200, {0, 0, 0, 0}},
        {21, 20, 21, 2, 420, {0, 12, 25, 38}},
        {33, 5, 8, 2, 160, {0, 166, 76, 243}},
        {160, 3, 24, 8, 480, {0, 0, 0, 0}},
        // Past eight steps the backlog is dropped: the clock restarts at the frame's time.
        {161, 3, 24, 8, 483, {0, 0, 0, 0}},
        {1000, 3, 24, 8, 3000, {0, 0, 0, 0}},
    };
    run_with_fake_clock([&](fake_clock& clock) {
        for (const row& r : rows) {
            SCOPED_TRACE("frame time " + std::to_string(r.frame_ms));
            // The clock runs on from row to row, so times are compared relative to the start of
            // each run.
            const std::uint64_t start = clock.now;
            paced_screen screen(clock, r.frame_ms, r.passes);
            EXPECT_EQ(run_interaction(screen), 1);
            int steps = 0;
            int most = 0;
            for (int s : screen.steps_per_pass) {
                steps += s;
                most = std::max(most, s);
            }
            EXPECT_EQ(steps, r.steps);
            EXPECT_EQ(most, r.most_in_one_pass);
            // Up to eight steps this is 20 ms per step: 9 steps give 180 of the 190 ms that
            // passed. At 161 ms a frame it is 3 * 161 = 483, because the odd millisecond is
            // dropped with the backlog.
            EXPECT_EQ(screen.tick_after_passes - start, r.clock_advance);
            // The closing frame also records a value, so even 3 passes supply four; with fewer
            // passes resize would pad with zeros.
            screen.interpolations.resize(4);
            EXPECT_EQ(screen.interpolations, r.first_interpolations);
            EXPECT_TRUE(interaction_stack().empty());
        }
    });
}

// Static: overrides the draw without arguments; ends with `result` at its first update.
class one_step_screen final : public Interaction {
public:
    explicit one_step_screen(fake_clock& clock) : clock_(clock) {}
    void draw() const override {
        ++draws;
        clock_.now += 7;
    }
    int update() override {
        ++updates;
        return -5;
    }
    mutable int draws = 0;
    int updates = 0;

private:
    fake_clock& clock_;
};

TEST(ModalLoop, AnyNonZeroResultEndsTheRunAfterItsFirstStep) {
    run_with_fake_clock([](fake_clock& clock) {
        one_step_screen screen(clock);
        // The third draw brings the clock to 21 ms, past the step due at 20. The negative result
        // comes back as it is.
        EXPECT_EQ(run_interaction(screen), -5);
        EXPECT_EQ(screen.draws, 3);  // 0, 7, 14 ms: the step is due at 20
        EXPECT_EQ(screen.updates, 1);
        EXPECT_TRUE(interaction_stack().empty());
    });
}

// A window: its frame lies over whatever is below it.
class window_screen final : public Interaction {
public:
    window_screen(fake_clock& clock, int steps) : clock_(clock), steps_(steps) {}
    void draw() const override {
        ++draws;
        // Passing itself tells the function which screen to look beneath. The clock moves only
        // afterwards, so the screen below is drawn at the same time as the window.
        draw_underlying_interaction(*this);
        clock_.now += 10;
    }
    // With 50 steps of 20 ms and frames of 10 ms, the window draws 100 times before it returns 9.
    int update() override { return ++updates == steps_ ? 9 : 0; }
    mutable int draws = 0;
    int updates = 0;

private:
    fake_clock& clock_;
    int steps_;
};

// The game below: animates between steps, opens the window from its third update and runs
// ten more frames after it closed.
class game_screen final : public Interaction {
public:
    // The window is declared before clock_ and so initialised first; it must take the parameter,
    // as clock_ is not yet bound.
    explicit game_screen(fake_clock& clock) : window(clock, 50), clock_(clock) {}
    void draw(int interpolation) const override {
        // Tells a frame of its own from one drawn beneath the window. In the second case the clock
        // is left alone, since the window already accounts for the frame's time.
        if (interaction_stack().back() == this) {
            ++own_frames;
            clock_.now += 10;
        } else {
            below_window.push_back(interpolation);
        }
    }
    int update() override {
        ++updates;
        if (updates == 3) {
            // Blocks until the window ends, with this update still in progress. Third updates come
            // at 60 ms, so six own frames have been drawn by then, and the nonzero frames_at_close
            // marks the window as closed from here on.
            window_result = run_interaction(window);
            frames_at_close = own_frames;
            updates_at_close = updates;
        } else if (frames_at_close && own_frames == frames_at_close) {
            // No own frame has been drawn since the window closed, so this step would be catching
            // up on the time spent in it.
            ++burst;
        }
        return frames_at_close && own_frames >= frames_at_close + 10 ? 1 : 0;
    }

    mutable int own_frames = 0;
    mutable std::vector<int> below_window;
    int updates = 0;
    int window_result = 0;
    int frames_at_close = 0;
    int updates_at_close = 0;
    int burst = 0;
    window_screen window;

private:
    fake_clock& clock_;
};

TEST(ModalLoop, AWindowOpenedFromAnUpdateDrawsTheScreenBelowWithoutCatchingUpAfter) {
    run_with_fake_clock([](fake_clock& clock) {
        game_screen game(clock);
        EXPECT_EQ(run_interaction(game), 1);
        EXPECT_EQ(game.window_result, 9);
        EXPECT_EQ(game.window.updates, 50);  // a whole second of the window's steps
        // One entry for each window frame, all 0: the screen below is drawn without interpolation
        // while it is not being stepped.
        EXPECT_EQ(game.below_window, std::vector<int>(game.window.draws, 0));
        EXPECT_EQ(game.burst, 0);
        // Ten frames of 10 ms after the window closed: five steps, the last one ending the run.
        EXPECT_EQ(game.updates - game.updates_at_close, 5);
        EXPECT_TRUE(interaction_stack().empty());
    });
}

// Records when each step ran; makes the window inactive after its second step.
class watched_screen final : public Interaction {
public:
    // Holds a reference to the clock, through which update can also make the window inactive.
    explicit watched_screen(fake_clock& clock) : clock_(clock) {}
    void on_key(int character, int key) override {
        if (character == 0 && key == 'k')
            ++keys_while_waiting;
    }
    void draw() const override { clock_.now += 20; }
    int update() override {
        step_times.push_back(clock_.now);
        step_ticks.push_back(tick_clock());
        // Is 1 during a pause and 0 otherwise, so a step that ran before the resume would show up
        // here.
        pauses_seen.push_back(clock_.pauses - clock_.resumes);
        if (step_times.size() == 2)
            clock_.inactive_checks = 3;
        return step_times.size() == 5 ? 1 : 0;
    }
    std::vector<std::uint64_t> step_times;
    std::vector<std::uint64_t> step_ticks;
    std::vector<int> pauses_seen;
    int keys_while_waiting = 0;

private:
    fake_clock& clock_;
};

TEST(ModalLoop, AnInactiveWindowPausesOnceWaitsForInputAndResumesOnce) {
    run_with_fake_clock([](fake_clock& clock) {
        watched_screen screen(clock);
        const std::uint64_t start = clock.now;
        EXPECT_EQ(run_interaction(screen), 1);
        EXPECT_EQ(clock.pauses, 1);
        EXPECT_EQ(clock.resumes, 1);
        // One key arrives in each of the three waits, which shows that input is still handled
        // while no steps run.
        EXPECT_EQ(screen.keys_while_waiting, 3);
        EXPECT_EQ(screen.pauses_seen, (std::vector<int>{0, 0, 0, 0, 0}));
        // Third step: due at 60 ms, run after three waits of 500 ms, on a clock that restarts
        // from the last wait; then one step per frame again.
        const std::uint64_t back = start + 60 + 1500;
        EXPECT_EQ(screen.step_times,
                  (std::vector<std::uint64_t>{start + 20, start + 40, back, back + 20, back + 40}));
        // Equal times mean that no step ran late: the 1500 ms of waiting left no backlog, which
        // would have put several steps at the same clock time.
        EXPECT_EQ(screen.step_ticks, screen.step_times);
    });
}

// The window over the game fails in the way the row says.
class failing_window final : public Interaction {
public:
    enum class where { draw, update, quit };
    failing_window(fake_clock& clock, where w) : clock_(clock), where_(w) {}
    void draw() const override {
        // A full step's time passes in the first frame, so an update is due right after it and the
        // update failure needs no second draw.
        clock_.now += 20;
        if (where_ == where::draw)
            throw std::runtime_error("draw failed");
        if (where_ == where::quit) {
            sdl::event quit;
            quit.type = sdl::event_type::quit;
            // The event is queued during the draw and must be handled before the step that is now
            // due; otherwise update reports a failure.
            sdl::push_event(quit);
        }
    }
    int update() override {
        if (where_ == where::update)
            throw std::runtime_error("update failed");
        ADD_FAILURE() << "the failure did not end the window";
        // Ends the run after a reported failure instead of leaving the loop to go on.
        return 1;
    }

private:
    fake_clock& clock_;
    where where_;
};

class opener final : public Interaction {
public:
    explicit opener(failing_window& w, fake_clock& clock) : window_(w), clock_(clock) {}
    void draw() const override { clock_.now += 20; }
    int update() override {
        // Only the opener is on the stack at this point; an entry left over from an earlier row
        // would make the size larger.
        EXPECT_EQ(interaction_stack().size(), 1u);
        run_interaction(window_);
        ADD_FAILURE() << "the failure did not pass through";
        return 1;
    }

private:
    failing_window& window_;
    fake_clock& clock_;
};

TEST(ModalLoop, AnExceptionPassesUnchangedAndEmptiesTheStack) {
    run_with_fake_clock([](fake_clock& clock) {
        using where = failing_window::where;
        // Each row builds both screens anew. The exception has to cross two nested runs, and each
        // must take its own screen off the stack on the way.
        for (const auto& [w, text] :
             {std::pair{where::draw, "draw failed"}, std::pair{where::update, "update failed"}}) {
            failing_window window(clock, w);
            opener game(window, clock);
            try {
                run_interaction(game);
                ADD_FAILURE() << "no exception for " << text;
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), text);
            }
            EXPECT_TRUE(interaction_stack().empty()) << text;
        }
        // Stands apart from the rows above because it ends in another exception type and has no
        // text to compare.
        failing_window window(clock, where::quit);
        opener game(window, clock);
        EXPECT_THROW(run_interaction(game), quit_exception);
        EXPECT_TRUE(interaction_stack().empty());
    });
}

// Frames of 100 ms for the first second and of 250 ms after; records the counter each frame.
class counted_screen final : public Interaction {
public:
    explicit counted_screen(fake_clock& clock) : clock_(clock) {}
    void draw() const override {
        // Read before the clock moves, so the value belongs to the moment the frame starts.
        shown.push_back(frames_per_second());
        // The size already includes this frame, so the tenth still takes 100 ms and the eleventh
        // starts exactly one second after the first.
        clock_.now += shown.size() <= 10 ? 100 : 250;
    }
    // Even a 100 ms frame makes steps due, so the first update after the fifteenth draw ends the
    // run with 15 values recorded.
    int update() override { return shown.size() >= 15 ? 1 : 0; }
    mutable std::vector<int> shown;

private:
    fake_clock& clock_;
};

TEST(ModalLoop, FramesPerSecondCountsThePreviousWholeSecond) {
    run_with_fake_clock([](fake_clock& clock) {
        EXPECT_EQ(frames_per_second(), 0);
        counted_screen screen(clock);
        run_interaction(screen);
        std::vector<int> expected(10, 0);  // 100.0 s to 100.9 s: no second completed
        // Frames starting at 1000, 1250, 1500 and 1750 ms show the 10 of the first second; the one
        // at 2000 ms shows the 4 of the second.
        expected.insert(expected.end(), {10, 10, 10, 10, 4});
        EXPECT_EQ(screen.shown, expected);
    });
}

TEST(ModalLoop, TheCounterShowsOnlyWhileShowFpsIsExactlyOn) {
    run_with_fake_clock([](fake_clock&) {
        for (const auto& [value, shown] : {std::pair{"on", true}, std::pair{"On", false},
                                           std::pair{"on ", false}, std::pair{"", false}}) {
            // The value changes between draws in one process and "on" comes first, so a setting
            // remembered from the first draw would fail the later rows.
            set_config_value(get_config_section("display"), "show_fps", value);
            // A fresh canvas for each value, so that pixels drawn for "on" are not counted again
            // for the next one.
            const testing::canvas_target target(0x00203040);
            draw_frames_per_second();
            int drawn = 0;
            // Searches the lowest 24 rows of the 480 and counts pixels that differ from the
            // background; text drawn higher up would not be found.
            for (int y = 456; y < 480; ++y)
                for (int x = 0; x < 640; ++x)
                    drawn += target.bitmap().pixel({x, y}) != 0x00203040;
            EXPECT_EQ(drawn > 0, shown) << '"' << value << '"';
        }
    });
}

}  // namespace
}  // namespace tarvine::corvel
