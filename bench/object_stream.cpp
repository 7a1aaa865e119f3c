// Writing and reading object streams of many small objects (strings in one list), in objects
// per second. Every object is new to the stream, so writing looks each one up in the table of
// objects written so far: the time must grow linearly with the count, from 10^4 to 10^7.
//
// The holders' shape puts objects inside objects inside the list, as scripts keep records: each
// element a list of an integer, a string and a list of one integer, so that the writer and the
// reader go down into every object they meet and back.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "game/script/list_object.hpp"
#include "game/script/script_memory.hpp"
#include "game/script/serialization/deserializer.hpp"
#include "game/script/serialization/serializer.hpp"

namespace {

using tarvine::corvel::deserializer;
using tarvine::corvel::list_object;
using tarvine::corvel::script_memory;
using tarvine::corvel::serializer;
using tarvine::corvel::value;

// A list of `count` distinct strings of a few bytes each.
value many_small_objects(std::int64_t count) {
    std::vector<value> strings;
    strings.reserve(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i)
        strings.emplace_back("item" + std::to_string(i % 1000));
    return value(new list_object(std::move(strings)));
}

// A list of `count` / 3 records [i, "item...", [i]]: `count` objects in all, near enough.
value many_holders(std::int64_t count) {
    std::vector<value> records;
    records.reserve(static_cast<std::size_t>(count / 3));
    for (std::int64_t i = 0; i < count / 3; ++i) {
        const auto n = static_cast<std::int32_t>(i);
        records.emplace_back(new list_object(
            {value(n), value("item" + std::to_string(n % 1000)), value(new list_object({n}))}));
    }
    return value(new list_object(std::move(records)));
}

using shape = value (*)(std::int64_t count);

// Far more than a game's scripts may keep: what is measured is the stream.
constexpr std::size_t room_for_the_graph = std::size_t{16} << 30;

void write_shape(benchmark::State& state, shape make) {
    const script_memory::larger_budget room(room_for_the_graph);
    const value graph = make(state.range(0));
    // Every pass writes into the same string. A first pass, untimed, grows it: the smaller counts
    // run many passes, which make its growth nothing, while the largest runs only one.
    std::string bytes;
    serializer(bytes, "bench").write_value(graph);
    for (auto _ : state) {
        serializer out(bytes, "bench");
        out.write_value(graph);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetItemsProcessed(state.iterations() * (state.range(0) + 1));
    state.counters["bytes"] = static_cast<double>(bytes.size());
}

void read_shape(benchmark::State& state, shape make) {
    const script_memory::larger_budget room(room_for_the_graph);
    std::string bytes;
    {
        serializer out(bytes, "bench");
        out.write_value(make(state.range(0)));
    }
    for (auto _ : state) {
        deserializer in(bytes, "bench");
        value read;
        in.read_value(read);
        benchmark::DoNotOptimize(read.object.get());
    }
    state.SetItemsProcessed(state.iterations() * (state.range(0) + 1));
}

void write_objects(benchmark::State& state) {
    write_shape(state, many_small_objects);
}
void read_objects(benchmark::State& state) {
    read_shape(state, many_small_objects);
}
void write_holders(benchmark::State& state) {
    write_shape(state, many_holders);
}
void read_holders(benchmark::State& state) {
    read_shape(state, many_holders);
}

// From a small saved game to a huge one: the objects per second should not fall with the count.
BENCHMARK(write_objects)
    ->RangeMultiplier(10)
    ->Range(10000, 10000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(read_objects)->RangeMultiplier(10)->Range(10000, 10000000)->Unit(benchmark::kMillisecond);
BENCHMARK(write_holders)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(read_holders)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
