#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/world/entities/world_services.hpp"

namespace tarvine::corvel::testing {

// The world's services over a game of the test's own, installed for the scripts while it lives;
// what parts above the world provide is refused.
class script_world : public world_services {
public:
    explicit script_world(game& g) : world_services(g), previous_(install_game_services(this)) {}
    ~script_world() override { install_game_services(previous_); }

    void run_buy_menu(const std::vector<std::string>&) override { refuse(); }
    bool run_sell_menu() override { refuse(); }
    bool story_box(const std::string&, std::int32_t, std::int32_t,
                   const std::optional<portrait>&) override {
        refuse();
    }
    std::int32_t story_box_menu(const std::string&, const std::vector<std::string>&,
                                std::int32_t) override {
        refuse();
    }

private:
    [[noreturn]] static void refuse() { throw std::logic_error("not part of the world"); }

    game_services* previous_;
};

}  // namespace tarvine::corvel::testing
