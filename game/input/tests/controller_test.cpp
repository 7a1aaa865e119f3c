/*
 * Tests how a chosen controller becomes a stored text of the form "name #number", and how that
 * text finds the pad again. The fixture plugs in virtual pads, and a game_input on a scratch store
 * then selects by list number or opens by the stored text. Selecting writes the choice; opening
 * must leave the file as it was. List number 1 is pad index 0, because 0 chooses the keyboard.
 */
#include "game/input/controller.hpp"

#include <gtest/gtest.h>
#include <utf8.h>

#include <climits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/config/config.hpp"
#include "game/config/tests/scratch_config.hpp"
#include "game/input/game_input.hpp"
#include "tarvine/libs/sdl/sdl_system.hpp"
#include "tarvine/libs/sdl/sdl_virtual_joystick.hpp"

namespace tarvine::corvel::input {
namespace {

using sdl::virtual_joystick;
using pad_kind = virtual_joystick::kind;

class Controller : public ::testing::Test {
protected:
    void attach(pad_kind kind, const std::string& name) {
        pads_.push_back(std::make_unique<virtual_joystick>(kind, name));
    }
    // The index is the order of attaching and is not checked, so the pad has to be attached first.
    sdl::joystick_id id(int index) const { return pads_[static_cast<std::size_t>(index)]->id(); }
    // Whether the controller that `input` opened is pad `index` (-1: none open).
    void expect_open(const game_input& input, int index) const {
        if (index < 0) {
            EXPECT_FALSE(input.pad().is_open());
            return;
        }
        // A pad opens either as a gamepad or as a plain joystick, and callers pass just the index,
        // so both ways count.
        EXPECT_TRUE(input.pad().is_open_gamepad(id(index)) ||
                    input.pad().is_open_joystick(id(index)));
    }

