#pragma once

// A bound on the work of script runs on one thread: game data comes from modders and nobody vets
// it. The budgets installed are those of the script heap installed (script_heap): a heap made
// for a test starts with none, and the ones below it come back when it ends. Scripts have no
// unbounded loop, but loops over long lists, lists spread into calls, strings doubled by "+" and
// runs nested through built-ins multiply. Each loop step, spread element, byte made by "+" and
// function run costs one; so no string a script makes outgrows the budget either. A run started
// with none installed installs run_steps for itself and the runs nested in it
// (script_function::run).

#include <cstdint>

#include "game/script/scripting_error.hpp"

namespace tarvine::corvel {

// "Script budget exceeded.": a run spent the steps it was given. How many it was given tells a
// runaway script, which spends whatever it gets, from one that came when the share was nearly
// spent.
class script_budget_exceeded : public scripting_error {
public:
    explicit script_budget_exceeded(std::uint64_t granted)
        : scripting_error("Script budget exceeded."), granted_(granted) {}
    // The steps of the budget that ran out.
    std::uint64_t granted() const noexcept { return granted_; }

private:
    std::uint64_t granted_;
};

// What the runs of one stretch of the game, such as a tick of the world's objects, spend
// together while it lives. Each run still has a budget of its own, cut to what the share has
// left; once the share is spent, the runs that would start are skipped and return 0. Without it
// a crowd of monsters whose handlers run long takes the budget of every one of them each tick.
class script_share {
public:
    // About two frames (40 ms) of the slowest steps: those that call into the world, such as a
    // monster made in a full level, a list made and appended to, or a walk along the ground,
    // took 100 to 300 ns each on the Release build. A handler that would take more is cut at
    // this, and one that takes it on several ticks in a row is switched off (runaway_watch).
    static constexpr std::uint64_t tick_steps = 125'000;

    // Installs the share for this thread while it lives; a nested share hides the outer one.
    explicit script_share(std::uint64_t steps = tick_steps) noexcept;
    ~script_share();
    script_share(const script_share&) = delete;
    script_share& operator=(const script_share&) = delete;

    std::uint64_t left() const noexcept { return left_; }
    // The runs skipped because the share was spent.
    std::uint64_t skipped() const noexcept { return skipped_; }

private:
    friend class script_budget;
    friend class script_heap;

    // The heap's: one load where a step is spent.
    static constinit thread_local script_share* installed_;

    std::uint64_t left_;
    std::uint64_t skipped_ = 0;
    script_share* outer_;
};

class script_budget {
public:
    // Far above any run of the game's own scripts, and a few tenths of a second of the slowest
    // steps, so that a runaway script costs a hitch and a log line, not the game.
    static constexpr std::uint64_t run_steps = 2'000'000;

    // Installs the budget for this thread while it lives; nested budgets hide the outer one. The
    // outermost takes no more than an installed share has left, and pays the share what it spent
    // when it ends; given nothing, it counts as a run the share skipped. As it ends, the value
    // stack gives back what its runs took past what it keeps (value_stack::give_back).
    explicit script_budget(std::uint64_t steps) noexcept;
    ~script_budget();
    script_budget(const script_budget&) = delete;
    script_budget& operator=(const script_budget&) = delete;

    // Raises script_budget_exceeded when the installed budget cannot pay; free when none is
    // installed.
    static void spend(std::uint64_t steps) {
        script_budget* const budget = installed_;
        if (!budget)
            return;
        if (steps > budget->left_) [[unlikely]]
            budget->exhaust();
        budget->left_ -= steps;
    }

    // Whether spending costs anything: work done only to price a step can be skipped without.
    static bool installed() noexcept { return installed_ != nullptr; }
    // The budget that pays now, or null.
    static script_budget* current() noexcept { return installed_; }

    // As spend, from this budget.
    void take(std::uint64_t steps) {
        if (steps > left_) [[unlikely]]
            exhaust();
        left_ -= steps;
    }

    std::uint64_t left() const noexcept { return left_; }

private:
    [[noreturn, gnu::cold]] void exhaust();

    friend class script_heap;
    // The heap's: one load where a step is spent.
    static constinit thread_local script_budget* installed_;

    std::uint64_t left_;
    // What it was given: its own steps, or what the share had left.
    std::uint64_t granted_;
    script_budget* outer_;
    script_share* share_ = nullptr;
};

}  // namespace tarvine::corvel
