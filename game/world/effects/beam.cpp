/*
 * Grows a beam along one axis and burns the creatures it touches. The kind picks a row of the
 * settings table and of the sprite table, while the direction decides which way the box runs from
 * the fixed origin. Each update ages the beam, ends it or lengthens it, and then, on burning
 * frames, may throw a spark and deals damage. Box, drawing and spark position all follow from the
 * one stored length, so a change to it moves them together.
 */
#include "game/world/effects/beam.hpp"

#include <limits>
#include <stdexcept>

#include "game/gfx/appearance.hpp"
#include "game/script/serialization/deserializer.hpp"
#include "game/script/serialization/serializer.hpp"
#include "game/world/effects/missile.hpp"
#include "game/world/entities/game.hpp"

namespace tarvine::corvel {
namespace {

constexpr std::int32_t go_right = 2;
constexpr std::int32_t go_down = 4;
constexpr std::int32_t go_up = 0;
constexpr std::int32_t thickness = 16;
constexpr std::int32_t piece = 16;
// How far the far end may reach out in one tick, in 1/8 pixel.
constexpr std::int32_t reach_per_tick = 256;
constexpr const char* spark_missile = "LIGHT_SPARK";

struct beam_kind {
    std::int32_t lifetime;  // ticks
    std::int32_t harmless;  // ticks before it burns
    std::int32_t damage;
    damage_type type;
    const char* tile_set;
};

// Indexed directly by the kind value, so the rows must keep the order light, fire. A new kind
// needs a row here, a row in sprite() and a place in known_kind().
constexpr beam_kind kinds[] = {
    {64, 16, 10, damage_type::light, "light_beam"},
    {32, 8, 8, damage_type::fire, "fire_beam"},
};

bool known_kind(std::int32_t kind) {
    return kind == Beam::light || kind == Beam::fire;
}

const beam_kind& kind_of(std::int32_t kind) {
    return kinds[kind];
}

// Tile 0 lies along x, tile 1 along y.
const appearance& sprite(std::int32_t kind, bool vertical) {
    // Built on the first call and shared by all beams afterwards.
    static const appearance pictures[2][2] = {
        {appearance(kinds[0].tile_set, 0, 0), appearance(kinds[0].tile_set, 1, 0)},
        {appearance(kinds[1].tile_set, 0, 0), appearance(kinds[1].tile_set, 1, 0)},
    };
    return pictures[kind][vertical ? 1 : 0];
}

// Directions are not validated anywhere here: whatever is neither up nor down counts as
// horizontal.
bool is_vertical(std::int32_t direction) {
    return direction == go_up || direction == go_down;
}

}  // namespace

Beam::Beam(std::int32_t x, std::int32_t y, std::int32_t kind, std::int32_t direction)
    : entity(x, y, -1), kind_(kind), direction_(direction), vertical_(is_vertical(direction)) {
    // kind_of() and sprite() index their arrays without a check, so a bad kind has to be refused
    // before the object exists.
    if (!known_kind(kind))
        throw std::invalid_argument("no such beam kind");
}

Beam::Beam(deserializer& in) : entity(in) {
    // The reads must follow the order of the writes in serialize(), after the base class's own
    // data.
    in.read_int(kind_).read_int(direction_).read_int(age_).read_int(length_);
    if (!known_kind(kind_))
        throw deserializer::error("no such beam kind");
    // Drawing multiplies offsets within the length by 256, so an oversized length has to be
    // stopped here, before it can overflow 32 bits.
    if (length_ < 0 || length_ > max_length)
        throw deserializer::error("beam length out of range");
    // Not saved, because it follows from the direction.
    vertical_ = is_vertical(direction_);
}

boost::intrusive_ptr<Beam> Beam::spawn(std::int32_t x, std::int32_t y, std::int32_t kind,
                                       std::int32_t direction) {
    boost::intrusive_ptr<Beam> beam(new Beam(x, y, kind, direction));
    the_game().add_object(beam);
    return beam;
}

void Beam::serialize(serializer& out) const {
    entity::serialize(out);
    out.write_int(kind_).write_int(direction_).write_int(age_).write_int(length_);
}

std::vector<std::int32_t> Beam::piece_offsets(std::int32_t length) {
    std::vector<std::int32_t> offsets;
    std::int32_t offset = 0;
    // The body runs before the test, so even a length of 0 yields one piece at offset 0. A length
    // of 40 gives 0 and 16 from the loop, since a third whole piece would end at 48; the remainder
    // of 8 then adds one at 24, overlapping the second piece and ending exactly at 40.
    do {
        offsets.push_back(offset);
        offset += piece;
    } while (offset + piece <= length);
    if (length % piece != 0)
        offsets.push_back(length - piece);
    return offsets;
}

void Beam::draw_subpixel(const draw_context& context, std::int32_t x, std::int32_t y) {
    const appearance& picture = sprite(kind_, vertical_);
    // Offsets are whole pixels and the position is in 1/256 pixel, hence the factor. The beam's
    // own age is passed in place of the frame counter, so its animation follows its life and not
    // the game's clock.
    for (const std::int32_t offset : piece_offsets(length_)) {
        if (vertical_)
            context.draw(picture, x, y + 256 * offset, age_, 0, 255);
        else
            context.draw(picture, x + 256 * offset, y, age_, 0, 255);
    }
}

void Beam::update() {
    const beam_kind& k = kind_of(kind_);
    // A loaded age is not range-checked, so the count stops at the maximum instead of overflowing.
    if (age_ < std::numeric_limits<std::int32_t>::max())
        ++age_;
    // The tick that reaches the lifetime neither grows nor burns. With the harmless delay below, a
    // light beam can burn at ages 17 to 63 and a fire beam at 9 to 31.
    if (age_ >= k.lifetime) {
        set_active(false);
        return;
    }
    const std::int32_t reach = free_distance(direction_, reach_per_tick);
    // The distance is in 1/8 pixel and the division drops the rest: a reach of 100 adds 12 pixels,
    // the full 256 adds 32.
    length_ += reach / 8;
    if (the_game().get_frame() % 8 != 0 || age_ <= k.harmless)
        return;
    // A light beam resting on the floor throws a spark from where it meets it.
    if (kind_ == light && direction_ == go_down && reach == 0)
        throw_spark();
    for (const entity_ref& e : touching_objects({box_role::creature}))
        e->damage(k.damage, k.type);
}

void Beam::throw_spark() const {
    // Subtracting 6 turns a draw of 0 into -6 and one of 12 into 6, so sparks scatter to both
    // sides. The cast comes first to keep the subtraction signed.
    const auto sideways = static_cast<std::int32_t>(the_game().random(13)) - 6;
    // The origin is the top of a downward beam, so adding the length gives its far end.
    the_game().add_object(new Missile(spark_missile, fine_to_pixel(x()),
                                      fine_to_pixel(y()) + length_, sideways, -6, 0));
}

std::int32_t Beam::z() const {
    return 21;
}
std::int32_t Beam::width() const {
    return vertical_ ? thickness : length_;
}
std::int32_t Beam::height() const {
    return vertical_ ? length_ : thickness;
}
// How far the origin lies inside the box. A vertical beam is centred on it with 8 pixels on either
// side; a beam to the right starts at it, and any other ends there, so one of length 48 going left
// from x 100 starts at 52.
std::int32_t Beam::x_offset() const {
    if (vertical_)
        return thickness / 2;
    return direction_ == go_right ? 0 : length_;
}
std::int32_t Beam::y_offset() const {
    if (!vertical_)
        return thickness / 2;
    return direction_ == go_down ? 0 : length_;
}
bool Beam::is_persistent() const {
    return false;
}

boost::intrusive_ptr<Beam> spawn_light_beam(std::int32_t x, std::int32_t y,
                                            std::int32_t direction) {
    return Beam::spawn(x, y, Beam::light, direction);
}

boost::intrusive_ptr<Beam> spawn_fire_beam(std::int32_t x, std::int32_t y, std::int32_t direction) {
    return Beam::spawn(x, y, Beam::fire, direction);
}

}  // namespace tarvine::corvel
