// Runs under Xvfb with SDL's X11 video driver, whose wait blocks on the display's connection.

#include <gtest/gtest.h>

#include <SDL.h>

#include <signal.h>

#include <chrono>
#include <future>
#include <optional>
#include <thread>

#include "tarvine/libs/sdl/sdl_event.hpp"
#include "tarvine/libs/sdl/sdl_system.hpp"
#include "tarvine/libs/sdl/sdl_video.hpp"

namespace tarvine::sdl {
namespace {

// SDL's second marker of a gathering of events: queued by the gathering a wait makes just
// before it blocks, after SDL has looked for signals.
int raise_term_at_second_marker(void* seen, SDL_Event* e) {
    if (e->type == SDL_POLLSENTINEL && ++*static_cast<int*>(seen) == 2)
        ::raise(SIGTERM);
    return 1;
}

bool sdl_takes_term() {
    struct sigaction current {};
    ::sigaction(SIGTERM, nullptr, &current);
    return current.sa_handler != SIG_DFL && current.sa_handler != SIG_IGN;
}

// SIGTERM landing after SDL has looked for signals and before it blocks (raised here from SDL's
// own hand, as it queues the marker that ends its gathering) ends the wait as a quit request,
// not only once the display next sends something: here a watchdog's event, ten seconds on.
TEST(WaitEventX11, AQuitSignalLandingAsTheWaitBlocksEndsIt) {
    const sdl_system sdl(sdl_init_video);
    ASSERT_TRUE(sdl_takes_term()) << "SDL has not taken SIGTERM: raising it would end the tests";
    SDL_Window* window = create_window("wait", 64, 48, 0);
    ASSERT_NE(window, nullptr);
    while (poll_event()) {
    }
    int markers = 0;
    SDL_AddEventWatch(raise_term_at_second_marker, &markers);
    std::promise<void> woken;
    std::thread watchdog([done = woken.get_future()] {
        if (done.wait_for(std::chrono::seconds(10)) == std::future_status::ready)
            return;
        SDL_Event e{};
        e.type = SDL_USEREVENT;
        SDL_PushEvent(&e);
    });
    const auto started = std::chrono::steady_clock::now();
    const std::optional<event> e = wait_event();
    const auto waited = std::chrono::steady_clock::now() - started;
    woken.set_value();
    watchdog.join();
    SDL_DelEventWatch(raise_term_at_second_marker, &markers);
    while (poll_event()) {
    }
    destroy_window(window);
    ASSERT_GE(markers, 2);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->type, event_type::quit)
        << "the wait missed the quit signal and took the watchdog's event after "
        << std::chrono::duration_cast<std::chrono::seconds>(waited).count() << " s";
}

}  // namespace
}  // namespace tarvine::sdl
