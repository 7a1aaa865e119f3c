/*
 * Holds the common state and default behaviour of world objects: position, box, level flag, saving
 * and drawing. Positions are kept in fine units, 8 to a pixel, while sizes and offsets are whole
 * pixels, so the edge methods convert between the two. Drawing blends the previous and the current
 * position by the frame's fraction and passes the picture's corner to draw_subpixel. Construction
 * and destruction report to the game, and moves or side changes are passed on to the box index.
 */
#include "game/world/entities/entity.hpp"

#include <exception>
#include <typeinfo>
#include <unordered_set>

#include "game/gfx/tile_map.hpp"
#include "game/script/serialization/deserializer.hpp"
#include "game/script/serialization/serializer.hpp"
#include "game/sound/sound.hpp"
#include "game/world/entities/box_index.hpp"
#include "game/world/entities/game.hpp"
#include "tarvine/core/log.hpp"

namespace tarvine::corvel {

namespace {

constexpr std::uint32_t entity_water_cell = 1;

// The low 32 bits, as two's complement.
std::int32_t entity_wrap(std::int64_t v) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
}

// The step between the two positions is taken in 64 bits: an entity placed far away within one
// tick (a jump across a large level) would overflow 32 bits when scaled by the fraction.
std::int32_t entity_interpolate(std::int32_t previous, std::int32_t current,
                                std::int32_t fraction) {
    // An entity at rest is drawn on a whole pixel, rounded to the nearest: 13 fine units give (13
    // + 4) >> 3 = 2, so 512.
    if (previous == current)
        return entity_wrap(((std::int64_t{current} + 4) >> 3) * 256);
    // The factor 32 turns fine units into 1/256 pixel, and adding 128 before the shift rounds.
    // From 80 to 88 at fraction 128 the step is 32768, which adds 128 to 2560: 2688, or 10.5
    // pixels.
    const std::int64_t step = std::int64_t{32} * (std::int64_t{current} - previous) * fraction;
    return static_cast<std::int32_t>(std::int64_t{32} * previous + ((step + 128) >> 8));
}

}  // namespace

entity::entity(std::int32_t x, std::int32_t y, std::int32_t flag_id)
    : object(holds_others),
      x_(pixel_to_fine(x)),
      y_(pixel_to_fine(y)),
      previous_x_(x_),
      previous_y_(y_) {
    // This also switches the level flag on when the id is not negative.
    set_flag_id(flag_id);
    // The answer is kept because the destructor has to hand the same one back to entity_gone.
    counted_in_ = the_game().entity_made();
}

// The flag id is read straight into its field, not through set_flag_id, so loading an entity does
// not switch its level flag on.
entity::entity(deserializer& in) : object(in, holds_others), counted_in_(the_game().entity_made()) {
    // Scripts place objects anywhere, and the game saves them there.
    in.read_int(x_).read_int(y_).read_int(flag_id_);
    // The previous position is not part of the saved data, so it can be set up only after x_ and
    // y_ have been read.
    sync_previous_position();
}

entity::~entity() {
    the_game().entity_gone(counted_in_);
}

// The order, base object first, then x, y and flag id, must stay the same as in the reading
// constructor.
void entity::serialize(serializer& out) const {
    object::serialize(out);
    out.write_int(x_).write_int(y_).write_int(flag_id_);
}

void entity::draw_overlay(const draw_context&) {}
void entity::update() {}
bool entity::can_be_damaged(damage_type) const {
    return false;
}
bool entity::is_solid() const {
    return false;
}
bool entity::is_underwater() const {
    return false;
}
bool entity::is_ceiling_crawler() const {
    return false;
}
void entity::damage(std::int32_t, damage_type) {}
bool entity::interact() {
    return false;
}
void entity::notify(std::int32_t, std::int32_t) {}
std::int32_t entity::z() const {
    return 16;
}
std::int32_t entity::width() const {
    return 32;
}
std::int32_t entity::height() const {
    return 32;
}
std::int32_t entity::corner_cutoff() const {
    return 0;
}
// By default the position is the middle of the box: a width of 32 puts the left edge 16 pixels
// before it. An odd width rounds down, so 33 also gives 16.
std::int32_t entity::x_offset() const {
    return width() / 2;
}
std::int32_t entity::y_offset() const {
    return height() / 2;
}
std::int32_t entity::speech_x_offset() const {
    return 0;
}
std::int32_t entity::speech_y_offset() const {
    return 0;
}
// The visual size and offsets fall back on those of the collision box, so a kind whose picture
// matches its box need not give them.
std::int32_t entity::visual_width() const {
    return width();
}
std::int32_t entity::visual_height() const {
    return height();
}
std::int32_t entity::visual_x_offset() const {
    return x_offset();
}
std::int32_t entity::visual_y_offset() const {
    return y_offset();
}
bool entity::can_leave() const {
    return true;
}
bool entity::passes_walls() const {
    return false;
}
bool entity::is_persistent() const {
    return true;
}
boost::shared_ptr<Sound> entity::music() const {
    return {};
}
// Besides making the entity inactive, this clears its level flag, the one set_flag_id switched on.
void entity::deactivate() {
    set_level_flag(false);
    active_ = false;
}
bool entity::is_always_active() const {
    return false;
}
std::int32_t entity::alignment() const {
    return 0;
}
std::int32_t entity::box_reach() const {
    return -1;
}
std::uint32_t entity::box_roles() const {
    return 0;
}

