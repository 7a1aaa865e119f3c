#pragma once

// The base of everything that lives in a level. Positions are in 1/8 pixel ("fine units"; a
// 32-pixel collision cell is 256 of them) so that slow movers advance smoothly; sizes and offsets
// are whole pixels. A kind describes itself through the virtual operations below and keeps its
// own state; the base holds only where the entity is, where it was when the tick began (drawing
// slides between the two), the level flag that records its fate, and whether it still takes part.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <vector>

#include <boost/intrusive_ptr.hpp>
#include <boost/shared_ptr.hpp>

#include "game/script/damage_type.hpp"
#include "game/script/object.hpp"
#include "game/world/entities/draw_context.hpp"

namespace tarvine::corvel {

class Sound;
class box_index;
class entity;

using entity_ref = boost::intrusive_ptr<entity>;

// The pixel of a fine coordinate: floor(v / 8), so -1 is pixel -1.
constexpr std::int32_t fine_to_pixel(std::int32_t v) noexcept {
    return v >> 3;
}

constexpr std::int32_t pixel_to_fine(std::int32_t p) noexcept {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(p) * 8u);
}

// The largest reach (see entity::box_reach) the game's box queries make use of, in fine units
// (96 pixels: a query of one collision cell widened by it on every side spans the 8 × 8 cells
// the box index serves); an entity reaching further is looked at by every query.
inline constexpr std::int32_t max_box_reach = 768;

// The reach of a box of the size and offsets, in pixels: how far, in fine units, any of its
// edges lies from the position; -1 beyond max_box_reach.
constexpr std::int32_t box_reach_of(std::int32_t width, std::int32_t height, std::int32_t x_offset,
                                    std::int32_t y_offset) noexcept {
    const auto far = [](std::int64_t v) { return v < 0 ? -v : v; };
    const std::int64_t reach = 8 * std::max({far(x_offset), far(std::int64_t{width} - x_offset),
                                             far(y_offset), far(std::int64_t{height} - y_offset)});
    return reach <= max_box_reach ? static_cast<std::int32_t>(reach) : -1;
}

// What an object can be to the others, for the game's box queries to look only at the objects
// that can matter to the one asking (box_index).
namespace box_role {
// Can be solid in some state: blocks the movers that are not solid themselves.
inline constexpr std::uint32_t blocker = 1;
// Can be hurt or spoken to: what missiles, attacks and the heroine's hands look for.
inline constexpr std::uint32_t creature = 2;
}  // namespace box_role

// What a box query looks for: objects of any of the roles (0: every object), and, of the
// creatures, only those not of a side (entity::alignment), as an attack that spares its own.
struct box_filter {
    std::uint32_t roles = 0;
    std::optional<std::int32_t> not_of_side = std::nullopt;
};

// The creatures an attack of the side hurts: those of every other side, or all for side 0,
// which fights for nobody.
inline box_filter creatures_not_of_side(std::int32_t side) {
    return {box_role::creature, side != 0 ? std::optional<std::int32_t>(side) : std::nullopt};
}

class entity : public object {
public:
    // At pixel (x, y). An entity tied to a level flag records itself in the current level's flags.
    entity(std::int32_t x, std::int32_t y, std::int32_t flag_id);
    // Loading touches no level flag: the saved flags already say what exists.
    explicit entity(deserializer& in);
    // Every entity is known to the cycle collector: a kind that holds values or other objects
    // names them in visit_held and lets go of them in drop_held.
    ~entity() override = 0;

    void serialize(serializer& out) const override;
    // What scripts read, set and call on every entity: the position and box in pixels, the level
    // flag, leaving the game ("die", "deactivate") and "speak". Kinds with members of their own
    // answer those first and pass the other names here.
    value call_method(const qstring& name, std::span<const value> args) override;
    void set_attribute(const qstring& name, const value& v) override;

