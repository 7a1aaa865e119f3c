#pragma once

// Which of an owner's handlers run away: a handler that spends every step it is given on
// several ticks in a row will do so on every tick, taking the share of steps that the world's
// other scripts need (script_share), so it is switched off for its owner. A run cut short
// because the share was nearly spent when it came, or a handler that runs to its end in
// between, does not count toward the row. So is a handler that asks for a cutscene on several
// ticks in a row: each cutscene stops the game until it is over or skipped, and the next tick
// would start another.

#include <array>
#include <cstddef>
#include <cstdint>

#include "game/script/script_budget.hpp"

namespace tarvine::corvel {

template <std::size_t handler_count>
class runaway_watch {
public:
    // Ticks in a row whose runs ran out before a handler is switched off.
    static constexpr std::uint8_t ticks_in_a_row = 3;
    // A run given less than this many steps ran out because others had spent the share.
    static constexpr std::uint64_t runaway_grant =
        (script_budget::run_steps < script_share::tick_steps ? script_budget::run_steps
                                                             : script_share::tick_steps) /
        2;

    bool switched_off(std::size_t handler) const noexcept { return (off_ >> handler) & 1u; }

    // The handler ran to its end: its row is broken.
    void finished(std::size_t handler) noexcept { rows_[handler].count = 0; }

    // The handler's run on `tick` ran out of the steps it was granted; true when that switched it
    // off now. Runs on one tick (draws of several frames) count once.
    bool ran_out(std::size_t handler, std::int32_t tick, std::uint64_t granted) noexcept {
        if (granted < runaway_grant)
            return false;
        return counted(rows_[handler], handler, tick);
    }

    // The handler's run on `tick` asked for a cutscene; true when that switched it off now.
    bool played_cutscene(std::size_t handler, std::int32_t tick) noexcept {
        return counted(cutscene_rows_[handler], handler, tick);
    }
    // The handler ran without asking for one: its row of cutscenes is broken.
    void no_cutscene(std::size_t handler) noexcept { cutscene_rows_[handler].count = 0; }

private:
    static_assert(handler_count <= 32);
    struct row {
        std::int32_t last_tick = 0;
        std::uint8_t count = 0;
    };

    // Counts `tick` in the row; true when the row is long enough and switched the handler off.
    bool counted(row& r, std::size_t handler, std::int32_t tick) noexcept {
        if (switched_off(handler))
            return false;
        if (r.count != 0 && r.last_tick == tick)
            return false;
        r.count = r.count != 0 && r.last_tick == tick - 1 ? r.count + 1 : 1;
        r.last_tick = tick;
        if (r.count < ticks_in_a_row)
            return false;
        off_ |= 1u << handler;
        return true;
    }

    std::array<row, handler_count> rows_{};
    std::array<row, handler_count> cutscene_rows_{};
    std::uint32_t off_ = 0;
};

}  // namespace tarvine::corvel
