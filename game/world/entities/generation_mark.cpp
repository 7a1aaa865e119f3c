#include "game/world/entities/generation_mark.hpp"

#include <atomic>

namespace tarvine::corvel {

void generation_mark::renew() noexcept {
    // Shared by every table and game of the process, so that no two meet one value.
    static std::atomic<std::uint64_t> last{0};
    value = last.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace tarvine::corvel
