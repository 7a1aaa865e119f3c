/*
 * Gives creatures their shared behaviour: a radiance charge that burns others, a coloured damage
 * effect, layered drawing, bleeding and death. One effect type and timer serve both the tint of a
 * living creature and the delay of a slow death. die() either bursts the creature at once or
 * starts that timer, which update() counts down until run_death_effect() ends it. Drawing and
 * bursting both work from appearance_layers(), so gibs come only from where the pictures are
 * opaque.
 */
#include "game/world/creatures/creature.hpp"

#include <algorithm>
#include <limits>

#include "game/gfx/tile_draw_flags.hpp"
#include "game/gfx/tile_map.hpp"
#include "game/gfx/tile_set.hpp"
#include "game/script/serialization/deserializer.hpp"
#include "game/script/serialization/serializer.hpp"
#include "game/script/value.hpp"
#include "game/sound/sound.hpp"
#include "game/world/effects/bubble.hpp"
#include "game/world/effects/particle.hpp"
#include "game/world/entities/game.hpp"

namespace tarvine::corvel {

namespace {

constexpr std::uint32_t fire_cell = 0x10;
constexpr std::int32_t glow_mode = 6;
// Radiance burns and fire cells hurt every eighth tick.
constexpr std::int32_t burn_period = 8;
constexpr std::int32_t radiance_burn = 2;
constexpr std::int32_t fire_cell_burn = 4;
// A frozen creature at least this large (in square pixels) shatters audibly.
constexpr std::int64_t loud_shatter_area = 4096;

// Types whose death shows their colour for a while before the death effect. Any other number,
// an unknown word's -1 among them, dies at once.
bool dies_slowly(damage_type type) {
    switch (type) {
        case damage_type::cold:
        case damage_type::light:
        case damage_type::acid:
        case damage_type::fire:
        case damage_type::dark:
        case damage_type::gas:
            return true;
        default:
            return false;
    }
}

// The old mode is cleared first, since ORing two modes would give a third. The mode has to fit
// within the mask, or it would set other flags.
std::int32_t with_colour_mode(std::int32_t flags, std::int32_t mode) {
    return (flags & ~tile_colour_mode) | mode;
}

// The draw flags of a layer that shows the colour of a damage type.
std::int32_t effect_flags(std::int32_t flags, damage_type type) {
    switch (type) {
        case damage_type::cold:
            return with_colour_mode(flags, 1);
        case damage_type::electrical:
            // Sets every bit of the mask, so whatever mode was there before needs no clearing.
            return flags | tile_colour_mode;
        case damage_type::light:
            return with_colour_mode(flags, 4);
        case damage_type::acid:
        case damage_type::gas:
            return with_colour_mode(flags, 3);
        case damage_type::fire:
            return with_colour_mode(flags, 2);
        case damage_type::dark:
            return with_colour_mode(flags, 5);
        default:
            return flags;
    }
}

std::int32_t saturate(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

creature::creature(std::int32_t x, std::int32_t y, std::int32_t flag_id) : entity(x, y, flag_id) {}

// Reads fields in the order serialize() writes them. Versions up to 5 hold neither type nor timer
// and versions up to 11 no charge; what is absent stays 0. The type is not range-checked: a number
// without a case falls to the defaults of the switches here.
creature::creature(deserializer& in) : entity(in) {
    std::int32_t type = 0;
    std::int32_t timer = 0;
    std::int32_t charge = 0;
    // The timer and the charge count down to 0 and never below it: below, they would count down
    // for ever.
    if (in.version > 5)
        in.read_int(type).read_int_within(timer, 0, std::numeric_limits<std::int32_t>::max(),
                                          "creature effect timer out of range");
    if (in.version > 11)
        in.read_int_within(charge, 0, std::numeric_limits<std::int32_t>::max(),
                           "creature radiance out of range");
    set_effect(static_cast<damage_type>(type), timer);
    set_radiance(charge);
}

creature::~creature() = default;

void creature::serialize(serializer& out) const {
    entity::serialize(out);
    out.write_int(static_cast<std::int32_t>(effect_type_)).write_int(effect_timer_);
    out.write_int(radiance_);
}

// Reads the charge that set_attribute() sets under the same name; any arguments are ignored, and
// other names go to the base class.
value creature::call_method(const qstring& name, std::span<const value> args) {
    static const qstring radiance_name("radiance");
    if (name == radiance_name)
        return value(radiance_);
    return entity::call_method(name, args);
}

void creature::set_attribute(const qstring& name, const value& v) {
    static const qstring radiance_name("radiance");
    if (name == radiance_name)
        set_radiance(v.to_int());
    else
        entity::set_attribute(name, v);
}

// With no layers nothing is drawn and covers_point() is false everywhere, so a burst throws no
// gibs.
std::vector<appearance_layer> creature::appearance_layers() const {
    return {};
}
bool creature::faces_right() const {
    return true;
}
void creature::on_death() {}
// With this answer update() counts the effect timer down but never runs the death effect, so a
// slow death ends only for a creature that reports itself dead.
bool creature::is_dead() const {
    return false;
}
bool creature::green_blood() const {
    return false;
}

void creature::set_radiance(std::int32_t charge) noexcept {
    radiance_ = std::max(charge, 0);
}

// Replaces a running effect instead of adding to it. A negative time counts as 0, which shows no
// colour.
void creature::set_effect(damage_type type, std::int32_t ticks) noexcept {
    effect_type_ = type;
    set_effect_timer(ticks);
}

void creature::set_effect_timer(std::int32_t ticks) noexcept {
    effect_timer_ = std::max(ticks, 0);
}

void creature::draw_subpixel(const draw_context& context, std::int32_t x, std::int32_t y) {
    const bool right = faces_right();
    for (const appearance_layer& layer : appearance_layers()) {
        // The layer's own flags are folded in here and the appearance drawn without them, so
        // that facing left turns a mirrored layer back and a damage colour replaces its colour
        // mode rather than mixing with it.
        std::int32_t flags = layer.picture.flags();
        if (layer.takes_effects && effect_timer_ > 0)
            flags = effect_flags(flags, effect_type_);
        // x and y are in 256ths of a pixel, the layer's offsets in whole pixels.
        std::int32_t px = x + 256 * layer.offset_x;
        // Facing left mirrors the layer's place as well as its picture: with a visual width of 64,
        // a tile 32 wide and an offset of 8, it moves from 8 to 64 - 32 - 8 = 24, leaving the 8
        // pixels on the other side.
        if (!right) {
            const std::int32_t tile_width = layer.picture.get_tile().tile_set().tile_width();
            px = x + 256 * (visual_width() - tile_width - layer.offset_x);
            flags ^= tile_mirror_x;
        }
        const std::int32_t py = y + 256 * layer.offset_y;
        const appearance bare = layer.picture.with_flags(0);
        context.draw(bare, px, py, layer.frame, flags, 255);
        // The glow is a second copy, 16 pixels up and to the left, that fades with the charge: 50
        // gives opacity 100, and 128 or more gives 255. Doubling in 64 bits keeps a huge charge
        // from overflowing.
        if (radiance_ > 0 && layer.takes_effects) {
            const auto opacity = static_cast<std::uint32_t>(
                std::min<std::int64_t>(2 * std::int64_t{radiance_}, 255));
            context.draw(bare, px - 16 * 256, py - 16 * 256, layer.frame,
                         with_colour_mode(flags, glow_mode), opacity);
        }
    }
}

std::uint32_t creature::box_roles() const {
    return box_role::creature;
}

void creature::update() {
    // The charge falls by one each update, but burns only on every eighth frame. This stands
    // before the test for death, so a creature dying slowly still burns what it touches.
    if (radiance_ > 0) {
        --radiance_;
        if (the_game().get_frame() % burn_period == 0) {
            // A creature of side 0 also burns others of side 0; one of another side spares its
            // own.
            for (const entity_ref& other : touching_objects(creatures_not_of_side(alignment())))
                if (alignment() == 0 || alignment() != other->alignment())
                    other->damage(radiance_burn, damage_type::fire);
        }
    }
    // For a living creature the timer only limits how long the colour shows. For a dead one its
    // step to 0 runs the death effect, once, as later updates find it at 0 and return below. Both
    // returns also keep fire cells from hurting the dead.
    if (effect_timer_ > 0) {
        --effect_timer_;
        if (is_dead()) {
            if (effect_timer_ == 0)
                run_death_effect();
            return;
        }
    } else if (is_dead()) {
        return;
    }
    if (the_game().get_frame() % burn_period == 0 && in_fire_cell())
        damage(fire_cell_burn, damage_type::fire);
}

// Ends a slow death with particles chosen by the effect type; a type without a case leaves none.
// Here on_death() comes before the burst, while in die() it comes after.
void creature::run_death_effect() {
    on_death();
    switch (effect_type_) {
        case damage_type::cold:
            // A creature of 64 by 64 pixels just reaches the limit of 4096; one of 64 by 63, at
            // 4032, stays silent.
            if (std::int64_t{width()} * height() >= loud_shatter_area)
                play_sound(get_sound("window"), 255);
            burst_into_gibs("frozen_shard", 0);
            break;
        case damage_type::light:
            burst_into_gibs("white_gib", 1);
            break;
        case damage_type::acid:
        case damage_type::gas:
            burst_into_gibs("acid_gib", 1);
            break;
        case damage_type::fire:
            burst_into_gibs("ash", 0);
            break;
        case damage_type::dark:
            burst_into_gibs("black_gib", 1);
            break;
        default:
            break;
    }
    set_active(false);
}

void creature::die(damage_type type) {
    // What has left the game cannot die again: on_death runs once.
    if (!active())
        return;
    // The creature stays active while its colour shows; update() takes it out of the game when the
    // timer ends.
    if (dies_slowly(type)) {
        set_effect(type, death_ticks);
        return;
    }
    burst_into_gibs(green_blood() ? "acid_gib" : "gib", 2);
    on_death();
    set_active(false);
}

// Physical damage and drowning show as particles and leave the current effect alone. Other types
// tint the creature for four ticks a point, so 5 points last 20 ticks; the product is taken in 64
// bits and capped so that a huge amount cannot turn negative.
void creature::bleed(damage_type type, std::int32_t amount) {
    if (amount <= 0)
        return;
    switch (type) {
        case damage_type::physical:
            spray_blood();
            break;
        case damage_type::drowning:
            release_bubble();
            break;
        default:
            set_effect(type, saturate(4 * std::int64_t{amount}));
            break;
    }
}

// Lays 16 pixel squares over the box from its top left corner. The last column and row may reach
// past it: a width of 40 takes three columns, 48 pixels.
void creature::burst_into_gibs(const std::string& particle_type, std::int32_t scale) {
    const std::int32_t l = left();
    const std::int32_t t = top();
    const std::int32_t r = l + width();
    const std::int32_t b = t + height();
    for (std::int32_t y = t; y < b; y += 16)
        for (std::int32_t x = l; x < r; x += 16)
            gib_block(x, y, 16, particle_type, scale);
}

// Throws one gib from a block whose four corners are all covered, else tries its quarters, down to
// 4 pixels. A solid 16 pixel square thus gives one gib and a ragged one up to 16. Only corners are
// tested, so a hole inside goes unnoticed.
void creature::gib_block(std::int32_t x, std::int32_t y, std::int32_t size,
                         const std::string& particle_type, std::int32_t scale) {
    const std::int32_t last = size - 1;
    if (covers_point(x, y) && covers_point(x + last, y) && covers_point(x, y + last) &&
        covers_point(x + last, y + last)) {
        // The vertical offset is drawn first.
        const auto dy = static_cast<std::int32_t>(the_game().random(size));
        const auto dx = static_cast<std::int32_t>(the_game().random(size));
        spawn_gib(x + dx, y + dy, particle_type, scale);
        return;
    }
    // The only stop for an uncovered block, so the starting size must come to exactly 4 by
    // halving.
    if (size == 4)
        return;
    const std::int32_t half = size / 2;
    gib_block(x, y, half, particle_type, scale);
    gib_block(x + half, y, half, particle_type, scale);
    gib_block(x, y + half, half, particle_type, scale);
    gib_block(x + half, y + half, half, particle_type, scale);
}

void creature::spawn_gib(std::int32_t x, std::int32_t y, const std::string& particle_type,
                         std::int32_t scale) {
    // The horizontal speed's random number is drawn first.
    const auto rx = static_cast<std::int32_t>(the_game().random(32));
    const auto ry = static_cast<std::int32_t>(the_game().random(32));
    // Subtracting 16 centres the random part, and the scale adds speed away from the creature's
    // position. With scale 2, a gib 10 pixels to the right and a random 16 give 16 + 20 - 16 = 20;
    // scale 0 leaves only the random scatter.
    const std::int32_t dx = rx + scale * (x - fine_to_pixel(this->x())) - 16;
    const std::int32_t dy = ry + scale * (y - fine_to_pixel(this->y())) - 16;
    the_game().add_object(create_particle(particle_type, x, y, dx, dy, this));
}

void creature::spray_blood() {
    struct speed {
        std::int32_t dx, dy;
    };
    // The diagonal drops use 24 on each axis, about 34 in all, to fly nearly as fast as the
    // straight ones at 32.
    static constexpr speed drops[] = {{-32, 0},   {32, 0},   {0, 32},   {0, -32},
                                      {-24, -24}, {24, -24}, {-24, 24}, {24, 24}};
    const std::int32_t px = fine_to_pixel(x());
    const std::int32_t py = fine_to_pixel(y());
    for (const speed& drop : drops)
        the_game().add_object(create_particle("blood", px, py, drop.dx, drop.dy, nullptr));
}

void creature::release_bubble() {
    the_game().add_object(new Bubble(fine_to_pixel(x()), fine_to_pixel(y())));
}

// Takes a point back to a pixel of each layer's picture, undoing the facing first, then the
// offset, then the layer's own mirroring. One layer at least half opaque there is enough, whether
// or not it takes effects.
bool creature::covers_point(std::int32_t x, std::int32_t y) const {
    const bool right = faces_right();
    for (const appearance_layer& layer : appearance_layers()) {
        const Tile& tile = layer.picture.get_tile();
        const TileSet& set = tile.tile_set();
        const std::int32_t flags = layer.picture.flags();
        std::int32_t lx = x - left();
        // Facing left, the point is mirrored within the box: in a width of 32, column 5 becomes
        // 26.
        if (!right)
            lx = width() - lx - 1;
        std::int32_t ly = y - top() - layer.offset_y;
        if (flags & tile_mirror_y)
            ly = set.tile_height() - 1 - ly;
        lx -= layer.offset_x;
        if (flags & tile_mirror_x)
            lx = set.tile_width() - 1 - lx;
        if ((tile.pixel_opacity(lx, ly, layer.frame) & 0xff) >= 128)
            return true;
    }
    return false;
}

bool creature::in_fire_cell() const {
    const TileMap* map = the_game().primary_map();
    // Looks at the 32 pixel cell holding the creature's lowest pixel row: a bottom of 64 gives row
    // 63 / 32 = 1, not the row beneath. Without a map there is no fire.
    return map && (map->get_cell_flags(fine_to_pixel(x()) / 32, (bottom() - 1) / 32) & fire_cell);
}

}  // namespace tarvine::corvel
