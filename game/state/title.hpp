#pragma once

// The title screen the game starts on: a slowly scrolling cave behind the title picture, the
// notice and the version, the title music, and the title menu whenever an action is held.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/ui/interaction.hpp"

namespace tarvine::corvel {

// The screens the title menu opens; replaceable so that tests see the menu reach them.
struct title_screens {
    std::function<void(int)> help;
    std::function<void()> settings;
    // Plays one cutscene of the "View" menu.
    std::function<void(const std::string&)> cutscene;
};

// The game's own help and settings screens.
title_screens game_screens();

class IntroInteraction final : public Interaction {
public:
    explicit IntroInteraction(title_screens screens = game_screens());

    void draw() const override;
    // 2 after "Quit"; 0 otherwise. "Visit Website" throws corvel::quit_exception after opening
    // the product's page.
    int update() override;

private:
    title_screens screens_;
};

// Where the title's background stands at that steady-clock time: 4/256 pixel a millisecond in
// 1/256 pixel, wrapped to the map's width (in pixels; 0 gives 0).
std::int32_t title_scroll_offset(std::uint64_t now_ms, std::int32_t map_pixel_width);

// The entries of the title's "View" menu and the cutscenes each plays, in order.
struct viewable_chapter {
    const char* entry;
    std::vector<const char*> cutscenes;
};
const std::vector<viewable_chapter>& viewable_chapters();

// The intro cutscene, then the title screen until it is left, then the music stops.
void play_intro();

// Opens the saved game and plays it, then runs the title screen; when no game is then in
// progress, play_intro instead.
void play_saved_game_file(const std::string& file_name);

}  // namespace tarvine::corvel
