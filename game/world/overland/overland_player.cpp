/*
 * Moves the player's figure over a map of square cells, on foot, by boat or on a dragon. An update
 * does one of three things: it advances a take-off or landing, carries a started step on towards
 * the next cell centre, or, at a centre, reads the input to turn, step or use fire. Reaching a
 * centre calls arrive(), which boards a boat, records the cell and runs the level's step event.
 * Vehicles not in use are objects of their own: boarding takes them out of the game, and leaving
 * one creates a new one.
 */
#include "game/world/overland/overland_player.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "game/gfx/appearance.hpp"
#include "game/gfx/tile_map.hpp"
#include "game/input/input.hpp"
#include "game/level/level.hpp"
#include "game/script/serialization/deserializer.hpp"
#include "game/script/serialization/serializer.hpp"
#include "game/script/value.hpp"
#include "game/world/entities/game.hpp"
#include "game/world/entities/own_variables.hpp"
#include "game/world/heroine/heroine_points.hpp"
#include "game/world/overland/overland_vehicles.hpp"
#include "game/world/overland/transfer_point.hpp"
#include "game/world/stage/level_activation.hpp"
#include "tarvine/core/log.hpp"

namespace tarvine::corvel {

namespace {

// Has to stay a power of two, because cell positions are found by masking with this value minus
// one.
constexpr std::int32_t overland_cell = 256;  // fine units
constexpr std::int32_t overland_centre = 128;
constexpr std::uint32_t impassable_code = 15;
constexpr std::uint32_t dragon_only_code = 14;
constexpr std::uint32_t water_code = 13;
// The codes are compared by order: those up to this one are ground that can be walked and landed
// on, and the special codes lie above it.
constexpr std::uint32_t last_landing_code = 12;

// Directions run clockwise from 0, towards smaller y, with 2 towards larger x. The odd ones are
// diagonals, which overland_direction() refuses.
constexpr std::array<std::int32_t, 8> overland_dx{0, 1, 1, 1, 0, -1, -1, -1};
constexpr std::array<std::int32_t, 8> overland_dy{-1, -1, 0, 1, 1, 1, 0, -1};

bool overland_direction(std::int32_t d) {
    return d == 0 || d == 2 || d == 4 || d == 6;
}

std::int32_t overland_dx_of(std::int32_t d) {
    return overland_dx[static_cast<std::size_t>(d)];
}
std::int32_t overland_dy_of(std::int32_t d) {
    return overland_dy[static_cast<std::size_t>(d)];
}

// The centre of the cell holding v, or, moving towards `sign`, the first centre at or past v.
std::int32_t overland_next_centre(std::int32_t v, std::int32_t sign) {
    // With v at 300 the cell's centre is 384, which is the answer for sign 1 or 0, while sign -1
    // gives 128. With v at 400 and sign 1, 384 is already behind, so the answer is 640.
    const std::int32_t here = (v & ~(overland_cell - 1)) + overland_centre;
    if (sign > 0)
        return here >= v ? here : here + overland_cell;
    if (sign < 0)
        return here <= v ? here : here - overland_cell;
    return here;
}

// The result stops at the target, so a step that does not divide the distance evenly cannot jump
// over a centre. At the target it stays put.
std::int32_t overland_towards(std::int32_t v, std::int32_t target, std::int32_t step) {
    return target > v ? std::min(v + step, target) : std::max(v - step, target);
}

// Leaves the vehicle behind where the figure is: a new one in the game, its place in the game
// variables, and a snapshot so that dying does not take the crossing back.
template <class Vehicle>
void overland_leave_vehicle(const entity& figure, own_variable x_var, own_variable y_var) {
    // The place is stored and passed on in pixels, while the figure itself counts in fine units.
    // The snapshot is asked for last, when the variables and the new vehicle are in place.
    game& state = the_game();
    const std::int32_t x = fine_to_pixel(figure.x());
    const std::int32_t y = fine_to_pixel(figure.y());
    state.game_var(x_var) = x;
    state.game_var(y_var) = y;
    state.add_object(new Vehicle(x, y));
    state.request_state_snapshot();
}

// Takes every vehicle of the kind touching the figure out of the game; whether there was one.
template <class Vehicle>
bool overland_board(const entity& figure) {
    bool boarded = false;
    for (const entity_ref& e : figure.touching_objects())
        if (dynamic_cast<const Vehicle*>(e.get())) {
            // The loop does not stop at the first match, so several vehicles on one spot all go at
            // once.
            e->deactivate();
            boarded = true;
        }
    return boarded;
}

void overland_refill_points() {
    player_points& points = the_game().points();
    points.hp = points.mhp;
    points.mp = points.mmp;
}

}  // namespace

// A direction other than 0, 2, 4 or 6 becomes 4, so 3 turns into 4. The direction is used as a
// table index, so it has to be valid from the start.
overland_player::overland_player(std::int32_t x, std::int32_t y, std::int32_t direction,
                                 bool flying)
    : entity(x, y, -1),
      direction_(overland_direction(direction) ? direction : 4),
      mode_(flying ? on_dragon : walking) {}

// Reads in the order serialize() writes. Streams of version 8 or lower have no mode and those up
// to 14 no counter; these members then keep their initial values. The checks come before any use,
// since a bad direction would index outside the step tables.
overland_player::overland_player(deserializer& in) : entity(in) {
    in.read_int(direction_);
    if (in.version > 8)
        in.read_int(mode_);
    if (in.version > 14)
        in.read_int(counter_);
    if (!overland_direction(direction_))
        throw deserializer::error("overland direction out of range");
    if (mode_ < walking || mode_ > landing)
        throw deserializer::error("overland mode out of range");
    if (counter_ < 0 || counter_ > transition_ticks)
        throw deserializer::error("overland counter out of range");
}

overland_player::~overland_player() = default;

void overland_player::serialize(serializer& out) const {
    entity::serialize(out);
    out.write_int(direction_).write_int(mode_).write_int(counter_);
}

// The heroine's points are tried first, so scripts can reach them through this figure too; other
// names go to the entity.
value overland_player::call_method(const qstring& name, std::span<const value> args) {
    if (auto points = heroine_points_member(name))
        return *points;
    return entity::call_method(name, args);
}

void overland_player::set_attribute(const qstring& name, const value& v) {
    if (!set_heroine_points_member(name, v))
        entity::set_attribute(name, v);
}

// The low eight bits are the place within a cell: 384 & 255 is 128, a centre.
bool overland_player::at_cell_centre() const noexcept {
    return (x() & (overland_cell - 1)) == overland_centre &&
           (y() & (overland_cell - 1)) == overland_centre;
}

void overland_player::draw_subpixel(const draw_context& context, std::int32_t x, std::int32_t y) {
    // Tile 2 is the view for direction 4, which the switch leaves to its default.
    std::int32_t tile = 2;
    std::int32_t flags = 0;
    switch (direction_) {
        case 0:
            tile = 4;
            break;
        case 2:
            tile = 0;
            break;
        case 6:
            tile = 0;
            flags = 0x40;  // right, mirrored
            break;
        default:
            break;
    }
    // Taking off and landing have no pictures of their own: in those modes the figure is drawn as
    // on foot.
    const char* set = "overland_ondrel";
    if (mode_ == on_boat) {
        set = "overland_boat";
        tile += 1;
    } else if (mode_ == on_dragon) {
        set = "overland_dragon";
        // The dragon has one tile for all directions; only the mirroring for direction 6 still
        // applies to it.
        tile = 0;
    } else if (!at_cell_centre()) {
        tile += 1;  // the step frame
    }
    context.draw(appearance(set, tile, 0), x, y, context.frame, flags, 255);
}

void overland_player::update() {
    if (mode_ == taking_off || mode_ == landing) {
        finish_transition();
        return;
    }
    const std::int32_t step = mode_ == walking ? foot_step : vehicle_step;
    // Between centres the input is not read, so a step once begun is finished in its direction.
    if (!at_cell_centre()) {
        walk_between_cells(step);
        return;
    }
    // Turning comes first because try_move() goes where direction_ points. A blocked figure
    // therefore still turns, and fire is looked at only if no step began.
    steer();
    if ((Input::horizontal() != 0 || Input::vertical() != 0) && try_move(step))
        return;
    if (Input::held(input::fire))
        use_fire();
}

void overland_player::finish_transition() {
    // The change happens on the update that brings the counter to transition_ticks; until then the
    // figure stands still and ignores input.
    if (++counter_ < transition_ticks)
        return;
    counter_ = 0;
    if (mode_ == taking_off) {
        mode_ = on_dragon;
        return;
    }
    // The mode changes before the dragon is left behind, so the snapshot asked for there finds the
    // figure on foot.
    mode_ = walking;
    overland_leave_vehicle<dragon>(*this, "dragon_x", "dragon_y");
}

void overland_player::walk_between_cells(std::int32_t step) {
    // A figure put down off the grid, by a script or an old saved game, settles on the next
    // centre instead of walking past every one of them.
    set_x(overland_towards(x(), overland_next_centre(x(), overland_dx_of(direction_)), step));
    // The axis across the movement has sign 0 and so heads for the centre of its own cell.
    set_y(overland_towards(y(), overland_next_centre(y(), overland_dy_of(direction_)), step));
    if (at_cell_centre())
        arrive();
}

// The vertical input is looked at last and wins when both are held, so no diagonal arises. Without
// input the direction stays.
void overland_player::steer() {
    const int h = Input::horizontal();
    const int v = Input::vertical();
    if (h > 0)
        direction_ = 2;
    else if (h < 0)
        direction_ = 6;
    if (v > 0)
        direction_ = 4;
    else if (v < 0)
        direction_ = 0;
}

// Checks the cell ahead and makes the first part of the step; the following updates do the rest in
// walk_between_cells(). False means that the figure has not moved.
bool overland_player::try_move(std::int32_t step) {
    game& state = the_game();
    const TileMap* map = state.primary_map();
    if (!map)
        return false;
    const std::int32_t tx = cell_column() + overland_dx_of(direction_);
    const std::int32_t ty = cell_row() + overland_dy_of(direction_);
    if (tx < 0 || ty < 0 || tx >= map->width() || ty >= map->height())
        return false;

    // Only matters for water: a walker may enter it just where a boat lies, and boards on reaching
    // the centre.
    bool boat_here = mode_ != walking;
    const std::int32_t x0 = tx * overland_cell;
    const std::int32_t y0 = ty * overland_cell;
    for (const entity_ref& e :
         state.get_objects_in_box(x0, y0, x0 + overland_cell, y0 + overland_cell)) {
        if (const auto* point = dynamic_cast<const transfer_point*>(e.get())) {
            // Points for flying figures ignore those on the ground, and the other way round.
            if (point->flying() != (mode_ == on_dragon))
                continue;
            // The boat cannot be taken into a level.
            if (mode_ == on_boat)
                return false;
            // The side the figure comes from is opposite the way it goes.
            const level_entry& to = point->destination((direction_ / 2) ^ 2);
            // Going right, direction 2, gives side (2 / 2) ^ 2 = 3, and going left, direction 6,
            // gives 1. A side without a level name leads nowhere, and the cell is then treated
            // like any other.
            if (!to.level.empty())
                state.enter_level(to.level, to.entry);
        } else if (dynamic_cast<const boat*>(e.get())) {
            boat_here = true;
        }
    }

    const std::uint32_t code = map->get_map_code(tx, ty);
    const bool flying = mode_ == on_dragon;
    if (code == impassable_code)
        return false;
    if (code == dragon_only_code || flying) {
        // The dragon passes over everything but impassable cells and the top row. Without it, this
        // kind of cell is closed.
        if (!flying || ty == 0)
            return false;
    } else if (code == water_code) {
        if (!boat_here)
            return false;
    } else if (mode_ == on_boat) {
        // The boat has reached land. It is left behind before the figure moves, so it stays in the
        // water cell and not on the shore.
        mode_ = walking;
        overland_leave_vehicle<boat>(*this, "boat_x", "boat_y");
    }
    set_x(x() + overland_dx_of(direction_) * step);
    set_y(y() + overland_dy_of(direction_) * step);
    return true;
}

void overland_player::use_fire() {
    if (mode_ == walking) {
        if (overland_board<dragon>(*this)) {
            mode_ = taking_off;
            counter_ = 0;
            overland_refill_points();
            log_message(1, "The figure takes off on the dragon");
        }
    } else if (mode_ == on_dragon) {
        const TileMap* map = the_game().primary_map();
        // Landing ends on foot, so water and the other special cells are refused.
        if (map && map->get_map_code(cell_column(), cell_row()) <= last_landing_code) {
            mode_ = landing;
            counter_ = 0;
            log_message(1, "The figure lands");
        }
    }
}

void overland_player::arrive() {
    game& state = the_game();
    // Only a figure on foot boards: a dragon flies over a boat, which would otherwise take the
    // dragon out of the game for good.
    if (mode_ == walking && overland_board<boat>(*this)) {
        mode_ = on_boat;
        overland_refill_points();
    }
    // Stored as cell numbers, unlike the places of the vehicles, which are stored in pixels.
    state.game_var("overland_player_x") = cell_column();
    state.game_var("overland_player_y") = cell_row();
    state.game_var("overland_player_dir") = direction_;
    log_message(1, "The figure in cell (%s, %s)", cell_column(), cell_row());
    // Step events belong to the ground: they run on foot and by boat, but not in flight, and only
    // if there is a current level.
    if (mode_ != on_dragon)
        if (const auto& level = state.get_current_level())
            run_step_event(state.current_level_name(), *level, cell_column(), cell_row());
}

bool overland_player::is_always_active() const {
    return true;
}

entity_ref create_overland_player(std::int32_t x, std::int32_t y, std::int32_t direction,
                                  bool flying) {
    game& state = the_game();
    static constexpr std::array<own_variable, 6> effects = {"player_radiance", "player_resistance",
                                                            "player_morph",    "player_stealth",
                                                            "player_power",    "player_shadow"};
    // Whatever of these effects was running when the figure is created ends here.
    for (const own_variable effect : effects)
        state.game_var(effect) = 0;
    return new overland_player(x, y, direction, flying);
}

entity_ref arriving_overland_player(std::int32_t x, std::int32_t y, std::int32_t direction) {
    return create_overland_player(x, y, direction, false);
}

}  // namespace tarvine::corvel
