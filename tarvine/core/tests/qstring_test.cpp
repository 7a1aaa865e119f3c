/*
 * Checks interned strings: equal texts share one record, and a record's id identifies its text
 * while a handle to it lives. Ids 1 to 1535 belong to the predefined texts and 0 to the empty one;
 * new texts take the next id in turn, and an id is not given out again after its record has gone.
 * Several tests use this as a probe, reading from an id whether a record survived or whether a
 * call interned something. The rest cover byte order, joining, quoting, code point iteration,
 * hashing and streaming.
 */
#include "tarvine/core/qstring.hpp"

#include <cstdlib>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include <gtest/gtest.h>
#include <boost/container_hash/hash.hpp>

namespace tarvine {
namespace {

TEST(Qstring, EveryFormOfTheEmptyTextIsIdZero) {
    // With an explicit length of 0 the bytes behind the pointer do not count, so "abc" gives the
    // empty text as well.
    const qstring forms[] = {
        qstring(),
        qstring(""),
        qstring(static_cast<const char*>(nullptr)),
        qstring(std::string()),
        qstring(std::string_view()),
        qstring("abc", 0),
        empty_qstring(),
        predefined_symbol(0),
    };
    for (const qstring& q : forms) {
        EXPECT_EQ(q.id(), 0u);
        EXPECT_TRUE(q.empty());
        EXPECT_EQ(q.size(), 0u);
        EXPECT_EQ(q, forms[0]);
    }
    EXPECT_FALSE(qstring("it").empty());
}

// The child process of a thread-safe death test starts afresh, so its first new text shows where
// the ids of non-predefined texts begin.
TEST(Qstring, FirstNewTextInAProcessGetsId1536) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The body runs in the child process, so its finding has to travel back as the exit status;
    // the empty pattern accepts whatever the child prints.
    EXPECT_EXIT(
        {
            const qstring first("a text in no table");
            const qstring second(std::string_view("another text in no table"));
            std::exit(first.id() == 1536 && second.id() == 1537 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(Qstring, NewTextsGetConsecutiveIdsAboveThePredefinedOnes) {
    const qstring a("consecutive id one");
    const qstring b("consecutive id two");
    EXPECT_GE(a.id(), 1536u);
    // Holds only while nothing else interns a new text between the two constructions.
    EXPECT_EQ(b.id(), a.id() + 1);
}

TEST(Qstring, RecordLivesWhileAnyHandleDoes) {
    std::uint32_t id;
    {
        qstring a("held text");
        // Kept outside the block's handles as a plain number, so it can be compared after the
        // record has gone.
        id = a.id();
        qstring b(std::string("held text"));
        EXPECT_EQ(a, b);
        EXPECT_EQ(b.id(), id);

        qstring moved(std::move(a));  // a now points at nothing; destroying it must be harmless
        // Takes b off the record, which leaves `moved` as its only handle. Had the record been
        // released, the lookup below would have interned the text anew under a later id.
        b = qstring("other held text");
        EXPECT_EQ(qstring("held text").id(), id);  // still alive through `moved`

        qstring copy;
        copy = moved;
        // Now `copy` alone holds the record; assigning the empty text releases the share of
        // `moved`.
        moved = qstring();
        EXPECT_EQ(qstring("held text").id(), id);  // still alive through `copy`
        const qstring& alias = copy;
        copy = alias;  // self-assignment keeps the record
        EXPECT_EQ(copy.str(), "held text");
    }
    // Every handle has gone, so the text comes back as a new record with a later id.
    const qstring again("held text");
    EXPECT_GT(again.id(), id);

    // Predefined records never go away.
    { const qstring it("it"); }
    EXPECT_EQ(qstring("it").id(), 1u);
}

TEST(Qstring, TextsAreComparedByteForByte) {
    // The length is passed explicitly because a C string would end at the NUL and give just "a".
    const std::string with_nul("a\0b", 3);
    const qstring q(with_nul.data(), with_nul.size());
    EXPECT_EQ(q.size(), 3u);
    EXPECT_EQ(q.str(), with_nul);
    EXPECT_EQ(q[2], 'b');
    EXPECT_NE(q, qstring("a"));
    EXPECT_EQ(q, qstring(with_nul));
    EXPECT_NE(qstring("Case"), qstring("case"));

    const std::string& as_string = q;
    // The conversion hands out the record's own string, not a copy, so the addresses agree.
    EXPECT_EQ(&as_string, &q.str());
}

TEST(Qstring, OrderIsUnsignedByteOrderOfTheTexts) {
    struct {
        const char* less;
        const char* greater;
    } const cases[] = {
        {"B", "a"},         // upper case before lower case
        {"ab", "abc"},      // a prefix first
        {"", "a"},          // the empty text first
        {"z", "\xc3\xa9"},  // bytes above 127 are not negative
        {"a\x01", "a\x7f"},
    };
    // All the operators are checked in both directions, so one that compared ids or signed chars
    // would show up: as a signed char 0xc3 is -61 and would sort before 'z', which is 122.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.less) + " < " + c.greater);
        const qstring a(c.less), b(c.greater);
        EXPECT_TRUE(a < b);
        EXPECT_FALSE(b < a);
        EXPECT_TRUE(a <= b);
        EXPECT_TRUE(b > a);
        EXPECT_TRUE(b >= a);
        EXPECT_FALSE(a >= b);
    }
    const qstring x("x");
    EXPECT_FALSE(x < x);
    EXPECT_FALSE(x > x);
    EXPECT_TRUE(x <= x);
    EXPECT_TRUE(x >= x);
}

TEST(Qstring, ConcatenationAndJoin) {
    const qstring ab("ab"), cd("cd"), empty;
    EXPECT_EQ((ab + cd).str(), "abcd");
    EXPECT_EQ(join_symbols(ab, cd).str(), "ab_cd");
    EXPECT_EQ(join_symbols(ab, cd), qstring("ab_cd"));

    // An empty operand hands back the other operand's very record, with no underscore.
    struct {
        qstring a, b, expected;
    } const cases[] = {
        {empty, cd, cd},
        {ab, empty, ab},
        {empty, empty, empty},
    };
    // Comparing handles rather than texts shows that the same record comes back: joining "ab" with
    // the empty text gives "ab", not "ab_".
    for (const auto& c : cases) {
        EXPECT_EQ(c.a + c.b, c.expected);
        EXPECT_EQ(join_symbols(c.a, c.b), c.expected);
    }
}

TEST(Qstring, QuoteEscapes) {
    struct {
        const char* text;
        char quote_char;
        bool per_byte;
        const char* expected;
    } const cases[] = {
        {"it's", '\'', false, "'it\\'s'"},
        {"it's", '\'', true, "'it\\'s'"},
        {"it's", '"', true, "\"it's\""},
        {"say \"hi\"", '"', true, "\"say \\\"hi\\\"\""},
        {"back\\slash", '"', false, "\"back\\\\slash\""},
        {"", '"', false, "\"\""},
        {"\xc3\xa9", '"', false, "\"\\xe9\""},  // U+00E9
        {"\xc3\xa9", '"', true, "\"\\Xc3\\Xa9\""},
        {"\t", '"', false, "\"\\x09\""},
        {"\t", '"', true, "\"\\X09\""},
        {"\x7f", '"', false, "\"\\x7f\""},
        {"\x7f", '"', true, "\"\\X7f\""},
        {"\n", '"', false, "\"\\n\""},
        {"\n", '"', true, "\"\\n\""},
        {"\xe2\x82\xac", '"', false, "\"\\u20ac\""},          // U+20AC
        {"\xf0\x9f\x98\x80", '"', false, "\"\\U0001f600\""},  // U+1F600
        {"\xf0\x9f\x98\x80", '"', true, "\"\\Xf0\\X9f\\X98\\X80\""},
        {"\xff", '"', true, "\"\\Xff\""},  // any byte is fine per byte
        {"~ ", '"', false, "\"~ \""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(quote(qstring(c.text), c.quote_char, c.per_byte).str(), c.expected);
    }
    // Tested apart from the table, whose C strings would end at the NUL.
    const std::string nul(1, '\0');
    EXPECT_EQ(quote(qstring(nul), '"', true).str(), "\"\\X00\"");
}

TEST(Qstring, WriteEscapedWritesOneUnit) {
    struct {
        std::uint32_t code;
        char quote_char;
        bool per_byte;
        const char* expected;
    } const cases[] = {
        {'\'', '\'', true, "\\'"},      {'"', '\'', true, "\""},
        {92, '"', false, "\\\\"},       {'A', '"', false, "A"},
        {10, '"', true, "\\n"},         {0x10ffff, '"', false, "\\U0010ffff"},
        {0x100, '"', false, "\\u0100"}, {0xff, '"', false, "\\xff"},
        {31, '"', true, "\\X1f"},
    };
    for (const auto& c : cases) {
        std::ostringstream out;
        write_escaped(out, c.code, c.quote_char, c.per_byte);
        EXPECT_EQ(out.str(), c.expected) << c.code;
    }
}

TEST(Qstring, QuotingMalformedUtf8RaisesAndInternsNothing) {
    const char* const malformed[] = {
        "\xff",              // invalid lead byte
        "a\xc3",             // truncated
        "\xc3(",             // bad continuation
        "\xc0\xaf",          // overlong
        "\xed\xa0\x80",      // surrogate
        "\xf4\x90\x80\x80",  // above U+10FFFF
    };
    for (const char* text : malformed) {
        SCOPED_TRACE(::testing::PrintToString(text));
        const qstring q(text);
        // The malformed text is part of both probes, so each round interns texts that are new to
        // the process and takes fresh ids.
        const std::uint32_t before = qstring(std::string("probe before ") + text).id();
        EXPECT_THROW(quote(q, '"', false), utf8::exception);
        const std::uint32_t after = qstring(std::string("probe after ") + text).id();
        // Had quote() interned anything before it threw, the second probe would be at before + 2.
        EXPECT_EQ(after, before + 1);  // the failed quote took no id
    }
}

TEST(Qstring, IteratesCodePoints) {
    const qstring q("a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80");
    // size() counts bytes, 1 + 2 + 3 + 4 = 10, while iteration yields four code points.
    EXPECT_EQ(q.size(), 10u);
    const std::vector<std::uint32_t> code_points(q.begin(), q.end());
    EXPECT_EQ(code_points, (std::vector<std::uint32_t>{0x61, 0xe9, 0x20ac, 0x1f600}));

    const qstring bad("x\xff");
    auto it = bad.begin();
    ++it;
    // Making the iterator and stepping over the valid 'x' succeed; the error comes only when the
    // bad byte is decoded.
    EXPECT_THROW(*it, utf8::invalid_utf8);
    // Iterators over different strings cannot be compared, and trying raises an error instead of
    // returning false.
    EXPECT_THROW((void)(qstring("x").begin() == bad.begin()), std::logic_error);
}

TEST(Qstring, HashIsTheStringHashAndKeysContainers) {
    const qstring q("hashed text");
    EXPECT_EQ(q.hash(), boost::hash<std::string>()("hashed text"));
    EXPECT_EQ(std::hash<qstring>()(q), q.hash());

    std::unordered_map<qstring, int> map;
    map[qstring("one")] = 1;
    map[qstring("two")] = 2;
    // The key is built afresh from a std::string and still finds the entry, since equal texts give
    // equal handles and hashes.
    EXPECT_EQ(map.at(qstring(std::string("one"))), 1);
    EXPECT_EQ(map.count(qstring("three")), 0u);
}

TEST(Qstring, StreamsItsText) {
    std::ostringstream out;
    // The empty text writes nothing, so the two bars end up side by side.
    out << qstring("module") << '|' << qstring() << '|' << qstring("x y");
    EXPECT_EQ(out.str(), "module||x y");
}

}  // namespace
}  // namespace tarvine
