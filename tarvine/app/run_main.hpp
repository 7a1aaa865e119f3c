#pragma once

// The program's outermost frame: `main` hands the process arguments and the game's main function
// to run_main, which answers the engine's own options and runs the game inside the start-up
// frame (log files, engine singletons, shut-down).

#include <string>

namespace tarvine {

using main_function = int (*)();

// Sets the application metadata, answers "--version", "-version" and "-v" (print and return 0,
// before anything is created on disk) and "--unit-tests" (runs run_unit_tests in the game's
// place), then fills the argument vector and runs the start-up frame around the function.
// Returns the process exit status.
int run_main(int argc, char** argv, main_function main);

// Only the start-up frame around the function, without the command-line steps.
int run_main(main_function main);

// Blocks of up to 32 MiB come from the heap, and what the program lets go of stays in it for
// reuse as long as less than 128 MiB lies free at its top. With the C library's own thresholds
// (blocks from 128 KiB mapped apart, the heap's free top given back past twice the largest block
// let go of), the buffers of each save of a state of megabytes, the snapshot, the file and the
// writer's copy, were taken fresh from the system page by page, more often than not, and a page
// fault costs tens of microseconds on a virtual machine: tens of milliseconds in a tick
// (bench_large_saves, save_point_tick). run_main does this first; a benchmark of the game does
// it too.
void keep_freed_memory();

// Sets the console window's title where the platform has one; a terminal's title is the
// terminal's own business, so nothing happens here.
void set_console_title(const std::string& title);

// Stands in for a unit-test run in a program built without tests: says so on standard error and
// returns 1.
int run_unit_tests();

// The answer to the version options: "name version", the notice and, when there is one, the web
// address, each on its own line.
std::string version_text(const char* name, const char* version, const char* notice,
                         const char* url);

}  // namespace tarvine
