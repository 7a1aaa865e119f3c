#pragma once

// The registry of display drivers: static records that the drivers' registration fills before
// main, listed most recently registered first. The display looks drivers up by name when it
// opens. Not locked: records register before main and are looked up on the main thread.

#include <memory>
#include <string>

namespace tarvine::glimmora {

class display_impl;
struct display_settings;

struct display_driver {
    // Makes a ready driver object from calibrated settings, or raises glimmora::exception after
    // logging why, leaving nothing of the attempt behind.
    using factory_function = std::unique_ptr<display_impl> (*)(const display_settings&);

    constexpr display_driver() = default;
    display_driver(const display_driver&) = delete;
    display_driver& operator=(const display_driver&) = delete;
    // A record that goes (at exit) empties the registry, so that nothing walks a dead list.
    ~display_driver();

    factory_function factory = nullptr;
    const char* name = nullptr;             // lives for the whole run
    display_driver* next_driver = nullptr;  // registered before this one
};

// Fills the record and puts it at the head of the list.
void register_display_driver(display_driver& record, display_driver::factory_function factory,
                             const char* name);

// The first record, from the head, whose name equals `name` exactly; null when none does.
const display_driver* find_display_driver(const std::string& name);

// The head of the list: the record registered last.
const display_driver* first_display_driver();

// Makes `head` the head of the list and returns the old one: tests put a registry of their own
// in place and the old one back.
display_driver* exchange_display_driver_registry(display_driver* head);

}  // namespace tarvine::glimmora
