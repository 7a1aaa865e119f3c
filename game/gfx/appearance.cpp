/*
 * Turns a sprite reference, taken from code, script tokens or a saved game, into draw calls on a
 * shared tile. Marks are folded into the flag word when the reference is made or parsed. The draw
 * forms all go through get_tile(), which looks the tile up late and keeps it until the cache is
 * cleared or deserialize() brings another name or number.
 */
#include "game/gfx/appearance.hpp"

#include "game/gfx/tile_cache.hpp"
#include "game/gfx/tile_draw_flags.hpp"
#include "game/gfx/tile_set.hpp"
#include "game/script/serialization/deserializer.hpp"
#include "game/script/serialization/serializer.hpp"
#include "game/script/token_stream.hpp"

namespace tarvine::corvel {

namespace {

// The effect of one mark on the flags; false for a character that is no mark.
bool apply_mark(char mark, std::int32_t& flags) {
    switch (mark) {
        case '!':
            flags |= tile_half_opacity;
            return true;
        case '-':
            // Toggles, so two of these cancel out, while a second "!" or "*" changes nothing.
            flags ^= tile_mirror_x;
            return true;
        case '+':
            flags ^= tile_mirror_y;
            return true;
        case '*':
            flags |= 0x5;
            return true;
        default:
            return false;
    }
}

}  // namespace

appearance::appearance(std::string name, std::int32_t tile, std::int32_t flags)
    : tileset_name_(std::move(name)), tile_(tile), flags_(flags) {
    // Works on top of the flags passed in: "a-b-!" takes "!", then "-", and leaves "a-b". A name
    // of marks alone ends up empty.
    while (!tileset_name_.empty() && apply_mark(tileset_name_.back(), flags_))
        tileset_name_.pop_back();
}

appearance appearance::parse(token_stream& tokens) {
    appearance result;
    result.tileset_name_ = tokens.expect_word();
    // Marks and bracket words may come mixed in any order; the first token that is neither ends
    // the loop and must be the number.
    for (;;) {
        if (tokens.peek_symbol("[")) {
            tokens.advance();
            const std::string word = tokens.expect_word();
            tokens.expect_symbol("]");
            if (word == "additive")
                result.flags_ |= tile_additive;
            else if (word == "mono")
                result.flags_ |= tile_monochrome;
            continue;
        }
        bool marked = false;
        for (const char mark : {'!', '-', '+', '*'})
            if (tokens.peek_symbol(std::string_view(&mark, 1))) {
                apply_mark(mark, result.flags_);
                tokens.advance();
                marked = true;
                break;
            }
        if (!marked)
            break;
    }
    result.tile_ = tokens.parse_int();
    return result;
}

const Tile& appearance::get_tile() const {
    // Read before the load, so a clearing during it leaves the older count stored and the next
    // call resolves again. If the load throws, neither member changes and the next call retries.
    const std::uint64_t clearings = tile_cache_clearings();
    if (!cached_tile_ || cached_clearings_ != clearings) {
        cached_tile_ = load_tileset(tileset_name_)->get_tile(tile_);
        cached_clearings_ = clearings;
    }
    return *cached_tile_;
}

appearance appearance::with_flags(std::int32_t flags) const {
    appearance copy = *this;
    // Replaces the flags where the draws would OR them. A tile not yet resolved here is looked up
    // by the copy itself.
    copy.flags_ = flags;
    return copy;
}

void appearance::draw(std::int32_t x, std::int32_t y, std::int32_t frame, std::int32_t extra,
                      std::uint32_t opacity) const {
    // Joined by OR, so mirroring in both words stays mirrored and does not cancel as two marks do.
    get_tile().draw(x, y, frame, extra | flags_, opacity);
}

void appearance::draw_subpixel(std::int32_t x, std::int32_t y, std::int32_t frame,
                               std::int32_t extra, std::uint32_t opacity) const {
    get_tile().draw_subpixel(x, y, frame, extra | flags_, opacity);
}

void appearance::draw_part(std::int32_t x, std::int32_t y, std::int32_t frame, std::int32_t extra,
                           std::int32_t sx, std::int32_t sy, std::int32_t sw, std::int32_t sh,
                           std::uint32_t opacity) const {
    get_tile().draw_part(x, y, frame, extra | flags_, sx, sy, sw, sh, opacity);
}

void appearance::draw_subpixel_part(std::int32_t x, std::int32_t y, std::int32_t frame,
                                    std::int32_t extra, std::int32_t sx, std::int32_t sy,
                                    std::int32_t sw, std::int32_t sh, std::uint32_t opacity) const {
    get_tile().draw_subpixel_part(x, y, frame, extra | flags_, sx, sy, sw, sh, opacity);
}

void appearance::serialize(serializer& out) const {
    out.write_string(tileset_name_).write_int(tile_);
}

void appearance::deserialize(deserializer& in) {
    // Read into locals first: the old name and number are needed for the comparison below, and
    // stay in place if a read raises.
    std::string name;
    std::int32_t tile = 0;
    in.read_string(name).read_int(tile);
    in.charge(deserializer::string_bytes(name.size()));
    if (name != tileset_name_ || tile != tile_)
        cached_tile_.reset();
    tileset_name_ = std::move(name);
    tile_ = tile;
}

}  // namespace tarvine::corvel