    // Declared before pads_, so SDL is up before a pad is attached and shuts down after the pads
    // are destroyed.
    sdl_system sdl_{sdl_init_gamepad};
    std::vector<std::unique_ptr<virtual_joystick>> pads_;
};

TEST_F(Controller, NamesOutsideInputOpenTheSamePadAfterAReload) {
    // Makes 40 bytes: 27 of x, one two-byte character and 11 of y. The stored name must end before
    // the two-byte character, not inside it, or the file would no longer be valid UTF-8.
    const std::string long_name = std::string(27, 'x') + "\xC3\xA9" + std::string(11, 'y');
    // Control characters turn into spaces, since a newline in a name would otherwise start a
    // section or key of its own in the file; U+0085 counts as one too. An ill-formed byte becomes
    // U+FFFD, and an empty name becomes "Joystick". The number counts pads of the same name, not
    // list places: a pad named "Pad #2" in place 2 is stored as "Pad #2 #1".
    const struct {
        std::vector<std::string> names;
        pad_kind kind;
        int n;  // the list number chosen
        std::string stored;
    } cases[] = {
        {{"Pad\n[keyboard]\njump=120"}, pad_kind::gamepad, 1, "Pad [keyboard] jump=120 #1"},
        {{"[joystick]"}, pad_kind::joystick, 1, "[joystick] #1"},
        {{"Pad\r"}, pad_kind::gamepad, 1, "Pad  #1"},
        {{long_name}, pad_kind::gamepad, 1, std::string(27, 'x') + " #1"},
        {{"Pad", "Pad"}, pad_kind::gamepad, 1, "Pad #1"},
        {{"Pad", "Pad"}, pad_kind::gamepad, 2, "Pad #2"},
        {{"Bad\xFF\xC2\x85"}, pad_kind::gamepad, 1, "Bad\xEF\xBF\xBD  #1"},
        {{""}, pad_kind::joystick, 1, "Joystick #1"},
        {{"#"}, pad_kind::gamepad, 1, "# #1"},
        {{"Other", "Pad #2"}, pad_kind::gamepad, 2, "Pad #2 #1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        // Pads of the previous row would take the first list numbers if they stayed attached.
        pads_.clear();
        for (const auto& name : c.names)
            attach(c.kind, name);
        testing::scratch_config config;
        {
            const auto store = config.store();
            game_input input(*store);
            input.select_controller(c.n);
            expect_open(input, c.n - 1);
            input.close_controller();
        }
        const std::string file = "[general]\ncontroller=" + c.stored + "\n\n";
        EXPECT_EQ(config.on_disk(), file);
        EXPECT_TRUE(utf8::is_valid(file.begin(), file.end()));
        {
            // A new store and input know the choice from the file alone, as after a restart.
            const auto store = config.store();
            game_input input(*store);
            input.open_controller();
            expect_open(input, c.n - 1);
            input.close_controller();
        }
        EXPECT_EQ(config.on_disk(), file);
    }
}

TEST_F(Controller, OpeningTheStoredChoice) {
    attach(pad_kind::gamepad, "Pad");
    attach(pad_kind::gamepad, "Pad");
    attach(pad_kind::joystick, "Other");
    // No choice and an empty one both open the first pad, as does a bare "Pad". A number that
    // matches no pad of that name, such as 3, 0 or the int minimum, opens the last one, index 1.
    // Where the text after the # is not wholly a number, or the name is not an exact match,
    // nothing opens.
    const struct {
        std::optional<std::string> choice;
        int opened;
    } cases[] = {
        {std::nullopt, 0}, {"", 0},         {"keyboard", -1}, {"Pad #1", 0},
        {"Pad #2", 1},     {"Pad #3", 1},   {"Pad #0", 1},    {"Pad #-2147483648", 1},
        {"Pad #+2", 1},    {"Pad", 0},      {"Pad #x", -1},   {"Other #1", 2},
        {"#1", -1},        {"P#1", -1},     {"Pad #", -1},    {"Pad#2", -1},
        {"Gone #1", -1},   {"Pad #2 ", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.choice.value_or("(none)"));
        testing::scratch_config config;
        const std::string file = c.choice ? "[general]\ncontroller=" + *c.choice + "\n\n" : "";
        config.put(file);
        {
            const auto store = config.store();
            game_input input(*store);
            input.open_controller();
            expect_open(input, c.opened);
            input.close_controller();
        }
        // Nothing stored: a controller that is not there is looked for again next time.
        EXPECT_EQ(config.on_disk(), file);
    }
}

TEST_F(Controller, SelectingByListNumber) {
    attach(pad_kind::gamepad, "Pad");
    attach(pad_kind::gamepad, "Pad");
    attach(pad_kind::joystick, "Other");
    // With three pads attached, 1 to 3 choose a pad; 0, 4, -1 and both int limits choose the
    // keyboard.
    const struct {
        int n;
        const char* stored;
        int opened;
    } cases[] = {
        {0, "keyboard", -1},       {4, "keyboard", -1},       {-1, "keyboard", -1},
        {INT_MIN, "keyboard", -1}, {INT_MAX, "keyboard", -1}, {1, "Pad #1", 0},
        {2, "Pad #2", 1},          {3, "Other #1", 2},
    };
    testing::scratch_config config;
    const auto store = config.store();
    game_input input(*store);
    // One input serves the whole table, so the last rows also replace a pad that is already open.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        input.select_controller(c.n);
        expect_open(input, c.opened);
        EXPECT_EQ(get_config_value(store->section("general"), "controller"), c.stored);
    }
    input.close_controller();
}

TEST_F(Controller, AGoneJoystickHasTheNameOfANamelessOne) {
    attach(pad_kind::gamepad, "Pad");
    // Read while the pad still exists, because id() goes through pads_, which is emptied next.
    const sdl::joystick_id gone = id(0);
    pads_.clear();
    EXPECT_EQ(controller::joystick_name(gone), "Joystick");
    EXPECT_EQ(controller::controller_name(gone), "Joystick #1");
}

}  // namespace
}  // namespace tarvine::corvel::input
