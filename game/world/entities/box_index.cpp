#include "game/world/entities/box_index.hpp"

#include <algorithm>

namespace tarvine::corvel {

box_index::box_index()
    : buckets_(bucket_count + 1),
      stamps_(bucket_count, 0),
      reach_holders_(static_cast<std::size_t>(max_box_reach) + 1, 0) {}

box_index::~box_index() {
    unfile_all();
}

void box_index::file_all(const std::vector<entity_ref>& list) {
    for (const entity_ref& e : list)
        file(*e);
}

void box_index::file(entity& e) {
    order_stale_ = true;
    if (e.box_index_) {
        ++strays_;
        return;
    }
    e.box_index_ = this;
    e.box_reach_ = e.box_reach();
    if (e.box_reach_ > max_box_reach)
        e.box_reach_ = -1;
    if (e.box_reach_ >= 0) {
        ++reach_holders_[static_cast<std::size_t>(e.box_reach_)];
        reach_ = std::max(reach_, e.box_reach_);
    }
    put(e, bucket_of(e));
}

void box_index::unfile(entity& e) {
    order_stale_ = true;
    if (e.box_index_ != this) {
        if (strays_ > 0)
            --strays_;
        return;
    }
    take(e);
    e.box_index_ = nullptr;
    if (e.box_reach_ >= 0 && --reach_holders_[static_cast<std::size_t>(e.box_reach_)] == 0)
        while (reach_ > 0 && reach_holders_[static_cast<std::size_t>(reach_)] == 0)
            --reach_;
}

void box_index::unfile_all() {
    for (std::vector<entity*>& bucket : buckets_) {
        for (entity* e : bucket)
            e->box_index_ = nullptr;
        bucket.clear();
    }
    strays_ = 0;
    reach_ = 0;
    std::fill(reach_holders_.begin(), reach_holders_.end(), 0);
    order_stale_ = true;
}

void box_index::moved(entity& e) {
    const std::size_t bucket = bucket_of(e);
    if (bucket == static_cast<std::size_t>(e.box_bucket_))
        return;
    take(e);
    put(e, bucket);
}

void box_index::number(const std::vector<entity_ref>& list) {
    if (!order_stale_)
        return;
    std::int32_t n = 0;
    for (const entity_ref& e : list) {
        if (e->box_index_ == this)
            e->box_order_ = n;
        ++n;
    }
    order_stale_ = false;
}

std::size_t box_index::bucket_of(const entity& e) const noexcept {
    if (e.box_reach_ < 0 || !within_limit(e.x()) || !within_limit(e.y()))
        return everywhere;
    return bucket_of_cell(e.x() >> cell_size_log2, e.y() >> cell_size_log2);
}

void box_index::put(entity& e, std::size_t bucket) {
    std::vector<entity*>& list = buckets_[bucket];
    e.box_bucket_ = static_cast<std::int32_t>(bucket);
    e.box_place_ = static_cast<std::int32_t>(list.size());
    list.push_back(&e);
}

void box_index::take(entity& e) {
    std::vector<entity*>& list = buckets_[static_cast<std::size_t>(e.box_bucket_)];
    entity* last = list.back();
    list[static_cast<std::size_t>(e.box_place_)] = last;
    last->box_place_ = e.box_place_;
    list.pop_back();
}

}  // namespace tarvine::corvel
