// The script interpreter against Lua 5.4 on the same three loads, side by side:
// - fib(27), three times: a recursive function that calls itself 635621 times per run. The
//   script's fib is built-in 41 of a table of its own, whose context runs the compiled function
//   in a new context, as the game runs a monster's "init" when a script creates a monster;
// - 10^7 times `s = (s + i * j) % 1000003`, in two loops over lists of 10^3 and 10^4 integers
//   made before timing (Lua walks its tables with a numeric for and indexing, its fastest way:
//   ipairs costs a call per element);
// - 10^6 times a method of a C++ object, a built-in and a list method: `o.bump(i)`, `abs(i)`,
//   `l.length()` (Lua: `o:bump(i)` on a userdata, `math.abs(i)`, `l:len()`).
// Every result is checked against the same computation in C++.
//
//   bench_script_vs_lua                   the timings
//   bench_script_vs_lua --count-fib22     one fib(22) each, for instruction counts:
//     valgrind --tool=callgrind --toggle-collect='*fib22_with_*' bench_script_vs_lua --count-fib22

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include <lua.hpp>

#include "game/script/generic_execution_context.hpp"
#include "game/script/list_object.hpp"
#include "game/script/script_function.hpp"
#include "game/script/symbol_table.hpp"
#include "game/script/tokenizer.hpp"

namespace {

using namespace tarvine::corvel;
using tarvine::qstring;

// --- The script side ---------------------------------------------------------------------------

const char* const fib_source =
    "if n < 2: return n\n"
    "return fib(n - 1) + fib(n - 2)\n";

const char* const loops_source =
    "s = 0\n"
    "for i in a:\n"
    "    for j in b:\n"
    "        s = (s + i * j) % 1000003\n"
    "return s\n";

const char* const calls_source =
    "t = 0\n"
    "n = 0\n"
    "for i in l:\n"
    "    o.bump(i)\n"
    "    t = t + abs(i)\n"
    "    n = l.length()\n"
    "return [o.bump(0), t, n]\n";

script_function compiled(const char* source, const symbol_table& table,
                         const std::vector<qstring>& parameters) {
    std::vector<token> tokens;
    tokenize_script(source, tokens, "bench");
    return compile_function(table, tokens.data(), &tokens.back(), parameters);
}

constexpr std::uint32_t fib_index = 41;

const symbol_table& bench_table() {
    static const symbol_table table = [] {
        symbol_table t(false);
        if (t.add_function("fib", false, 1, 1) != fib_index)
            throw std::logic_error("fib is not built-in 41");
        return t;
    }();
    return table;
}

const script_function& script_fib() {
    static const script_function f = compiled(fib_source, bench_table(), {qstring("n")});
    return f;
}

// Runs fib for built-in 41, each call in a context of its own.
class fib_context : public GenericExecutionContext {
public:
    explicit fib_context(const script_function& fib = script_fib())
        : GenericExecutionContext(nullptr, {}), fib_(fib) {}
    value call_builtin(std::uint32_t index, std::span<const value> args) override {
        if (index == fib_index) {
            fib_context inner(fib_);
            return fib_.run(inner, args);
        }
        return GenericExecutionContext::call_builtin(index, args);
    }

private:
    const script_function& fib_;
};

std::int32_t fib_with_script(std::int32_t n) {
    fib_context context;
    const value argument(n);
    return script_fib().run(context, {&argument, 1}).to_int();
}

// The C++ object whose method the scripts call.
class counter : public object {
public:
    value call_method(const qstring& name, std::span<const value> args) override {
        static const qstring bump("bump");
        if (name == bump) {
            total += args[0].to_int();
            return total;
        }
        return object::call_method(name, args);
    }
    std::int32_t total = 0;
};

// --- The Lua side ------------------------------------------------------------------------------

const char* const lua_source = R"(
local function fib(n)
  if n < 2 then return n end
  return fib(n - 1) + fib(n - 2)
end
bench_fib = fib

function bench_loops(a, b)
  local s = 0
  for x = 1, #a do
    local i = a[x]
    for y = 1, #b do
      local j = b[y]
      s = (s + i * j) % 1000003
    end
  end
  return s
end

function bench_calls(o, l)
  local t, n = 0, 0
  for x = 1, #l do
    local i = l[x]
    o:bump(i)
    t = t + math.abs(i)
    n = l:len()
  end
  return o:bump(0), t, n
end
)";

