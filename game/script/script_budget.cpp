#include "game/script/script_budget.hpp"

#include <algorithm>

#include "game/script/value_stack.hpp"

namespace tarvine::corvel {

constinit thread_local script_share* script_share::installed_ = nullptr;
constinit thread_local script_budget* script_budget::installed_ = nullptr;

script_share::script_share(std::uint64_t steps) noexcept : left_(steps), outer_(installed_) {
    installed_ = this;
}

script_share::~script_share() {
    installed_ = outer_;
}

script_budget::script_budget(std::uint64_t steps) noexcept
    : left_(steps), granted_(steps), outer_(installed_) {
    if (!outer_ && script_share::installed_) {
        share_ = script_share::installed_;
        left_ = std::min(steps, share_->left_);
        granted_ = left_;
        if (left_ == 0)
            ++share_->skipped_;
    }
    installed_ = this;
}

script_budget::~script_budget() {
    installed_ = outer_;
    if (share_)
        share_->left_ -= granted_ - left_;
    // The outermost budget ends with the runs under it: what a deep one took of the value stack
    // goes back.
    if (!outer_)
        value_stack::give_back();
}

void script_budget::exhaust() {
    left_ = 0;
    throw script_budget_exceeded(granted_);
}

}  // namespace tarvine::corvel
