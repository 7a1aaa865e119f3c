#pragma once

// A menu line for one setting: its label, the value chosen and the value in effect, asked anew
// at every draw, in warning colours while the two disagree (a driver that fell back to another,
// say). Main thread only.

#include <cstdint>
#include <functional>
#include <string>

#include "game/ui/menu.hpp"

namespace tarvine::corvel {

// The item's colour (0xRRGGBBAA): the plain items' colours, or orange and pink while the values
// differ.
std::uint32_t config_item_color(bool enabled, bool values_differ, bool selected);

class config_menu_item final : public simple_menu_item {
public:
    // Empty functions raise std::bad_function_call when used.
    config_menu_item(std::string label, std::function<std::string()> value,
                     std::function<std::string()> actual_value, std::function<void()> on_select,
                     std::function<bool()> enabled_test);

    // The label at x, the chosen value at x + 224 and the one in effect at x + 368. An empty
    // value in effect never counts as a difference.
    void draw(int x, int y, int distance) const override;
    // The window keeps its size whatever the values, which may reach past it.
    int width() const override { return 512; }
    bool is_enabled() const override { return enabled_test_(); }

private:
    std::string label_;
    std::function<std::string()> value_;
    std::function<std::string()> actual_value_;
    std::function<bool()> enabled_test_;
};

}  // namespace tarvine::corvel
