#pragma once

// The blocking geometry around one mover, handed out one segment at a time: the faces of the
// primary map's cells (collision cells are 32 × 32 pixels, 256 fine units, whatever the tile
// set's image size), the map's edges for a mover that may not leave it, and the faces of the
// entities that block it. Nothing is stored: movement asks this many times per tick.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <vector>

#include "game/gfx/tile_map.hpp"
#include "game/level/level.hpp"
#include "game/world/entities/directions.hpp"
#include "game/world/entities/entity.hpp"
#include "game/world/entities/game.hpp"

namespace tarvine::corvel {

// The bits of a cell's collision byte, each a face that blocks movement into the cell.
namespace collision_bit {
inline constexpr std::uint32_t top = 0x01;
inline constexpr std::uint32_t left = 0x02;
inline constexpr std::uint32_t bottom = 0x04;
inline constexpr std::uint32_t right = 0x08;
inline constexpr std::uint32_t sides = 0x0F;
// "/" with the lower-right half solid: its face looks up and left.
inline constexpr std::uint32_t rising_upper = 0x10;
// "\" with the lower-left half solid: its face looks up and right.
inline constexpr std::uint32_t falling_upper = 0x20;
// "\" with the upper-right half solid: its face looks down and left.
inline constexpr std::uint32_t falling_lower = 0x40;
// "/" with the upper-left half solid: its face looks down and right.
inline constexpr std::uint32_t rising_lower = 0x80;
}  // namespace collision_bit

// Cell flags that change what blocks.
inline constexpr std::uint32_t water_cell_flag = 0x01;
inline constexpr std::uint32_t crawler_stop_cell_flag = 0x08;

// A straight or 45-degree piece of blocking geometry: the points (x + t·dx, y + t·dy) for
// 0 <= t <= length, in fine units; a diagonal of length 256 spans 256 on each axis.
struct collision_segment {
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::int32_t dir = 0;
    std::int64_t length = 0;

    std::int64_t end_x() const noexcept { return x + length * direction_dx[dir]; }
    std::int64_t end_y() const noexcept { return y + length * direction_dy[dir]; }
};

// [x0, x1) × [y0, y1) in fine units. 64 bits, so that a wanted distance near the 32-bit limit
// added to a box edge cannot overflow.
struct fine_rect {
    std::int64_t x0 = 0;
    std::int64_t y0 = 0;
    std::int64_t x1 = 0;
    std::int64_t y1 = 0;

    bool empty() const noexcept { return x1 <= x0 || y1 <= y0; }
};

// Calls visit(segment); true when it answers true, which stops the scan.
template <typename Visit>
bool collision_scan_visit(Visit& visit, const collision_segment& s) {
    if constexpr (std::is_same_v<decltype(visit(s)), bool>)
        return visit(s);
    else {
        visit(s);
        return false;
    }
}

// Each scan below hands its segments to visit(collision_segment); a visit that answers true (an
// existence test that found what it looks for) stops the scan, which then answers true.
class collision_scan {
public:
    // `dir` is the way the mover looks: it picks the map edges and entity faces it can run into
    // and whether a ceiling crawler's stop cells block.
    collision_scan(const entity& mover, std::int32_t dir);

    // Without a primary map there is nothing to move in.
    bool has_map() const noexcept { return map_ != nullptr; }

    // The faces of `bits` of every cell of the map under `area`; the range is clamped to the map,
    // never wrapped, so cells beyond its edges are never read.
    template <typename Visit>
    bool cells(const fine_rect& area, std::uint32_t bits, Visit&& visit) const {
        if (!map_)
            return false;
        const std::int64_t c0 = area.x0 >= 256 ? area.x0 >> 8 : 0;
        const std::int64_t r0 = area.y0 >= 256 ? area.y0 >> 8 : 0;
        const std::int64_t c1 = std::min<std::int64_t>((area.x1 + 255) / 256, map_->width());
        const std::int64_t r1 = std::min<std::int64_t>((area.y1 + 255) / 256, map_->height());
        const std::vector<map_cell>& grid = map_->cells();
        for (std::int64_t r = r0; r < r1; ++r)
            for (std::int64_t c = c0; c < c1; ++c) {
                const map_cell& cell = grid[static_cast<std::size_t>(r * map_->width() + c)];
                const std::uint32_t faces = blocking_bits(cell) & bits;
                for (std::uint32_t bit = 0; bit < 8; ++bit)
                    if ((faces & (1u << bit)) && collision_scan_visit(visit, cell_face(c, r, bit)))
                        return true;
            }
        return false;
    }