// Call this only while the entity is filed in an index: box_index_ is used without the null test
// that side_changed makes.
void entity::refile() noexcept {
    box_index_->moved(*this);
}

void entity::side_changed() noexcept {
    if (box_index_)
        box_index_->regroup(*this);
}

// The flag of the former id is left as it was; just the new one is switched on.
void entity::set_flag_id(std::int32_t n) {
    flag_id_ = n;
    set_level_flag(true);
}

// A negative id means the entity has no level flag, and the call then does nothing.
void entity::set_level_flag(bool on) {
    if (flag_id_ >= 0)
        the_game().set_flag(flag_id_, on);
}

bool entity::test_level_flag() const {
    return flag_id_ >= 0 && the_game().test_flag(flag_id_);
}

// This is the cell under the entity's position, not under its corner: x_ = 800 is pixel 100, so
// column 3.
std::int32_t entity::cell_column() const {
    return fine_to_pixel(x_) / 32;
}
std::int32_t entity::cell_row() const {
    return fine_to_pixel(y_) / 32;
}

// The pixel edges start from the position converted to pixels, and right and bottom are built on
// left and top, so the box keeps its exact size wherever the entity stands.
std::int32_t entity::left() const {
    return fine_to_pixel(x_) - x_offset();
}
std::int32_t entity::top() const {
    return fine_to_pixel(y_) - y_offset();
}
std::int32_t entity::right() const {
    return left() + width();
}
std::int32_t entity::bottom() const {
    return top() + height();
}
// Taken from x_ itself and not from left(), which keeps the part below a pixel: x_ = 1003 with an
// offset of 16 gives 875.
std::int32_t entity::left_fine() const {
    return entity_wrap(std::int64_t{x_} - std::int64_t{8} * x_offset());
}
std::int32_t entity::top_fine() const {
    return entity_wrap(std::int64_t{y_} - std::int64_t{8} * y_offset());
}
std::int32_t entity::right_fine() const {
    return entity_wrap(std::int64_t{left_fine()} + std::int64_t{8} * width());
}
std::int32_t entity::bottom_fine() const {
    return entity_wrap(std::int64_t{top_fine()} + std::int64_t{8} * height());
}
// The sum x + y is constant along the edge that cuts this corner, and points inside the shape have
// at least this sum. A corner at (0, 0) with a cutoff of 4 pixels gives 32, the line from (32, 0)
// to (0, 32).
std::int32_t entity::top_left_diagonal() const {
    return entity_wrap(std::int64_t{left_fine()} + top_fine() + std::int64_t{8} * corner_cutoff());
}
// Along this cut and the bottom-left one the difference x - y is constant instead. Here points
// inside have at most this value, at the bottom left at least the value given there.
std::int32_t entity::top_right_diagonal() const {
    return entity_wrap(std::int64_t{right_fine()} - top_fine() - std::int64_t{8} * corner_cutoff());
}
std::int32_t entity::bottom_left_diagonal() const {
    return entity_wrap(std::int64_t{left_fine()} - bottom_fine() +
                       std::int64_t{8} * corner_cutoff());
}
// The same edges as the single fine methods, but left in 64 bits, so right is never less than left
// through wrapping near the 32-bit limit.
entity::fine_bounds entity::bounds_fine() const {
    const std::int64_t l = std::int64_t{x_} - std::int64_t{8} * x_offset();
    const std::int64_t t = std::int64_t{y_} - std::int64_t{8} * y_offset();
    return {l, t, l + std::int64_t{8} * width(), t + std::int64_t{8} * height()};
}

// One cell decides, the one under the position, however large the box is; without a primary map
// the answer is false.
bool entity::in_water() const {
    const TileMap* map = the_game().primary_map();
    return map && (map->get_cell_flags(cell_column(), cell_row()) & entity_water_cell) != 0;
}

