/*
 * Checks two levels of joystick handling: the functions in sdl that list and open devices by
 * instance id, and the use-counted list that get_joystick reads by position. The fixture starts
 * the joystick subsystem and attaches two virtual devices, then removes them before it stops the
 * subsystem. Devices already on the machine may be in the list as well.
 */
#include "tarvine/app/platform.hpp"
#include "tarvine/libs/sdl/sdl_platform.hpp"

#include <SDL.h>

#include <gtest/gtest.h>

namespace tarvine {
namespace {

// Two virtual joysticks under the joystick subsystem: the list opens whatever is connected, so
// the tests compare against SDL's own count.
class JoystickListTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
        for (int i = 0; i < 2; ++i) {
            const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 4, 0);
            ASSERT_GE(index, 0) << SDL_GetError();
            // The id is kept because the index is not stable: once device 0 goes, device 1 becomes
            // 0. TearDown therefore searches for each id afresh.
            virtual_ids_.push_back(SDL_JoystickGetDeviceInstanceID(index));
        }
    }
    void TearDown() override {
        for (const auto id : virtual_ids_)
            for (int index = 0; index < SDL_NumJoysticks(); ++index)
                if (SDL_JoystickGetDeviceInstanceID(index) == id)
                    SDL_JoystickDetachVirtual(index);
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }

    std::vector<SDL_JoystickID> virtual_ids_;
};

TEST_F(JoystickListTest, LayerEnumeratesByInstanceId) {
    const auto ids = sdl::get_joysticks();
    ASSERT_EQ(ids.size(), static_cast<std::size_t>(SDL_NumJoysticks()));
    for (const auto id : virtual_ids_) {
        SDL_Joystick* joystick = sdl::open_joystick(id);
        ASSERT_NE(joystick, nullptr);
        EXPECT_EQ(SDL_JoystickInstanceID(joystick), id);
        EXPECT_EQ(SDL_JoystickNumButtons(joystick), 4);
        sdl::close_joystick(joystick);
    }
    // SDL gives out no negative instance ids, so this one cannot match a device.
    EXPECT_EQ(sdl::open_joystick(-5), nullptr);
}

TEST_F(JoystickListTest, UsesAreCountedAndTheLastCloseCloses) {
    const int count = SDL_NumJoysticks();
    ASSERT_GE(count, 2);
    // Devices are connected, but nothing is listed until open_joysticks has run.
    EXPECT_EQ(get_joystick(0), nullptr);

    open_joysticks();
    EXPECT_EQ(SDL_JoystickEventState(SDL_QUERY), SDL_ENABLE);
    for (int i = 0; i < count; ++i)
        EXPECT_NE(get_joystick(i), nullptr) << i;
    EXPECT_EQ(get_joystick(-1), nullptr);
    EXPECT_EQ(get_joystick(count), nullptr);
    const SDL_JoystickID first = SDL_JoystickInstanceID(get_joystick(0));

    open_joysticks();  // counted only
    // The third use. The two closes that follow leave 3 - 2 = 1, so the joysticks must still be
    // open.
    retain_joysticks();
    close_joysticks();
    close_joysticks();
    EXPECT_NE(get_joystick(0), nullptr);
    // SDL finds a joystick by instance id only while it is open, so this tests the handle itself
    // and not just the list.
    EXPECT_NE(SDL_JoystickFromInstanceID(first), nullptr);

    close_joysticks();
    EXPECT_EQ(get_joystick(0), nullptr);
    // SDL counts the opens of each device too, so a null here also shows that the second
    // open_joysticks took no extra handle.
    EXPECT_EQ(SDL_JoystickFromInstanceID(first), nullptr);
    // Events stay on after the list is closed.
    EXPECT_EQ(SDL_JoystickEventState(SDL_QUERY), SDL_ENABLE);
}

}  // namespace
}  // namespace tarvine
