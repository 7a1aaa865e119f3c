#pragma once

// The local values of a running function, read and written by slot number. A context is made
// for every call a script makes through a built-in that runs a function of its own, so making,
// filling and dropping them is most of what a short call costs: the first few slots live inside
// the context, are not touched until a run fills them, and are filled in one pass over the
// arguments; only a function with more locals than that takes a block from the heap. A call's
// own argument values, which nothing reads after it, can instead be borrowed as they stand: they
// stay the caller's to destroy, and anything but reading and writing a slot first moves them
// into storage of the locals' own.

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <new>
#include <span>
#include <utility>

#include "game/script/value.hpp"

namespace tarvine::corvel {

class local_values {
public:
    // Functions have few locals: these many stay inside the context, so a run allocates none.
    static constexpr std::size_t inline_count = 8;

    local_values() noexcept = default;
    local_values(const local_values&) = delete;
    local_values& operator=(const local_values&) = delete;
    local_values(local_values&& other) noexcept { take_from(other); }
    local_values& operator=(local_values&& other) noexcept {
        if (this != &other) {
            release();
            take_from(other);
        }
        return *this;
    }
    local_values& operator=(std::initializer_list<value> values) {
        assign(values.begin(), values.end());
        return *this;
    }
    // Inline, with the common case first: a context's locals are most often empty by the time it
    // is dropped, the run having let go of them.
    [[gnu::always_inline]] ~local_values() {
        if (size_ != 0 || data_ != inline_data()) [[unlikely]]
            release();
    }

    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    // 0 while the values are borrowed.
    std::size_t capacity() const noexcept { return capacity_; }
    value* data() noexcept { return data_; }
    const value* data() const noexcept { return data_; }
    value* begin() noexcept { return data_; }
    value* end() noexcept { return data_ + size_; }
    const value* begin() const noexcept { return data_; }
    const value* end() const noexcept { return data_ + size_; }
    value& operator[](std::size_t i) noexcept { return data_[i]; }
    const value& operator[](std::size_t i) const noexcept { return data_[i]; }

    // Empty locals become copies of `given` followed by empty values up to `count` in all
    // (given.size() <= count): what a run starts with.
    [[gnu::always_inline]] void fill_fresh(std::span<const value> given, std::size_t count) {
        if (count > capacity_) [[unlikely]]
            reserve(count);
        value* slot = data_;
        for (const value& v : given)
            std::construct_at(slot++, v);
        for (std::size_t i = given.size(); i < count; ++i)
            std::construct_at(slot++);
        size_ = count;
    }

    // As fill_fresh, with values that are given away: those that are all the locals are borrowed
    // in place, others are moved in.
    [[gnu::always_inline]] void take_fresh(std::span<value> given, std::size_t count) {
        if (given.size() == count) {
            if (count == 0)
                return;
            data_ = given.data();
            size_ = count;
            capacity_ = 0;
            return;
        }
        if (count > capacity_) [[unlikely]]
            reserve(count);
        value* slot = data_;
        for (value& v : given)
            std::construct_at(slot++, std::move(v));
        for (std::size_t i = given.size(); i < count; ++i)
            std::construct_at(slot++);
        size_ = count;
    }

    // Borrowed values let go of as they are, the locals left empty; the locals' own stay.
    [[gnu::always_inline]] void let_go_of_borrowed() noexcept {
        if (borrowed()) {
            data_ = inline_data();
            size_ = 0;
            capacity_ = inline_count;
        }
    }

    // Empty: borrowed values are let go of as they are, the locals' own destroyed.
    [[gnu::always_inline]] void clear() noexcept {
        if (borrowed()) {
            data_ = inline_data();
            capacity_ = inline_count;
        } else {
            std::destroy(data_, data_ + size_);
        }
        size_ = 0;
    }

    void reserve(std::size_t count) {
        if (count <= capacity_)
            return;
        auto* grown = static_cast<value*>(::operator new(count * sizeof(value)));
        std::uninitialized_move(data_, data_ + size_, grown);
        if (!borrowed()) {
            std::destroy(data_, data_ + size_);
            free_heap();
        }
        data_ = grown;
        capacity_ = count;
    }

    template <typename... Args>
    value& emplace_back(Args&&... args) {
        if (size_ >= capacity_) [[unlikely]]
            reserve(std::max(capacity_ * 2, size_ + 1));
        value* made = std::construct_at(data_ + size_, std::forward<Args>(args)...);
        ++size_;
        return *made;
    }
    void push_back(const value& v) { emplace_back(v); }
    void push_back(value&& v) { emplace_back(std::move(v)); }

    void resize(std::size_t count) {
        own();
        if (count < size_) {
            std::destroy(data_ + count, data_ + size_);
            size_ = count;
            return;
        }
        reserve(count);
        for (; size_ < count; ++size_)
            std::construct_at(data_ + size_);
    }

    template <typename Iterator>
    void assign(Iterator first, Iterator last) {
        clear();
        reserve(static_cast<std::size_t>(std::distance(first, last)));
        for (; first != last; ++first)
            emplace_back(*first);
    }

private:
    value* inline_data() noexcept { return std::launder(reinterpret_cast<value*>(inline_)); }
    bool borrowed() const noexcept { return capacity_ == 0; }

    // Borrowed values moved into storage of the locals' own.
    void own() {
        if (borrowed())
            reserve(std::max(size_, inline_count));
    }

    void free_heap() noexcept {
        if (data_ != inline_data())
            ::operator delete(data_);
    }

    void release() noexcept {
        if (!borrowed()) {
            std::destroy(data_, data_ + size_);
            free_heap();
        }
        data_ = inline_data();
        size_ = 0;
        capacity_ = inline_count;
    }

    // Leaves `other` empty.
    void take_from(local_values& other) noexcept {
        if (other.data_ != other.inline_data()) {
            data_ = std::exchange(other.data_, other.inline_data());
            capacity_ = std::exchange(other.capacity_, inline_count);
            size_ = std::exchange(other.size_, 0);
            return;
        }
        std::uninitialized_move(other.data_, other.data_ + other.size_, inline_data());
        size_ = other.size_;
        other.clear();
    }

    value* data_ = inline_data();
    std::size_t size_ = 0;
    std::size_t capacity_ = inline_count;
    alignas(value) std::byte inline_[inline_count * sizeof(value)];
};

}  // namespace tarvine::corvel
