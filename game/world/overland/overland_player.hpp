#pragma once

// The heroine on an overland level: a small figure that walks from cell centre to cell centre of
// the 32-pixel grid, steered by the input. Water is crossed on a boat, cells that cannot be
// walked on a dragon; transfer points send it into other levels. What the map codes of an overland
// map mean to it:
//   15 impassable, 14 only on the dragon, 13 water (the boat or the dragon, or into a boat's
//   cell), 0-12 land where the dragon may land, above 15 land where it may not.
// Where it stands and where it left its vehicles are kept in game variables ("overland_player_x",
// "overland_player_y", "overland_player_dir", "boat_x", "boat_y", "dragon_x", "dragon_y").
// Saved games store it under the class name "overland_player".

#include <cstdint>
#include <span>

#include "game/world/entities/entity.hpp"

namespace tarvine::corvel {

class overland_player : public entity {
public:
    enum mode_kind : std::int32_t {
        walking = 0,
        on_boat = 1,
        on_dragon = 2,
        taking_off = 3,
        landing = 4
    };
    // Ticks a take-off or a landing lasts.
    static constexpr std::int32_t transition_ticks = 32;
    // Fine units a tick: 4 pixels on foot, 8 on a vehicle.
    static constexpr std::int32_t foot_step = 32;
    static constexpr std::int32_t vehicle_step = 64;

    // At pixel (x, y) facing `direction` (0 up, 2 right, 4 down, 6 left; another value faces
    // down), on the dragon when `flying`. The caller adds it to the game.
    overland_player(std::int32_t x, std::int32_t y, std::int32_t direction, bool flying);
    // A saved direction, mode or counter outside its range is damaged data: deserializer::error.
    explicit overland_player(deserializer& in);
    ~overland_player() override;

    void serialize(serializer& out) const override;
    // "hp" and "mp" are the game's points.
    value call_method(const qstring& name, std::span<const value> args) override;
    void set_attribute(const qstring& name, const value& v) override;
    void draw_subpixel(const draw_context& context, std::int32_t x, std::int32_t y) override;
    void update() override;
    bool is_always_active() const override;

    std::int32_t direction() const noexcept { return direction_; }
    std::int32_t mode() const noexcept { return mode_; }
    std::int32_t counter() const noexcept { return counter_; }
    // Both fine coordinates at pixel 16 of their cell.
    bool at_cell_centre() const noexcept;

private:
    void finish_transition();
    // Towards the next cell centre in the direction, never past it.
    void walk_between_cells(std::int32_t step);
    void steer();
    // False when the figure stayed where it was.
    bool try_move(std::int32_t step);
    void use_fire();
    void arrive();

    std::int32_t direction_ = 4;
    std::int32_t mode_ = walking;
    std::int32_t counter_ = 0;
};

// The figure of an overland level, with the heroine's lasting effects ("player_radiance",
// "player_resistance", "player_morph", "player_stealth", "player_power", "player_shadow") ended.
// The caller adds it to the game.
entity_ref create_overland_player(std::int32_t x, std::int32_t y, std::int32_t direction,
                                  bool flying);

// The figure an overland level puts down on arrival, which the level's activation makes through
// this: on foot, as nothing else places the figure, and a dragon it flew stays where the level's
// own scripts put it back.
entity_ref arriving_overland_player(std::int32_t x, std::int32_t y, std::int32_t direction);

}  // namespace tarvine::corvel
