#include "game/world/effects/missile.hpp"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "game/gfx/tile_draw_flags.hpp"
#include "game/script/serialization/deserializer.hpp"
#include "game/script/serialization/serializer.hpp"
#include "game/world/entities/game.hpp"

namespace tarvine::corvel {
namespace {

constexpr std::int32_t missile_go_right = 2;
constexpr std::int32_t missile_go_down = 4;

// Falling stops at 10 pixels a tick, floating up at 2 (quarter pixels).
constexpr std::int32_t max_fall = 40;
constexpr std::int32_t max_rise = -8;

// A script may ask for any speed. Speeds stop at 2^24 quarter pixels a tick, farther than any
// level reaches, so that neither the stored speed nor a tick's move overflows 32 bits.
constexpr std::int64_t max_speed = std::int64_t{1} << 24;

std::int32_t speed(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp(v, -max_speed, max_speed));
}

// A tick's move of a speed, in fine units; one read from a saved game may be any number.
std::int32_t missile_step(std::int32_t v) {
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(std::int64_t{v} * 2, INT32_MIN, INT32_MAX));
}

constexpr const char* bad_index = "missile type index outside the table";

std::int32_t read_type(deserializer& in) {
    if (in.version > 13) {
        std::string name;
        in.read_string(name);
        return get_missile_data().index_of(name);
    }
    // Older streams hold the index into the table of their day; one the table lacks would be
    // read as a kind that does not exist.
    std::int32_t index = 0;
    in.read_int(index);
    if (index < 0 || index >= get_missile_data().size())
        throw deserializer::error(bad_index);
    return index;
}

// Pixels to fine units, clamped rather than wrapped: a wrapped muzzle offset would point the
// other way.
std::int32_t pixels_to_fine(std::int32_t p) {
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(std::int64_t{p} * 8, INT32_MIN, INT32_MAX));
}

bool moved_fully(entity& e, std::int32_t dir, std::int32_t n) {
    const std::int32_t wanted = n == INT32_MIN ? INT32_MAX : std::abs(n);
    return e.move(dir, n) == wanted;
}

}  // namespace

Missile::Missile(std::string_view name, std::int32_t x, std::int32_t y, std::int32_t dx,
                 std::int32_t dy, std::int32_t alignment)
    : Missile(get_missile_data(), get_missile_data().index_of(name), x, y, dx, dy, alignment) {}

Missile::Missile(const missile_data& table, std::int32_t index, std::int32_t x, std::int32_t y,
                 std::int32_t dx, std::int32_t dy, std::int32_t alignment)
    : entity(x, y, -1),
      kind_(&table.at(index)),
      dx_(speed(std::int64_t{dx} * 4)),
      dy_(speed(std::int64_t{dy} * 4)),
      type_(index),
      alignment_(alignment) {}

Missile::Missile(deserializer& in) : entity(in), kind_(nullptr) {
    // Speeds as written: a script asks for any, and a tick moves within its bounds.
    in.read_int(dx_).read_int(dy_);
    type_ = read_type(in);
    kind_ = &get_missile_data().at(type_);
    if (in.version > 10)
        in.read_int(alignment_);
}

bool Missile::launch(std::string_view name, std::int32_t x, std::int32_t y, std::int32_t dx,
                     std::int32_t dy, std::int32_t ox, std::int32_t oy, std::int32_t alignment) {
    const boost::intrusive_ptr<Missile> missile(new Missile(name, x, y, dx, dy, alignment));
    if (!move_fully(*missile, ox, oy))
        return false;
    the_game().add_object(missile);
    return true;
}

void Missile::serialize(serializer& out) const {
    entity::serialize(out);
    out.write_int(dx_).write_int(dy_).write_string(kind_->name).write_int(alignment_);
}

