#pragma once

// The caches of tile sets ("tilesets/NAME.corvel_tileset") and tile maps ("maps/NAME.corvel_map"):
// each name is read once, on its first request, and kept until the cache is cleared. A missing
// or damaged file, and a name that is no plain file name, leave an empty set or map in the cache,
// so that its error is logged once. Main thread only.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace tarvine::fs {
class archive;
}

namespace tarvine::corvel {

class TileMap;
class TileSet;

// The longest name of a file: a longer name, such as one a saved game brings, names none and is
// refused before it is looked for.
inline constexpr std::size_t max_resource_name_bytes = 255;

// Whether a name from the data, a saved game or a script may become part of a file name: not
// empty, no longer than a file's name, and without "/", "\", NUL or "..".
bool is_resource_name(std::string_view name);

class tile_cache {
public:
    explicit tile_cache(fs::archive& source) : source_(source) {}
    tile_cache(const tile_cache&) = delete;
    tile_cache& operator=(const tile_cache&) = delete;

    // Errors of the archive other than a missing file reach the caller, and nothing is cached.
    std::shared_ptr<const TileSet> tileset(const std::string& name);
    // The map holds its tile set, read through this cache.
    std::shared_ptr<const TileMap> tile_map(const std::string& name);
    // Maps first: they hold their sets.
    void clear();
    // How many times clear ran.
    std::uint64_t clearings() const { return clearings_; }

private:
    fs::archive& source_;
    std::uint64_t clearings_ = 0;
    std::map<std::string, std::shared_ptr<const TileSet>, std::less<>> sets_;
    std::map<std::string, std::shared_ptr<const TileMap>, std::less<>> maps_;
};

// The game's caches, over the game's compound archive. The first load of either kind after a
// clearing hands clear_tile_caches to the SDL instance as a shut-down callback.
std::shared_ptr<const TileSet> load_tileset(const std::string& name);
std::shared_ptr<const TileMap> load_tile_map(const std::string& name);
void clear_tile_caches();
// How many times the game's caches were cleared: what holds a piece of them past a clearing (an
// appearance its tile) reads it again once this has moved on.
std::uint64_t tile_cache_clearings();

}  // namespace tarvine::corvel
