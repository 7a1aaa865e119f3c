#include "tarvine/testing/tests/fuzz_replay/fuzz_replay.hpp"

#include <algorithm>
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

}  // namespace tarvine::testing
