#pragma once

// The window of a running script on the rest of the system: the running function's locals, the
// object the script belongs to, and the four operations through which the syntax tree reaches
// beyond the script. Whoever starts a script makes a context on its own stack for that one run.

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "game/script/global_place.hpp"
#include "game/script/object.hpp"
#include "game/script/value.hpp"

namespace tarvine::corvel {

class ReturnStatement;
struct script_function;

class ExecutionContext {
public:
    ExecutionContext() noexcept {}
    explicit ExecutionContext(object_ref self) noexcept : self(std::move(self)) {}
    ExecutionContext(const ExecutionContext&) = delete;
    ExecutionContext& operator=(const ExecutionContext&) = delete;
    // Inline where a context is made per call: it is dropped in place.
    [[gnu::always_inline]] virtual ~ExecutionContext() {
        if (returned_by_) [[unlikely]]
            drop_return();
    }

    // The value the variable now holds.
    virtual value set_builtin_variable(std::int32_t index, const value& v) = 0;
    // Reading a built-in variable is a call with its index and no arguments. The arguments are
    // the call's own values, which nothing reads after it: a built-in may take them, as a
    // function of the script's own takes them for its first locals (script_function::run_taking).
    virtual value call_builtin(std::uint32_t index, std::span<value> args) = 0;
    virtual value get_global(const std::string& name) = 0;
    // The value assigned.
    virtual value set_global(const std::string& name, const value& v) = 0;
    // As get_global and set_global, with the place the node keeps; by default the place goes
    // unused.
    virtual value read_global(const std::string& name, global_place& place);
    virtual value write_global(const std::string& name, const value& v, global_place& place);

    // The return signal. A return statement stands only where statements stand (under blocks,
    // "if" and "for"), so instead of unwinding the evaluation it leaves its value here, the
    // nodes above it stop at once, and the function run takes the value, and from the statement
    // the end of the locals the function may have assigned when it ran
    // (ReturnStatement::assigned_end), below which the run frees them as it ends
    // (value_stack::pop_frame) instead of all its function assigns.
    void signal_return(value v, const ReturnStatement& by) noexcept {
        if (returned_by_) [[unlikely]] {
            // A later return follows all that an earlier one followed.
            returned_.held = std::move(v);
            returned_by_ = &by;
            return;
        }
        std::construct_at(&returned_.held, std::move(v));
        returned_by_ = &by;
    }
    bool returning() const noexcept { return returned_by_ != nullptr; }

    // The running function's locals, read and written by slot number: its frame on the thread's
    // value stack (value_stack.hpp), which the function run points here while it runs.
    value* locals = nullptr;
    object_ref self;  // null when the script has no object

private:
    friend struct script_function;

    // Out of line: a context is seldom dropped with a return signal standing.
    [[gnu::noinline]] void drop_return() noexcept { std::destroy_at(&returned_.held); }

    // The reference moves out as it is: the held value ends here without its destructor, which
    // would release the reference returned, and the next signal makes one anew in its place.
    value take_return() noexcept {
        returned_by_ = nullptr;
        value v(object_ref(returned_.held.object.get(), false));
        v.integer = returned_.held.integer;
        return v;
    }

    // A context is made for every run: the returned value is made by the return signal and
    // lives while returned_by_ is set.
    union return_slot {
        return_slot() noexcept {}
        ~return_slot() {}
        value held;
    };

    return_slot returned_;
    // The statement that left the signal standing, null for none.
    const ReturnStatement* returned_by_ = nullptr;
};

}  // namespace tarvine::corvel
