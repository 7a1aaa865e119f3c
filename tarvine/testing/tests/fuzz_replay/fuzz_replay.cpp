/*
 * Turns a command line into a list of files and feeds them, one at a time, to the fuzz harness it
 * names. replay_fuzz_harness picks the harness, expands the paths with fuzz_inputs, runs the
 * harness's set-up if it has one and passes the list to replay_fuzz_inputs. The list is complete
 * before the set-up, so a missing path fails with no input run. Errors below it travel up as
 * exceptions, which it turns into a message and a status.
 */
#include "tarvine/testing/tests/fuzz_replay/fuzz_replay.hpp"

#include <algorithm>
#include <exception>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <system_error>

namespace tarvine::testing {

namespace fs = std::filesystem;

std::vector<fs::path> fuzz_inputs(std::span<const std::string> paths) {
    std::vector<fs::path> inputs;
    for (const std::string& name : paths) {
        const fs::path path(name);
        std::error_code error;
        // With an error code, exists answers false rather than throwing when the path cannot be
        // looked up, so that case ends in the same error naming the path.
        if (!fs::exists(path, error))
            throw std::runtime_error("no fuzz input or input folder " + name);
        if (!fs::is_directory(path)) {
            inputs.push_back(path);
            continue;
        }
        std::vector<fs::path> found;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(path)) {
            if (entry.is_regular_file())
                found.push_back(entry.path());
        }
        // Directory iteration has no set order. Sorting each folder's files on their own makes a
        // replay repeatable and still keeps the paths in the order given.
        std::sort(found.begin(), found.end());
        inputs.insert(inputs.end(), found.begin(), found.end());
    }
    return inputs;
}

namespace {

// The whole file in a buffer of its size; an empty file still gets a buffer of its own.
std::unique_ptr<std::uint8_t[]> read_input(const fs::path& path, std::size_t& size) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read fuzz input " + path.string());
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    size = bytes.size();
    // A string keeps a terminator after its last byte, so a read one past the end of `bytes` would
    // go unnoticed; this copy has no such spare byte.
    auto buffer = std::make_unique<std::uint8_t[]>(size);
    std::copy(bytes.begin(), bytes.end(), buffer.get());
    return buffer;
}

}  // namespace

void replay_fuzz_inputs(std::span<const fs::path> inputs, const fuzz_entry& entry,
                        std::ostream& out) {
    out << "(empty input)" << std::endl;
    const auto empty = std::make_unique<std::uint8_t[]>(0);
    entry(empty.get(), 0);
    for (const fs::path& path : inputs) {
        std::size_t size = 0;
        const auto data = read_input(path, size);
        out << path.string() << " (" << size << " bytes)" << std::endl;
        entry(data.get(), size);
    }
}

int replay_fuzz_harness(std::span<const fuzz_harness> harnesses, int argc, char** argv,
                        std::ostream& out, std::ostream& err) {
    if (argc < 3) {
        err << "usage: " << argv[0] << " HARNESS INPUT_OR_FOLDER...\n";
        return 2;
    }
    const std::string_view name = argv[1];
    const auto harness = std::find_if(harnesses.begin(), harnesses.end(),
                                      [name](const fuzz_harness& h) { return h.name == name; });
    if (harness == harnesses.end()) {
        err << argv[0] << ": no fuzz harness " << name << "; there are";
        for (const fuzz_harness& h : harnesses)
            err << ' ' << h.name;
        err << '\n';
        return 1;
    }
    try {
        const std::vector<std::string> paths(argv + 2, argv + argc);
        const auto inputs = fuzz_inputs(paths);
        // The harness sees the command line of its own fuzzer, the program and then the inputs,
        // for as long as it replays, as libFuzzer keeps it.
        std::vector<char*> arguments{argv[0]};
        // One past argc, to take the closing null pointer along: for PROGRAM HARNESS A B, argc is
        // 4 and the harness gets PROGRAM, A, B, null with a count of 3.
        arguments.insert(arguments.end(), argv + 2, argv + argc + 1);
        int harness_argc = argc - 1;
        char** harness_argv = arguments.data();
        if (harness->initialize)
            harness->initialize(&harness_argc, &harness_argv);
        replay_fuzz_inputs(
            inputs,
            [entry = harness->test_one_input](const std::uint8_t* data, std::size_t size) {
                entry(data, size);
            },
            out);
        out << name << ": " << inputs.size() + 1 << " inputs ran" << std::endl;
    } catch (const std::exception& e) {
        // A std::exception thrown by the harness ends up here too, and the inputs after it do not
        // run.
        err << argv[0] << ' ' << name << ": " << e.what() << '\n';
        return 1;
    }
    return 0;
}

}  // namespace tarvine::testing
