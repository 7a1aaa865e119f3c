/*
 * Drives the one shared game state tick by tick for tests. Key calls only queue SDL events; each
 * tick polls them into the input state, then updates the runner, and the waiting helpers are loops
 * over that tick. Construction and destruction both clean the shared state, so runs must not
 * overlap.
 */
#include "game/state/tests/game_run.hpp"

#include <gtest/gtest.h>

#include "game/input/input.hpp"
#include "game/items/inventory.hpp"
#include "game/items/item_table.hpp"
#include "game/ui/tests/demo_data.hpp"
#include "game/world/entities/world_kinds.hpp"
#include "game/world/tests/fresh_game.hpp"
#include "tarvine/libs/sdl/sdl_key_codes.hpp"

namespace tarvine::corvel::testing {

game_hooks unsaved_game_hooks() {
    game_hooks hooks = default_game_hooks();
    // A callable that does nothing, so the hook can still be called.
    hooks.auto_save = [] {};
    return hooks;
}

game_run::game_run(game_hooks hooks) : scripts_(state_), runner_(state_, std::move(hooks), doors_) {
    leave();
    state_.game_vars().clear();
    state_.get_inventory() = inventory();
    Input::clear_state();
}

game_run::~game_run() {
    // The default keys of the directions and the letters of jump, fire and select.
    for (const std::int32_t key : {sdl::key_right, sdl::key_left, sdl::key_up, sdl::key_down,
                                   std::int32_t{'z'}, std::int32_t{'x'}, std::int32_t{'c'}})
        let_go(key);
    // Without this poll the releases would stay queued for the next run to read.
    poll_input(nullptr, false);
    reset_the_game();
}

void game_run::hold(std::int32_t key) {
    sdl::push_event(key_event(key, true));
}

void game_run::let_go(std::int32_t key) {
    sdl::push_event(key_event(key, false));
}

void game_run::tick() {
    // Polled before the update, so a key pushed since the last tick acts in this one.
    poll_input(nullptr, false);
    runner_.update();
}

void game_run::ticks(int n) {
    for (int i = 0; i < n; ++i)
        tick();
}

std::optional<int> game_run::ticks_until(const std::function<bool()>& done, int limit) {
    // A condition that already holds still costs one tick and gives 1; a limit of 0 gives nothing,
    // unticked.
    for (int i = 1; i <= limit; ++i) {
        tick();
        if (done())
            return i;
    }
    return std::nullopt;
}

int game_run::tick_until(const std::function<bool()>& done, int limit) {
    if (const std::optional<int> taken = ticks_until(done, limit))
        return *taken;
    // Not fatal: the caller goes on, and a returned limit may also mean success on the last tick.
    ADD_FAILURE() << "not within " << limit << " ticks";
    return limit;
}

void game_run::wear(const char* item, std::int32_t count) {
    const std::int32_t index = item_index(item);
    state_.get_inventory().add(index, count);
    state_.get_inventory().equip(index);
}

// Ending the game would end the tick early; the next run only needs the world emptied.
void game_run::leave() {
    state_.clear_objects();
    state_.set_player(nullptr);
    state_.speech_bubbles().clear();
}

void in_running_game(const std::function<void(fake_clock&)>& body) {
    mount_demo_data();
    run_with_fake_clock([&](fake_clock& clock) {
        clock.advance_per_read = 3;
        register_world_kinds();
        body(clock);
    });
}

}  // namespace tarvine::corvel::testing
