#include "tarvine/testing/bounded_child.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace tarvine::testing {
namespace {

// What grows without bound, touched page by page so that it is resident; then it waits.
int bounded_child_grow() {
    std::vector<std::unique_ptr<char[]>> blocks;
    for (int i = 0; i < 256; ++i) {
        blocks.push_back(std::make_unique<char[]>(std::size_t{16} << 20));
        std::memset(blocks.back().get(), 1, std::size_t{16} << 20);
    }
    ::pause();
    return 0;
}

// The parent names what went wrong, and kills a child that would never end on its own.
TEST(BoundedChild, SaysWhatWentWrong) {
    struct child_case {
        const char* name;
        std::function<int()> body;
        child_bounds bounds;
        std::string fault;
    };
    const child_bounds usual;
    const std::vector<child_case> cases = {
        {"passes", [] { return 0; }, usual, ""},
        {"fails", [] { return 3; }, usual, "ended with status 3"},
        {"crashes", [] { return ::raise(SIGTERM); }, usual, "was killed by signal 15"},
        {"throws", []() -> int { throw std::runtime_error("no"); }, usual, "ended with status 2"},
        {"hangs",
         [] { return ::pause(); },
         {std::chrono::seconds(2)},
         "did not finish within its deadline of 2 s"},
        {"grows",
         bounded_child_grow,
         {usual.deadline, std::size_t{64} << 20},
         "grew past its memory cap of 64 MiB"},
    };
    for (const child_case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run_bounded_child(c.body, c.bounds), c.fault);
    }
}

// A child killed for its time says how far it got: its last note.
TEST(BoundedChild, AFaultCarriesTheChildsLastNote) {
    const auto counting = [](const child_notes& notes) {
        for (int i = 1; i <= 3; ++i)
            notes.note("step " + std::to_string(i) + "\nnot this");
        return ::pause();
    };
    EXPECT_EQ(run_bounded_child(counting, {std::chrono::seconds(2)}),
              "did not finish within its deadline of 2 s; last: step 3");
    EXPECT_EQ(run_bounded_child([](const child_notes& notes) {
                  notes.note("all done");
                  return 0;
              }),
              "");
}

}  // namespace
}  // namespace tarvine::testing
