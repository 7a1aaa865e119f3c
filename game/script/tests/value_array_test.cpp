#include <algorithm>
#include <cstdint>
#include <iterator>
#include <random>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "game/script/block_pool.hpp"
#include "game/script/script_heap.hpp"
#include "game/script/script_memory.hpp"
#include "game/script/value_array.hpp"
#include "tarvine/testing/bounded_child.hpp"

namespace tarvine::corvel {
namespace {

bool value_array_same(const value& a, const value& b) {
    return a.object == b.object && a.integer == b.integer;
}

// Appends of every kind through sizes whose blocks lie first among the small blocks and then in
// pages of their own; the strings' counts are checked after every append, and every value each
// time the block moved or grew.
TEST(ValueArray, GrowingKeepsEveryValueAndCount) {
    // Far more than a game's scripts may keep: what is tested is the array's own growth.
    const script_memory::larger_budget room(std::size_t{256} << 20);
    const value shared[] = {value("a"), value("b"), value("c")};
    const auto expected = [&](std::size_t i) {
        return i % 4 == 3 ? value(static_cast<std::int32_t>(i)) : shared[i % 4];
    };
    value_array array;
    std::int32_t held[3] = {};
    constexpr std::size_t count = 300000;  // 4.8 MB
    for (std::size_t i = 0; i < count; ++i) {
        const value* block = array.data();
        const std::size_t capacity = array.capacity();
        switch (i % 4) {
            case 0:
                array.push_back(shared[0]);
                break;
            case 1:
                array.push_back(value(shared[1]));
                break;
            case 2:
                array.emplace_back(shared[2].object);
                break;
            default:
                array.emplace_back(static_cast<std::int32_t>(i));
                break;
        }
        if (i % 4 != 3)
            ++held[i % 4];
        ASSERT_EQ(array.size(), i + 1);
        for (int k = 0; k < 3; ++k)
            ASSERT_EQ(shared[k].object->reference_count(), 1 + held[k])
                << "string " << k << " at " << i;
        if (array.data() != block || array.capacity() != capacity) {
            for (std::size_t j = 0; j <= i; ++j)
                ASSERT_TRUE(value_array_same(array[j], expected(j)))
                    << "value " << j << " after growing at " << i;
        }
    }
    array.clear();
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(shared[k].object->reference_count(), 1);
}

// What each step does to the array it does to a std::vector of the same values.
struct value_array_step {
    const char* name;
    void (*apply)(value_array& array, std::vector<value>& reference, std::uint32_t pick,
                  std::span<const value> pool);
};

const value_array_step value_array_steps[] = {
    {"push_back of a shared value",
     [](value_array& a, std::vector<value>& r, std::uint32_t pick, std::span<const value> pool) {
         a.push_back(pool[pick % pool.size()]);
         r.push_back(pool[pick % pool.size()]);
     }},
    // The value read is in the block that the append may move.
    {"push_back of its own value",
     [](value_array& a, std::vector<value>& r, std::uint32_t pick, std::span<const value>) {
         if (r.empty())
             return;
         const std::size_t i = pick % r.size();
         a.push_back(a[i]);
         r.push_back(value(r[i]));
     }},
    {"emplace_back of an integer",
     [](value_array& a, std::vector<value>& r, std::uint32_t pick, std::span<const value>) {
         a.emplace_back(static_cast<std::int32_t>(pick));
         r.emplace_back(static_cast<std::int32_t>(pick));
     }},
    {"append of another range",
     [](value_array& a, std::vector<value>& r, std::uint32_t pick, std::span<const value> pool) {
         const std::vector<value> more(pick % 9, pool[pick % pool.size()]);
         a.append(more.begin(), more.end());
         r.insert(r.end(), more.begin(), more.end());
     }},
    // As a list appends its own values: read through a span of the block that grows.
    {"append of its own values",
     [](value_array& a, std::vector<value>& r, std::uint32_t pick, std::span<const value>) {
         const std::size_t from = pick % (r.size() + 1);
         const std::span<const value> own(a.data() + from, a.size() - from);
         a.append(own.begin(), own.end());
         const std::vector<value> copy(r.begin() + static_cast<std::ptrdiff_t>(from), r.end());
         r.insert(r.end(), copy.begin(), copy.end());
     }},
    {"reserve",
     [](value_array& a, std::vector<value>& r, std::uint32_t pick, std::span<const value>) {
         a.reserve(r.size() + pick % 64);
         EXPECT_GE(a.capacity(), r.size() + pick % 64);
     }},
    {"copy and copy assignment",
     [](value_array& a, std::vector<value>& r, std::uint32_t, std::span<const value>) {
         const value_array copy(a);
         ASSERT_EQ(copy.size(), r.size());
         for (std::size_t i = 0; i < r.size(); ++i)
             ASSERT_TRUE(value_array_same(copy[i], r[i])) << "copy's value " << i;
         value_array other{1, 2};
         other = copy;
         a = other;
     }},
    {"move and move assignment",
     [](value_array& a, std::vector<value>&, std::uint32_t, std::span<const value>) {
         value_array moved(std::move(a));
         EXPECT_TRUE(a.empty());
         a = value_array{5};
         a = std::move(moved);
     }},
    {"assign reversed",
     [](value_array& a, std::vector<value>& r, std::uint32_t, std::span<const value>) {
         a.assign(r.rbegin(), r.rend());
         std::reverse(r.begin(), r.end());
     }},
    {"assign a list",
     [](value_array& a, std::vector<value>& r, std::uint32_t pick, std::span<const value> pool) {
         a = {pool[0], static_cast<std::int32_t>(pick), pool[pick % pool.size()]};
         r = {pool[0], static_cast<std::int32_t>(pick), pool[pick % pool.size()]};
     }},
};

// The block of a few values, a list's elements while they are few, is one of the heap
// current() gives, also on a fresh thread where growing it makes the first script value: the
// thread's own heap, which the growth makes, not the pool that keeps none, which maps a chunk of
// its own for each block. Blocks of arrays grown one after another there lie side by side, and
// belong to the heap installed on that thread.
TEST(ValueArray, AFreshThreadsFirstBlocksAreItsOwnHeaps) {
    const auto address = [](const void* p) { return reinterpret_cast<std::uintptr_t>(p); };
    std::vector<std::uintptr_t> blocks;
    std::size_t block_bytes = 0;
    bool own_heap = false;
    std::thread([&] {
        std::vector<value_array> arrays(20);
        for (value_array& array : arrays) {
            array.push_back(value(1));
            blocks.push_back(address(array.data()));
            block_bytes = array.capacity() * sizeof(value);
        }
        own_heap = script_heap::installed() != nullptr;
    }).join();
    EXPECT_TRUE(own_heap) << "growing an array made no heap on the fresh thread";
    for (std::size_t i = 1; i < blocks.size(); ++i)
        ASSERT_EQ(blocks[i] - blocks[i - 1], block_pool::rounded(block_bytes))
            << "the block of array " << i
            << " on a fresh thread was not beside the one before it:"
               " it was not taken from the thread's own heap";
}

// Random steps, with the values and the strings' counts compared after each; the array is
// cleared when it grows past a few thousand values.
TEST(ValueArray, StepsDoWhatTheyDoToAVector) {
    const value pool[] = {value("a"), value("b"), value("c")};
    value_array array;
    std::vector<value> reference;
    std::mt19937 random(59);
    for (int n = 0; n < 3000; ++n) {
        const value_array_step& step = value_array_steps[random() % std::size(value_array_steps)];
        SCOPED_TRACE(std::string(step.name) + ", step " + std::to_string(n));
        step.apply(array, reference, static_cast<std::uint32_t>(random()),
                   std::span<const value>(pool));
        ASSERT_EQ(array.size(), reference.size());
        for (std::size_t i = 0; i < reference.size(); ++i)
            ASSERT_TRUE(value_array_same(array[i], reference[i])) << "value " << i;
        for (const value& p : pool) {
            const auto in_reference =
                std::count_if(reference.begin(), reference.end(),
                              [&](const value& v) { return value_array_same(v, p); });
            ASSERT_EQ(p.object->reference_count(), 1 + 2 * in_reference) << p.to_string();
        }
        if (reference.size() > 4000) {
            array.clear();
            reference.clear();
        }
    }
}

// The array's own values from the last to the first, as its reverse iterators read them, through
// an iterator that is not contiguous. A read after the array's block was made anew (where the
// old one is freed) is counted, not made: the test names the fault instead of reading freed
// memory.
class value_array_own_reversed {
public:
    using iterator_concept = std::forward_iterator_tag;
    using value_type = value;
    using difference_type = std::ptrdiff_t;

