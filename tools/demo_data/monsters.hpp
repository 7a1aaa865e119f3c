#pragma once

// The demo's monster: the warden of a lair off the yard. It talks first, asking the heroine to
// leave with a choice of answers; answered defiantly (or struck) it turns hostile, burns on touch
// and throws darts, shrugs off half of every physical blow but takes fire doubly; badly hurt it
// becomes a boss with a health bar and a wall of fire, and dying it leaves a body behind. Its
// tile set "warden", its file "monsters/warden.txt", its growl, the lair's tile map "demo_lair"
// and the room with the map code that brings the warden in, added to "areas/demo.txt"; and the
// heroine's shadow companion ("monsters/cre0704b.txt", tile set "shadow_companion").

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "game/gfx/tile_files.hpp"
#include "tools/demo_data/canvas.hpp"
#include "tools/demo_data/demo_area.hpp"
#include "tools/demo_data/files.hpp"
#include "tools/demo_data/running_game.hpp"
#include "tools/demo_data/slope_yard.hpp"

namespace tarvine::corvel::demo_data {

namespace monsters_detail {

using slope_yard_detail::yard_painter;

// The warden's looks: calm, hostile, and as a boss.
enum warden_tile : std::uint16_t { calm, hostile, enraged };

// A hooded figure, 24 pixels wide in a 32-pixel tile, facing right; its eyes show its mood.
inline canvas warden_picture(warden_tile mood) {
    const std::uint32_t robes[] = {rgb(70, 110, 80), rgb(120, 60, 50), rgb(90, 40, 120)};
    const std::uint32_t eyes[] = {rgb(230, 230, 180), rgb(255, 60, 40), rgb(255, 200, 40)};
    const std::uint32_t robe = robes[mood];
    canvas c(32, 32);
    c.fill_ellipse(8, 2, 16, 14, shade(robe, 120));  // the hood
    c.fill_rect(6, 10, 20, 22, robe);                // the robe
    c.fill_rect(6, 10, 3, 22, shade(robe, 80));      // its shadowed back
    c.fill_rect(14, 6, 9, 6, rgb(20, 16, 24));       // the face in the hood's shade
    c.fill_rect(17, 8, 2, 2, eyes[mood]);
    c.fill_rect(21, 8, 2, 2, eyes[mood]);
    c.fill_rect(22, 16, 6, 3, shade(robe, 150));  // an arm reaching forward
    if (mood == enraged)
        c.outline_rect(5, 1, 22, 31, rgb(255, 140, 40));
    return c;
}

inline void write_warden_tileset(const fs::path& data) {
    tileset_builder set(32, 32);
    for (const warden_tile mood : {calm, hostile, enraged})
        set.add_tile(mood, warden_picture(mood));
    set.write(data, "warden");
}

// Handlers: init, interact (the question), notify (the answer), damage (turning hostile, then
// boss), enter_state, update, draw (the health bar over its head) and death (the body).
inline const char* const warden_text = R"(# The warden of the demo's lair.
z 18
width 24
x_offset 12
speech_offset 0 -20
corpse corpses 0
resist physical
vulnerable fire
appearance warden 0 -4 0

on init:
    hp = 30
    speed = 1

# It greets the heroine once she comes near, or whenever she speaks to it.
on update:
    apply_gravity()
    if aux0 == 0 and abs(horiz_player_dist()) < 320:
        aux0 = 1
        self.speak("Who goes there? Leave my lair.", 0x80FF80, self, 1, "I go", "Make me")

on interact:
    if state == 0:
        self.speak("Who goes there? Leave my lair.", 0x80FF80, self, 1, "I go", "Make me")

# The answer to the question: 1, "Make me".
on notify:
    if event() == 1 and arg == 1:
        state = 2

on damage:
    if state == 0:
        state = 2
    elif state == 2 and not arg and hp < 10:
        state = 3

on death:
    play_sound("warden_growl")
    create_corpse(x, y, -1, dx, -4, "corpses", 0)

# Awake: facing the heroine, walking at her, burning on touch and throwing flaming darts.
state:
    touch_damage 3 fire
    on draw:
        draw_bar(0, -6, 24 * hp / 30, 2, 0xE04030)
    on update:
        apply_gravity()
        face_player()
        walk_without_falling()
        if frame % 64 == 0:
            launch_missile("FLAME_DART", 12, -6, 6, 0)
    state 2:
        appearance warden 1 -4 0
        on enter_state:
            play_sound("warden_growl")
    # Badly hurt: a boss, raising walls of fire while none burns.
    state 3:
        boss
        appearance warden 2 -4 0
        on enter_state:
            play_sound("warden_growl", 200)
            launch_fire_attack()
        on update:
            apply_gravity()
            face_player()
            if frame % 32 == 0:
                launch_missile("FLAME_DART", 12, -6, 8, 0)
            if frame % 96 == 0 and there_is_no_inferno():
                launch_fire_attack()
)";

// 20 × 15 cells: ground at row 13 between walls; the heroine comes in on the left (entry 1,
// map code 0x11) and the warden stands in the middle (map code 0x31).
constexpr std::uint8_t warden_code = 0x31;

inline tile_map_file lair_map() {
    using namespace slope_yard_detail;
    yard_painter m(20, 15);
    m.fill(0, 13, 20, 14, earth, top_face);
    m.fill(0, 14, 20, 15, earth, 0);
    m.fill(0, 0, 1, 13, block, all_sides);
    m.fill(19, 0, 20, 13, block, all_sides);
    // Two rows above the ground, where the heroine's feet land on it.
    m.at(2, 11).map_code = entry_code;
    m.at(10, 12).map_code = warden_code;
    return m.map();
}

inline const char* const lair_room_text = R"(
room lair:
    layer demo_lair primary
    music tunnels
    entry 1 right

# The lair's warden.
on map_code 0x31:
    create_monster_with_id(x, y, flag_id, "warden", 0)
    return 0
)";

