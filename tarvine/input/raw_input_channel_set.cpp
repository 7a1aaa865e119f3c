/*
 * Keeps the inputs bound to one control in a sorted set and answers questions about them by exact
 * lookup. The helpers for keys, buttons, hats and axes build a complete channel record and pass it
 * to the general add, remove or contains, so a record is found only if all four fields match. Hat
 * and axis queries combine several such lookups into a mask or a sign. The text form joins the
 * channels' own texts with blanks, and reading it splits at unescaped blanks and parses each
 * piece.
 */
#include "tarvine/input/raw_input_channel_set.hpp"

#include <algorithm>
#include <ostream>

namespace tarvine {

namespace {

using channel = raw_input_channel;

constexpr std::int32_t hat_single_directions[] = {1, 2, 4, 8};

// Adding, removing and looking up hats all go through this mask, so they agree on the stored
// number: 257 is kept as 1, and -1 as 255.
channel hat_channel(std::int32_t device, std::int32_t hat, std::int32_t direction) {
    return channel(channel::joystick_hat, device, hat, direction & 0xFF);
}

channel half_axis(std::int32_t device, std::int32_t axis, std::int32_t direction) {
    return channel(channel::joystick_half_axis, device, axis, direction);
}

}  // namespace

void raw_input_channel_set::add(const raw_input_channel_set& other) {
    channels_.insert(other.channels_.begin(), other.channels_.end());
}

void raw_input_channel_set::remove(const raw_input_channel_set& other) {
    for (const auto& c : other.channels_)
        channels_.erase(c);
}

std::int32_t raw_input_channel_set::value() const {
    // Starting at 0 makes an empty set read 0 and hides negative positions: a whole axis at -20000
    // beside a held key gives 1.
    std::int32_t result = 0;
    for (const auto& c : channels_)
        result = std::max(result, c.value());
    return result;
}

bool raw_input_channel_set::contains_key(std::int32_t key) const {
    // Device and extra are 0 here as in add_key; a key record with another device number would not
    // be found.
    return contains(channel(channel::key, 0, key, 0));
}

void raw_input_channel_set::add_key(std::int32_t key) {
    add(channel(channel::key, 0, key, 0));
}

void raw_input_channel_set::add_raw_key(std::int32_t scancode) {
    add(channel(channel::raw_key, 0, scancode, 0));
}

bool raw_input_channel_set::contains_mouse_button(std::int32_t button) const {
    return contains(channel(channel::mouse_button, 0, button, 0));
}

void raw_input_channel_set::add_mouse_button(std::int32_t button) {
    add(channel(channel::mouse_button, 0, button, 0));
}

void raw_input_channel_set::remove_mouse_button(std::int32_t button) {
    remove(channel(channel::mouse_button, 0, button, 0));
}

bool raw_input_channel_set::contains_joystick_button(std::int32_t device,
                                                     std::int32_t button) const {
    return contains(channel(channel::joystick_button, device, button, 0));
}

void raw_input_channel_set::add_joystick_button(std::int32_t device, std::int32_t button) {
    add(channel(channel::joystick_button, device, button, 0));
}

void raw_input_channel_set::remove_joystick_button(std::int32_t device, std::int32_t button) {
    remove(channel(channel::joystick_button, device, button, 0));
}

void raw_input_channel_set::add_hat(std::int32_t device, std::int32_t hat, std::int32_t direction) {
    add(hat_channel(device, hat, direction));
}

void raw_input_channel_set::remove_hat(std::int32_t device, std::int32_t hat,
                                       std::int32_t direction) {
    remove(hat_channel(device, hat, direction));
}

std::int32_t raw_input_channel_set::hat_directions(std::int32_t device, std::int32_t hat) const {
    std::int32_t mask = 0;
    // Looks up each single direction as its own record. With 1 and 2 added the mask is 3, but a
    // diagonal added as the one value 3 matches none of them and gives 0.
    for (const std::int32_t direction : hat_single_directions)
        if (contains(hat_channel(device, hat, direction)))
            mask |= direction;
    return mask;
}

bool raw_input_channel_set::has_hat_direction(std::int32_t device, std::int32_t hat,
                                              std::int32_t mask) const {
    // One shared bit is enough: held directions 3 against mask 6 leave 2, so the result is true.
    return (hat_directions(device, hat) & mask) != 0;
}

std::int32_t raw_input_channel_set::axis_direction(std::int32_t device, std::int32_t axis) const {
    // The lookups count as 1 or 0, so holding both halves gives 1 - 1 = 0, the same as holding
    // neither.
    return contains(half_axis(device, axis, 1)) - contains(half_axis(device, axis, -1));
}

void raw_input_channel_set::set_axis_direction(std::int32_t device, std::int32_t axis,
                                               std::int32_t direction) {
    // The old half must go first; otherwise switching from +1 to -1 would leave both in the set
    // and axis_direction would report 0.
    remove_axis(device, axis);
    if (direction == 1 || direction == -1)
        add(half_axis(device, axis, direction));
}

// Takes out the two half-axis records only; stepped and whole-axis channels on the same axis stay
// bound.
void raw_input_channel_set::remove_axis(std::int32_t device, std::int32_t axis) {
    remove(half_axis(device, axis, 1));
    remove(half_axis(device, axis, -1));
}

std::string raw_input_channel_set::to_string() const {
    std::string text;
    for (auto c = channels_.begin(); c != channels_.end(); ++c) {
        if (c != channels_.begin())
            text += ' ';
        for (const char ch : c->config_name()) {
            if (ch == ' ' || ch == '\\')
                text += '\\';
            text += ch;
        }
    }
    return text;
}

raw_input_channel_set raw_input_channel_set::from_string(const std::string& text) {
    raw_input_channel_set set;
    std::string item;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        // Takes the next character as it is, so an escaped blank joins the item instead of ending
        // it.
        if (ch == '\\') {
            // A final backslash escapes nothing and is dropped.
            if (++i < text.size())
                item += text[i];
        } else if (ch == ' ') {
            // Runs for an empty item too, so a leading blank or two blanks in a row add a none
            // channel.
            set.add(channel::parse(item));
            item.clear();
        } else {
            item += ch;
        }
    }
    // The last item has no blank after it and is added here; the test keeps empty text, or a final
    // blank, from adding none.
    if (!item.empty())
        set.add(channel::parse(item));
    return set;
}

std::ostream& operator<<(std::ostream& out, const raw_input_channel_set& set) {
    return out << set.to_string();
}

}  // namespace tarvine
