/*
 * Changes three variables through one scoped_environment, then checks them inside its scope and
 * again after it has ended.
 */
#include "tarvine/testing/scoped_environment.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace tarvine::testing {
namespace {

// Keeps an absent variable (nullopt) apart from an empty one, and copies the value, since a later
// change of the environment may invalidate the pointer from getenv.
std::optional<std::string> scoped_environment_value(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

// Each variable comes back as it was before the first change: set, set empty or absent, also
// after several changes of one variable.
TEST(ScopedEnvironment, PutsBackWhatItFound) {
    const char* const set = "TARVINE_SCOPED_ENVIRONMENT_SET";
    const char* const empty = "TARVINE_SCOPED_ENVIRONMENT_EMPTY";
    const char* const absent = "TARVINE_SCOPED_ENVIRONMENT_ABSENT";
    ::setenv(set, "before", 1);
    ::setenv(empty, "", 1);
    ::unsetenv(absent);
    {
        // The constructor makes the first of three changes to this variable; a guard that saved
        // the value anew at each change would put back "first" or "second" instead of "before".
        scoped_environment environment(set, "first");
        environment.set(set, "second");
        environment.unset(set);
        environment.unset(empty);
        environment.set(absent, "made");
        environment.set(absent, "made again");
        EXPECT_EQ(scoped_environment_value(set), std::nullopt);
        EXPECT_EQ(scoped_environment_value(empty), std::nullopt);
        EXPECT_EQ(scoped_environment_value(absent), "made again");
    }
    // The guard is destroyed by now, so these see what it restored.
    EXPECT_EQ(scoped_environment_value(set), "before");
    EXPECT_EQ(scoped_environment_value(empty), "");
    EXPECT_EQ(scoped_environment_value(absent), std::nullopt);
    ::unsetenv(set);
    ::unsetenv(empty);
}

}  // namespace
}  // namespace tarvine::testing
