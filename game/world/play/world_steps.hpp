#pragma once

// What the world's tick and frame share: a step's failure logged under the step's name, and the
// report of the objects' script runs that their share of steps left out. Main thread only.

#include "game/input/quit_exception.hpp"
#include "tarvine/core/log.hpp"

namespace tarvine::corvel {

class game;
class script_share;

// Runs one step of the tick or the frame. A failure is logged under the step's name and thrown on:
// the tick or frame stops there and the run ends with it, as with any error, the log telling in
// which step it began. A quit request is how the player leaves, not a failure of the step it
// passes through: it goes on unlogged.
template <class Step>
void logged_step(const char* message, Step&& step) {
    try {
        step();
    } catch (const quit_exception&) {
        throw;
    } catch (...) {
        log_message(4, message);
        throw;
    }
}

// The objects' scripts of one tick, and those of one frame's drawing, share a budget; the runs
// past it that `share` skipped in that `stretch` ("tick", "frame") are logged once per level.
void report_skipped_scripts(game& state, const script_share& share, const char* stretch);

}  // namespace tarvine::corvel
