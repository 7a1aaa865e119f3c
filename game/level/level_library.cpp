/*
 * Hands out areas and levels from two maps and fills them on demand: a level request fetches its
 * area, which reads the file, and an import inside that file comes back to area(), so imported
 * areas are cached as well. The set of areas being read turns an import cycle into an error. The
 * free functions at the end share one library, which arms its clearing at shutdown with each
 * request that may load.
 */
#include "game/level/level_library.hpp"

#include <stdexcept>
#include <utility>

#include "game/gfx/sdl_instance.hpp"
#include "game/gfx/tile_cache.hpp"
#include "game/script/parse_error.hpp"
#include "tarvine/core/log.hpp"
#include "tarvine/fs/compound_archive.hpp"

namespace tarvine::corvel {

level_library::level_library(fs::archive& source, tile_map_loader load_map)
    : source_(source), load_map_(std::move(load_map)) {}

std::shared_ptr<const game_area> level_library::area(const std::string& name) {
    if (const auto found = areas_.find(name); found != areas_.end())
        return found->second;
    // Names come from saved games and scripts too: none may reach outside "areas/".
    if (!is_resource_name(name))
        throw std::runtime_error("Invalid area name: '" + log_quote(name) + "'");
    const std::string text = source_.read_text("areas/" + name + ".txt");
    // Marked after the file was read, so a missing file leaves no mark, and before parsing, which
    // is when imports call back.
    loading_.insert(name);
    std::shared_ptr<const game_area> area;
    try {
        area = std::make_shared<const game_area>(
            name, text, [this](const std::string& imported, const token& at) {
                // Raised as parse_error, which the importing area logs and survives; a
                // runtime_error would abandon that area.
                if (!is_resource_name(imported))
                    throw parse_error(at, "Invalid area name: '" + log_quote(imported) + "'");
                if (loading_.contains(imported))
                    throw parse_error(at, "Cyclic area import: '" + log_quote(imported) + "'");
                return this->area(imported);
            });
    } catch (...) {
        // Without this, a later request that imports this area would be refused as a cycle.
        loading_.erase(name);
        throw;
    }
    loading_.erase(name);
    areas_.emplace(name, area);
    return area;
}

std::shared_ptr<const Level> level_library::level(const std::string& name) {
    if (const auto found = levels_.find(name); found != levels_.end())
        return found->second;
    const std::size_t slash = name.find('/');
    if (slash == std::string::npos) {
        log_message(4, "Level does not exist: '%s'", name);
        return nullptr;
    }
    // A view, not a copy: the name may be as long as a saved game.
    const std::string_view room_name = std::string_view(name).substr(slash + 1);
    // Split at the first slash: "a/b/c" asks area "a" for room "b/c".
    const std::shared_ptr<const game_area> owner = area(name.substr(0, slash));
    const std::optional<token_stream> room = owner->room(room_name);
    if (!room)
        throw std::runtime_error("Room not found in area: '" + log_quote(room_name) + "'");
    auto level = std::make_shared<const Level>(owner->build(*room, load_map_));
    if (!level->primary())
        throw std::runtime_error("Room has no primary layer: '" + log_quote(room_name) + "'");
    // Reached only by a playable level, so one without a primary layer is built and refused anew
    // each time.
    levels_.emplace(name, level);
    return level;
}

void level_library::clear() {
    levels_.clear();
}

void level_library::forget_areas() {
    levels_.clear();
    areas_.clear();
}

namespace {

level_library& game_library() {
    static level_library library(fs::global_compound_archive(), load_tile_map);
    return library;
}

void clear_game_library();

shutdown_clearing clearing(clear_game_library);

void clear_game_library() {
    // Disarmed first; the next request arms it again.
    clearing.disarm();
    game_library().clear();
}

level_library& loading_library() {
    clearing.arm();
    return game_library();
}

}  // namespace

std::shared_ptr<const game_area> get_area(const std::string& name) {
    return loading_library().area(name);
}

std::shared_ptr<const Level> get_level(const std::string& name) {
    return loading_library().level(name);
}

void forget_levels_and_areas() {
    // Goes round the arming, since emptying the maps loads nothing.
    game_library().forget_areas();
}

}  // namespace tarvine::corvel
