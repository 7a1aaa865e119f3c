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

using tarvine::testing::fuzz_inputs;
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
            ASSERT_NE(nullptr, data);
            r.inputs.emplace_back(reinterpret_cast<const char*>(data), size);
        },
        out);
    r.names = out.str();
    return r;
}

TEST(FuzzReplay, RunsTheEmptyInputThenEachFileBeneathEachPathInPathOrder) {
    const temp_dir dir;
    spill(dir / "seeds" / "b", "second");
    spill(dir / "seeds" / "a", "first");
    spill(dir / "seeds" / "deeper" / "c", std::string("\0third", 6));
    spill(dir / "seeds" / "empty", "");
    spill(dir / "crash-1", "alone");
    std::filesystem::create_directory(dir / "regressions");

    const replay r =
        run({(dir / "seeds").string(), (dir / "crash-1").string(), (dir / "regressions").string()});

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
                         if (size == 5)
                             throw std::logic_error("crash");
                     },
                     out),
                 std::logic_error);
    EXPECT_THAT(out.str(), testing::EndsWith((dir / "b").string() + " (5 bytes)\n"));
}

}  // namespace
