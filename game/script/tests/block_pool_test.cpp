#include "game/script/block_pool.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>

#include <gtest/gtest.h>

#include "game/script/script_heap.hpp"
#include "game/script/script_memory.hpp"
#include "game/script/string_object.hpp"
#include "tarvine/testing/allocation_tracker.hpp"

namespace tarvine::corvel {
namespace {

namespace allocations = tarvine::testing::allocations;

int pool_opens = 0;
void count_open() noexcept {
    ++pool_opens;
}

// A block given back serves the next request of any size in its class, and no request of
// another class or past the pool's sizes: those take a chunk of their own, or the allocator's.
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
        EXPECT_EQ(kept, c.given <= block_pool::largest ? block_pool::chunk_bytes : 0u)
            << "a block of " << c.given << " bytes given back: its chunk is kept, empty";
        void* next = pool.take(c.asked);
        const bool served =
            next == block && pool.kept_bytes() + block_pool::rounded(c.given) == kept;
        EXPECT_EQ(served, c.same) << "a block of " << c.given << " bytes given back, asked for "
                                  << c.asked;
        pool.give(next, c.asked);
    }
}

// Blocks dropped all at once: the chunks that empty are kept up to the bound, with the one of
// the class that has room, and the others go back to the allocator, as do all the empty ones at
// clear; after close nothing more is kept.
TEST(BlockPool, KeepsNoMoreThanItsBound) {
    pool_opens = 0;
    std::vector<void*> blocks(2 * block_pool::most_kept / 48);
    const allocations::tracked_scope tracked;
    block_pool pool(count_open);
    for (void*& block : blocks)
        block = pool.take(48);
    for (void* block : blocks)
        pool.give(block, 48);
    EXPECT_EQ(pool.kept_bytes(), block_pool::most_kept + block_pool::chunk_bytes);
    EXPECT_LE(allocations::live_bytes,
              static_cast<std::int64_t>((block_pool::most_kept + block_pool::chunk_bytes) * 9 / 8))
        << "chunks past the bound stayed with the allocator";
    pool.clear();
    EXPECT_EQ(pool.kept_bytes(), 0u);
    EXPECT_EQ(allocations::live_bytes, 0) << "an empty chunk stayed after clear";
    pool.give(pool.take(48), 48);
    EXPECT_EQ(pool.kept_bytes(), block_pool::chunk_bytes) << "a pool cleared keeps no more blocks";
    pool.close();
    EXPECT_EQ(pool.kept_bytes(), 0u);
    pool.give(pool.take(48), 48);
    EXPECT_EQ(pool.kept_bytes(), 0u) << "a closed pool kept a block, which nothing gives back";
    EXPECT_EQ(allocations::live_bytes, 0) << "a closed pool kept a chunk";
    EXPECT_EQ(pool_opens, 1) << "the pool's opening ran other than once, at its first chunk";
}

// A new chunk is made only when every chunk of the class is full: blocks dropped here and there
// across the chunks serve the next ones, and what the pool holds stays within what its blocks in
// use held at their most.
TEST(BlockPool, BlocksDroppedAcrossTheChunksServeBeforeANewChunk) {
    block_pool pool;
    const std::size_t count = 4 * block_pool::chunk_bytes / 64;
    std::vector<void*> blocks;
    for (std::size_t i = 0; i < count; ++i)
        blocks.push_back(pool.take(64));
    const std::size_t kept_at_most = pool.kept_bytes();
    // One of every seven stays, in every chunk.
    for (std::size_t i = 0; i < count; ++i) {
        if (i % 7 != 0) {
            pool.give(blocks[i], 64);
            blocks[i] = nullptr;
        }
    }
    {
        const allocations::tracked_scope tracked;
        for (void*& block : blocks) {
            if (!block)
                block = pool.take(50);
        }
        EXPECT_EQ(allocations::largest_request, 0u)
            << "a chunk was made while the chunks of the class had room";
    }
    EXPECT_EQ(pool.kept_bytes(), kept_at_most);
    for (void* block : blocks)
        pool.give(block, 64);
}

