#include "game/script/block_pool.hpp"

#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/script/script_memory.hpp"
#include "game/script/string_object.hpp"

namespace tarvine::corvel {
namespace {

// A block given back serves the next request of any size in its class, and no request of
// another class or past the kept sizes.
TEST(BlockPool, AKeptBlockServesItsClassOnly) {
    struct request {
        std::size_t given;
        std::size_t asked;
        bool same;
    };
    const request cases[] = {
        {33, 33, true}, {33, 48, true}, {48, 40, true}, {48, 49, false}, {64, 48, false},
        {1, 16, true},  {0, 16, true},  {96, 81, true}, {97, 97, false}, {200, 200, false},
    };
    for (const request& c : cases) {
        block_pool pool;
        void* block = pool.take(c.given);
        pool.give(block, c.given);
        const std::size_t kept = pool.kept_bytes();
        EXPECT_EQ(kept, c.given <= block_pool::largest ? block_pool::rounded(c.given) : 0u)
            << c.given;
        void* next = pool.take(c.asked);
        const bool served = kept > 0 && pool.kept_bytes() == 0;
        EXPECT_EQ(served, c.same) << "a block of " << c.given << " bytes given back, asked for "
                                  << c.asked;
        if (served)
            EXPECT_EQ(next, block);
        pool.give(next, c.asked);
    }
}

// What is kept stays under the bound however much is dropped at once; the rest goes back to
// the allocator, as does everything at clear.
TEST(BlockPool, KeepsNoMoreThanItsBound) {
    block_pool pool;
    std::vector<void*> blocks;
    for (std::size_t i = 0; i < 2 * block_pool::most_kept / 48; ++i)
        blocks.push_back(pool.take(48));
    for (void* block : blocks)
        pool.give(block, 48);
    EXPECT_LE(pool.kept_bytes(), block_pool::most_kept);
    EXPECT_GT(pool.kept_bytes(), block_pool::most_kept - 48);
    pool.clear();
    EXPECT_EQ(pool.kept_bytes(), 0u);
}

// A string made in a block another string held has its own bytes, and the budget counts what
// the strings ask for, not the pool's rounding.
TEST(BlockPool, StringsInReusedBlocksHoldTheirOwnBytes) {
    const std::size_t held = script_memory::held();
    for (int round = 0; round < 3; ++round) {
        std::vector<value> strings;
        for (int i = 0; i < 100; ++i) {
            const std::string text(static_cast<std::size_t>(i % 40),
                                   static_cast<char>('a' + round));
            strings.emplace_back(string_object::joined(text, std::to_string(i)));
        }
        for (int i = 0; i < 100; ++i) {
            const std::string expected =
                std::string(static_cast<std::size_t>(i % 40), static_cast<char>('a' + round)) +
                std::to_string(i);
            ASSERT_EQ(string_object::of(strings[static_cast<std::size_t>(i)])->text(), expected)
                << "a string in a reused block holds another's bytes";
        }
    }
    EXPECT_EQ(script_memory::held(), held) << "the pool's rounding was charged to the budget";
}

}  // namespace
}  // namespace tarvine::corvel
