/*
 * Keeps at most one device open and ties it to the stored choice. open_configured and select both
 * close what is open first, because open overwrites a handle without releasing it. select stores
 * what controller_name builds; open_configured takes that apart with parse_choice and walks SDL's
 * list for the same name, compared in the form joystick_name gives it.
 */
#include "game/input/controller.hpp"

#include <utf8.h>

#include <optional>
#include <utility>

#include "game/config/config.hpp"
#include "tarvine/core/number_text.hpp"
#include "tarvine/util/unicode.hpp"

namespace tarvine::corvel::input {

namespace {

constexpr std::size_t max_name_bytes = 28;

bool is_control(std::uint32_t code_point) {
    return code_point < 0x20 || (code_point >= 0x7F && code_point <= 0x9F);
}

// The searched name and the occurrence wanted: "Pad #2" is the second "Pad"; a value without a
// number after its last "#" (or too short around it) is a whole name, the first occurrence.
std::pair<std::string, std::int32_t> parse_choice(const std::string& choice) {
    // The last # is the one that counts, so a device name may hold one itself: "Pad #1 #2" is the
    // second "Pad #1". The character before it, a blank when controller_name wrote the value, is
    // cut off too.
    const std::size_t hash = choice.rfind('#');
    if (hash != std::string::npos && hash >= 2 && hash + 1 < choice.size()) {
        if (const auto n = parse_int32(std::string_view(choice).substr(hash + 1)))
            return {choice.substr(0, hash - 1), *n};
    }
    return {choice, 1};
}

}  // namespace

controller::controller(std::function<void()> on_close) : on_close_(std::move(on_close)) {}

void controller::close() {
    if (!is_open())
        return;
    if (joystick_)
        sdl::close_joystick(joystick_);
    if (gamepad_)
        sdl::close_gamepad(gamepad_);
    // Both handles are null before the callback runs, so it already finds is_open() false.
    joystick_ = nullptr;
    gamepad_ = nullptr;
    on_close_();
}

void controller::open(sdl::joystick_id id) {
    // A failed open leaves the handle null: the game runs on the keyboard.
    if (sdl::is_gamepad(id))
        gamepad_ = sdl::open_gamepad(id);
    else
        joystick_ = sdl::open_joystick(id);
}

void controller::open_configured(config_store& config) {
    close();
    const std::string choice = get_config_value(config.section("general"), "controller");
    if (choice == "keyboard")
        return;
    const std::vector<sdl::joystick_id> ids = sdl::get_joysticks();
    if (choice.empty()) {
        if (!ids.empty())
            open(ids.front());
        return;
    }
    auto [name, n] = parse_choice(choice);
    // The n-th match; the last one when there are fewer (or n is not positive).
    std::optional<sdl::joystick_id> match;
    for (const sdl::joystick_id id : ids) {
        if (joystick_name(id) != name)
            continue;
        // For "Pad #2" in the list Pad, Stick, Pad, the first Pad is kept and n drops to 1, then
        // the second replaces it and ends the search.
        match = id;
        if (n == 1)
            break;
        if (n > 1)
            --n;
    }
    if (match)
        open(*match);
}

void controller::select(int n, config_store& config) {
    close();
    const std::vector<sdl::joystick_id> ids = sdl::get_joysticks();
    config_section& general = config.section("general");
    if (n < 1 || n > static_cast<int>(ids.size())) {
        config.set_value(general, "controller", "keyboard");
        return;
    }
    const sdl::joystick_id id = ids[static_cast<std::size_t>(n - 1)];
    open(id);
    config.set_value(general, "controller", controller_name(id));
}

bool controller::is_open_joystick(sdl::joystick_id id) const {
    return joystick_ && sdl::get_joystick_id(joystick_) == id;
}

bool controller::is_open_gamepad(sdl::joystick_id id) const {
    return gamepad_ && sdl::get_gamepad_id(gamepad_) == id;
}

std::string controller::joystick_name(sdl::joystick_id id) {
    const std::string name = replace_invalid_utf8(sdl::get_joystick_name_for_id(id).value_or(""));
    if (name.empty())
        return "Joystick";
    std::string result;
    for (auto it = name.begin(); it != name.end();) {
        const auto start = it;
        // The unchecked decoder needs well-formed UTF-8, which replace_invalid_utf8 has provided.
        const bool control = is_control(utf8::unchecked::next(it));
        // A control character from 0x80 on takes two bytes in UTF-8 but counts as one, since a
        // single blank replaces it. With 27 bytes kept, a two-byte letter would make 29, so the
        // name ends at 27.
        const std::size_t length = control ? 1 : static_cast<std::size_t>(it - start);
        if (result.size() + length > max_name_bytes)
            break;
        if (control)
            result += ' ';
        else
            result.append(start, it);
    }
    return result;
}

std::string controller::controller_name(sdl::joystick_id id) {
    const std::string name = joystick_name(id);
    int count = 1;
    // Names are compared after the cut to 28 bytes, so devices that differ only beyond it are
    // numbered as one name.
    for (const sdl::joystick_id other : sdl::get_joysticks()) {
        if (other == id)
            break;
        if (joystick_name(other) == name)
            ++count;
    }
    return name + " #" + std::to_string(count);
}

}  // namespace tarvine::corvel::input
