/*
 * Finds the translation stored for a text, and answers with the text itself when it is empty or
 * has none.
 */
#include "tarvine/i18n/string_table.hpp"

namespace tarvine {

// The result can refer to the key passed in, so it must not outlive a temporary key.
const qstring& string_table::translate(const qstring& key) const {
    if (key.empty())
        return key;
    const auto found = entries.find(key);
    return found == entries.end() ? key : found->second;
}

std::string string_table::translate(const std::string& key) const {
    const qstring interned(key);
    return translate(interned).str();
}

}  // namespace tarvine
