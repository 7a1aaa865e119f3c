/*
 * Answers a creature's virtual questions from members the test can change between calls, and turns
 * damage and death into records without further effect. Size and layers are fixed at construction,
 * while facing, side, blood and death are public. Once registered, the class can also be created
 * from a saved stream.
 */
#pragma once

// A creature whose layers, size, facing, side, blood and death the test sets, and that records
// the hits it takes and how often it died.

#include <cstdint>
#include <utility>
#include <vector>

#include "game/script/serialization/class_registry.hpp"
#include "game/world/creatures/creature.hpp"

namespace tarvine::corvel::testing {

// Equality over both fields lets a test compare `hits` with a whole expected list.
struct hit {
    std::int32_t amount;
    damage_type type;
    bool operator==(const hit&) const = default;
};

class test_creature : public creature {
public:
    test_creature(std::int32_t x, std::int32_t y, std::int32_t width = 32, std::int32_t height = 32,
                  std::vector<appearance_layer> layers = {})
        : creature(x, y, -1), width_(width), height_(height), layers_(std::move(layers)) {}
    // Only the base class reads from the stream; the members here start at their defaults, 32 × 32
    // with no layers and no hits.
    explicit test_creature(deserializer& in) : creature(in) {}

    std::vector<appearance_layer> appearance_layers() const override { return layers_; }
    bool faces_right() const override { return right; }
    void on_death() override { ++deaths; }
    bool is_dead() const override { return dead; }
    bool green_blood() const override { return green; }
    // A hit is only noted: `dead` and `deaths` stay as they are until the test or on_death()
    // changes them.
    void damage(std::int32_t amount, damage_type type) override { hits.push_back({amount, type}); }
    std::int32_t alignment() const override { return side; }
    std::int32_t width() const override { return width_; }
    std::int32_t height() const override { return height_; }

    using creature::set_effect;

    bool right = true;
    bool dead = false;
    bool green = false;
    std::int32_t side = 0;
    std::int32_t deaths = 0;
    std::vector<hit> hits;

private:
    std::int32_t width_ = 32;
    std::int32_t height_ = 32;
    std::vector<appearance_layer> layers_;
};

inline void register_test_creature() {
    // Both statics are shared by all callers: the first call registers the class, later calls do
    // nothing, and the record lives as long as the program.
    static class_registration record;
    static const bool registered = (register_class<test_creature>(record, "test_creature"), true);
    (void)registered;
}

}  // namespace tarvine::corvel::testing
