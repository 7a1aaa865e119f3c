#include "tarvine/app/start_up_frame.hpp"

#include <exception>

#include "tarvine/core/error.hpp"

namespace tarvine {

namespace {

// A quit request is the normal way to end the run; anything else that escapes is a failure and
// must not be reported to the shell as success.
int report_escaped(const std::exception_ptr& escaped, const start_up_steps& steps) noexcept {
    try {
        std::rethrow_exception(escaped);
    } catch (...) {
        if (!log_current_exception())
            return 0;
    }
    if (!steps.show_failure)
        return 1;
    try {
        try {
            std::rethrow_exception(escaped);
        } catch (const std::exception& e) {
            steps.show_failure(error_text(e));
        } catch (...) {
            steps.show_failure("<unknown exception>");
        }
    } catch (...) {
        // The report is in the logs; a place to show it that fails must not end the program.
    }
    return 1;
}

}  // namespace

int run_start_up_frame(const start_up_steps& steps, const std::function<int()>& main_function) {
    // Declared in opening order so that leaving the function closes "error_log.txt" first.
    std::unique_ptr<logger> log;
    std::unique_ptr<logger> error_log;
    bool singletons_started = false;
    std::exception_ptr escaped;
    int result = 0;

    try {
        steps.set_title();
        steps.init_data_root();
        steps.claim_user_data();
        log = steps.open_log();
        error_log = steps.open_error_log();
        steps.apply_date_override();
        steps.init_singletons();
        singletons_started = true;
        try {
            result = main_function();
        } catch (...) {
            escaped = std::current_exception();
        }
        try {
            steps.shut_down();
        } catch (...) {
            log_current_exception();
        }
    } catch (...) {
        escaped = std::current_exception();
    }

    if (singletons_started)
        steps.shutdown_singletons();
    if (escaped)
        result = report_escaped(escaped, steps);
    log_stretch_end();
    error_log.reset();
    log.reset();
    return result;
}

}  // namespace tarvine
