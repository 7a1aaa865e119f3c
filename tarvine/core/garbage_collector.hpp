#pragma once

// The cycle collector for managed objects. Adopted objects live in four generations; every
// 512 adoptions the young generation is collected, and each older one only every 16th time the
// one below it is due, so old objects are examined rarely. A collection finds the objects that
// nothing outside the collected generations references, finalizes them (which makes them give
// up their references, so that their counts fall to zero) and promotes the survivors.
//
// The collector is the engine singleton "garbage collector" (priority 1, so it stops after
// everything started later). Everything here runs on one thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <unordered_set>

#include "tarvine/core/auto_init.hpp"
#include "tarvine/core/managed_object.hpp"

namespace tarvine {

class garbage_collector {
public:
    static constexpr int generations = 4;

    garbage_collector();
    // The shut-down: releases the roots, collects until nothing more goes (at most 16 passes)
    // and reports every object left, which stays in memory.
    ~garbage_collector();
    garbage_collector(const garbage_collector&) = delete;
    garbage_collector& operator=(const garbage_collector&) = delete;

    // The running collector; null before the engine's start-up and after its shut-down.
    static garbage_collector* instance();

    // Hands the object to the collector, giving up its creator's reference, so the caller keeps
    // it alive through a handle (an object held by nothing else is destroyed at once); may run a
    // collection. Only while the collector exists.
    static void adopt(managed_object* object);

    // Collects all generations; true when at least one object was finalized.
    bool collect();

    // For diagnostics and tests.
    std::int32_t counter(int i) const { return counters_[i]; }
    std::size_t generation_size(int generation) const;
    bool holds(int generation, const managed_object* object) const;
    bool is_root(const managed_ptr* handle) const {
        return roots_.count(const_cast<managed_ptr*>(handle)) != 0;
    }

private:
    friend void add_gc_root(managed_ptr* handle);
    friend void remove_gc_root(managed_ptr* handle);

    void adopt_object(managed_object* object);
    bool collect_generation(int generation);

    // Each head is a managed object that is never adopted and only closes its generation's ring.
    std::array<managed_object*, generations> heads_;
    std::array<std::int32_t, generations> counters_{};
    std::unordered_set<managed_ptr*> roots_;
};

// The engine singleton "garbage collector" (priority 1): its start creates the collector, its stop
// runs the collector's shut-down and frees it.
auto_init_ptr<garbage_collector>& garbage_collector_singleton();

// collect() on the collector when it exists; nothing otherwise.
void collect_garbage();

// Root handles are released at shut-down, before the last collections; a collection itself
// does not read them. Both do nothing while there is no collector.
void add_gc_root(managed_ptr* handle);
void remove_gc_root(managed_ptr* handle);

}  // namespace tarvine
