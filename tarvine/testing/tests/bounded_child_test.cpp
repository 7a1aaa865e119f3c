#include "tarvine/testing/bounded_child.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "tarvine/testing/scoped_environment.hpp"
#include "tarvine/testing/temp_dir.hpp"
#include "tarvine/testing/test_support.hpp"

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

// A scratch directory made in a child and never destroyed there, as a fixture's static first used
// in the child is (the child ends without running destructors).
void bounded_child_leave_scratch() {
    static const temp_dir* const left = new temp_dir;
    spill(*left / "file", "left behind");
}

// Whatever scratch a child makes, in either kind of child and with either style of death test,
// goes with it: nothing is left in the parent's temporary directory.
TEST(BoundedChild, ItsScratchDirectoriesGoWithIt) {
    const temp_dir parent_temp;
    const scoped_environment temp("TMPDIR", parent_temp.str());
    EXPECT_EQ(run_bounded_child([] {
                  bounded_child_leave_scratch();
                  return 0;
              }),
              "");
    for (const char* style : {"fast", "threadsafe"}) {
        const std::string previous_style = GTEST_FLAG_GET(death_test_style);
        GTEST_FLAG_SET(death_test_style, style);
        TARVINE_IN_CHILD_PROCESS(bounded_child_leave_scratch());
        GTEST_FLAG_SET(death_test_style, previous_style);
    }
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(parent_temp.path()))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{})
        << "a child's scratch directory stayed behind after the child ended";
}

}  // namespace
}  // namespace tarvine::testing
