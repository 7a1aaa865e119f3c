#pragma once

// Drawn pictures compared exactly with PNG pictures that someone looked at. A missing or
// differing picture fails the test and is written to a fresh directory under the system's
// temporary directory, named in the failure, to be looked at (and copied over the PNG picture
// once it is right).

#include <filesystem>
#include <string>

namespace tarvine::glimmora {
class bitmap;
}

namespace tarvine::testing {

struct picture;

// Compares the drawn bitmap with the picture of the PNG file `fixture`; the drawn one is kept
// under the fixture's file name.
void expect_picture(const std::filesystem::path& fixture, const glimmora::bitmap& drawn);
// The same for a picture drawn without a bitmap.
void expect_picture(const std::filesystem::path& fixture, const picture& drawn);

// Writes the picture as NAME.png to the directory of this run's kept pictures, made at the first
// one and left in place; the file's path.
std::filesystem::path keep_picture(const std::string& name, const picture& kept);

}  // namespace tarvine::testing
