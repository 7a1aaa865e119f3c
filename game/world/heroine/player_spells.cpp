// The heroine's spell machine: holding fire charges the equipped spell, letting go casts it from
// her hand; a spell owned twice charges on into its stronger form. Water slows ice, puts out
// fire and scatters electricity.

#include <algorithm>
#include <optional>
#include <string>

#include "game/input/input.hpp"
#include "game/items/inventory.hpp"
#include "game/items/item_table.hpp"
#include "game/sound/sound.hpp"
#include "game/world/effects/missile.hpp"
#include "game/world/entities/directions.hpp"
#include "game/world/entities/game.hpp"
#include "game/world/entities/placeholder.hpp"
#include "game/world/entities/tick_counter.hpp"
#include "game/world/heroine/player.hpp"
#include "game/world/heroine/spell_rules.hpp"
#include "tarvine/core/log.hpp"

namespace tarvine::corvel {

namespace {

constexpr std::int32_t player_spells_full_volume = 255;
// Eight units make a pixel, so one probe step is 32 pixels, the margin by which spell_beam_longest
// exceeds spell_beam_reach. A longer step would let the beam outgrow that limit.
constexpr std::int32_t beam_probe_step = 256;
constexpr std::int32_t beam_damage = 8;
constexpr std::int32_t beam_burn_period = 8;

// A null or unknown name counts as not worn, so charge_step can pass on the null that spell_ring
// gives for shadow and the charged kinds.
bool player_spells_worn(const char* item) {
    const auto index = item ? known_item_index(item) : std::nullopt;
    return index && the_game().get_inventory().equipped(*index);
}

std::int32_t owned(const char* item) {
    const auto index = item ? known_item_index(item) : std::nullopt;
    return index ? the_game().get_inventory().count(*index) : 0;
}

std::int32_t& magic() {
    return the_game().points().mp;
}

}  // namespace

// Moves the machine on by one tick. Charging leads to charged or straight to casting, casting to
// recovery and recovery to idle; a charge given up goes to recovery too. Select keeps a new charge
// from starting but does not interrupt one under way.
void Player::update_spell() {
    // A speech bubble lets go of fire for the machine.
    const bool fire = Input::held(input::fire) && the_game().speech_bubbles().empty();
    const bool select = Input::held(input::select);
    switch (static_cast<spell_phase>(spell_state_)) {
        case spell_phase::idle:
            if (fire && !select)
                start_attempt();
            break;
        case spell_phase::charging:
            charge_step(fire);
            break;
        case spell_phase::charged:
            if (fire)
                count_up(spell_timer_);
            else
                release_charge();
            break;
        case spell_phase::casting:
            cast_step();
            break;
        case spell_phase::recovery:
            if (count_up(spell_timer_) > spell_last_recovery_tick) {
                spell_state_ = static_cast<std::int32_t>(spell_phase::idle);
                spell_timer_ = 0;
            }
            // Holding fire through the recovery charges again at once.
            if (fire && !select)
                start_attempt();
            break;
        default:
            // A state no saved game should hold: the machine starts over.
            spell_state_ = static_cast<std::int32_t>(spell_phase::idle);
            spell_timer_ = 0;
            break;
    }
}

void Player::start_attempt() {
    if (pose_ != static_cast<std::int32_t>(player_pose::door))
        try_begin_cast();
}

void Player::try_begin_cast() {
    if (!player_spells_worn("COLLAR_SPELL_SUPPRESSION"))
        begin_cast();
}

void Player::begin_cast() {
    // Cleared before the magic is checked, so an attempt that fails for want of points clears it
    // as well; one stopped by the collar or the door pose does not get this far.
    the_game().game_var("player_phase") = 0;
    if (magic() <= 0)
        return;
    const std::string& equipped = the_game().get_inventory().equipped_at(equip_position::spell);
    // player_power overrides the equipped item. The kind it forces costs 4 points, as shadow does,
    // and the plain kinds 1, so with 3 points shadow does not start charging.
    const std::int32_t kind = the_game().game_var("player_power") != 0
                                  ? static_cast<std::int32_t>(spell::charged_electrical)
                                  : spell_kind_of_item(equipped.c_str());
    // A charged kind from the start needs its whole cost, so that the cast never overdraws.
    if (magic() < spell_cost(kind))
        return;
    spell_kind_ = kind;
    spell_timer_ = 0;
    spell_state_ = static_cast<std::int32_t>(spell_phase::charging);
}

// The choice falls on the tick that brings the timer to 16: cancel for lack of points, finish, or
// grow into the charged form and charge on until 64. Shadow and the charged kind that begin_cast
// may pick cannot grow, so they finish at 16.
void Player::charge_step(bool fire) {
    // With the ring on, the values run 1, 2, 4, 5, 6, 8 and reach 16 on the 12th tick. Once the
    // kind is raised by 3, spell_ring gives null, so the remaining 48 ticks are the same with or
    // without it.
    spell_timer_ = charge_tick(spell_timer_, player_spells_worn(spell_ring(spell_kind_)));
    if (spell_timer_ == spell_charge_ticks) {
        // Letting go from now on casts: what a driver outside the game holds the key for.
        log_message(1, "The heroine's spell is ready");
        // Checked again because points may have fallen since begin_cast, which took none.
        if (magic() < spell_cost(spell_kind_)) {
            cancel_charge();
            return;
        }
        if (!spell_upgrades(spell_kind_, magic(), owned(spell_item(spell_kind_)))) {
            complete_charge(fire);
            return;
        }
        spell_kind_ += 3;
    } else if (spell_timer_ > spell_full_charge_ticks) {
        complete_charge(fire);
        return;
    }
    if (fire)
        return;
    // Letting go up to tick 16 casts nothing, even if the kind was raised on this very tick.
    // Shadow has no plain form to fall back on: 6 % 3 would turn it into ice.
    if (spell_timer_ <= spell_charge_ticks ||
        spell_kind_ == static_cast<std::int32_t>(spell::shadow)) {
        cancel_charge();
        return;
    }
    // Let go before the stronger form is ready: the plain spell.
    spell_kind_ %= 3;
    // The kind has to be reduced before the cost is read: 5 becomes 2, plain fire, which takes 1
    // point instead of 4.
    spend_magic(spell_cost(spell_kind_));
    start_cast();
}

// If fire is already up on the tick the charge completes, the cast starts at once and nothing
// waits in the charged phase.
void Player::complete_charge(bool fire) {
    spell_state_ = static_cast<std::int32_t>(spell_phase::charged);
    spell_timer_ = 0;
    if (!fire)
        release_charge();
}

// Points are taken here and not while charging, which is why cancel_charge has none to give back.
void Player::release_charge() {
    spend_magic(spell_cost(spell_kind_));
    start_cast();
}

void Player::cancel_charge() {
    spell_state_ = static_cast<std::int32_t>(spell_phase::recovery);
    spell_kind_ = 0;
    spell_timer_ = 0;
}

void Player::start_cast() {
    spell_state_ = static_cast<std::int32_t>(spell_phase::casting);
    spell_timer_ = 0;
}

void Player::cast_step() {
    const bool beam = spell_kind_ == static_cast<std::int32_t>(spell::fire_beam);
    if (beam)
        update_fire_beam();
    count_up(spell_timer_);
    if (spell_timer_ > spell_last_cast_tick) {
        spell_state_ = static_cast<std::int32_t>(spell_phase::recovery);
        spell_timer_ = 0;
    } else if (spell_timer_ == spell_effect_tick) {
        // Must run before the phase changes: hand_position gives the casting hand only while the
        // state is still casting. The beam then stays in this phase until the timer passes 31; the
        // other kinds leave it now.
        cast_effect();
        if (!beam) {
            spell_state_ = static_cast<std::int32_t>(spell_phase::recovery);
            spell_timer_ = 0;
        }
    }
}

// By now the points are spent, so fire cast with her head in water costs the same but gives no
// missile and no sound. Shadow takes no notice of water.
void Player::cast_effect() {
    log_message(1, "The heroine casts spell %s", spell_kind_);
    const bool water = head_in_water();
    const auto sound = [this](const char* name) {
        play_sound(get_sound(name), player_spells_full_volume);
    };
    switch (static_cast<spell>(spell_kind_)) {
        case spell::ice:
            launch_from_hand("SNOWBALL", water ? 5 : 10);
            sound("spell0");
            break;
        case spell::electrical:
            sound("zappp");
            if (water) {
                // r and r + 4 are half a turn apart, so the two sparks fly in opposite directions,
                // such as 1 and 5.
                const auto r = static_cast<std::int32_t>(the_game().random(4));
                launch_minor_spark(r);
                launch_minor_spark(r + 4);
            } else {
                launch_from_hand("SPARK", 10);
            }
            break;
        case spell::fire:
            if (!water) {
                launch_from_hand("FLAME_DART", 8);
                sound("bangsht");
            }
            break;
        case spell::charged_ice:
            launch_from_hand(aim_ == 1 ? "VERT_COLD_BLAST" : "HORIZ_COLD_BLAST", water ? 2 : 5);
            sound("spell1");
            break;
        case spell::charged_electrical:
            if (water) {
                for (std::int32_t direction = 0; direction < 8; ++direction)
                    launch_minor_spark(direction);
            } else {
                launch_from_hand("LIGHTNING_BALL", 4);
            }
            sound("lightning");
            break;
        case spell::fire_beam:
            if (!water)
                sound("fire00");
            break;
        case spell::shadow:
            sound("low_twang");
            launch_from_hand("DARK_BOLT", 10);
            break;
    }
}

// The floor matters when points fell while a charged spell was held: with 2 left and a cost of 4
// the cast still goes out and leaves 0.
void Player::spend_magic(std::int32_t cost) {
    magic() = std::max(magic() - cost, 0);
}

// Turns the hand inside the sprite into a level position. The sprite's middle is at x 32, so a
// hand at 49 lies 17 pixels to her right, or 17 to her left when she faces that way. A hand at y
// 38 lies 22 below her own position.
sprite_point Player::hand_point() const {
    const sprite_point hand = hand_position();
    const std::int32_t across = hand.x - 32;
    const std::int32_t px = fine_to_pixel(x());
    return {faces_right() ? px + across : px - across, fine_to_pixel(y()) + hand.y - 16};
}

bool Player::launch_from_hand(const char* missile, std::int32_t speed) {
    const sprite_point from = hand_point();
    std::int32_t dx = 0;
    std::int32_t dy = 0;
    if (aim_ == 1)
        dy = -speed;
    else if (aim_ == 2)
        dy = speed;
    else
        dx = faces_right() ? speed : -speed;
    // Built at her middle at the hand's height and carried out to the hand, so that a hand
    // reaching into a wall fizzles instead of starting a missile inside it.
    const std::int32_t px = fine_to_pixel(x());
    return Missile::launch(missile, px, from.y, dx, dy, from.x - px, 0, alignment());
}

bool Player::launch_minor_spark(std::int32_t direction) {
    direction &= 7;
    const std::int32_t ux = direction_dx[static_cast<std::size_t>(direction)];
    const std::int32_t uy = direction_dy[static_cast<std::size_t>(direction)];
    // A diagonal spark moves on both axes: 6 on each is about 8.5 along its path, close to the
    // straight 8.
    const std::int32_t speed = ux != 0 && uy != 0 ? 6 : 8;
    return Missile::launch(minor_spark(direction), fine_to_pixel(x()), fine_to_pixel(y()) + 16,
                           ux * speed, uy * speed, 20 * ux, 38 * uy, alignment());
}

// Measures the beam afresh on each casting tick, so that it follows her as she moves or turns,
// then burns what lies along it.
void Player::update_fire_beam() {
    // Under water the beam never lights, so it burns nothing either.
    if (head_in_water()) {
        beam_length_ = 0;
        return;
    }
    const sprite_point from = hand_point();
    // Whatever the facing says, the beam goes one of the ways she can face.
    const std::int32_t direction = aim_ == 1 ? 0 : aim_ == 2 ? 4 : faces_right() ? 2 : 6;
    boost::intrusive_ptr<placeholder> probe(new placeholder(from.x, from.y));
    beam_length_ = 0;
    for (;;) {
        // With 70 free pixels the steps add 32, 32 and 6, and the next adds 0 and ends the loop.
        // In the open it ends once the length is over 5119, so at 5151 at most.
        const std::int32_t d = probe->free_distance(direction, beam_probe_step);
        probe->move(direction, d);
        beam_length_ += d / 8;
        if (d / 8 == 0 || beam_length_ > spell_beam_reach)
            break;
    }
    // Burning keeps to every eighth game frame, not every eighth casting tick, and waits until
    // tick 8 is past, although the beam is measured from the start of the cast.
    if (the_game().get_frame() % beam_burn_period != 0 || spell_timer_ <= spell_effect_tick)
        return;
    const std::int32_t dx = direction_dx[static_cast<std::size_t>(direction)];
    const std::int32_t dy = direction_dy[static_cast<std::size_t>(direction)];
    // From 4 pixels behind the hand to the beam's end, 8 pixels across.
    const std::int32_t ends[2] = {-4, beam_length_};
    // The two ends swap when the beam runs towards smaller coordinates, so that x0 stays below x1.
    // Facing left with the hand at 200 and a length of 70, the strip runs from 130 to 204.
    const std::int32_t x0 = dx == 0 ? from.x - 4 : from.x + dx * ends[dx > 0 ? 0 : 1];
    const std::int32_t x1 = dx == 0 ? from.x + 4 : from.x + dx * ends[dx > 0 ? 1 : 0];
    const std::int32_t y0 = dy == 0 ? from.y - 4 : from.y + dy * ends[dy > 0 ? 0 : 1];
    const std::int32_t y1 = dy == 0 ? from.y + 4 : from.y + dy * ends[dy > 0 ? 1 : 0];
    // The strip begins behind her hand and may overlap her, so she is left out.
    for (const entity_ref& target : the_game().get_objects_in(x0, y0, x1, y1))
        if (target.get() != this)
            target->damage(beam_damage, damage_type::fire);
}

}  // namespace tarvine::corvel
