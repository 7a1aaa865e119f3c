#pragma once

// A bound on the memory that the game's scripts keep: the strings and lists they make, wherever
// they are held (game data's literals, variables, members of objects, other lists, a running
// script's locals). A script that appends to a list it keeps, tick after tick, would otherwise
// take the address space; past the budget the operation that would grow them raises
// scripting_error, which the script's owner logs with the script's name, and the game goes on.
//
// The accounting costs a sum on the paths that allocate anyway (a string made, a list's block
// grown, a list made or freed), nothing on an append that fits its block. It counts per thread:
// script values belong to the thread that makes them.

#include <cstddef>
#include <cstdint>

namespace tarvine::corvel {

class script_memory {
public:
    // Far above anything the game's own scripts hold (a few kilobytes). What they keep is saved
    // with the game, in no more bytes than it takes here (a value is 16 bytes in a list, at most
    // 6 in a saved game; a string's text once in each), twice in the worst case (the state and
    // its snapshot): it must leave room in a saved game for the tables and the objects.
    static constexpr std::size_t budget = std::size_t{4} << 20;

    // Counts the bytes of a string or list block about to be made; raises scripting_error "Script
    // memory budget exceeded" when the scripts would then hold more than the budget, counting
    // nothing. What nothing reaches any more (values that hold one another in cycles) is given
    // back first (cycle_collector), so that only what the scripts can still reach is refused. A
    // load or a restore may leave the count above the budget; then every request is refused
    // until what is freed brings it back under.
    static void take(std::size_t bytes) {
        if (!fits(bytes)) [[unlikely]]
            make_room(bytes);
        held_ += static_cast<std::ptrdiff_t>(bytes);
    }
    // The bytes of a block freed, or not made after all.
    static void give_back(std::size_t bytes) noexcept {
        held_ -= static_cast<std::ptrdiff_t>(bytes);
    }

    // What the scripts of this thread hold now, in bytes (0 while values made before an `apart`
    // and freed within it outweigh what was made within it).
    static std::size_t held() noexcept { return held_ > 0 ? static_cast<std::size_t>(held_) : 0; }

    // While it lives, what the scripts of this thread make is counted apart from what they held
    // before, against a budget of its own: a saved game read back beside the running game, or
    // in place of it, must fit as it did when it was written, whatever it replaces or stands
    // beside. Afterwards the two counts are one again, what was made and what was freed in
    // between included (a count that went below zero for values made before it and freed within
    // it included).
    class apart {
    public:
        apart() noexcept : before_(held_) { held_ = 0; }
        ~apart() { held_ += before_; }
        apart(const apart&) = delete;
        apart& operator=(const apart&) = delete;

    private:
        std::ptrdiff_t before_;
    };

    // While it lives, the scripts of this thread may keep up to `bytes` instead of the budget:
    // for a test of the values' own workings (chains of lists hundreds of thousands long), which
    // builds far more than any game may keep and saves no game. The game never raises it.
    class larger_budget {
    public:
        explicit larger_budget(std::size_t bytes) noexcept : before_(limit_) { limit_ = bytes; }
        ~larger_budget() { limit_ = before_; }
        larger_budget(const larger_budget&) = delete;
        larger_budget& operator=(const larger_budget&) = delete;

    private:
        std::size_t before_;
    };

private:
    static bool fits(std::size_t bytes) noexcept {
        // Signed, because the count may stand below zero inside `apart` or above the budget
        // after it: the limit is compared, never subtracted from.
        return bytes <= limit_ && held_ <= static_cast<std::ptrdiff_t>(limit_ - bytes);
    }
    // Collects what nothing reaches; raises the refusal when the bytes still do not fit.
    [[gnu::cold]] static void make_room(std::size_t bytes);

    static constinit thread_local std::ptrdiff_t held_;
    static constinit thread_local std::size_t limit_;
};

}  // namespace tarvine::corvel
