// Entity movement against the primary map and the other objects, in calls per second: a 32 x 32
// box with cut corners going right over ground with slopes, among 0 to 256 other objects of the
// game, since every call makes one box query of the game's object list.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "game/gfx/tile_files.hpp"
#include "game/gfx/tile_map.hpp"
#include "game/gfx/tile_set.hpp"
#include "game/level/game_area.hpp"
#include "game/level/level.hpp"
#include "game/world/entities/entity.hpp"
#include "game/world/entities/game.hpp"

namespace {

using namespace tarvine::corvel;

class walker : public entity {
public:
    walker(std::int32_t x, std::int32_t y, std::int32_t cutoff)
        : entity(x, y, -1), cutoff_(cutoff) {}
    void draw_subpixel(const draw_context&, std::int32_t, std::int32_t) override {}
    std::int32_t corner_cutoff() const override { return cutoff_; }

private:
    std::int32_t cutoff_;
};

// 256 x 16 cells: ground at row 12, every eighth cell a step of "/" and "\" faces.
std::shared_ptr<const Level> sloping_level() {
    tileset_file set_file;
    set_file.tile_width = 32;
    set_file.tile_height = 32;
    set_file.pixels.assign(32 * 32, 0xff000000);
    set_file.tiles = {{0, {1}, 0}};
    tile_map_file map_file;
    map_file.tile_set = "plain";
    map_file.width = 256;
    map_file.height = 16;
    map_file.cells.resize(256 * 16);
    for (int x = 0; x < 256; ++x) {
        map_file.cells[static_cast<std::size_t>(12 * 256 + x)].collision = 0x01;
        if (x % 8 == 3)
            map_file.cells[static_cast<std::size_t>(11 * 256 + x)].collision = 0x10;
        if (x % 8 == 4)
            map_file.cells[static_cast<std::size_t>(11 * 256 + x)].collision = 0x20;
    }
    const auto map = std::make_shared<const TileMap>(
        map_file, std::make_shared<const TileSet>(set_file, "plain"), "ground", "ground");
    const game_area area("bench", "room hall:\n    layer ground primary\n", nullptr);
    return std::make_shared<const Level>(
        area.build(*area.room("hall"), [&](const std::string&) { return map; }));
}

// The game holds the level and `count` idle objects spread along the ground.
void set_up(std::int64_t count) {
    game& g = the_game();
    g.end_game();
    g.set_current_level(sloping_level());
    for (std::int64_t i = 0; i < count; ++i)
        g.add_object(new walker(static_cast<std::int32_t>(16 + i * 31 % 8000), 300, 0));
}

void free_distance(benchmark::State& state) {
    set_up(state.range(0));
    const boost::intrusive_ptr<walker> w = new walker(100, 384 - 16, 8);
    for (auto _ : state) {
        benchmark::DoNotOptimize(w->free_distance(2, 16));
        benchmark::DoNotOptimize(w->free_distance(3, 16));
    }
    state.SetItemsProcessed(2 * state.iterations());
    the_game().end_game();
}
BENCHMARK(free_distance)->Arg(0)->Arg(16)->Arg(256);

// A walk of 16 units a call, up and down the slopes and back at the far end.
void walk_without_falling(benchmark::State& state) {
    set_up(state.range(0));
    const boost::intrusive_ptr<walker> w = new walker(100, 384 - 16, 8);
    std::int32_t dir = 2;
    for (auto _ : state) {
        if (w->walk_without_falling(dir, 16) == 0)
            dir ^= 4;
    }
    state.SetItemsProcessed(state.iterations());
    the_game().end_game();
}
BENCHMARK(walk_without_falling)->Arg(0)->Arg(16)->Arg(256);

}  // namespace

BENCHMARK_MAIN();
