#pragma once

#include "tarvine/core/qstring.hpp"

#include <cstddef>
#include <cstdint>
#include <unordered_map>

// A single-threaded profiler of named tasks and events. Wall time between calls is charged to
// the open tasks, for the whole run and per one-second window. Main thread only.
namespace tarvine::profiler {

struct task_time {
    std::int32_t total_ms = 0;  // while open anywhere on the stack, once per place it holds
    std::int32_t self_ms = 0;   // while topmost
};

struct profile_data {
    std::unordered_map<qstring, std::int32_t> events;
    std::unordered_map<qstring, task_time> tasks;
    std::int32_t total_ms = 0;
};

void begin_task(const qstring& name);
// Closes the topmost open entry of the name; nothing when it is not open.
void end_task(const qstring& name);
void count_event(const qstring& name);
void update();
// Logs the all-time summary; logs nothing when nothing was recorded.
void report();

const profile_data& all_time();
const profile_data& last_second();

// A monotonic clock in milliseconds. Tests replace the steady clock to charge exact times; an
// empty function restores it.
using clock_function = std::int64_t (*)();
void set_clock(clock_function clock);
// Forgets every record, the task stack and the clock reading.
void reset();

}  // namespace tarvine::profiler
