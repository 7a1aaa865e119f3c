#pragma once

// The common base of the heroine and the scripted monsters: an entity drawn from a list of
// appearance layers that shows the colour of the last damage it took for a while, can glow with
// a radiance charge that burns what it touches, bleeds, and dies in a way that depends on what
// killed it (bursting into gibs, shattering, turning to ash or simply vanishing). Hit points are
// not kept here: each kind keeps its own and calls bleed and die when a hit hurts or kills.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "game/gfx/appearance.hpp"
#include "game/script/damage_type.hpp"
#include "game/world/entities/entity.hpp"

namespace tarvine::corvel {

// One sprite of a creature's picture, placed relative to the draw position (its top-left).
struct appearance_layer {
    appearance picture;
    // Pixels.
    std::int32_t offset_x = 0;
    std::int32_t offset_y = 0;
    std::int32_t frame = 0;
    // The layer shows the damage colour and the radiance glow.
    bool takes_effects = false;
};

class creature : public entity {
public:
    // Ticks a timed death shows its colour before the death effect.
    static constexpr std::int32_t death_ticks = 32;

    creature(std::int32_t x, std::int32_t y, std::int32_t flag_id);
    // Streams before version 6 hold no creature fields, before 12 no radiance.
    explicit creature(deserializer& in);
    ~creature() override;

    void serialize(serializer& out) const override;
    // "radiance" is read and set here; every other name is the entity's.
    value call_method(const qstring& name, std::span<const value> args) override;
    void set_attribute(const qstring& name, const value& v) override;
    void draw_subpixel(const draw_context& context, std::int32_t x, std::int32_t y) override;
    void update() override;
    // Hurt by attacks; the heroine's and the monsters' kinds.
    std::uint32_t box_roles() const override;

    // The picture, first layer drawn first; none by default.
    virtual std::vector<appearance_layer> appearance_layers() const;
    // False mirrors the whole picture.
    virtual bool faces_right() const;
    // Runs once, on either way of dying.
    virtual void on_death();
    virtual bool is_dead() const;
    // Bursts into "acid_gib" rather than "gib".
    virtual bool green_blood() const;

    // The visible reaction to a hit that did not kill: blood for a physical hit, an air bubble
    // for drowning, the type's colour for four ticks per point otherwise. An amount of 0 or less
    // is no hit at all.
    void bleed(damage_type type, std::int32_t amount);
    // The standard death: cold, light, acid, fire, dark and gas show their colour for
    // death_ticks before the death effect; the other types burst into gibs at once. A creature
    // that has left the game dies no more.
    void die(damage_type type);
    // Breaks the visible picture into particles of the named type, flying outward from the hot
    // spot faster the larger the scale (0: in random directions).
    void burst_into_gibs(const std::string& particle_type, std::int32_t scale);
    void spawn_gib(std::int32_t x, std::int32_t y, const std::string& particle_type,
                   std::int32_t scale);
    // Whether some layer has an opaque pixel at world pixel (x, y).
    bool covers_point(std::int32_t x, std::int32_t y) const;
    // The cell under the creature's feet at its hot spot's column burns.
    bool in_fire_cell() const;

    // Ticks left of the colour of the last damage; on a dead creature, of its timed death.
    std::int32_t effect_timer() const noexcept { return effect_timer_; }
    damage_type effect_type() const noexcept { return effect_type_; }
    std::int32_t radiance() const noexcept { return radiance_; }
    // A charge never goes below 0.
    void set_radiance(std::int32_t charge) noexcept;

protected:
    // A timer never goes below 0.
    void set_effect(damage_type type, std::int32_t ticks) noexcept;
    void set_effect_timer(std::int32_t ticks) noexcept;

private:
    // The end of a timed death.
    void run_death_effect();
    // Eight drops of blood flying out from the hot spot.
    void spray_blood();
    void release_bubble();
    // A block of size × size pixels at (x, y): one gib when its corners are covered, else its
    // four quarters down to 4 × 4.
    void gib_block(std::int32_t x, std::int32_t y, std::int32_t size,
                   const std::string& particle_type, std::int32_t scale);

    std::int32_t effect_timer_ = 0;
    damage_type effect_type_ = damage_type::cold;
    std::int32_t radiance_ = 0;
};

}  // namespace tarvine::corvel
