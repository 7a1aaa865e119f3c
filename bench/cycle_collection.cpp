// A full collection of what holds one another in cycles (cycle_collector.hpp) over the largest
// state a game can hold: as many world objects as scripts may make (21,000), each holding a chain
// of three lists whose last holds the object again, and 63,000 lists in all, about the 4 MiB the
// scripts may keep when each is as small as a list is (one value). The argument says whether a
// value outside holds each object (1: all of it reachable, as the running game's objects are;
// nothing is freed, and the collection is the walk alone) or nothing does (0: all of it freed,
// as the objects of a game that ended). Time is the collection's CPU time; building the state
// is not timed.
//
// On the build scripts/run makes (RelWithDebInfo), pinned to one core of the shared machine
// (load about 14), median of 5, in CPU time:
//
//   full_collection/1   all of it reachable, 84,000 holders, 3.9 MiB of lists    5.6 ms
//   full_collection/0   all of it freed                                          16.3 ms

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "game/script/cycle_collector.hpp"
#include "game/script/list_object.hpp"
#include "game/script/script_memory.hpp"
#include "game/world/entities/entity.hpp"
#include "game/world/entities/game.hpp"

namespace tarvine::corvel {
namespace {

// The least world object that holds a value, as a monster holds one in its aux0.
class holding_entity final : public entity {
public:
    holding_entity() : entity(0, 0, -1) {}
    void draw_subpixel(const draw_context&, std::int32_t, std::int32_t) override {}
    void visit_held(held_visitor& visit) const override { visit(held); }
    void drop_held() noexcept override { held = value(); }
    value held;
};

constexpr int objects = 21'000;
constexpr int lists_per_object = 3;

std::vector<entity_ref> largest_cyclic_state() {
    std::vector<entity_ref> made;
    made.reserve(objects);
    for (int i = 0; i < objects; ++i) {
        auto* e = new holding_entity();
        made.emplace_back(e);
        value chain(new list_object(std::vector<value>{value(static_cast<object*>(e))}));
        for (int l = 1; l < lists_per_object; ++l)
            chain = value(new list_object(std::vector<value>{chain}));
        e->held = chain;
    }
    return made;
}

void full_collection(benchmark::State& state) {
    const bool reachable = state.range(0) != 0;
    std::size_t holders = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<entity_ref> held = largest_cyclic_state();
        holders = cycle_collector::holder_count();
        bytes = script_memory::held();
        if (!reachable)
            held.clear();
        state.ResumeTiming();
        benchmark::DoNotOptimize(cycle_collector::collect());
        state.PauseTiming();
        held.clear();
        cycle_collector::collect();
        state.ResumeTiming();
    }
    state.counters["holders"] = static_cast<double>(holders);
    state.counters["lists_KiB"] = static_cast<double>(bytes >> 10);
}

BENCHMARK(full_collection)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarvine::corvel

BENCHMARK_MAIN();
