#pragma once

// Runs a fuzz harness's entry point over stored inputs (its seeds and the inputs that once made
// it fail) in an ordinary build, so that a harness that no longer builds or an input that crashes
// again fails the tests. The inputs are the ones libFuzzer would read from the same command line.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <span>
#include <string>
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

}  // namespace tarvine::testing
