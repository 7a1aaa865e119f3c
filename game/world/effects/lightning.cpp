/*
 * Moves the head of a bolt and derives everything else from it: length() measures from the saved
 * origin to the head, and the box follows from that length and the direction. update() advances or
 * weakens the bolt, then shocks creatures anywhere along the box, not just at the head. The
 * creatures struck are kept twice, as an ordered list that holds them and as a set of bare
 * pointers for quick lookup, and the two must change together.
 */
#include "game/world/effects/lightning.hpp"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <utility>

#include "game/gfx/appearance.hpp"
#include "game/gfx/tile_draw_flags.hpp"
#include "game/script/cycle_collector.hpp"
#include "game/script/serialization/deserializer.hpp"
#include "game/script/serialization/serializer.hpp"
#include "game/world/entities/game.hpp"

namespace tarvine::corvel {
namespace {

constexpr std::int32_t lightning_go_up = 0;
constexpr std::int32_t lightning_go_right = 2;
constexpr std::int32_t lightning_go_down = 4;
constexpr std::int32_t go_left = 6;
constexpr std::int32_t lightning_thickness = 8;
// 16 pixels a tick, in 1/8 pixel.
constexpr std::int32_t step = 128;
// Pixels of bolt per point of strength.
constexpr std::int32_t reach_per_strength = 16;

struct sprites {
    appearance head{"lightning_head", 0, 0};
    appearance body{"lightning_body", 0, 0};
    appearance tail{"lightning_body", 1, 0};
};

const sprites& pictures() {
    static const sprites made;
    return made;
}

// Bounds the drawing too: at the top strength of 4096 the reach is 65536 pixels, which still fits
// 32 bits when multiplied by 256.
bool strength_in_range(std::int32_t strength) {
    return strength >= 0 && strength <= lightning::max_strength;
}

bool lightning_is_vertical(std::int32_t direction) {
    return direction == lightning_go_up || direction == lightning_go_down;
}

}  // namespace

// The origin is a single coordinate, the one the bolt travels along, so the direction must not
// change afterwards. A diagonal direction counts as not vertical and keeps the column.
lightning::lightning(std::int32_t x, std::int32_t y, std::int32_t direction, std::int32_t strength,
                     std::int32_t alignment)
    : entity(x, y, -1),
      direction_(direction),
      strength_(strength),
      alignment_(alignment),
      origin_(lightning_is_vertical(direction) ? y : x) {
    if (!strength_in_range(strength))
        throw std::invalid_argument("lightning strength out of range");
}

lightning::lightning(deserializer& in) : entity(in) {
    in.read_int(direction_).read_int(strength_).read_int(alignment_).read_int(origin_);
    if (!strength_in_range(strength_))
        throw deserializer::error("lightning strength out of range");
    // The creatures struck are read once the constructor returns, as the objects a holder holds
    // are, and the set of those shocked follows them.
    read_entity_set(in, hit_);
    // The age and the blocked mark follow the creatures in the stream, so they can be read only
    // after them, in this later step. The set is not saved but rebuilt from the list.
    in.then(*this, [](lightning& bolt, deserializer& rest) {
        for (const value& e : bolt.hit_)
            bolt.shocked_.insert(static_cast<const entity*>(e.object.get()));
        rest.read_int(bolt.age_).read_bool(bolt.blocked_);
    });
}

void lightning::serialize(serializer& out) const {
    entity::serialize(out);
    out.write_int(direction_).write_int(strength_).write_int(alignment_).write_int(origin_);
    out.write_uint(static_cast<std::uint32_t>(hit_.size()));
    for (const value& e : hit_)
        out.write_object(e.object);
    out.write_int(age_).write_bool(blocked_);
}

// Only the list is reported, since the set's bare pointers hold nothing.
void lightning::visit_held(held_visitor& visit) const {
    visit.each(hit_);
}

// The set goes first, while its pointers still lead to held creatures. The list is emptied before
// its old contents are released at the end of the function, so anything that release sets off
// finds the bolt already holding nothing.
void lightning::drop_held() noexcept {
    shocked_.clear();
    const std::vector<value> gone = std::exchange(hit_, {});
}

std::vector<entity_ref> lightning::hit() const {
    std::vector<entity_ref> struck;
    for (const value& e : hit_)
        struck.emplace_back(static_cast<entity*>(e.object.get()));
    return struck;
}

bool lightning::runs_vertically() const {
    return lightning_is_vertical(direction_);
}

std::int32_t lightning::length() const {
    const std::int32_t head = fine_to_pixel(runs_vertically() ? y() : x());
    // Taken in 64 bits, since a loaded origin may lie anywhere and the difference could overflow.
    // With strength 10 the bolt is 48 pixels long after three free ticks and stays at 160 from the
    // tenth.
    const std::int64_t travelled = std::abs(std::int64_t{head} - origin_);
    return static_cast<std::int32_t>(
        std::min(std::int64_t{reach_per_strength} * strength_, travelled));
}

void lightning::draw_subpixel(const draw_context& context, std::int32_t x, std::int32_t y) {
    context.fill_rect(x, y, 256 * width(), 256 * height(), 0);
    // Pixel offsets from the box's top-left corner along the bolt and across it.
    const std::int32_t s = strength_;
    // Strength 6 puts the far end at 80, with body pieces at 16 and 48.
    const std::int32_t far_end = reach_per_strength * s - 16;
    struct layout {
        std::int32_t head_x, head_y, tail_x, tail_y, flags;
        bool along_x;
    };
    layout at{};
    // The pictures are used as they are for a bolt going left and mirrored for one going right.
    // The vertical ones exchange the axes, and the default takes down along with every direction
    // not named above.
    switch (direction_) {
        case go_left:
            at = {-4, -2, far_end, 0, 0, true};
            break;
        case lightning_go_right:
            at = {far_end, -2, -16, 0, tile_mirror_x, true};
            break;
        case lightning_go_up:
            at = {-2, -4, 0, far_end, tile_exchange_axes, false};
            break;
        default:
            at = {-2, far_end, 0, -16, tile_exchange_axes | tile_mirror_x, false};
            break;
    }
    const sprites& p = pictures();
    const auto draw = [&](const appearance& picture, std::int32_t px, std::int32_t py) {
        context.draw(picture, x + 256 * px, y + 256 * py, age_, at.flags, 255);
    };
    draw(p.head, at.head_x, at.head_y);
    if (s > 3)
        for (std::int32_t k = 0; k < s / 2 - 1; ++k) {
            const std::int32_t along = 16 + 32 * k;
            draw(p.body, at.along_x ? along : 0, at.along_x ? 0 : along);
        }
    draw(p.tail, at.tail_x, at.tail_y);
}

void lightning::update() {
    if (age_ < std::numeric_limits<std::int32_t>::max())
        ++age_;
    // Only a move that gets nowhere costs strength; one cut short still counts as travel. The loss
    // comes before the shocks, so a bolt of strength 10 strikes for 13 on its first blocked tick
    // instead of 15.
    if (move(direction_, step) == 0) {
        --strength_;
        blocked_ = true;
        if (strength_ <= 0) {
            set_active(false);
            return;
        }
    }
    for (const entity_ref& e : touching_objects(creatures_not_of_side(alignment_))) {
        if (alignment_ != 0 && alignment_ == e->alignment())
            continue;
        // Immunity is tested before the insertion, so a creature that cannot be harmed now is not
        // marked and can still be struck later.
        if (!e->can_be_damaged(damage_type::electrical) || !shocked_.insert(e.get()).second)
            continue;
        // Held before the damage is done: were the creature freed, a new one at the same address
        // would pass for already shocked.
        hit_.emplace_back(object_ref(e));
        e->damage(strength_ * 3 / 2, damage_type::electrical);
    }
}

std::int32_t lightning::width() const {
    return direction_ == lightning_go_right || direction_ == go_left ? length()
                                                                     : lightning_thickness;
}
std::int32_t lightning::height() const {
    return runs_vertically() ? length() : lightning_thickness;
}
// The offset runs from the box's left edge to the head, so a bolt going right has its whole length
// to the left of the head. Across the bolt, half the thickness centres the box.
std::int32_t lightning::x_offset() const {
    if (direction_ == lightning_go_right)
        return length();
    return direction_ == go_left ? 0 : lightning_thickness / 2;
}
std::int32_t lightning::y_offset() const {
    if (direction_ == lightning_go_down)
        return length();
    return direction_ == lightning_go_up ? 0 : lightning_thickness / 2;
}
bool lightning::is_persistent() const {
    return false;
}
std::int32_t lightning::alignment() const {
    return alignment_;
}

// A strength out of range throws in the constructor, before anything is added. The bolt starts
// with length 0, its head still on its origin.
boost::intrusive_ptr<lightning> spawn_lightning(std::int32_t x, std::int32_t y,
                                                std::int32_t direction, std::int32_t strength,
                                                std::int32_t alignment) {
    boost::intrusive_ptr<lightning> bolt(new lightning(x, y, direction, strength, alignment));
    the_game().add_object(bolt);
    return bolt;
}

}  // namespace tarvine::corvel