// All comparisons are strict, so boxes that merely share an edge do not intersect. Take a box from
// (0, 0) to (32, 32) with cutoff 8 and an uncut one starting at (28, 28): the rectangles overlap,
// but 28 + 28 < 32 + 32 - 8 fails, as the overlap lies wholly in the cut corner.
bool entity::intersects(const entity& other) const {
    const std::int32_t la = left(), ta = top(), ra = right(), ba = bottom(), ca = corner_cutoff();
    const std::int32_t lb = other.left(), tb = other.top(), rb = other.right(), bb = other.bottom(),
                       cb = other.corner_cutoff();
    // The bounding rectangles first, then the four diagonal edges of the cut corners.
    return lb < ra && la < rb && tb < ba && ta < bb &&  //
           lb + tb + cb < ra + ba - ca && la + ta + ca < rb + bb - cb &&
           lb - bb + cb < ra - ta - ca && la - ba + ca < rb - tb - cb;
}

// The box query supplies the candidates; intersects then drops those that meet this entity merely
// at a cut corner, and the entity itself is left out.
std::vector<entity_ref> entity::touching_objects(const box_filter& filter) const {
    std::vector<entity_ref> touching;
    for (entity_ref& e : the_game().get_objects_in(left(), top(), right(), bottom(), filter))
        if (e.get() != this && e->intersects(*this))
            touching.push_back(std::move(e));
    return touching;
}

void entity::play_sound(const boost::shared_ptr<Sound>& sound, std::int32_t volume) const {
    the_game().play_displaced_sound(sound, fine_to_pixel(x_), fine_to_pixel(y_), volume);
}

std::int32_t entity::interpolated_x(const draw_context& context) const {
    return entity_interpolate(previous_x_, x_, context.fraction);
}
std::int32_t entity::interpolated_y(const draw_context& context) const {
    return entity_interpolate(previous_y_, y_, context.fraction);
}

void entity::draw(const draw_context& context) {
    // No map reaches 2^23 pixels, where a position in 1/256 pixel leaves 32 bits: an entity
    // beyond that (a script may place one anywhere) is seen nowhere, and drawing it would
    // overflow.
    constexpr std::int32_t drawn = (std::int32_t{1} << 26) - (std::int32_t{1} << 21);
    // The limit is 65011712 fine units, or 8126464 pixels, which leaves 262144 pixels below 2^23
    // as room for the offsets subtracted later.
    const auto far = [](std::int32_t v) { return v > drawn || v < -drawn; };
    // The previous position is tested too, because the interpolation starts from it.
    if (far(x_) || far(y_) || far(previous_x_) || far(previous_y_))
        return;
    // The offsets belong inside the guard: a kind measures them from its picture, and a missing
    // picture must cost only this entity's draw, not the frame.
    try {
        // Positions in 1/256 pixel wrap in 32 bits, as the interpolation's do.
        const std::int32_t x = entity_wrap(std::int64_t{interpolated_x(context)} -
                                           std::int64_t{256} * visual_x_offset());
        const std::int32_t y = entity_wrap(std::int64_t{interpolated_y(context)} -
                                           std::int64_t{256} * visual_y_offset());
        draw_subpixel(context, x, y);
    } catch (const std::exception& e) {
        // typeid of *this names the entity's actual class, which tells the reader of the log which
        // kind failed.
        log_message(4, "Exception in %s::draw_subpixel: %s", type_display_name(typeid(*this)),
                    std::string(e.what()));
    }
}

void read_entity_reference(deserializer& in, entity_ref& target) {
    in.read_object(target);
}

namespace {

const entity* entity_in(const entity_ref& e) {
    return e.get();
}
// The cast is unchecked, so the value must hold an entity or nothing. These two overloads let one
// template serve both kinds of set.
const entity* entity_in(const value& v) {
    return static_cast<const entity*>(v.object.get());
}

template <class Set>
void read_set_of_entities(deserializer& in, Set& target) {
    std::int32_t count = 0;
    in.read_int(count);
    // Cleared before the count is tested, so a zero or negative count leaves an empty set and not
    // the old members.
    target.clear();
    if (count <= 0)
        return;
    in.read_held_objects<entity>(target, static_cast<std::size_t>(count))
        .then(target, [](Set& set, deserializer& rest) {
            // Charged for the full size, before anything is dropped, since the lookup set below
            // can grow to one node per member.
            rest.charge(deserializer::node_bytes<entity_ref> * set.size());
            // Users walk the set and call into each member: a null one would be a crash later.
            std::unordered_set<const entity*> read;
            // The first occurrence of a member stays and later ones go, with the order kept: a,
            // null, b, a becomes a, b.
            std::erase_if(set, [&read](const auto& e) {
                const entity* member = entity_in(e);
                return !member || !read.insert(member).second;
            });
        });
}

}  // namespace

void read_entity_set(deserializer& in, std::vector<entity_ref>& target) {
    read_set_of_entities(in, target);
}

void read_entity_set(deserializer& in, std::vector<value>& target) {
    read_set_of_entities(in, target);
}

}  // namespace tarvine::corvel
