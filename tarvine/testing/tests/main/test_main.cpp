// The main of every module's test program. The tests are written for SDL's dummy video and audio
// drivers and UTC, which CTest's environment gives each of them; a program started by hand takes
// the same unless its environment names others, so that it passes run whole as one process too.
// Left to choose, SDL would open the machine's sound server, whose threads, running while a test
// forks, can leave the child waiting on a lock for good.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

int main(int argc, char** argv) {
    ::setenv("SDL_VIDEODRIVER", "dummy", 0);
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    ::setenv("TZ", "UTC", 0);
    ::tzset();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
