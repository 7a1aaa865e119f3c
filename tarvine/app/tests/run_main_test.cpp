#include "tarvine/app/run_main.hpp"

#include "tarvine/libs/sdl/sdl_app_metadata.hpp"
#include "tarvine/testing/test_support.hpp"

#include <gtest/gtest.h>

namespace tarvine {
namespace {

// Passed where run_main must answer by itself; a call fails the test, and 5 differs from the
// expected status 0.
int must_not_run() {
    ADD_FAILURE() << "the main function ran";
    return 5;
}

TEST(RunMainTest, VersionTextHasAThirdLineOnlyWithAnAddress) {
    EXPECT_EQ(version_text("Game", "1.2", "(c) Maker", "https://x.example/"),
              "Game 1.2\n(c) Maker\nhttps://x.example/\n");
    EXPECT_EQ(version_text("Game", "1.2", "(c) Maker", nullptr), "Game 1.2\n(c) Maker\n");
    // The texts are data, not patterns.
    EXPECT_EQ(version_text("100%s", "%d", "", nullptr), "100%s %d\n\n");
}

// The metadata must be in place even though the main function never runs. Comparing a vector of
// pairs checks the order as well as the values.
TEST(RunMainTest, MetadataIsSetInOrderBeforeTheVersionAnswer) {
    TARVINE_IN_CHILD_PROCESS({
        testing::argv_array argv({"prog", "-version"});
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(run_main(argv.argc(), argv.argv(), must_not_run), 0);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(),
                  "Harrowmere 4.0.1\nCopyright (C) 2026 Tarvine. All rights reserved.\n"
                  "https://harrowmere.example/\n");
        const std::vector<std::pair<std::string, std::string>> expected{
            {"SDL.app.metadata.name", "Harrowmere"},
            {"SDL.app.metadata.version", "4.0.1"},
            {"SDL.app.metadata.identifier", "example.tarvine.harrowmere"},
            {"SDL.app.metadata.creator", "Tarvine"},
            {"SDL.app.metadata.copyright", "Copyright (C) 2026 Tarvine. All rights reserved."},
            {"SDL.app.metadata.url", "https://harrowmere.example/"},
            {"SDL.app.metadata.type", "game"},
        };
        EXPECT_EQ(sdl::app_metadata_properties(), expected);
    });
}

TEST(RunMainTest, UnitTestStandInSaysSoAndFails) {
    ::testing::internal::CaptureStderr();
    // The status is not zero, so a script asking for unit tests cannot take a program without them
    // for a pass.
    EXPECT_EQ(run_unit_tests(), 1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Not compiled with unit tests.\n");
}

}  // namespace
}  // namespace tarvine
