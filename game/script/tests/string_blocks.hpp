#pragma once

// What a string takes as it is made, seen from a test: one block, from the pool of string blocks
// (block_pool) for the sizes it serves, or from the allocator for the others.

#include <malloc.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "game/script/block_pool.hpp"
#include "game/script/script_memory.hpp"
#include "game/script/scripting_error.hpp"
#include "game/script/string_object.hpp"
#include "game/script/value.hpp"
#include "tarvine/testing/allocation_tracker.hpp"

namespace tarvine::corvel::testing {

// Makes a string of `length` bytes with `make`, into `made`, and checks that it took one block
// of its size and nothing besides. No other string may stand beside it on the way: the scripts'
// budget is what they hold and this string's bytes. A size the pool serves finds a block at hand
// (one of another string kept, one of a string dropped beside it), so that the pool makes no
// chunk: its block is all the pool gives, and the allocator is asked for nothing.
inline ::testing::AssertionResult made_in_one_block(std::size_t length,
                                                    const std::function<value()>& make,
                                                    value& made) {
    namespace allocations = tarvine::testing::allocations;
    const std::size_t whole = sizeof(string_object) + length;
    const std::size_t block = block_pool::rounded(whole);
    const bool pooled = block <= block_pool::largest;
    value beside;
    if (pooled) {
        beside = value(string_object::make(std::string(length, 'w')));
        value(string_object::make(std::string(length, 'd')));
    }
    const std::size_t kept = string_object::blocks().kept_bytes();
    std::int64_t live = 0;
    {
        const script_memory::larger_budget exact(script_memory::held() + whole);
        const allocations::tracked_scope tracked;
        try {
            made = make();
        } catch (const scripting_error& e) {
            return ::testing::AssertionFailure() << "another string stood beside the one of "
                                                 << length << " bytes as it was made: " << e.what();
        }
        live = allocations::live_bytes;
    }
    const std::size_t taken = kept - string_object::blocks().kept_bytes();
    const std::int64_t own =
        pooled ? 0 : static_cast<std::int64_t>(malloc_usable_size(made.object.get()));
    if (taken != (pooled ? block : 0) || live != own)
        return ::testing::AssertionFailure()
               << "a string of " << length << " bytes took " << taken
               << " bytes of the pool's blocks and kept " << live
               << " of the allocator's, not one block of " << block << " bytes";
    return ::testing::AssertionSuccess();
}

}  // namespace tarvine::corvel::testing
