/*
 * Packs the images of a tile set into one atlas bitmap and draws tiles and single images out of
 * it. The Tile drawing methods end in Tile::draw_subpixel_part, which picks the frame's word and
 * hands its image number and flags to the set. The set's own drawing methods end in
 * draw_image_subpixel_part, the one place that locates the image in the atlas and blits it.
 * Whole-pixel variants only convert to 24.8 on the way. Each Tile points back to its set without
 * owning it, so a set must stay at its address while its tiles are in use.
 */
#include "game/gfx/tile_set.hpp"

#include <algorithm>
#include <stdexcept>

#include "game/gfx/draw.hpp"
#include "game/gfx/tile_draw_flags.hpp"
#include "game/gfx/tile_files.hpp"
#include "tarvine/core/format.hpp"
#include "tarvine/core/log.hpp"
#include "tarvine/glimmora/bitmap.hpp"

namespace tarvine::corvel {

using display::to_subpixel;

Tile::Tile(const TileSet& set, std::vector<std::uint16_t> frames, std::uint8_t attribute)
    : set_(&set), frames_(std::move(frames)), attribute_(attribute) {}

std::uint16_t Tile::frame_word(std::int32_t frame) const {
    if (frames_.empty())
        return 0;
    // The frame counter may run on without end, and the unsigned cast keeps a negative one within
    // the vector. With 4 frames, frame 5 gives index 1, and -1 becomes 4294967295 and gives index
    // 3.
    return frames_[static_cast<std::uint32_t>(frame) % frames_.size()];
}

void Tile::draw_subpixel_part(std::int32_t x, std::int32_t y, std::int32_t frame,
                              std::int32_t flags, std::int32_t sx, std::int32_t sy, std::int32_t sw,
                              std::int32_t sh, std::uint32_t opacity) const {
    const std::uint16_t word = frame_word(frame);
    // A quick exit for tiles without frames and for blank frames. A word with only mirror or
    // rotate bits goes on, and the set drops it because its image is 0.
    if (word == 0)
        return;
    set_->draw_image_subpixel_part(x, y, word & tile_word_image, combine_tile_flags(flags, word),
                                   sx, sy, sw, sh, opacity);
}

void Tile::draw_part(std::int32_t x, std::int32_t y, std::int32_t frame, std::int32_t flags,
                     std::int32_t sx, std::int32_t sy, std::int32_t sw, std::int32_t sh,
                     std::uint32_t opacity) const {
    draw_subpixel_part(to_subpixel(x), to_subpixel(y), frame, flags, to_subpixel(sx),
                       to_subpixel(sy), to_subpixel(sw), to_subpixel(sh), opacity);
}

void Tile::draw_subpixel(std::int32_t x, std::int32_t y, std::int32_t frame, std::int32_t flags,
                         std::uint32_t opacity) const {
    draw_subpixel_part(x, y, frame, flags, 0, 0, to_subpixel(set_->tile_width()),
                       to_subpixel(set_->tile_height()), opacity);
}

void Tile::draw(std::int32_t x, std::int32_t y, std::int32_t frame, std::int32_t flags,
                std::uint32_t opacity) const {
    draw_subpixel(to_subpixel(x), to_subpixel(y), frame, flags, opacity);
}

std::uint32_t Tile::pixel_opacity(std::int32_t x, std::int32_t y, std::int32_t frame) const {
    // Looks at the image as stored: the mask drops the word's mirror and rotate bits, so x and y
    // are not turned with the picture. An empty frame gives image 0, for which the set returns 0.
    return set_->pixel_opacity(frame_word(frame) & tile_word_image, x, y);
}

// Creates an empty bitmap at once, so that atlas_ can be dereferenced even in a set without
// images.
TileSet::TileSet(std::string name)
    : name_(std::move(name)), atlas_(std::make_unique<glimmora::bitmap>()) {}

TileSet::TileSet(const tileset_file& file, std::string name) : TileSet(std::move(name)) {
    tile_width_ = file.tile_width;
    tile_height_ = file.tile_height;
    const std::int64_t count = file.image_count();
    const atlas_layout layout = layout_atlas(count);
    // Without images the layout has 0 rows, so the empty bitmap of the other constructor is kept.
    if (count > 0)
        *atlas_ = glimmora::bitmap(layout.columns * tile_width_, layout.rows * tile_height_);
    images_.reserve(static_cast<std::size_t>(count));
    const std::uint32_t* in = file.pixels.data();
    for (std::int64_t i = 0; i < count; ++i) {
        // Images fill the atlas row by row. With 4 columns and tiles of 32 × 32, index 6 falls in
        // column 2 of row 1, at (64, 32). x1 and y1 lie just past the image, here (96, 64).
        const std::int32_t x0 = static_cast<std::int32_t>(i % layout.columns) * tile_width_;
        const std::int32_t y0 = static_cast<std::int32_t>(i / layout.columns) * tile_height_;
        images_.push_back({x0, y0, x0 + tile_width_, y0 + tile_height_});
        for (std::int32_t y = 0; y < tile_height_; ++y) {
            // Copied line by line, since a line of the atlas spans several images while the input
            // holds each image in one piece. `in` moves on by one line each time and so ends at
            // the start of the next image.
            std::uint32_t* out = atlas_->row(y0 + y) + x0;
            if (file.version >= 1)
                std::copy_n(in, tile_width_, out);
            else
                std::transform(in, in + tile_width_, out, pixel_from_version0);
            in += tile_width_;
        }
    }
    // Slots are indexed by tile number, not by file position. Numbers the file leaves out stay
    // null, which find_tile passes on to its callers.
    tiles_.resize(file.tiles.size());
    for (const tileset_file::tile& t : file.tiles) {
        // A number past the end enlarges the table: a file of 3 tiles, one of them numbered 10,
        // ends with 11 slots.
        if (t.number >= tiles_.size())
            tiles_.resize(std::size_t{t.number} + 1);
        tiles_[t.number] = std::make_unique<Tile>(*this, t.frames, t.attribute);
    }
}

// Defined here, where glimmora::bitmap is complete, as destroying a std::unique_ptr to it
// requires.
TileSet::~TileSet() = default;

// Null means either a number outside the table or a slot without a tile. Use it where a gap is
// expected; get_tile throws instead.
const Tile* TileSet::find_tile(std::int32_t number) const {
    if (number < 0 || number >= tile_slots())
        return nullptr;
    return tiles_[static_cast<std::size_t>(number)].get();
}

std::shared_ptr<const Tile> TileSet::get_tile(std::int32_t number) const {
    if (const Tile* tile = find_tile(number))
        return std::shared_ptr<const Tile>(shared_from_this(), tile);
    const char* format = number < 0 || number >= tile_slots()
                             ? "Attempted to access out-of-bounds tile: %s:%d"
                             : "Attempted to access missing tile: %s:%d";
    // Each number is logged once per set, so a request repeated every frame does not flood the
    // log. The exception is still thrown each time.
    if (reported_.insert(number).second)
        log_message(4, format, name_, number);
    throw std::out_of_range(format_string(format, name_, number));
}

void TileSet::draw_image_subpixel_part(std::int32_t x, std::int32_t y, std::int32_t image,
                                       std::int32_t flags, std::int32_t sx, std::int32_t sy,
                                       std::int32_t sw, std::int32_t sh,
                                       std::uint32_t opacity) const {
    if (image < 1 || image > image_count())
        return;
    // Merged before anything tests the flags, so that the position in the atlas, the blit and the
    // colours all follow the same set.
    flags |= get_global_draw_flags();
    // The blit mirrors and turns the whole atlas: find the image where it lands there.
    const atlas_rect& r = images_[static_cast<std::size_t>(image - 1)];
    const glimmora::point size = atlas_->size();
    std::int64_t x0 = r.x0, y0 = r.y0;
    // In an atlas 128 pixels wide, an image from 32 to 64 has its left edge at 128 - 64 = 64 once
    // mirrored.
    if (flags & tile_mirror_x)
        x0 = size.x - r.x1;
    const bool exchanged = flags & tile_exchange_axes;
    // The vertical flip applies when exactly one of the two flags is set; together they cancel
    // out. It has to be worked out before the swap, while y0 still refers to the height of the
    // upright atlas. In an atlas of 128 × 96, the image (32, 0) to (64, 32) with only the axes
    // exchanged gets y0 = 96 - 32 = 64 and lands at (64, 32).
    if (static_cast<bool>(flags & tile_mirror_y) != exchanged)
        y0 = size.y - r.y1;
    if (exchanged)
        std::swap(x0, y0);
    const colour_steps colours = colour_transform(flags);
    // x0 and y0 are whole pixels and sx and sy are 24.8, so only the former are scaled: x0 = 64
    // with sx = 128 gives 16512, half a pixel into the image.
    display::draw_bitmap_subpixel_part(*atlas_, x, y, static_cast<std::int32_t>(x0 * 256 + sx),
                                       static_cast<std::int32_t>(y0 * 256 + sy), sw, sh,
                                       blit_flags(flags), scaled_opacity(opacity, flags),
                                       colours.multiply, colours.tint, colours.add);
}

void TileSet::draw_image_part(std::int32_t x, std::int32_t y, std::int32_t image,
                              std::int32_t flags, std::int32_t sx, std::int32_t sy, std::int32_t sw,
                              std::int32_t sh, std::uint32_t opacity) const {
    draw_image_subpixel_part(to_subpixel(x), to_subpixel(y), image, flags, to_subpixel(sx),
                             to_subpixel(sy), to_subpixel(sw), to_subpixel(sh), opacity);
}

void TileSet::draw_image_subpixel(std::int32_t x, std::int32_t y, std::int32_t image,
                                  std::int32_t flags, std::uint32_t opacity) const {
    std::int32_t w = tile_width_, h = tile_height_;
    // A turned image covers the exchanged size: 16 × 32 becomes 32 × 16. The global flags count as
    // well, because draw_image_subpixel_part adds them later.
    if ((flags | get_global_draw_flags()) & tile_exchange_axes)
        std::swap(w, h);
    draw_image_subpixel_part(x, y, image, flags, 0, 0, to_subpixel(w), to_subpixel(h), opacity);
}

void TileSet::draw_image(std::int32_t x, std::int32_t y, std::int32_t image, std::int32_t flags,
                         std::uint32_t opacity) const {
    draw_image_subpixel(to_subpixel(x), to_subpixel(y), image, flags, opacity);
}

std::uint32_t TileSet::pixel_opacity(std::int32_t image, std::int32_t x, std::int32_t y) const {
    // x and y are relative to the image's own corner. Without these bounds, a position outside the
    // image would read a neighbour in the atlas.
    if (image < 1 || image > image_count() || x < 0 || y < 0 || x >= tile_width_ ||
        y >= tile_height_)
        return 0;
    const atlas_rect& r = images_[static_cast<std::size_t>(image - 1)];
    return ~(atlas().pixel({r.x0 + x, r.y0 + y}) >> 24);
}

}  // namespace tarvine::corvel