    // The map's edges the mover runs into past `area`, when it may not leave the map and the
    // level does not wrap on that axis.
    template <typename Visit>
    bool edges(const fine_rect& area, Visit&& visit) const {
        if (!map_ || mover_.can_leave())
            return false;
        const std::int64_t width = std::int64_t{8} * map_->pixel_width();
        const std::int64_t height = std::int64_t{8} * map_->pixel_height();
        const std::int32_t dx = direction_dx[dir_], dy = direction_dy[dir_];
        if (!wrap_h_) {
            if (dx < 0 && area.x0 < 0 &&
                collision_scan_visit(visit, {0, area.y1, 0, area.y1 - area.y0}))
                return true;
            if (dx > 0 && area.x1 > width &&
                collision_scan_visit(visit, {width, area.y0, 4, area.y1 - area.y0}))
                return true;
        }
        if (!wrap_v_) {
            if (dy < 0 && area.y0 < 0 &&
                collision_scan_visit(visit, {area.x0, 0, 2, area.x1 - area.x0}))
                return true;
            if (dy > 0 && area.y1 > height &&
                collision_scan_visit(visit, {area.x1, height, 6, area.x1 - area.x0}))
                return true;
        }
        return false;
    }

    // The faces, toward the mover, of the objects in `area` that block it: every one when the
    // mover is solid, else the solid ones, which are all the index is asked for. Their own cut
    // corners do not count. Visited where they are filed, neither collected nor put in order.
    template <typename Visit>
    bool entities(const fine_rect& area, Visit&& visit) const {
        const std::int32_t dx = direction_dx[dir_], dy = direction_dy[dir_];
        const box_filter blocking{mover_solid_ ? 0 : box_role::blocker};
        return the_game().visit_objects_in_box(
            clamp_corner(area.x0), clamp_corner(area.y0), clamp_corner(area.x1),
            clamp_corner(area.y1), blocking, [&](const entity& other) {
                if (&other == &mover_ || !(mover_solid_ || other.is_solid()))
                    return false;
                const entity::fine_bounds k = other.bounds_fine();
                const std::int64_t l = k.left, t = k.top, r = k.right, b = k.bottom;
                return (dy < 0 && collision_scan_visit(visit, {l, b, 2, r - l})) ||
                       (dy > 0 && collision_scan_visit(visit, {r, t, 6, r - l})) ||
                       (dx > 0 && collision_scan_visit(visit, {l, t, 4, b - t})) ||
                       (dx < 0 && collision_scan_visit(visit, {r, b, 0, b - t}));
            });
    }

    template <typename Visit>
    bool edges_and_entities(const fine_rect& area, Visit&& visit) const {
        return edges(area, visit) || entities(area, visit);
    }

private:
    std::uint32_t blocking_bits(const map_cell& cell) const noexcept {
        std::uint32_t bits = cell.collision;
        if (crawling_up_ && (cell.cell_flags & crawler_stop_cell_flag))
            bits |= collision_bit::bottom;
        // An underwater mover cannot leave the water.
        if (underwater_ && !(cell.cell_flags & water_cell_flag))
            bits |= collision_bit::sides;
        return bits;
    }
    static collision_segment cell_face(std::int64_t column, std::int64_t row, std::uint32_t bit);
    // The query takes 32-bit corners; a rectangle stretched past them by a huge wanted distance
    // is cut to the range, where no entity lies anyway.
    static std::int32_t clamp_corner(std::int64_t v) noexcept {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(
            v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
    }

    const entity& mover_;
    std::int32_t dir_;
    const TileMap* map_;
    bool wrap_h_ = false;
    bool wrap_v_ = false;
    bool mover_solid_;
    bool crawling_up_;
    bool underwater_;
};

}  // namespace tarvine::corvel
