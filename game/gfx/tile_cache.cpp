#include "game/gfx/tile_cache.hpp"

#include <optional>

#include "game/gfx/sdl_instance.hpp"
#include "game/gfx/tile_files.hpp"
#include "game/gfx/tile_map.hpp"
#include "game/gfx/tile_set.hpp"
#include "tarvine/core/error.hpp"
#include "tarvine/core/error_info.hpp"
#include "tarvine/core/log.hpp"
#include "tarvine/fs/archive.hpp"
#include "tarvine/fs/compound_archive.hpp"

namespace tarvine::corvel {

namespace {

// The map whose empty cells the original data fills from the map before it.
constexpr std::string_view patched_map = "map000102";
constexpr std::string_view patch_source = "map000101";

// The fault and where it lies, for the log.
std::string describe(const tarvine::parse_error& e) {
    const std::string* description = boost::get_error_info<error_description>(e);
    std::string text = description ? *description : "damaged file";
    if (const int* position = boost::get_error_info<stream_pos_info>(e))
        text += " (at byte " + std::to_string(*position) + ")";
    return text;
}

// The file's bytes, or nothing when it is missing (logged).
std::optional<std::string> read_file(fs::archive& source, const std::string& file_name) {
    try {
        std::string bytes;
        source.read(file_name, bytes);
        return bytes;
    } catch (const file_not_found&) {
        log_message(4, "Unable to find file '%s'.", file_name);
        return std::nullopt;
    }
}

}  // namespace

bool is_resource_name(std::string_view name) {
    return !name.empty() && name.size() <= max_resource_name_bytes &&
           name.find_first_of(std::string_view("/\\\0", 3)) == name.npos &&
           name.find("..") == name.npos;
}

namespace {

// What a loader logs and reads for one kind of resource.
struct resource_kind {
    const char* invalid_name;  // format of the name
    const char* loading;       // format of the name
    const char* folder;
    const char* extension;
    const char* invalid_file;  // format of the file name and the fault
};

constexpr resource_kind tileset_kind{"Invalid tile set name '%s'", "Loading tileset %s...",
                                     "tilesets/", ".corvel_tileset", "Invalid tile set '%s': %s"};
constexpr resource_kind tile_map_kind{"Invalid tile map name '%s'", "Loading tile map %s...",
                                      "maps/", ".corvel_map", "Invalid tile map '%s': %s"};

// The cached object of the name, or the one `build` makes of the file's bytes and name; an
// empty one (made from the name alone) when the name or the file is refused.
template <class T, class Build>
std::shared_ptr<const T> cached(std::map<std::string, std::shared_ptr<const T>, std::less<>>& cache,
                                const std::string& name, const resource_kind& kind,
                                fs::archive& source, Build build) {
    if (const auto found = cache.find(name); found != cache.end())
        return found->second;
    std::shared_ptr<const T> result;
    if (!is_resource_name(name)) {
        log_message(4, kind.invalid_name, name);
    } else {
        log_message(2, kind.loading, name);
        const std::string file_name = kind.folder + name + kind.extension;
        if (std::optional<std::string> bytes = read_file(source, file_name)) {
            try {
                result = build(std::move(*bytes), file_name);
            } catch (const tarvine::parse_error& e) {
                log_message(4, kind.invalid_file, file_name, describe(e));
            }
        }
    }
    if (!result)
        result = std::make_shared<const T>(name);
    cache.emplace(name, result);
    return result;
}

}  // namespace

std::shared_ptr<const TileSet> tile_cache::tileset(const std::string& name) {
    return cached(sets_, name, tileset_kind, source_,
                  [&](std::string bytes, const std::string& file_name) {
                      return std::make_shared<const TileSet>(
                          read_tileset_file(std::move(bytes), file_name), name);
                  });
}

std::shared_ptr<const TileMap> tile_cache::tile_map(const std::string& name) {
    return cached(maps_, name, tile_map_kind, source_,
                  [&](std::string bytes, const std::string& file_name) {
                      const tile_map_file file = read_tile_map_file(std::move(bytes), file_name);
                      std::shared_ptr<const TileMap> fill_from;
                      if (name == patched_map)
                          fill_from = tile_map(std::string(patch_source));
                      return std::make_shared<const TileMap>(file, tileset(file.tile_set), name,
                                                             file_name, fill_from.get());
                  });
}

void tile_cache::clear() {
    maps_.clear();
    sets_.clear();
    ++clearings_;
}

namespace {

tile_cache& game_cache() {
    static tile_cache cache(fs::global_compound_archive());
    return cache;
}

shutdown_clearing clearing(clear_tile_caches);

tile_cache& loading_cache() {
    clearing.arm();
    return game_cache();
}

}  // namespace

std::shared_ptr<const TileSet> load_tileset(const std::string& name) {
    return loading_cache().tileset(name);
}

std::shared_ptr<const TileMap> load_tile_map(const std::string& name) {
    return loading_cache().tile_map(name);
}

void clear_tile_caches() {
    clearing.disarm();
    game_cache().clear();
}

std::uint64_t tile_cache_clearings() {
    return game_cache().clearings();
}

}  // namespace tarvine::corvel
