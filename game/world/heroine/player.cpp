/*
 * Runs the heroine as a state machine. In update() the timed effects count down, one tick_input is
 * read, and the handler of the current pose moves her and picks the next pose; the checks for
 * doors, columns, level edges and aim follow, unless a handler returns false and ends the tick
 * early. Pose, timers and speeds live in her own fields, while hit points, effect counters and the
 * kept radiance are reached through the_game() and so outlast the object. The saved fields are
 * written and read in one fixed order.
 */
#include "game/world/heroine/player.hpp"

#include <algorithm>
#include <array>
#include <exception>
#include <limits>
#include <optional>
#include <string>

#include "game/gfx/tile_map.hpp"
#include "game/input/input.hpp"
#include "game/items/inventory.hpp"
#include "game/items/item_table.hpp"
#include "game/level/level.hpp"
#include "game/script/serialization/deserializer.hpp"
#include "game/script/serialization/serializer.hpp"
#include "game/script/value.hpp"
#include "game/sound/sound.hpp"
#include "game/world/effects/bubble.hpp"
#include "game/world/entities/collision_scan.hpp"
#include "game/world/entities/directions.hpp"
#include "game/world/entities/game.hpp"
#include "game/world/entities/own_variables.hpp"
#include "game/world/entities/tick_counter.hpp"
#include "game/world/heroine/heroine_points.hpp"
#include "game/world/heroine/spell_rules.hpp"
#include "game/world/monsters/monster.hpp"
#include "game/world/stage/level_doors.hpp"
#include "tarvine/core/error.hpp"
#include "tarvine/core/log.hpp"

