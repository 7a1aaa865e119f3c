/*
 * Turns a minimap name into drawable rooms on the first request and answers later requests from
 * memory. A lookup that misses checks the name, has load_minimap decode the picture and cut it by
 * the room list, and stores the outcome even when that failed. The shared cache is reached through
 * game_minimap_cache, which arms the clearing on each call; clearing disarms it first.
 */
#include "game/minimap/minimap_cache.hpp"

#include <exception>
#include <stdexcept>

#include "game/gfx/sdl_instance.hpp"
#include "game/gfx/tile_cache.hpp"
#include "tarvine/core/error.hpp"
#include "tarvine/core/log.hpp"
#include "tarvine/fs/archive.hpp"
#include "tarvine/fs/compound_archive.hpp"
#include "tarvine/libs/sdl/sdl_surface.hpp"
#include "tarvine/libs/sdl/sdl_video.hpp"

namespace tarvine::corvel {

minimap_data load_minimap(fs::archive& source, const std::string& name) {
    const std::string picture_file = "minimaps/" + name + ".bmp";
    const std::string bytes = source.read_string(picture_file);
    SDL_Surface* decoded = sdl::load_bmp(bytes);
    if (decoded == nullptr)
        throw std::runtime_error("Cannot read minimap picture '" + picture_file +
                                 "': " + sdl::get_error());
    const sdl::argb_surface picture(decoded);
    const std::string room_file = "minimaps/" + name + ".txt";
    return make_minimap(picture, read_room_list(source.read_text(room_file), room_file));
}

std::shared_ptr<const minimap_data> minimap_cache::get(const std::string& name) {
    if (const auto found = minimaps_.find(name); found != minimaps_.end())
        return found->second;
    // Stays empty unless load_minimap returns: a throw comes before the assignment, so no
    // half-built minimap is kept.
    auto data = std::make_shared<minimap_data>();
    if (!is_resource_name(name)) {
        log_message(4, "Invalid minimap name '%s'", name);
    } else {
        log_message(2, "Loading minimap %s...", name);
        try {
            *data = load_minimap(source_, name);
        } catch (const std::exception& e) {
            log_message(4, "Minimap '%s' is not shown: %s", name, error_text(e));
        }
    }
    // Failures are stored too, or a minimap drawn every frame would retry its files and log each
    // time.
    minimaps_.emplace(name, data);
    return data;
}

namespace {

shutdown_clearing minimap_clearing(clear_minimap_cache);

minimap_cache& the_minimap_cache() {
    static minimap_cache cache(fs::global_compound_archive());
    return cache;
}

}  // namespace

minimap_cache& game_minimap_cache() {
    minimap_clearing.arm();
    return the_minimap_cache();
}

void clear_minimap_cache() {
    minimap_clearing.disarm();
    // Drops the cache's share only; a caller still holding a pointer from get keeps its minimap.
    the_minimap_cache().clear();
}

}  // namespace tarvine::corvel
