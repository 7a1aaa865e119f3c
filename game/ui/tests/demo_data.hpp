#pragma once

// The demo data that the build packs beside the game, mounted in the game's compound archive
// as the game mounts it: the patch archive "res00p" before "res00". Once per process, and before
// every member mounted so far, so that the fallbacks of the tests without it (the font and window
// fixtures) never hide it, whichever test of the process mounted them first; a test's stand-in
// for a file of the demo data is put first after it (add_dir_archive_first). The tile caches and
// the font registry are emptied then: what they read before came from the fallbacks. Raises
// std::runtime_error when an archive is missing. For the test programs that the build gives
// TARVINE_DEMO_DATA_DIR.

#include <stdexcept>
#include <string>

#include "game/gfx/tile_cache.hpp"
#include "game/ui/font.hpp"
#include "tarvine/fs/compound_archive.hpp"

namespace tarvine::corvel::testing {

inline void mount_demo_data() {
    static const bool mounted = [] {
        for (const std::string name : {"/res00", "/res00p"})
            if (!fs::global_compound_archive().add_res_archive_first(TARVINE_DEMO_DATA_DIR + name))
                throw std::runtime_error("no demo data in " TARVINE_DEMO_DATA_DIR + name);
        clear_tile_caches();
        clear_font_registry();
        return true;
    }();
    (void)mounted;
}

}  // namespace tarvine::corvel::testing
