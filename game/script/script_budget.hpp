#pragma once

// A bound on the work of script runs on one thread, for running scripts that nobody has vetted
// (the fuzzer does); the game sets none. Scripts have no unbounded loop, but loops over long
// lists, lists spread into calls, strings doubled by "+" and runs nested through built-ins
// multiply. Each loop step, spread element, byte made by "+" and function run costs one.

#include <cstdint>

namespace tarvine::corvel {

class script_budget {
public:
    // Installs the budget for this thread while it lives; nested budgets hide the outer one.
    explicit script_budget(std::uint64_t steps) noexcept;
    ~script_budget();
    script_budget(const script_budget&) = delete;
    script_budget& operator=(const script_budget&) = delete;

    // Raises scripting_error "Script budget exceeded." when the installed budget cannot pay;
    // free when none is installed.
    static void spend(std::uint64_t steps) {
        if (installed_)
            installed_->take(steps);
    }

    // Whether spending costs anything: work done only to price a step can be skipped without.
    static bool installed() noexcept { return installed_ != nullptr; }

    std::uint64_t left() const noexcept { return left_; }

private:
    void take(std::uint64_t steps);

    static constinit thread_local script_budget* installed_;

    std::uint64_t left_;
    script_budget* outer_;
};

}  // namespace tarvine::corvel
