#include "game/script/block_pool.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "game/script/script_heap.hpp"
#include "game/script/script_memory.hpp"
#include "game/script/string_object.hpp"

namespace tarvine::corvel {
namespace {

int pool_opens = 0;
void count_open() noexcept {
    ++pool_opens;
}

std::uintptr_t chunk_of(const void* block) {
    return reinterpret_cast<std::uintptr_t>(block) & ~std::uintptr_t{block_pool::chunk_bytes - 1};
}

// The bytes of the process's address space, read without allocating, so that between two reads
// it changes by what the code under test mapped.
std::int64_t mapped_bytes() {
    char pages[64] = {};
    const int statm = ::open("/proc/self/statm", O_RDONLY);
    const ssize_t got = statm < 0 ? -1 : ::read(statm, pages, sizeof pages - 1);
    if (statm >= 0)
        ::close(statm);
    EXPECT_GT(got, 0) << "/proc/self/statm could not be read";
    return std::strtoll(pages, nullptr, 10) * ::sysconf(_SC_PAGESIZE);
}

// The chunks of these blocks that the process still holds, as the system sees it: mincore fails
// on a range not wholly mapped.
std::size_t held_chunks(const std::vector<const void*>& blocks) {
    const std::set<std::uintptr_t> chunks = [&] {
        std::set<std::uintptr_t> of_blocks;
        for (const void* block : blocks)
            of_blocks.insert(chunk_of(block));
        return of_blocks;
    }();
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> resident(block_pool::chunk_bytes / page);
    std::size_t held = 0;
    for (const std::uintptr_t chunk : chunks)
        held += ::mincore(reinterpret_cast<void*>(chunk), block_pool::chunk_bytes,
                          resident.data()) == 0;
    return held;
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
// the class that has room, and the others go back to the system, as do all the empty ones at
// clear; after close nothing more is kept. What the pool counts is what the process holds.
TEST(BlockPool, KeepsNoMoreThanItsBound) {
    pool_opens = 0;
    std::vector<void*> blocks(2 * block_pool::most_kept / 48);
    const std::int64_t before = mapped_bytes();
    block_pool pool(count_open);
    for (void*& block : blocks)
        block = pool.take(48);
    EXPECT_EQ(mapped_bytes() - before,
              static_cast<std::int64_t>(pool.kept_bytes() + blocks.size() * 48))
        << "the process took other memory for the chunks than the pool counts";
    for (void* block : blocks)
        pool.give(block, 48);
    EXPECT_EQ(pool.kept_bytes(), block_pool::most_kept + block_pool::chunk_bytes);
    EXPECT_EQ(mapped_bytes() - before,
              static_cast<std::int64_t>(block_pool::most_kept + block_pool::chunk_bytes))
        << "chunks past the bound stayed in the process";
    pool.clear();
    EXPECT_EQ(pool.kept_bytes(), 0u);
    EXPECT_EQ(mapped_bytes(), before) << "an empty chunk stayed in the process after clear";
    pool.give(pool.take(48), 48);
    EXPECT_EQ(pool.kept_bytes(), block_pool::chunk_bytes) << "a pool cleared keeps no more blocks";
    pool.close();
    EXPECT_EQ(pool.kept_bytes(), 0u);
    pool.give(pool.take(48), 48);
    EXPECT_EQ(pool.kept_bytes(), 0u) << "a closed pool kept a block, which nothing gives back";
    EXPECT_EQ(mapped_bytes(), before) << "a closed pool kept a chunk";
    EXPECT_EQ(pool_opens, 1) << "the pool's opening ran other than once, at its first chunk";
}

// A new chunk is made only when every chunk of the class is full: blocks dropped here and there
// across the chunks serve the next ones, and what the pool holds stays within what its blocks in
// use held at their most.
TEST(BlockPool, BlocksDroppedAcrossTheChunksServeBeforeANewChunk) {
    block_pool pool;
    const std::size_t count = 4 * block_pool::chunk_bytes / 64;
    std::vector<void*> blocks;
    std::set<std::uintptr_t> chunks;
    for (std::size_t i = 0; i < count; ++i) {
        blocks.push_back(pool.take(64));
        chunks.insert(chunk_of(blocks.back()));
    }
    const std::size_t kept_at_most = pool.kept_bytes();
    // One of every seven stays, in every chunk.
    for (std::size_t i = 0; i < count; ++i) {
        if (i % 7 != 0) {
            pool.give(blocks[i], 64);
            blocks[i] = nullptr;
        }
    }
    std::size_t in_new_chunks = 0;
    for (void*& block : blocks) {
        if (!block) {
            block = pool.take(50);
            in_new_chunks += !chunks.contains(chunk_of(block));
        }
    }
    EXPECT_EQ(in_new_chunks, 0u) << "a chunk was made while the chunks of the class had room";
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
        EXPECT_EQ(held_chunks({blocks[0], others}), 0u)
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

// The blocks a thread's pool kept go back to the system when the thread ends.
TEST(BlockPool, AThreadThatEndsGivesItsBlocksBack) {
    std::size_t kept = 0;
    std::vector<const void*> blocks;
    std::thread([&kept, &blocks] {
        std::vector<value> strings;
        for (int i = 0; i < 1000; ++i) {
            strings.emplace_back(string_object::make(std::to_string(i)));
            blocks.push_back(strings.back().object.get());
        }
        strings.clear();
        kept = string_object::blocks().kept_bytes();
    }).join();
    EXPECT_GT(kept, 0u) << "the thread's pool kept none of the strings it dropped";
    EXPECT_EQ(held_chunks(blocks), 0u) << "an ended thread's pool kept its chunks";
}

// A string its heap's end leaves held keeps its block, and its chunk, until it goes itself.
TEST(BlockPool, AStringThatOutlivesItsHeapKeepsItsChunkUntilItGoes) {
    value outlives;
    {
        const script_heap heap;
        outlives = value(string_object::make("outlives"));
        value(string_object::make("goes"));
    }
    EXPECT_EQ(outlives.to_string(), "outlives");
    const void* block = outlives.object.get();
    outlives = value();
    EXPECT_EQ(held_chunks({block}), 0u)
        << "the chunk of a string that outlived its heap stayed after the string";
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
    const void* block = nullptr;
    std::thread([&kept_after_drop, &block] {
        held_late.kept_after_drop = &kept_after_drop;
        held_late.text = value(string_object::make("late"));
        block = held_late.text.object.get();
        // The pool opens now, after the holder was made.
        value(string_object::make("early"));
    }).join();
    EXPECT_EQ(kept_after_drop, 0u)
        << "a thread's pool, closed at the thread's end, kept a string dropped after it: "
           "nothing gives that block back";
    EXPECT_EQ(held_chunks({block}), 0u)
        << "the chunk of a string dropped after its thread's pool closed stayed in the process";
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
