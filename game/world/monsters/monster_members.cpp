// The monster's script members: its numbers as attributes, and the methods its handlers call to
// move, strike, drop items and make sounds.

#include <algorithm>
#include <array>
#include <limits>
#include <stdexcept>
#include <utility>

#include "game/script/game_services.hpp"
#include "game/script/scripting_error.hpp"
#include "game/sound/sound.hpp"
#include "game/world/effects/beam.hpp"
#include "game/world/effects/fire_attack.hpp"
#include "game/world/effects/missile.hpp"
#include "game/world/effects/particle.hpp"
#include "game/world/entities/game.hpp"
#include "game/world/monsters/monster.hpp"

namespace tarvine::corvel {
namespace {

// Attributes and methods share one list because reading an attribute and calling a method both go
// through own_method.
enum class monster_members_member {
    state,
    class_name,
    dx,
    dir,
    speed,
    dy,
    frame,
    hp,
    aux0,
    aux1,
    apply_gravity,
    move_horiz,
    move_vert,
    walk_without_falling,
    ceiling_walk_without_falling,
    at_ledge,
    reverse_direction,
    launch_missile,
    melee_strike,
    drop_item,
    launch_fire_attack,
    launch_light_beam,
    launch_downward_light_beam,
    launch_upward_light_beam,
    play_sound,
    play_displaced_sound,
    face,
    emit_particle,
    // Not a member's name: see member_named in entity_members.cpp for why not an optional.
    none,
};

// Interned once: a name is matched by its symbol, a pointer comparison.
monster_members_member monster_members_member_named(const qstring& name) {
    // A new member needs a row here, the array size raised to match and a case in own_method; if
    // scripts may assign it, it also needs one in set_own_attribute.
    static const std::array<std::pair<qstring, monster_members_member>, 28> members{{
        {"state", monster_members_member::state},
        {"class_name", monster_members_member::class_name},
        {"dx", monster_members_member::dx},
        {"dir", monster_members_member::dir},
        {"speed", monster_members_member::speed},
        {"dy", monster_members_member::dy},
        {"frame", monster_members_member::frame},
        {"hp", monster_members_member::hp},
        {"aux0", monster_members_member::aux0},
        {"aux1", monster_members_member::aux1},
        {"apply_gravity", monster_members_member::apply_gravity},
        {"move_horiz", monster_members_member::move_horiz},
        {"move_vert", monster_members_member::move_vert},
        {"walk_without_falling", monster_members_member::walk_without_falling},
        {"ceiling_walk_without_falling", monster_members_member::ceiling_walk_without_falling},
        {"at_ledge", monster_members_member::at_ledge},
        {"reverse_direction", monster_members_member::reverse_direction},
        {"launch_missile", monster_members_member::launch_missile},
        {"melee_strike", monster_members_member::melee_strike},
        {"drop_item", monster_members_member::drop_item},
        {"launch_fire_attack", monster_members_member::launch_fire_attack},
        {"launch_light_beam", monster_members_member::launch_light_beam},
        {"launch_downward_light_beam", monster_members_member::launch_downward_light_beam},
        {"launch_upward_light_beam", monster_members_member::launch_upward_light_beam},
        {"play_sound", monster_members_member::play_sound},
        {"play_displaced_sound", monster_members_member::play_displaced_sound},
        {"face", monster_members_member::face},
        {"emit_particle", monster_members_member::emit_particle},
    }};
    for (const auto& [symbol, m] : members)
        if (symbol == name)
            return m;
    return monster_members_member::none;
}

// Ways are numbered in eighths of a turn, clockwise from up: 2 is right, 4 is down, and 3 and 5
// are the diagonals on either side of down.
constexpr std::int32_t monster_members_go_up = 0;
constexpr std::int32_t monster_members_go_right = 2;
constexpr std::int32_t monster_members_go_down = 4;
constexpr std::int32_t monster_members_go_down_right = 3;
constexpr std::int32_t monster_members_go_down_left = 5;
constexpr std::int32_t monster_members_go_left = 6;
constexpr std::int32_t full_volume = 255;
// Beyond this the monster falls no faster.
constexpr std::int32_t terminal_dy = 63;

// Script numbers can be anything, so sums and negations are made in 64 bits and clamped here
// instead of overflowing: negating -2147483648 gives 2147483647.
std::int32_t monster_members_saturate(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// The i-th argument; a missing one is the script's error, as a missing element of a list is.
const value& arg(std::span<const value> args, std::size_t i) {
    if (i >= args.size())
        throw std::out_of_range("vector::at out of range");
    return args[i];
}

std::int32_t int_arg(std::span<const value> args, std::size_t i) {
    return arg(args, i).to_int();
}

}  // namespace

// The monster's own names come first and so hide the same names in creature; creature is asked
// only when own_method returns nothing.
value Monster::call_method(const qstring& name, std::span<const value> args) {
    if (std::optional<value> result = own_method(name, args))
        return std::move(*result);
    return creature::call_method(name, args);
}

// Names that the monster can read but not assign, such as class_name, are passed on to creature as
// well.
void Monster::set_attribute(const qstring& name, const value& v) {
    if (!set_own_attribute(name, v))
        creature::set_attribute(name, v);
}

// Answers both attribute reads and method calls. An empty result means that the name is not the
// monster's, which differs from a method that returns 0.
std::optional<value> Monster::own_method(const qstring& name, std::span<const value> args) {
    const monster_members_member m = monster_members_member_named(name);
    if (m == monster_members_member::none)
        return std::nullopt;
    // The sign of the monster's facing. Horizontal offsets and speeds are multiplied by it, so a
    // script writes them as if the monster looked right: with px 100 and dx 10, the point is 110
    // for a sign of 1 and 90 for -1.
    const std::int32_t d = direction();
    const std::int32_t px = fine_to_pixel(x());
    const std::int32_t py = fine_to_pixel(y());
    // A distance given in pixels, else the monster's own pace along its way.
    const auto horizontal = [&] {
        // The pace is twice the speed in fine units: speed 64 asks for 128 along the facing. A
        // distance given by the script is not mirrored, so a positive one goes right whichever way
        // the monster looks.
        return args.empty() ? monster_members_saturate(2 * std::int64_t{speed_} * d)
                            : pixel_to_fine(args[0].to_int());
    };
    switch (m) {
        case monster_members_member::state:
            return state_;
        case monster_members_member::class_name:
            return value(description_->name);
        case monster_members_member::dx:
            // Speed and facing are stored apart and joined here: speed 5 facing left reads as -5.
            // Assigning dx splits them again.
            return facing_ != 0 ? speed_ : monster_members_saturate(-std::int64_t{speed_});
        case monster_members_member::dir:
            return facing_;
        case monster_members_member::speed:
            return speed_;
        case monster_members_member::dy:
            return dy_;
        case monster_members_member::frame:
            return frame_;
        case monster_members_member::hp:
            return hp_;
        case monster_members_member::aux0:
            return aux_[0];
        case monster_members_member::aux1:
            return aux_[1];
        case monster_members_member::apply_gravity:
            return apply_gravity() ? 1 : 0;
        case monster_members_member::move_horiz:
            // The result is the distance covered, which apply_gravity also counts on, so a script
            // can tell a blocked move from a full one.
            return move(monster_members_go_right, horizontal());
        case monster_members_member::move_vert:
            return move(monster_members_go_down,
                        args.empty() ? monster_members_saturate(2 * std::int64_t{dy_})
                                     : pixel_to_fine(args[0].to_int()));
        case monster_members_member::walk_without_falling:
            return walk_without_falling(monster_members_go_right, horizontal());
        case monster_members_member::ceiling_walk_without_falling: {
            // Worked out once, so that the check and the move use the same stretch. Where the
            // ceiling ends, the script gets 0, the same as from a move that got nowhere.
            const std::int32_t n = horizontal();
            // Only where the ceiling goes on over the whole stretch.
            if (!touches_beyond(monster_members_go_up, monster_members_saturate(-std::int64_t{n})))
                return 0;
            return move(monster_members_go_right, n);
        }
        case monster_members_member::at_ledge: {
            // Without an argument the shift is the bare sign of the facing in fine units, not a
            // pixel; a given one is in pixels and not mirrored.
            const std::int32_t s = args.empty() ? d : pixel_to_fine(args[0].to_int());
            // It must stand on something now, have nothing under it after the shift, and be free
            // to move that way. Without the last test, a wall beside the monster could count as a
            // ledge.
            return touches(monster_members_go_down) &&
                           !touches_beyond(monster_members_go_down, s) &&
                           free_distance(monster_members_go_right, s) != 0
                       ? 1
                       : 0;
        }
        case monster_members_member::reverse_direction:
            facing_ = facing_ == 0 ? 1 : 0;
            return facing_;
        // Arguments are the name, the offset dx and dy, then the velocity vx and vy; dx and vx are
        // mirrored with the facing. All are read before the missile is made, so a missing one
        // raises an error with nothing launched. The missile takes the side of the state the
        // monster is in at launch.
        case monster_members_member::launch_missile: {
            const std::string missile = arg(args, 0).to_string();
            const std::int32_t dx = int_arg(args, 1);
            const std::int32_t dy = int_arg(args, 2);
            const std::int32_t vx = int_arg(args, 3);
            const std::int32_t vy = int_arg(args, 4);
            the_game().add_object(new Missile(
                missile, monster_members_saturate(px + std::int64_t{d} * dx),
                monster_members_saturate(std::int64_t{py} + dy),
                monster_members_saturate(std::int64_t{d} * vx), vy, current_state().alignment));
            return 0;
        }
        case monster_members_member::melee_strike:
            return melee_strike(args) ? 1 : 0;
        // y_offset reaches from the position up to the top edge, so with py 100, y_offset 16 and
        // height 32 the top row is 84 and the bottom row is 84 + 32 - 1 = 115.
        case monster_members_member::launch_fire_attack:
            // Along the bottom pixel row of the box.
            return FireAttack::spawn(
                       px, monster_members_saturate(std::int64_t{py} - y_offset() + height() - 1),
                       d > 0 ? monster_members_go_right : monster_members_go_left)
                       ? 1
                       : 0;
        // The three beams differ only in their way: the level one follows the facing, the other
        // two do not. The starting point's dx is mirrored for all three.
        case monster_members_member::launch_light_beam:
        case monster_members_member::launch_downward_light_beam:
        case monster_members_member::launch_upward_light_beam: {
            const std::int32_t dx = int_arg(args, 0);
            const std::int32_t dy = int_arg(args, 1);
            const std::int32_t way =
                m == monster_members_member::launch_light_beam
                    ? (d > 0 ? monster_members_go_right : monster_members_go_left)
                    : (m == monster_members_member::launch_downward_light_beam
                           ? monster_members_go_down
                           : monster_members_go_up);
            spawn_light_beam(monster_members_saturate(px + std::int64_t{d} * dx),
                             monster_members_saturate(std::int64_t{py} + dy), way);
            return 0;
        }
        case monster_members_member::drop_item: {
            const std::string item = arg(args, 0).to_string();
            // Optional; -1 stands for a call without it.
            const std::int32_t flag = args.size() > 1 ? args[1].to_int() : -1;
            game_services& services = running_game();
            // The item is handed the monster's own motion: its speed signed by the facing, and its
            // dy.
            services.add_object(services.create_item(
                px, py, flag, item, 1, monster_members_saturate(std::int64_t{d} * speed_), dy_));
            return 0;
        }
        case monster_members_member::play_sound: {
            const std::string sound = arg(args, 0).to_string();
            const std::int32_t volume = args.size() > 1 ? args[1].to_int() : full_volume;
            play_sound(get_sound(sound), volume);
            return 0;
        }
        case monster_members_member::play_displaced_sound: {
            const std::string sound = arg(args, 0).to_string();
            const std::int32_t dx = int_arg(args, 1);
            const std::int32_t dy = int_arg(args, 2);
            const std::int32_t volume = args.size() > 3 ? args[3].to_int() : full_volume;
            the_game().play_displaced_sound(
                get_sound(sound), monster_members_saturate(px + std::int64_t{d} * dx),
                monster_members_saturate(std::int64_t{py} + dy), volume);
            return 0;
        }
        case monster_members_member::face: {
            // A plain number has no object and an object may be no entity; both end in the script
            // error below.
            const auto* target = dynamic_cast<const entity*>(arg(args, 0).object.get());
            if (!target)
                throw scripting_error("Can only face entities");
            // A target at the same pixel column makes the monster face left, as face_player does.
            facing_ = px < fine_to_pixel(target->x()) ? 1 : 0;
            return 0;
        }
        // Unlike launch_missile, the mirrored one of the last two numbers is the second, b; a is
        // passed on as written.
        case monster_members_member::emit_particle: {
            const std::string type = arg(args, 0).to_string();
            const std::int32_t dx = int_arg(args, 1);
            const std::int32_t dy = int_arg(args, 2);
            const std::int32_t a = int_arg(args, 3);
            const std::int32_t b = int_arg(args, 4);
            the_game().add_object(
                create_particle(type, monster_members_saturate(px + std::int64_t{d} * dx),
                                monster_members_saturate(std::int64_t{py} + dy), a,
                                monster_members_saturate(std::int64_t{d} * b), entity_ref(this)));
            return 0;
        }
        case monster_members_member::none:
            break;
    }
    return std::nullopt;
}

// Returns false for methods and for attributes that cannot be assigned, which the caller then
// offers to creature.
bool Monster::set_own_attribute(const qstring& name, const value& v) {
    const monster_members_member m = monster_members_member_named(name);
    if (m == monster_members_member::none)
        return false;
    switch (m) {
        case monster_members_member::state:
            // Goes through set_state, where the other numbers are written straight to their
            // fields.
            set_state(v.to_int());
            return true;
        case monster_members_member::dx:
            // -5 becomes facing left with speed 5. Zero takes the other branch, so assigning dx =
            // 0 also turns the monster right. An object is left to to_int in that branch.
            if (!v.is_object() && v.integer < 0) {
                facing_ = 0;
                speed_ = monster_members_saturate(-std::int64_t{v.integer});
            } else {
                speed_ = v.to_int();
                facing_ = 1;
            }
            return true;
        case monster_members_member::dir:
            facing_ = v.to_int();
            return true;
        case monster_members_member::speed:
            speed_ = v.to_int();
            return true;
        case monster_members_member::dy:
            dy_ = v.to_int();
            return true;
        case monster_members_member::frame:
            frame_ = v.to_int();
            return true;
        case monster_members_member::hp:
            hp_ = v.to_int();
            return true;
        case monster_members_member::aux0:
        case monster_members_member::aux1:
            // Stored as the value it is, without to_int, so the two aux slots are not limited to
            // numbers.
            aux_[m == monster_members_member::aux0 ? 0 : 1] = v;
            return true;
        default:
            return false;
    }
}

// Arguments are the box's dx, dy, width and height in pixels, then the damage. The result says
// whether the box met the heroine, not what the damage did to her.
bool Monster::melee_strike(std::span<const value> args) {
    const std::int64_t dx = int_arg(args, 0);
    const std::int64_t dy = int_arg(args, 1);
    const std::int64_t w = int_arg(args, 2);
    const std::int64_t h = int_arg(args, 3);
    const std::int32_t amount = int_arg(args, 4);
    // A reference of its own, not a borrowed one, so the heroine's object lasts until the blow has
    // been dealt.
    const entity_ref player = the_game().get_player();
    if (!player)
        return false;
    const std::int64_t px = fine_to_pixel(x());
    const std::int64_t py = fine_to_pixel(y());
    // Facing left, the box is mirrored about the position, which takes its width off too: with px
    // 100, dx 10 and w 20 it spans 110 to 130 facing right and 70 to 90 facing left.
    const std::int64_t left = facing_ != 0 ? px + dx : px - dx - w;
    const std::int64_t top = py + dy;
    // Edges that merely meet do not count as a hit, since each comparison is strict.
    if (!(player->left() < left + w && left < player->right() && player->top() < top + h &&
          top < player->bottom()))
        return false;
    player->damage(amount, damage_type::physical);
    return true;
}

// One tick of falling. Returns true when the monster rests on something or the fall could not be
// completed, and false while it rises or falls freely.
bool Monster::apply_gravity() {
    // The test comes before the step, so gravity brings dy_ to 64 at most, a fall of 128 fine
    // units a call. A script may set a higher dy, which is then left as it is.
    if (dy_ <= terminal_dy) {
        ++dy_;
        if (dy_ <= 0) {
            // Still rising: a head against the ceiling stops.
            if (move(monster_members_go_down, monster_members_saturate(2 * std::int64_t{dy_})) == 0)
                dy_ = 0;
            return false;
        }
    }
    if (!is_airborne(false))
        return true;
    if (dy_ == 0)
        return false;
    // The distance still to fall; each move below gets only what the one before left over. With
    // dy_ 20 it is 40: if 30 go straight down, 10 remain for the slide.
    std::int32_t rest = monster_members_saturate(2 * std::int64_t{dy_});
    rest -= move(monster_members_go_down, rest);
    if (rest == 0)
        return false;
    // Slides off a slope: down-left first, then down-right.
    rest -= move(monster_members_go_down_left, rest);
    if (rest == 0)
        return false;
    // Anything still left after all three ways means that the monster is held up, so it counts as
    // landed.
    return move(monster_members_go_down_right, rest) != rest;
}

}  // namespace tarvine::corvel
