#include "game/ui/tests/loop_test_support.hpp"

#include "game/gfx/sdl_instance.hpp"
#include "tarvine/core/tests/temp_dir.hpp"
#include "tarvine/core/tests/test_support.hpp"
#include "tarvine/core/user_data.hpp"
#include "tarvine/util/libs/sdl/sdl_event.hpp"

namespace tarvine::corvel::testing {

fake_clock::fake_clock() : previous_(set_loop_clock(this)) {}

fake_clock::~fake_clock() {
    set_loop_clock(previous_);
}

bool fake_clock::window_active() {
    if (inactive_checks == 0)
        return true;
    --inactive_checks;
    now += time_away;
    sdl::event key;
    key.type = sdl::event_type::key_down;
    key.down = true;
    key.key = 'k';
    sdl::push_event(key);
    return false;
}

void run_with_fake_clock(const std::function<void(fake_clock&)>& body) {
    tarvine::testing::temp_dir dir;
    TARVINE_IN_CHILD_PROCESS({
        set_user_data_dir(dir.path());
        sdl_instance sdl;
        fake_clock clock;
        body(clock);
    });
}

}  // namespace tarvine::corvel::testing
