#pragma once

// The script members "hp" and "mp" of whatever plays the heroine (her side-view self or her
// overland figure): they are the game's hit and magic points, not the object's.

#include <optional>

#include "game/script/value.hpp"
#include "tarvine/core/qstring.hpp"

namespace tarvine::corvel {

// The member's value, or nothing for a name other than "hp" and "mp".
std::optional<value> heroine_points_member(const qstring& name);
// Sets the member, never below 0; false for a name other than "hp" and "mp".
bool set_heroine_points_member(const qstring& name, const value& v);

}  // namespace tarvine::corvel
