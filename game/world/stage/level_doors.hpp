#pragma once

// The sixteen doors of the current level as the player sees and hears them: each shut door's
// picture from the tile set "doors", the sounds of opening, shutting and being locked, and the
// countdown that shuts an opened door again. Portals (no_open doors) stay drawn while open.
// Main thread only.

#include <cstdint>
#include <set>
#include <string>

#include "game/world/entities/draw_context.hpp"

namespace tarvine::corvel {

class Level;
class appearance;
class game;
struct level_door;

enum class door_sound : std::int32_t { open = 0, close = 1, locked = 2 };

// The sound's name for the door, or null when that door makes none.
const char* door_sound_name(const level_door& door, door_sound kind);

// Where doors are heard and seen. The game's own plays through the sound-effect cache as heard
// from the view and draws through the tile-set cache; tests record.
class door_output {
public:
    virtual ~door_output() = default;
    // (x, y) in world pixels.
    virtual void play(const std::string& sound, std::int32_t x, std::int32_t y) = 0;
    // (x, y) in world 1/256 pixel. A picture the set lacks raises std::out_of_range.
    virtual void draw(const appearance& picture, std::int32_t x, std::int32_t y,
                      const draw_context& context) = 0;
};

door_output& game_door_output();

class level_doors {
public:
    explicit level_doors(door_output& output = game_door_output()) : output_(&output) {}

    // At the middle of the door's cell, taking cells as 32 pixels whatever the tile size. A
    // door without a picture is silent; numbers outside 0..15 do nothing.
    void play_sound(const Level& level, std::int32_t n, door_sound kind);

    // One tick of the game's door timers; a door that shuts plays its close sound in the
    // current level. A failing sound is logged and ends the step for this tick.
    void tick(game& state);

    // Every shut door with a picture, and every portal with one. A picture missing from the
    // set is logged once and then skipped: the frame and the game go on.
    void draw(const game& state, const Level& level, const draw_context& context);

private:
    door_output* output_;
    std::set<std::int32_t> missing_pictures_;
};

}  // namespace tarvine::corvel