struct lua_counter {
    lua_Integer total = 0;
};

int lua_bump(lua_State* L) {
    auto* c = static_cast<lua_counter*>(luaL_checkudata(L, 1, "counter"));
    c->total += luaL_checkinteger(L, 2);
    lua_pushinteger(L, c->total);
    return 1;
}

class lua {
public:
    lua() : L_(luaL_newstate()) {
        luaL_openlibs(L_);
        if (luaL_dostring(L_, lua_source) != LUA_OK)
            throw std::runtime_error(lua_tostring(L_, -1));
        // Methods of the counter userdata.
        luaL_newmetatable(L_, "counter");
        lua_newtable(L_);
        lua_pushcfunction(L_, lua_bump);
        lua_setfield(L_, -2, "bump");
        lua_setfield(L_, -2, "__index");
        lua_pop(L_, 1);
        // l:len() on the list tables.
        lua_newtable(L_);
        lua_newtable(L_);
        lua_getglobal(L_, "rawlen");
        lua_setfield(L_, -2, "len");
        lua_setfield(L_, -2, "__index");
        lua_setglobal(L_, "list_meta");
    }
    ~lua() { lua_close(L_); }
    lua(const lua&) = delete;
    lua& operator=(const lua&) = delete;

    lua_State* state() const { return L_; }

    // A global sequence table of the values, with the list metatable.
    void make_list(const char* name, const std::vector<std::int32_t>& values) {
        lua_createtable(L_, static_cast<int>(values.size()), 0);
        for (std::size_t i = 0; i < values.size(); ++i) {
            lua_pushinteger(L_, values[i]);
            lua_rawseti(L_, -2, static_cast<lua_Integer>(i + 1));
        }
        lua_getglobal(L_, "list_meta");
        lua_setmetatable(L_, -2);
        lua_setglobal(L_, name);
    }

    void push_counter() {
        new (lua_newuserdatauv(L_, sizeof(lua_counter), 0)) lua_counter;
        luaL_setmetatable(L_, "counter");
    }

    // Calls the global function with the arguments already pushed after it; leaves `results`.
    void call(int arguments, int results) {
        if (lua_pcall(L_, arguments, results, 0) != LUA_OK)
            throw std::runtime_error(lua_tostring(L_, -1));
    }

    lua_Integer fib(lua_Integer n) {
        lua_getglobal(L_, "bench_fib");
        lua_pushinteger(L_, n);
        call(1, 1);
        const lua_Integer r = lua_tointeger(L_, -1);
        lua_pop(L_, 1);
        return r;
    }

private:
    lua_State* L_;
};

// --- The loads ---------------------------------------------------------------------------------

std::int32_t fib_in_cpp(std::int32_t n) {
    return n < 2 ? n : fib_in_cpp(n - 1) + fib_in_cpp(n - 2);
}

std::vector<std::int32_t> counting(std::int32_t count, std::int32_t first) {
    std::vector<std::int32_t> v;
    for (std::int32_t i = 0; i < count; ++i)
        v.push_back(first + i);
    return v;
}

const std::vector<std::int32_t>& outer_numbers() {
    static const std::vector<std::int32_t> v = counting(1000, 1);
    return v;
}
const std::vector<std::int32_t>& inner_numbers() {
    static const std::vector<std::int32_t> v = counting(10000, 1);
    return v;
}
// Small and of both signs, so that abs has work and the sums stay within 32 bits.
const std::vector<std::int32_t>& call_numbers() {
    static const std::vector<std::int32_t> v = [] {
        std::vector<std::int32_t> n;
        for (std::int32_t i = 0; i < 1000000; ++i)
            n.push_back(i % 101 - 50);
        return n;
    }();
    return v;
}

std::int64_t loops_in_cpp() {
    std::int64_t s = 0;
    for (const std::int32_t i : outer_numbers())
        for (const std::int32_t j : inner_numbers())
            s = (s + std::int64_t{i} * j) % 1000003;
    return s;
}

std::vector<std::int64_t> calls_in_cpp() {
    std::int64_t total = 0;
    std::int64_t t = 0;
    for (const std::int32_t i : call_numbers()) {
        total += i;
        t += i < 0 ? -i : i;
    }
    return {total, t, static_cast<std::int64_t>(call_numbers().size())};
}

