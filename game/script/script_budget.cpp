#include "game/script/script_budget.hpp"

#include "game/script/scripting_error.hpp"

namespace tarvine::corvel {

constinit thread_local script_budget* script_budget::installed_ = nullptr;

script_budget::script_budget(std::uint64_t steps) noexcept : left_(steps), outer_(installed_) {
    installed_ = this;
}

script_budget::~script_budget() {
    installed_ = outer_;
}

void script_budget::exhaust() {
    left_ = 0;
    throw scripting_error("Script budget exceeded.");
}

}  // namespace tarvine::corvel
