#pragma once

// The demo data that the build packs beside the game, mounted in the game's compound archive
// as the game mounts it: the patch archive "res00p" before "res00". Once per process; raises
// std::runtime_error when an archive is missing. For the test programs that the build gives
// TARVINE_DEMO_DATA_DIR.

#include <stdexcept>
#include <string>

#include "tarvine/fs/compound_archive.hpp"

namespace tarvine::corvel::testing {

inline void mount_demo_data() {
    static const bool mounted = [] {
        for (const std::string name : {"/res00p", "/res00"})
            if (!fs::global_compound_archive().add_res_archive(TARVINE_DEMO_DATA_DIR + name))
                throw std::runtime_error("no demo data in " TARVINE_DEMO_DATA_DIR + name);
        return true;
    }();
    (void)mounted;
}

}  // namespace tarvine::corvel::testing
