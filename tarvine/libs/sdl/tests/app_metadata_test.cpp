/*
 * Checks the list of application properties and its link to SDL: setting a property again replaces
 * its value in place, and the name is mirrored in SDL_HINT_APP_NAME. The properties outlive the
 * single calls, so one test takes them from first setting to removal and leaves the list empty.
 */
#include "tarvine/libs/sdl/sdl_app_metadata.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

namespace tarvine::sdl {
namespace {

using property_list = std::vector<std::pair<std::string, std::string>>;

TEST(AppMetadataTest, PropertiesKeepTheirFirstOrderAndTheNameReachesSdl) {
    EXPECT_TRUE(set_app_metadata_property("SDL.app.metadata.name", "First"));
    EXPECT_TRUE(set_app_metadata_property("SDL.app.metadata.version", "1"));
    EXPECT_TRUE(set_app_metadata_property("SDL.app.metadata.name", "Second"));
    // The name was written last but still comes first, so the second write must not remove and
    // append.
    EXPECT_EQ(app_metadata_properties(), (property_list{{"SDL.app.metadata.name", "Second"},
                                                        {"SDL.app.metadata.version", "1"}}));
    EXPECT_STREQ(SDL_GetHint(SDL_HINT_APP_NAME), "Second");
    EXPECT_EQ(get_app_metadata_property("SDL.app.metadata.version"), "1");

    // A null value removes the property; a null name is refused.
    EXPECT_TRUE(set_app_metadata_property("SDL.app.metadata.version", nullptr));
    EXPECT_EQ(get_app_metadata_property("SDL.app.metadata.version"), std::nullopt);
    EXPECT_FALSE(set_app_metadata_property(nullptr, "x"));
    // The refused call must leave nothing behind: only the name remains.
    EXPECT_EQ(app_metadata_properties(), (property_list{{"SDL.app.metadata.name", "Second"}}));
    EXPECT_TRUE(set_app_metadata_property("SDL.app.metadata.name", nullptr));
    EXPECT_EQ(SDL_GetHint(SDL_HINT_APP_NAME), nullptr);
    EXPECT_TRUE(app_metadata_properties().empty());
}

}  // namespace
}  // namespace tarvine::sdl
