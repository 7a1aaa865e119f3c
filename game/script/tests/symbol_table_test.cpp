/*
 * Checks how a script's names resolve, to indices in a symbol table and to slots of locals. The
 * first tests look names up in a symbol_table, as built or with functions and members added, and
 * compare the index, the error's text and the logged warnings. The last one asks a compile_context
 * for locals, whose slots are handed out from 0 in the order of first use. An unusable name ends
 * the lookup with a parse_error, while a wrong argument count is just logged and the index still
 * comes back.
 */
#include "game/script/symbol_table.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/script/compile_context.hpp"
#include "game/script/parse_error.hpp"
#include "game/script/tests/script_test_support.hpp"
#include "tarvine/testing/log_capture.hpp"

namespace tarvine::corvel {
namespace {

// Gives the index as decimal text or, if the lookup throws, the error's text, so that one string
// in a case can state either outcome. A missing name that is allowed comes out as "-1".
std::string symbol_table_error_of(const symbol_table& table, const char* name, bool assigning,
                                  int count, bool missing_allowed) {
    try {
        return std::to_string(table.lookup(name, assigning, count, missing_allowed));
    } catch (const parse_error& e) {
        return e.what();
    }
}

TEST(ScriptSymbolTable, GeneralBuiltinsComeFirstInEveryTable) {
    const symbol_table plain(false);
    const symbol_table with_self(true);
    EXPECT_FALSE(plain.object_context());
    EXPECT_TRUE(with_self.object_context());
    // The builtins fill the indices 0 to 40, log being the last. One inserted in the middle would
    // shift those after it and fail the samples below.
    EXPECT_EQ(plain.size(), 41u);
    const std::pair<const char*, int> indices[] = {
        {"arg", 0},     {"rand", 1}, {"min", 10},      {"mmp", 18}, {"mhp", 19},
        {"player", 23}, {"pow", 29}, {"buy_menu", 37}, {"log", 40},
    };
    for (const auto& [name, index] : indices) {
        // A count of -1 turns the argument check off, so the index can be asked for without
        // knowing how many arguments the function takes.
        EXPECT_EQ(plain.lookup(name, false, -1, false), index) << name;
        EXPECT_EQ(with_self.lookup(name, false, -1, false), index) << name;
    }
}

TEST(ScriptSymbolTable, LookupErrorsAndCountChecks) {
    const symbol_table table(false);
    log_capture capture;
    struct lookup_case {
        const char* name;
        bool assigning;
        int count;
        bool missing_allowed;
        std::string outcome;
        std::vector<std::string> log;
    };
    // The counts probe both sides of a limit: rand takes exactly 1, so 0 and 2 are logged;
    // create_monster accepts 4 but not 5, log accepts 1000 but not 1001. missing_allowed excuses
    // unknown names only: assigning to rand throws even with it set.
    const lookup_case cases[] = {
        {"nope", false, 0, true, "-1", {}},
        {"nope", false, 0, false, "Parse error: Illegal symbol:  'nope'", {}},
        {"rand", true, 0, true, "Parse error: 'rand' cannot be assigned to", {}},
        {"arg", true, 0, true, "0", {}},
        {"mhp", true, 0, false, "19", {}},
        {"rand", false, 1, true, "1", {}},
        {"rand", false, 0, true, "1", {"Invalid number of arguments for 'rand'"}},
        {"rand", false, 2, true, "1", {"Invalid number of arguments for 'rand'"}},
        {"rand", false, -1, true, "1", {}},
        {"create_monster", false, 4, true, "5", {}},
        {"create_monster",
         false,
         5,
         true,
         "5",
         {"Invalid number of arguments for 'create_monster'"}},
        {"log", false, 1000, true, "40", {}},
        {"log", false, 1001, true, "40", {"Invalid number of arguments for 'log'"}},
        {"min", false, 1, true, "10", {"Invalid number of arguments for 'min'"}},
    };
    for (const lookup_case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.count));
        // Otherwise the warnings of earlier cases would be compared with this case's list.
        capture.clear();
        EXPECT_EQ(symbol_table_error_of(table, c.name, c.assigning, c.count, c.missing_allowed),
                  c.outcome);
        EXPECT_EQ(capture.texts(), c.log);
    }
}

TEST(ScriptSymbolTable, RegistrationContinuesWithoutGaps) {
    symbol_table table(true);
    log_capture capture;
    EXPECT_EQ(table.add_function("continue", false, 0, 0), 41);
    // A repeated name gives back its old index and uses up no new one, so the next new name gets
    // 42, not 43.
    EXPECT_EQ(table.add_function("rand", true, 0, 0), 1);
    EXPECT_EQ(table.add_function("turn", false, 1, 2), 42);
    EXPECT_EQ(capture.texts(),
              std::vector<std::string>{"Symbol 'rand' multiply added to symbol table."});
    // The first registration's kind stays.
    EXPECT_EQ(symbol_table_error_of(table, "rand", true, 0, true),
              "Parse error: 'rand' cannot be assigned to");
}

TEST(ScriptSymbolTable, Members) {
    symbol_table table(true);
    table.add_member(qstring("hp"));
    table.add_member(qstring("hp"));
    EXPECT_TRUE(table.is_member(qstring("hp")));
    EXPECT_FALSE(table.is_member(qstring("speed")));
}

TEST(ScriptCompileContext, LocalsKeepTheirSlotAndRememberAssignment) {
    const symbol_table table(false);
    // Even empty text gives an EOF token, which the stream needs as its end marker.
    const std::vector<token> tokens = testing::tokens_of("");
    compile_context context(token_stream(tokens), table);
    EXPECT_EQ(context.find_local("a", false), 0);
    EXPECT_EQ(context.find_local("b", true), 1);
    EXPECT_EQ(context.find_local("a", true), 0);
    // The flag only ever goes from false to true: a was marked by the call before, and this later
    // use without an assignment must not clear it.
    EXPECT_EQ(context.find_local("a", false), 0);
    ASSERT_EQ(context.locals.size(), 2u);
    EXPECT_TRUE(context.locals[0].assigned);
    EXPECT_TRUE(context.locals[1].assigned);
    EXPECT_EQ(context.find_local("c", false), 2);
    EXPECT_FALSE(context.locals[2].assigned);
}

}  // namespace
}  // namespace tarvine::corvel