    virtual void draw_subpixel(const draw_context& context, std::int32_t x, std::int32_t y) = 0;
    virtual void draw_overlay(const draw_context& context);
    virtual void update();
    virtual bool can_be_damaged(damage_type type) const;
    // Solid entities block other movers and are blocked by every entity. A kind that can be
    // solid in some state says so in box_roles.
    virtual bool is_solid() const;
    virtual bool is_underwater() const;
    virtual bool is_ceiling_crawler() const;
    virtual void damage(std::int32_t amount, damage_type type);
    virtual bool interact();
    virtual void notify(std::int32_t a, std::int32_t b);
    // Draw and update order: lower first.
    virtual std::int32_t z() const;
    virtual std::int32_t width() const;
    virtual std::int32_t height() const;
    // Each corner of the box is cut by a 45-degree edge this many pixels from the corner.
    virtual std::int32_t corner_cutoff() const;
    virtual std::int32_t x_offset() const;
    virtual std::int32_t y_offset() const;
    virtual std::int32_t speech_x_offset() const;
    virtual std::int32_t speech_y_offset() const;
    virtual std::int32_t visual_width() const;
    virtual std::int32_t visual_height() const;
    virtual std::int32_t visual_x_offset() const;
    virtual std::int32_t visual_y_offset() const;
    // False keeps movement inside the tile map.
    virtual bool can_leave() const;
    virtual bool passes_walls() const;
    // Only persistent entities are found by the game's box queries after a load.
    virtual bool is_persistent() const;
    virtual boost::shared_ptr<Sound> music() const;
    // Leaves the game and clears the level flag, so a spawn tied to it may come back.
    virtual void deactivate();
    virtual bool is_always_active() const;
    virtual std::int32_t alignment() const;
    // How far, in fine units, any edge of the box can lie from the position, in every state the
    // entity can ever take; the game's box queries look for the entity only that far from where
    // it stands. -1, the default, promises nothing: every query looks at the entity. A kind
    // whose box changes with its state answers the largest of its states (box_reach_of).
    virtual std::int32_t box_reach() const;
    // The roles (box_role) the entity can take in any state it can ever take; the box queries
    // that look for a role skip the others. 0, the default: none, for a kind that is never
    // solid, cannot be hurt and does not answer the heroine.
    virtual std::uint32_t box_roles() const;

    std::int32_t x() const noexcept { return x_; }
    std::int32_t y() const noexcept { return y_; }
    std::int32_t previous_x() const noexcept { return previous_x_; }
    std::int32_t previous_y() const noexcept { return previous_y_; }
    void set_x(std::int32_t v) noexcept {
        x_ = v;
        moved();
    }
    void set_y(std::int32_t v) noexcept {
        y_ = v;
        moved();
    }
    // Scripts and cutscenes give any number: scaled with wrapping, never overflowing.
    void set_pixel_x(std::int32_t p) noexcept { set_x(pixel_to_fine(p)); }
    void set_pixel_y(std::int32_t p) noexcept { set_y(pixel_to_fine(p)); }
    // The next frame shows the entity where it is, without sliding from where it was.
    void sync_previous_position() noexcept {
        previous_x_ = x_;
        previous_y_ = y_;
    }

    bool active() const noexcept { return active_; }
    void set_active(bool on) noexcept { active_ = on; }

    std::int32_t flag_id() const noexcept { return flag_id_; }
    void set_flag_id(std::int32_t n);
    void set_level_flag(bool on);
    bool test_level_flag() const;

    // The collision cell, the division truncating toward zero.
    std::int32_t cell_column() const;
    std::int32_t cell_row() const;

    // The box in pixels (right and bottom exclusive) and in fine units, and the lines of the
    // cut corners in fine units (x + y for the top-left, x - y for the two others). An entity may
    // stand anywhere in 32 bits: the fine forms wrap there, as the box queries compare them.
    std::int32_t left() const;
    std::int32_t top() const;
    std::int32_t right() const;
    std::int32_t bottom() const;
    std::int32_t left_fine() const;
    std::int32_t top_fine() const;
    std::int32_t right_fine() const;
    std::int32_t bottom_fine() const;
    std::int32_t top_left_diagonal() const;
    std::int32_t top_right_diagonal() const;
    std::int32_t bottom_left_diagonal() const;
    // The box in fine units without wrapping, for measuring distances.
    struct fine_bounds {
        std::int64_t left, top, right, bottom;
    };
    fine_bounds bounds_fine() const;

