#pragma once

// Every screen is an interaction run modally by run_interaction on one process-wide stack:
// screens open further screens from inside their own update, so menus over the game, dialogs
// and settings nest. A run draws one frame, then runs the updates that are due in fixed steps
// of 20 ms (at most 8 before the next frame, dropping any larger backlog), and ends with the
// first non-zero result of an update. Main thread only.

#include <cstdint>
#include <vector>

#include "game/input/key_receiver.hpp"

namespace tarvine::corvel {

class Interaction : public key_receiver {
public:
    // Typed text and key presses of the step's input poll. Does nothing.
    void on_key(int character, int key_code) override;
    ~Interaction() override = default;

    // A concrete interaction overrides exactly one draw: a static screen the one without
    // arguments, one that animates between steps the one with the fraction of the current step
    // elapsed, in 1/256 (0 to 256). Each calls the other here, so overriding neither recurses.
    virtual void draw() const;
    virtual void draw(int interpolation) const;

    // One 20 ms step; a non-zero result ends the run.
    virtual int update() = 0;

    // What the interaction shows over every frame while it is on the stack, above the screens
    // run over it (a menu its update opened): what the player must see whichever of them is
    // open. Does nothing.
    virtual void draw_over() const;
    // One 20 ms step of a screen run over it, before that screen's update: what goes on while
    // the interaction waits beneath. Does nothing.
    virtual void step_beneath();
};

// Runs the interaction on top of the stack until an update answers non-zero, and answers that.
// Any exception of drawing, input (corvel::quit_exception for a quit request) or the update
// takes the interaction off the stack and passes unchanged.
int run_interaction(Interaction& interaction);

// Keeps an interaction on the stack while it lives, without running it: what runs meanwhile (a
// question asked on the way out of it) draws it beneath. Made and destroyed on top of the stack.
class interaction_underlay {
public:
    explicit interaction_underlay(Interaction& interaction);
    ~interaction_underlay();
    interaction_underlay(const interaction_underlay&) = delete;
    interaction_underlay& operator=(const interaction_underlay&) = delete;
};

// Draws the top interaction with the fraction of the current step and presents the frame. Also
// for screens that wait for input inside their own update. The stack must not be empty.
void draw_frame();

// The picture of a frame: the top interaction with the fraction (0 to 256), then what every
// interaction of the stack shows over it, the bottom one first. The stack must not be empty.
void draw_stack(int interpolation);

// Draws what lies below the interaction: the one directly below (its draw without arguments,
// so interpolation 0), or for the bottom one the black canvas.
void draw_underlying_interaction(const Interaction& interaction);

// The frames-per-second counter at the bottom left, drawn by every frame while the "display"
// setting "show_fps" is exactly "on".
void draw_frames_per_second();

// Frames drawn during the last whole second of the steady clock; 0 until one has passed.
int frames_per_second();

// When the last step began, in steady-clock milliseconds; one clock for all nested runs, set to
// the current time on first use and by every run as it starts.
std::uint64_t& tick_clock();

// The interactions being run, the top last.
const std::vector<Interaction*>& interaction_stack();

}  // namespace tarvine::corvel
