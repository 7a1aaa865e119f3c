/*
 * Passes the requests made through world_services on to the game it holds, adding a request for
 * room before some changes and a check for a missing level.
 */
#include "game/level/level.hpp"
#include "game/world/entities/world_services.hpp"

namespace tarvine::corvel {

void world_services::set_flag(std::int32_t flag, bool on) {
    // Only setting a flag asks for room, and does so first, so a request that raises leaves the
    // flag unchanged.
    if (on)
        game_.make_flag_room(flag);
    game_.set_flag(flag, on);
}

void world_services::clear_level_flags(const std::string& level) {
    game_.clear_level_flags(level);
}

void world_services::enter_level(const std::string& level, std::int32_t entry) {
    game_.enter_level(level, entry);
}

void world_services::open_door(std::int32_t door) {
    game_.open_door(door);
}

bool world_services::current_level_overland() {
    const auto& level = game_.get_current_level();
    // With no current level the answer is false.
    return level && (level->flags() & Level::overland) != 0;
}

void world_services::set_overlay_text(const std::string& text, std::int32_t ticks) {
    game_.set_overlay_text(text, ticks);
}

void world_services::set_room(const std::string& name, std::int32_t room) {
    game_.make_minimap_room(name, room);
    game_.set_room(name, room);
}

}  // namespace tarvine::corvel
