/*
 * Starts SDL with the first sdl_system and shuts it down with the last, counting the holders in a
 * file-wide variable. The first also routes SDL's log into the engine's and has cached_base purged
 * when memory runs low; later ones only add subsystems. Registered callbacks run before SDL_Quit,
 * so they can still use SDL. No lock guards the count or the callback list.
 */
#include "tarvine/libs/sdl/sdl_system.hpp"

#include <SDL.h>

#include <vector>

#include "tarvine/core/cached_base.hpp"
#include "tarvine/core/error.hpp"
#include "tarvine/core/log.hpp"

namespace tarvine {

static_assert(sdl_init_audio == SDL_INIT_AUDIO && sdl_init_video == SDL_INIT_VIDEO &&
              sdl_init_joystick == SDL_INIT_JOYSTICK &&
              sdl_init_gamepad == SDL_INIT_GAMECONTROLLER && sdl_init_events == SDL_INIT_EVENTS);

namespace {

int holder_count = 0;
std::vector<void (*)()> shutdown_callbacks;

int low_memory_watch(void*, SDL_Event* event) {
    if (event->type == SDL_APP_LOWMEMORY)
        cached_base::purge();
    // SDL ignores the result of an event watch, so the event goes on as usual.
    return 1;
}

// SDL's priorities by name: the numbers differ between SDL versions.
int engine_level(int priority) {
    switch (priority) {
        case SDL_LOG_PRIORITY_INFO:
            return 2;
        case SDL_LOG_PRIORITY_WARN:
            return 3;
        case SDL_LOG_PRIORITY_ERROR:
            return 4;
        case SDL_LOG_PRIORITY_CRITICAL:
            return 5;
        default:
            return 1;
    }
}

}  // namespace

void raise_sdl_error() {
    BOOST_THROW_EXCEPTION(error(std::string(SDL_GetError())));
}

void sdl_log_output(void*, int, int priority, const char* message) {
    log_message(engine_level(priority), "(SDL) %s", message);
}

sdl_system::sdl_system(sdl_init_flags flags) {
    if (holder_count > 0) {
        if (SDL_InitSubSystem(flags) != 0)
            raise_sdl_error();
        // Counted only after success: a constructor that throws gets no destructor call, so a
        // failed holder must leave the count unchanged.
        ++holder_count;
        return;
    }
    SDL_SetHint("SDL_SHUTDOWN_DBUS_ON_QUIT", "1");
    if (SDL_Init(flags) != 0)
        raise_sdl_error();
    SDL_LogSetOutputFunction(
        [](void* user_data, int category, SDL_LogPriority priority, const char* message) {
            sdl_log_output(user_data, category, priority, message);
        },
        nullptr);
    // The lowest priority, so that SDL passes every message on.
    SDL_LogSetAllPriority(SDL_LOG_PRIORITY_VERBOSE);
    SDL_Log("SDL initialized.");
    SDL_AddEventWatch(&low_memory_watch, this);
    ++holder_count;
}

sdl_system::~sdl_system() {
    // Subsystems that a later holder added stay up until the last holder goes.
    if (--holder_count != 0)
        return;
    // Runs the newest first; a callback that throws is logged and dropped, so the others and
    // SDL_Quit still follow.
    while (!shutdown_callbacks.empty()) {
        try {
            shutdown_callbacks.back()();
        } catch (...) {
            log_current_exception();
        }
        shutdown_callbacks.pop_back();
    }
    SDL_Quit();
}

void sdl_system::add_shutdown_callback(void (*callback)()) {
    shutdown_callbacks.push_back(callback);
}

}  // namespace tarvine
