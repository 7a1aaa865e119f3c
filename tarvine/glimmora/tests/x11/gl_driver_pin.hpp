#pragma once

// Mesa loads its driver module when the first context is made and unloads it when SDL closes
// its X display. The module keeps a few blocks for good through its own static pointers; once it
// is unmapped, LeakSanitizer (which reports at exit) finds nothing pointing at them and reports
// them as leaks with unknown frames. Pinned (never unloaded), the module keeps them reachable,
// and no suppression is needed.

#include <dlfcn.h>
#include <link.h>

#include <string>

#include "tarvine/glimmora/tests/display_test_support.hpp"

namespace tarvine::glimmora::testing {

inline void pin_gl_driver_modules() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void*) {
            const std::string name = info->dlpi_name ? info->dlpi_name : "";
            if (name.find("_dri.so") != std::string::npos)
                dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}

// SDL's video started, the log captured, and the driver module pinned before SDL goes.
class with_gl_video : public with_video {
protected:
    ~with_gl_video() override { pin_gl_driver_modules(); }
};

}  // namespace tarvine::glimmora::testing
