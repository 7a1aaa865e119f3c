#pragma once

// The shop's side of the demo game: the storeroom behind the shop, where a pile of gold coins
// drops from a high shelf when it first comes into view (once: its level flag keeps it from
// coming back), and the chime of an item picked up. The shop room itself opens its sell and buy
// menus from its entry script (demo_area.hpp).

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/demo_data/demo_area.hpp"
#include "tools/demo_data/running_game.hpp"

namespace tarvine::corvel::demo_data {

namespace shop_detail {

using namespace demo_area_detail;

// The area's handler for it makes the coins (demo_area.hpp).
constexpr std::uint8_t gold_code = 0x30;

// 20 × 15 cells: planks underfoot, barrels by the far wall, the coins' cell high up in the
// middle, so that they fall and bounce before they lie still.
inline tile_map_file storeroom_map() {
    map_painter m(20, 15);
    m.fill(0, 0, 20, 13, cellar_back);
    m.fill(0, 13, 20, 15, planks, 0, true);
    m.fill(0, 0, 1, 13, stone, 0, true);
    m.fill(19, 0, 20, 13, stone, 0, true);
    for (const int x : {16, 17})
        m.fill(x, 12, x + 1, 13, barrel, 1);
    m.fill(9, 4, 12, 5, shelf, 1);
    m.code(2, 11, door_code + 0);
    m.code(10, 6, gold_code);
    return m.map();
}

}  // namespace shop_detail

// Each sound by the name the game plays it under: a bell struck twice, rising.
inline std::vector<std::pair<std::string, running_game_detail::samples>> shop_sounds() {
    using running_game_detail::sweep;
    using running_game_detail::then;
    return {{"chimehi",
             then(sweep(70, 1568, 1568, 0, 0.05, 9000), sweep(220, 2093, 2093, 0, 0.03, 9000))}};
}

inline void write_storeroom(const fs::path& data) {
    shop_detail::write_map(data, "demo_storeroom", shop_detail::storeroom_map());
}

}  // namespace tarvine::corvel::demo_data
