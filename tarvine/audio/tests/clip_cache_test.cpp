/*
 * Checks that a clip cache, made from a directory, an extension and a decoding flag, loads a name
 * at its first request, returns the same clip afterwards and remembers no failure. Each test
 * writes files into its own temporary directory and asks the cache for them by bare name; some
 * then replace or remove a file between requests to tell a kept clip from a new load.
 */
#include "tarvine/audio/clip_cache.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tarvine/audio/opus.hpp"
#include "tarvine/audio/sample_clip.hpp"
#include "tarvine/audio/tests/fixtures.hpp"
#include "tarvine/core/error.hpp"
#include "tarvine/fs/native_path.hpp"
#include "tarvine/fs/path.hpp"
#include "tarvine/testing/expect_error.hpp"
#include "tarvine/testing/temp_dir.hpp"

namespace tarvine::audio {
namespace {

using tarvine::testing::expect_error;
using tarvine::testing::spill;
using tarvine::testing::temp_dir;

class ClipCache : public ::testing::Test {
protected:
    const std::string& opus() {
        // Made once per test program, because make_opus runs sox and opusenc as external commands.
        static const std::string bytes = testing::make_opus("synth 0.2 sine 440 vol 0.5");
        return bytes;
    }
    fs::path directory() const { return fs::from_native(dir_.path()); }

    temp_dir dir_;
};

TEST_F(ClipCache, LoadsAFileOnceAndKeepsItsClip) {
    spill(dir_ / "step.opus", opus());
    clip_cache cache(directory(), "opus", false);
    const clip_ptr first = cache.get("step");
    ASSERT_NE(first, nullptr);
    EXPECT_NE(dynamic_cast<const opus_clip*>(first.get()), nullptr);

    std::filesystem::remove(dir_ / "step.opus");  // not read again
    EXPECT_EQ(cache.get("step"), first);
}

TEST_F(ClipCache, DecodingCacheHoldsSampleClips) {
    spill(dir_ / "step.opus", opus());
    clip_cache cache(directory(), "opus", true);
    const clip_ptr clip = cache.get("step");
    const auto* samples = dynamic_cast<const sample_clip*>(clip.get());
    ASSERT_NE(samples, nullptr);
    // The fixture lasts 0.2 s in stereo: 0.2 * 48000 frames * 2 samples = 19200.
    EXPECT_EQ(samples->samples().size(), 19200u);
    EXPECT_EQ(cache.get("step"), clip);
}

TEST_F(ClipCache, FailedLoadIsTriedAgainByTheNextRequest) {
    clip_cache cache(directory(), "opus", true);
    EXPECT_THROW(cache.get("later"), file_not_found);

    spill(dir_ / "later.opus", "not a sound");
    expect_error<data_error>([&] { cache.get("later"); }, "Not an opus file.");

    spill(dir_ / "later.opus", opus());
    // The same cache object now succeeds, so neither earlier failure was stored under the name.
    EXPECT_NE(cache.get("later"), nullptr);
}

TEST_F(ClipCache, ModulesLoadOnlyAsSources) {
    spill(dir_ / "theme.it", testing::tiny_it_module());
    clip_cache cache(directory(), "it", false);
    expect_error<data_error>([&] { cache.get("theme"); }, "Unrecognized audio type: 'module\"");
}

}  // namespace
}  // namespace tarvine::audio
