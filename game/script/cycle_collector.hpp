#pragma once

// Gives back the script objects that hold one another in cycles and that nothing else reaches:
// a list that holds itself, a monster whose aux0 holds a list that holds the monster. Plain
// counts free everything else at once and never these.
//
// Every object that can hold others (made with object::holds_others: lists and the world's
// entities) is in the list of its heap (script_heap) from its construction until its count
// reaches 0. A collection goes over one heap's list, and counts, for each holder in it, the
// references that come from the others in the list (object::visit_held)
// and takes them off its count: what is left over is held from elsewhere (the game's lists and
// variables, a running script, a C++ local, a reader's table), and keeps alive everything it
// reaches. The rest is let go of (object::drop_held) and freed. It walks with a stack of its
// own, never the thread's, and its cost follows the objects it looks at.
//
// It runs when asked, on the heap installed: where a reader drops what it made, where a game
// ends, before a script is refused for memory or for the world objects (collect_before_refusal),
// so that only what is still reachable is met by those bounds, and as a heap ends.
//
// What it frees gives back its memory to the count that stands as it runs, and its world objects
// to the count their era names. A reader that checks a saved state a part at a time counts what
// it makes apart from the game's (script_memory::apart): so that neither count is given what the
// other counted, a collection looks only at the holders made under the kind of count that stands
// (object::counted_apart_mark), those of the game while the game's does, those of such readers
// while one of theirs does; a holder of the other kind is held from outside. Only the heap's end
// looks at all of them.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "game/script/object.hpp"
#include "game/script/value.hpp"

namespace tarvine::corvel {

// What visit_held names each held reference to; nothing else may make one.
class held_visitor {
public:
    void operator()(const corvel::object* o) noexcept {
        // A holder of another heap is outside the walk, as anything held from outside is.
        if (o && o->is_holder() && o->heap_number() == heap_)
            met(o->holder_place());
    }
    void operator()(const value& v) noexcept { (*this)(v.object.get()); }
    template <typename Range>
    void each(const Range& values) noexcept {
        for (const auto& v : values)
            (*this)(v);
    }

private:
    friend class cycle_collector;
    enum class pass : std::uint8_t { subtract, mark };
    held_visitor(pass p, std::uint16_t heap, std::int32_t* outside, std::uint8_t* reached,
                 std::vector<std::uint32_t>* stack) noexcept
        : pass_(p), heap_(heap), outside_(outside), reached_(reached), stack_(stack) {}
    held_visitor(const held_visitor&) = delete;
    held_visitor& operator=(const held_visitor&) = delete;

    void met(std::size_t place) noexcept {
        if (pass_ == pass::subtract) {
            --outside_[place];
        } else if (!reached_[place]) {
            reached_[place] = 1;
            // The stack has room for every holder, each pushed once at most.
            stack_->push_back(static_cast<std::uint32_t>(place));
        }
    }

    pass pass_;
    std::uint16_t heap_;
    std::int32_t* outside_;
    std::uint8_t* reached_;
    std::vector<std::uint32_t>* stack_;
};

class cycle_collector {
public:
    // Frees every holder that nothing outside the holders reaches, with what only they hold; the
    // number of holders freed. Does nothing while one runs, or when the memory to walk with
    // cannot be had.
    static std::size_t collect() noexcept;

    // Before a bound refuses: a collection, unless no holder was let go of since the last one,
    // when it would find nothing. A running script pays for the walk from its budget (a step for
    // every few holders), so a crowd of scripts refused again and again costs no more than their
    // share of the tick. The number of holders freed.
    static std::size_t collect_before_refusal() noexcept;

    // The objects that can hold others in the heap installed.
    static std::size_t holder_count() noexcept;

    // The holders of the heap installed that o's visit_held names, each as often as it names
    // it: what a collection hears of o, for the check against what o writes
    // (serializer::references_written_by).
    static std::vector<const object*> named_by(const object& o);

private:
    friend class object;
    friend class script_heap;
    // The holders a collection looks at: those made under the kind of count that stands, or, as
    // the heap ends, all.
    enum class among : std::uint8_t { counted_now, all };
    static std::size_t collect(script_heap& heap, among holders) noexcept;
    static void enter(object& o);
    static void leave(script_heap& heap, object& o) noexcept;
};

}  // namespace tarvine::corvel
