#include "game/script/serialization/object_numbers.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "tarvine/testing/test_support.hpp"

namespace tarvine::corvel {
namespace {

// A table that stops finding free slots probes for ever: the run ends with a message instead.
// The time lies far above what numbering takes on a loaded machine under the sanitizers.
void object_numbers_hung(int) {
    static const char message[] =
        "numbering the objects did not end: the table no longer finds a free slot\n";
    (void)!::write(2, message, sizeof message - 1);
    std::_Exit(1);
}

struct object_numbers_pattern {
    const char* label;
    std::uintptr_t stride;
    std::size_t count;
};

template <std::size_t n>
void object_numbers_every_pattern(const object_numbers_pattern (&patterns)[n]) {
    for (const object_numbers_pattern& p : patterns) {
        SCOPED_TRACE(p.label);
        const std::size_t count = p.count;
        const std::uintptr_t base = std::uintptr_t(1) << 40;
        const auto key = [&](std::size_t i) {
            return reinterpret_cast<const object*>(base + i * p.stride);
        };
        object_numbers numbers;
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < count; ++i) {
            if (numbers.number(key(i)) != std::pair<std::uint64_t, bool>(i + 1, true))
                ++wrong;
        }
        for (std::size_t i = 0; i < count; ++i) {
            if (numbers.number(key(i)) != std::pair<std::uint64_t, bool>(i + 1, false) ||
                numbers.objects()[i] != key(i))
                ++wrong;
        }
        EXPECT_EQ(wrong, 0u);
        EXPECT_EQ(numbers.size(), count);
    }
}

// The table keeps the low bits of an address for its slot: addresses in a run, and addresses a
// power of two apart, must all keep their own numbers. The keys are never dereferenced.
TEST(ObjectNumbers, EveryAddressPatternKeepsItsNumbers) {
    // The last one is long enough for the list to move to pages of its own.
    const object_numbers_pattern patterns[] = {
        {"adjacent", 16, 20000},
        {"small objects", 48, 20000},
        {"pages", 4096, 20000},
        {"megabytes", 1 << 20, 20000},
        {"4 GiB apart", std::uintptr_t(1) << 32, 20000},
        {"a million small objects", 64, (std::size_t(1) << 20) + 1000},
    };
    TARVINE_IN_CHILD_PROCESS({
        std::signal(SIGALRM, object_numbers_hung);
        ::alarm(240);
        object_numbers_every_pattern(patterns);
    });
}

}  // namespace
}  // namespace tarvine::corvel
