#pragma once

// The caches of areas and levels: an area is read on its first request, a level ("AREA/ROOM")
// built from its area's room on its first request, and both are kept. Main thread only.

#include <map>
#include <memory>
#include <set>
#include <string>

#include "game/level/game_area.hpp"
#include "game/level/level.hpp"

namespace tarvine::fs {
class archive;
}

namespace tarvine::corvel {

class level_library {
public:
    level_library(fs::archive& source, tile_map_loader load_map);
    level_library(const level_library&) = delete;
    level_library& operator=(const level_library&) = delete;

    // "areas/NAME.txt"; the archive's file_not_found for a missing file reaches the caller, and
    // nothing is cached then. An import of an area that is still being read (a cycle) is a
    // logged parse error of the importing line. A name that is no plain file name (empty, or
    // with "/", "\" or "..") raises std::runtime_error "Invalid area name: 'NAME'".
    std::shared_ptr<const game_area> area(const std::string& name);

    // Nothing, after "Level does not exist: 'NAME'" in the log, for a name without "/". Raises
    // std::runtime_error "Room not found in area: 'ROOM'" for a room the area lacks, and
    // "Room has no primary layer: 'ROOM'" for one that cannot be played; such a room is not
    // cached. Callers fetch the level before they change anything.
    std::shared_ptr<const Level> level(const std::string& name);

    // Forgets every level, for when their tile maps must go; areas hold none and stay.
    void clear();
    // Forgets the areas too, so that the next request reads their files again.
    void forget_areas();

private:
    fs::archive& source_;
    tile_map_loader load_map_;
    std::map<std::string, std::shared_ptr<const game_area>, std::less<>> areas_;
    std::map<std::string, std::shared_ptr<const Level>, std::less<>> levels_;
    std::set<std::string, std::less<>> loading_;  // areas being read, to refuse cyclic imports
};

// The game's caches, over the game's compound archive and tile-map cache. They hold tile maps,
// so they are emptied when SDL shuts down, with the tile caches.
std::shared_ptr<const game_area> get_area(const std::string& name);
std::shared_ptr<const Level> get_level(const std::string& name);
// Empties both, for area files that changed while no game holds a level of theirs.
void forget_levels_and_areas();

}  // namespace tarvine::corvel
