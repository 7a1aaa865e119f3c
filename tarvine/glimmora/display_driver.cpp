/*
 * Keeps the driver records in one list linked through their own next_driver members, so a record
 * must stay in place while it is listed.
 */
#include "tarvine/glimmora/display_driver.hpp"

#include "tarvine/core/intrusive_registry.hpp"

namespace tarvine::glimmora {

namespace {

// constinit makes the list ready before any dynamic initialiser runs, so records in other files
// can register during start-up.
constinit intrusive_registry<display_driver, &display_driver::next_driver> display_drivers;

}  // namespace

display_driver::~display_driver() {
    display_drivers.clear();
}

void register_display_driver(display_driver& record, display_driver::factory_function factory,
                             const char* name) {
    record.factory = factory;
    record.name = name;
    display_drivers.push_front(record);
}

const display_driver* find_display_driver(const std::string& name) {
    return display_drivers.find_if([&](const display_driver& d) { return name == d.name; });
}

const display_driver* first_display_driver() {
    return display_drivers.front();
}

display_driver* exchange_display_driver_registry(display_driver* head) {
    return display_drivers.exchange(head);
}

}  // namespace tarvine::glimmora
