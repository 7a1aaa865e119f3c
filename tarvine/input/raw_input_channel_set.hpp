#pragma once

// The raw input channels bound to one control (a key, a mouse button and a joystick direction,
// say), without duplicates and in channel order. The control is held as strongly as its
// strongest channel. The set has a one-line text form that reads back as the same set.

#include <cstdint>
#include <iosfwd>
#include <string>

#include <boost/container/flat_set.hpp>

#include "tarvine/input/raw_input_channel.hpp"

namespace tarvine {

class raw_input_channel_set {
public:
    using container = boost::container::flat_set<raw_input_channel>;

    raw_input_channel_set() = default;
    explicit raw_input_channel_set(const raw_input_channel& channel) { add(channel); }

    bool contains(const raw_input_channel& channel) const { return channels_.contains(channel); }
    void add(const raw_input_channel& channel) { channels_.insert(channel); }
    void add(const raw_input_channel_set& other);
    void remove(const raw_input_channel& channel) { channels_.erase(channel); }
    void remove(const raw_input_channel_set& other);

    const container& channels() const { return channels_; }
    bool operator==(const raw_input_channel_set&) const = default;

    // The largest value of the channels, at least 0.
    std::int32_t value() const;

    bool contains_key(std::int32_t key) const;
    void add_key(std::int32_t key);
    void add_raw_key(std::int32_t scancode);
    bool contains_mouse_button(std::int32_t button) const;
    void add_mouse_button(std::int32_t button);
    void remove_mouse_button(std::int32_t button);
    bool contains_joystick_button(std::int32_t device, std::int32_t button) const;
    void add_joystick_button(std::int32_t device, std::int32_t button);
    void remove_joystick_button(std::int32_t device, std::int32_t button);
    // The direction is kept as its low byte, 0 to 255.
    void add_hat(std::int32_t device, std::int32_t hat, std::int32_t direction);
    void remove_hat(std::int32_t device, std::int32_t hat, std::int32_t direction);
    // The single directions (1, 2, 4, 8) of the hat that the set holds, as a mask.
    std::int32_t hat_directions(std::int32_t device, std::int32_t hat) const;
    // True when the set holds one of the single directions of the mask.
    bool has_hat_direction(std::int32_t device, std::int32_t hat, std::int32_t mask) const;
    // +1 or -1 when the set holds that half of the axis alone, else 0.
    std::int32_t axis_direction(std::int32_t device, std::int32_t axis) const;
    // Binds the axis to the half +1 or -1; any other direction leaves it unbound.
    void set_axis_direction(std::int32_t device, std::int32_t axis, std::int32_t direction);
    void remove_axis(std::int32_t device, std::int32_t axis);

    // The channels' configuration texts joined by blanks; blanks and backslashes inside them are
    // escaped with a backslash.
    std::string to_string() const;
    // The set the text form describes: each item (unescaped) read as a channel, a rejected one
    // logging its error and adding none. An empty item adds none, except after a final blank.
    static raw_input_channel_set from_string(const std::string& text);

private:
    container channels_;
};

std::ostream& operator<<(std::ostream& out, const raw_input_channel_set& set);

}  // namespace tarvine
