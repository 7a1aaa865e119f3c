/*
 * Files objects into groups by role and side, and within a group into hashed grid cells. The
 * bookkeeping lives in the entities themselves: index, group, bucket, place in the bucket, reach
 * and order number. file() sets the group and reach before bucket_of() and put() use them, and
 * take() finds an object through the same fields, so it has to run before any of them change.
 * Order numbers leave wide gaps for later arrivals; when they can no longer be trusted,
 * number_stale_ is set and number() deals them out again.
 */
#include "game/world/entities/box_index.hpp"

#include <algorithm>
#include <limits>

namespace tarvine::corvel {

// One bucket more than the grid has, for the objects every query looks at, and one counter for
// each reach from 0 to max_box_reach inclusive.
box_index::group::group()
    : buckets(bucket_count + 1), reach_holders(static_cast<std::size_t>(max_box_reach) + 1, 0) {}

box_index::box_index() = default;

// Entities hold a plain pointer back to the index, which would dangle if they outlived it.
box_index::~box_index() {
    unfile_all();
}

void box_index::file_all(const std::vector<entity_ref>& list) {
    std::int64_t order = 0;
    for (const entity_ref& e : list) {
        file(*e, order);
        order += order_gap;
    }
}

void box_index::file_between(entity& e, const entity* before, const entity* after) {
    const auto ours = [this](const entity* n) { return n && n->box_index_ == this; };
    // A neighbour filed elsewhere is a stray; its number says nothing of this list.
    if ((before && !ours(before)) || (after && !ours(after))) {
        // The 0 is only a placeholder until number() runs.
        file(e, 0);
        number_stale_ = true;
        return;
    }
    // Joining after a neighbour numbered 0 gives 1, which fits below the next at 1 << 32. A second
    // object put directly after that same neighbour would also get 1, no longer less than its
    // follower, so the numbers turn stale. In an empty list 0 stands.
    std::int64_t order = 0;
    if (before)
        order = before->box_order_ + 1;
    else if (after)
        order = after->box_order_ - order_gap;
    if (after && order >= after->box_order_)
        number_stale_ = true;
    file(e, order);
}

std::uint32_t box_index::group_of(const entity& e) {
    std::uint32_t roles = e.box_roles();
    // A kind that is solid now can block, whatever it promised.
    if (e.is_solid())
        roles |= box_role::blocker;
    const std::uint32_t blocker = (roles & box_role::blocker) != 0 ? 1 : 0;
    if ((roles & box_role::creature) == 0)
        return blocker;
    // A blocking creature of side 1 lands in 2 + 4 + 1 = 7; a non-blocking one of side 7 shares
    // the last slot, 2 + 0 + 3 = 5.
    return 2 + blocker * side_slots + side_slot(e.alignment());
}

bool box_index::passes(const entity& e, const box_filter& filter) {
    const std::uint32_t g = e.box_index_ ? e.box_group_ : group_of(e);
    if (!group_passes(g, filter))
        return false;
    // The last slot mixes sides, so the group alone cannot settle it: with side 5 excluded, a
    // creature of side 7 passes and one of side 5 does not.
    return g < 2 || !filter.not_of_side || e.alignment() != *filter.not_of_side;
}

void box_index::regroup(entity& e) {
    const std::uint32_t g = group_of(e);
    if (g == e.box_group_)
        return;
    group& from = groups_[e.box_group_];
    // take() looks the bucket up by box_group_, so it must come before the group changes.
    take(e);
    --from.count;
    // The largest reach falls only when its last holder leaves: with objects at 10 and 40,
    // removing the one at 40 walks down to 10, while removing the one at 10 stops at once.
    if (e.box_reach_ >= 0 && --from.reach_holders[static_cast<std::size_t>(e.box_reach_)] == 0)
        while (from.reach > 0 && from.reach_holders[static_cast<std::size_t>(from.reach)] == 0)
            --from.reach;
    e.box_group_ = static_cast<std::uint8_t>(g);
    group& to = groups_[g];
    if (e.box_reach_ >= 0) {
        ++to.reach_holders[static_cast<std::size_t>(e.box_reach_)];
        to.reach = std::max(to.reach, e.box_reach_);
    }
    ++to.count;
    put(e, bucket_of(e));
}

void box_index::file(entity& e, std::int64_t order) {
    // The entity keeps its first filing, here or in another index, and is only counted.
    if (e.box_index_) {
        ++strays_;
        number_stale_ = true;
        return;
    }
    const std::uint32_t g = group_of(e);
    e.box_index_ = this;
    e.box_order_ = order;
    e.box_group_ = static_cast<std::uint8_t>(g);
    group& filed = groups_[g];
    e.box_reach_ = e.box_reach();
    // A reach beyond the grid is treated as no promise: the object goes to the everywhere bucket
    // and does not widen the group's queries.
    if (e.box_reach_ > max_box_reach)
        e.box_reach_ = -1;
    if (e.box_reach_ >= 0) {
        ++filed.reach_holders[static_cast<std::size_t>(e.box_reach_)];
        filed.reach = std::max(filed.reach, e.box_reach_);
    }
    ++filed.count;
    put(e, bucket_of(e));
}

void box_index::unfile(entity& e) {
    // An object listed twice is unfiled on its first leave; the second finds it filed nowhere and
    // takes the stray off the count.
    if (e.box_index_ != this) {
        if (strays_ > 0) {
            --strays_;
            number_stale_ = true;
        }
        return;
    }
    take(e);
    e.box_index_ = nullptr;
    group& filed = groups_[e.box_group_];
    --filed.count;
    if (e.box_reach_ >= 0 && --filed.reach_holders[static_cast<std::size_t>(e.box_reach_)] == 0)
        while (filed.reach > 0 && filed.reach_holders[static_cast<std::size_t>(filed.reach)] == 0)
            --filed.reach;
}

void box_index::unfile_all() {
    for (group& filed : groups_) {
        for (std::vector<entity*>& bucket : filed.buckets) {
            for (entity* e : bucket)
                e->box_index_ = nullptr;
            bucket.clear();
        }
        filed.reach = 0;
        filed.count = 0;
        std::fill(filed.reach_holders.begin(), filed.reach_holders.end(), 0);
    }
    strays_ = 0;
    number_stale_ = false;
}

void box_index::moved(entity& e) {
    const std::size_t bucket = bucket_of(e);
    if (bucket == static_cast<std::size_t>(e.box_bucket_))
        return;
    take(e);
    put(e, bucket);
}

void box_index::number(const std::vector<entity_ref>& list) {
    if (!number_stale_)
        return;
    std::int64_t n = 0;
    for (const entity_ref& e : list) {
        if (e->box_index_ == this)
            e->box_order_ = n;
        // Strays use up a number too, so the others are numbered by their true place in the list.
        n += order_gap;
    }
    number_stale_ = false;
}

std::size_t box_index::bucket_of(const entity& e) const noexcept {
    // Reads the stored reach, so box_reach_ must be set first.
    if (e.box_reach_ < 0 || !within_limit(e.x()) || !within_limit(e.y()))
        return everywhere;
    return bucket_of_cell(e.x() >> cell_size_log2, e.y() >> cell_size_log2);
}

void box_index::put(entity& e, std::size_t bucket) {
    std::vector<entity*>& list = groups_[e.box_group_].buckets[bucket];
    e.box_bucket_ = static_cast<std::int32_t>(bucket);
    e.box_place_ = static_cast<std::int32_t>(list.size());
    list.push_back(&e);
}

void box_index::take(entity& e) {
    std::vector<entity*>& list =
        groups_[e.box_group_].buckets[static_cast<std::size_t>(e.box_bucket_)];
    // The last entry moves into the gap, so removal needs no search or shifting; the bucket's
    // order is lost, which order_of() makes up for. When the object is itself the last, it is
    // written over itself and popped.
    entity* last = list.back();
    list[static_cast<std::size_t>(e.box_place_)] = last;
    last->box_place_ = e.box_place_;
    list.pop_back();
}

}  // namespace tarvine::corvel
