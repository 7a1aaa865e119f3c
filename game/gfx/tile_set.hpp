#pragma once

// A tile set: equal-sized images packed into one atlas picture, so that every tile of a set
// draws from one texture, and a numbered list of tiles, each a short animation of images that
// may be mirrored or rotated (tile words, tile_files.hpp). Draws go to the game canvas through
// display::draw_bitmap_subpixel_part with a draw-flag word (tile_draw_flags.hpp).
//
// Positions are whole pixels or 24.8 fixed point (the _subpixel forms); opacity is 0..255 (its
// low 8 bits). Sets never change once built. Main thread only.

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace tarvine::glimmora {
class bitmap;
}

namespace tarvine::corvel {

struct tileset_file;
class TileSet;

class Tile {
public:
    Tile(const TileSet& set, std::vector<std::uint16_t> frames, std::uint8_t attribute);

    const TileSet& tile_set() const { return *set_; }
    const std::vector<std::uint16_t>& frames() const { return frames_; }
    std::int32_t frame_count() const { return static_cast<std::int32_t>(frames_.size()); }
    // Stored with the tile; nothing in the game reads it.
    std::uint8_t attribute() const { return attribute_; }
    // The word of an animation frame: the frame number is taken unsigned, modulo the frame
    // count. A tile without frames gives 0, which draws nothing.
    std::uint16_t frame_word(std::int32_t frame) const;

    // The part (sx, sy, sw, sh) of the frame's image at (x, y); all in 24.8.
    void draw_subpixel_part(std::int32_t x, std::int32_t y, std::int32_t frame, std::int32_t flags,
                            std::int32_t sx, std::int32_t sy, std::int32_t sw, std::int32_t sh,
                            std::uint32_t opacity = 255) const;
    void draw_part(std::int32_t x, std::int32_t y, std::int32_t frame, std::int32_t flags,
                   std::int32_t sx, std::int32_t sy, std::int32_t sw, std::int32_t sh,
                   std::uint32_t opacity = 255) const;
    // The whole tile: a part of tile width × tile height, also for a rotated frame.
    void draw_subpixel(std::int32_t x, std::int32_t y, std::int32_t frame, std::int32_t flags,
                       std::uint32_t opacity = 255) const;
    void draw(std::int32_t x, std::int32_t y, std::int32_t frame, std::int32_t flags,
              std::uint32_t opacity = 255) const;

    // 255 - the transparency of pixel (x, y) of the frame's image (unmirrored), with the upper
    // 24 bits set; 0 outside the tile or for a frame without image. Bit 7 means opaque enough.
    std::uint32_t pixel_opacity(std::int32_t x, std::int32_t y, std::int32_t frame) const;

private:
    const TileSet* set_;
    std::vector<std::uint16_t> frames_;
    std::uint8_t attribute_;
};

// An image's place in the atlas, maximum edges excluded.
struct atlas_rect {
    std::int32_t x0, y0, x1, y1;
    bool operator==(const atlas_rect&) const = default;
};

class TileSet : public std::enable_shared_from_this<TileSet> {
public:
    // The empty set of a missing or damaged file: tile size 0 × 0, no images, no tiles.
    explicit TileSet(std::string name);
    // Lays the file's images out in the atlas and makes its tiles; the record must be one the
    // reader accepts (read_tileset_file).
    TileSet(const tileset_file& file, std::string name);
    ~TileSet();
    TileSet(const TileSet&) = delete;
    TileSet& operator=(const TileSet&) = delete;

    const std::string& name() const { return name_; }
    std::int32_t tile_width() const { return tile_width_; }
    std::int32_t tile_height() const { return tile_height_; }
    std::int32_t image_count() const { return static_cast<std::int32_t>(images_.size()); }
    // Indexed by image number - 1.
    const std::vector<atlas_rect>& images() const { return images_; }
    const glimmora::bitmap& atlas() const { return *atlas_; }
    // Slots by tile number; an empty slot holds null.
    std::int32_t tile_slots() const { return static_cast<std::int32_t>(tiles_.size()); }
    const Tile* find_tile(std::int32_t number) const;

    // The tile of that number, which keeps the set alive. A number past the slots (a negative
    // one too) or an empty slot raises std::out_of_range; each (set, number) is logged at error
    // level the first time only, as draws ask again every frame. The set must be held by a
    // shared pointer.
    std::shared_ptr<const Tile> get_tile(std::int32_t number) const;

    // The part of image `image` (from 1); nothing for a number outside 1..image_count().
    void draw_image_subpixel_part(std::int32_t x, std::int32_t y, std::int32_t image,
                                  std::int32_t flags, std::int32_t sx, std::int32_t sy,
                                  std::int32_t sw, std::int32_t sh,
                                  std::uint32_t opacity = 255) const;
    void draw_image_part(std::int32_t x, std::int32_t y, std::int32_t image, std::int32_t flags,
                         std::int32_t sx, std::int32_t sy, std::int32_t sw, std::int32_t sh,
                         std::uint32_t opacity = 255) const;
    // The whole image; its sides are exchanged under bit 8 of the flags.
    void draw_image_subpixel(std::int32_t x, std::int32_t y, std::int32_t image, std::int32_t flags,
                             std::uint32_t opacity = 255) const;
    void draw_image(std::int32_t x, std::int32_t y, std::int32_t image, std::int32_t flags,
                    std::uint32_t opacity = 255) const;

    // As Tile::pixel_opacity, for an image number; 0 outside 1..image_count().
    std::uint32_t pixel_opacity(std::int32_t image, std::int32_t x, std::int32_t y) const;

private:
    std::string name_;
    std::int32_t tile_width_ = 0;
    std::int32_t tile_height_ = 0;
    std::vector<atlas_rect> images_;
    std::unique_ptr<glimmora::bitmap> atlas_;
    std::vector<std::unique_ptr<Tile>> tiles_;
    mutable std::set<std::int32_t> reported_;  // numbers get_tile has logged
};

}  // namespace tarvine::corvel
