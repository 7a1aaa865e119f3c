/*
 * Keeps one mutex-guarded list of entries by age and frees memory from its oldest end; marking,
 * unmarking and purging share the lock.
 */
#include "tarvine/core/cached_base.hpp"

#include <mutex>

namespace tarvine {

namespace {

// Created on first use and destroyed at exit; entries must not outlive it.
struct cache_registry {
    std::mutex mutex;
    std::list<cached_base*> entries;  // oldest first
};

cache_registry& registry() {
    static cache_registry instance;
    return instance;
}

}  // namespace

cached_base::cached_base() {
    // Completes the registry's construction before that of the entry, so at exit a static entry is
    // destroyed first and can still unlink itself.
    registry();
}

cached_base::~cached_base() {
    set_cached(false);
}

void cached_base::set_cached(bool on) {
    cache_registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    if (cached_) {
        r.entries.erase(position_);
        cached_ = false;
    }
    if (on) {
        position_ = r.entries.insert(r.entries.end(), this);
        cached_ = true;
    }
}

bool cached_base::purge() {
    cache_registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    // Half, rounded up: five entries give 3, one gives 1, none gives 0.
    const std::size_t wanted = (r.entries.size() + 1) / 2;
    std::size_t dropped = 0;
    for (auto it = r.entries.begin(); dropped < wanted && it != r.entries.end();) {
        cached_base* entry = *it++;
        if (entry->drop())
            ++dropped;
    }
    return dropped > 0;
}

}  // namespace tarvine
