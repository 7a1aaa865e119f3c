/*
 * Gathers what a scan needs to know about its mover, level and map once, when it is built, and
 * turns a cell's collision bits into segments for the header's templates.
 */
#include "game/world/entities/collision_scan.hpp"

namespace tarvine::corvel {

collision_scan::collision_scan(const entity& mover, std::int32_t dir)
    : mover_(mover),
      dir_(dir),
      map_(the_game().primary_map()),
      mover_solid_(mover.is_solid()),
      crawling_up_(mover.is_ceiling_crawler() && (dir == 0 || dir == 1 || dir == 7)),
      underwater_(mover.is_underwater()) {
    // With no current level both wrap flags keep their false initialisers, so the map edges count
    // as blocking.
    if (const auto& level = the_game().get_current_level()) {
        wrap_h_ = (level->flags() & Level::wrap_h) != 0;
        wrap_v_ = (level->flags() & Level::wrap_v) != 0;
    }
}

// Faces run so that the solid side lies to the left of the segment's direction. Column 2, row 1,
// bit 0 gives (768, 256) heading left for 256, ending at (512, 256) with the solid cell below.
collision_segment collision_scan::cell_face(std::int64_t column, std::int64_t row,
                                            std::uint32_t bit) {
    const std::int64_t l = column * 256, t = row * 256, r = l + 256, b = t + 256;
    switch (bit) {
        case 0:
            return {r, t, 6, 256};
        case 1:
            return {l, t, 4, 256};
        case 2:
            return {l, b, 2, 256};
        case 3:
            return {r, b, 0, 256};
        case 4:
            return {r, t, 5, 256};
        case 5:
            return {r, b, 7, 256};
        case 6:
            return {l, t, 3, 256};
        default:
            return {l, b, 1, 256};
    }
}

}  // namespace tarvine::corvel
