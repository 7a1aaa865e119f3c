#pragma once

#include "tarvine/core/qstring.hpp"

#include <string>
#include <unordered_map>

namespace tarvine {

class bin_istream;
class string_table;

// Keyed by qstring: hashed by the record's stored hash and compared by identity, so a lookup
// compares no text.
// Domain to table, as formatting receives it; it does not own the tables.
using string_table_map = std::unordered_map<qstring, const string_table*>;
// Domain to table, held by value.
using string_tables = std::unordered_map<qstring, string_table>;

// The translations of one language, keyed by the untranslated text.
class string_table {
public:
    string_table() = default;
    explicit string_table(const qstring& language) : language(language) {}
    // Parses a message catalogue in the binary gettext layout (either byte order) from the
    // stream's position to its end. Offsets in the catalogue are stream positions.
    string_table(const qstring& language, bin_istream& in);

    // The empty key is never looked up (a catalogue maps it to its header).
    const qstring& translate(const qstring& key) const;
    std::string translate(const std::string& key) const;

    std::unordered_map<qstring, qstring> entries;
    qstring language;
};

}  // namespace tarvine
