#include "tarvine/libs/buffer_memory.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace tarvine {
namespace {

// Growth past the capacity is where a library may size the string by the capacity it chose
// rather than by the size asked for.
TEST(BufferMemory, ResizeForOverwriteKeepsTheBytesAndTheSizeAskedFor) {
    struct resize_case {
        std::size_t from;
        std::size_t to;
    };
    const resize_case cases[] = {{0, 0}, {0, 20}, {10, 15}, {60, 72}, {60, 200}, {100, 50}};
    for (const resize_case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
        std::string text;
        for (std::size_t i = 0; i < c.from; ++i)
            text.push_back(static_cast<char>('a' + i % 26));
        text.shrink_to_fit();
        const std::string before = text;
        resize_for_overwrite(text, c.to);
        ASSERT_EQ(text.size(), c.to);
        EXPECT_EQ(text.substr(0, std::min(c.from, c.to)), before.substr(0, c.to));
    }
}

TEST(BufferMemory, ReserveExactGivesTheCapacityAskedFor) {
    std::string text = "kept";
    reserve_exact(text, 12345);
    EXPECT_EQ(text, "kept");
    EXPECT_EQ(text.capacity(), 12345u);
    reserve_exact(text, 100);  // never shrinks
    EXPECT_EQ(text.capacity(), 12345u);
}

TEST(BufferMemory, MappedBlockKeepsItsBytesAsItGrows) {
    const std::size_t small = 4096, large = std::size_t(16) << 20;
    auto* block = static_cast<char*>(grow_mapped_block(nullptr, 0, small));
    ASSERT_NE(block, nullptr);
    std::memset(block, 'x', small);
    block = static_cast<char*>(grow_mapped_block(block, small, large));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::string(block, small), std::string(small, 'x'));
    block[large - 1] = 'y';  // the new part is usable
    free_mapped_block(block, large);
}

}  // namespace
}  // namespace tarvine
