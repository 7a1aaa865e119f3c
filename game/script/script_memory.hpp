#pragma once

// A bound on the memory that the game's scripts keep: the strings and lists they make, wherever
// they are held (game data's literals, variables, members of objects, other lists, a running
// script's locals). A script that appends to a list it keeps, tick after tick, would otherwise
// take the address space; past the budget the operation that would grow them raises
// scripting_error, which the script's owner logs with the script's name, and the game goes on.
//
// The accounting costs a sum on the paths that allocate anyway (a string made, a list's block
// grown, a list made or freed), nothing on an append that fits its block. It counts in the
// script heap installed (script_heap), which holds the count and the bound.

#include <cstddef>
#include <cstdint>

#include "game/script/script_heap.hpp"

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
    static void take(std::size_t bytes) { take(script_heap::current(), bytes); }
    // The same, in the heap given, which is the heap installed.
    static void take(script_heap& heap, std::size_t bytes) {
        if (!fits(heap, bytes)) [[unlikely]]
            make_room(heap, bytes);
        heap.held_ += static_cast<std::ptrdiff_t>(bytes);
    }
    // The bytes of a block freed, or not made after all.
    static void give_back(std::size_t bytes) noexcept {
        if (script_heap* const heap = script_heap::installed()) [[likely]]
            heap->held_ -= static_cast<std::ptrdiff_t>(bytes);
    }

    // What the scripts of the heap installed hold now, in bytes (0 while values made before an
    // `apart` and freed within it outweigh what was made within it).
    static std::size_t held() noexcept {
        const script_heap* const heap = script_heap::installed();
        return heap && heap->held_ > 0 ? static_cast<std::size_t>(heap->held_) : 0;
    }

    // While it lives, what the scripts of the heap installed make is counted apart from what
    // they held before, against a budget of its own: a saved game read back beside the running
    // game, or in place of it, must fit as it did when it was written, whatever it replaces or
    // stands beside. Afterwards the two counts are one again, what was made and what was freed in
    // between included (a count that went below zero for values made before it and freed within
    // it included).
    class apart {
    public:
        apart() : heap_(script_heap::current()), before_(heap_.held_) { heap_.held_ = 0; }
        // The same for a reader that reads a part at a time, in turns with the game: what it made
        // and has not freed counts in `carried` from one part to the next, never in the heap's
        // count between them, which is the game's own again. The two stay apart for good, so a
        // collection while it lives frees only what was made under such a count, and one
        // between its parts only what was not (cycle_collector): neither gives back to the one
        // what the other counted.
        explicit apart(std::ptrdiff_t& carried)
            : heap_(script_heap::current()),
              before_(heap_.held_),
              carried_(&carried),
              was_apart_(heap_.counting_apart_) {
            heap_.held_ = carried;
            heap_.counting_apart_ = true;
        }
        ~apart() {
            if (carried_) {
                *carried_ = heap_.held_;
                heap_.held_ = before_;
                heap_.counting_apart_ = was_apart_;
            } else {
                heap_.held_ += before_;
            }
        }
        apart(const apart&) = delete;
        apart& operator=(const apart&) = delete;

    private:
        script_heap& heap_;
        std::ptrdiff_t before_;
        std::ptrdiff_t* carried_ = nullptr;
        bool was_apart_ = false;
    };

    // While it lives, the scripts of the heap installed may keep up to `bytes` instead of the
    // budget: for a test of the values' own workings (chains of lists hundreds of thousands
    // long), which builds far more than any game may keep and saves no game. The game never
    // raises it.
    class larger_budget {
    public:
        explicit larger_budget(std::size_t bytes)
            : heap_(script_heap::current()), before_(heap_.limit_) {
            heap_.limit_ = bytes;
        }
        ~larger_budget() { heap_.limit_ = before_; }
        larger_budget(const larger_budget&) = delete;
        larger_budget& operator=(const larger_budget&) = delete;

    private:
        script_heap& heap_;
        std::size_t before_;
    };

private:
    static bool fits(const script_heap& heap, std::size_t bytes) noexcept {
        // Signed, because the count may stand below zero inside `apart` or above the budget
        // after it: the limit is compared, never subtracted from.
        return bytes <= heap.limit_ &&
               heap.held_ <= static_cast<std::ptrdiff_t>(heap.limit_ - bytes);
    }
    // Collects what nothing reaches; raises the refusal when the bytes still do not fit.
    [[gnu::cold]] static void make_room(const script_heap& heap, std::size_t bytes);
};

}  // namespace tarvine::corvel
