#pragma once

// The values of a script list in one block that grows in place.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "game/script/block_pool.hpp"
#include "game/script/value.hpp"

namespace tarvine::corvel {

// A list grown by appending one value at a time, copied into each larger block, touches about
// twice its final size in fresh pages; std::realloc extends the block where it lies when it can
// and, for blocks with pages of their own, has the system move the pages instead of the bytes.
// Blocks of a few values, which most lists keep, are blocks of the heap's (block_pool), as lists
// and strings are: made beside the lists made with them, and moved by copying their bytes as
// they grow. Either moves values bytewise, which is sound only while a value is trivially
// relocatable: its bytes copied elsewhere are the same value, and the bytes left behind need no
// destructor. It is so while value::object, a boost::intrusive_ptr, holds nothing but the
// address of the object that counts it; that member's type must stay one that does. A smart
// pointer that records its own address (a debugging one, or one linked to its copies) would
// break every list the first time its block moved.
class value_array {
public:
    using value_type = value;
    using size_type = std::size_t;
    using iterator = value*;
    using const_iterator = const value*;
    using reverse_iterator = std::reverse_iterator<iterator>;
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;

    value_array() noexcept = default;
    value_array(std::initializer_list<value> values) { append(values.begin(), values.end()); }
    explicit value_array(std::vector<value>&& values) {
        reserve(values.size());
        for (value& v : values)
            push_back(std::move(v));
    }
    value_array(const value_array& other) { append(other.begin(), other.end()); }
    value_array(value_array&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)),
          size_(std::exchange(other.size_, 0)),
          capacity_(std::exchange(other.capacity_, 0)) {}
    ~value_array() { release(); }

    value_array& operator=(const value_array& other) {
        value_array copy(other);
        swap(copy);
        return *this;
    }
    value_array& operator=(value_array&& other) noexcept {
        value_array taken(std::move(other));
        swap(taken);
        return *this;
    }
    value_array& operator=(std::initializer_list<value> values) {
        assign(values.begin(), values.end());
        return *this;
    }

    std::size_t size() const noexcept { return size_; }
    std::size_t capacity() const noexcept { return capacity_; }
    bool empty() const noexcept { return size_ == 0; }
    static constexpr std::size_t max_size() noexcept {
        return static_cast<std::size_t>(PTRDIFF_MAX) / sizeof(value);
    }

    value* data() noexcept { return data_; }
    const value* data() const noexcept { return data_; }
    value& operator[](std::size_t i) noexcept { return data_[i]; }
    const value& operator[](std::size_t i) const noexcept { return data_[i]; }
    value& back() noexcept { return data_[size_ - 1]; }
    const value& back() const noexcept { return data_[size_ - 1]; }

    iterator begin() noexcept { return data_; }
    iterator end() noexcept { return data_ + size_; }
    const_iterator begin() const noexcept { return data_; }
    const_iterator end() const noexcept { return data_ + size_; }
    reverse_iterator rbegin() noexcept { return reverse_iterator(end()); }
    reverse_iterator rend() noexcept { return reverse_iterator(begin()); }
    const_reverse_iterator rbegin() const noexcept { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const noexcept { return const_reverse_iterator(begin()); }

    // Throws std::bad_alloc, or std::length_error past max_size(), with the array unchanged.
    void reserve(std::size_t count) {
        if (count > capacity_)
            reallocate(count);
    }

    // The value may be one of this array's own: it is taken before the block moves.
    void push_back(const value& v) {
        if (size_ == capacity_) [[unlikely]] {
            push_back_growing(value(v));
            return;
        }
        ::new (static_cast<void*>(data_ + size_)) value(v);
        ++size_;
    }
    void push_back(value&& v) {
        if (size_ == capacity_) [[unlikely]] {
            push_back_growing(std::move(v));
            return;
        }
        ::new (static_cast<void*>(data_ + size_)) value(std::move(v));
        ++size_;
    }
    template <typename... Args>
    value& emplace_back(Args&&... args) {
        push_back(value(std::forward<Args>(args)...));
        return back();
    }

    // Appends the values of [first, last), which may be this array's own, through any
    // iterator. If making a value throws, the array is as before.
    template <std::forward_iterator Iterator>
    void append(Iterator first, Iterator last) {
        const auto count = static_cast<std::size_t>(std::distance(first, last));
        if (count == 0)
            return;
        if (size_ + count <= capacity_) {
            append_constructed(first, last);
            return;
        }
        if constexpr (std::contiguous_iterator<Iterator> &&
                      std::is_same_v<std::iter_value_t<Iterator>, value>) {
            // A range of the block's own values is read from where the block lies after it grew.
            const value* from = std::to_address(first);
            if (owns(from)) {
                const auto offset = static_cast<std::size_t>(from - data_);
                grow_to(size_ + count);
                append_constructed(data_ + offset, data_ + offset + count);
            } else {
                grow_to(size_ + count);
                append_constructed(first, last);
            }
        } else {
            // Any other iterator (a reversed range, a view) may read the block's own values,
            // which a moving block frees: they are made before it moves.
            value_array made;
            made.reserve(count);
            made.append_constructed(first, last);
            grow_to(size_ + count);
            std::uninitialized_move(made.begin(), made.end(), data_ + size_);
            size_ += count;
        }
    }

    template <std::forward_iterator Iterator>
    void assign(Iterator first, Iterator last) {
        value_array fresh;
        fresh.append(first, last);
        swap(fresh);
    }

    void clear() noexcept {
        std::destroy(data_, data_ + size_);
        size_ = 0;
    }

    void swap(value_array& other) noexcept {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
    }

private:
    bool owns(const value* p) const noexcept {
        return std::less_equal<const value*>()(data_, p) &&
               std::less<const value*>()(p, data_ + size_);
    }

    // Constructs in place after the last value; capacity is there.
    template <typename Iterator>
    void append_constructed(Iterator first, Iterator last) {
        const std::size_t old_size = size_;
        try {
            for (; first != last; ++first) {
                ::new (static_cast<void*>(data_ + size_)) value(*first);
                ++size_;
            }
        } catch (...) {
            std::destroy(data_ + old_size, data_ + size_);
            size_ = old_size;
            throw;
        }
    }

    // Whether a block of `count` values is one of the heap's blocks, else the allocator's.
    static bool pooled(std::size_t count) noexcept {
        return count * sizeof(value) <= block_pool::largest;
    }

    [[gnu::noinline]] void push_back_growing(value v);
    // Doubles the capacity, or more when count asks for more.
    void grow_to(std::size_t count);
    void reallocate(std::size_t new_capacity);
    void release() noexcept;

    value* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace tarvine::corvel
