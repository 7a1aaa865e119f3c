/*
 * Drives a wall of flames by a height and a speed of growth. spawn() sets one down, then update()
 * counts its age, lights the next fire through spawn() again, lets grow() change the flames and
 * burns what the box touches. The height sizes both the picture and the box, so taller flames also
 * reach farther.
 */
#include "game/world/effects/fire_attack.hpp"

#include <algorithm>
#include <limits>

#include "game/gfx/appearance.hpp"
#include "game/script/serialization/deserializer.hpp"
#include "game/script/serialization/serializer.hpp"
#include "game/sound/sound.hpp"
#include "game/world/entities/directions.hpp"
#include "game/world/entities/game.hpp"

namespace tarvine::corvel {
namespace {

constexpr std::int32_t fire_attack_go_up = 0;
constexpr std::int32_t fire_attack_go_down = 4;
constexpr std::int32_t base_width = 32;
// Past this the flames slow down.
constexpr std::int32_t tall = 64;
// One cell along the floor, in 1/8 pixel.
constexpr std::int32_t spread_distance = 256;

const appearance& fire_attack_sprite() {
    static const appearance picture("inferno", 0, 0);
    return picture;
}

bool in_range(std::int32_t v) {
    return v >= -FireAttack::max_height && v <= FireAttack::max_height;
}

}  // namespace

FireAttack::FireAttack(std::int32_t x, std::int32_t y, std::int32_t direction)
    : entity(x, y, -1), direction_(direction) {}

FireAttack::FireAttack(deserializer& in) : entity(in) {
    in.read_int(height_).read_int(growth_).read_int(direction_).read_int(age_);
    if (!in_range(height_) || !in_range(growth_))
        throw deserializer::error("fire height out of range");
}

bool FireAttack::spawn(std::int32_t x, std::int32_t y, std::int32_t direction) {
    const boost::intrusive_ptr<FireAttack> fire(new FireAttack(x, y, direction));
    the_game().add_object(fire);
    // The fire is already in the game by now, so a failed one is switched off rather than dropped.
    // The move must cover all 256 units, and one free unit below it means there is no floor.
    if (fire->move(direction, spread_distance) < spread_distance ||
        fire->free_distance(fire_attack_go_down, 1) > 0) {
        fire->set_active(false);
        return false;
    }
    fire->play_sound(get_sound("rumble"), 255);
    return true;
}

void FireAttack::serialize(serializer& out) const {
    entity::serialize(out);
    out.write_int(height_).write_int(growth_).write_int(direction_).write_int(age_);
}

void FireAttack::draw_subpixel(const draw_context& context, std::int32_t x, std::int32_t y) {
    // A loaded fire may hold a height of zero or less until its next even tick.
    if (height_ > 0)
        context.draw_part(fire_attack_sprite(), x, y, age_, 0, 0, 0, 256 * base_width,
                          256 * height_, 255);
}

// Unhindered, the speed gains one a step and the heights run 3, 6, 10 and on to 66. Past 64 it
// loses one a step, so the flames peak at 121, sink to 55, then slow down again and reach 0 at
// step 42.
bool FireAttack::grow() {
    std::int32_t g = growth_;
    // A ceiling turns growth into sinking: at height 15 and speed 5, the speed becomes -4 and the
    // height 11.
    if (g > 0 && free_distance(fire_attack_go_up, 8 * g) < 8 * g)
        g = -g;
    // Loaded flames may start anywhere in range; they stay there, however long they burn.
    const auto bounded = [](std::int64_t v) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, -max_height, max_height));
    };
    if (height_ > tall) {
        growth_ = g - 1;
        height_ = bounded(std::int64_t{height_} + g - 1);
    } else {
        growth_ = g + 1;
        // Flames turned back early run out of speed before height: 15, 11, 8, 6, 5, then out.
        if (growth_ == 0)
            return false;
        height_ = bounded(std::int64_t{height_} + g + 1);
    }
    return height_ > 0;
}

void FireAttack::update() {
    // A saved age can be anything; it must not wrap.
    if (age_ < std::numeric_limits<std::int32_t>::max())
        ++age_;
    // The age moves on after this tick, so a fire saved at 12 or later lights no second one when
    // loaded.
    if (age_ == spread_age)
        spawn(fine_to_pixel(x()), fine_to_pixel(y()), direction_);
    if (age_ % 2 == 0 && !grow()) {
        set_active(false);
        return;
    }
    if (the_game().get_frame() % 8 == 0)
        for (const entity_ref& e : touching_objects({box_role::creature}))
            e->damage(damage_amount, damage_type::fire);
}

std::int32_t FireAttack::z() const {
    return 19;
}
std::int32_t FireAttack::width() const {
    return base_width;
}
std::int32_t FireAttack::height() const {
    return height_;
}
std::int32_t FireAttack::corner_cutoff() const {
    return 16;
}
std::int32_t FireAttack::y_offset() const {
    return height_ - 1;
}
bool FireAttack::is_persistent() const {
    return false;
}

}  // namespace tarvine::corvel
