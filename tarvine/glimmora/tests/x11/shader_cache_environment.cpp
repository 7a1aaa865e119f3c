// Mesa's shader cache for this program's run, in a scratch directory of its own.
//
// Every display these tests open is a new OpenGL context, whose first draws have Mesa compile
// the same shaders again, with LLVM on the software rasteriser: most of the program's processor
// time, a quarter of it in the fifty opens of one test alone. With the cache on, the first
// context compiles them and every later one reads back the compiled code. The tests' environment
// turns the cache off, since Mesa would keep it below the account's home; here it lives in a
// directory removed when the tests end, and the variables are put back as they were.

#include <gtest/gtest.h>

#include <optional>

#include "tarvine/testing/scoped_environment.hpp"
#include "tarvine/testing/temp_dir.hpp"

namespace tarvine::glimmora::testing {
namespace {

class shader_cache_environment : public ::testing::Environment {
public:
    void SetUp() override {
        dir_.emplace();
        environment_.emplace();
        environment_->set("MESA_SHADER_CACHE_DIR", dir_->str());
        environment_->unset("MESA_SHADER_CACHE_DISABLE");
    }
    void TearDown() override {
        environment_.reset();
        dir_.reset();
    }

private:
    std::optional<tarvine::testing::temp_dir> dir_;
    std::optional<tarvine::testing::scoped_environment> environment_;
};

[[maybe_unused]] ::testing::Environment* const shader_cache =
    ::testing::AddGlobalTestEnvironment(new shader_cache_environment);

}  // namespace
}  // namespace tarvine::glimmora::testing
