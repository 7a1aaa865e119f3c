// Compiles arbitrary bytes like fuzz_script_compiler (the whole text, and each block of a
// top-level take_block walk, with an object table and a plain one) and runs what compiles,
// against a recording stand-in for the game, as scripts from a damaged or hostile data file
// would run. The object table has a built-in "again" that runs the function once more in a new
// context, as a monster's "init" runs when a script creates a monster. A step budget shared by
// the nested runs bounds the work (loop steps, spread elements, bytes made by "+", runs).
// Checks along the way: nothing but the script's own errors leaves a run, and a run leaves no
// return signal behind.
//
// Cyclic values are counted, not collected, so the leak checker stays off:
//   ASAN_OPTIONS=detect_leaks=0 fuzz_script_run -max_total_time=60 -close_fd_mask=2 CORPUS
//       game/script/fuzz/seeds

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <map>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "game/script/general_builtins.hpp"
#include "game/script/generic_execution_context.hpp"
#include "game/script/list_object.hpp"
#include "game/script/parse_error.hpp"
#include "game/script/script_budget.hpp"
#include "game/script/script_function.hpp"
#include "game/script/symbol_table.hpp"
#include "game/script/tests/recording_game.hpp"
#include "game/script/token_stream.hpp"
#include "game/script/tokenizer.hpp"
#include "tarvine/app/user_data.hpp"
#include "tarvine/testing/temp_dir.hpp"

namespace {

using namespace tarvine::corvel;
using tarvine::qstring;

constexpr std::uint64_t budget_steps = 50000;
// The first number past the general table.
const auto again_index = static_cast<std::uint32_t>(general_builtins.size());

// The self object of object scripts: any attribute may be set and read back (a method call of
// its name answers it), and "boom" fails like an entity method that meets bad arguments.
class creature : public object {
public:
    value call_method(const qstring& name, std::span<const value> args) override {
        static const qstring boom("boom");
        if (name == boom) {
            if (args.empty())
                throw std::out_of_range("vector::at out of range");
            return args[0];
        }
        const auto it = attributes_.find(name);
        return it == attributes_.end() ? value() : it->second;
    }
    void set_attribute(const qstring& name, const value& v) override { attributes_[name] = v; }

private:
    std::map<qstring, value> attributes_;
};

const symbol_table& object_table() {
    static const symbol_table table = [] {
        symbol_table t(true);
        t.add_function("again", false, 0, 2);
        t.add_member(qstring("hp"));
        t.add_member(qstring("boom"));
        return t;
    }();
    return table;
}

const symbol_table& plain_table() {
    static const symbol_table table(false);
    return table;
}

class fuzz_context : public GenericExecutionContext {
public:
    fuzz_context(const script_function& f, object_ref self, value arg)
        : GenericExecutionContext(std::move(self), std::move(arg)), f_(f) {}

    // In the plain table that number is no built-in at all, and the general context logs it.
    value call_builtin(std::uint32_t index, std::span<value> args) override {
        if (index == again_index && self) {
            fuzz_context inner(f_, self, arg);
            return f_.run_taking(inner, args);
        }
        return GenericExecutionContext::call_builtin(index, args);
    }

private:
    const script_function& f_;
};

void run(const script_function& f, bool object_context) {
    const value arguments[] = {value(new list_object({1, "b"})), value("text")};
    const object_ref self = object_context ? object_ref(new creature) : object_ref();
    fuzz_context context(f, self, 7);
    const script_budget budget(budget_steps);
    try {
        f.run(context, arguments);
    } catch (const std::exception&) {
        // The script's own errors: scripting errors, list indexing, formatting, the game's.
    }
    if (context.returning())
        std::abort();
}

void compile_and_run(const symbol_table& table, const token* first, const token* end) {
    static const std::vector<qstring> parameters{qstring("a"), qstring("b")};
    script_function f;
    try {
        f = compile_function(table, first, end, parameters);
    } catch (const parse_error&) {
        return;
    }
    run(f, &table == &object_table());
}

void walk_blocks(const symbol_table& table, const std::vector<token>& tokens) {
    token_stream file(tokens);
    while (!file.at_end()) {
        try {
            const token_stream block = file.take_block();
            compile_and_run(table, block.current(), block.end_marker());
        } catch (const parse_error&) {
            try {
                file.skip_statement();
            } catch (const parse_error&) {
            }
        }
    }
}

testing::recording_game* game = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Nothing the scripts do may reach the real per-user directory: a scratch one stands in,
    // removed when the run ends. The game's data archive stays empty, so "end_game" fails before
    // it would write there.
    static const tarvine::testing::temp_dir scratch(std::filesystem::temp_directory_path(),
                                                    "fuzz-script-run-");
    tarvine::set_user_data_dir(scratch.path());
    game = new testing::recording_game;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<token> tokens;
    tokenize_script(text, tokens, "fuzz");
    for (const symbol_table* table : {&object_table(), &plain_table()}) {
        compile_and_run(*table, tokens.data(), &tokens.back());
        walk_blocks(*table, tokens);
    }
    game->calls.clear();
    game->vars.clear();
    return 0;
}
