#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace tarvine::testing {
namespace {

// The home CTest gives the test now running is a folder named after the test as a C identifier
// below TARVINE_TEST_HOMES, which a program started by hand may not name.
void test_home_expect_own() {
    const char* folder = std::getenv("TARVINE_TEST_HOMES");
    if (!folder || !*folder)
        GTEST_SKIP() << "TARVINE_TEST_HOMES names no folder for the tests' homes";
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string expected =
        std::string(folder) + '/' + test->test_suite_name() + '_' + test->name();
    const char* home = std::getenv("HOME");
    const char* data_home = std::getenv("XDG_DATA_HOME");
    EXPECT_EQ(home ? home : "(none)", expected);
    EXPECT_EQ(data_home ? data_home : "(none)", expected + "/.local/share");
}

// CTest runs the tests of a suite in one process: each of them has a home of its own all the
// same, so that what a test writes into its per-user directory names the test.
TEST(TestHomes, EachTestHasItsOwn) {
    test_home_expect_own();
}

TEST(TestHomes, TheNextTestOfTheSuiteHasAnother) {
    test_home_expect_own();
}

}  // namespace
}  // namespace tarvine::testing
