/*
 * Starts registered objects in ascending priority and shuts them down in reverse. Construction
 * puts an entry in pending_, init_all moves it to started_, and shutdown_all moves it back, so
 * init_all can run again.
 */
#include "tarvine/core/auto_init.hpp"

#include "tarvine/core/log.hpp"

#include <string>

namespace tarvine {

auto_init_registry& auto_init_registry::global() {
    // Constant-initialised, so singletons of any translation unit can register during static
    // initialisation regardless of order.
    static constinit auto_init_registry registry;
    return registry;
}

auto_init::auto_init(const char* name, int priority)
    : auto_init(name, priority, auto_init_registry::global()) {}

auto_init::auto_init(const char* name, int priority, auto_init_registry& registry)
    : priority_(priority), name_(name) {
    // Among equal priorities the newest goes first: with 10 and 20 waiting, another 10 lands
    // before the old one.
    registry.pending_.insert_before_first(
        *this, [priority](const auto_init& pending) { return pending.priority_ >= priority; });
}

void auto_init_registry::init_all() {
    while (auto_init* entry = pending_.front()) {
        if (entry->name_)
            log_message(2, "Initializing %s...", std::string(entry->name_));
        entry->init();
        // Moved only once init() has returned: an entry whose init() throws stays pending and is
        // not shut down.
        pending_.remove(*entry);
        started_.push_front(*entry);
    }
    log_message(2, "All systems initialized.\n");
}

void auto_init_registry::shutdown_all() noexcept {
    while (auto_init* entry = started_.front()) {
        if (entry->name_)
            log_message(2, "Uninitializing %s...", std::string(entry->name_));
        entry->shutdown();
        started_.remove(*entry);
        // The last one started returns first, so pushing to the front restores the starting order.
        pending_.push_front(*entry);
    }
    log_message(2, "All systems shut down.\n");
}

}  // namespace tarvine
