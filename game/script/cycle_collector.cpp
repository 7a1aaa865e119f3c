#include "game/script/cycle_collector.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <vector>

#include "game/script/script_budget.hpp"
#include "game/script/script_heap.hpp"

namespace tarvine::corvel {

namespace {

// The holders a collection looks at for one step of a script's budget: a collection takes about
// 70 ns a holder on the Release build, a step of the budget is priced at 100 to 300 ns.
constexpr std::size_t holders_per_step = 4;

}  // namespace

std::size_t cycle_collector::holder_count() noexcept {
    const script_heap* const heap = script_heap::installed();
    return heap ? heap->holders_.size() : 0;
}

void cycle_collector::enter(object& o) {
    script_heap& heap = script_heap::current();
    std::vector<object*>& holders = heap.holders_;
    if (holders.size() >= std::numeric_limits<std::uint32_t>::max())
        throw std::bad_alloc();
    holders.push_back(&o);
    o.place_.holder = holders.size() - 1;
    o.heap_ = heap.number_;
    o.holder_ = true;
    if (heap.counting_apart_) [[unlikely]] {
        o.mark(object::counted_apart_mark, true);
        heap.apart_holders_may_live_ = true;
    }
}

void cycle_collector::leave(script_heap& heap, object& o) noexcept {
    o.holder_ = false;
    std::vector<object*>& holders = heap.holders_;
    // The last holder takes the place of the one that goes.
    object* last = holders.back();
    holders[o.place_.holder] = last;
    last->place_.holder = o.place_.holder;
    holders.pop_back();
    o.place_.next_to_delete = nullptr;
}

std::vector<const object*> cycle_collector::named_by(const object& o) {
    const script_heap* const heap = script_heap::installed();
    if (!heap)
        return {};
    const std::vector<object*>& holders = heap->holders_;
    // A holder named k times is taken k off its count.
    std::vector<std::int32_t> taken(holders.size());
    held_visitor count(held_visitor::pass::subtract, heap->number_, taken.data(), nullptr, nullptr);
    o.visit_held(count);
    std::vector<const object*> named;
    for (std::size_t i = 0; i < holders.size(); ++i)
        named.insert(named.end(), static_cast<std::size_t>(-taken[i]), holders[i]);
    return named;
}

std::size_t cycle_collector::collect() noexcept {
    script_heap* const heap = script_heap::installed();
    return heap ? collect(*heap, among::counted_now) : 0;
}

std::size_t cycle_collector::collect(script_heap& heap, among holders_looked_at) noexcept {
    if (heap.collecting_)
        return 0;
    const bool apart = heap.counting_apart_;
    // The holders of the two kinds of count are told apart only while both may be there: the
    // game's collections, nearly all of them, walk as they would with no such count.
    const bool sorted =
        holders_looked_at == among::counted_now && (apart || heap.apart_holders_may_live_);
    std::size_t marked = 0;
    const std::vector<object*>& holders = heap.holders_;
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
    heap.collecting_ = true;

    // What each holder's count owes to the other holders is taken off it. A holder of the other
    // kind of count is left as it is, as one held from outside: it names nothing, so nothing is
    // freed for being named only by it.
    for (std::size_t i = 0; i < n; ++i)
        // A count of 0 is an object still being made, not yet handed to anything that counts
        // it: its maker holds it.
        outside[i] = holders[i]->count_ != 0 ? holders[i]->count_ : 1;
    {
        held_visitor subtract(held_visitor::pass::subtract, heap.number_, outside.data(),
                              reached.data(), &stack);
        if (sorted) {
            for (std::size_t i = 0; i < n; ++i) {
                const bool of_apart = holders[i]->marked(object::counted_apart_mark);
                marked += of_apart ? 1 : 0;
                reached[i] = of_apart != apart ? 1 : 0;
            }
            for (std::size_t i = 0; i < n; ++i)
                if (!reached[i])
                    holders[i]->visit_held(subtract);
        } else {
            for (object* h : holders)
                h->visit_held(subtract);
        }
    }

    // What is held from outside, and all that it reaches, stays.
    {
        held_visitor mark(held_visitor::pass::mark, heap.number_, outside.data(), reached.data(),
                          &stack);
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
    heap.collecting_ = false;
    // Holders of a count apart are left when it met any and, under such a count, freed fewer.
    if (sorted)
        heap.apart_holders_may_live_ = marked != (apart ? freed : 0);
    if (holders_looked_at == among::all)
        heap.let_go_at_collection_[0] = heap.let_go_at_collection_[1] = object::holders_let_go_;
    else
        heap.let_go_at_collection_[apart] = object::holders_let_go_;
    return freed;
}

std::size_t cycle_collector::collect_before_refusal() noexcept {
    script_heap* const heap = script_heap::installed();
    if (!heap || heap->let_go_at_collection_[heap->counting_apart_] == object::holders_let_go_)
        return 0;
    // A crowd of scripts refused one after another, each letting go of a reference before,
    // would each have the whole walk: the running script pays it from its steps, as it pays for
    // a loop, so the share of a tick bounds the walks of all of them.
    if (script_budget* const budget = script_budget::current()) {
        if (budget->left() == 0)
            return 0;
        budget->take(
            std::min<std::uint64_t>(budget->left(), heap->holders_.size() / holders_per_step + 1));
    }
    return collect(*heap, among::counted_now);
}

}  // namespace tarvine::corvel
