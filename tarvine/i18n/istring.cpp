/*
 * Turns a message with arguments into text in a table's language. The call operators all end in a
 * formatter, which looks up the translation by the message's domain and then scans it once from
 * left to right, replacing placeholders. Each argument is itself a message and gets a formatter of
 * its own, so formatting recurses through nested arguments. Plural placeholders ask plural_form()
 * for a branch and mute the others, and ordinal placeholders print through the ordinal operator.
 * Both take a language's rules from one table built on first use.
 */
#include "tarvine/i18n/istring.hpp"

#include "tarvine/core/error.hpp"

#include <boost/lexical_cast.hpp>
#include <boost/throw_exception.hpp>

#include <algorithm>
#include <initializer_list>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace tarvine {

namespace {

// Each rule is one case in plural_form(), which also fixes how many branches a text in that
// language needs and in which order.
enum class plural_rule {
    none,
    one_other,
    zero_one_other,
    lv,
    ga,
    ro,
    lt,
    east_slavic,
    cs,
    pl,
    sl,
    ar
};
enum class ordinal_rule { dot, romance, en, nl, fr, ga, sv };

// The defaults serve languages that are not listed: plural branch 0 for any number, and ordinals
// with a dot.
struct language_rules {
    plural_rule plural = plural_rule::none;
    ordinal_rule ordinal = ordinal_rule::dot;
};

// Built once; afterwards a lookup is one hash probe and an identity comparison.
const language_rules& rules_of(const qstring& language) {
    static const auto table = [] {
        std::unordered_map<qstring, language_rules> t;
        // The two setters each touch one field, so a code named in one list keeps the default for
        // the other: "de" has a plural rule and dotted ordinals, "gl" romance ordinals and no
        // plural rule.
        auto set_plural = [&t](std::initializer_list<const char*> codes, plural_rule rule) {
            for (const char* code : codes)
                t[qstring(code)].plural = rule;
        };
        auto set_ordinal = [&t](std::initializer_list<const char*> codes, ordinal_rule rule) {
            for (const char* code : codes)
                t[qstring(code)].ordinal = rule;
        };
        set_plural({"it", "bg", "id", "en", "nl", "es", "pt", "sv", "de", "nb",
                    "nn", "da", "fo", "el", "fi", "et", "he", "eo", "tr", "hu"},
                   plural_rule::one_other);
        set_plural({"fr"}, plural_rule::zero_one_other);
        set_plural({"lv"}, plural_rule::lv);
        set_plural({"ga"}, plural_rule::ga);
        set_plural({"ro", "mo"}, plural_rule::ro);
        set_plural({"lt"}, plural_rule::lt);
        set_plural({"ru", "uk", "be", "sr", "hr"}, plural_rule::east_slavic);
        set_plural({"cs", "sk"}, plural_rule::cs);
        set_plural({"pl"}, plural_rule::pl);
        set_plural({"sl"}, plural_rule::sl);
        set_plural({"ar"}, plural_rule::ar);
        set_ordinal({"it", "es", "pt", "gl"}, ordinal_rule::romance);
        set_ordinal({"en"}, ordinal_rule::en);
        set_ordinal({"nl"}, ordinal_rule::nl);
        set_ordinal({"fr"}, ordinal_rule::fr);
        set_ordinal({"ga"}, ordinal_rule::ga);
        set_ordinal({"sv"}, ordinal_rule::sv);
        return t;
    }();
    // Static because a reference to it is returned.
    static const language_rules fallback;
    const auto found = table.find(language);
    return found == table.end() ? fallback : found->second;
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
// A code ends at the first other character, such as "#", "[" or "%". Digits and hyphens are not
// part of it.
bool is_language_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

// Formats one message once: the position, output and branch state are not reset, so each run needs
// a new object. It keeps references to the message and the tables, which must outlive it.
class formatter {
public:
    formatter(const istring& message, const string_table_map& tables)
        : message_(message), tables_(tables) {}

    qstring run() {
        // A domain without a table formats untranslated under no language's rules.
        const auto found = tables_.find(message_.domain);
        // A null pointer stored for the domain is treated like a missing table.
        const string_table* table = found == tables_.end() ? nullptr : found->second;
        const qstring& text =
            message_.translatable && table ? table->translate(message_.text) : message_.text;
        // A text such as "100%" therefore comes out unchanged when it has no arguments, and "%%"
        // stays doubled.
        if (message_.arguments.empty())
            return text;  // placeholders are read only when there are arguments
        language_ = table ? table->language : qstring();

        const std::string& s = text.str();
        text_ = &s;
        while (i_ < s.size()) {
            const char c = s[i_++];
            if (c != '%') {
                // Text in a branch that was not selected is still scanned, since its end has to be
                // found, but not written.
                if (!suppressed_)
                    out_ += c;
                continue;
            }
            if (i_ == s.size())
                break;  // a "%" at the very end is dropped
            placeholder(s[i_++]);
        }
        return qstring(out_);
    }

private:
    // In English "%1% %&1[file%|files%]" gives "1 file" for 1 and "3 files" for 3: "%&1[" picks a
    // branch by argument 1, "%|" starts the next branch and "%]" ends the choice.
    void placeholder(char c) {
        switch (c) {
            case '%':
                if (!suppressed_)
                    out_ += '%';
                break;
            case 's':
                // A "%s" in a muted branch does not advance the counter, so the next one written
                // takes the same argument.
                if (!suppressed_)
                    out_ += format_argument(sequential_++).str();
                break;
            case '|':
                // A "%|" or "%]" outside any choice is dropped without an error.
                if (!branches_.empty())
                    ++branches_.back().first;
                update_suppressed();
                break;
            case ']':
                if (!branches_.empty())
                    branches_.pop_back();
                update_suppressed();
                break;
            case '&':
                plural_selection();
                break;
            default:
                // An unknown placeholder raises the error in a muted branch too.
                if (!is_digit(c))
                    BOOST_THROW_EXCEPTION(parse_error());
                // Steps back so that argument_number() reads this digit as well.
                --i_;
                positional_argument();
        }
    }

    // The digits after the placeholder's start. Accumulated unsigned so that a long run wraps
    // instead of overflowing; the wrapped number simply names no argument.
    std::uint32_t argument_number() {
        // Without any digit the result is 0, which argument_index() turns into an index out of
        // reach.
        std::uint32_t number = 0;
        while (i_ < text_->size() && is_digit((*text_)[i_]))
            number = number * 10 + static_cast<std::uint32_t>((*text_)[i_++] - '0');
        return number;
    }

    // Argument numbers count from 1; 0 becomes an index no array reaches.
    static std::size_t argument_index(std::uint32_t number) {
        // The subtraction wraps in 32 bits before it widens: 1 gives 0, and 0 gives 4,294,967,295.
        return static_cast<std::uint32_t>(number - 1);
    }

    qstring language_override() {
        // Without a colon the table's own language applies. A colon followed by no letter gives an
        // empty code, which has the default rules.
        if (i_ == text_->size() || (*text_)[i_] != ':')
            return language_;
        const std::size_t start = ++i_;
        while (i_ < text_->size() && is_language_char((*text_)[i_]))
            ++i_;
        return qstring(text_->data() + start, i_ - start);
    }

    qstring format_argument(std::size_t index) const {
        // The argument is looked up under its own domain and may have arguments in turn. The
        // muting of this text does not carry over to it.
        return formatter(message_.arguments.at(index), tables_).run();
    }

    // A negative argument counts as its 64-bit two's complement, as an unsigned number.
    std::uint64_t numeric_argument(std::size_t index) const {
        // The number is read back from the formatted text, so an argument that does not format to
        // a whole int raises bad_lexical_cast.
        const int value = boost::lexical_cast<int>(format_argument(index).str());
        // An argument of -1 becomes 18,446,744,073,709,551,615, so the plural rules see a last
        // digit of 5.
        return static_cast<std::uint64_t>(static_cast<std::int64_t>(value));
    }

    void plural_selection() {
        // Evaluated even in a muted branch, so a non-numeric argument raises there as well, unlike
        // in positional_argument().
        const std::uint64_t n = numeric_argument(argument_index(argument_number()));
        const qstring language = language_override();
        const int category = plural_form(n, language);
        if (i_ == text_->size() || (*text_)[i_] != '[')
            BOOST_THROW_EXCEPTION(parse_error());
        ++i_;
        // Counting starts at branch 0. If the text has fewer branches than the category needs,
        // none matches and the whole choice prints nothing.
        branches_.emplace_back(0, category);
        update_suppressed();
    }

    // Reads a number, an optional ":" with a language, an optional "#" with a form, and the
    // closing "%". In "%1:fr#f%" an argument of 1 gives "1re".
    void positional_argument() {
        const std::size_t index = argument_index(argument_number());
        const qstring language = language_override();
        bool as_ordinal = false;
        std::size_t form_start = 0;
        if (i_ < text_->size() && (*text_)[i_] == '#') {
            as_ordinal = true;
            // The form is a run of lower-case letters and may be empty.
            form_start = ++i_;
            while (i_ < text_->size() && (*text_)[i_] >= 'a' && (*text_)[i_] <= 'z')
                ++i_;
        }
        // The placeholder is read to its end either way, so that the scan continues behind it; a
        // muted one skips the formatting and the errors that could come from it.
        if (!suppressed_) {
            if (as_ordinal) {
                const std::uint64_t n = numeric_argument(index);
                std::ostringstream s;
                s << ordinal(n, language, qstring(text_->data() + form_start, i_ - form_start));
                out_ += s.str();
            } else {
                out_ += format_argument(index).str();
            }
        }
        // The closing "%" is required: "%1" alone is a parse error.
        if (i_ == text_->size() || (*text_)[i_] != '%')
            BOOST_THROW_EXCEPTION(parse_error());
        ++i_;
    }

    void update_suppressed() {
        // Choices can be nested, and text is written only while every open choice is at its
        // selected branch. With none open, nothing is muted.
        suppressed_ = std::any_of(branches_.begin(), branches_.end(),
                                  [](const auto& b) { return b.first != b.second; });
    }

    const istring& message_;
    const string_table_map& tables_;
    qstring language_;
    const std::string* text_ = nullptr;
    // The next unread byte of the text.
    std::size_t i_ = 0;
    std::string out_;
    bool suppressed_ = false;
    // Counts the "%s" written so far. Numbered placeholders neither use nor change it.
    std::size_t sequential_ = 0;
    std::vector<std::pair<std::int32_t, std::int32_t>>
        branches_;  // current branch, selected branch
};

}  // namespace

istring::istring(const char* text) : text(text) {}
istring::istring(const qstring& text) : text(text) {}

void istring::add_argument(const istring& argument) {
    arguments.push_back(argument);
}

qstring istring::operator()(const string_table_map& tables) const {
    return formatter(*this, tables).run();
}

qstring istring::operator()(const string_tables& tables) const {
    // The common plain case is answered without building a map.
    if (!translatable && arguments.empty())
        return text;
    string_table_map map;
    // The map points at the caller's tables, which is enough because it is gone when the call
    // returns.
    for (const auto& [domain, table] : tables)
        map.emplace(domain, &table);
    return (*this)(map);
}

qstring istring::operator()(const string_table& table) const {
    // The table serves the empty domain; a message or argument of another domain finds none and
    // stays untranslated.
    const string_table_map map{{qstring(), &table}};
    return (*this)(map);
}

qstring istring::operator()() const {
    // With no tables, texts stay untranslated and plural choices without a language of their own
    // take branch 0.
    return (*this)(string_table_map());
}

std::ostream& operator<<(std::ostream& out, const istring& message) {
    const string_table empty;
    return out << message(empty).str();
}

// Gives the index, from 0, of the branch to use for `n`. Translations have to list their branches
// in this order.
int plural_form(std::uint64_t n, const qstring& language) {
    const std::uint64_t n10 = n % 10;
    const std::uint64_t n100 = n % 100;
    // Covers 10 to 19 in any hundred, so 112 counts as well as 12.
    const bool teen = n100 >= 10 && n100 <= 19;
    switch (rules_of(language).plural) {
        case plural_rule::none:
            return 0;
        case plural_rule::one_other:
            return n == 1 ? 0 : 1;
        case plural_rule::zero_one_other:
            return n <= 1 ? 0 : 1;
        case plural_rule::lv:
            // 21 gives 0, 11 gives 1, and 0 has a form of its own, 2.
            return n10 == 1 && n100 != 11 ? 0 : n != 0 ? 1 : 2;
        case plural_rule::ga:
            return n == 1 ? 0 : n == 2 ? 1 : 2;
        case plural_rule::ro:
            // 0 and 119 give 1, and 20 gives 2. 101 gives 1, since form 0 is for exactly 1.
            return n == 1 ? 0 : (n == 0 || (n100 >= 1 && n100 <= 19)) ? 1 : 2;
        case plural_rule::lt:
            // 21 gives 0, 22 gives 1, and 12 and 20 give 2.
            return n10 == 1 && n100 != 11 ? 0 : n10 >= 2 && !teen ? 1 : 2;
        case plural_rule::east_slavic:
            // 21 gives 0, 22 gives 1, and 12, 25 and 111 give 2.
            return n10 == 1 && n100 != 11 ? 0 : n10 >= 2 && n10 <= 4 && !teen ? 1 : 2;
        case plural_rule::cs:
            return n == 1 ? 0 : n >= 2 && n <= 4 ? 1 : 2;
        case plural_rule::pl:
            // Differs from the rule for Russian at 21, which gives 2 here because form 0 is for
            // exactly 1. 22 gives 1 in both.
            return n == 1 ? 0 : n10 >= 2 && n10 <= 4 && !teen ? 1 : 2;
        case plural_rule::sl:
            // The last two digits decide: 101 gives 0, 102 gives 1, 104 gives 2, and 5 and 111
            // give 3.
            return n100 == 1 ? 0 : n100 == 2 ? 1 : n100 == 3 || n100 == 4 ? 2 : 3;
        case plural_rule::ar:
            // 0, 1 and 2 match exactly; after them the last two digits decide. 103 gives 3, 111
            // gives 4, and 100 to 102 fall through to 5.
            return n == 0                    ? 0
                   : n == 1                  ? 1
                   : n == 2                  ? 2
                   : n100 >= 3 && n100 <= 10 ? 3
                   : n100 >= 11              ? 4
                                             : 5;
    }
    return 0;
}

std::ostream& operator<<(std::ostream& out, const ordinal& o) {
    static const qstring feminine("f");
    // Any form other than "f", an empty one included, takes the masculine ending.
    const bool is_feminine = o.form == feminine;
    switch (rules_of(o.language).ordinal) {
        case ordinal_rule::romance:
            // The UTF-8 bytes of the raised "a" and "o" used as ordinal signs.
            return out << o.number << (is_feminine ? "\xC2\xAA" : "\xC2\xBA");
        case ordinal_rule::en: {
            const std::uint64_t n100 = o.number % 100;
            const char* suffix = "th";
            // Numbers ending in 10 to 19 keep "th": 11 and 112 do, while 21 gets "st" and 102 gets
            // "nd".
            if (n100 < 10 || n100 > 19) {
                switch (o.number % 10) {
                    case 1:
                        suffix = "st";
                        break;
                    case 2:
                        suffix = "nd";
                        break;
                    case 3:
                        suffix = "rd";
                        break;
                    default:
                        break;
                }
            }
            return out << o.number << suffix;
        }
        case ordinal_rule::nl:
            return out << o.number << "e";
        case ordinal_rule::fr:
            // French marks the gender on 1 alone; from 2 on both forms end in "e".
            if (o.number == 1)
                return out << (is_feminine ? "1re" : "1er");
            return out << o.number << "e";
        case ordinal_rule::ga:
            return out << o.number << "u\xCC\x81";  // "u" and a combining acute accent
        case ordinal_rule::sv:
            return out << o.number << ":e";
        case ordinal_rule::dot:
            // Leaves the switch for the dotted form below, as in "3.", which unlisted languages
            // get too.
            break;
    }
    return out << o.number << ".";
}

}  // namespace tarvine
