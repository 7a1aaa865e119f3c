// The main function of the replay programs, fuzz_replay_NAME: each is a fuzz harness built with
// the ordinary compiler and linked with this file instead of libFuzzer. It takes the files and
// folders that fuzz_NAME would take as its corpus and runs the harness once on each input.
//
//   fuzz_replay_NAME SEED_FOLDER [REGRESSION_FOLDER...]

#include <cstddef>
#include <cstdint>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "tarvine/testing/tests/fuzz_replay/fuzz_replay.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
// Few harnesses set anything up; as in libFuzzer, the rest leave it undefined.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: " << argv[0] << " INPUT_OR_FOLDER...\n";
        return 2;
    }
    try {
        const std::vector<std::string> paths(argv + 1, argv + argc);
        const auto inputs = tarvine::testing::fuzz_inputs(paths);
        if (LLVMFuzzerInitialize)
            LLVMFuzzerInitialize(&argc, &argv);
        tarvine::testing::replay_fuzz_inputs(
            inputs,
            [](const std::uint8_t* data, std::size_t size) { LLVMFuzzerTestOneInput(data, size); },
            std::cout);
        std::cout << inputs.size() + 1 << " inputs ran\n";
    } catch (const std::exception& e) {
        std::cerr << argv[0] << ": " << e.what() << '\n';
        return 1;
    }
    return 0;
}
