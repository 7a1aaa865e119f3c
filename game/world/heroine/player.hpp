#pragma once

// The heroine: the one creature steered from the keyboard. Each tick she reads the input,
// walks (following slopes), jumps, falls and crouches through the tile map, counts the timed
// effects that items and scripts grant through game variables, drowns when she stays under
// water, goes through doors, talks to what she touches and leaves the level at its edges. Her
// hit and magic points are the game's, not hers.

#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "game/world/creatures/creature.hpp"
#include "game/world/heroine/player_sprites.hpp"

namespace tarvine::corvel {

enum class player_pose : std::int32_t {
    stand = 0,
    walk = 1,
    walk_down = 2,  // the last step went down a slope
    walk_up = 3,    // the last step went up a slope
    jump = 4,       // rising
    fall = 5,       // falling, or hanging at the top of a jump
    door = 6,       // going through a door
    crouch = 7,
    stand_up = 8,
    crouch_down = 9,
    land = 10,  // recovering from a hard landing
};

class Player : public creature {
public:
    // Ticks of the door, crouching and landing poses.
    static constexpr std::int32_t door_ticks = 17;
    static constexpr std::int32_t crouch_ticks = 8;
    static constexpr std::int32_t land_ticks = 12;

    // At pixel (x, y), facing 2 (right) or 6 (left), with the radiance the game kept for her.
    Player(std::int32_t x, std::int32_t y, std::int32_t facing);
    explicit Player(deserializer& in);
    ~Player() override;

    void serialize(serializer& out) const override;
    // "hp" and "mp" are the game's points; setting one below 0 sets 0.
    value call_method(const qstring& name, std::span<const value> args) override;
    void set_attribute(const qstring& name, const value& v) override;

    void draw_subpixel(const draw_context& context, std::int32_t x, std::int32_t y) override;
    void update() override;
    bool can_be_damaged(damage_type type) const override;
    // An amount of 0 or less does nothing.
    void damage(std::int32_t amount, damage_type type) override;
    std::int32_t z() const override;
    std::int32_t width() const override;
    std::int32_t height() const override;
    std::int32_t corner_cutoff() const override;
    std::int32_t y_offset() const override;
    std::int32_t visual_width() const override;
    std::int32_t visual_height() const override;
    std::int32_t visual_x_offset() const override;
    std::int32_t visual_y_offset() const override;
    bool is_always_active() const override;
    std::int32_t alignment() const override;

    std::vector<appearance_layer> appearance_layers() const override;
    bool faces_right() const override;
    void on_death() override;
    bool is_dead() const override;

    // Brings her shadow companion along when the game says she has one.
    void spawn_shadow();
    // Where she looks, from the input (also at the update's early returns).
    void update_aim();
    // The hand inside her 64 × 64 sprite, facing right.
    sprite_point hand_position() const;

    player_pose pose() const noexcept { return static_cast<player_pose>(pose_); }
    std::int32_t aim() const noexcept { return aim_; }
    std::int32_t facing() const noexcept { return facing_; }
    std::int32_t vx() const noexcept { return vx_; }
    std::int32_t vy() const noexcept { return vy_; }
    std::int32_t pose_timer() const noexcept { return pose_timer_; }
    std::int32_t water_ticks() const noexcept { return water_ticks_; }
    std::int32_t spell_state() const noexcept { return spell_state_; }
    std::int32_t spell_kind() const noexcept { return spell_kind_; }
    std::int32_t spell_timer() const noexcept { return spell_timer_; }
    // Pixels from her hand to the first wall while the fire beam burns.
    std::int32_t beam_length() const noexcept { return beam_length_; }

    // One tick of her spells: fire held charges, letting go casts (see spell_rules.hpp).
    void update_spell();
    // Nothing while the collar of spell suppression is worn.
    void try_begin_cast();
    // Starts charging the equipped spell when she has the points for it.
    void begin_cast();
    // A missile from her hand in the direction she aims, `speed` pixels a tick; false when it
    // could not start.
    bool launch_from_hand(const char* missile, std::int32_t speed);
    // A short spark from her middle in direction 0 to 7.
    bool launch_minor_spark(std::int32_t direction);
    // Measures the fire beam to the first wall and burns what stands along it.
    void update_fire_beam();

private:
    struct tick_input;

    sprite_family family() const;
    body_state body() const;
    // The water test, made at her head when she crouches.
    bool head_in_water() const;
    // Whether the speed boost is on for this tick.
    bool count_down_effects();
    tick_input read_input();
    void breathe();
    void walk(const tick_input& in, std::int32_t top_speed);
    void move_in_air(const tick_input& in, std::int32_t top_speed);
    void jump_or_crouch(const tick_input& in);
    void land();
    void fall();
    void use_door_or_talk(const tick_input& in);
    // False when the update ends here.
    bool go_through_door();
    void crouch(const tick_input& in);
    // False when the update ends here.
    bool finish_transition();
    void leave_at_edge();
    // Log the door she stands at and the column of cells she is in whenever they change, for
    // whoever drives the game from outside and must know when "up" takes her through or when
    // she is in reach of something.
    void note_door_underfoot();
    void note_column();

    // The spell machine's steps.
    void start_attempt();
    void charge_step(bool fire);
    void complete_charge(bool fire);
    void release_charge();
    void cancel_charge();
    void start_cast();
    void cast_step();
    void cast_effect();
    // Takes the points of a cast, never below 0.
    static void spend_magic(std::int32_t cost);
    // Her hand in world pixels.
    sprite_point hand_point() const;

    void add_spell_glow_layer(std::vector<appearance_layer>& layers, sprite_point hand) const;
    void add_fire_beam_layers(std::vector<appearance_layer>& layers, sprite_point hand) const;
    void draw_selection_cross(const draw_context& context, std::int32_t x, std::int32_t y) const;

    std::int32_t pose_ = 0;
    std::int32_t aim_ = 0;
    std::int32_t spell_state_ = 0;
    std::int32_t spell_kind_ = 0;
    // Kept in saved games; nothing reads it.
    std::int32_t reserved_ = 0;
    std::int32_t beam_length_ = 0;
    std::int32_t pose_timer_ = 0;
    std::int32_t spell_timer_ = 0;
    std::int32_t vx_ = 0;
    std::int32_t vy_ = 0;
    std::int32_t facing_ = 2;
    std::int32_t water_ticks_ = 0;
    // Not saved: only the log reads them.
    std::int32_t door_underfoot_ = -1;
    std::int32_t column_ = std::numeric_limits<std::int32_t>::min();
};

// A new heroine for a level to place, her shadow companion already in the game.
entity_ref create_player(std::int32_t x, std::int32_t y, std::int32_t facing);

}  // namespace tarvine::corvel
