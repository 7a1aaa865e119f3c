#include "game/world/tests/game_run.hpp"

#include <gtest/gtest.h>

#include "game/gfx/sdl_instance.hpp"
#include "game/input/input.hpp"
#include "game/items/inventory.hpp"
#include "game/items/item_table.hpp"
#include "game/level/level_library.hpp"
#include "game/ui/interaction.hpp"
#include "game/ui/tests/demo_data.hpp"
#include "game/world/heroine/player.hpp"
#include "game/world/play/world_kinds.hpp"
#include "game/world/tests/fresh_game.hpp"
#include "tarvine/libs/sdl/sdl_key_codes.hpp"

namespace tarvine::corvel::testing {

namespace {

// The world's tick and frame on the modal loop.
class game_run_interaction final : public Interaction {
public:
    game_run_interaction(game& state, world_runner& runner, world_frame& frame)
        : state_(state), runner_(runner), frame_(frame) {}

    void draw(int interpolation) const override {
        frame_.draw(frame_.make_draw_context(interpolation));
    }
    int update() override {
        runner_.update();
        return !state_.get_player() || state_.game_ended() ? 1 : 0;
    }

private:
    game& state_;
    world_runner& runner_;
    world_frame& frame_;
};

}  // namespace

world_hooks unsaved_world_hooks() {
    world_hooks hooks;
    hooks.find_level = get_level;
    hooks.make_player = create_player;
    return hooks;
}

game_run::game_run(world_hooks hooks, std::function<void()> commands)
    : scripts_(state_),
      runner_(state_, std::move(hooks), doors_, std::move(commands)),
      frame_(state_, doors_) {
    // An earlier test of the process may have ended the program's game, whose ticks then stop
    // short, or left its frame count, points, level or minimap, which the pictures show.
    reset_the_game();
    Input::clear_state();
}

game_run::~game_run() {
    // Keys go through SDL's queue, which only runs while SDL does.
    if (current_sdl_instance) {
        // The default keys of the directions and the letters of jump, fire and select.
        for (const std::int32_t key : {sdl::key_right, sdl::key_left, sdl::key_up, sdl::key_down,
                                       std::int32_t{'z'}, std::int32_t{'x'}, std::int32_t{'c'}})
            let_go(key);
        poll_input(nullptr, false);
    }
    reset_the_game();
}

void game_run::hold(std::int32_t key) {
    sdl::push_event(key_event(key, true));
}

void game_run::let_go(std::int32_t key) {
    sdl::push_event(key_event(key, false));
}

void game_run::tick() {
    poll_input(nullptr, false);
    runner_.update();
}

void game_run::ticks(int n) {
    for (int i = 0; i < n; ++i)
        tick();
}

std::optional<int> game_run::ticks_until(const std::function<bool()>& done, int limit) {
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
    ADD_FAILURE() << "not within " << limit << " ticks";
    return limit;
}

void game_run::play() {
    game_run_interaction running(state_, runner_, frame_);
    run_interaction(running);
}

void game_run::wear(const char* item, std::int32_t count) {
    const std::int32_t index = item_index(item);
    state_.get_inventory().add(index, count);
    state_.get_inventory().equip(index);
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
