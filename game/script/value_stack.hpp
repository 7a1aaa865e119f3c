#pragma once

// The values of the running scripts of this thread, on one stack: a call pushes its argument
// values, the function it runs takes them where they stand as its first locals and extends them
// by its other locals, and the call gives the whole frame back when it ends. So every run lays
// out its frame the same way, whatever its count of locals and arguments, and no call allocates.
//
// The stack is one block reserved at the thread's first call and never moved, so a frame, and a
// reference into it, stays where it is while further frames come and go above it. Its size is
// bounded: runs nest max_run_nesting deep and each frame is as large as its function's locals or
// its call's arguments (a list spread into a call), so a frame that would pass the end is the
// script's error, never growth without end. A page that faults follows the block, so that a
// write past its end stops the program where it happens instead of changing other memory.
//
// Every value above the top is 0: the block starts so, and whatever leaves the stack leaves a 0
// behind. So a run extends its frame by its locals without writing them, and as it ends makes 0
// again only the locals it may have assigned (those below the end its return gives): a frame
// costs what the call uses of it, not the locals its function declares.
//
// The pages of the first `kept` values stay with the thread once touched. Runs that go deeper (a
// long list spread into a call) move the end the calls test against to the end of the block, on
// the slow path that refuses a frame past the end; once the runs have all returned the pages
// they touched past `kept` go back to the system and the end comes back (give_back). So the
// calls test against the end as they did, and pay nothing for it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>

#include "game/script/value.hpp"

namespace tarvine::corvel {

class value_stack {
public:
    // Slots of a thread's stack, 16 MiB: the arguments of a list spread into a call take a slot
    // each, and the largest list the scripts may keep (script_memory) fills a quarter.
    static constexpr std::size_t capacity = std::size_t{1} << 20;

    value_stack() = delete;

    // The values whose pages stay with the thread once touched, 256 KiB: runs nested as deep as
    // they may go, with 500 locals each, fit in them.
    static constexpr std::size_t kept = std::size_t{1} << 14;

    // One past the last value pushed.
    static value* top() noexcept { return top_; }
    // The values on the stack.
    static std::size_t size() noexcept { return static_cast<std::size_t>(top_ - start_); }

    // The runs of this thread have all returned (the outermost script budget ended): when they
    // went past `kept` values, and nothing is on the stack now, the pages past `kept` go back
    // to the system.
    static void give_back() noexcept {
        if (static_cast<std::size_t>(end_ - start_) > kept) [[unlikely]]
            give_back_pages();
    }

    // Room for `count` more values, or scripting_error "Script stack exhausted." when the stack
    // has not that much left. The first call on a thread reserves the block, also for none: the
    // room asked for is one more, so that a thread without a block has too little for any count.
    [[gnu::always_inline]] static void make_room(std::size_t count) {
        // In bytes: the count is scaled where the difference of the pointers would be divided.
        if (reinterpret_cast<std::uintptr_t>(end_) - reinterpret_cast<std::uintptr_t>(top_) <=
            count * sizeof(value)) [[unlikely]]
            reserve(count);
    }

    // The top, with room for `count` more values above it, as make_room.
    [[gnu::always_inline]] static value* room_for(std::size_t count) {
        make_room(count);
        return top_;
    }

    // As room_for, for a count known to be one of the few that a call's arguments mostly are:
    // tested against a limit that far below the end.
    static constexpr std::size_t few = 8;
    template <std::size_t N>
    [[gnu::always_inline]] static value* room_for_few() {
        static_assert(N <= few);
        if (top_ >= limit_) [[unlikely]]
            reserve(N);
        return top_;
    }

    // The values below `top` are made, and those from it on free: a call node that made its
    // arguments in place of free slots says so.
    [[gnu::always_inline]] static void set_top(value* top) noexcept { top_ = top; }
    // The top value, which holds no value that lives (one was never made there, or was made and
    // destroyed), made 0 and given up: the top comes down to it.
    static void give_up(value* top) noexcept {
        std::construct_at(top);
        top_ = top;
    }

