// A data file of several script blocks read the way the game's readers read theirs: through an
// engine path from a directory archive, split into tokens, walked block by block, compiled,
// then run against a stand-in for the game.

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/script/general_builtins.hpp"
#include "game/script/generic_execution_context.hpp"
#include "game/script/script_function.hpp"
#include "game/script/tests/recording_game.hpp"
#include "game/script/tests/run_support.hpp"
#include "game/script/token_stream.hpp"
#include "game/script/tokenizer.hpp"
#include "tarvine/fs/native_path.hpp"
#include "tarvine/fs/path.hpp"
#include "tarvine/testing/log_capture.hpp"

namespace tarvine::corvel {
namespace {

// The first number past the general table.
const auto call_index = static_cast<std::uint32_t>(general_builtins.size());

// The blocks of a file of `on NAME PARAMETER...:` entries.
class quest {
public:
    quest(const std::string& text, const std::string& file_name) : table_(false) {
        table_.add_function("call", false, 1, 1000);
        tokenize_script(text, tokens_, file_name);
        token_stream file(tokens_);
        while (!file.at_end()) {
            file.expect_keyword("on");
            const std::string name = file.expect_word();
            std::vector<qstring> parameters;
            while (!file.peek_symbol(":"))
                parameters.emplace_back(file.expect_word());
            file.expect_symbol(":");
            const token_stream block = file.take_block();
            events_[name] =
                compile_function(table_, block.current(), block.end_marker(), parameters);
        }
    }

    const script_function& event(const std::string& name) const { return events_.at(name); }
    std::size_t size() const { return events_.size(); }

private:
    std::vector<token> tokens_;
    symbol_table table_;
    std::map<std::string, script_function> events_;
};

// "call(NAME, ARGUMENT...)" runs another event of the quest, in a context of its own.
class quest_context : public GenericExecutionContext {
public:
    quest_context(const quest& q, value arg)
        : GenericExecutionContext(nullptr, std::move(arg)), quest_(q) {}

    value call_builtin(std::uint32_t index, std::span<value> args) override {
        if (index != call_index)
            return GenericExecutionContext::call_builtin(index, args);
        quest_context inner(quest_, {});
        return quest_.event(args[0].to_string()).run_taking(inner, args.subspan(1));
    }

private:
    const quest& quest_;
};

TEST(ScriptEndToEnd, QuestFile) {
    const fs::path file = fs::from_native(TARVINE_TEST_DATA_DIR "/quest.txt");
    log_capture compile_log;
    const quest q(file.read(), file.to_string());
    EXPECT_EQ(q.size(), 5u);
    EXPECT_TRUE(compile_log.texts().empty());

    testing::recording_game game;
    const auto run = [&](const char* event, std::vector<value> arguments, value arg = {}) {
        quest_context context(q, std::move(arg));
        return testing::describe(q.event(event).run(context, arguments));
    };

    EXPECT_EQ(run("count_to", {3}), "6");
    EXPECT_EQ(run("count_to", {10}), "21");
    EXPECT_EQ(run("count_to", {0}), "0");
    EXPECT_EQ(run("grade", {95}), "\"gold\"");
    EXPECT_EQ(run("grade", {50}), "\"silver\"");
    EXPECT_EQ(run("grade", {12}), "\"none\"");
    EXPECT_EQ(run("double", {21}), "42");

    log_capture log;
    EXPECT_EQ(run("visit", {}, 3), "0");
    EXPECT_EQ(run("visit", {}, "east"), "0");
    EXPECT_EQ(game.vars, (std::map<std::string, std::int32_t>{{"visits", 2}}));
    EXPECT_EQ(log.texts(), (std::vector<std::string>{"Visit 1 of 3", "Visit 2 of east"}));
    EXPECT_EQ(game.calls, std::vector<std::string>{"set_flag(7, on)"});

    game.calls.clear();
    EXPECT_EQ(run("reward", {"sword", 5}), "[gold, [sword, ring, potion]]");
    EXPECT_EQ(game.calls, (std::vector<std::string>{"add_item(sword, 5)", "auto_equip(sword)"}));
    EXPECT_EQ(run("reward", {"potion", -3}), "[none, [sword, ring]]");
}

}  // namespace
}  // namespace tarvine::corvel
