/*
 * Starts SDL for the lifetime of one object and runs the registered shutdown callbacks before
 * letting SDL go; callbacks added while no instance is current go to the SDL layer instead.
 */
#include "game/gfx/sdl_instance.hpp"

#include <stdexcept>

#include <boost/exception/get_error_info.hpp>

#include "tarvine/core/error.hpp"
#include "tarvine/core/log.hpp"
#include "tarvine/libs/sdl/sdl_system.hpp"

namespace tarvine::corvel {

sdl_instance* current_sdl_instance = nullptr;

sdl_instance::sdl_instance() {
    try {
        sdl_ = std::make_unique<sdl_system>(sdl_init_audio | sdl_init_video | sdl_init_joystick |
                                            sdl_init_gamepad | sdl_init_events);
    } catch (const error& e) {
        const std::string* text = boost::get_error_info<error_description>(e);
        throw std::runtime_error("Error initializing SDL: " + (text ? *text : std::string()));
    }
    // Set last, so a failed start never publishes a half-built instance.
    current_sdl_instance = this;
}

sdl_instance::~sdl_instance() {
    // Cleared first, so a callback that registers another one does not grow the list being walked.
    // Callbacks run newest first, and one that throws is logged without stopping the rest.
    current_sdl_instance = nullptr;
    for (auto c = callbacks_.rbegin(); c != callbacks_.rend(); ++c) {
        try {
            (*c)();
        } catch (...) {
            log_current_exception();
        }
    }
    log_message(2, "Shutting down SDL...");
    // The last holder of the SDL layer also runs what was added while no instance lived.
    sdl_.reset();
    log_message(2, "SDL successfully shut down.");
}

void sdl_instance::add_callback(shutdown_callback callback) {
    callbacks_.push_back(callback);
}

void add_shutdown_callback(shutdown_callback callback) {
    if (current_sdl_instance)
        current_sdl_instance->add_callback(callback);
    else
        sdl_system::add_shutdown_callback(callback);
}

}  // namespace tarvine::corvel
