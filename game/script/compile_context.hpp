#pragma once

// The state of one compilation: the token cursor, the symbol table in use and the function's
// local slots. A function has one flat set of locals, numbered in the order the compiler first
// meets their names; there is no block scope.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/script/code.hpp"
#include "game/script/fast_nodes.hpp"
#include "game/script/symbol_table.hpp"
#include "game/script/token_stream.hpp"

namespace tarvine::corvel {

class compile_context {
public:
    struct local_slot {
        std::string name;
        bool assigned = false;  // assigned anywhere in the function, or a parameter
    };

    // The deepest nesting accepted, of the compiler's own descent (brackets, calls, prefixes,
    // suites, ...) and of the tree it builds: compiling, evaluating, printing and freeing a tree
    // all recurse once per level, and a deeper script would overflow the stack.
    static constexpr std::uint32_t max_nesting = 256;

    // Holds one level of the compiler's descent while it lives; raises "nesting too deep" at
    // the current token when that level is one too many.
    class nesting_guard {
    public:
        explicit nesting_guard(compile_context& context);
        ~nesting_guard() { --context_.depth_; }
        nesting_guard(const nesting_guard&) = delete;
        nesting_guard& operator=(const nesting_guard&) = delete;

    private:
        compile_context& context_;
    };

    compile_context(token_stream cursor, const symbol_table& symbols)
        : cursor(cursor), symbols(symbols), object_context(symbols.object_context()) {}

    // A parameter's slot, the next one, assigned: parameters come before any other local.
    void add_parameter(std::string name);
    // The slot of `name`, appended when new; assigning marks it assigned.
    std::int32_t find_local(std::string_view name, bool assigning);

    // One past the last local that a run may have assigned when it reaches the cursor, the
    // parameters counted in: the last assigned before it in the text, every one inside a loop
    // (whose later statements ran in the passes before). What a return statement here gives its
    // run to free below (ExecutionContext::signal_return).
    std::size_t assigned_here() const noexcept {
        return loops_ > 0 ? ReturnStatement::every_local : assigned_end_;
    }
    // One past the last local assigned anywhere in the text so far, the parameters counted in.
    std::size_t assigned_end() const noexcept { return assigned_end_; }

    // Holds the compiler inside the body of a loop while it lives.
    class loop_guard {
    public:
        explicit loop_guard(compile_context& context) noexcept : context_(context) {
            ++context_.loops_;
        }
        ~loop_guard() { --context_.loops_; }
        loop_guard(const loop_guard&) = delete;
        loop_guard& operator=(const loop_guard&) = delete;

    private:
        compile_context& context_;
    };

    // Every node of the compiler is made here, so that no tree grows past max_nesting; a faster
    // form of the node takes its place where there is one.
    template <typename Node, typename... Args>
    code_ptr make(Args&&... args) {
        code_ptr node = specialise(std::make_shared<const Node>(std::forward<Args>(args)...));
        if (node->height() > max_nesting)
            raise_parse_error(cursor, "nesting too deep");
        return node;
    }

    token_stream cursor;
    const symbol_table& symbols;
    std::vector<local_slot> locals;
    const bool object_context;

private:
    std::uint32_t depth_ = 0;
    std::uint32_t loops_ = 0;  // loops whose body is being compiled
    std::size_t parameters_ = 0;
    std::size_t assigned_end_ = 0;
};

}  // namespace tarvine::corvel
