/*
 * Compares a drawn picture with a decoded PNG fixture and keeps the drawn one as a PNG when they
 * differ or the fixture is missing. Bitmaps and decoded images are first turned into the plain
 * picture type, so one comparison serves both. The way back, from picture to image array, is
 * needed only for encoding a kept picture.
 */
#include "tarvine/testing/golden_picture.hpp"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cerrno>
#include <system_error>

#include "tarvine/glimmora/bitmap.hpp"
#include "tarvine/image/png.hpp"
#include "tarvine/testing/picture.hpp"
#include "tarvine/testing/temp_dir.hpp"
#include "tarvine/util/multi_array.hpp"

namespace tarvine::testing {

namespace {

multi_array<unsigned int, 2> image_of(const picture& p) {
    multi_array<unsigned int, 2> image(p.width, p.height);
    for (std::int32_t y = 0; y < p.height; ++y)
        for (std::int32_t x = 0; x < p.width; ++x)
            image(x, y) = p.get(x, y);
    return image;
}

// The array's indexes start at x0 and y0, while a picture's start at 0, hence the offsets.
picture picture_of(const multi_array<unsigned int, 2>& image) {
    picture result(image.width(), image.height());
    for (std::int32_t y = 0; y < result.height; ++y)
        for (std::int32_t x = 0; x < result.width; ++x)
            result.set(x, y, image(image.x0 + x, image.y0 + y));
    return result;
}

}  // namespace

std::filesystem::path keep_picture(const std::string& name, const picture& kept) {
    // One directory for the whole run, so that every picture a change redraws is in one place.
    static const std::filesystem::path dir = [] {
        // mkdtemp overwrites the six X in this string's own buffer, so afterwards pattern holds
        // the real path.
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tarvine-pictures-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
        return std::filesystem::path(pattern);
    }();
    // A second picture kept under the same name in one run replaces the first.
    const std::filesystem::path file = dir / (name + ".png");
    spill(file, encode_png(image_of(kept)));
    return file;
}

void expect_picture(const std::filesystem::path& fixture, const glimmora::bitmap& drawn) {
    expect_picture(fixture, picture_of(drawn));
}

void expect_picture(const std::filesystem::path& fixture, const picture& seen) {
    SCOPED_TRACE(fixture.stem().string());
    // Checked first because slurp gives an empty string for a missing file, which would go to the
    // decoder as if it were a PNG.
    if (!std::filesystem::exists(fixture)) {
        ADD_FAILURE() << "no picture " << fixture << "; the drawn one is "
                      << keep_picture(fixture.stem().string(), seen);
        return;
    }
    const std::string difference = first_difference(seen, picture_of(decode_png(slurp(fixture))));
    if (!difference.empty())
        ADD_FAILURE() << "differs from " << fixture << " " << difference
                      << "; the drawn picture is " << keep_picture(fixture.stem().string(), seen);
}

}  // namespace tarvine::testing
