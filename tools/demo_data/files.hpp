#pragma once

// Writing the demo data's files: whole files, and tile sets collected picture by picture.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "game/gfx/tile_files.hpp"
#include "tools/demo_data/canvas.hpp"

namespace tarvine::corvel::demo_data {

namespace fs = std::filesystem;
using tarvine::corvel::tileset_file;

inline void write_file(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

inline std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Collects equal-sized pictures as images of a tile set and tiles made of them.
class tileset_builder {
public:
    tileset_builder(int tile_width, int tile_height) {
        file_.tile_width = tile_width;
        file_.tile_height = tile_height;
    }

    // The new image's number in tile words (from 1).
    std::uint16_t add_image(const canvas& picture) {
        if (picture.width() != file_.tile_width || picture.height() != file_.tile_height)
            throw std::logic_error("an image of another size than its tile set's");
        file_.pixels.insert(file_.pixels.end(), picture.pixels().begin(), picture.pixels().end());
        return static_cast<std::uint16_t>(file_.image_count());
    }

    void add_tile(std::uint16_t number, std::vector<std::uint16_t> frames) {
        file_.tiles.push_back({number, std::move(frames), 0});
    }

    // A tile of one new image.
    void add_tile(std::uint16_t number, const canvas& picture) {
        add_tile(number, {add_image(picture)});
    }

    void write(const fs::path& data, const std::string& name) const {
        write_file(data / "tilesets" / (name + ".corvel_tileset"),
                   tarvine::corvel::write_tileset_file(file_));
    }

private:
    tileset_file file_;
};

}  // namespace tarvine::corvel::demo_data
