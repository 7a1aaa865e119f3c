#include "tarvine/app/start_up_frame.hpp"

#include "tarvine/core/error.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace tarvine {
namespace {

using events = std::vector<std::string>;

enum class thrown { none, engine_error, std_error, quit };

// Stands for a log file (or the console): records the report of the test's failure when it
// arrives and its own closing.
class recording_logger : public logger {
public:
    recording_logger(events& log, std::string name, int min_level)
        : log_(log), name_(std::move(name)), min_level_(min_level) {
        set_registered(true);
    }
    ~recording_logger() override {
        set_registered(false);
        log_.push_back("close " + name_);
    }
    void write(int level, const std::string& line) override {
        if (level < min_level_)
            return;
        log_.push_back(name_ + ": " +
                       (line.find("step failed") != std::string::npos ? "report" : line));
    }

private:
    events& log_;
    std::string name_;
    int min_level_;
};

[[noreturn]] void throw_kind(thrown kind) {
    switch (kind) {
        case thrown::engine_error:
            boost::throw_exception(error("step failed"));
        case thrown::std_error:
            throw std::runtime_error("step failed");
        case thrown::quit:
            throw quit_exception();
        case thrown::none:
            break;
    }
    throw std::logic_error("nothing to throw");
}

struct frame_case {
    const char* failing_step;  // "" for none
    thrown kind;
    int result;
    events expected;
};

void PrintTo(const frame_case& c, std::ostream* out) {
    static const char* const kinds[] = {"none", "engine_error", "std_error", "quit"};
    *out << (*c.failing_step ? c.failing_step : "nothing")
         << " fails: " << kinds[static_cast<int>(c.kind)];
}

class StartUpFrameTest : public ::testing::TestWithParam<frame_case> {};

TEST_P(StartUpFrameTest, SetsUpUndoesAndReportsInOrder) {
    const frame_case& c = GetParam();
    events log;
    const auto step = [&](const char* name) {
        log.push_back(name);
        if (std::string(name) == c.failing_step)
            throw_kind(c.kind);
    };

    start_up_steps steps;
    steps.set_title = [&] { step("title"); };
    steps.init_data_root = [&] { step("data root"); };
    steps.claim_user_data = [&] { step("claim"); };
    steps.open_log = [&]() -> std::unique_ptr<logger> {
        step("open log.txt");
        return std::make_unique<recording_logger>(log, "log.txt", 2);
    };
    steps.open_error_log = [&]() -> std::unique_ptr<logger> {
        step("open error_log.txt");
        return std::make_unique<recording_logger>(log, "error_log.txt", 4);
    };
    steps.apply_date_override = [&] { step("date"); };
    steps.init_singletons = [&] { step("singletons"); };
    steps.shut_down = [&] { step("shut down"); };
    steps.shutdown_singletons = [&] { log.push_back("singletons down"); };
    steps.show_failure = [&](const std::string& text) { log.push_back("shown: " + text); };

    int result = -1;
    {
        recording_logger console(log, "console", 0);
        result = run_start_up_frame(steps, [&] {
            step("main");
            return 7;
        });
    }
    log.pop_back();  // the console's own closing
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(log, c.expected);
}

events join(std::initializer_list<events> parts) {
    events all;
    for (const events& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

const events set_up{"title", "data root", "claim", "open log.txt", "open error_log.txt",
                    "date",  "singletons"};
const events ran{"main", "shut down", "singletons down"};
// The report goes to every open log and is then shown in one line, the error's own text.
const events reported_everywhere{"console: report", "log.txt: report", "error_log.txt: report",
                                 "shown: step failed"};
const events closed{"close error_log.txt", "close log.txt"};

const frame_case frame_cases[] = {
    {"", thrown::none, 7, join({set_up, ran, closed})},
    // Before the log files exist the report reaches only the console.
    {"title", thrown::engine_error, 1, {"title", "console: report", "shown: step failed"}},
    {"data root",
     thrown::std_error,
     1,
     {"title", "data root", "console: report", "shown: step failed"}},
    // A per-user directory that another copy holds: nothing there is touched.
    {"claim",
     thrown::std_error,
     1,
     {"title", "data root", "claim", "console: report", "shown: step failed"}},
    {"open log.txt",
     thrown::engine_error,
     1,
     {"title", "data root", "claim", "open log.txt", "console: report", "shown: step failed"}},
    // Each open log file receives the report before it closes.
    {"open error_log.txt",
     thrown::engine_error,
     1,
     {"title", "data root", "claim", "open log.txt", "open error_log.txt", "console: report",
      "log.txt: report", "shown: step failed", "close log.txt"}},
    {"date", thrown::std_error, 1,
     join({{"title", "data root", "claim", "open log.txt", "open error_log.txt", "date"},
           reported_everywhere,
           closed})},
    // A singleton that fails to start leaves the others as they are: no stop without a full start.
    {"singletons", thrown::engine_error, 1, join({set_up, reported_everywhere, closed})},
    {"main", thrown::engine_error, 1, join({set_up, ran, reported_everywhere, closed})},
    {"main", thrown::std_error, 1, join({set_up, ran, reported_everywhere, closed})},
    // A quit request is a normal end: nothing is reported and the status is success.
    {"main", thrown::quit, 0, join({set_up, ran, closed})},
    {"date", thrown::quit, 0,
     join({{"title", "data root", "claim", "open log.txt", "open error_log.txt", "date"}, closed})},
    // A failing shut-down step is reported at once and changes neither the rest of the undo nor
    // the main function's result.
    {"shut down", thrown::engine_error, 7,
     join({set_up,
           {"main", "shut down", "console: report", "log.txt: report", "error_log.txt: report",
            "singletons down"},
           closed})},
};

INSTANTIATE_TEST_SUITE_P(Cases, StartUpFrameTest, ::testing::ValuesIn(frame_cases));

}  // namespace
}  // namespace tarvine