// The heroine's shadow companion, which a game with "player_shadow" set brings along into every
// room: a small dark likeness of her with pale eyes, in two frames that it flickers between.
inline canvas shadow_picture(int frame) {
    const std::uint32_t body = with_opacity(rgb(30, 24, 48), frame == 0 ? 220 : 180);
    canvas c(32, 32);
    c.fill_ellipse(11, 8, 10, 10, body);
    c.fill_rect(10, 16, 12, 12, body);
    c.fill_rect(11, 28, 3, 4, body);
    c.fill_rect(18, 28, 3, 4, body);
    c.fill_rect(17, 11, 2, 2, rgb(200, 220, 255));
    c.fill_rect(20, 11, 2, 2, rgb(200, 220, 255));
    return c;
}

inline void write_shadow_tileset(const fs::path& data) {
    tileset_builder set(32, 32);
    std::vector<std::uint16_t> frames;
    for (int frame = 0; frame < 2; ++frame) {
        const std::uint16_t image = set.add_image(shadow_picture(frame));
        for (int repeat = 0; repeat < 8; ++repeat)
            frames.push_back(image);
    }
    set.add_tile(0, frames);
    set.write(data, "shadow_companion");
}

// It fights on her side and nothing hurts it; it keeps within two cells of her, walking as fast
// as she does where the ground holds and waiting where it does not.
inline const char* const shadow_text = R"(# The heroine's shadow companion.
z 14
width 16
height 24
x_offset 8
y_offset 8
alignment 1
immune all
always_active
no_blood
appearance shadow_companion 0 -10 -8
corpse shadow_companion 0

# Its strength is the value of "player_shadow" it came with.
on init:
    hp = arg
    speed = 16

on update:
    apply_gravity()
    face_player()
    if abs(horiz_player_dist()) > 64:
        walk_without_falling()
)";

inline void write_monsters(const fs::path& data) {
    write_shadow_tileset(data);
    write_file(data / "monsters" / "cre0704b.txt", shadow_text);
    write_warden_tileset(data);
    write_file(data / "monsters" / "warden.txt", warden_text);
    demo_area_detail::write_map(data, "demo_lair", lair_map());
    demo_area_detail::append_room(data, lair_room_text);
}

// A low, rough growl falling away.
inline std::vector<std::pair<std::string, running_game_detail::samples>> monster_sounds() {
    return {{"warden_growl", running_game_detail::sweep(600, 110, 70, 0.55, 0.15, 12000)}};
}

}  // namespace monsters_detail

using monsters_detail::monster_sounds;
using monsters_detail::write_monsters;

}  // namespace tarvine::corvel::demo_data
