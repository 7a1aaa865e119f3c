/*
 * Flushes the file system's pending work, then all stdio output streams.
 */
#include "tarvine/testing/test_support.hpp"

#include <cstdio>

#include "tarvine/fs/node.hpp"

namespace tarvine::testing {

void prepare_fork() {
    fs::flush_all();
    std::fflush(nullptr);
}

}  // namespace tarvine::testing
