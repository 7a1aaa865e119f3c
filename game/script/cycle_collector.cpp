#include "game/script/cycle_collector.hpp"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <vector>

#include "game/script/script_memory.hpp"

namespace tarvine::corvel {

namespace {

// The holders of this thread, each at its place (object::holder_place). Objects that outlive
// the thread's own storage (a static's, freed at exit after it) leave a list that is gone: they
// find it marked so, and nothing collects after that.
constinit thread_local bool list_gone = false;
struct holder_list {
    std::vector<object*> list;
    holder_list() noexcept = default;
    holder_list(const holder_list&) = delete;
    holder_list& operator=(const holder_list&) = delete;
    ~holder_list() { list_gone = true; }
};
thread_local holder_list holder_objects;
// Holders made since the last collection, and what the scripts held after it.
thread_local std::size_t made_since = 0;
thread_local std::size_t held_after = 0;
thread_local bool running = false;

// What a holder made since the last collection stands for, in bytes of what a refusal may look
// at: about a list with its first block.
constexpr std::size_t bytes_per_holder_made = 64;
// A collection before a refusal runs when what was made since the last one comes to at least
// this many bytes for each holder it would look at: the collections a crowd of refused scripts
// asks for then cost a small share of what those scripts made.
constexpr std::size_t bytes_made_per_holder_looked_at = 4;

}  // namespace

std::size_t cycle_collector::holder_count() noexcept {
    return list_gone ? 0 : holder_objects.list.size();
}

void cycle_collector::enter(object& o) {
    if (list_gone)
        return;
    std::vector<object*>& holders = holder_objects.list;
    if (holders.size() >= std::numeric_limits<std::uint32_t>::max())
        throw std::bad_alloc();
    holders.push_back(&o);
    o.place_.holder = holders.size() - 1;
    o.holder_ = true;
    ++made_since;
}

void cycle_collector::leave(object& o) noexcept {
    o.holder_ = false;
    if (list_gone)
        return;
    std::vector<object*>& holders = holder_objects.list;
    // The last holder takes the place of the one that goes.
    object* last = holders.back();
    holders[o.place_.holder] = last;
    last->place_.holder = o.place_.holder;
    holders.pop_back();
    o.place_.next_to_delete = nullptr;
}

std::size_t cycle_collector::collect() noexcept {
    if (running || list_gone)
        return 0;
    const std::vector<object*>& holders = holder_objects.list;
    const std::size_t n = holders.size();
    std::vector<std::int32_t> outside;
    std::vector<std::uint8_t> reached;
    std::vector<std::uint32_t> stack;
    std::vector<object_ref> unreached;
    try {
        outside.resize(n);
        reached.resize(n);
        stack.reserve(n);
        unreached.reserve(n);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    running = true;
    made_since = 0;

    // What each holder's count owes to the other holders is taken off it.
    for (std::size_t i = 0; i < n; ++i)
        // A count of 0 is an object still being made, not yet handed to anything that counts
        // it: its maker holds it.
        outside[i] = holders[i]->count_ != 0 ? holders[i]->count_ : 1;
    {
        held_visitor subtract(held_visitor::pass::subtract, outside.data(), reached.data(), &stack);
        for (object* h : holders)
            h->visit_held(subtract);
    }

    // What is held from outside, and all that it reaches, stays.
    {
        held_visitor mark(held_visitor::pass::mark, outside.data(), reached.data(), &stack);
        for (std::size_t i = 0; i < n; ++i) {
            // Not 0: held from outside. Below 0 only for a class that names more than it
            // counts; kept, as freeing on a wrong count would free what is in use.
            if (outside[i] == 0 || reached[i])
                continue;
            reached[i] = 1;
            stack.push_back(static_cast<std::uint32_t>(i));
            while (!stack.empty()) {
                object* h = holders[stack.back()];
                stack.pop_back();
                h->visit_held(mark);
            }
        }
    }

    // The rest is held while each lets go of what it holds, so that none is freed in the
    // middle; then they go together.
    for (std::size_t i = 0; i < n; ++i)
        if (!reached[i])
            unreached.emplace_back(holders[i]);
    for (const object_ref& o : unreached)
        o->drop_held();
    const std::size_t freed = unreached.size();
    unreached.clear();
    running = false;
    held_after = script_memory::held();
    return freed;
}

std::size_t cycle_collector::collect_before_refusal() noexcept {
    const std::size_t held = script_memory::held();
    const std::size_t grown = held > held_after ? held - held_after : 0;
    const std::size_t made = made_since * bytes_per_holder_made + grown;
    if (made == 0 || made < holder_count() * bytes_made_per_holder_looked_at)
        return 0;
    return collect();
}

}  // namespace tarvine::corvel
