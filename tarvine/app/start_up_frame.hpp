#pragma once

// The frame around the game's main function: what is set up before it runs, what is undone
// after it, and how an escaping exception ends the program. The steps are given as functions so
// that the order of set-up, undo and report can be checked without starting the engine.

#include <functional>
#include <memory>
#include <string>

#include "tarvine/core/log.hpp"

namespace tarvine {

struct start_up_steps {
    std::function<void()> set_title;
    std::function<void()> init_data_root;
    // Keeps other copies of the program out of the per-user directory before anything there is
    // touched: the log files are moved aside as they open.
    std::function<void()> claim_user_data;
    // The two log files; each stays registered while the frame holds it.
    std::function<std::unique_ptr<logger>()> open_log;
    std::function<std::unique_ptr<logger>()> open_error_log;
    std::function<void()> apply_date_override;
    std::function<void()> init_singletons;
    // Runs once the singletons have started, however the main function ends.
    std::function<void()> shut_down;
    std::function<void()> shutdown_singletons;
    // Shows the error that ended the run, in one line, where the platform has a place for it
    // (the log files and the console have it already). May be empty.
    std::function<void(const std::string&)> show_failure;
};

// Sets up in the order of the fields, calls `main_function`, then undoes in reverse: the shut-down
// step, the singletons' stop (only if they all started), the error log, the general log.
//
// An exception that escapes a step is reported at level 4 (a quit_exception silently) after the
// shut-down step and the singletons' stop but while the log files that were open are still open,
// so the report reaches "error_log.txt", and then shown by the show-failure step. Result: the main
// function's result; 1 after an escaping error, 0 after an escaping quit_exception. An exception in
// the shut-down step is reported and does not change the result.
int run_start_up_frame(const start_up_steps& steps, const std::function<int()>& main_function);

}  // namespace tarvine