// A block outlives its pool's close: its chunk stays while any of its blocks is in use, and goes
// back to the allocator with the last, whichever way that is given back (with no pool at hand,
// to a pool that keeps none, to another pool).
TEST(BlockPool, ABlockOutlivesItsPoolsClose) {
    enum class way { released, to_a_pool_that_keeps_none, to_another_pool };
    for (const way given : {way::released, way::to_a_pool_that_keeps_none, way::to_another_pool}) {
        SCOPED_TRACE(static_cast<int>(given));
        std::vector<char*> blocks(3);
        const allocations::tracked_scope tracked;
        block_pool other;
        block_pool closed(block_pool::keeps_none);
        // The other pool has a chunk of the class, which the blocks must not join.
        void* others = other.take(40);
        {
            block_pool pool;
            for (std::size_t i = 0; i < blocks.size(); ++i) {
                blocks[i] = static_cast<char*>(pool.take(40));
                std::memset(blocks[i], static_cast<int>('a' + i), 40);
            }
            void* dropped = pool.take(40);
            pool.give(dropped, 40);
            pool.close();
            EXPECT_EQ(pool.kept_bytes(), 0u);
        }
        const std::size_t other_kept = other.kept_bytes();
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            EXPECT_EQ(blocks[i][39], static_cast<char>('a' + i)) << "a block changed after close";
            if (given == way::released)
                block_pool::release(blocks[i], 40);
            else if (given == way::to_a_pool_that_keeps_none)
                closed.give(blocks[i], 40);
            else
                other.give(blocks[i], 40);
        }
        EXPECT_EQ(other.kept_bytes(), other_kept) << "a pool kept a block of another's chunk";
        EXPECT_EQ(closed.kept_bytes(), 0u);
        other.give(others, 40);
        other.close();
        EXPECT_EQ(allocations::live_bytes, 0)
            << "the chunk of a closed pool stayed after its last block went";
    }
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

// The blocks a thread's pool kept go back to the allocator when the thread ends.
TEST(BlockPool, AThreadThatEndsGivesItsBlocksBack) {
    std::size_t kept = 0;
    std::int64_t left = 0;
    {
        const allocations::tracked_scope tracked;
        std::thread([&kept] {
            std::vector<value> strings;
            for (int i = 0; i < 1000; ++i)
                strings.emplace_back(string_object::make(std::to_string(i)));
            strings.clear();
            kept = string_object::blocks().kept_bytes();
        }).join();
        left = allocations::live_bytes;
    }
    EXPECT_GT(kept, 0u) << "the thread's pool kept none of the strings it dropped";
    EXPECT_EQ(left, 0) << "an ended thread's pool kept its blocks";
}

// A string its heap's end leaves held keeps its block, and its chunk, until it goes itself.
TEST(BlockPool, AStringThatOutlivesItsHeapKeepsItsChunkUntilItGoes) {
    value outlives;
    std::int64_t left = 0;
    {
        const allocations::tracked_scope tracked;
        {
            const script_heap heap;
            outlives = value(string_object::make("outlives"));
            value(string_object::make("goes"));
        }
        EXPECT_EQ(outlives.to_string(), "outlives");
        outlives = value();
        left = allocations::live_bytes;
    }
    EXPECT_EQ(left, 0) << "the chunk of a string that outlived its heap stayed after the string";
}

// A string held by a thread's object that ends after the thread's pool was closed: the thread's
// objects end in the reverse order of their making, and this one was made before the pool
// opened. At exit the statics drop theirs the same way, after the main thread's objects ended.
struct held_past_the_pool {
    value text;
    std::size_t* kept_after_drop = nullptr;
    ~held_past_the_pool() {
        text = value();
        if (kept_after_drop)
            *kept_after_drop = string_object::blocks().kept_bytes();
    }
};
thread_local held_past_the_pool held_late;

TEST(BlockPool, AStringDroppedAfterItsThreadsPoolClosedGoesBack) {
    std::size_t kept_after_drop = 0;
    std::int64_t left = 0;
    {
        const allocations::tracked_scope tracked;
        std::thread([&kept_after_drop] {
            held_late.kept_after_drop = &kept_after_drop;
            held_late.text = value(string_object::make("late"));
            // The pool opens now, after the holder was made.
            value(string_object::make("early"));
        }).join();
        left = allocations::live_bytes;
    }
    EXPECT_EQ(kept_after_drop, 0u)
        << "a thread's pool, closed at the thread's end, kept a string dropped after it: "
           "nothing gives that block back";
    EXPECT_EQ(left, 0) << "a string dropped after its thread's pool closed was not freed";
}

// At exit the main thread's objects end before the statics, and a pool first asked to keep a
// block by a static's string then must still be closed: the probe's main thread drops its
// strings only then.
TEST(BlockPool, StringsAStaticDropsAtExitGoBack) {
    const int status = std::system(TARVINE_BUILD_DIR "/string_pool_exit_probe");
    ASSERT_TRUE(WIFEXITED(status)) << "the probe did not end by itself: " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "the main thread's pool kept the blocks of strings a static dropped at exit, after "
           "the thread's objects had ended: nothing gives them back";
}

}  // namespace
}  // namespace tarvine::corvel
