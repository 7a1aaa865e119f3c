/*
 * Checks how messages become text: placeholder parsing, translation by domain, ordinals, plural
 * categories and the sharing of argument arrays. Most tests walk a table of cases and print the
 * failing one. Formatting is driven by a string table that supplies both the translations and the
 * language; the placeholder cases leave its entries empty, so only the language matters there.
 * Malformed text, a bad argument number and an argument that is no number each raise a different
 * exception, and the cases keep them apart.
 */
#include "tarvine/i18n/istring.hpp"

#include "tarvine/core/error.hpp"

#include <gtest/gtest.h>

#include <boost/lexical_cast.hpp>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace tarvine {
namespace {

// Builds a message whose arguments are plain messages in the empty domain, in the order given.
istring message(const char* text, const std::vector<const char*>& arguments) {
    istring m(text);
    for (const char* a : arguments)
        m.add_argument(istring(a));
    return m;
}

enum class outcome { text, parse_error, out_of_range, bad_cast };

struct format_case {
    const char* text;
    std::vector<const char*> arguments;
    const char* language;
    // Null in the cases that throw, where it is not read.
    const char* expected;  // for outcome::text
    outcome result = outcome::text;
};

TEST(IstringTest, Placeholders) {
    // Without arguments the text is not parsed at all, so "100%" survives; with one, the lone
    // percent sign at the end is dropped. A numbered placeholder does not move the "%s" counter:
    // in "%&1[a%|b%]%s" with 5 and x, the 5 picks "b" and "%s" still takes argument 1, giving
    // "b5". Argument N sits at index N - 1, so a number that is zero, missing or wrapped to zero
    // is out of range. A "-1" converts to the largest 64-bit value.
    const std::vector<format_case> cases = {
        {"100%", {}, "en", "100%"},
        {"%s", {}, "en", "%s"},
        {"100%", {"x"}, "en", "100"},
        {"%s", {"x"}, "en", "x"},
        {"%%", {"x"}, "en", "%"},
        {"a %s b %s", {"1", "2"}, "en", "a 1 b 2"},
        {"%2% then %1%", {"a", "b"}, "en", "b then a"},
        {"%&1[a%|b%]%s", {"5", "x"}, "en", "b5"},
        {"%&1[%s%|%s%]", {"1", "y"}, "en", "1"},
        {"%&1[one file%|%1% files%]", {"1"}, "en", "one file"},
        {"%&1[one file%|%1% files%]", {"7"}, "en", "7 files"},
        {"%&1[x%|y%|z%]", {"0"}, "fr", "x"},
        {"%&1:fr[x%|y%]", {"0"}, "en", "x"},
        {"%&1[x%|%&2[in%|out%]%]!", {"3", "1"}, "en", "in!"},
        {"%&1[%&2[a%|b%]%|c%]", {"3", "4"}, "en", "c"},
        {"%]%|a", {"x"}, "en", "a"},
        {"%&1[open", {"1"}, "en", "open"},
        {"%1#%", {"2"}, "en", "2nd"},
        {"%1#f%", {"1"}, "fr", "1re"},
        {"%1:fr#%", {"1"}, "en", "1er"},
        {"%1:sv#%", {"2"}, "", "2:e"},
        {"%1#%", {"-1"}, "en", "18446744073709551615th"},
        {"%&1[a%|b%]", {"-1"}, "en", "b"},
        {"%4294967297%", {"first"}, "en", "first"},  // argument numbers wrap at 32 bits
        {"%x", {"1"}, "en", nullptr, outcome::parse_error},
        {"%1", {"1"}, "en", nullptr, outcome::parse_error},
        {"%1x", {"1"}, "en", nullptr, outcome::parse_error},
        {"%&1 [", {"1"}, "en", nullptr, outcome::parse_error},
        {"%&1", {"1"}, "en", nullptr, outcome::parse_error},
        {"%0%", {"a", "b"}, "en", nullptr, outcome::out_of_range},
        {"%3%", {"a", "b"}, "en", nullptr, outcome::out_of_range},
        {"%s%s", {"a"}, "en", nullptr, outcome::out_of_range},
        {"%&[a%]", {"1"}, "en", nullptr, outcome::out_of_range},
        {"%&4294967296[a%]", {"1"}, "en", nullptr, outcome::out_of_range},
        {"%&1[a%|b%]", {"x"}, "en", nullptr, outcome::bad_cast},
        {"%1#%", {"1.5"}, "en", nullptr, outcome::bad_cast},
        // Inside an unchosen branch a selection's number is still read and converted.
        {"%&1[%&2[a%|b%]%|c%]", {"3", "z"}, "en", nullptr, outcome::bad_cast},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const istring m = message(c.text, c.arguments);
        // The table has a language but no entries, so each text is formatted as written.
        const string_table t{qstring(c.language)};
        switch (c.result) {
            case outcome::text:
                EXPECT_EQ(m(t).str(), c.expected);
                break;
            case outcome::parse_error:
                EXPECT_THROW(m(t), parse_error);
                break;
            case outcome::out_of_range:
                // The message is checked as well as the type, because standard strings also throw
                // out_of_range and would otherwise pass for a bad argument number.
                try {
                    m(t);
                    ADD_FAILURE() << "no out_of_range";
                } catch (const std::out_of_range& e) {
                    EXPECT_STREQ(e.what(), "dyn_cow_array::at");
                }
                break;
            case outcome::bad_cast:
                EXPECT_THROW(m(t), boost::bad_lexical_cast);
                break;
        }
    }
}

TEST(IstringTest, TranslationAndArgumentDomains) {
    string_table de{qstring("de")};
    de.entries[qstring("%1% file(s)")] = qstring("%&1[eine Datei%|%1% Dateien%]");
    de.entries[qstring("red")] = qstring("rot");
    de.entries[qstring()] = qstring("Project-Id-Version: x");
    string_table fr{qstring("fr")};
    fr.entries[qstring("red")] = qstring("rouge");

    istring m("%1% file(s)");
    m.add_argument(istring("3"));
    // The text is translated before its placeholders are read: 3 is category 1 in German, which
    // takes the second branch, and "%1%" inside it becomes 3.
    EXPECT_EQ(m(de), qstring("3 Dateien"));

    // Each argument is formatted under its own domain.
    string_tables tables;
    // Messages without a domain use the table under the empty key. The outer "%s/%s" has no entry
    // there and is used as it stands.
    tables.emplace(qstring(), de);
    tables.emplace(qstring("colours"), fr);
    istring colour("red");
    colour.domain = qstring("colours");
    istring both("%s/%s");
    both.add_argument(istring("red"));
    both.add_argument(colour);
    EXPECT_EQ(both(tables), qstring("rot/rouge"));

    // The empty key is never looked up, whatever the table maps it to.
    EXPECT_EQ(istring("")(de), qstring());
    EXPECT_EQ(de.translate(std::string("")), "");
    EXPECT_EQ(de.translate(std::string("red")), "rot");
    EXPECT_EQ(de.translate(std::string("blue")), "blue");

    // Untranslatable text without arguments comes back without any lookup.
    istring fixed("red");
    // The table in the empty domain does map "red" to "rot", so a lookup would show in the result.
    fixed.translatable = false;
    EXPECT_EQ(fixed(tables), qstring("red"));
}

TEST(IstringTest, DomainWithoutTableFormatsUntranslated) {
    istring m("%&1[one%|many%] %1#%");
    m.domain = qstring("nowhere");
    m.add_argument(istring("2"));
    EXPECT_EQ(m(), qstring("one 2."));  // no language: plural category 0, ordinal with "."
    std::ostringstream out;
    // Streaming uses no tables and has to match the call without arguments.
    out << m;
    EXPECT_EQ(out.str(), "one 2.");
}

TEST(IstringTest, Ordinals) {
    // English goes by the last digit except for 11 to 13, which take "th" also after a hundred: 21
    // gives "21st" but 111 gives "111th". French uses the form for 1 only, while Spanish and
    // Galician choose their sign by it.
    const struct {
        std::uint64_t number;
        const char* language;
        const char* form;
        const char* written;
    } cases[] = {
        {1, "en", "", "1st"},        {2, "en", "", "2nd"},        {3, "en", "", "3rd"},
        {4, "en", "", "4th"},        {11, "en", "", "11th"},      {12, "en", "", "12th"},
        {13, "en", "", "13th"},      {21, "en", "", "21st"},      {22, "en", "", "22nd"},
        {101, "en", "", "101st"},    {111, "en", "", "111th"},    {112, "en", "", "112th"},
        {1, "fr", "", "1er"},        {1, "fr", "f", "1re"},       {2, "fr", "f", "2e"},
        {1, "es", "", "1\xC2\xBA"},  {1, "es", "f", "1\xC2\xAA"}, {3, "gl", "f", "3\xC2\xAA"},
        {2, "sv", "", "2:e"},        {2, "de", "", "2."},         {5, "nl", "", "5e"},
        {4, "ga", "", "4u\xCC\x81"}, {7, "", "", "7."},
    };
    for (const auto& c : cases) {
        std::ostringstream out;
        out << ordinal(c.number, qstring(c.language), qstring(c.form));
        EXPECT_EQ(out.str(), c.written) << c.number << " " << c.language << " " << c.form;
    }
}

TEST(IstringTest, PluralCategories) {
    // Categories count from zero and serve as the index of the branch to take. The numbers sit at
    // the edges of the rules: Russian puts 21 with 1 but 11 with 5, while Polish puts 21 with 5.
    // Arabic goes by the last two digits above ten, so 103 falls with 3, 111 with 11, and 100 to
    // 102 have a category of their own.
    const struct {
        const char* language;
        std::vector<std::uint64_t> numbers;
        int category;
    } cases[] = {
        {"ru", {1, 21, 101}, 0},
        {"ru", {2, 3, 4, 22}, 1},
        {"ru", {5, 11, 12, 13, 14, 111, 0}, 2},
        {"ar", {0}, 0},
        {"ar", {1}, 1},
        {"ar", {2}, 2},
        {"ar", {3, 10, 103}, 3},
        {"ar", {11, 99, 111}, 4},
        {"ar", {100, 101, 102}, 5},
        {"en", {1}, 0},
        {"en", {0, 2, 18446744073709551615ull}, 1},
        {"fr", {0, 1}, 0},
        {"fr", {2}, 1},
        {"lv", {1, 21}, 0},
        {"lv", {2, 11}, 1},
        {"lv", {0}, 2},
        {"ga", {1}, 0},
        {"ga", {2}, 1},
        {"ga", {3}, 2},
        {"ro", {1}, 0},
        {"ro", {0, 19, 101}, 1},
        {"ro", {20, 100}, 2},
        {"lt", {1, 21}, 0},
        {"lt", {2, 29}, 1},
        {"lt", {10, 11, 12, 20}, 2},
        {"cs", {1}, 0},
        {"sk", {2, 4}, 1},
        {"cs", {5, 22}, 2},
        {"pl", {1}, 0},
        {"pl", {2, 22}, 1},
        {"pl", {12, 21, 5}, 2},
        {"sl", {1, 101}, 0},
        {"sl", {2}, 1},
        {"sl", {3, 4}, 2},
        {"sl", {5, 0}, 3},
        {"ja", {0, 1, 2, 5}, 0},
        {"gl", {1, 2}, 0},
        {"", {1, 2}, 0},
    };
    for (const auto& c : cases)
        for (const std::uint64_t n : c.numbers)
            EXPECT_EQ(plural_form(n, qstring(c.language)), c.category) << c.language << " " << n;
}

TEST(IstringTest, ArgumentArraysAreSharedUntilAppended) {
    istring a("%s %s %s");
    a.add_argument(istring("x"));
    istring b = a;  // shares the array
    // Appending must give b its own array first, or a would grow too.
    b.add_argument(istring("y"));
    EXPECT_EQ(a.arguments.size(), 1u);
    EXPECT_EQ(b.arguments.size(), 2u);
    // The argument is taken as b was before the call, with two arguments. A reference into storage
    // being replaced, or a copy made after the append, would break the check on the nested size
    // below.
    b.add_argument(b);  // an argument taken from the array it joins
    EXPECT_EQ(b.arguments.size(), 3u);
    EXPECT_EQ(b.arguments.at(2).arguments.size(), 2u);

    dyn_cow_array<istring> many;
    // Twenty appends make the array grow repeatedly, and the last element must still be intact
    // when read through the copy.
    for (int i = 0; i < 20; ++i)
        many.push_back(istring(std::to_string(i).c_str()));
    const dyn_cow_array<istring> copy = many;
    EXPECT_EQ(copy.at(19).text, qstring("19"));
    try {
        // Index 20 is one past the last element, the nearest index that has to throw.
        copy.at(20);
        ADD_FAILURE();
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "dyn_cow_array::at");
    }
    EXPECT_THROW(dyn_cow_array<istring>().at(0), std::out_of_range);
}

TEST(IstringTest, FormattingTwiceGivesTheSameInternedResult) {
    const istring m = message("%s-%s", {"a", "b"});
    const qstring first = m();
    // A qstring compares by identity, so equality here means that both calls end at the same
    // interned record, not merely at equal text.
    EXPECT_EQ(first, m());
    EXPECT_EQ(first.str(), "a-b");
}

}  // namespace
}  // namespace tarvine
