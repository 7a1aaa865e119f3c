#pragma once

// A test body that might hang or grow without bound (a runaway script, damaged data), run in a
// forked child that the parent watches: past its deadline, or once its resident memory has grown
// past its cap, the child is killed and the test fails saying which, instead of waiting for
// ever or taking the machine's memory. The memory is polled from /proc, because RLIMIT_AS cannot
// hold a sanitised child, whose shadow memory alone reserves terabytes of address space.

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

#include "tarvine/testing/test_support.hpp"

namespace tarvine::testing {

struct child_bounds {
    // Far beyond what a sound run takes on a loaded machine.
    std::chrono::seconds deadline{240};
    // Growth of the child's resident memory past what it shared with the parent when forked.
    std::size_t memory_cap = std::size_t{1536} << 20;
};

// What a bounded child tells its parent as it goes, such as how far what it grows has grown, so
// that a child killed for its time or its memory still says what grew. The parent keeps the
// last note.
class child_notes {
public:
    explicit child_notes(int fd) noexcept : fd_(fd) {}
    // One line; a line feed in it ends the note there.
    void note(const std::string& text) const;

private:
    int fd_;
};

// Runs `body` in a forked child, whose exit status is the body's result, and waits for it within
// the bounds: empty when it exited with 0, else what went wrong: "grew past its memory cap of
// 1536 MiB", "did not finish within its deadline of 240 s", "was killed by signal 6" or "ended
// with status 1", followed by the child's last note when it made one ("...; last: 5 ticks, 900
// objects"). The child's standard error is the test's.
std::string run_bounded_child(const std::function<int(const child_notes&)>& body,
                              const child_bounds& bounds = {});
std::string run_bounded_child(const std::function<int()>& body, const child_bounds& bounds = {});

}  // namespace tarvine::testing

// The body, with GoogleTest's expectations, in a bounded child; its failures are repeated on its
// standard error (run_child_body), and the test fails with what went wrong. The _NOTING form
// names the child_notes the body writes its progress to.
#define TARVINE_IN_BOUNDED_CHILD(bounds, ...)                                                  \
    do {                                                                                       \
        const auto tarvine_child_body = [&] { __VA_ARGS__; };                                  \
        const std::string tarvine_child_fault = ::tarvine::testing::run_bounded_child(         \
            [&]() -> int { ::tarvine::testing::run_child_body(tarvine_child_body); }, bounds); \
        EXPECT_EQ(tarvine_child_fault, "") << "the test's child " << tarvine_child_fault;      \
    } while (false)

#define TARVINE_IN_BOUNDED_CHILD_NOTING(bounds, notes, ...)                               \
    do {                                                                                  \
        const std::string tarvine_child_fault = ::tarvine::testing::run_bounded_child(    \
            [&](const ::tarvine::testing::child_notes& notes) -> int {                    \
                const auto tarvine_child_body = [&] { __VA_ARGS__; };                     \
                ::tarvine::testing::run_child_body(tarvine_child_body);                   \
            },                                                                            \
            bounds);                                                                      \
        EXPECT_EQ(tarvine_child_fault, "") << "the test's child " << tarvine_child_fault; \
    } while (false)
