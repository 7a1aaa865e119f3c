#pragma once

// What one kind of monster is, read from its file "monsters/NAME.txt": up to 16 numbered states,
// each with its sprites, box, flags, damage rules, music, side and script handlers. States are
// nested blocks, each starting as a copy of the block around it, so a file writes shared
// settings once; an unnumbered block is only a common base. Descriptions are read on first use
// and kept, unchanged, for the rest of the run.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "game/gfx/appearance.hpp"
#include "game/script/script_function.hpp"

namespace tarvine::corvel {

class Sound;

enum class monster_event : std::int32_t {
    update = 0,
    init = 1,
    death = 2,
    draw = 3,
    interact = 4,
    damage = 5,
    enter_state = 6,
    leave_state = 7,
    notify = 8,
};
inline constexpr std::size_t monster_event_count = 9;

// The flag bits of a state.
namespace monster_flag {
inline constexpr std::uint32_t solid = 0x001;
inline constexpr std::uint32_t ceiling_crawler = 0x002;
inline constexpr std::uint32_t ethereal = 0x004;
// Touch damage hits every touching entity of another side, not only the heroine.
inline constexpr std::uint32_t damage_all = 0x008;
// No gravity while frozen or dead.
inline constexpr std::uint32_t no_fall = 0x010;
// Frozen only on the ticks whose effect timer is odd.
inline constexpr std::uint32_t no_freeze = 0x020;
inline constexpr std::uint32_t no_leave = 0x040;
inline constexpr std::uint32_t no_chill = 0x080;
inline constexpr std::uint32_t no_blood = 0x100;
// The handlers decide how the monster dies; the creature's standard death is skipped.
inline constexpr std::uint32_t custom_death = 0x200;
inline constexpr std::uint32_t always_active = 0x400;
// A health bar is drawn over the screen.
inline constexpr std::uint32_t boss = 0x800;
}  // namespace monster_flag

struct monster_layer {
    corvel::appearance picture;
    // Pixels.
    std::int32_t x_offset = 0;
    std::int32_t y_offset = 0;
};

struct MonsterStateDesc {
    std::shared_ptr<const MonsterStateDesc> parent;  // null for the file's root block
    std::int32_t depth = 0;
    std::vector<monster_layer> layers;
    std::array<std::optional<script_function>, monster_event_count> handlers;
    std::uint32_t flags = 0;
    std::int32_t touch_damage = 0;
    std::int32_t touch_damage_type = 3;  // physical
    // Bit t: damage type t.
    std::uint32_t immune = 0;
    std::uint32_t resist = 0;
    std::uint32_t vulnerable = 0;
    // The box in pixels; its left edge lies x_offset left of the position, its top y_offset
    // above it.
    std::int32_t width = 32;
    std::int32_t height = 32;
    std::int32_t x_offset = 16;
    std::int32_t y_offset = 16;
    std::int32_t corner_cutoff = 0;
    std::int32_t corpse_x = 0;
    std::int32_t corpse_y = 0;
    // Where speech bubbles attach, relative to the position.
    std::int32_t speech_x = 0;
    std::int32_t speech_y = 0;
    boost::shared_ptr<Sound> music;
    std::int32_t alignment = 2;
    bool green_splatter = false;

    bool has(std::uint32_t flag) const noexcept { return (flags & flag) != 0; }
    const std::optional<script_function>& handler(monster_event e) const noexcept {
        return handlers[static_cast<std::size_t>(e)];
    }
};

using monster_state_ptr = std::shared_ptr<const MonsterStateDesc>;

struct MonsterDescription {
    static constexpr std::int32_t state_count = 16;
    // The state a monster dies into when the file defines it.
    static constexpr std::int32_t death_state = 15;

    bool has_death_state = false;
    // Facing left and facing right; kept for the data, no behaviour reads them.
    corvel::appearance corpse_left;
    corvel::appearance corpse_right;
    // Every entry set once read.
    std::array<monster_state_ptr, state_count> states;
    std::int32_t z = 16;
    std::string name;
};

// The description of `text` as the file of monster `name`; every error is logged and skipped.
MonsterDescription read_monster_description(const std::string& name, std::string_view text);

// The cached description, read from the archive on the first request; the reference stays valid
// until forget_monster_descriptions. A missing file raises the archive's error and caches
// nothing.
const MonsterDescription& load_monster_description(const std::string& name);
// Empties the cache, for monster files that changed while no monster lives: the next request
// reads the file again.
void forget_monster_descriptions();

// The event's number, or -1 after logging "Illegal event name: 'NAME'".
std::int32_t monster_event_number(std::string_view name);
// The event's name in the monster files.
std::string_view monster_event_name(monster_event e);

}  // namespace tarvine::corvel
