/*
 * The slow path of script_memory::take: one last collection when a request does not fit, then
 * either a return, after which take counts the bytes, or a scripting_error.
 */
#include "game/script/script_memory.hpp"

#include <string>

#include "game/script/cycle_collector.hpp"
#include "game/script/scripting_error.hpp"

namespace tarvine::corvel {

namespace {

// "300 bytes", "4095 KiB": a small block is named in bytes, not as 0 KiB.
std::string amount(std::size_t bytes) {
    if (bytes < 1024)
        return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
    // Rounded down: 1536 bytes read as 1 KiB.
    return std::to_string(bytes >> 10) + " KiB";
}

}  // namespace

void script_memory::make_room(const script_heap& heap, std::size_t bytes) {
    // Fitting is tested again, as a collection may free less than the request needs.
    if (cycle_collector::collect_before_refusal() != 0 && fits(heap, bytes))
        return;
    throw scripting_error("Script memory budget exceeded: the scripts hold " + amount(held()) +
                          " and asked for " + amount(bytes) + " more, past the " +
                          std::to_string(heap.limit_ >> 20) + " MiB they may keep.");
}

}  // namespace tarvine::corvel
