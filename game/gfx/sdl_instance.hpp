#pragma once

// The running SDL library, held by the game's main function for its whole run. The font
// registry and the tile caches hand it shut-down callbacks that empty them while SDL still runs.
// Main thread only.

#include <memory>
#include <vector>

namespace tarvine {
class sdl_system;
}

namespace tarvine::corvel {

using shutdown_callback = void (*)();

class sdl_instance {
public:
    // Starts audio, video, joysticks, gamepads and events and becomes the current instance.
    // Raises std::runtime_error "Error initializing SDL: " + SDL's error text when SDL cannot
    // start; nothing is registered then.
    sdl_instance();
    // Runs the callbacks newest first (one that throws is logged and the rest still run), then
    // quits SDL.
    ~sdl_instance();
    sdl_instance(const sdl_instance&) = delete;
    sdl_instance& operator=(const sdl_instance&) = delete;

    void add_callback(shutdown_callback callback);

private:
    std::unique_ptr<sdl_system> sdl_;
    std::vector<shutdown_callback> callbacks_;
};

// The living instance, or null.
extern sdl_instance* current_sdl_instance;

// Adds the callback to the current instance; without one it waits for the end of the next.
void add_shutdown_callback(shutdown_callback callback);

// What a cache filled while SDL runs uses to be emptied before SDL quits: `arm` before each use
// hands `clear` to the SDL instance unless it holds it already; `clear` calls `disarm`, so that
// the first use after a clearing hands it over again and no cache outlives its SDL instance.
class shutdown_clearing {
public:
    constexpr explicit shutdown_clearing(shutdown_callback clear) : clear_(clear) {}

    void arm() {
        if (!armed_) {
            add_shutdown_callback(clear_);
            armed_ = true;
        }
    }
    void disarm() { armed_ = false; }

private:
    shutdown_callback clear_;
    bool armed_ = false;
};

}  // namespace tarvine::corvel
