/*
 * Counts down a level's open doors, sounds them and draws the closed ones. Everything seen or
 * heard goes through output_, for which game_door_output supplies the game's own sound and
 * drawing. tick asks the game state which doors have just run out and passes them to play_sound,
 * while draw reads the same state to leave out open doors.
 */
#include "game/world/stage/level_doors.hpp"

#include <exception>
#include <stdexcept>

#include "game/gfx/appearance.hpp"
#include "game/gfx/tile_map.hpp"
#include "game/gfx/tile_set.hpp"
#include "game/level/level.hpp"
#include "game/sound/sound.hpp"
#include "game/world/entities/game.hpp"
#include "tarvine/core/log.hpp"

namespace tarvine::corvel {

namespace {

constexpr std::int32_t cell_pixels = 32;

class sounding_drawing_output : public door_output {
public:
    void play(const std::string& sound, std::int32_t x, std::int32_t y) override {
        the_game().play_displaced_sound(get_sound(sound), x, y, 255);
    }
    void draw(const appearance& picture, std::int32_t x, std::int32_t y,
              const draw_context& context) override {
        context.draw(picture, x, y, context.frame, 0, 255);
    }
};

}  // namespace

// A null name means silence: a no_open door has no closing sound.
const char* door_sound_name(const level_door& door, door_sound kind) {
    switch (kind) {
        case door_sound::open:
            return door.no_open ? "portal_go" : "open";
        case door_sound::close:
            return door.no_open ? nullptr : "close";
        case door_sound::locked:
            return door.no_open ? "portal_locked" : "locked";
    }
    return nullptr;
}

door_output& game_door_output() {
    static sounding_drawing_output output;
    return output;
}

void level_doors::play_sound(const Level& level, std::int32_t n, door_sound kind) {
    // tick counts by game::door_count, so the number is checked against the level's own table
    // before it indexes it.
    if (n < 0 || n >= Level::door_count)
        return;
    const level_door& door = level.doors()[static_cast<std::size_t>(n)];
    const char* name = door_sound_name(door, kind);
    if (door.pic < 0 || !name)
        return;
    // Sounds take whole pixels at the cell's centre: cell 3 gives 112.
    output_->play(name, door.cell_x * cell_pixels + cell_pixels / 2,
                  door.cell_y * cell_pixels + cell_pixels / 2);
}

void level_doors::tick(game& state) {
    // The try surrounds the whole loop: a failure at one door leaves the later ones uncounted for
    // this tick.
    try {
        for (std::int32_t n = 0; n < game::door_count; ++n)
            if (state.count_down_door(n) && state.get_current_level())
                play_sound(*state.get_current_level(), n, door_sound::close);
    } catch (const std::exception&) {
        log_message(4, "Exception while updating door states...");
    }
}

void level_doors::draw(const game& state, const Level& level, const draw_context& context) {
    // Doors stand on the grid the entities walk on, whatever the size of their own pictures.
    const TileMap* map = level.primary().get();
    const TileSet* set = map ? map->tile_set().get() : nullptr;
    const std::int32_t tile_width = set ? set->tile_width() : 0;
    const std::int32_t tile_height = set ? set->tile_height() : 0;
    for (std::int32_t n = 0; n < Level::door_count; ++n) {
        const level_door& door = level.doors()[static_cast<std::size_t>(n)];
        if (door.pic < 0 || missing_pictures_.contains(door.pic))
            continue;
        // A no_open door is drawn even while the state has it open.
        if (!door.no_open && state.door_is_open(n))
            continue;
        try {
            // Drawing takes 256ths of a pixel at the cell's corner: cell 3 with 32-pixel tiles
            // gives 24576.
            output_->draw(appearance("doors", door.pic, 0), door.cell_x * tile_width * 256,
                          door.cell_y * tile_height * 256, context);
        } catch (const std::out_of_range&) {
            // Remembered by picture, not by door, so doors sharing a missing picture cause one log
            // line instead of one per frame.
            missing_pictures_.insert(door.pic);
            log_message(4, "Door %d: the tile set \"doors\" has no picture %d; it is not drawn", n,
                        door.pic);
        }
    }
}

}  // namespace tarvine::corvel
