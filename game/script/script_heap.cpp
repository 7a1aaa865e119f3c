#include "game/script/script_heap.hpp"

#include <stdexcept>
#include <utility>

#include "game/script/cycle_collector.hpp"
#include "game/script/object.hpp"
#include "game/script/script_budget.hpp"
#include "game/script/script_memory.hpp"

namespace tarvine::corvel {

constinit thread_local script_heap* script_heap::installed_ = nullptr;
constinit thread_local std::uint16_t script_heap::installed_number_ = 0;
constinit thread_local char script_heap::thread_mark_ = 0;
constinit std::atomic<script_heap*> script_heap::heaps_[most_heaps + 1]{};
constinit block_pool script_heap::keeps_no_blocks_(block_pool::keeps_none);

namespace {

// The numbers given so far; 0 is none.
constinit std::atomic<std::size_t> heap_numbers_given{0};

// Set as the thread's own heap ends: a value made after it, by a static's destructor, has none.
constinit thread_local bool heap_own_ended = false;

}  // namespace

script_heap::script_heap() : script_heap(takes_the_running_budgets_t{}) {
    budgets_below_ = std::exchange(script_budget::installed_, nullptr);
    shares_below_ = std::exchange(script_share::installed_, nullptr);
}

script_heap::script_heap(takes_the_running_budgets_t)
    : limit_(script_memory::budget), thread_(&thread_mark_), outer_(installed_) {
    const std::size_t n = heap_numbers_given.fetch_add(1, std::memory_order_relaxed) + 1;
    if (n > most_heaps)
        throw std::length_error("More than 65535 script heaps were made in one process");
    number_ = static_cast<std::uint16_t>(n);
    heaps_[n].store(this, std::memory_order_release);
    install(this);
}

script_heap::~script_heap() {
    // Installed while it ends, so that what the collection frees is given back here.
    script_heap* const was = installed_;
    install(this);
    cycle_collector::collect(*this, cycle_collector::among::all);
    // What stays is held from outside the heap: it goes on as a plain object.
    for (object* held : holders_) {
        held->holder_ = false;
        held->place_.next_to_delete = nullptr;
    }
    holders_.clear();
    blocks_.close();
    heaps_[number_].store(nullptr, std::memory_order_release);
    script_budget::installed_ = budgets_below_;
    script_share::installed_ = shares_below_;
    if (was == this) {
        install(outer_);
        return;
    }
    // Ended before a heap made after it on the thread: that one stands over this one's outer now.
    install(was);
    for (script_heap* heap = was; heap; heap = heap->outer_) {
        if (heap->outer_ == this) {
            heap->outer_ = outer_;
            break;
        }
    }
}

script_heap& script_heap::thread_own() {
    if (heap_own_ended)
        throw std::logic_error("A script value was made after its thread's script heap ended");
    struct own_heap {
        own_heap() : heap(takes_the_running_budgets_t{}) {}
        ~own_heap() { heap_own_ended = true; }
        script_heap heap;
    };
    // Installs itself as it is made.
    thread_local own_heap own;
    return own.heap;
}

std::uint16_t script_heap::thread_own_number() noexcept {
    try {
        return thread_own().number_;
    } catch (...) {
        return 0;
    }
}

}  // namespace tarvine::corvel
