#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tarvine/fs/native_path.hpp"
#include "tarvine/fs/node.hpp"
#include "tarvine/fs/path.hpp"
#include "tarvine/testing/bounded_child.hpp"
#include "tarvine/testing/temp_dir.hpp"
#include "tarvine/testing/test_support.hpp"

namespace tarvine::testing {
namespace {

// A child that waited for the parent's writer thread, which it does not have, would hang: the
// deadline ends it, and the test fails saying so.
const child_bounds prepare_fork_bounds{std::chrono::seconds(60)};
const char* const prepare_fork_fault =
    "the child's write was left to the parent's writer thread, which the child does not have";

void prepare_fork_write(const temp_dir& dir, const std::string& name) {
    fs::from_native(dir / name).write(name);
}

// A write leaves the directory archive's writer thread running; the child forked after it writes
// and waits for its own.
TEST(PrepareFork, AChildWritesAfterTheParentsWriterRan) {
    const temp_dir dir;
    prepare_fork_write(dir, "parent");
    TARVINE_IN_BOUNDED_CHILD(prepare_fork_bounds, {
        prepare_fork_write(dir, "child");
        fs::flush_all();
        EXPECT_EQ(slurp(dir / "child"), "child") << prepare_fork_fault;
    });
    EXPECT_EQ(slurp(dir / "parent"), "parent");
}

// The same for a body run by TARVINE_IN_CHILD_PROCESS, in the bounded child, whose writer runs.
TEST(PrepareFork, AChildProcessBodyWritesAfterTheParentsWriterRan) {
    const temp_dir dir;
    TARVINE_IN_BOUNDED_CHILD(prepare_fork_bounds, {
        prepare_fork_write(dir, "parent");
        TARVINE_IN_CHILD_PROCESS({
            prepare_fork_write(dir, "child");
            fs::flush_all();
            EXPECT_EQ(slurp(dir / "child"), "child") << prepare_fork_fault;
        });
    });
    // Written out before the inner fork, not lost with the bounded child's writer.
    EXPECT_EQ(slurp(dir / "parent"), "parent");
}

}  // namespace
}  // namespace tarvine::testing
