#pragma once

// The objects of the game's query list filed by where they stand, so that a box query looks at
// the objects near the box instead of at every object: a crowded room would otherwise cost the
// square of its crowd each tick, as every mover asks what lies around it.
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
// The query visits candidates in no particular order: the caller tests each box and puts the
// ones found back into the list's order with order_of().

#include <cstdint>
#include <vector>

#include "game/world/entities/entity.hpp"

namespace tarvine::corvel {

class box_index {
public:
    // Fine units: 32 pixels, the size of a collision cell.
    static constexpr std::int32_t cell_size_log2 = 8;
    // Positions and query corners within this many fine units of the origin; beyond, the
    // 27-bit comparison of the box query could wrap, which only the plain scan answers the
    // same way.
    static constexpr std::int32_t position_limit = 1 << 25;
    // A query over more cells than this looks at every object instead.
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

    // The list's objects, in addition to those filed. An object already filed (twice in the
    // list, or in another game's list) is a stray: while the list holds one, every query
    // answers "look at everything".
    void file_all(const std::vector<entity_ref>& list);
    void file(entity& e);
    // For each object that leaves the list: unfiled when filed here, else a stray less.
    void unfile(entity& e);
    void unfile_all();
    // The object's position changed.
    void moved(entity& e);

    // The list's order changed: numbered again before the next query.
    void order_changed() noexcept { order_stale_ = true; }
    // Numbers the objects filed here by their place in the query list, when its order changed.
    // A stray keeps the number of the index it is filed in, whose queries sort by it.
    void number(const std::vector<entity_ref>& list);
    static std::int32_t order_of(const entity& e) noexcept { return e.box_order_; }

    // Calls visit(entity&) for each filed object whose box may meet (x0, y0)-(x1, y1), in fine
    // units; each at most once. False, visiting nothing, when the index cannot tell (a box far
    // out or over many cells, or a stray in the list): then every object must be looked at.
    template <typename Visit>
    bool visit_near(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                    Visit&& visit) {
        if (strays_ > 0 || !within_limit(x0) || !within_limit(y0) || !within_limit(x1) ||
            !within_limit(y1))
            return false;
        // A filed object's box can meet the query's only when its position lies strictly
        // within the query widened by the reach on every side.
        const std::int64_t c0 = (std::int64_t{x0} - reach_) >> cell_size_log2;
        const std::int64_t c1 = (std::int64_t{x1} + reach_) >> cell_size_log2;
        const std::int64_t r0 = (std::int64_t{y0} - reach_) >> cell_size_log2;
        const std::int64_t r1 = (std::int64_t{y1} + reach_) >> cell_size_log2;
        if (c1 >= c0 && r1 >= r0 && (c1 - c0 + 1) * (r1 - r0 + 1) > max_query_cells)
            return false;
        if (++stamp_ == 0) {
            stamps_.assign(stamps_.size(), 0);
            stamp_ = 1;
        }
        for (std::int64_t r = r0; r <= r1; ++r)
            for (std::int64_t c = c0; c <= c1; ++c) {
                const std::size_t b = bucket_of_cell(c, r);
                if (stamps_[b] == stamp_)
                    continue;
                stamps_[b] = stamp_;
                for (entity* e : buckets_[b])
                    visit(*e);
            }
        for (entity* e : buckets_[everywhere])
            visit(*e);
        return true;
    }

private:
    static constexpr std::size_t bucket_count = 1024;
    // The bucket of the objects every query looks at.
    static constexpr std::size_t everywhere = bucket_count;

    static bool within_limit(std::int32_t v) noexcept {
        return v >= -position_limit && v <= position_limit;
    }
    static std::size_t bucket_of_cell(std::int64_t column, std::int64_t row) noexcept {
        const auto c = static_cast<std::uint32_t>(column), r = static_cast<std::uint32_t>(row);
        return ((c * 73856093u) ^ (r * 19349663u)) & (bucket_count - 1);
    }
    std::size_t bucket_of(const entity& e) const noexcept;
    void put(entity& e, std::size_t bucket);
    void take(entity& e);

    // bucket_count cells' buckets, then the everywhere bucket.
    std::vector<std::vector<entity*>> buckets_;
    // The query that last looked at each bucket, so that two cells sharing one are looked at
    // once.
    std::vector<std::uint32_t> stamps_;
    std::uint32_t stamp_ = 0;
    // The largest reach filed, in fine units, and how many filed objects hold each reach, so
    // that it falls again when the last object holding it leaves.
    std::int32_t reach_ = 0;
    std::vector<std::uint32_t> reach_holders_;
    std::size_t strays_ = 0;
    bool order_stale_ = true;
};

}  // namespace tarvine::corvel
