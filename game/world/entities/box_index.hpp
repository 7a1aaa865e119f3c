#pragma once

// The objects of the game's query list filed by where they stand and by what they can be to
// others, so that a box query looks at the objects near the box that can matter to it instead of
// at every object: a crowded room would otherwise cost the square of its crowd each tick, as
// every mover asks what lies around it.
//
// An object is filed in the bucket of the grid cell its position lies in. Its kind promises how
// far its box can lie from the position in any state (entity::box_reach), so the cells of the
// box widened by the largest reach filed hold every object whose box can meet it, whatever pose
// each object has taken since. Objects whose kind promises nothing, or more than the grid serves,
// and objects far outside any level are kept apart and looked at by every query: one of them
// costs each query a look, where its reach would have widened every query of the level past
// what the grid serves. The entity tells its index when its position changes; the game files
// and unfiles objects as its query list changes.
//
// Each object is filed also by the roles its kind promises (entity::box_roles): whether it can
// ever block a mover, whether it can be hurt or spoken to, and a creature by its side. A mover
// that is not solid asks only for blockers, a missile only for the creatures of other sides; a
// crowd standing in one spot that blocks nobody, or of the missile's own side, then costs each
// of their moves and flights nothing.
//
// The query visits candidates in no particular order: the caller tests each box and puts the
// ones found back into the list's order with order_of().

#include <array>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "game/world/entities/entity.hpp"

namespace tarvine::corvel {

class box_index {
public:
    // Fine units: 32 pixels, the size of a collision cell.
    static constexpr std::int32_t cell_size_log2 = 8;
    // Positions and query corners within this many fine units of the origin; beyond, the
    // 27-bit comparison of the box query could wrap, so such a query looks at every object of
    // the roles asked for.
    static constexpr std::int32_t position_limit = 1 << 25;
    // A query over more cells than this looks at every object of the roles asked for instead.
    static constexpr std::int64_t max_query_cells = 64;
    // The cells a side of a query one cell wide spans at most once widened by the largest reach
    // filed by place: its cell, the reach on both sides, and one more where the query does not
    // start on a cell's edge. Such a query stays within what the grid serves.
    static constexpr std::int64_t one_cell_query_side =
        1 + ((std::int64_t{2} * max_box_reach + (1 << cell_size_log2) - 1) >> cell_size_log2) + 1;
    static_assert(one_cell_query_side * one_cell_query_side <= max_query_cells);

    box_index();
    box_index(const box_index&) = delete;
    box_index& operator=(const box_index&) = delete;
    // Every object still filed forgets the index.
    ~box_index();

    // The list's objects, in addition to those filed, numbered in the list's order. An object
    // already filed (twice in the list, or in another game's list) is a stray: while the list
    // holds one, every query answers "look at everything".
    void file_all(const std::vector<entity_ref>& list);
    // An object that joins the list between two others (null at either end), numbered between
    // them: a crowd added one by one is not numbered again each time.
    void file_between(entity& e, const entity* before, const entity* after);
    // For each object that leaves the list: unfiled when filed here, else a stray less.
    void unfile(entity& e);
    void unfile_all();
    // The object's position changed.
    void moved(entity& e);

    // Numbers the objects filed here by their place in the query list, when its order could not
    // be kept (a stray came or went). A stray keeps the number of the index it is filed in,
    // whose queries sort by it.
    void number(const std::vector<entity_ref>& list);
    static std::int64_t order_of(const entity& e) noexcept { return e.box_order_; }
    // Whether the filter lets the object through, by the roles and side it was filed with, or,
    // when it is filed nowhere, those it has now.
    static bool passes(const entity& e, const box_filter& filter);
    // The creature's side changed: filed with its new side.
    void regroup(entity& e);

