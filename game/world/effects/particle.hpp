#pragma once

// A small short-lived sprite (a drop of blood, a spark, a splinter) of a kind from the particle
// table: it flies, falls, slows down, bounces off walls, fades out and vanishes. Its collision
// box is one pixel at its centre. It hurts and blocks nothing. A saved game keeps the particles
// still flying in the level, each with the creature that gave it off.

#include <cstdint>
#include <string_view>

#include "game/script/value.hpp"
#include "game/world/effects/particle_table.hpp"
#include "game/world/entities/entity.hpp"

namespace tarvine::corvel {

class particle final : public entity {
public:
    // At pixel (x, y), with speeds in 1/8 pixel per tick, at most 2^24 either way; `reference`,
    // the creature that gave it off, is kept, not used.
    particle(const particle_type& type, std::int32_t x, std::int32_t y, std::int32_t dx,
             std::int32_t dy, entity_ref reference);
    // Raises std::runtime_error "Illegal particle type: 'NAME'" for a type the table lacks.
    explicit particle(deserializer& in);

    void serialize(serializer& out) const override;
    void visit_held(held_visitor& visit) const override;
    void drop_held() noexcept override;
    void draw_subpixel(const draw_context& context, std::int32_t x, std::int32_t y) override;
    void update() override;
    std::int32_t z() const override;
    std::int32_t width() const override;
    std::int32_t height() const override;
    std::int32_t box_reach() const override;
    std::int32_t visual_width() const override;
    std::int32_t visual_height() const override;
    std::int32_t visual_x_offset() const override;
    std::int32_t visual_y_offset() const override;
    bool is_persistent() const override;

    const particle_type& type() const noexcept { return *type_; }
    std::int32_t dx() const noexcept { return dx_; }
    std::int32_t dy() const noexcept { return dy_; }
    std::int32_t age() const noexcept { return age_; }
    entity_ref reference() const noexcept { return static_cast<entity*>(reference_.object.get()); }
    // The fade bits of the draw flags at the particle's age.
    std::int32_t fade_flags() const;

private:
    const particle_type* type_;
    std::int32_t dx_ = 0;
    std::int32_t dy_ = 0;
    std::int32_t age_ = 0;
    // An entity or nothing.
    value reference_;
};

// A new particle of the named type from the program's table, not yet added to the game. Raises
// std::runtime_error "Illegal particle type: 'NAME'" for a name the table lacks.
boost::intrusive_ptr<particle> create_particle(std::string_view type, std::int32_t x,
                                               std::int32_t y, std::int32_t dx, std::int32_t dy,
                                               entity_ref reference);

}  // namespace tarvine::corvel
