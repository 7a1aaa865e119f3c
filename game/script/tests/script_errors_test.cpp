// Errors that stop a script, as the log line of its handler gives them: a bare "Scripting error"
// says what the script did to which value and on which line, whichever node form raised it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/script/tests/run_support.hpp"
#include "tarvine/testing/log_capture.hpp"

namespace tarvine::corvel {
namespace {

using testing::function_of;
using testing::test_context;

// The object a script's "self" holds in the cases that have one.
class toad : public object {};

// The line logged for the error that stops the script, or empty when it ends without one.
std::string logged_line(const std::string& source, bool with_self) {
    symbol_table table = testing::test_table(true);
    table.add_member(qstring("hp"));
    const script_function f = function_of(source, table);
    std::vector<std::string> notes;
    test_context context(notes, &f, with_self ? object_ref(new toad) : nullptr);
    const log_capture log;
    try {
        f.run(context, {});
    } catch (const std::exception& error) {
        context.log_error("handler 't'", error);
    }
    const std::vector<std::string> lines = log.texts_from(4);
    return lines.empty() ? std::string() : lines.back();
}

TEST(ScriptErrors, EachBareScriptingErrorIsLoggedWithWhatWasDoneToWhichValueAndWhere) {
    const std::string head = "Exception in handler 't': ";
    const struct {
        const char* source;
        const char* logged;  // after `head`
        bool with_self = false;
    } cases[] = {
        // A method of an integer: a creature that a full level did not make, a member read.
        {"m = 0\nm.die()", "Scripting error (die() called on the integer 0 on line 2)"},
        {"m = 0\nm.speak(\"hi\", 7)",
         "Scripting error (speak() called on the integer 0 on line 2)"},
        {"return [0][0].x", "Scripting error (x() called on the integer 0 on line 1)"},
        {"note(1)\nreturn (note(2)\n    ).die(1, 2, 3)",
         "Scripting error (die() called on the integer 2 on line 3)"},
        // A member of the self object where there is none.
        {"return hp", "Scripting error (hp() called with no self object on line 1)"},
        {"x = 1\nreturn @hp(x)", "Scripting error (hp() called with no self object on line 2)"},
        // A loop over an integer, an integer spread into a call's arguments.
        {"aux0 = 5\nfor o in aux0:\n    note(o)",
         "Scripting error ('for' over the integer 5 on line 2)"},
        {"n = 1\nreturn min(n, *n)",
         "Scripting error ('*' applied to the integer 1 in a call on line 2)"},
        {"return [].length(*5)",
         "Scripting error ('*' applied to the integer 5 in a call on line 1)"},
        {"return hp(*3)", "Scripting error ('*' applied to the integer 3 in a call on line 1)",
         true},
        // Indexing an integer: a literal, a local read in place, an element.
        {"return 5[0]", "Scripting error ('[]' applied to the integer 5 on line 1)"},
        {"n = 3\ni = 0\nreturn n[i]", "Scripting error ('[]' applied to the integer 3 on line 3)"},
        {"l = [7]\nreturn l[0][0]", "Scripting error ('[]' applied to the integer 7 on line 2)"},
        // Arithmetic on an object, through each form of the operators' nodes.
        {"return [1] - 1", "Scripting error ('-' applied to a list and the integer 1 on line 1)"},
        {"s = \"a\"\nreturn s * 2",
         "Scripting error ('*' applied to a string and the integer 2 on line 2)"},
        {"s = \"a\"\nt = 2\nx = s % t",
         "Scripting error ('%' applied to a string and the integer 2 on line 3)"},
        {"return 6 / note([2])",
         "Scripting error ('/' applied to the integer 6 and a list on line 1)"},
        {"return 1 + \"a\"",
         "Scripting error ('+' applied to the integer 1 and a string on line 1)"},
        {"x = 1\nreturn x + 2 +\\\n    [3] + 4",
         "Scripting error ('+' applied to the integer 3 and a list on line 2)"},
        {"return note(1) - note([2])",
         "Scripting error ('-' applied to the integer 1 and a list on line 1)"},
        {"return -[1]", "Scripting error ('-' applied to a list on line 1)"},
        {"return self - 1",
         "Scripting error ('-' applied to an object of class toad and the integer 1 on line 1)",
         true},
        // Deeper in the body, the line is the operation's own.
        {"for x in [1, 2]:\n    if x == 2:\n        note(x)\n        y = x.hp",
         "Scripting error (hp() called on the integer 2 on line 4)"},
        // Every other error keeps its own text, which says what went wrong.
        {"return [10][2]", "vector::at out of range"},
        {"return 5 % 0", "Division by zero in 5 % 0 on line 1"},
        {"return \"ab\" + 1", "Addition between string and other not defined"},
        {"x = \"ab\"\nreturn x.size()", "ab.size: Cannot call method: size on ab"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(logged_line(c.source, c.with_self), head + c.logged);
    }
}

}  // namespace
}  // namespace tarvine::corvel
