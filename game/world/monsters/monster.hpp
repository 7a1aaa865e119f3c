#pragma once

// The scripted creature of the game: everything that makes one kind differ from another comes
// from its description (monster_description.hpp), above all the script handlers of its states.
// The monster keeps only the numbers its scripts read and write, runs the handler of its current
// state for each event, walks the tree of state blocks when the state changes, and applies the
// rules every monster shares: gravity when frozen or dead, drowning, touch damage, damage masks,
// death and the boss's health bar.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "game/script/runaway_watch.hpp"
#include "game/script/value.hpp"
#include "game/world/creatures/creature.hpp"
#include "game/world/monsters/monster_description.hpp"

namespace tarvine::corvel {

class Monster final : public creature {
public:
    // At pixel (x, y), in state 0 with 1 hit point, before its "init" event: use
    // create_monster_with_id. Raises the archive's error when the description cannot be read.
    Monster(std::int32_t x, std::int32_t y, std::int32_t flag_id, const std::string& name);
    // Runs no event. Streams up to version 4 hold two integers for speed and the free slots, up
    // to version 6 three where the underwater count is the middle one.
    explicit Monster(deserializer& in);

    void serialize(serializer& out) const override;
    void visit_held(held_visitor& visit) const override;
    void drop_held() noexcept override;
    value call_method(const qstring& name, std::span<const value> args) override;
    void set_attribute(const qstring& name, const value& v) override;
    void draw_subpixel(const draw_context& context, std::int32_t x, std::int32_t y) override;
    void draw_overlay(const draw_context& context) override;
    void update() override;
    bool can_be_damaged(damage_type type) const override;
    bool is_solid() const override;
    bool is_ceiling_crawler() const override;
    // Amounts of 0 or less do nothing; a monster already dying takes no further hit.
    void damage(std::int32_t amount, damage_type type) override;
    bool interact() override;
    void notify(std::int32_t a, std::int32_t b) override;
    std::int32_t z() const override;
    std::int32_t width() const override;
    std::int32_t height() const override;
    std::int32_t corner_cutoff() const override;
    std::int32_t x_offset() const override;
    std::int32_t y_offset() const override;
    // The largest of its description's states: a monster's description never changes.
    std::int32_t box_reach() const override;
    // A creature; a blocker when any of its states is solid.
    std::uint32_t box_roles() const override;
    std::int32_t speech_x_offset() const override;
    std::int32_t speech_y_offset() const override;
    bool can_leave() const override;
    boost::shared_ptr<Sound> music() const override;
    bool is_always_active() const override;
    std::int32_t alignment() const override;
    std::vector<appearance_layer> appearance_layers() const override;
    bool faces_right() const override;
    void on_death() override;
    bool is_dead() const override;
    bool green_blood() const override;

    // Runs the current state's handler of the event; 1 when there was one. A handler's error of
    // the standard family is logged and counts as handled.
    std::int32_t run_event(monster_event e, const value& arg, std::int32_t x = 0,
                           std::int32_t y = 0, const draw_context* target = nullptr);
    // The leave handlers from `from` outward and the enter handlers inward to `to`, stopping at
    // their closest common block.
    void change_state(const MonsterStateDesc* from, const MonsterStateDesc* to);
    // Changes to state v & 15 with its handlers and restarts the frame count; nothing when v is
    // the current state.
    void set_state(std::int32_t v);

    // The gravity step of the scripts' "apply_gravity": true when on the ground or landed.
    bool apply_gravity();

    const MonsterDescription& description() const noexcept { return *description_; }
    const MonsterStateDesc& current_state() const noexcept {
        return *description_->states[static_cast<std::size_t>(state_)];
    }

    std::int32_t hp() const noexcept { return hp_; }
    std::int32_t max_hp() const noexcept { return max_hp_; }
    std::int32_t facing() const noexcept { return facing_; }
    std::int32_t dy() const noexcept { return dy_; }
    std::int32_t state() const noexcept { return state_; }
    std::int32_t frame() const noexcept { return frame_; }
    std::int32_t speed() const noexcept { return speed_; }
    const value& aux0() const noexcept { return aux_[0]; }
    const value& aux1() const noexcept { return aux_[1]; }
    std::int32_t underwater_ticks() const noexcept { return underwater_ticks_; }
    void set_facing(std::int32_t f) noexcept { facing_ = f; }

    // The strength the "init" handler gave: the boss bar's length.
    void take_init_strength() noexcept { max_hp_ = hp_; }

private:
    // The handler of the event in that state's description; 0 when it has none or it is switched
    // off, else 1, also when it raised, which is logged.
    std::int32_t run_handler(const MonsterStateDesc& desc, monster_event e, const value& arg,
                             std::int32_t x, std::int32_t y, const draw_context* target);
    // The monster's own members; nothing when the name is none of them.
    std::optional<value> own_method(const qstring& name, std::span<const value> args);
    bool set_own_attribute(const qstring& name, const value& v);
    void touch_damage();
    // The strike box of "melee_strike"; true when it met the heroine, who took the hit.
    bool melee_strike(std::span<const value> args);
    // 1 or -1: the way the monster faces.
    std::int32_t direction() const noexcept { return facing_ != 0 ? 1 : -1; }

    const MonsterDescription* description_;
    std::int32_t hp_ = 1;
    std::int32_t max_hp_ = 0;
    std::int32_t facing_ = 1;
    std::int32_t dy_ = 0;
    std::int32_t state_ = 0;
    std::int32_t frame_ = 0;
    std::int32_t speed_ = 0;
    std::array<value, 2> aux_;
    std::int32_t underwater_ticks_ = 0;
    // Set while a killing hit is carried out, so that a hit from the handlers it runs does not
    // kill a second time.
    bool dying_ = false;
    // The handlers that ran out of steps, or asked for a cutscene, tick after tick, switched off
    // for this monster; a loaded game gives them another chance.
    runaway_watch<monster_event_count> runaways_;
};

using monster_ref = boost::intrusive_ptr<Monster>;

// A new monster at pixel (x, y) whose "init" event has run with `init_arg`; the caller adds it
// to the game. A flag id below 0 ties it to no level flag.
monster_ref create_monster_with_id(std::int32_t x, std::int32_t y, std::int32_t flag_id,
                                   const std::string& name, const value& init_arg);
monster_ref create_monster(std::int32_t x, std::int32_t y, const std::string& name,
                           const value& init_arg);

}  // namespace tarvine::corvel
