#pragma once

// Lets several parts of a program start and stop SDL independently: each holds an sdl_system for
// as long as it needs SDL. The first holder starts SDL and connects it to the engine (SDL's log
// messages reach the engine log, its low-memory event purges the engine's caches); the others
// only start the subsystems they ask for. When the last holder goes, the shut-down callbacks run,
// newest first, and SDL quits. Main thread only.

#include <cstdint>

namespace tarvine {

// SDL's initialisation flags (SDL_INIT_VIDEO and so on), passed through unchanged.
using sdl_init_flags = std::uint32_t;

// The flags by their current SDL names, for code that includes no SDL header; SDL2 gives them
// the same values.
inline constexpr sdl_init_flags sdl_init_audio = 0x10;
inline constexpr sdl_init_flags sdl_init_video = 0x20;
inline constexpr sdl_init_flags sdl_init_joystick = 0x200;
inline constexpr sdl_init_flags sdl_init_gamepad = 0x2000;
inline constexpr sdl_init_flags sdl_init_events = 0x4000;

class sdl_system {
public:
    // Raises tarvine::error with SDL's error text when SDL or a subsystem cannot start.
    explicit sdl_system(sdl_init_flags flags);
    ~sdl_system();
    sdl_system(const sdl_system&) = delete;
    sdl_system& operator=(const sdl_system&) = delete;

    // Runs when the last holder goes, before SDL quits. A callback registered while no holder
    // exists waits for the end of the next start.
    static void add_shutdown_callback(void (*callback)());
};

// Raises tarvine::error carrying SDL's current error text.
[[noreturn]] void raise_sdl_error();

// SDL's log output, installed by the first holder: "(SDL) <message>" at the engine level of
// SDL's priority.
void sdl_log_output(void* user_data, int category, int priority, const char* message);

}  // namespace tarvine
