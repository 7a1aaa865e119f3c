#pragma once

// The game's reference to a sprite: a tile-set name, the number of one tile in it and a draw-flag
// word (tile_draw_flags.hpp) added to every draw. The tile is looked up in the game's tile-set
// cache on first use, and again at the first use after the cache was cleared, and shared by the
// copies made afterwards: an appearance kept for the whole run (a picture every draw of a kind
// shows) follows the cache, and holds no set past the SDL instance that drew it. Saved games keep
// the name and the number only. Main thread only.

#include <cstdint>
#include <memory>
#include <string>

namespace tarvine::corvel {

class Tile;
class deserializer;
class serializer;
class token_stream;

class appearance {
public:
    appearance() = default;
    // Marks at the end of the name change the flags, last first: "!" half opacity, "-" mirror
    // horizontally (toggled), "+" mirror vertically (toggled), "*" colour mode OR 5 (a black
    // silhouette from mode 0). Marks elsewhere belong to the name.
    appearance(std::string name, std::int32_t tile, std::int32_t flags);

    // A tile-set word, marks ("!", "-", "+", "*", and "[" word "]": "additive" and "mono"
    // set those flags, other words nothing) and an integer literal. The stream's parse errors
    // pass through. A "-" before the number is always the mirror mark.
    static appearance parse(token_stream& tokens);

    const std::string& tileset_name() const { return tileset_name_; }
    std::int32_t tile() const { return tile_; }
    std::int32_t flags() const { return flags_; }

    // The tile, resolved through load_tileset on first use and after each clearing of the cache.
    // A number the set lacks raises TileSet::get_tile's std::out_of_range, now and at each later
    // use.
    const Tile& get_tile() const;
    // The same sprite with other flags, sharing the resolved tile: for a caller that computes
    // the whole flag word of a draw itself, since draws OR the appearance's own flags in.
    appearance with_flags(std::int32_t flags) const;

    // Draw the tile with flags `extra` OR the appearance's own; the whole-tile forms are tile
    // width × tile height.
    void draw(std::int32_t x, std::int32_t y, std::int32_t frame, std::int32_t extra,
              std::uint32_t opacity = 255) const;
    void draw_subpixel(std::int32_t x, std::int32_t y, std::int32_t frame, std::int32_t extra,
                       std::uint32_t opacity = 255) const;
    void draw_part(std::int32_t x, std::int32_t y, std::int32_t frame, std::int32_t extra,
                   std::int32_t sx, std::int32_t sy, std::int32_t sw, std::int32_t sh,
                   std::uint32_t opacity = 255) const;
    void draw_subpixel_part(std::int32_t x, std::int32_t y, std::int32_t frame, std::int32_t extra,
                            std::int32_t sx, std::int32_t sy, std::int32_t sw, std::int32_t sh,
                            std::uint32_t opacity = 255) const;

    // The name as a string, then the tile as an integer; the flags are not saved.
    void serialize(serializer& out) const;
    // Reads the name and the tile; the flags stay. The resolved tile stays only while name and
    // number are what they were.
    void deserialize(deserializer& in);

private:
    std::string tileset_name_;
    std::int32_t tile_ = 0;
    std::int32_t flags_ = 0;
    mutable std::shared_ptr<const Tile> cached_tile_;
    // tile_cache_clearings() when cached_tile_ was resolved.
    mutable std::uint64_t cached_clearings_ = 0;
};

}  // namespace tarvine::corvel
