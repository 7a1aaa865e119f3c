#pragma once

#include "tarvine/core/qstring.hpp"
#include "tarvine/i18n/istring.hpp"
#include "tarvine/i18n/string_table.hpp"

#include <functional>
#include <string>
#include <unordered_map>

namespace tarvine {

namespace fs {
class path;
}

// Keeps, for every domain, the language chosen for it and its loaded string table, and
// formats messages against them.
class translator {
public:
    // Reads the catalogue file of a domain ("de.mo" in the domain's folder); raises
    // file_not_found when there is none.
    using catalogue_reader =
        std::function<std::string(const qstring& domain, const std::string& file_name)>;

    // Catalogues from "<directory>/<domain>/<language>.mo".
    explicit translator(const fs::path& directory);
    explicit translator(catalogue_reader reader);

    // Loads "<language>.mo" of the domain, falling back to "en.mo" (whose texts are then formatted
    // under the requested language's rules). A failed load changes nothing but noting the
    // domain, so the translator stays usable and a later call tries again.
    void set_language(const qstring& domain, const qstring& language);

    qstring operator()(const istring& message) const { return message(table_map_); }

    const string_table_map& table_map() const { return table_map_; }
    const string_tables& tables() const { return tables_; }
    const std::unordered_map<qstring, qstring>& languages() const { return languages_; }

private:
    std::unordered_map<qstring, qstring> languages_;
    string_tables tables_;
    string_table_map table_map_;  // points into tables_; rebuilt whole after every load
    catalogue_reader reader_;
};

// The bytes of the file name in the directory; raises file_not_found when no alternative of
// the directory holds it.
std::string read_file(const fs::path& directory, const std::string& file_name);

}  // namespace tarvine
