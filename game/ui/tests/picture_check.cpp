#include "game/ui/tests/picture_check.hpp"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "tarvine/glimmora/bitmap.hpp"
#include "tarvine/image/png.hpp"
#include "tarvine/testing/temp_dir.hpp"
#include "tarvine/util/multi_array.hpp"

namespace tarvine::corvel::testing {

namespace {

multi_array<unsigned int, 2> to_array(const glimmora::bitmap& b) {
    multi_array<unsigned int, 2> image(b.size().x, b.size().y);
    for (int y = 0; y < b.size().y; ++y)
        for (int x = 0; x < b.size().x; ++x)
            image(x, y) = b.pixel({x, y});
    return image;
}

// Where a picture to look at goes: a directory of its own that outlives the test.
std::filesystem::path keep(const std::string& name, const glimmora::bitmap& picture) {
    static const std::filesystem::path dir = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tarvine-ui-pictures-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
        return std::filesystem::path(pattern);
    }();
    const std::filesystem::path file = dir / (name + ".png");
    tarvine::testing::spill(file, encode_png(to_array(picture)));
    return file;
}

}  // namespace

void expect_picture(const std::string& name, const glimmora::bitmap& drawn) {
    SCOPED_TRACE(name);
    const std::filesystem::path fixture =
        std::filesystem::path(TARVINE_TEST_DATA_DIR) / (name + ".png");
    if (!std::filesystem::exists(fixture)) {
        ADD_FAILURE() << "no picture " << fixture << "; the drawn one is " << keep(name, drawn);
        return;
    }
    const multi_array<unsigned int, 2> expected = decode_png(tarvine::testing::slurp(fixture));
    ASSERT_EQ(expected.width(), 640);
    ASSERT_EQ(expected.height(), 480);
    ASSERT_EQ(drawn.size(), (glimmora::point{640, 480}));
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            if (expected(expected.x0 + x, expected.y0 + y) != drawn.pixel({x, y})) {
                ADD_FAILURE() << "differs from " << fixture << " at (" << x << ", " << y
                              << "); the drawn picture is " << keep(name, drawn);
                return;
            }
}

}  // namespace tarvine::corvel::testing
