/*
 * Both functions resolve the name through one lookup that returns a pointer to the game's own
 * counter, so reads and writes reach the same number.
 */
#include "game/world/heroine/heroine_points.hpp"

#include <algorithm>

#include "game/world/entities/game.hpp"

namespace tarvine::corvel {

namespace {

std::int32_t* heroine_points_of(const qstring& name) {
    static const qstring hp("hp");
    static const qstring mp("mp");
    player_points& points = the_game().points();
    if (name == hp)
        return &points.hp;
    if (name == mp)
        return &points.mp;
    return nullptr;
}

}  // namespace

std::optional<value> heroine_points_member(const qstring& name) {
    if (const std::int32_t* points = heroine_points_of(name))
        return value(*points);
    return std::nullopt;
}

bool set_heroine_points_member(const qstring& name, const value& v) {
    std::int32_t* points = heroine_points_of(name);
    // Leaves v unconverted and tells the caller to try its own attributes instead.
    if (!points)
        return false;
    *points = std::max(v.to_int(), 0);
    return true;
}

}  // namespace tarvine::corvel
