#pragma once

// A projectile of a kind from the missile table: it flies straight or in an arc (rising in
// water when its kind floats), vanishes at the first wall, and hits every creature it touches
// that its damage type can hurt and that is not on its launcher's side. Not kept in saved games;
// its saved form exists for the stream's sake.

#include <cstdint>
#include <string_view>

#include "game/world/effects/missile_table.hpp"
#include "game/world/entities/entity.hpp"

namespace tarvine::corvel {

class Missile final : public entity {
public:
    // At pixel (x, y), flying (dx, dy) pixels a tick; alignment 0 hits every side. Raises
    // std::runtime_error "Illegal missile name: 'NAME'" for a name the table lacks.
    Missile(std::string_view name, std::int32_t x, std::int32_t y, std::int32_t dx, std::int32_t dy,
            std::int32_t alignment);
    // The same with kind `index` of a table that outlives the missile; an index outside it
    // raises std::out_of_range.
    Missile(const missile_data& table, std::int32_t index, std::int32_t x, std::int32_t y,
            std::int32_t dx, std::int32_t dy, std::int32_t alignment);
    // Raises the same error for a saved name the program's table lacks, and deserializer::error
    // for a saved index outside it.
    explicit Missile(deserializer& in);

    // A missile built at (x, y) and then moved (ox, oy) pixels, the muzzle of whatever fires
    // it, is added to the game only when both moves go all the way; true when it was.
    static bool launch(std::string_view name, std::int32_t x, std::int32_t y, std::int32_t dx,
                       std::int32_t dy, std::int32_t ox, std::int32_t oy, std::int32_t alignment);

    void serialize(serializer& out) const override;
    void draw_subpixel(const draw_context& context, std::int32_t x, std::int32_t y) override;
    void update() override;
    bool is_underwater() const override;
    std::int32_t z() const override;
    std::int32_t width() const override;
    std::int32_t height() const override;
    std::int32_t corner_cutoff() const override;
    std::int32_t x_offset() const override;
    std::int32_t y_offset() const override;
    // Turned or not: the box only swaps its axes.
    std::int32_t box_reach() const override;
    bool is_persistent() const override;
    std::int32_t alignment() const override;

    const missile_type& type() const noexcept { return *kind_; }
    std::int32_t type_index() const noexcept { return type_; }
    // Quarter pixels per tick.
    std::int32_t dx() const noexcept { return dx_; }
    std::int32_t dy() const noexcept { return dy_; }
    // The mirror and axis bits of the draw flags for the way it flies.
    std::int32_t draw_flags() const;

private:
    // A "rotate" kind flying more up or down than across turns its box with its sprite.
    bool turned() const;

    const missile_type* kind_;
    std::int32_t dx_ = 0;
    std::int32_t dy_ = 0;
    std::int32_t type_ = 0;
    std::int32_t alignment_ = 0;
};

// Moves the entity ox pixels across, then oy pixels down (negative: the other way); true when
// both moves went all the way.
bool move_fully(entity& e, std::int32_t ox, std::int32_t oy);

}  // namespace tarvine::corvel