    // Movement against the current level's primary map, its edges and the entities that block
    // (entity_movement.cpp). Distances are in fine units along each axis the direction moves on;
    // a negative distance means the opposite direction. With no primary map nothing moves.
    //
    // How far, up to |n|, the box can go in dir before it meets something that blocks it.
    std::int32_t free_distance(std::int32_t dir, std::int32_t n) const;
    // Goes that far and answers it. The previous position stays, so the move is drawn as a slide.
    std::int32_t move(std::int32_t dir, std::int32_t n);
    // Whether something lies exactly against side (0, 2, 4, 6) or cut edge (1, 3, 5, 7) dir.
    bool touches(std::int32_t dir) const;
    // The same within a strip of |n| units beyond one end of that side (the table in
    // entity_movement.cpp); n = 0 answers true.
    bool touches_beyond(std::int32_t dir, std::int32_t n) const;
    // Right (2) or left (6) along the ground, down and up slopes, never past the end of the
    // ground under the leading end of the bottom side; the distance walked.
    std::int32_t walk_without_falling(std::int32_t dir, std::int32_t n);
    // Right (2) or left (6): down a slope, straight on, then up a slope, as far as each goes.
    std::int32_t walk_on_slopes(std::int32_t dir, std::int32_t n);
    // Whether nothing is under the flat bottom side; with check_moves, only when the box can
    // also move a unit down, down-left or down-right.
    bool is_airborne(bool check_moves) const;

    // Whether the cell the entity is in holds water; cells outside the map hold none.
    bool in_water() const;
    // Whether the two boxes, octagons where corners are cut, overlap; touching is not enough.
    bool intersects(const entity& other) const;
    // The objects that the filter lets through whose boxes the box overlaps, in the list's order.
    std::vector<entity_ref> touching_objects(const box_filter& filter = {}) const;
    void play_sound(const boost::shared_ptr<Sound>& sound, std::int32_t volume) const;

    // Where to draw, in 1/256 pixel: the rounded pixel when the entity has not moved this tick,
    // else the exact point between the previous and the current position.
    std::int32_t interpolated_x(const draw_context& context) const;
    std::int32_t interpolated_y(const draw_context& context) const;
    // Draws at the interpolated position less the visual offsets. A kind that fails to measure
    // or draw itself is logged and skipped, so one broken entity does not end the frame.
    void draw(const draw_context& context);

protected:
    // The kind's side changed (a monster's state): the game's box index files the entity anew.
    void side_changed() noexcept;

private:
    friend class box_index;

    // Tells the game's box index, when the entity is filed in one, where it stands now.
    void moved() noexcept {
        if (box_index_)
            refile();
    }
    void refile() noexcept;

    std::int32_t x_ = 0;
    std::int32_t y_ = 0;
    std::int32_t previous_x_ = 0;
    std::int32_t previous_y_ = 0;
    std::int32_t flag_id_ = -1;
    bool active_ = true;
    // The game the entity counts in (game::entity_made).
    std::uint64_t counted_in_ = 0;
    // Where the game's box index keeps the entity: its roles' group, its bucket, the place in the
    // bucket, its number in the query list's order and the reach it was filed with.
    box_index* box_index_ = nullptr;
    std::int64_t box_order_ = 0;
    std::int32_t box_bucket_ = 0;
    std::int32_t box_place_ = 0;
    std::int32_t box_reach_ = -1;
    std::uint8_t box_group_ = 0;
};

// A saved reference to an entity: null clears the target; an object of another class is an error
// (deserializer::error).
void read_entity_reference(deserializer& in, entity_ref& target);
// A count, then that many references into the emptied list, in their order, each once; null ones
// are dropped. Inside a loading constructor the references are read once it returns
// (deserializer.hpp), into a list of the object being read.
void read_entity_set(deserializer& in, std::vector<entity_ref>& target);
void read_entity_set(deserializer& in, std::vector<value>& target);

}  // namespace tarvine::corvel
