#include "game/ui/interaction.hpp"

#include <algorithm>
#include <string>

#include "game/config/config.hpp"
#include "game/gfx/canvas.hpp"
#include "game/gfx/display.hpp"
#include "game/gfx/draw.hpp"
#include "game/input/input.hpp"
#include "game/ui/font.hpp"
#include "game/ui/loop_clock.hpp"
#include "tarvine/glimmora/display.hpp"

namespace tarvine::corvel {

namespace {

constexpr std::uint64_t step_ms = 20;
constexpr int max_steps_per_frame = 8;

std::vector<Interaction*>& stack() {
    static std::vector<Interaction*> interactions;
    return interactions;
}

struct frame_counter {
    std::uint64_t last_frame_ms = steady_ms();
    int frames = 0;
    int shown = 0;
};

frame_counter& frames() {
    static frame_counter counter;
    return counter;
}

// Blocks in the input wait, with the audio paused, while the window cannot take input; the
// clock restarts from the moment the last wait returned, so the time away is not caught up.
// The waits belong to the step whose update follows: a press its poll read before the window
// went away (a focus that flickers as a key goes down) is still that update's.
void wait_while_inactive(Interaction& interaction) {
    loop_clock& clock = current_loop_clock();
    bool waited = false;
    while (!clock.window_active()) {
        if (!waited) {
            clock.pause_audio();
            waited = true;
        }
        Input::hold_over_presses();
        poll_input(&interaction, true);
        tick_clock() = clock.now_ms();
    }
    if (waited) {
        clock.resume_audio();
        if (glimmora::display* d = display::get())
            d->restore();
    }
}

// One step of what waits beneath the interaction that runs, which is on top.
void step_those_beneath() {
    const std::vector<Interaction*>& interactions = stack();
    for (std::size_t i = 0; i + 1 < interactions.size(); ++i)
        interactions[i]->step_beneath();
}

}  // namespace

void Interaction::on_key(int, int) {}

void Interaction::draw_over() const {}

void Interaction::step_beneath() {}

void Interaction::draw() const {
    draw(0);
}

void Interaction::draw(int) const {
    draw();
}

int run_interaction(Interaction& interaction) {
    loop_clock& clock = current_loop_clock();
    std::uint64_t& tick = tick_clock();
    tick = clock.now_ms();
    stack().push_back(&interaction);
    try {
        for (;;) {
            draw_frame();
            for (int steps = 0;; ++steps) {
                const std::uint64_t now = clock.now_ms();
                if (steps == max_steps_per_frame) {
                    tick = clock.now_ms();
                    break;
                }
                if (now < tick + step_ms)
                    break;
                tick += step_ms;
                poll_input(&interaction, false);
                wait_while_inactive(interaction);
                step_those_beneath();
                if (const int result = interaction.update()) {
                    stack().pop_back();
                    return result;
                }
            }
        }
    } catch (...) {
        stack().pop_back();
        throw;
    }
}

void draw_frame() {
    const std::uint64_t now = steady_ms();
    frame_counter& counter = frames();
    if (now / 1000 == counter.last_frame_ms / 1000) {
        ++counter.frames;
    } else {
        counter.shown = counter.frames;
        counter.frames = 1;
    }
    counter.last_frame_ms = now;

    // A base draw with interpolation calls the one without, so the fraction is always offered.
    const std::uint64_t elapsed = std::min(now - tick_clock(), step_ms);
    draw_stack(static_cast<int>(elapsed * 256 / step_ms));

    draw_frames_per_second();
    display::present();
}

void draw_stack(int interpolation) {
    const std::vector<Interaction*>& interactions = stack();
    interactions.back()->draw(interpolation);
    for (const Interaction* shown : interactions)
        shown->draw_over();
}

void draw_underlying_interaction(const Interaction& interaction) {
    const auto& interactions = stack();
    const auto found = std::find(interactions.begin(), interactions.end(), &interaction);
    if (found != interactions.begin() && found != interactions.end())
        (*(found - 1))->draw();
    else
        display::fill_rect(0, 0, canvas_width, canvas_height, 0);
}

void draw_frames_per_second() {
    if (get_config_value(get_config_section("display"), "show_fps") != "on")
        return;
    load_font("default", 8)->draw_text(8, 464, std::to_string(frames().shown), 0x808080ff);
}

int frames_per_second() {
    return frames().shown;
}

std::uint64_t& tick_clock() {
    static std::uint64_t clock = steady_ms();
    return clock;
}

interaction_underlay::interaction_underlay(Interaction& interaction) {
    stack().push_back(&interaction);
}

interaction_underlay::~interaction_underlay() {
    stack().pop_back();
}

const std::vector<Interaction*>& interaction_stack() {
    return stack();
}

}  // namespace tarvine::corvel
