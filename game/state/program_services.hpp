#pragma once

// The scripts' built-ins as the program answers them: the world's own over the one game, the
// shop's menus over the heroine's inventory and the story boxes. Installed for the program's
// life by the game's main function.

#include "game/world/entities/world_services.hpp"

namespace tarvine::corvel {

class program_services final : public world_services {
public:
    program_services();
    ~program_services() override;
    program_services(const program_services&) = delete;
    program_services& operator=(const program_services&) = delete;

    void run_buy_menu(const std::vector<std::string>& items) override;
    bool run_sell_menu() override;
    bool story_box(const std::string& text, std::int32_t speech_colour, std::int32_t frame_style,
                   const std::optional<portrait>& portrait) override;
    std::int32_t story_box_menu(const std::string& text, const std::vector<std::string>& choices,
                                std::int32_t speech_colour) override;

private:
    game_services* previous_;
};

}  // namespace tarvine::corvel
