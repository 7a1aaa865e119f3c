#include "game/world/entities/collision_scan.hpp"

#include <algorithm>
#include <limits>

namespace tarvine::corvel {

collision_scan::collision_scan(const entity& mover, std::int32_t dir)
    : mover_(mover),
      dir_(dir),
      map_(the_game().primary_map()),
      mover_solid_(mover.is_solid()),
      crawling_up_(mover.is_ceiling_crawler() && (dir == 0 || dir == 1 || dir == 7)),
      underwater_(mover.is_underwater()) {
    if (const auto& level = the_game().get_current_level()) {
        wrap_h_ = (level->flags() & Level::wrap_h) != 0;
        wrap_v_ = (level->flags() & Level::wrap_v) != 0;
    }
}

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

std::vector<entity_ref> collision_scan::objects_in(const fine_rect& area) const {
    // The query takes 32-bit corners; a rectangle stretched past them by a huge wanted distance
    // is cut to the range, where no entity lies anyway.
    const auto clamp = [](std::int64_t v) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(
            v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
    };
    return the_game().get_objects_in_box(clamp(area.x0), clamp(area.y0), clamp(area.x1),
                                         clamp(area.y1));
}

}  // namespace tarvine::corvel
