#pragma once

// Whole 640 by 480 pictures compared exactly with PNG pictures in tests/data/ that someone looked
// at (tarvine/testing/golden_picture.hpp). A missing or differing picture fails the test and is
// written to a fresh directory under the system's temporary directory, named in the failure, to
// be looked at (and copied to tests/data/ once it is right).

#include <filesystem>
#include <string>

namespace tarvine::glimmora {
class bitmap;
}

namespace tarvine::corvel::testing {

// The folder is the calling test program's own tests/data/ unless one is named.
void expect_picture(const std::string& name, const glimmora::bitmap& drawn,
                    const std::filesystem::path& data_dir = TARVINE_TEST_DATA_DIR);

}  // namespace tarvine::corvel::testing
