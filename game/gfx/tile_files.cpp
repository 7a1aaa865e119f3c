/*
 * Converts tile-set and tile-map files between raw bytes and plain records. The readers walk front
 * to back through one bin_istream and compare each count with the bytes still left before resizing
 * a vector for it. Rules about values live in the check_ functions, which return a fault text and
 * throw nothing themselves. A reader hands that text to check, which fails through the stream,
 * while a writer hands it to require, which throws std::invalid_argument. A rule changed in a
 * check_ function therefore changes for both directions at once.
 */
#include "game/gfx/tile_files.hpp"

#include <cmath>
#include <limits>
#include <sstream>
#include <stdexcept>

#include "tarvine/util/bin_stream.hpp"

namespace tarvine::corvel {

namespace {

constexpr std::int64_t int32_max = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t pixel_bytes = 4;
// Four u16 layers and four single bytes: 4 × 2 + 4. It must follow the reads in
// read_tile_map_file, since the cell count is checked against it.
constexpr std::int64_t cell_bytes = 12;
// The smallest tile a file can hold: (number,) frame count (, attribute).
constexpr std::int64_t tile_bytes_v1 = 2 + 4 + 1;
constexpr std::int64_t tile_bytes_v0 = 4;

std::string text(std::int64_t v) {
    return std::to_string(v);
}

std::int64_t left(const bin_istream& in) {
    return static_cast<std::int64_t>(in.size() - in.position());
}

// An empty text means the value passed. Call it straight after reading a value, while the stream
// still stands close to it.
void check(const bin_istream& in, const std::string& fault) {
    if (!fault.empty())
        in.fail(fault);
}

void require(bool ok, const std::string& fault) {
    if (!ok)
        throw std::invalid_argument(fault);
}

// Here the text itself decides: empty passes, anything else is thrown. This lets a writer wrap the
// same check_ calls that a reader passes to check.
void require(const std::string& fault) {
    require(fault.empty(), fault);
}

// Fails unless `count` items of `size` bytes each can still be in the file; checked before
// anything is allocated for them.
void check_count(const bin_istream& in, std::int64_t count, std::int64_t size, const char* what) {
    if (count < 0)
        in.fail("Invalid " + std::string(what) + " count " + text(count));
    // Dividing the bytes left, rather than multiplying the count, cannot overflow. With 10 bytes
    // left and items of 4 bytes, 10 / 4 gives 2, so a count of 3 fails. `size` must not be 0.
    if (count > left(in) / size)
        in.fail(text(count) + " " + what + "s do not fit the file");
}

}  // namespace

// Integer division ignores a partial image at the end, which write_tileset_file refuses
// separately. A record whose sides are still 0 gives 0 instead of a division by zero.
std::int64_t tileset_file::image_count() const {
    const std::int64_t size = image_size();
    return size > 0 ? static_cast<std::int64_t>(pixels.size()) / size : 0;
}

atlas_layout layout_atlas(std::int64_t image_count) {
    // The integer square root: the floating-point guess corrected to the exact value.
    std::int64_t root =
        image_count > 0 ? static_cast<std::int64_t>(std::sqrt(double(image_count))) : 0;
    while (root > 0 && root * root > image_count)
        --root;
    while ((root + 1) * (root + 1) <= image_count)
        ++root;
    // Doubling from 1 keeps the count a power of two and never 0, so it can be a divisor even for
    // an empty set. Ten images have the root 3 and get 4 columns.
    std::int64_t columns = 1;
    while (columns < root)
        columns *= 2;
    // Division rounded up: ten images in 4 columns give 9 / 4 + 1 = 3 rows, the last one partly
    // filled.
    const std::int64_t rows = image_count > 0 ? (image_count - 1) / columns + 1 : 0;
    return {static_cast<std::int32_t>(columns), static_cast<std::int32_t>(rows)};
}

// The upper bound also limits one image to 4096 × 4096 = 16777216 pixels, so later products of
// sides and pixel size stay small in 64 bits.
std::string check_tile_size(std::int64_t width, std::int64_t height) {
    if (width < 1 || height < 1 || width > max_tile_side || height > max_tile_side)
        return "Invalid tile size " + text(width) + " x " + text(height);
    return {};
}

std::string check_atlas(std::int64_t image_count, std::int32_t tile_width,
                        std::int32_t tile_height) {
    const atlas_layout layout = layout_atlas(image_count);
    // Widened before multiplying, so an oversized atlas is measured correctly instead of
    // overflowing. With tiles of 4096 × 4096, 16 images make 4 × 4 and exactly reach 16384, while
    // 17 need a fifth row, 20480 pixels high, and are refused.
    const std::int64_t width = std::int64_t{layout.columns} * tile_width;
    const std::int64_t height = std::int64_t{layout.rows} * tile_height;
    if (width > max_atlas_side || height > max_atlas_side)
        return "Atlas of " + text(width) + " x " + text(height) + " pixels is too large";
    return {};
}

std::string check_frame(std::uint16_t word, std::int64_t image_count) {
    const std::int64_t image = word & tile_word_image;
    // Images count from 1, so the number may equal the count: of 5 images, 0x2005 shows the fifth,
    // mirrored, and passes, while image 6 fails. Image 0 passes even in a set without images.
    if (image > image_count)
        return "Frame shows image " + text(image) + " of " + text(image_count);
    return {};
}

std::string check_back_layers(std::uint8_t back_layers) {
    // 4 is valid and puts the whole cell behind the entities.
    if (back_layers > 4)
        return "Cell draws " + text(back_layers) + " of its 4 layers behind the entities";
    return {};
}

std::string check_map_size(std::int64_t width, std::int64_t height) {
    // A side of 0 is allowed and gives a map without cells.
    if (width < 0 || height < 0)
        return "Invalid map size " + text(width) + " x " + text(height);
    return {};
}

tileset_file read_tileset_file(std::string bytes, const std::string& file_name) {
    bin_istream in(std::move(bytes), file_name);
    tileset_file f;
    f.version = in.read<std::int32_t>();
    f.tile_width = in.read<std::int32_t>();
    f.tile_height = in.read<std::int32_t>();
    const std::int64_t images = in.read<std::int32_t>();
    // Must come before the image count is checked, because image_size() is part of the divisor
    // there.
    check(in, check_tile_size(f.tile_width, f.tile_height));
    check_count(in, images, f.image_size() * pixel_bytes, "image");
    check(in, check_atlas(images, f.tile_width, f.tile_height));
    f.pixels.resize(static_cast<std::size_t>(images * f.image_size()));
    // Pixels are kept as stored, whatever the version; TileSet converts the older layout when it
    // builds its atlas.
    for (std::uint32_t& p : f.pixels)
        p = in.read<std::uint32_t>();

    const bool numbered = f.version >= 1;
    const std::int64_t tiles = in.read<std::int32_t>();
    // Only a lower bound, as the frames vary in number; each tile's own frame count is checked
    // again below.
    check_count(in, tiles, numbered ? tile_bytes_v1 : tile_bytes_v0, "tile");
    f.tiles.resize(static_cast<std::size_t>(tiles));
    for (std::int64_t i = 0; i < tiles; ++i) {
        tileset_file::tile& t = f.tiles[static_cast<std::size_t>(i)];
        t.number = numbered ? in.read<std::uint16_t>() : static_cast<std::uint16_t>(i);
        const std::int64_t frames = in.read<std::int32_t>();
        check_count(in, frames, 2, "frame");
        t.frames.resize(static_cast<std::size_t>(frames));
        for (std::uint16_t& word : t.frames) {
            word = in.read<std::uint16_t>();
            check(in, check_frame(word, images));
        }
        if (numbered)
            t.attribute = in.read<std::uint8_t>();
    }
    return f;
}

std::string write_tileset_file(const tileset_file& f) {
    require(check_tile_size(f.tile_width, f.tile_height));
    require(static_cast<std::int64_t>(f.pixels.size()) % f.image_size() == 0,
            "The pixels are not whole images");
    const std::int64_t images = f.image_count();
    require(images <= int32_max, "Too many images");
    require(check_atlas(images, f.tile_width, f.tile_height));
    require(static_cast<std::int64_t>(f.tiles.size()) <= int32_max, "Too many tiles");
    const bool numbered = f.version >= 1;

    std::ostringstream out;
    write_i32(out, f.version);
    write_i32(out, f.tile_width);
    write_i32(out, f.tile_height);
    write_i32(out, static_cast<std::int32_t>(images));
    for (const std::uint32_t p : f.pixels)
        write_u32(out, p);
    write_i32(out, static_cast<std::int32_t>(f.tiles.size()));
    for (std::size_t i = 0; i < f.tiles.size(); ++i) {
        const tileset_file::tile& t = f.tiles[i];
        // The version-0 layout has no room for a number or an attribute, so other values would be
        // lost silently and the record would read back different.
        require(numbered || (t.number == static_cast<std::uint16_t>(i) && t.attribute == 0),
                "A version-0 tile has its position as number and no attribute");
        require(static_cast<std::int64_t>(t.frames.size()) <= int32_max, "Too many frames");
        if (numbered)
            write_u16(out, t.number);
        write_i32(out, static_cast<std::int32_t>(t.frames.size()));
        for (const std::uint16_t word : t.frames) {
            require(check_frame(word, images));
            write_u16(out, word);
        }
        if (numbered)
            write_u8(out, t.attribute);
    }
    return std::move(out).str();
}

tile_map_file read_tile_map_file(std::string bytes, const std::string& file_name) {
    bin_istream in(std::move(bytes), file_name);
    tile_map_file f;
    f.version = in.read<std::int32_t>();
    const std::int64_t length = in.read<std::int32_t>();
    // The same rule as check_count, for items of one byte.
    if (length < 0 || length > left(in))
        in.fail("Invalid tile-set name length " + text(length));
    f.tile_set.resize(static_cast<std::size_t>(length));
    in.read_bytes(f.tile_set.data(), f.tile_set.size());
    f.width = in.read<std::int32_t>();
    f.height = in.read<std::int32_t>();
    // Rules out negative sides before they are multiplied: -2 × -3 would otherwise pass as 6
    // cells.
    check(in, check_map_size(f.width, f.height));
    const std::int64_t cells = std::int64_t{f.width} * f.height;  // below 2^62
    check_count(in, cells, cell_bytes, "cell");
    f.cells.resize(static_cast<std::size_t>(cells));
    for (map_cell& c : f.cells) {
        for (std::uint16_t& layer : c.layers)
            layer = in.read<std::uint16_t>();
        c.map_code = in.read<std::uint8_t>();
        c.collision = in.read<std::uint8_t>();
        c.cell_flags = in.read<std::uint8_t>();
        c.back_layers = in.read<std::uint8_t>();
        check(in, check_back_layers(c.back_layers));
    }
    return f;
}

std::string write_tile_map_file(const tile_map_file& f) {
    require(static_cast<std::int64_t>(f.tile_set.size()) <= int32_max, "The name is too long");
    require(check_map_size(f.width, f.height));
    // The file stores no cell count. The reader derives it from the two sides, so a mismatch would
    // shift or cut off the data.
    require(static_cast<std::int64_t>(f.cells.size()) == std::int64_t{f.width} * f.height,
            "The cells do not fill the map");
    std::ostringstream out;
    write_i32(out, f.version);
    write_string(out, f.tile_set);
    write_i32(out, f.width);
    write_i32(out, f.height);
    for (const map_cell& c : f.cells) {
        require(check_back_layers(c.back_layers));
        for (const std::uint16_t layer : c.layers)
            write_u16(out, layer);
        write_u8(out, c.map_code);
        write_u8(out, c.collision);
        write_u8(out, c.cell_flags);
        write_u8(out, c.back_layers);
    }
    return std::move(out).str();
}

}  // namespace tarvine::corvel
