#pragma once

// The cutscenes between the chapters: a script of commands, run tick by tick, moves sprites
// ("actors") over a level or a black screen, shows speech bubbles, story boxes and centred
// text, plays sounds and music and scrolls the view. While one plays, the game holds only its
// actors and auto-saving is off; afterwards the game's objects, level and view are back.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/ui/font.hpp"
#include "game/ui/interaction.hpp"
#include "game/world/entities/entity.hpp"
#include "game/world/stage/level_doors.hpp"
#include "game/world/story/cutscene_script.hpp"
#include "game/world/story/play_cutscene.hpp"

namespace tarvine::corvel {

class Level;
class game;

class CutsceneInteraction final : public Interaction {
public:
    // Runs over `state`, which the caller has emptied for it.
    CutsceneInteraction(std::string script, bool preview, game& state);

    // 1 once the menu action skips it, a story box is skipped or (not in preview) it ends.
    int update() override;
    void draw(int interpolation) const override;

    // One tick of the script.
    void step();

    bool ended() const noexcept { return ended_; }
    bool paused() const noexcept { return paused_; }
    const std::vector<std::string>& text_lines() const noexcept { return text_lines_; }
    std::int32_t tick() const noexcept { return tick_; }

private:
    void run_command(const std::string& command);
    // The active objects whose id is that of the identifier; none (logged) for an unknown one.
    std::vector<entity_ref> find_actors(const std::string& id) const;
    std::vector<entity_ref> all_actors() const;
    void restart();

    void create();
    void set_level();
    void story();
    void speak();
    template <class Change>
    void change_actors(const char* usage, Change&& change);

    cutscene_script script_;
    game& state_;
    std::map<std::string, std::int32_t, std::less<>> actor_ids_;
    std::int32_t wait_ = 0;
    std::int32_t scroll_x_ = 0;
    std::int32_t scroll_y_ = 0;
    std::int32_t tick_ = 0;
    font_ptr font_;
    std::uint64_t hint_deadline_ = 0;
    std::vector<std::string> text_lines_;
    mutable level_doors doors_;
    bool wait_for_speech_ = false;
    bool preview_ = false;
    bool paused_ = false;
    bool ended_ = false;
};

}  // namespace tarvine::corvel
