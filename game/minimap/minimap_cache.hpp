#pragma once

// The minimaps read so far, by name: the picture "minimaps/NAME.bmp" (any file SDL's BMP reader
// takes) and the room list "minimaps/NAME.txt", read on the first request for the name and kept
// until the cache is cleared. A minimap that cannot be had (a name that is no plain file name, a
// missing file, a picture SDL cannot read) is logged once and stays empty, so that the game
// goes on without it. Main thread only.

#include <map>
#include <memory>
#include <string>

#include "game/minimap/minimap_data.hpp"

namespace tarvine::fs {
class archive;
}

namespace tarvine::corvel {

// Both files of the name, read through the archive. Raises the archive's errors, and
// std::runtime_error "Cannot read minimap picture 'FILE': REASON" for a picture SDL refuses.
minimap_data load_minimap(fs::archive& source, const std::string& name);

class minimap_cache {
public:
    explicit minimap_cache(fs::archive& source) : source_(source) {}
    minimap_cache(const minimap_cache&) = delete;
    minimap_cache& operator=(const minimap_cache&) = delete;

    std::shared_ptr<const minimap_data> get(const std::string& name);
    // How many names have been asked for.
    std::size_t size() const noexcept { return minimaps_.size(); }
    void clear() { minimaps_.clear(); }

private:
    fs::archive& source_;
    std::map<std::string, std::shared_ptr<const minimap_data>, std::less<>> minimaps_;
};

// The game's cache, over the game's compound archive. Its first use after a clearing hands
// clear_minimap_cache to the SDL instance, so that no bitmap outlives the display.
minimap_cache& game_minimap_cache();
void clear_minimap_cache();

}  // namespace tarvine::corvel