    // Calls visit(entity&) for each filed object that the filter lets through whose box may meet
    // (x0, y0)-(x1, y1), in fine units; each at most once. A visit that answers true ends the
    // query there. False, visiting nothing, when a stray in the list keeps the index from
    // telling: then every object must be looked at.
    //
    // Re-entrant: a visit may query the index again (a creature asking what stands around the
    // one it meets), and both queries answer in full, since a query keeps what it has looked at
    // to itself and changes nothing. A visit must not file, unfile or move objects, which would
    // change the buckets being walked.
    template <typename Visit>
    bool visit_near(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                    const box_filter& filter, Visit&& visit) const {
        if (strays_ > 0)
            return false;
        for (std::uint32_t g = 0; g < group_count; ++g) {
            const group& filed = groups_[g];
            if (filed.count == 0 || !group_passes(g, filter))
                continue;
            // The creatures of the slot that holds several sides are told apart one by one.
            const bool mixed_sides =
                filter.not_of_side && g >= 2 && (g - 2) % side_slots == side_slots - 1;
            const auto look = [&](entity* e) {
                if (mixed_sides && e->alignment() == *filter.not_of_side)
                    return false;
                if constexpr (std::is_same_v<decltype(visit(*e)), bool>)
                    return visit(*e);
                else {
                    visit(*e);
                    return false;
                }
            };
            const cell_span span = span_of(filed, x0, y0, x1, y1);
            if (!span.fits) {
                for (const std::vector<entity*>& bucket : filed.buckets)
                    for (entity* e : bucket)
                        if (look(e))
                            return true;
                continue;
            }
            // Two cells of the span may share a bucket, which is looked at once.
            std::array<std::uint64_t, bucket_count / 64> seen{};
            for (std::int64_t r = span.r0; r <= span.r1; ++r)
                for (std::int64_t c = span.c0; c <= span.c1; ++c) {
                    const std::size_t b = bucket_of_cell(c, r);
                    const std::uint64_t bit = std::uint64_t{1} << (b % 64);
                    if ((seen[b / 64] & bit) != 0)
                        continue;
                    seen[b / 64] |= bit;
                    for (entity* e : filed.buckets[b])
                        if (look(e))
                            return true;
                }
            for (entity* e : filed.buckets[everywhere])
                if (look(e))
                    return true;
        }
        return true;
    }

private:
    static constexpr std::size_t bucket_count = 1024;
    static_assert(bucket_count % 64 == 0, "a query marks the buckets it looked at 64 to a word");
    // The bucket of the objects every query looks at.
    static constexpr std::size_t everywhere = bucket_count;
    // Creatures of the sides 0 to side_slots - 2 are filed by side, those of any other side
    // together.
    static constexpr std::uint32_t side_slots = 4;
    // The objects that are no creatures, blockers or not; then the creatures, by side slot, of
    // those that cannot block and of those that can.
    static constexpr std::uint32_t group_count = 2 + 2 * side_slots;

    static std::uint32_t group_of(const entity& e);
    static std::uint32_t side_slot(std::int32_t side) noexcept {
        return side >= 0 && side < static_cast<std::int32_t>(side_slots) - 1
                   ? static_cast<std::uint32_t>(side)
                   : side_slots - 1;
    }
    static std::uint32_t roles_of_group(std::uint32_t g) noexcept {
        if (g < 2)
            return g;
        return box_role::creature | (g - 2 >= side_slots ? box_role::blocker : 0u);
    }
    static bool group_passes(std::uint32_t g, const box_filter& filter) noexcept {
        if (filter.roles != 0 && (roles_of_group(g) & filter.roles) == 0)
            return false;
        // The last slot holds several sides: its creatures are looked at one by one.
        if (g < 2 || !filter.not_of_side)
            return true;
        const std::uint32_t slot = (g - 2) % side_slots;
        return slot == side_slots - 1 || slot != side_slot(*filter.not_of_side);
    }
    // The gap left between the numbers of neighbours when the list is numbered afresh.
    static constexpr std::int64_t order_gap = std::int64_t{1} << 32;

    struct group {
        group();
        // bucket_count cells' buckets, then the everywhere bucket.
        std::vector<std::vector<entity*>> buckets;
        // The largest reach filed, in fine units, and how many filed objects hold each reach,
        // so that it falls again when the last object holding it leaves.
        std::int32_t reach = 0;
        std::vector<std::uint32_t> reach_holders;
        std::size_t count = 0;
    };

    struct cell_span {
        bool fits = false;
        std::int64_t c0 = 0, c1 = 0, r0 = 0, r1 = 0;
    };

    static bool within_limit(std::int32_t v) noexcept {
        return v >= -position_limit && v <= position_limit;
    }
    static std::size_t bucket_of_cell(std::int64_t column, std::int64_t row) noexcept {
        const auto c = static_cast<std::uint32_t>(column), r = static_cast<std::uint32_t>(row);
        return ((c * 73856093u) ^ (r * 19349663u)) & (bucket_count - 1);
    }
    // The cells a query of the group looks at; not fitting when the query lies far out or
    // spans more cells than the grid serves.
    static cell_span span_of(const group& filed, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                             std::int32_t y1) noexcept {
        cell_span span;
        if (!within_limit(x0) || !within_limit(y0) || !within_limit(x1) || !within_limit(y1))
            return span;
        // A filed object's box can meet the query's only when its position lies strictly
        // within the query widened by the reach on every side.
        span.c0 = (std::int64_t{x0} - filed.reach) >> cell_size_log2;
        span.c1 = (std::int64_t{x1} + filed.reach) >> cell_size_log2;
        span.r0 = (std::int64_t{y0} - filed.reach) >> cell_size_log2;
        span.r1 = (std::int64_t{y1} + filed.reach) >> cell_size_log2;
        span.fits = span.c1 < span.c0 || span.r1 < span.r0 ||
                    (span.c1 - span.c0 + 1) * (span.r1 - span.r0 + 1) <= max_query_cells;
        return span;
    }
    void file(entity& e, std::int64_t order);
    std::size_t bucket_of(const entity& e) const noexcept;
    void put(entity& e, std::size_t bucket);
    void take(entity& e);

    std::array<group, group_count> groups_;
    std::size_t strays_ = 0;
    bool number_stale_ = false;
};

}  // namespace tarvine::corvel