value script_list(const std::vector<std::int32_t>& numbers) {
    auto* list = new list_object;
    value v(list);
    list->elements.assign(numbers.begin(), numbers.end());
    return v;
}

void check(benchmark::State& state, bool equal) {
    if (!equal)
        state.SkipWithError("the result differs from the C++ one");
}

constexpr std::int32_t fib_n = 27;

void fib_script(benchmark::State& state) {
    std::int32_t r = 0;
    for (auto _ : state) {
        for (int k = 0; k < 3; ++k)
            r = fib_with_script(fib_n);
        benchmark::DoNotOptimize(r);
    }
    check(state, r == fib_in_cpp(fib_n));
}

void fib_lua(benchmark::State& state) {
    lua l;
    lua_Integer r = 0;
    for (auto _ : state) {
        for (int k = 0; k < 3; ++k)
            r = l.fib(fib_n);
        benchmark::DoNotOptimize(r);
    }
    check(state, r == fib_in_cpp(fib_n));
}

void loops_script(benchmark::State& state) {
    const script_function f = compiled(loops_source, bench_table(), {qstring("a"), qstring("b")});
    const value arguments[] = {script_list(outer_numbers()), script_list(inner_numbers())};
    value r;
    for (auto _ : state) {
        fib_context context;
        r = f.run(context, arguments);
        benchmark::DoNotOptimize(r);
    }
    check(state, r.to_int() == loops_in_cpp());
}

void loops_lua(benchmark::State& state) {
    lua l;
    l.make_list("outer", outer_numbers());
    l.make_list("inner", inner_numbers());
    lua_Integer r = 0;
    for (auto _ : state) {
        lua_getglobal(l.state(), "bench_loops");
        lua_getglobal(l.state(), "outer");
        lua_getglobal(l.state(), "inner");
        l.call(2, 1);
        r = lua_tointeger(l.state(), -1);
        lua_pop(l.state(), 1);
        benchmark::DoNotOptimize(r);
    }
    check(state, r == loops_in_cpp());
}

void calls_script(benchmark::State& state) {
    const script_function f = compiled(calls_source, bench_table(), {qstring("o"), qstring("l")});
    const value numbers = script_list(call_numbers());
    std::vector<std::int64_t> r;
    for (auto _ : state) {
        const value arguments[] = {value(new counter), numbers};
        fib_context context;
        const value result = f.run(context, arguments);
        benchmark::DoNotOptimize(result);
        r.clear();
        for (const value& v : static_cast<const list_object&>(*result.object).elements)
            r.push_back(v.to_int());
    }
    check(state, r == calls_in_cpp());
}

void calls_lua(benchmark::State& state) {
    lua l;
    l.make_list("numbers", call_numbers());
    std::vector<std::int64_t> r;
    for (auto _ : state) {
        lua_getglobal(l.state(), "bench_calls");
        l.push_counter();
        lua_getglobal(l.state(), "numbers");
        l.call(2, 3);
        r = {lua_tointeger(l.state(), -3), lua_tointeger(l.state(), -2),
             lua_tointeger(l.state(), -1)};
        lua_pop(l.state(), 3);
    }
    check(state, r == calls_in_cpp());
}

BENCHMARK(fib_script)->Unit(benchmark::kMillisecond);
BENCHMARK(fib_lua)->Unit(benchmark::kMillisecond);
BENCHMARK(loops_script)->Unit(benchmark::kMillisecond);
BENCHMARK(loops_lua)->Unit(benchmark::kMillisecond);
BENCHMARK(calls_script)->Unit(benchmark::kMillisecond);
BENCHMARK(calls_lua)->Unit(benchmark::kMillisecond);

// One fib(22) each, in functions of their own that callgrind can count alone.
[[gnu::noinline]] std::int32_t fib22_with_script() {
    return fib_with_script(22);
}

[[gnu::noinline]] lua_Integer fib22_with_lua(lua& l) {
    return l.fib(22);
}

int count_fib22() {
    script_fib();  // compiled outside the counted call
    lua l;
    const std::int32_t s = fib22_with_script();
    const lua_Integer r = fib22_with_lua(l);
    std::printf("fib(22): script %d, Lua %lld\n", s, static_cast<long long>(r));
    return s == fib_in_cpp(22) && r == s ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--count-fib22") == 0)
        return count_fib22();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
