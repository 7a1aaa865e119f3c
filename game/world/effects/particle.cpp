#include "game/world/effects/particle.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "game/gfx/tile_draw_flags.hpp"
#include "game/gfx/tile_set.hpp"
#include "game/script/cycle_collector.hpp"
#include "game/script/serialization/deserializer.hpp"
#include "game/script/serialization/serializer.hpp"
#include "game/world/entities/tick_counter.hpp"

namespace tarvine::corvel {
namespace {

constexpr std::int32_t particle_go_right = 2;
constexpr std::int32_t particle_go_down = 4;

// A type with strong gravity and a long life would push the speeds past 32 bits, and a script
// may ask for any speed. They stop at 2^24 fine units a tick, farther than any level reaches, so
// that a move from anywhere inside one cannot carry a position past 32 bits either.
constexpr std::int64_t particle_max_speed = std::int64_t{1} << 24;

std::int32_t particle_speed(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp(v, -particle_max_speed, particle_max_speed));
}

const particle_type& particle_read_type(deserializer& in) {
    std::string name;
    in.read_string(name);
    return find_particle_type(name);
}

bool has_picture(const appearance& picture) {
    return !picture.tileset_name().empty();
}

}  // namespace

particle::particle(const particle_type& type, std::int32_t x, std::int32_t y, std::int32_t dx,
                   std::int32_t dy, entity_ref reference)
    : entity(x, y, -1),
      type_(&type),
      dx_(particle_speed(dx)),
      dy_(particle_speed(dy)),
      reference_(std::move(reference)) {}

particle::particle(deserializer& in) : entity(in), type_(&particle_read_type(in)) {
    // Speeds as written: a tick's arithmetic brings them within its bounds as it goes.
    in.read_int(dx_).read_int(dy_).read_int(age_);
    // A creature, or null; read once the constructor returns, as the objects a holder holds are.
    in.read_held_object<entity>(reference_);
}

void particle::visit_held(held_visitor& visit) const {
    visit(reference_);
}

void particle::drop_held() noexcept {
    const value gone = std::exchange(reference_, value());
}

void particle::serialize(serializer& out) const {
    entity::serialize(out);
    out.write_string(type_->name).write_int(dx_).write_int(dy_).write_int(age_);
    out.write_object(reference_.object.get());
}

std::int32_t particle::fade_flags() const {
    if (age_ >= type_->fade_quarter)
        return tile_reduced_opacity;
    if (age_ >= type_->fade_half)
        return tile_half_opacity;
    if (age_ < type_->fade_start)
        return 0;
    return tile_reduced_opacity | tile_half_opacity;
}

void particle::draw_subpixel(const draw_context& context, std::int32_t x, std::int32_t y) {
    if (has_picture(type_->appearance))
        context.draw(type_->appearance, x, y, age_, fade_flags(), 255);
}

void particle::update() {
    if (count_up(age_) >= type_->frames) {
        set_active(false);
        return;
    }
    if (age_ % 4 == 0) {
        dx_ = particle_speed(std::int64_t{dx_} * (16 - type_->friction) / 16);
        dy_ = particle_speed(std::int64_t{dy_} * (16 - type_->friction) / 16);
    }
    dy_ = particle_speed(std::int64_t{dy_} + type_->gravity);
    const std::int64_t bounce = type_->bounce;
    // Only a move that gets nowhere bounces; one that goes part of the way does not.
    if (dx_ != 0 && move(particle_go_right, dx_) == 0) {
        dx_ = particle_speed(-bounce * dx_ / 8);
        dy_ = particle_speed(dy_ * bounce / 8);
    }
    if (dy_ != 0 && move(particle_go_down, dy_) == 0) {
        dx_ = particle_speed(dx_ * bounce / 8);
        dy_ = particle_speed(-bounce * dy_ / 8);
    }
}

std::int32_t particle::z() const {
    return type_->z;
}
std::int32_t particle::width() const {
    return 1;
}
std::int32_t particle::height() const {
    return 1;
}
std::int32_t particle::box_reach() const {
    return box_reach_of(width(), height(), x_offset(), y_offset());
}
std::int32_t particle::visual_width() const {
    const appearance& picture = type_->appearance;
    return has_picture(picture) ? picture.get_tile().tile_set().tile_width() : 0;
}
std::int32_t particle::visual_height() const {
    const appearance& picture = type_->appearance;
    return has_picture(picture) ? picture.get_tile().tile_set().tile_height() : 0;
}
std::int32_t particle::visual_x_offset() const {
    return visual_width() / 2;
}
std::int32_t particle::visual_y_offset() const {
    return visual_height() / 2;
}
bool particle::is_persistent() const {
    return false;
}

boost::intrusive_ptr<particle> create_particle(std::string_view type, std::int32_t x,
                                               std::int32_t y, std::int32_t dx, std::int32_t dy,
                                               entity_ref reference) {
    return new particle(find_particle_type(type), x, y, dx, dy, std::move(reference));
}

}  // namespace tarvine::corvel
