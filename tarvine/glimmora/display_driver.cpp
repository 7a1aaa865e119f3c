#include "tarvine/glimmora/display_driver.hpp"

#include <utility>

namespace tarvine::glimmora {

namespace {

// Constant-initialised, so registrations from static initialisers of any file find it ready.
const display_driver* registry_head = nullptr;

}  // namespace

display_driver::~display_driver() {
    registry_head = nullptr;
}

void register_display_driver(display_driver& record, display_driver::factory_function factory,
                             const char* name) {
    record.factory = factory;
    record.name = name;
    record.next_driver = registry_head;
    registry_head = &record;
}

const display_driver* find_display_driver(const std::string& name) {
    for (const display_driver* d = registry_head; d; d = d->next_driver)
        if (name == d->name)
            return d;
    return nullptr;
}

const display_driver* first_display_driver() {
    return registry_head;
}

const display_driver* exchange_display_driver_registry(const display_driver* head) {
    return std::exchange(registry_head, head);
}

}  // namespace tarvine::glimmora
