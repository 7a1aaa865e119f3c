#include "game/script/script_memory.hpp"

#include <string>

#include "game/script/scripting_error.hpp"

namespace tarvine::corvel {

constinit thread_local std::ptrdiff_t script_memory::held_ = 0;
constinit thread_local std::size_t script_memory::limit_ = script_memory::budget;

void script_memory::exceed(std::size_t bytes) {
    throw scripting_error("Script memory budget exceeded: the scripts hold " +
                          std::to_string(held() >> 10) + " KiB and asked for " +
                          std::to_string(bytes >> 10) + " KiB more, past the " +
                          std::to_string(limit_ >> 20) + " MiB they may keep.");
}

}  // namespace tarvine::corvel