    static void push(value&& v) {
        make_room(1);
        place(std::move(v));
    }

    // A value made of `args` pushed; room was made.
    template <typename... Args>
    [[gnu::always_inline]] static void place(Args&&... args) noexcept {
        std::construct_at(top_, std::forward<Args>(args)...);
        ++top_;
    }

    // `count` values pushed, copies of `given`, which are no more, and 0 after them: the locals
    // of a run. Where they start.
    [[gnu::always_inline]] static value* push_frame(std::span<const value> given,
                                                    std::size_t count) {
        make_room(count);
        value* const frame = top_;
        value* v = frame;
        for (const value& g : given)
            std::construct_at(v++, g);
        top_ = v;
        extend(frame + count);
        return frame;
    }

    // `count` values of 0 pushed, room made for them as make_room makes it. They are there
    // already: only the top moves.
    [[gnu::always_inline]] static void push_zeros(std::size_t count) {
        make_room(count);
        extend(top_ + count);
    }

    // The values above `mark` destroyed, the last first, 0 left in their place, and `mark` the
    // top again.
    [[gnu::always_inline]] static void pop_to(value* mark) noexcept {
        value* v = top_;
        if (v == mark)
            return;
        do
            clear(--v);
        while (v != mark);
        top_ = mark;
    }

    // The N values from `start`, which are the top ones, destroyed as pop_to destroys them and
    // `start` the top again. All are destroyed before any is made 0: one register of zeros
    // serves them all.
    template <std::size_t N>
    [[gnu::always_inline]] static void pop_exactly(value* start) noexcept {
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            (std::destroy_at(start + (N - 1 - I)), ...);
            (std::construct_at(start + I), ...);
        }
        (std::make_index_sequence<N>());
        top_ = start;
    }

    // The frame of `count` values from `frame` ends, those from `first` on being the run's own:
    // the values from `first` below `made`, which is at most `count`, are destroyed and 0 again,
    // and `frame + first` is the top again. Every other value of the frame from `first` on must
    // be 0 still: the debug and sanitised builds check that, and stop the program naming the
    // value where one is not.
    [[gnu::always_inline]] static void pop_frame(value* frame, std::size_t first,
                                                 [[maybe_unused]] std::size_t count,
                                                 std::size_t made) noexcept {
        // In one sweep, the last first as pop_to goes: the locals a run assigns mostly follow one
        // another from the first, and those between that it did not assign are 0 already.
        for (value* v = frame + made; v > frame + first;)
            clear(--v);
#ifndef NDEBUG
        check_clear(frame + first, frame + count);
#endif
        top_ = frame + first;
    }

private:
    class block;

    // The value destroyed and 0 in its place: 0 first, so that what the object's release frees
    // meets a stack that holds 0 there already.
    [[gnu::always_inline]] static void clear(value* v) noexcept {
        object* const held = v->object.detach();
        v->integer = 0;
        if (held)
            intrusive_ptr_release(held);
    }

    // The top moved up to `end` over values that are 0.
    [[gnu::always_inline]] static void extend(value* end) noexcept {
#ifndef NDEBUG
        check_clear(top_, end);
#endif
        top_ = end;
    }
    // Stops the program, naming the place, where a value in [first, end) is not 0.
    static void check_clear(const value* first, const value* end) noexcept;

    // Reserves the block at the first call of the thread, and moves the end past `kept` where
    // `count` needs it; raises when `count` does not fit in the block.
    [[gnu::cold, gnu::noinline]] static void reserve(std::size_t count);
    [[gnu::cold, gnu::noinline]] static void give_back_pages() noexcept;
    static void set_end(value* end) noexcept {
        end_ = end;
        limit_ = end - few;
    }

    static constinit thread_local value* start_;
    static constinit thread_local value* top_;
    // The end the calls test against: `kept` values past the start, or the block's end.
    static constinit thread_local value* end_;
    static constinit thread_local value* limit_;  // `few` below the end
};

}  // namespace tarvine::corvel
