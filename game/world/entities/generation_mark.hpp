#pragma once

#include <cstdint>

namespace tarvine::corvel {

// A number no other of the process has had, never 0; renewed whenever what it stands for is
// replaced, and by every copy, assignment or move, so that a copy never passes for the original.
// A move renews the one moved from too: what it stood for is gone from it.
struct generation_mark {
    generation_mark() noexcept { renew(); }
    generation_mark(const generation_mark&) noexcept { renew(); }
    generation_mark(generation_mark&& other) noexcept {
        renew();
        other.renew();
    }
    generation_mark& operator=(const generation_mark&) noexcept {
        renew();
        return *this;
    }
    generation_mark& operator=(generation_mark&& other) noexcept {
        renew();
        other.renew();
        return *this;
    }
    void renew() noexcept;
    std::uint64_t value = 0;
};

}  // namespace tarvine::corvel
