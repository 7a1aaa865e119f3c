/*
 * Keeps one process-wide clock behind a pointer that starts at a built-in object over
 * std::chrono::steady_clock and the current display. steady_ms and current_loop_clock both go
 * through that pointer, so a replacement counts from the next call on.
 */
#include "game/ui/loop_clock.hpp"

#include <chrono>

#include "game/gfx/display.hpp"
#include "game/sound/sound.hpp"
#include "tarvine/glimmora/display.hpp"

namespace tarvine::corvel {

namespace {

class system_clock final : public loop_clock {
public:
    std::uint64_t now_ms() override {
        const auto since = std::chrono::steady_clock::now().time_since_epoch();
        return static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() / 1'000'000);
    }

    bool window_active() override {
        const glimmora::display* d = display::get();
        const unsigned state = d ? d->window_state() : 0;
        constexpr unsigned wanted = glimmora::window_open | glimmora::window_input_focus;
        // The mask holds the minimised bit and the wanted value does not, so this one comparison
        // asks for open and focus set and minimised clear. Without a display the state is 0 and
        // the answer false.
        return (state & (wanted | glimmora::window_minimized)) == wanted;
    }

    void pause_audio() override { pause_sound(); }
    void resume_audio() override { resume_sound(); }
};

system_clock the_system_clock;
loop_clock* installed = &the_system_clock;

}  // namespace

loop_clock& current_loop_clock() {
    return *installed;
}

loop_clock* set_loop_clock(loop_clock* clock) {
    loop_clock* previous = installed;
    // Null never gets into the pointer, which is why the readers use it unchecked.
    installed = clock ? clock : &the_system_clock;
    return previous;
}

std::uint64_t steady_ms() {
    return installed->now_ms();
}

}  // namespace tarvine::corvel
