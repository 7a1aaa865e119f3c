// A monster in the running game: the demo lair's warden comes in by its map code, greets the
// heroine with a question answered by keys on the real modal loop, turns hostile at the defiant
// answer, takes hits by their types and dies, leaving its body behind.

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "game/ui/tests/demo_data.hpp"
#include "game/ui/tests/loop_test_support.hpp"
#include "game/world/effects/corpse.hpp"
#include "game/world/entities/speech_bubble.hpp"
#include "game/world/monsters/monster.hpp"
#include "game/world/play/world_kinds.hpp"
#include "game/world/tests/box_entity.hpp"
#include "game/world/tests/game_run.hpp"
#include "game/world/tests/script_world.hpp"
#include "game/world/tests/test_creature.hpp"
#include "tarvine/libs/sdl/sdl_key_codes.hpp"
#include "tarvine/testing/log_capture.hpp"

namespace tarvine::corvel {
namespace {

using testing::press;
using testing::release;
using testing::step_events;

struct encounter {
    std::int32_t flag_id = 0;
    std::vector<std::string> choices;
    bool asked_by_the_warden = false;
    std::int32_t state_after_answer = -1;
    std::vector<std::int32_t> hp_after_hits;
    bool corpse = false;
    std::int32_t corpse_x = 0;
    std::int32_t warden_x = 0;
    bool flag_after_death = true;
    std::int32_t ticks = 0;
};

// Watches the game tick by tick: notes the warden's question, strikes the warden once it turns
// hostile, and ends the game once its body lies in the lair (or after long enough).
class witness final : public testing::box_entity {
public:
    witness(game& state, encounter& seen) : box_entity(600, 100), state_(state), seen_(seen) {}

    bool is_always_active() const override { return true; }

    void update() override {
        ++seen_.ticks;
        if (!warden_)
            for (const entity_ref& e : state_.objects())
                if (auto* m = dynamic_cast<Monster*>(e.get()))
                    warden_ = m;
        if (!warden_)
            return end_after_too_long();
        const speech_bubble_list& bubbles = state_.speech_bubbles();
        if (!bubbles.empty() && seen_.choices.empty()) {
            seen_.choices = bubbles[0]->choices();
            seen_.asked_by_the_warden = bubbles[0]->speaker() == entity_ref(warden_) &&
                                        bubbles[0]->notify_target() == entity_ref(warden_);
            seen_.flag_id = warden_->flag_id();
        }
        if (!struck_ && warden_->state() != 0) {
            struck_ = true;
            seen_.state_after_answer = warden_->state();
            seen_.warden_x = fine_to_pixel(warden_->x());
            for (const auto& [amount, type] :
                 {std::pair{4, damage_type::physical}, std::pair{4, damage_type::fire},
                  std::pair{30, damage_type::fire}}) {
                warden_->damage(amount, type);
                seen_.hp_after_hits.push_back(warden_->hp());
            }
        }
        for (const entity_ref& e : state_.objects())
            if (const auto* c = dynamic_cast<const Corpse*>(e.get())) {
                seen_.corpse = true;
                seen_.corpse_x = fine_to_pixel(c->x());
                seen_.flag_after_death = state_.test_flag(seen_.flag_id);
                state_.end_game();
                return;
            }
        end_after_too_long();
    }

private:
    void end_after_too_long() {
        if (seen_.ticks > 600)
            state_.end_game();
    }

    game& state_;
    encounter& seen_;
    boost::intrusive_ptr<Monster> warden_;
    bool struck_ = false;
};

encounter meet_the_warden(testing::fake_clock& clock, std::deque<step_events> keys) {
    clock.advance_per_read = 3;
    clock.script = std::move(keys);
    register_world_kinds();
    encounter seen;
    world_hooks hooks = testing::unsaved_world_hooks();
    hooks.make_player = [](std::int32_t x, std::int32_t y, std::int32_t) -> entity_ref {
        return new testing::test_creature(x, y);
    };
    testing::game_run run(hooks);
    game& state = run.state();
    EXPECT_TRUE(run.runner().change_level("demo/lair", 1));
    state.points().hp = 10;
    state.add_object(new witness(state, seen));
    run.play();
    state.end_game();
    return seen;
}

TEST(MonsterInTheRunningGame, TheWardenAsksTurnsHostileAndDiesLeavingItsBody) {
    testing::mount_demo_data();
    testing::run_with_fake_clock([](testing::fake_clock& clock) {
        log_capture log;
        // Its question is typed out within 40 ticks; then "Make me", the second answer.
        std::deque<step_events> keys(60);
        for (const step_events& step : {press(sdl::key_down), release(sdl::key_down),
                                        press(sdl::key_return), release(sdl::key_return)})
            keys.push_back(step);
        const encounter seen = meet_the_warden(clock, std::move(keys));
        // Spawned by map code 0x31 at cell (10, 12): its flag is the cell's.
        EXPECT_EQ(seen.flag_id, (10 + 4096 * 12) * 8);
        EXPECT_EQ(seen.choices, (std::vector<std::string>{"I go", "Make me"}));
        EXPECT_TRUE(seen.asked_by_the_warden);
        EXPECT_EQ(seen.state_after_answer, 2);
        // 30 hit points: physical halved (28), fire doubled (20), then a killing fire.
        EXPECT_EQ(seen.hp_after_hits, (std::vector<std::int32_t>{28, 20, 0}));
        // Fire shows its colour for a while before the body drops.
        EXPECT_TRUE(seen.corpse);
        EXPECT_EQ(seen.corpse_x, seen.warden_x);
        EXPECT_FALSE(seen.flag_after_death);
        EXPECT_EQ(log.texts_from(4), std::vector<std::string>{});
    });
}

}  // namespace
}  // namespace tarvine::corvel
