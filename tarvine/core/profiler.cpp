/*
 * Charges elapsed time to a stack of named running tasks and counts named events, for the whole
 * run and second by second. Beginning or ending a task, counting an event and reporting each call
 * update first, so the time since the last reading goes to the stack as it stood before the
 * change. All of it shares one state without a lock, so calls must not overlap between threads.
 */
#include "tarvine/core/profiler.hpp"

#include "tarvine/core/log.hpp"

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace tarvine::profiler {

namespace {

std::int64_t steady_ms() {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    return ns.count() / 1'000'000;
}

// The counts are 32-bit as recorded; a run long enough to overflow them wraps instead of
// invoking undefined behaviour.
void add(std::int32_t& to, std::int32_t amount) {
    to = static_cast<std::int32_t>(static_cast<std::uint32_t>(to) +
                                   static_cast<std::uint32_t>(amount));
}

struct profiler_state {
    profile_data all_time;
    profile_data current_second;
    profile_data last_second;
    std::vector<qstring> stack;
    // Empty until the first update, which therefore charges next to nothing instead of the clock's
    // whole value.
    std::optional<std::int64_t> last_reading;
    clock_function clock = steady_ms;
};

profiler_state& state() {
    static profiler_state s;
    return s;
}

// Every open task gets the time in its total, but only the innermost gets it as its own: with A
// then B open, 5 ms adds 5 to both totals and to B's self time. With no task open, only the
// overall total grows.
void charge(profile_data& data, const std::vector<qstring>& stack, std::int32_t elapsed) {
    for (std::size_t i = 0; i < stack.size(); ++i) {
        task_time& time = data.tasks[stack[i]];
        add(time.total_ms, elapsed);
        if (i + 1 == stack.size())
            add(time.self_ms, elapsed);
    }
    add(data.total_ms, elapsed);
}

// The result points into the map, so the map must outlive it and lose no entries meanwhile.
template <class Map>
std::vector<typename Map::const_pointer> sorted_by_name(const Map& map) {
    std::vector<typename Map::const_pointer> entries;
    for (const auto& entry : map)
        entries.push_back(&entry);
    // std::string compares its bytes as unsigned, a prefix first.
    std::sort(entries.begin(), entries.end(),
              [](auto a, auto b) { return a->first.str() < b->first.str(); });
    return entries;
}

}  // namespace

void update() {
    auto& s = state();
    if (!s.last_reading)
        s.last_reading = s.clock();
    const std::int64_t reading = s.clock();
    const auto elapsed = static_cast<std::int32_t>(reading - *s.last_reading);
    s.last_reading = reading;

    charge(s.all_time, s.stack, elapsed);
    if (static_cast<std::int64_t>(s.current_second.total_ms) + elapsed <= 1000) {
        charge(s.current_second, s.stack, elapsed);
        return;
    }
    // The step that crosses the limit is split: at 990 ms, a step of 25 puts 10 into the second
    // being closed and 15 into the next one.
    const std::int32_t fill = 1000 - s.current_second.total_ms;
    charge(s.current_second, s.stack, fill);
    s.last_second = s.current_second;
    s.current_second = profile_data();
    charge(s.current_second, s.stack, elapsed - fill);
}

void begin_task(const qstring& name) {
    update();
    state().stack.push_back(name);
}

void end_task(const qstring& name) {
    update();
    auto& stack = state().stack;
    // The search runs from the innermost task outwards and removes that one entry alone: ending B
    // in A, B, C leaves A, C. A name that is not open changes nothing.
    const auto it = std::find(stack.rbegin(), stack.rend(), name);
    if (it != stack.rend())
        stack.erase(std::next(it).base());
}

void count_event(const qstring& name) {
    update();
    auto& s = state();
    add(s.current_second.events[name], 1);
    add(s.all_time.events[name], 1);
}

void report() {
    update();
    const profile_data& data = state().all_time;
    if (data.events.empty() && data.tasks.empty())
        return;
    log_message(2, "Profile data:");
    log_message(2, "  The program was profiled for %sms.", data.total_ms);
    if (!data.events.empty()) {
        log_message(2, "  Events:");
        for (const auto* event : sorted_by_name(data.events))
            log_message(2, "    %-32s %8d", event->first.str(), event->second);
    }
    if (!data.tasks.empty()) {
        log_message(2, "  Tasks:");
        for (const auto* task : sorted_by_name(data.tasks))
            log_message(2, "    %-30s %8d %8d", task->first.str(), task->second.total_ms,
                        task->second.self_ms);
    }
}

const profile_data& all_time() {
    return state().all_time;
}

const profile_data& last_second() {
    return state().last_second;
}

void set_clock(clock_function clock) {
    state().clock = clock ? clock : steady_ms;
}

// The installed clock survives, but open tasks are forgotten, so ending one afterwards finds no
// entry.
void reset() {
    auto& s = state();
    const clock_function clock = s.clock;
    s = profiler_state();
    s.clock = clock;
}

}  // namespace tarvine::profiler
