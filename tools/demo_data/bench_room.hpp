#pragma once

// A crowded room of the demo area for the game's benchmarks: "bench_hall", one screen of the
// yard's tiles (20 × 15 cells) with a floor, walls and two ledges, and the small monster
// "crawler" that paces whatever it stands on. The benchmark fills the room with crawlers,
// missiles and particles itself; the room brings in nothing of its own.

#include <cstdint>
#include <filesystem>

#include "game/gfx/tile_files.hpp"
#include "tools/demo_data/demo_area.hpp"
#include "tools/demo_data/files.hpp"
#include "tools/demo_data/slope_yard.hpp"

namespace tarvine::corvel::demo_data {

namespace bench_room_detail {

using slope_yard_detail::yard_painter;

// The floor at row 13 between walls, a ledge on each side at row 9; the heroine comes in at the
// left (entry 1, two rows above the floor).
inline tile_map_file bench_hall_map() {
    using namespace slope_yard_detail;
    yard_painter m(20, 15);
    m.fill(0, 13, 20, 14, grass, top_face);
    m.fill(0, 14, 20, 15, earth, 0);
    m.fill(0, 0, 1, 13, block, all_sides);
    m.fill(19, 0, 20, 13, block, all_sides);
    m.fill(3, 9, 8, 10, block, all_sides);
    m.fill(12, 9, 17, 10, block, all_sides);
    m.at(2, 11).map_code = entry_code;
    return m.map();
}

inline const char* const bench_hall_room_text = R"(
room bench_hall:
    layer demo_bench_hall primary
    music tunnels
    entry 1 right
)";

// Harmless: it walks to the end of its ground, turns and walks back.
inline const char* const crawler_text = R"(# A pacing monster for crowded rooms, on the side of
# the benchmark's missiles, which fly through it.
z 18
alignment 2
width 24
x_offset 12
corpse corpses 0
appearance warden 0 -4 0

on init:
    hp = 10
    speed = 1

on update:
    apply_gravity()
    if walk_without_falling() == 0:
        reverse_direction()
)";

inline void write_bench_room(const fs::path& data) {
    write_file(data / "monsters" / "crawler.txt", crawler_text);
    demo_area_detail::write_map(data, "demo_bench_hall", bench_hall_map());
    demo_area_detail::append_room(data, bench_hall_room_text);
}

}  // namespace bench_room_detail

using bench_room_detail::write_bench_room;

}  // namespace tarvine::corvel::demo_data
