#pragma once

// Mesa loads its driver module when the first context is made and unloads it when SDL closes
// its X display. The module keeps a few blocks for good through its own static pointers (on an
// AMD processor that reports its caches, the processors sharing each L3 cache); once it is
// unmapped, LeakSanitizer (which reports at exit) finds nothing pointing at them and reports
// them as leaks with unknown frames, one set per load. Pinned (never unloaded), the module is
// loaded once and keeps them reachable: nothing of Mesa's is suppressed, so nothing of ours can
// be.

#include <dlfcn.h>
#include <link.h>

#include <string>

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

}  // namespace tarvine::glimmora::testing
