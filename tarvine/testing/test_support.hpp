#pragma once

// Process-wide state that is set once per run (the command line, the per-user directory, the
// date override) has to start fresh for each test that sets it, so such tests run their body in
// a forked child. Failed expectations in the child are repeated on its standard error, which
// the parent shows, and turn into a non-zero exit status, which fails the test in the parent.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tarvine/testing/scoped_environment.hpp"
#include "tarvine/testing/temp_dir.hpp"

namespace tarvine::testing {

// Readies the process to be copied by fork(): a child has only the thread that forked, so no
// other thread may be halfway through work that the child would wait for. The file system's
// directory archives write on a thread of their own, which a child that writes or lists files
// would wait for without end; their queues are written out and their writers ended. The
// standard streams are flushed, so that the child does not repeat the parent's buffered output.
void prepare_fork();

// The temporary directory of the children forked (or started by a death test) while it lives:
// one of the parent's, removed with all in it when this goes. A child ends without running
// destructors, so a scratch directory it makes itself (a fixture's static, first used in the
// child) would otherwise stay behind in the system's.
class child_temp_dir {
public:
    child_temp_dir()
        : dir_(std::filesystem::temp_directory_path(), "tarvine-child-"),
          environment_("TMPDIR", dir_.str()) {}

private:
    temp_dir dir_;
    scoped_environment environment_;
};

// Runs the body, reports the outcome on standard error and ends the child process.
template <class Body>
[[noreturn]] void run_child_body(const Body& body) {
    body();
    // The parent shows only the child's standard error, so the failures are repeated there.
    const auto& result = *::testing::UnitTest::GetInstance()->current_test_info()->result();
    for (int i = 0; i < result.total_part_count(); ++i) {
        const auto& part = result.GetTestPartResult(i);
        if (part.failed())
            std::fprintf(stderr, "%s:%d: %s\n", part.file_name() ? part.file_name() : "?",
                         part.line_number(), part.summary());
    }
    const bool failed = ::testing::Test::HasFailure();
    std::fputs(failed ? "child failed\n" : "child passed\n", stderr);
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(failed ? 1 : 0);
}

#define TARVINE_IN_CHILD_PROCESS(...)                                       \
    do {                                                                    \
        const auto tarvine_child_body = [&] { __VA_ARGS__; };               \
        const ::tarvine::testing::child_temp_dir tarvine_child_temp;        \
        ::tarvine::testing::prepare_fork();                                 \
        EXPECT_EXIT(::tarvine::testing::run_child_body(tarvine_child_body), \
                    ::testing::ExitedWithCode(0), "child passed");          \
    } while (false)

// An argv array over copies of the texts, for set_command_line.
class argv_array {
public:
    explicit argv_array(std::vector<std::string> texts) : texts_(std::move(texts)) {
        for (auto& text : texts_)
            pointers_.push_back(text.data());
        pointers_.push_back(nullptr);
    }
    int argc() const { return static_cast<int>(texts_.size()); }
    char** argv() { return pointers_.data(); }

private:
    std::vector<std::string> texts_;
    std::vector<char*> pointers_;
};

}  // namespace tarvine::testing