namespace tarvine::corvel {

namespace {

constexpr std::int32_t player_full_volume = 255;
// Map codes 16 to 31 stand for the level's doors 0 to 15.
constexpr std::int32_t first_door_code = 16;
constexpr std::int32_t last_door_code = 31;
constexpr std::int32_t water_breath_ticks = 32;
constexpr std::int32_t player_drowning_damage = 2;
// Speeds are the steps that move() is asked for in one tick; vy_ is positive downwards, so a jump
// starts from the negated jump speed.
constexpr std::int32_t max_fall_speed = 128;
constexpr std::int32_t morph_fall_speed = 32;
constexpr std::int32_t hard_landing_speed = 95;
constexpr std::int32_t jump_speed = 60;
constexpr std::int32_t morph_jump_speed = 70;
// The top walking speed: the speed ring and a speed boost together.
constexpr std::int32_t fastest_walk = 40 + 16;

// A name the item table doesn't know counts as not worn rather than as an error; held_item()
// treats it the same way.
bool worn(const std::string& item) {
    const auto index = known_item_index(item);
    return index && the_game().get_inventory().equipped(*index);
}

bool held_item(const std::string& item) {
    const auto index = known_item_index(item);
    return index && the_game().get_inventory().count(*index) > 0;
}

// Moves towards the target by at most `step`.
std::int32_t approach(std::int32_t v, std::int32_t target, std::int32_t step) {
    // The clamp stops it from overshooting: from 30 towards 32 by 8 gives 32, not 38.
    return target > v ? std::min(v + step, target) : std::max(v - step, target);
}

void play(const entity& who, const char* sound) {
    who.play_sound(get_sound(sound), player_full_volume);
}

// The map code of the collision cell that holds the pixel; 0 outside the map.
std::uint32_t map_code_at(std::int32_t px, std::int32_t py) {
    const TileMap* map = the_game().primary_map();
    // Negative pixels must be turned away before the division: -5 / 32 is 0 in C++, which would
    // read the first column for a point left of the map.
    if (!map || px < 0 || py < 0)
        return 0;
    return map->get_map_code(px / 32, py / 32);
}

// The door of a door code whose door leads somewhere, or null.
const level_door* door_of_code(std::uint32_t code, std::int32_t& number) {
    const auto& level = the_game().get_current_level();
    if (!level || code < first_door_code || code > last_door_code)
        return nullptr;
    // Code 20 gives door 4. The number is stored before the target is checked, so it can be set
    // even though null is returned; callers must go by the pointer.
    number = static_cast<std::int32_t>(code) - first_door_code;
    const level_door& door = level->doors()[static_cast<std::size_t>(number)];
    return door.target_level.empty() ? nullptr : &door;
}

void play_door_sound(std::int32_t number, door_sound kind) {
    if (const auto& level = the_game().get_current_level())
        level_doors().play_sound(*level, number, kind);
}

bool speech_shown() {
    return !the_game().speech_bubbles().empty();
}

}  // namespace

// The defaults mean that nothing is pressed. read_input() hands out such an input during speech
// and spell selection, so the pose handlers need no checks of their own for these.
struct Player::tick_input {
    std::int32_t h = 0;
    std::int32_t v = 0;
    bool jump = false;
};

// Any facing but right is left: she takes only the two, and a saved game holds no other.
Player::Player(std::int32_t x, std::int32_t y, std::int32_t facing)
    : creature(x, y, -1), facing_(facing == 2 ? 2 : 6) {
    // update() writes the radiance back to this variable every tick, which is how it carries over
    // from one Player object to the next.
    set_radiance(the_game().game_var("player_radiance"));
}

Player::Player(deserializer& in) : creature(in) {
    // No script sets her own fields, and the game keeps each within what a tick makes of it:
    // the speeds are steps a tick walks, the facing a direction that moves and casts, the states
    // index tables. Anything else is refused; the counters count on from what is read.
    in.read_int_within(vx_, -fastest_walk, fastest_walk, "saved heroine speed out of range")
        .read_int_within(vy_, -morph_jump_speed, max_fall_speed,
                         "saved heroine speed out of range");
    // Up to version 2 the pose is read without a range check because it is thrown away below; the
    // read itself must stay, or the fields after it would be taken from the wrong place.
    if (in.version > 2)
        in.read_int_within(pose_, 0, static_cast<std::int32_t>(player_pose::land),
                           "saved heroine pose out of range");
    else
        in.read_int(pose_);
    in.read_int(pose_timer_).read_int(facing_);
    if (facing_ != 2 && facing_ != 6)
        throw deserializer::error("saved heroine facing out of range");
    in.read_int_within(spell_kind_, 0, static_cast<std::int32_t>(spell::shadow),
                       "saved spell kind out of range");
    // Saves up to version 9 hold neither number, so both keep their initial 0.
    if (in.version > 9)
        in.read_int(reserved_).read_int_within(beam_length_, 0, spell_beam_longest,
                                               "saved beam length out of range");
    in.read_int(water_ticks_).read_int(spell_timer_);
    if (in.version > 2) {
        in.read_int_within(spell_state_, 0, static_cast<std::int32_t>(spell_phase::recovery),
                           "saved spell state out of range");
        // Version 3 has the spell state but no aim yet; the aim then stays 0.
        if (in.version > 3)
            in.read_int_within(aim_, 0, 3, "saved heroine aim out of range");
    } else {
        pose_ = 0;
    }
}

Player::~Player() = default;

// The order must match the reads in the deserializer constructor, which takes the numbers by
// position. A new field needs a new version and a check for it there.
void Player::serialize(serializer& out) const {
    creature::serialize(out);
    for (const std::int32_t v : {vx_, vy_, pose_, pose_timer_, facing_, spell_kind_, reserved_,
                                 beam_length_, water_ticks_, spell_timer_, spell_state_, aim_})
        out.write_int(v);
}

// The two points are answered before the creature sees the name, and their arguments are ignored.
value Player::call_method(const qstring& name, std::span<const value> args) {
    if (auto points = heroine_points_member(name))
        return *points;
    return creature::call_method(name, args);
}

void Player::set_attribute(const qstring& name, const value& v) {
    if (!set_heroine_points_member(name, v))
        creature::set_attribute(name, v);
}

bool Player::can_be_damaged(damage_type) const {
    return the_game().points().hp != 0;
}

// Works in a fixed order: radiance against cold, then the matching ring, then the resistance
// effect, and what is left comes off the hit points. With no hit points left it returns at once,
// so she can't die twice.
void Player::damage(std::int32_t amount, damage_type type) {
    player_points& points = the_game().points();
    if (points.hp == 0 || amount <= 0)
        return;
    if (type == damage_type::cold && radiance() != 0) {
        // Sixteen units of radiance absorb one point of cold.
        const std::int64_t absorbed = std::int64_t{amount} * 16;
        // The product is 64 bits wide because a large amount times 16 would overflow 32. The cast
        // back loses nothing, since in this branch the product is no larger than radiance().
        if (radiance() >= absorbed) {
            set_radiance(radiance() - static_cast<std::int32_t>(absorbed));
            return;
        }
        amount -= (radiance() + 15) / 16;
        if (amount == 0)
            return;
    }
    // Halves rounding up, so a hit of 1 stays 1 and is not cancelled. Ring and resistance together
    // turn 5 into 3 and then into 2.
    const auto halve = [&amount] { amount = amount / 2 + amount % 2; };
    const char* ring = type == damage_type::cold         ? "RING_ICE"
                       : type == damage_type::fire       ? "RING_FIRE"
                       : type == damage_type::electrical ? "RING_LIGHTNING"
                       : type == damage_type::light      ? "RING_LIGHT"
                                                         : nullptr;
    if (ring && worn(ring))
        halve();
    if (the_game().game_var("player_resistance") != 0)
        halve();
    play(*this, type == damage_type::drowning ? "bubble" : "thup");
    if (points.hp > amount) {
        points.hp -= amount;
        bleed(type, amount);
        return;
    }
    // The points reach 0 before die() runs, so is_dead() already answers true during it.
    points.hp = 0;
    log_message(1, "The heroine died");
    die(type);
    // Drops the spell in progress, so that no charge or beam is left over from before her death.
    spell_timer_ = spell_state_ = spell_kind_ = reserved_ = beam_length_ = 0;
}

std::int32_t Player::z() const {
    return 12;
}
std::int32_t Player::width() const {
    return family_box_width(family());
}
std::int32_t Player::height() const {
    return pose_ == static_cast<std::int32_t>(player_pose::crouch) ? 32
                                                                   : family_box_height(family());
}
std::int32_t Player::corner_cutoff() const {
    return 8;
}
// The box's bottom stays 48 pixels below her position whatever her height.
std::int32_t Player::y_offset() const {
    // Crouched, 32 - 48 gives -16: the box starts 16 pixels below her position and its top comes
    // down instead of its bottom going up.
    return height() - 48;
}
std::int32_t Player::visual_width() const {
    return 64;
}
std::int32_t Player::visual_height() const {
    return 64;
}
std::int32_t Player::visual_x_offset() const {
    return 32;
}
std::int32_t Player::visual_y_offset() const {
    return pose_ == static_cast<std::int32_t>(player_pose::crouch) ? -16 : 16;
}
bool Player::is_always_active() const {
    return true;
}
std::int32_t Player::alignment() const {
    return 1;
}
bool Player::faces_right() const {
    return facing_ == 2;
}
void Player::on_death() {}
bool Player::is_dead() const {
    return the_game().points().hp == 0;
}

// The chapter is looked up on each call, so her box and hand position follow the variable as soon
// as it changes.
sprite_family Player::family() const {
    return family_of_chapter(the_game().game_var("chapter"));
}

body_state Player::body() const {
    return {pose_, aim_, spell_state_, spell_timer_};
}

sprite_point Player::hand_position() const {
    return corvel::hand_position(family(), body());
}

bool Player::head_in_water() const {
    if (pose_ != static_cast<std::int32_t>(player_pose::crouch))
        return in_water();
    // The crouched box covers 16 to 48 pixels below her position, so the cell 32 pixels below is
    // tested, at the middle of the box.
    const TileMap* map = the_game().primary_map();
    return map && (map->get_cell_flags(cell_column(), (fine_to_pixel(y()) + 32) / 32) &
                   water_cell_flag) != 0;
}

void Player::spawn_shadow() {
    const std::int32_t shadow = the_game().game_var("player_shadow");
    if (shadow == 0)
        return;
    // Her init may hand her to a script before the game would refuse her.
    if (!the_game().holds_fewer_entities_than(game::entity_limit)) {
        the_game().report_crowded();
        return;
    }
    try {
        the_game().add_object(
            create_monster(fine_to_pixel(x()), fine_to_pixel(y()), "cre0704b", value(shadow)));
    } catch (const std::exception& e) {
        // She is made again at every level entry: the first failure says it, the rest would
        // only repeat it.
        if (the_game().first_report("shadow companion"))
            log_message(4, "The heroine goes on without her shadow companion: %s", error_text(e));
    }
}

bool Player::count_down_effects() {
    // Taken before the countdown, so the tick that brings the variable from 1 to 0 still has the
    // boost.
    const bool speed_boost = the_game().game_var("player_speed") != 0;
    static constexpr std::array<own_variable, 6> effects = {"player_speed",      "player_power",
                                                            "player_resistance", "player_stealth",
                                                            "player_phase",      "player_morph"};
    // A negative number counts down too and doesn't come back to 0, so the effect stays on until
    // something sets the variable.
    for (const own_variable effect : effects)
        // Game variables come from scripts and saved games: the lowest number stays.
        if (std::int32_t& left = the_game().game_var(effect);
            left != 0 && left != std::numeric_limits<std::int32_t>::min())
            --left;
    return speed_boost;
}

Player::tick_input Player::read_input() {
    tick_input in;
    if (!speech_shown()) {
        in.h = Input::horizontal();
        in.v = Input::vertical();
        in.jump = Input::held(input::jump);
    }
    // While the selection is open the directions pick a spell instead of moving her. Adding 1
    // turns -1, 0 and 1 into row and column 0 to 2. The empty result makes her slow down as if the
    // keys were released.
    if (Input::held(input::select) && !speech_shown() && (spell_state_ == 0 || spell_state_ == 4)) {
        if (const char* spell = selection_cross(in.v + 1, in.h + 1); spell && held_item(spell))
            the_game().use_item(spell);
        return {};
    }
    // Casting keeps her facing where the spell goes.
    if (spell_state_ != 3) {
        if (in.h > 0)
            facing_ = 2;
        else if (in.h < 0)
            facing_ = 6;
    }
    return in;
}

// Under water the counter first climbs to 32 and stays there; from then on she takes 2 points on
// frames divisible by 8. One tick with her head out of the water starts it over.
void Player::breathe() {
    if (!head_in_water()) {
        water_ticks_ = 0;
        return;
    }
    if (water_ticks_ < water_breath_ticks) {
        ++water_ticks_;
        return;
    }
    // The medallion is tested after the counter, which fills up even while it is worn. Taken off
    // under water, it gives no new 32 ticks of breath.
    if (the_game().get_frame() % 8 != 0 || worn("MEDALLION_WATER_BREATHING"))
        return;
    damage(player_drowning_damage, damage_type::drowning);
    the_game().add_object(new Bubble(fine_to_pixel(x()), fine_to_pixel(y())));
}

void Player::update() {
    const bool speed_boost = count_down_effects();
    creature::update();
    // Keeps the game's copy current for the next Player built from it.
    the_game().game_var("player_radiance") = radiance();
    update_spell();
    const tick_input in = read_input();
    // Gives 32, 40, 48 or 56. The top value equals fastest_walk, the limit a saved vx_ is checked
    // against, so the two must change together.
    const std::int32_t top_speed = (worn("RING_SPEED") ? 40 : 32) + (speed_boost ? 16 : 0);
    breathe();

    switch (static_cast<player_pose>(pose_)) {
        // The slope poses describe the last step only; they fall back to walk here, and the steps
        // of this tick set them again if she is still on a slope.
        case player_pose::walk_down:
        case player_pose::walk_up:
            pose_ = static_cast<std::int32_t>(player_pose::walk);
            [[fallthrough]];
        case player_pose::stand:
        case player_pose::walk:
            walk(in, top_speed);
            use_door_or_talk(in);
            break;
        case player_pose::jump:
        case player_pose::fall:
            move_in_air(in, top_speed);
            use_door_or_talk(in);
            break;
        case player_pose::door:
            // False means that enter_level() has been called, so the door, column and edge checks
            // below must not act on this tick.
            if (!go_through_door())
                return;
            break;
        case player_pose::crouch:
            crouch(in);
            break;
        case player_pose::stand_up:
        case player_pose::crouch_down:
        case player_pose::land:
            // False means that she has just started to fall; her aim is already updated by then.
            if (!finish_transition())
                return;
            break;
        default:
            // A pose no saved game should hold: she stands.
            pose_ = 0;
            break;
    }
    note_door_underfoot();
    note_column();
    leave_at_edge();
    update_aim();
}

void Player::note_door_underfoot() {
    std::int32_t number = -1;
    if (!door_of_code(map_code_at(fine_to_pixel(x()), fine_to_pixel(y())), number))
        number = -1;
    // Compares with the last number logged, so standing still in a doorway logs one line and not
    // one a tick.
    if (number == door_underfoot_)
        return;
    door_underfoot_ = number;
    if (number >= 0)
        log_message(1, "The heroine at door %s", number);
    else
        log_message(1, "The heroine at no door");
}

void Player::note_column() {
    const std::int32_t column = cell_column();
    if (column == column_)
        return;
    column_ = column;
    log_message(1, "The heroine in column %s", column);
}

void Player::walk(const tick_input& in, std::int32_t top_speed) {
    // From rest she takes four ticks to reach 32 (8, 16, 24, 32); turning round from 32 to -32
    // takes eight and passes through 0.
    vx_ = approach(vx_, top_speed * in.h, 8);
    if (vx_ == 0) {
        // Turning round passes through 0 with the input still held: the pose stays.
        if (in.h == 0)
            pose_ = static_cast<std::int32_t>(player_pose::stand);
        if (is_airborne(true)) {
            pose_ = static_cast<std::int32_t>(player_pose::fall);
            return;
        }
        jump_or_crouch(in);
        return;
    }
    const bool right = vx_ > 0;
    const std::int32_t steps = right ? vx_ : -vx_;
    std::int32_t down_steps = 0;
    // Goes one step at a time and tries down, level and up in that order. Were level tried first,
    // she would walk straight out over a downward slope and fall instead of following it.
    for (std::int32_t i = 0; i < steps; ++i) {
        if (move(right ? direction_down_right : direction_down_left, 1) != 0) {
            pose_ = static_cast<std::int32_t>(player_pose::walk_down);
            ++down_steps;
        } else if (move(right ? direction_right : direction_left, 1) != 0) {
            pose_ = static_cast<std::int32_t>(player_pose::walk);
        } else if (move(right ? direction_up_right : direction_up_left, 1) != 0) {
            pose_ = static_cast<std::int32_t>(player_pose::walk_up);
            --down_steps;
        } else {
            // Against a wall: the steps left would fail the same way.
            vx_ = 0;
            pose_ = static_cast<std::int32_t>(player_pose::stand);
            break;
        }
    }
    if (is_airborne(true)) {
        pose_ = static_cast<std::int32_t>(player_pose::fall);
        // Off the end of a downward slope she keeps its speed.
        if (down_steps > 0)
            vy_ = down_steps;
        return;
    }
    jump_or_crouch(in);
}

void Player::jump_or_crouch(const tick_input& in) {
    // Jump counts while it is held, not just when pressed, so keeping the key down makes her jump
    // again after a normal landing.
    if (in.jump) {
        pose_ = static_cast<std::int32_t>(player_pose::jump);
        play(*this, "step");
        vy_ = the_game().game_var("player_morph") != 0 ? -morph_jump_speed : -jump_speed;
    } else if (pose_ == static_cast<std::int32_t>(player_pose::stand) && in.v > 0) {
        pose_ = static_cast<std::int32_t>(player_pose::crouch_down);
        pose_timer_ = 0;
    }
}

void Player::fall() {
    pose_ = static_cast<std::int32_t>(player_pose::fall);
    pose_timer_ = 0;
}

void Player::move_in_air(const tick_input& in, std::int32_t top_speed) {
    // In the air the speed changes by 2 a tick against 8 on the ground, so a jump is hard to
    // redirect.
    vx_ = approach(vx_, top_speed * in.h, 2);
    // A negative vx_ with direction_right moves her left. Only a move of nothing at all stops her;
    // after a partial one she keeps her speed.
    if (vx_ != 0 && move(direction_right, vx_) == 0)
        vx_ = 0;
    if (pose_ == static_cast<std::int32_t>(player_pose::jump)) {
        // Holding up or jump makes the rise last longer.
        const std::int32_t g = in.v < 0 || in.jump ? 2 : 4;
        // The speed shrinks before she moves. From -60 with 4 a tick she rises for 14 ticks, 56 +
        // 52 + ... + 4 = 420 steps; with 2 a tick for 29 ticks and 870 steps.
        vy_ = vy_ < 0 ? std::min(vy_ + g, 0) : std::max(vy_ - g, 0);
        if (vy_ != 0) {
            if (move(direction_down, vy_) == 0) {
                vy_ = 0;  // head against a ceiling
                fall();
            } else if (vy_ >= 0) {
                fall();
            }
        }
        if (vy_ == 0)
            fall();
        return;
    }
    count_up(pose_timer_);
    if (the_game().game_var("player_morph") != 0) {
        // Approaches 32 by 2 a tick from both sides, so a morph that starts during a fast fall
        // brakes her gradually.
        vy_ = vy_ > morph_fall_speed - 1 ? std::max(vy_ - 2, morph_fall_speed)
                                         : std::min(vy_ + 2, morph_fall_speed);
    } else if (vy_ > max_fall_speed - 1) {
        // Faster than the limit (only a saved game can say so) slows down to it.
        vy_ = std::max(vy_ - std::max(vy_ / 32 - 4, 0), max_fall_speed);
    } else {
        // The gain shrinks as she speeds up: 4 a tick below 32, then 3, 2, and 1 from 96 up to
        // 128. From rest she passes the hard landing limit of 95 on the 35th tick.
        vy_ = std::min(vy_ + 4 - vy_ / 32, max_fall_speed);
    }
    if (vy_ == 0)
        return;
    // rest is the part of the fall that was blocked. With vy_ 40 and 25 steps made, 15 are left;
    // if the slides below use them up she keeps falling, otherwise she lands.
    std::int32_t rest = vy_ - move(direction_down, vy_);
    if (rest == 0)
        return;
    if (is_airborne(true)) {
        // Down the side of a slope she slides rather than stops.
        rest -= move(direction_down_right, rest);
        if (rest != 0)
            rest -= move(direction_down_left, rest);
        if (rest == 0)
            return;
    }
    land();
}

void Player::land() {
    play(*this, "low_step");
    // vy_ must be read before it is cleared below. A hard landing takes her sideways speed and
    // holds her in the land pose for land_ticks; a softer one lets her walk on with the vx_ she
    // had.
    if (vy_ > hard_landing_speed) {
        vx_ = 0;
        pose_ = static_cast<std::int32_t>(player_pose::land);
    } else {
        pose_ = static_cast<std::int32_t>(vx_ != 0 ? player_pose::walk : player_pose::stand);
    }
    pose_timer_ = 0;
    vy_ = 0;
}

void Player::use_door_or_talk(const tick_input& in) {
    // Needs a fresh press, so holding up doesn't try the same door every tick. in.v is 0 during
    // speech and selection, which keeps those presses from opening doors.
    if (in.v < 0 && Input::pressed(input::up)) {
        std::int32_t number = 0;
        if (const level_door* door =
                door_of_code(map_code_at(fine_to_pixel(x()), fine_to_pixel(y())), number)) {
            // Aim 3 lasts until up is released, so the press that used the door doesn't also make
            // her look up; see update_aim().
            aim_ = 3;
            if (!door->key.empty() && !held_item(door->key)) {
                log_message(1, "Door %s is locked", number);
                play_door_sound(number, door_sound::locked);
                return;
            }
            log_message(1, "Door %s opened", number);
            the_game().game_var("player_phase") = 0;
            the_game().open_door(number);
            play_door_sound(number, door_sound::open);
            pose_ = static_cast<std::int32_t>(player_pose::door);
            pose_timer_ = vx_ = vy_ = 0;
            return;
        }
        if (the_game().game_var("player_phase") == 0)
            for (const entity_ref& other : touching_objects({box_role::creature}))
                if (other->interact()) {
                    aim_ = 3;
                    break;
                }
    }
    // aim_ comes from update_aim() at the end of the tick before, so the view starts to scroll one
    // tick after she looks up.
    if (pose_ == static_cast<std::int32_t>(player_pose::stand) && aim_ == 1)
        the_game().scroll_view(0, -2);
}

bool Player::go_through_door() {
    // Waits out the door pose, then looks the door up again at her position. If none leads
    // anywhere by then, she just stands again.
    if (count_up(pose_timer_) < door_ticks)
        return true;
    pose_ = static_cast<std::int32_t>(player_pose::stand);
    pose_timer_ = 0;
    std::int32_t number = 0;
    if (const level_door* door =
            door_of_code(map_code_at(fine_to_pixel(x()), fine_to_pixel(y())), number)) {
        the_game().enter_level(door->target_level, door->target_entry);
        update_aim();
        return false;
    }
    return true;
}

// Up, jump or a sideways key sends her through stand_up, which takes crouch_ticks, while lost
// ground drops her straight into the fall pose. Nothing here moves her, so she can't walk
// crouched.
void Player::crouch(const tick_input& in) {
    if (in.v < 0 || in.jump) {
        pose_ = static_cast<std::int32_t>(player_pose::stand_up);
        pose_timer_ = 0;
    } else if (in.v > 0) {
        if (is_airborne(true))
            pose_ = static_cast<std::int32_t>(player_pose::fall);
    } else {
        if (in.h != 0) {
            pose_ = static_cast<std::int32_t>(player_pose::stand_up);
            pose_timer_ = 0;
        } else if (is_airborne(true)) {
            pose_ = static_cast<std::int32_t>(player_pose::fall);
        }
        return;
    }
    // Holding down looks further down.
    if (in.v > 0)
        the_game().scroll_view(0, 2);
}

bool Player::finish_transition() {
    if (is_airborne(true)) {
        pose_ = static_cast<std::int32_t>(player_pose::fall);
        update_aim();
        return false;
    }
    count_up(pose_timer_);
    const bool landing = pose_ == static_cast<std::int32_t>(player_pose::land);
    // Landing takes 12 ticks and the two crouch changes 8. The timer was set to 0 on entering the
    // pose, and it is cleared again below for the next one.
    if (pose_timer_ < (landing ? land_ticks : crouch_ticks))
        return true;
    if (landing || pose_ == static_cast<std::int32_t>(player_pose::stand_up))
        pose_ = static_cast<std::int32_t>(player_pose::stand);
    else
        pose_ = static_cast<std::int32_t>(player_pose::crouch);
    pose_timer_ = 0;
    return true;
}

void Player::leave_at_edge() {
    const auto& level = the_game().get_current_level();
    const TileMap* map = the_game().primary_map();
    if (!level || !map)
        return;
    const std::int32_t px = fine_to_pixel(x());
    const std::int32_t py = fine_to_pixel(y());
    // The sides are tested before top and bottom, so beyond a corner, say at (-3, -5), the left
    // exit is chosen. An edge whose exit names no level leaves her where she is.
    const level_exit* exit = px < 0                     ? &level->exit(level_edge::left)
                             : px > map->pixel_width()  ? &level->exit(level_edge::right)
                             : py < 0                   ? &level->exit(level_edge::up)
                             : py > map->pixel_height() ? &level->exit(level_edge::down)
                                                        : nullptr;
    if (!exit || exit->level.empty())
        return;
    the_game().game_var("player_phase") = 0;
    the_game().enter_level(exit->level, exit->entry);
}

// Picks 0 for straight ahead, 1 for up, 2 for down while in the air, and keeps the 3 set by
// use_door_or_talk() for as long as up is held.
void Player::update_aim() {
    const std::int32_t v = Input::vertical();
    if (speech_shown()) {
        aim_ = 0;
    } else if (Input::held(input::select) && (spell_state_ == 0 || spell_state_ == 4)) {
        aim_ = 0;
    } else if (v < 0 && aim_ != 3 && pose_ <= static_cast<std::int32_t>(player_pose::fall)) {
        // The pose test relies on the enum's order: stand to fall are 0 to 5, while door,
        // crouching and landing come after and allow no looking up.
        aim_ = 1;
    } else if (v > 0 && (pose_ == static_cast<std::int32_t>(player_pose::jump) ||
                         pose_ == static_cast<std::int32_t>(player_pose::fall))) {
        aim_ = 2;
    } else if (!(v < 0 && aim_ == 3)) {
        aim_ = 0;
    }
}

entity_ref create_player(std::int32_t x, std::int32_t y, std::int32_t facing) {
    // The pointer takes hold of her before spawn_shadow() runs, so she is released if that throws.
    boost::intrusive_ptr<Player> player(new Player(x, y, facing));
    player->spawn_shadow();
    return player;
}

}  // namespace tarvine::corvel
