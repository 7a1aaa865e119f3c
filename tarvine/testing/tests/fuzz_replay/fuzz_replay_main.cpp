// The main function of the replay program, fuzz_replay: every fuzz harness built with the
// ordinary compiler into one program, each harness's entry points renamed for it by the build
// (cmake/modules.cmake), with this file instead of libFuzzer. It takes the name of a harness and
// the files and folders that fuzz_NAME would take as its corpus, and runs that harness once on
// each input.
//
//   fuzz_replay NAME SEED_FOLDER [REGRESSION_FOLDER...]

#include <iostream>
#include <span>

#include "tarvine/testing/tests/fuzz_replay/fuzz_replay.hpp"

// Every harness of the program, from the table the build writes beside the renamed harnesses.
std::span<const tarvine::testing::fuzz_harness> tarvine_fuzz_harnesses();

int main(int argc, char** argv) {
    return tarvine::testing::replay_fuzz_harness(tarvine_fuzz_harnesses(), argc, argv, std::cout,
                                                 std::cerr);
}
