#pragma once

// What the script values of one owner share: the cycle collector's list of the objects that can
// hold others, the count of the memory the scripts keep and its bound, the blocks of strings and
// lists (block_pool), those dropped kept for the next ones, and the budgets of the script runs
// under way (those of the heap installed stand where a script's step reads them with one load,
// script_budget, and the heap keeps those of the heap below it until it ends). The game's main
// function makes one for the program's life; a test that counts what scripts hold makes its own,
// and meets nothing that an earlier test left.
//
// A heap belongs to the thread that makes it, and is installed there while it lives, over the
// heap installed before it; a thread with none installed has one of its own, made with its first
// script value and ended with the thread. Each script value keeps the number of the heap it was
// made under. One let go of on another thread than its heap's would take that thread's heap
// apart while it runs: it is refused with a log line that names it, and left as it is. A copy
// made or dropped there races on its count: the debug and sanitised builds log that too. One whose
// heap ended (a thread's that ended, or the program's, for a value a static holds) is freed as
// any object is, known to no heap any more.
//
// What values made or grown while a heap is installed take is counted there; what a value gives
// back as it goes is given back to its own heap, or to none once that ended.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "game/script/block_pool.hpp"

namespace tarvine::corvel {

class object;
class script_budget;
class script_share;

class script_heap {
public:
    // Heap numbers have 16 bits, and none is given twice in a process: a value that outlives its
    // heap is never taken for one of a later heap.
    static constexpr std::size_t most_heaps = (std::size_t{1} << 16) - 1;

    // Installed on this thread while it lives. Raises std::length_error past most_heaps.
    script_heap();
    // Gives back what nothing reaches (cycle_collector); what stays, held by a static or by a
    // value of another heap, outlives it, known to no collector. Ends on its own thread.
    ~script_heap();
    script_heap(const script_heap&) = delete;
    script_heap& operator=(const script_heap&) = delete;

    // The heap installed on this thread: the one made last, or the thread's own, made here.
    // Raises std::logic_error once the thread's own heap has ended, as the thread does.
    static script_heap& current() {
        if (script_heap* const heap = installed_) [[likely]]
            return *heap;
        return thread_own();
    }
    // The heap installed, or null where current() would make the thread's own or raise.
    static script_heap* installed() noexcept { return installed_; }

    // The number of the heap installed, for an object being made: the thread's own heap is made
    // for it when none is installed; 0, no heap, once the thread's own has ended.
    static std::uint16_t number_for_new_object() noexcept {
        if (const std::uint16_t number = installed_number_) [[likely]]
            return number;
        return thread_own_number();
    }
    // The number of the heap installed, 0 for none.
    static std::uint16_t installed_number() noexcept { return installed_number_; }

    // The heap of the number, or null when it ended (and for 0). Any thread may ask.
    static script_heap* of(std::uint16_t number) noexcept {
        return heaps_[number].load(std::memory_order_acquire);
    }

    std::uint16_t number() const noexcept { return number_; }
    // Whether the calling thread is the heap's.
    bool on_this_thread() const noexcept { return thread_ == &thread_mark_; }

    // The blocks of the heap installed (block_pool), or a pool that keeps none where none is:
    // where strings and lists and the small blocks of lists' elements are made. A block goes back
    // to the pool of the heap installed as it goes, which passes it to its own chunk's pool.
    static block_pool& installed_blocks() noexcept {
        return installed_ ? installed_->blocks_ : keeps_no_blocks_;
    }
    // The blocks of the heap current() gives, where a value is made: a list made first on a
    // thread takes a block of the thread's own heap, which its making makes.
    static block_pool& current_blocks() { return current().blocks_; }
    // This heap's blocks.
    block_pool& blocks() noexcept { return blocks_; }

private:
    friend class object;
    friend class cycle_collector;
    friend class script_memory;
    friend class string_object;

    // The thread's own heap, made in the middle of whatever runs: the budgets installed are its.
    struct takes_the_running_budgets_t {};
    explicit script_heap(takes_the_running_budgets_t);
    [[gnu::cold]] static script_heap& thread_own();
    [[gnu::cold]] static std::uint16_t thread_own_number() noexcept;
    // Installs the heap, or none, on this thread.
    static void install(script_heap* heap) noexcept {
        installed_ = heap;
        installed_number_ = heap ? heap->number_ : 0;
    }

    // The heap installed on each thread, with its number, which every object made and freed
    // compares, and a mark whose address tells the thread.
    static constinit thread_local script_heap* installed_;
    static constinit thread_local std::uint16_t installed_number_;
    static constinit thread_local char thread_mark_;
    // Each heap at its number while it lives.
    static std::atomic<script_heap*> heaps_[most_heaps + 1];
    // Where no heap is installed, the blocks that go return to their chunks.
    static block_pool keeps_no_blocks_;

    // The cycle collector's: the holders, each at its place (object::holder_place); whether a
    // collection runs; the holders let go of on the thread when the last one ended
    // (object::holders_let_go_), for the collections of the game's count and of one apart.
    std::vector<object*> holders_;
    bool collecting_ = false;
    std::uint64_t let_go_at_collection_[2] = {};
    // Whether holders made under a count apart (object::counted_apart_mark) may be among them:
    // set as one is made, cleared by a collection that finds none left.
    bool apart_holders_may_live_ = false;

    // The memory count (script_memory): signed, as it may stand below zero inside
    // script_memory::apart, or above the bound after a load. Whether it is a count carried apart
    // from the game's (script_memory::apart), which the holders made meanwhile are marked with.
    std::ptrdiff_t held_ = 0;
    bool counting_apart_ = false;
    std::size_t limit_;

    // The chunks of the blocks of strings and lists, and the blocks dropped, kept for the next
    // ones.
    block_pool blocks_;

    // The budgets of the heap below it, installed again as it ends; a heap starts with none.
    script_budget* budgets_below_ = nullptr;
    script_share* shares_below_ = nullptr;

    const char* const thread_;
    script_heap* outer_;
    std::uint16_t number_ = 0;
};

}  // namespace tarvine::corvel
