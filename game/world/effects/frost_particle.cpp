/*
 * Flies a fading speck of frost. spawn_frost_burst() turns a direction and a power into a speed
 * and a life, and update() then ages, slows and moves the particle before it lets it strike.
 * Speeds are kept in 1/256 pixel while moves take 1/8 pixel, so fly() converts between them.
 * Running out of life, being stopped and hitting a creature all end in set_active(false).
 */
#include "game/world/effects/frost_particle.hpp"

#include <algorithm>
#include <limits>

#include "game/gfx/appearance.hpp"
#include "game/script/serialization/deserializer.hpp"
#include "game/script/serialization/serializer.hpp"
#include "game/world/entities/directions.hpp"
#include "game/world/entities/game.hpp"

namespace tarvine::corvel {
namespace {

constexpr std::int32_t frost_particle_go_right = 2;
constexpr std::int32_t frost_particle_go_down = 4;
// Streams up to this format version saved no alignment.
constexpr std::int32_t last_version_without_alignment = 10;

const appearance& frost_particle_sprite() {
    static const appearance picture("missile8x8", 3, 0);
    return picture;
}

// Loses a 32nd, rounded toward zero; wide enough for any saved speed.
std::int32_t slowed(std::int32_t speed) {
    // Rounding toward zero takes at least 1 from a speed of either sign, so it dies out: 256
    // becomes 248, 32 becomes 31 and 1 becomes 0.
    return static_cast<std::int32_t>(std::int64_t{speed} * 31 / 32);
}

std::int32_t random_below(std::int32_t n) {
    return static_cast<std::int32_t>(the_game().random(n));
}

}  // namespace

frost_particle::frost_particle(std::int32_t x, std::int32_t y, std::int32_t dx, std::int32_t dy,
                               std::int32_t life, bool damaging, std::int32_t alignment)
    : entity(x, y, -1), dx_(dx), dy_(dy), life_(life), damaging_(damaging), alignment_(alignment) {}

frost_particle::frost_particle(deserializer& in) : entity(in) {
    in.read_int(dx_).read_int(dy_).read_int(life_).read_bool(damaging_);
    if (in.version > last_version_without_alignment)
        in.read_int(alignment_);
}

void frost_particle::serialize(serializer& out) const {
    entity::serialize(out);
    out.write_int(dx_).write_int(dy_).write_int(life_).write_bool(damaging_).write_int(alignment_);
}

std::uint32_t frost_particle::opacity() const {
    // A life of 10 gives 80, while 32 gives 256 and is cut to 255. The product is 64 bits wide
    // because a loaded life may be any number.
    return static_cast<std::uint32_t>(
        std::clamp(std::int64_t{life_} * 8, std::int64_t{0}, std::int64_t{255}));
}

void frost_particle::draw_subpixel(const draw_context& context, std::int32_t x, std::int32_t y) {
    context.draw(frost_particle_sprite(), x, y, 0, 0, opacity());
}

bool frost_particle::fly(std::int32_t dir, std::int32_t speed) {
    // A slower speed would divide to a move of 0, whose answer would read as a wall. Such a
    // particle hangs in place until its life ends. Above that the fraction is lost: 255 moves 7
    // units.
    if (speed > -32 && speed < 32)
        return true;
    return move(dir, speed / 32) != 0;
}

void frost_particle::update() {
    // A saved life can be anything; it must not wrap.
    if (life_ > std::numeric_limits<std::int32_t>::min())
        --life_;
    if (life_ <= 0) {
        set_active(false);
        return;
    }
    dx_ = slowed(dx_);
    dy_ = slowed(dy_);
    // A stop sideways ends the flight before the move down is tried.
    if (!fly(frost_particle_go_right, dx_) || !fly(frost_particle_go_down, dy_)) {
        set_active(false);
        return;
    }
    if (!damaging_)
        return;
    // Only a creature that cold can damage uses the particle up; it flies on over the others.
    for (const entity_ref& e : touching_objects(creatures_not_of_side(alignment_)))
        if (e->can_be_damaged(damage_type::cold) &&
            (alignment_ == 0 || e->alignment() != alignment_)) {
            e->damage(damage_amount, damage_type::cold);
            set_active(false);
            return;
        }
}

std::int32_t frost_particle::z() const {
    return 20;
}
std::int32_t frost_particle::width() const {
    return 8;
}
std::int32_t frost_particle::height() const {
    return 8;
}
bool frost_particle::is_persistent() const {
    return false;
}
std::int32_t frost_particle::alignment() const {
    return alignment_;
}

void spawn_frost_burst(std::int32_t x, std::int32_t y, std::int32_t direction, std::int32_t power,
                       bool damaging, std::int32_t alignment) {
    // Tested first, because the direction indexes both tables below.
    if (!is_direction(direction))
        return;
    // Clamped before use, so that the random ranges below are never smaller than 64.
    power = std::clamp(power, 1, 8);
    const std::int32_t h = 64 * power;
    const std::int32_t sx = direction_dx[static_cast<std::size_t>(direction)];
    const std::int32_t sy = direction_dy[static_cast<std::size_t>(direction)];
    std::int32_t dx = 0;
    std::int32_t dy = 0;
    if (sx == 0) {
        // Power 8 makes h 512: straight down, dy is 2048, or 8 pixels a tick, and dx lies between
        // -512 and 511.
        dx = random_below(128 * power) - h;
        dy = sy * 4 * h;
    } else if (sy == 0) {
        dx = sx * 4 * h;
        dy = random_below(128 * power) - h;
    } else {
        // With power 8 each axis gets 512 to 1023, from 2 to just under 4 pixels a tick.
        dx = sx * (h + random_below(h));
        dy = sy * (h + random_below(h));
    }
    the_game().add_object(new frost_particle(x, y, dx, dy, 8 * power, damaging, alignment));
}

}  // namespace tarvine::corvel
