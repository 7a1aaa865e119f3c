/*
 * Checks the fuzz replay at two levels, on files written into a temporary directory. The first
 * tests call fuzz_inputs and replay_fuzz_inputs directly, with lambdas as entry points that record
 * or throw. The later ones go through run_program, which calls replay_fuzz_harness with a command
 * line and the small table `harnesses`, then returns the status and both outputs. The table's
 * functions leave their calls in recorded(), which run_program empties, so a test must look at it
 * before its next run.
 */
#include "tarvine/testing/tests/fuzz_replay/fuzz_replay.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tarvine/testing/temp_dir.hpp"

namespace {

using tarvine::testing::fuzz_harness;
using tarvine::testing::fuzz_inputs;
using tarvine::testing::replay_fuzz_harness;
using tarvine::testing::replay_fuzz_inputs;
using tarvine::testing::spill;
using tarvine::testing::temp_dir;

// The inputs the entry point was given, in order, and what named them.
struct replay {
    std::vector<std::string> inputs;
    std::string names;
};

replay run(const std::vector<std::string>& paths) {
    replay r;
    std::ostringstream out;
    replay_fuzz_inputs(
        fuzz_inputs(paths),
        [&r](const std::uint8_t* data, std::size_t size) {
            // The empty input must come with a real pointer too. A failure here returns from the
            // lambda only, so the input is missing from `inputs` and the replay goes on.
            ASSERT_NE(nullptr, data);
            r.inputs.emplace_back(reinterpret_cast<const char*>(data), size);
        },
        out);
    r.names = out.str();
    return r;
}

// The files are written out of order, and one begins with a null byte, which would cut it to
// nothing if its length were lost on the way.
TEST(FuzzReplay, RunsTheEmptyInputThenEachFileBeneathEachPathInPathOrder) {
    const temp_dir dir;
    spill(dir / "seeds" / "b", "second");
    spill(dir / "seeds" / "a", "first");
    spill(dir / "seeds" / "deeper" / "c", std::string("\0third", 6));
    spill(dir / "seeds" / "empty", "");
    spill(dir / "crash-1", "alone");
    // An existing folder without files is no error and adds no input.
    std::filesystem::create_directory(dir / "regressions");

    const replay r =
        run({(dir / "seeds").string(), (dir / "crash-1").string(), (dir / "regressions").string()});

    // The first empty string is the input that is run without a file, the later one the file
    // `empty`. `alone` comes last because its path was given second, though crash-1 sorts before
    // seeds.
    EXPECT_THAT(r.inputs, testing::ElementsAre("", "first", "second", std::string("\0third", 6), "",
                                               "alone"));
    const std::string seeds = (dir / "seeds").string();
    EXPECT_EQ("(empty input)\n" + seeds + "/a (5 bytes)\n" + seeds + "/b (6 bytes)\n" + seeds +
                  "/deeper/c (6 bytes)\n" + seeds + "/empty (0 bytes)\n" +
                  (dir / "crash-1").string() + " (5 bytes)\n",
              r.names);
}

TEST(FuzzReplay, AMissingPathFailsBeforeAnyInputRuns) {
    const temp_dir dir;
    spill(dir / "seeds" / "a", "first");
    const std::string missing = (dir / "regressions").string();
    try {
        // The first path exists, so the error has to come from the second, and the files already
        // found must not be returned.
        fuzz_inputs(std::vector<std::string>{(dir / "seeds").string(), missing});
        ADD_FAILURE() << "a missing folder was taken";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ("no fuzz input or input folder " + missing, std::string(e.what()));
    }
}

TEST(FuzzReplay, AnInputNamedOnTheOutputBeforeItRunsStaysNamedWhenItFails) {
    const temp_dir dir;
    spill(dir / "a", "fine");
    spill(dir / "b", "fails");
    std::ostringstream out;
    EXPECT_THROW(replay_fuzz_inputs(
                     fuzz_inputs(std::vector<std::string>{dir.str()}),
                     [](const std::uint8_t*, std::size_t size) {
                         // Only "fails" is 5 bytes long: the empty input has 0 and "fine" has 4,
                         // so both of those pass before the throw.
                         if (size == 5)
                             throw std::logic_error("crash");
                     },
                     out),
                 std::logic_error);
    EXPECT_THAT(out.str(), testing::EndsWith((dir / "b").string() + " (5 bytes)\n"));
}

// What the replay program's harnesses below were given: entry points are plain functions, so
// they record into one place, which each test empties first.
struct harness_calls {
    std::vector<std::string> calls;
    std::vector<std::string> arguments;
};

// Built on first use and shared by the whole process, so whatever one run records stays until the
// next run_program.
harness_calls& recorded() {
    static harness_calls r;
    return r;
}

int first_input(const std::uint8_t* data, std::size_t size) {
    recorded().calls.push_back("first " + std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}

int second_input(const std::uint8_t* data, std::size_t size) {
    recorded().calls.push_back("second " + std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}

int second_initialize(int* argc, char*** argv) {
    recorded().calls.emplace_back("second set up");
    // Copied into strings, because the argument array belongs to replay_fuzz_harness and is gone
    // once that returns.
    recorded().arguments.assign(*argv, *argv + *argc);
    EXPECT_EQ(nullptr, (*argv)[*argc]);
    return 0;
}

// `first` has no set-up function, so running it covers the null pointer that the replay has to
// skip.
constexpr fuzz_harness harnesses[] = {{"first", &first_input, nullptr},
                                      {"second", &second_input, &second_initialize}};

struct program_run {
    int status;
    std::string out;
    std::string err;
};

// Takes the arguments by value because argv needs writable characters; the pointers stay good as
// `arguments` is not changed after they are taken.
program_run run_program(std::vector<std::string> arguments) {
    recorded() = {};
    std::vector<char*> argv;
    for (std::string& a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::ostringstream out;
    std::ostringstream err;
    // The count comes from `arguments`, not from `argv`, whose closing null pointer is not an
    // argument.
    const int status =
        replay_fuzz_harness(harnesses, static_cast<int>(arguments.size()), argv.data(), out, err);
    return {status, out.str(), err.str()};
}

TEST(FuzzReplay, TheProgramRunsTheHarnessItsFirstArgumentNamesSetUpWithoutThatName) {
    const temp_dir dir;
    spill(dir / "seeds" / "a", "one");
    spill(dir / "crash-1", "two");
    const std::string seeds = (dir / "seeds").string();
    const std::string crash = (dir / "crash-1").string();

    const program_run second = run_program({"replay", "second", seeds, crash});
    EXPECT_EQ(0, second.status) << second.err;
    // Set-up comes once and before any input; "second " with nothing after it is the empty input.
    EXPECT_THAT(recorded().calls,
                testing::ElementsAre("second set up", "second ", "second one", "second two"));
    EXPECT_THAT(recorded().arguments, testing::ElementsAre("replay", seeds, crash));
    // The total of 3 is the empty input, seeds/a and crash-1.
    EXPECT_THAT(second.out, testing::EndsWith(crash + " (3 bytes)\nsecond: 3 inputs ran\n"));

    const program_run first = run_program({"replay", "first", seeds});
    EXPECT_EQ(0, first.status) << first.err;
    // Nothing of the run before is left, and no set-up call appears.
    EXPECT_THAT(recorded().calls, testing::ElementsAre("first ", "first one"));
}

TEST(FuzzReplay, TheProgramRunsNoHarnessForACommandLineItCannotServe) {
    const temp_dir dir;
    spill(dir / "seeds" / "a", "one");
    const std::string seeds = (dir / "seeds").string();
    const std::string missing = (dir / "regressions").string();
    const struct {
        std::vector<std::string> arguments;
        int status;
        // The prefix shows how far the command line got: the harness's name joins the program's
        // only once that harness has been found.
        std::string err;
    } cases[] = {
        {{"replay", "third", seeds}, 1, "replay: no fuzz harness third; there are first second\n"},
        {{"replay", "second", seeds, missing},
         1,
         "replay second: no fuzz input or input folder " + missing + "\n"},
        {{"replay", "second"}, 2, "usage: replay HARNESS INPUT_OR_FOLDER...\n"},
        {{"replay"}, 2, "usage: replay HARNESS INPUT_OR_FOLDER...\n"},
    };
    for (const auto& c : cases) {
        const program_run r = run_program(c.arguments);
        EXPECT_EQ(c.status, r.status) << c.err;
        EXPECT_EQ(c.err, r.err);
        // Even the missing folder, given after a good one, is noticed before the line for the
        // empty input is written and before `second` is set up.
        EXPECT_EQ("", r.out) << c.err;
        EXPECT_THAT(recorded().calls, testing::IsEmpty()) << c.err;
    }
}

}  // namespace
