// A program whose main thread keeps its strings in a static until exit and drops none before:
// they are dropped after the thread's own objects ended, and the exit status says whether the
// thread's pool of string blocks kept any of them (1), which nothing would give back, or not (0).

#include <cstdlib>
#include <vector>

#include "game/script/block_pool.hpp"
#include "game/script/string_object.hpp"

namespace {

using tarvine::corvel::string_object;
using tarvine::corvel::value;

// Runs after the static made in main has ended: the functions given to atexit and the statics
// end in the reverse order of their making.
void report() {
    std::_Exit(string_object::blocks().kept_bytes() == 0 ? 0 : 1);
}

}  // namespace

int main() {
    std::atexit(report);
    static std::vector<value> held;
    for (int i = 0; i < 5; ++i)
        held.emplace_back(string_object::make("literal"));
    return 0;
}
