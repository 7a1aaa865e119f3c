#include "game/gfx/tile_cache.hpp"

#include <optional>

#include "game/gfx/sdl_instance.hpp"
#include "game/gfx/tile_files.hpp"
#include "game/gfx/tile_map.hpp"
#include "game/gfx/tile_set.hpp"
#include "tarvine/core/error.hpp"
#include "tarvine/core/error_info.hpp"
#include "tarvine/core/log.hpp"
#include "tarvine/util/fs/archive.hpp"
#include "tarvine/util/fs/compound_archive.hpp"

namespace tarvine::corvel {

namespace {

// The map whose empty cells the original data fills from the map before it.
constexpr std::string_view patched_map = "map000102";
constexpr std::string_view patch_source = "map000101";

// The fault and where it lies, for the log.
std::string describe(const parse_error& e) {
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
    return !name.empty() && name.find_first_of(std::string_view("/\\\0", 3)) == name.npos &&
           name.find("..") == name.npos;
}

std::shared_ptr<const TileSet> tile_cache::tileset(const std::string& name) {
    if (const auto found = sets_.find(name); found != sets_.end())
        return found->second;
    std::shared_ptr<const TileSet> set;
    if (!is_resource_name(name)) {
        log_message(4, "Invalid tile set name '%s'", name);
    } else {
        log_message(2, "Loading tileset %s...", name);
        const std::string file_name = "tilesets/" + name + ".corvel_tileset";
        if (std::optional<std::string> bytes = read_file(source_, file_name)) {
            try {
                set = std::make_shared<TileSet>(read_tileset_file(std::move(*bytes), file_name),
                                                name);
            } catch (const parse_error& e) {
                log_message(4, "Invalid tile set '%s': %s", file_name, describe(e));
            }
        }
    }
    if (!set)
        set = std::make_shared<TileSet>(name);
    sets_.emplace(name, set);
    return set;
}

std::shared_ptr<const TileMap> tile_cache::tile_map(const std::string& name) {
    if (const auto found = maps_.find(name); found != maps_.end())
        return found->second;
    std::shared_ptr<const TileMap> map;
    if (!is_resource_name(name)) {
        log_message(4, "Invalid tile map name '%s'", name);
    } else {
        log_message(2, "Loading tile map %s...", name);
        const std::string file_name = "maps/" + name + ".corvel_map";
        if (std::optional<std::string> bytes = read_file(source_, file_name)) {
            try {
                const tile_map_file file = read_tile_map_file(std::move(*bytes), file_name);
                std::shared_ptr<const TileMap> fill_from;
                if (name == patched_map)
                    fill_from = tile_map(std::string(patch_source));
                map = std::make_shared<TileMap>(file, tileset(file.tile_set), name, file_name,
                                                fill_from.get());
            } catch (const parse_error& e) {
                log_message(4, "Invalid tile map '%s': %s", file_name, describe(e));
            }
        }
    }
    if (!map)
        map = std::make_shared<TileMap>(name);
    maps_.emplace(name, map);
    return map;
}

void tile_cache::clear() {
    maps_.clear();
    sets_.clear();
}

namespace {

tile_cache& game_cache() {
    static tile_cache cache(fs::global_compound_archive());
    return cache;
}

tile_cache& loading_cache() {
    static const bool registered = (add_shutdown_callback(clear_tile_caches), true);
    (void)registered;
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
    game_cache().clear();
}

}  // namespace tarvine::corvel
