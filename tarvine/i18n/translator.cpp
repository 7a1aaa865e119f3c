#include "tarvine/i18n/translator.hpp"

#include "tarvine/core/error.hpp"
#include "tarvine/core/format.hpp"
#include "tarvine/fs/path.hpp"
#include "tarvine/util/bin_stream.hpp"

#include <utility>

namespace tarvine {

std::string read_file(const fs::path& directory, const std::string& file_name) {
    return (directory / file_name).read();
}

translator::translator(const fs::path& directory)
    : reader_([directory](const qstring& domain, const std::string& file_name) {
          return read_file(directory / domain.str(), file_name);
      }) {}

translator::translator(catalogue_reader reader) : reader_(std::move(reader)) {}

void translator::set_language(const qstring& domain, const qstring& language) {
    const auto recorded = languages_.try_emplace(domain).first;
    if (recorded->second == language)
        return;

    std::string bytes;
    try {
        bytes = reader_(domain, format_string("%s.mo", language));
    } catch (const file_not_found&) {
        bytes = reader_(domain, "en.mo");
    }
    bin_istream in(std::move(bytes), std::string());
    string_table table(language, in);

    // Only a complete table is recorded, so a catalogue that fails to parse leaves the
    // previous language and table in place.
    tables_.insert_or_assign(domain, std::move(table));
    table_map_.clear();  // the insertion may have moved every table
    for (const auto& [name, t] : tables_)
        table_map_.emplace(name, &t);
    recorded->second = language;
}

qstring istring::operator()(const translator& t) const {
    return t(*this);
}

}  // namespace tarvine
