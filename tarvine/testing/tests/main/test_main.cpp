// The main of every module's test program. The tests are written for SDL's dummy video and audio
// drivers and UTC, which CTest's environment gives each of them; a program started by hand takes
// the same unless its environment names others, so that it passes run whole as one process too.
// Left to choose, SDL would open the machine's sound server, whose threads, running while a test
// forks, can leave the child waiting on a lock for good.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <string>
#include <utility>

namespace {

// CTest runs a batch of suites in one process (cmake/test_suites.cmake) and names in
// TARVINE_TEST_HOMES the folder below which each test gets a home of its own, named after the
// test as a C identifier: what a test writes into its per-user directory lands in a folder that
// names it, which TestHome.NoTestWroteIntoIt lists.
class test_main_home_per_test final : public ::testing::EmptyTestEventListener {
public:
    explicit test_main_home_per_test(std::string folder) : folder_(std::move(folder)) {}

    void OnTestStart(const ::testing::TestInfo& test) override {
        std::string name = std::string(test.test_suite_name()) + '.' + test.name();
        for (char& c : name) {
            const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                              (c >= '0' && c <= '9') || c == '_';
            if (!kept)
                c = '_';
        }
        if (name[0] >= '0' && name[0] <= '9')
            name.insert(0, 1, '_');
        const std::string home = folder_ + '/' + name;
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    }

private:
    std::string folder_;
};

}  // namespace

int main(int argc, char** argv) {
    ::setenv("SDL_VIDEODRIVER", "dummy", 0);
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    ::setenv("TZ", "UTC", 0);
    ::tzset();
    ::testing::InitGoogleTest(&argc, argv);
    if (const char* folder = ::getenv("TARVINE_TEST_HOMES"); folder && *folder)
        ::testing::UnitTest::GetInstance()->listeners().Append(new test_main_home_per_test(folder));
    return RUN_ALL_TESTS();
}
