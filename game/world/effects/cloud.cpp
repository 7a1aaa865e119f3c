/*
 * Runs a gas rectangle whose width and lifetime both follow from one size step, while its height
 * is fixed. Each update ages the cloud, ends it at its lifetime, and in the middle of its life
 * damages creatures inside on every eighth tick of age. Both constructors check the size, since
 * drawing and the box rely on its range.
 */
#include "game/world/effects/cloud.hpp"

#include <limits>
#include <stdexcept>

#include "game/script/serialization/deserializer.hpp"
#include "game/script/serialization/serializer.hpp"
#include "game/world/entities/game.hpp"

namespace tarvine::corvel {

namespace {

// The first and the last 32 ticks of its life the cloud is too thin to hurt.
constexpr std::int32_t harmless_ticks = 32;
constexpr std::int32_t height_pixels = 64;

// The range is symmetric around -4, where the width is 0, so 256 times the width fits in 32 bits
// at either end.
bool size_in_range(std::int32_t size) {
    return size <= cloud::max_size && size >= -cloud::max_size - 8;
}

}  // namespace

cloud::cloud(std::int32_t x, std::int32_t y, std::int32_t size) : entity(x, y, -1), size_(size) {
    if (!size_in_range(size))
        throw std::invalid_argument("cloud size out of range");
}

cloud::cloud(deserializer& in) : entity(in) {
    in.read_int(age_).read_int(size_);
    if (!size_in_range(size_))
        throw deserializer::error("cloud size out of range");
}

void cloud::serialize(serializer& out) const {
    entity::serialize(out);
    out.write_int(age_).write_int(size_);
}

void cloud::draw_subpixel(const draw_context& context, std::int32_t x, std::int32_t y) {
    context.fill_rect(x, y, 256 * width(), 256 * height_pixels, colour);
}

void cloud::update() {
    // A saved age can be anything; it must not wrap past the lifetime.
    if (age_ < std::numeric_limits<std::int32_t>::max())
        ++age_;
    const std::int32_t life = lifetime();
    if (age_ >= life) {
        set_active(false);
        return;
    }
    // Both ends of the window count: size 0 lives 64 ticks and hurts once, at age 32, while size 1
    // lives 96 and hurts at 32, 40, 48, 56 and 64. A size of -1 lives 32 ticks and never hurts.
    if (age_ < harmless_ticks || age_ > life - harmless_ticks || age_ % 8 != 0)
        return;
    const std::int32_t x0 = left();
    const std::int32_t y0 = top();
    for (const entity_ref& e : touching_objects({box_role::creature})) {
        const std::int32_t px = fine_to_pixel(e->x());
        const std::int32_t py = fine_to_pixel(e->y());
        // Touching the box is not enough: the creature's own position must lie inside the
        // rectangle, whose right and bottom edges are excluded.
        if (px >= x0 && px < x0 + width() && py >= y0 && py < y0 + height_pixels)
            e->damage(damage_amount, damage_type::gas);
    }
}

std::int32_t cloud::z() const {
    return 32;
}
std::int32_t cloud::width() const {
    return 16 * (size_ + 4);
}
std::int32_t cloud::height() const {
    return height_pixels;
}
bool cloud::is_persistent() const {
    return false;
}

boost::intrusive_ptr<cloud> create_cloud(std::int32_t x, std::int32_t y, std::int32_t size) {
    boost::intrusive_ptr<cloud> made(new cloud(x, y, size));
    the_game().add_object(made);
    return made;
}

}  // namespace tarvine::corvel
