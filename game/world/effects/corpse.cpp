/*
 * Moves a body under simple physics and draws it with one sprite. Each update handles the sideways
 * speed first, then adjusts the vertical speed for water or air, and last tries to move down, slip
 * diagonally or stop. The box comes from the sprite's tile set, looked up when first needed and
 * then kept.
 */
#include "game/world/effects/corpse.hpp"

#include <exception>

#include "game/gfx/tile_set.hpp"
#include "game/script/serialization/deserializer.hpp"
#include "game/script/serialization/serializer.hpp"
#include "game/world/entities/game.hpp"
#include "game/world/entities/speed_step.hpp"

namespace tarvine::corvel {
namespace {

constexpr std::int32_t corpse_go_right = 2;
constexpr std::int32_t go_down_right = 3;
constexpr std::int32_t corpse_go_down = 4;
constexpr std::int32_t go_down_left = 5;

}  // namespace

Corpse::Corpse(std::int32_t x, std::int32_t y, std::int32_t dx, std::int32_t dy,
               corvel::appearance picture, std::int32_t flag_id)
    : entity(x, y, flag_id), appearance_(std::move(picture)), dx_(dx), dy_(dy) {}

Corpse::Corpse(deserializer& in) : entity(in) {
    in.read_int(dx_).read_int(dy_);
    appearance_.deserialize(in);
}

void Corpse::serialize(serializer& out) const {
    entity::serialize(out);
    out.write_int(dx_).write_int(dy_);
    appearance_.serialize(out);
}

void Corpse::draw_subpixel(const draw_context& context, std::int32_t x, std::int32_t y) {
    context.draw(appearance_, x, y, context.frame, 0, 255);
}

void Corpse::update() {
    // A negative step moves left. A blocked move clears the speed; otherwise ground contact takes
    // 1 off its size, so 3 becomes 2 and -3 becomes -2.
    if (move(corpse_go_right, doubled_step(dx_)) == 0)
        dx_ = 0;
    else if (dx_ != 0 && touches(corpse_go_down))
        dx_ += dx_ > 0 ? -1 : 1;  // friction on the ground

    if (in_water()) {
        // Rises slowly: never faster than 8.
        if ((the_game().get_frame() & 1) != 0 && dy_ >= -7)
            --dy_;
    } else if (dy_ <= 39) {
        // From rest the speed grows 4, 8 and so on up to 40, or 10 pixels a tick. A faster
        // starting speed is kept, not reduced.
        dy_ += 4;
    }

    // A body at rest on dry ground gets a speed of 4 each tick, is blocked and falls back to 0, so
    // it starts to fall as soon as the ground is gone. A successful slip returns early and keeps
    // the speed.
    if (dy_ == 0 || move(corpse_go_down, doubled_step(dy_)) != 0)
        return;
    // Blocked: a falling or floating body slips off a slope, down-left first (up-right first
    // when it rises, the negative amount turning the directions round).
    if ((dy_ > 0 || in_water()) &&
        (move(go_down_left, doubled_step(dy_)) != 0 || move(go_down_right, doubled_step(dy_)) != 0))
        return;
    dy_ = 0;
}

// The fallback is cached too, so a missing tile is looked up only once. It names entity::width()
// and entity::height() explicitly because the overrides call this method and would recurse.
std::pair<std::int32_t, std::int32_t> Corpse::size() const {
    if (!size_) {
        try {
            const TileSet& set = appearance_.get_tile().tile_set();
            size_.emplace(set.tile_width(), set.tile_height());
        } catch (const std::exception&) {
            // The tile set has logged the missing tile.
            size_.emplace(entity::width(), entity::height());
        }
    }
    return *size_;
}

std::int32_t Corpse::width() const {
    return size().first;
}
std::int32_t Corpse::height() const {
    return size().second;
}

}  // namespace tarvine::corvel