std::int32_t Missile::draw_flags() const {
    // The flags with no mirroring asked for, then with the horizontal, the vertical and both
    // mirrorings, for each way a turning sprite can point. A turning sprite is drawn pointing
    // right and only ever turned, never mirrored, to the way it flies: both mirrors are a half
    // turn, and the axis bit turns the mirrored picture a quarter turn clockwise, so down is
    // the axis bit alone and up the axis bit with both mirrors.
    struct candidates {
        std::int32_t plain, x, y, xy;
    };
    constexpr std::int32_t mx = tile_mirror_x, my = tile_mirror_y, turn = tile_exchange_axes;
    constexpr candidates upright{0, mx, my, mx | my};
    constexpr candidates leftward{mx | my, my, mx, 0};
    constexpr candidates downward{turn, turn | mx, turn | my, turn | mx | my};
    constexpr candidates upward{turn | mx | my, turn | my, turn | mx, turn};
    candidates c = upright;
    if (turned())
        c = dy_ > 0 ? downward : upward;
    else if (kind_->rotate && dx_ < 0)
        c = leftward;
    std::int32_t flags = c.plain;
    if (kind_->mirror_horizontal && dx_ < 0) {
        flags = c.x;
        c.y = c.xy;
    }
    if (kind_->mirror_vertical && dy_ < 0)
        flags = c.y;
    return flags;
}

void Missile::draw_subpixel(const draw_context& context, std::int32_t x, std::int32_t y) {
    context.draw(kind_->appearance, x, y, the_game().get_frame(), draw_flags(), 255);
}

void Missile::update() {
    if (kind_->gravity) {
        if (kind_->floats && in_water()) {
            if (the_game().get_frame() % 2 != 0 && dy_ > max_rise)
                --dy_;
        } else if (dy_ < max_fall) {
            ++dy_;
        }
    }
    // A move of a quarter pixel is two fine units. A wall that stops the missile dead ends its
    // flight, yet it still hits what it touches where it stopped.
    if (dx_ != 0) {
        if (move(missile_go_right, missile_step(dx_)) == 0)
            set_active(false);
    }
    if (active() && dy_ != 0) {
        if (move(missile_go_down, missile_step(dy_)) == 0)
            set_active(false);
    }
    bool hit = false;
    const auto type = static_cast<damage_type>(kind_->damage_type);
    for (const entity_ref& other : touching_objects(creatures_not_of_side(alignment_))) {
        if (other->can_be_damaged(type) && (alignment_ == 0 || alignment_ != other->alignment())) {
            other->damage(kind_->damage, type);
            hit = true;
        }
    }
    if (hit)
        set_active(false);
}

bool Missile::is_underwater() const {
    return kind_->underwater;
}
std::int32_t Missile::z() const {
    return 20;
}
bool Missile::turned() const {
    return kind_->rotate && std::abs(std::int64_t{dy_}) > std::abs(std::int64_t{dx_});
}
std::int32_t Missile::width() const {
    return turned() ? kind_->height : kind_->width;
}
std::int32_t Missile::height() const {
    return turned() ? kind_->width : kind_->height;
}
std::int32_t Missile::corner_cutoff() const {
    return 4;
}
std::int32_t Missile::x_offset() const {
    return turned() ? kind_->y_offset : kind_->x_offset;
}
std::int32_t Missile::y_offset() const {
    return turned() ? kind_->x_offset : kind_->y_offset;
}
std::int32_t Missile::box_reach() const {
    return box_reach_of(kind_->width, kind_->height, kind_->x_offset, kind_->y_offset);
}
bool Missile::is_persistent() const {
    return false;
}
std::int32_t Missile::alignment() const {
    return alignment_;
}

bool move_fully(entity& e, std::int32_t ox, std::int32_t oy) {
    // Both moves are made even when the first falls short, as a muzzle check would.
    const bool across = moved_fully(e, missile_go_right, pixels_to_fine(ox));
    const bool down = moved_fully(e, missile_go_down, pixels_to_fine(oy));
    return across && down;
}

}  // namespace tarvine::corvel
