#pragma once

#include "tarvine/core/qstring.hpp"
#include "tarvine/i18n/dyn_cow_array.hpp"
#include "tarvine/i18n/string_table.hpp"

#include <cstdint>
#include <iosfwd>

namespace tarvine {

class translator;

// A translatable message: its text is the lookup key of the translation, its domain chooses
// the string table, and its arguments are messages themselves. Placeholders of the translated
// text: "%s" (next argument), "%N%" (argument N), "%N#form%" (argument N as an ordinal),
// "%&N[...%|...%]" (plural branches chosen by argument N), "%%"; ":lang" after N overrides the
// language whose rules apply.
class istring {
public:
    istring(const char* text);
    istring(const qstring& text);

    void add_argument(const istring& argument);

    qstring operator()(const string_table_map& tables) const;
    qstring operator()(const string_tables& tables) const;
    qstring operator()(const string_table& table) const;
    qstring operator()() const;
    qstring operator()(const translator& t) const;

    qstring text;
    bool translatable = true;
    qstring domain;
    dyn_cow_array<istring> arguments;
};

std::ostream& operator<<(std::ostream& out, const istring& message);

// The plural category of n under the rules of a language code.
int plural_form(std::uint64_t n, const qstring& language);

// An ordinal number as the language writes it ("1st", "1re", "1ª", "2:e", "2.").
struct ordinal {
    ordinal(std::uint64_t number, const qstring& language, const qstring& form)
        : number(number), language(language), form(form) {}

    std::uint64_t number;
    qstring language;
    qstring form;  // grammatical form such as "f", or empty
};

std::ostream& operator<<(std::ostream& out, const ordinal& o);

}  // namespace tarvine
