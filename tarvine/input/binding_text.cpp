#include "tarvine/input/binding_text.hpp"

#include <boost/spirit/home/x3.hpp>

#include "tarvine/core/format.hpp"
#include "tarvine/core/number_text.hpp"
#include "tarvine/input/key_names.hpp"
#include "tarvine/input/raw_input_channel.hpp"
#include "tarvine/libs/sdl/sdl_gamepad.hpp"
#include "tarvine/libs/sdl/sdl_keyboard.hpp"

namespace tarvine {

const char* hat_direction_name(std::int32_t direction, bool arrows) {
    switch (direction) {
        case 0:
            return "centered";
        case 1:
            return arrows ? "\u2191" : "up";
        case 2:
            return arrows ? "\u2192" : "right";
        case 3:
            return arrows ? "\u2197" : "right up";
        case 4:
            return arrows ? "\u2193" : "down";
        case 6:
            return arrows ? "\u2198" : "right down";
        case 8:
            return arrows ? "\u2190" : "left";
        case 9:
            return arrows ? "\u2196" : "left up";
        case 12:
            return arrows ? "\u2199" : "left down";
        default:
            return arrows ? "?" : "undefined";
    }
}

namespace binding_detail {

namespace {

namespace x3 = boost::spirit::x3;

// A stepped or whole joystick axis; the raw input channel's own types.
constexpr std::int32_t type_joystick_stepped_axis = 9;
constexpr std::int32_t type_joystick_axis = 11;

const char* direction_sign(std::int32_t extra) {
    return extra == 1 ? "+" : "-";
}

// SDL's name of the button; its number where SDL names none, so that the text still says
// which button it is and reads back.
std::string gamepad_button_text(std::int32_t button) {
    std::string name = sdl::get_gamepad_string_for_button(button);
    return name.empty() ? std::to_string(button) : name;
}

std::string mouse_button_name(std::int32_t button) {
    switch (button) {
        case 1:
            return "left mouse";
        case 2:
            return "middle mouse";
        case 3:
            return "right mouse";
        default:
            return format_string("mouse button %s", button);
    }
}

// An optional sign and decimal digits whose value fits 32 bits; a longer number fails.
const x3::int_parser<std::int32_t> int32_;

// Semantic actions that store the parsed number, or a constant, into a field.
auto store(std::int32_t& field) {
    return [&field](auto& context) { field = x3::_attr(context); };
}
auto set(std::int32_t& field, std::int32_t value) {
    return [&field, value](auto&) { field = value; };
}

// True when the whole text matches the parser.
template <typename Parser>
bool parse_whole(const std::string& text, const Parser& parser) {
    auto first = text.begin();
    return x3::parse(first, text.end(), parser) && first == text.end();
}

// The joystick form; none unless it reaches the end of the text.
std::optional<binding_fields> parse_joystick(const std::string& text, binding_kind kind) {
    binding_fields b;
    const auto sign = x3::lit('+')[set(b.extra, 1)] | x3::lit('-')[set(b.extra, -1)];
    const auto hat = (x3::lit('h') >> int32_[store(b.code)] >> '.' >>
                      int32_[store(b.extra)])[set(b.type, type_joystick_hat)];
    const auto button = (x3::lit('b') >> int32_[store(b.code)])[set(b.type, type_joystick_button)];
    const auto head = x3::lit("joy") >> int32_[store(b.device)] >> '.';
    bool ok = false;
    if (kind == binding_kind::raw_input_channel) {
        // A stepped axis without a sign reads as the positive direction, the one its value
        // measures; the text written for it then names that direction.
        const auto axis = x3::lit('a') >> int32_[store(b.code)][set(b.type, type_joystick_axis)] >>
                          -sign[set(b.type, type_joystick_half_axis)] >>
                          -x3::lit('s')[([&b](auto&) {
                              b.type = type_joystick_stepped_axis;
                              if (b.extra == 0)
                                  b.extra = 1;
                          })];
        ok = parse_whole(text, head >> (axis | hat | button));
    } else {
        // Without a sign the axis reads as a record of type none.
        const auto axis =
            x3::lit('a') >> int32_[store(b.code)] >> -sign[set(b.type, type_joystick_half_axis)];
        ok = parse_whole(text, head >> (axis | hat | button));
    }
    if (!ok)
        return std::nullopt;
    return b;
}

// The button of a gamepad-button text: SDL's name of it or a number.
std::optional<std::int32_t> gamepad_button_from_text(const std::string& text) {
    if (const auto number = parse_int32(text))
        return number;
    const int button = sdl::get_gamepad_button_from_string(text);
    if (button < 0)
        return std::nullopt;
    return button;
}

// The gamepad forms: "controller<n>.b.<button>" of the raw input channel; "gamepad<n>.b.<button>"
// and "gamepad<n>.a.<axis>" with an optional sign of the SDL button.
std::optional<binding_fields> parse_gamepad(const std::string& text, binding_kind kind) {
    binding_fields b;
    const bool raw = kind == binding_kind::raw_input_channel;
    const auto head = x3::lit(raw ? "controller" : "gamepad") >> int32_[store(b.device)] >> '.';
    auto first = text.begin();
    if (!x3::parse(first, text.end(), head))
        return std::nullopt;
    const std::string rest(first, text.end());
    if (!raw) {
        const auto sign = x3::lit('+')[set(b.extra, 1)] | x3::lit('-')[set(b.extra, -1)];
        const auto axis =
            x3::lit("a.") >> int32_[store(b.code)] >> -sign[set(b.type, type_gamepad_half_axis)];
        if (parse_whole(rest, axis))
            return b;
    }
    if (rest.rfind("b.", 0) != 0)
        return std::nullopt;
    const auto button = gamepad_button_from_text(rest.substr(2));
    if (!button)
        return std::nullopt;
    b.type = type_gamepad_button;
    b.code = *button;
    return b;
}

std::optional<binding_fields> parse_mouse(const std::string& text) {
    binding_fields b;
    if (!parse_whole(text, x3::lit("mouse.b") >> int32_[store(b.code)]))
        return std::nullopt;
    b.type = type_mouse_button;
    return b;
}

bool starts_with(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

// The raw-key form: a name the key-name table knows, other than that of scancode 0.
std::optional<binding_fields> parse_raw_key(const std::string& text) {
    constexpr std::size_t prefix = sizeof "raw_key." - 1;
    if (!starts_with(text, "raw_key."))
        return std::nullopt;
    const std::int32_t scancode = scancode_from_name(to_qstring(text.substr(prefix)));
    if (scancode == 0)
        return std::nullopt;
    return binding_fields{type_raw_key, 0, scancode, 0};
}

// The key form. SDL reads many texts as a key whose name it then writes otherwise, or not at
// all (an invalid code point), or as bytes that are not UTF-8; only a key whose name reads back
// to it is taken, so that what is read can be written and read again.
std::optional<binding_fields> parse_key(const std::string& text) {
    constexpr std::size_t prefix = sizeof "key." - 1;
    const std::string name = starts_with(text, "key.") ? text.substr(prefix) : text;
    const std::int32_t key = sdl::get_key_from_name(name);
    if (key == 0)
        return std::nullopt;
    const std::string written = sdl::get_key_name(key);
    if (written.empty() || sdl::get_key_from_name(written) != key)
        return std::nullopt;
    return binding_fields{type_key, 0, key, 0};
}

}  // namespace

std::string config_name(const binding_fields& b, binding_kind kind) {
    const bool raw = kind == binding_kind::raw_input_channel;
    switch (b.type) {
        case type_key:
            return "key." + sdl::get_key_name(b.code);
        case type_raw_key:
            return "raw_key." + scancode_name(b.code).str();
        case type_mouse_button:
            return format_string("mouse.b%s", b.code);
        case type_joystick_button:
            return format_string("joy%s.b%s", b.device, b.code);
        case type_joystick_hat:
            return format_string("joy%s.h%s.%s", b.device, b.code, b.extra);
        case type_joystick_half_axis:
            return format_string("joy%s.a%s%s", b.device, b.code, direction_sign(b.extra));
        case type_gamepad_button:
            return format_string(raw ? "controller%s.b.%s" : "gamepad%s.b.%s", b.device,
                                 gamepad_button_text(b.code));
        case type_gamepad_half_axis:
            if (raw)
                return std::string();
            return format_string("gamepad%s.a.%s%s", b.device, b.code, direction_sign(b.extra));
        case type_joystick_stepped_axis:
            if (!raw)
                return std::string();
            return format_string("joy%s.a%s%ss", b.device, b.code, direction_sign(b.extra));
        case type_joystick_axis:
            if (!raw)
                return std::string();
            return format_string("joy%s.a%s", b.device, b.code);
        default:
            return std::string();
    }
}

std::string display_name(const binding_fields& b, bool arrows, binding_kind kind) {
    const bool raw = kind == binding_kind::raw_input_channel;
    const auto half = [&b] { return b.extra == 1 ? "postive" : "negative"; };
    switch (b.type) {
        case type_key:
            return sdl::get_key_name(b.code);
        case type_raw_key:
            return sdl::get_key_name(sdl::get_key_from_scancode(b.code));
        case type_mouse_button:
            return mouse_button_name(b.code);
        case type_joystick_button:
            return format_string("joystick %s button %s", b.device, b.code);
        case type_joystick_hat:
            return format_string("joystick %s hat %s %s", b.device, b.code,
                                 hat_direction_name(b.extra, arrows));
        case type_joystick_half_axis:
            return format_string("joystick %s axis %s %s", b.device, b.code, half());
        case type_gamepad_button:
            return format_string(raw ? "controller %s %s" : "gamepad %s %s", b.device,
                                 gamepad_button_text(b.code));
        case type_joystick_stepped_axis:
            if (!raw)
                return std::string();
            return format_string("joystick %s axis %s %s (stepped)", b.device, b.code, half());
        case type_joystick_axis:
            if (!raw)
                return std::string();
            return format_string("joystick %s axis %s", b.device, b.code);
        default:
            return std::string();
    }
}

std::optional<binding_fields> parse_binding(const std::string& text, binding_kind kind) {
    if (text.empty())
        return binding_fields{};
    if (auto b = parse_joystick(text, kind))
        return b;
    if (auto b = parse_gamepad(text, kind))
        return b;
    if (auto b = parse_mouse(text))
        return b;
    if (auto b = parse_raw_key(text))
        return b;
    return parse_key(text);
}

}  // namespace binding_detail
}  // namespace tarvine
