#include "game/script/script_budget.hpp"

#include <algorithm>

namespace tarvine::corvel {

script_share::script_share(std::uint64_t steps)
    : heap_(script_heap::current()), left_(steps), outer_(heap_.share_) {
    heap_.share_ = this;
}

script_share::~script_share() {
    heap_.share_ = outer_;
}

script_budget::script_budget(std::uint64_t steps)
    : heap_(script_heap::current()), left_(steps), granted_(steps), outer_(heap_.budget_) {
    if (!outer_ && heap_.share_) {
        share_ = heap_.share_;
        left_ = std::min(steps, share_->left_);
        granted_ = left_;
        if (left_ == 0)
            ++share_->skipped_;
    }
    heap_.budget_ = this;
}

script_budget::~script_budget() {
    heap_.budget_ = outer_;
    if (share_)
        share_->left_ -= granted_ - left_;
}

void script_budget::exhaust() {
    left_ = 0;
    throw script_budget_exceeded(granted_);
}

}  // namespace tarvine::corvel