    value_array_own_reversed() = default;
    value_array_own_reversed(const value_array& array, std::size_t left, int& stale_reads)
        : array_(&array),
          block_(array.data()),
          capacity_(array.capacity()),
          left_(left),
          stale_reads_(&stale_reads) {}

    value operator*() const {
        if (array_->data() != block_ || array_->capacity() != capacity_) {
            ++*stale_reads_;
            return value();
        }
        return (*array_)[left_ - 1];
    }
    value_array_own_reversed& operator++() {
        --left_;
        return *this;
    }
    value_array_own_reversed operator++(int) {
        value_array_own_reversed before = *this;
        --left_;
        return before;
    }
    friend bool operator==(const value_array_own_reversed& a, const value_array_own_reversed& b) {
        return a.left_ == b.left_;
    }

private:
    const value_array* array_ = nullptr;
    const value* block_ = nullptr;
    std::size_t capacity_ = 0;
    std::size_t left_ = 0;
    int* stale_reads_ = nullptr;
};
static_assert(std::forward_iterator<value_array_own_reversed>);
static_assert(!std::contiguous_iterator<value_array_own_reversed>);

// Appended to itself reversed, an array reads its values before its block grows: full arrays of
// several sizes, and one with room enough, which does not grow.
TEST(ValueArray, AppendOfItsOwnValuesReversedReadsThemBeforeTheBlockGrows) {
    const value s("s");
    for (const std::size_t size : {1, 4, 5, 17, 300}) {
        SCOPED_TRACE(std::to_string(size) + " values");
        value_array array;
        std::vector<value> expected;
        for (std::size_t i = 0; i < size; ++i)
            expected.push_back(i % 3 == 0 ? s : value(static_cast<std::int32_t>(i)));
        array.append(expected.begin(), expected.end());
        const std::vector<value> reversed(expected.rbegin(), expected.rend());
        expected.insert(expected.end(), reversed.begin(), reversed.end());
        const auto own_reversed = [&](value_array& a, int& stale_reads) {
            a.append(value_array_own_reversed(a, a.size(), stale_reads),
                     value_array_own_reversed(a, 0, stale_reads));
        };

        int stale_reads = 0;
        own_reversed(array, stale_reads);
        ASSERT_EQ(stale_reads, 0)
            << "the append read the array's own values after its block was made anew";
        ASSERT_EQ(array.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i)
            ASSERT_TRUE(value_array_same(array[i], expected[i])) << "value " << i;

        // Through the array's own reverse iterators, as a script's code would.
        value_array again;
        again.append(expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(size));
        again.append(again.rbegin(), again.rend());
        ASSERT_EQ(again.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i)
            ASSERT_TRUE(value_array_same(again[i], expected[i]))
                << "reverse iterators, value " << i;

        value_array roomy;
        roomy.reserve(2 * size);
        roomy.append(expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(size));
        own_reversed(roomy, stale_reads);
        EXPECT_EQ(stale_reads, 0) << "an append with room enough made the block anew";
        EXPECT_EQ(roomy.size(), expected.size());
    }
    EXPECT_EQ(s.object->reference_count(), 1);
}

// Each of the array's own values pushed back onto it, and its own ranges appended, while its
// block grows: read before the block moves. A read after it reads freed memory, which ends the
// child under the sanitizers and gives another value without them: either way the test fails
// saying so, and the rest of the program runs on.
TEST(ValueArray, ItsOwnValuesAddedAsTheBlockGrowsAreReadFirst) {
    SCOPED_TRACE("the array's own values, added as its block grew, were read after it moved");
    TARVINE_IN_BOUNDED_CHILD(tarvine::testing::child_bounds{}, {
        const value strings[] = {value("a"), value("b")};
        value_array array{strings[0]};
        std::vector<value> expected{strings[0]};
        for (std::size_t n = 0; n < 3000; ++n) {
            const std::size_t from = (n * 7) % expected.size();
            if (n % 5 == 4) {
                const std::span<const value> own(array.data() + from, array.size() - from);
                array.append(own.begin(), own.end());
                const std::vector<value> copy(expected.begin() + static_cast<std::ptrdiff_t>(from),
                                              expected.end());
                expected.insert(expected.end(), copy.begin(), copy.end());
            } else if (n % 5 == 3) {
                array.push_back(std::move(array[from]));
                expected.push_back(std::exchange(expected[from], value()));
            } else {
                array.push_back(array[from]);
                expected.push_back(value(expected[from]));
            }
            if (n % 7 == 0) {
                array.push_back(strings[n % 2]);
                expected.push_back(strings[n % 2]);
            }
            ASSERT_EQ(array.size(), expected.size());
            for (std::size_t i = 0; i < expected.size(); ++i)
                ASSERT_TRUE(value_array_same(array[i], expected[i]))
                    << "value " << i << " after step " << n;
            if (expected.size() > 2000) {
                array = value_array{strings[0], strings[1]};
                expected = {strings[0], strings[1]};
            }
        }
    });
}

// A value that cannot be made, the last of an append that needed a larger block.
struct value_array_failing_source {
    value v;
    bool fails = false;
    operator value() const {
        if (fails)
            throw std::runtime_error("no value");
        return v;
    }
};

TEST(ValueArray, FailedAppendLeavesTheArrayAsItWas) {
    const value s("s");
    value_array array{s, 1, 2, 3};
    ASSERT_EQ(array.capacity(), array.size());
    const std::vector<value_array_failing_source> sources = {{s}, {7}, {s}, {s, true}};
    EXPECT_THROW(array.append(sources.begin(), sources.end()), std::runtime_error);
    EXPECT_THROW(array.reserve(value_array::max_size() + 1), std::length_error);
    ASSERT_EQ(array.size(), 4U);
    EXPECT_TRUE(value_array_same(array[0], s));
    for (std::int32_t i = 1; i < 4; ++i)
        EXPECT_TRUE(value_array_same(array[static_cast<std::size_t>(i)], value(i)));
    EXPECT_EQ(s.object->reference_count(), 1 + 1 + 3);  // here, the array's, the sources'
}

}  // namespace
}  // namespace tarvine::corvel
