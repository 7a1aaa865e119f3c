#pragma once

// Runs a fuzz harness's entry point over stored inputs (its seeds and the inputs that once made
// it fail) in an ordinary build, so that a harness that no longer builds or an input that crashes
// again fails the tests. The inputs are the ones libFuzzer would read from the same command line.
// All harnesses are built into one program, fuzz_replay, whose first argument names the harness.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvine::testing {

using fuzz_entry = std::function<void(const std::uint8_t* data, std::size_t size)>;

// Every input that the paths name: a file stands for itself, a folder for every regular file
// beneath it, in path order. Throws std::runtime_error naming the first path that does not exist,
// so that a seed folder that went missing is a failure rather than a test that runs nothing.
std::vector<std::filesystem::path> fuzz_inputs(std::span<const std::string> paths);

// Runs the entry point on the empty input, which libFuzzer always tries first, then once on each
// input. Each input is named on `out` before it runs, so that a crash names it, and each is
// handed over in a buffer of exactly its size, so that a read past its end is the sanitizer's to
// report. Throws std::runtime_error for an input that cannot be read.
void replay_fuzz_inputs(std::span<const std::filesystem::path> inputs, const fuzz_entry& entry,
                        std::ostream& out);

// A harness of the replay program: its libFuzzer entry points under the names the build gave
// them, so that every harness can share one program.
struct fuzz_harness {
    std::string_view name;
    int (*test_one_input)(const std::uint8_t* data, std::size_t size);
    // Null for a harness that sets nothing up, as libFuzzer allows.
    int (*initialize)(int* argc, char*** argv);
};

// The replay program's work on its command line, `PROGRAM HARNESS INPUT_OR_FOLDER...`: sets the
// named harness up with the command line that its fuzzer would see (the harness's name taken
// out), then replays the inputs (replay_fuzz_inputs). Returns the program's exit status: 0 once
// every input ran, 1 for a harness that is not there or an input that cannot be read, 2 for a
// command line without inputs. Errors go to `err`, prefixed with the program and harness names.
int replay_fuzz_harness(std::span<const fuzz_harness> harnesses, int argc, char** argv,
                        std::ostream& out, std::ostream& err);

}  // namespace tarvine::testing
