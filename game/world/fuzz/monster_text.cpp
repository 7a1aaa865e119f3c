// Feeds arbitrary text to the reader of monster files, as a damaged data archive would: every
// error must be logged and skipped, never thrown or crashed on. What reads must be a tree of
// state blocks whose every state is set, each block one deeper than its parent, flags within
// their twelve bits.
//
//   fuzz_monster_text -max_total_time=60 -close_fd_mask=2 CORPUS game/world/fuzz/seeds

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "game/world/monsters/monster_description.hpp"

namespace {

using namespace tarvine::corvel;

void check(const MonsterDescription& d) {
    for (const monster_state_ptr& state : d.states) {
        if (!state)
            std::abort();
        for (const MonsterStateDesc* s = state.get(); s; s = s->parent.get()) {
            if (s->flags >= 0x1000)
                std::abort();
            if (s->parent ? s->depth != s->parent->depth + 1 : s->depth != 0)
                std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    check(read_monster_description("fuzz", text));
    return 0;
}
