/*
 * Requires a drawn picture to be 640 by 480 before comparing it with the PNG of that name, so a
 * wrong size stops the check first.
 */
#include "game/ui/tests/picture_check.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "tarvine/glimmora/bitmap.hpp"
#include "tarvine/testing/golden_picture.hpp"

namespace tarvine::corvel::testing {

void expect_picture(const std::string& name, const glimmora::bitmap& drawn,
                    const std::filesystem::path& data_dir) {
    ASSERT_EQ(drawn.size(), (glimmora::point{640, 480})) << name;
    tarvine::testing::expect_picture(data_dir / (name + ".png"), drawn);
}

}  // namespace tarvine::corvel::testing
