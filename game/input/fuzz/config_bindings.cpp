// Feeds arbitrary bytes to the game as its settings file "config": the text is read as the file
// is read, the bindings loaded, the table written in its written form and read again, which
// must give the same table and the same bindings; then every binding is stored as a number,
// and the table written and read once more must give the bindings back.
//
//   fuzz_config_bindings -max_total_time=60 -close_fd_mask=2 CORPUS game/input/fuzz/seeds

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>

#include "game/config/config.hpp"
#include "game/input/bindings.hpp"
#include "tarvine/util/normalize_text.hpp"

namespace {

using namespace tarvine;
using namespace tarvine::corvel;

void check(bool ok) {
    if (!ok)
        std::abort();
}

// The table as the settings file holds it: the bytes made text (UTF-16 converted, line ends
// made LF) and parsed.
config_table read_file(const std::string& bytes) {
    return parse_config_text(normalize_text(bytes));
}

input::binding_table loaded_bindings(config_table& table) {
    input::binding_table bindings;
    bindings.load(table["keyboard"], table["joystick"]);
    return bindings;
}

// Lookups make empty sections, which are written but read back as nothing.
config_table without_empty_sections(config_table table) {
    std::erase_if(table, [](const auto& entry) { return entry.second.empty(); });
    return table;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    config_table table;
    try {
        table = read_file(std::string(reinterpret_cast<const char*>(data), size));
    } catch (const std::exception&) {
        // A text that cannot be read (broken UTF-16): the game runs on its defaults.
        return 0;
    }
    const config_table read = table;
    const input::binding_table bindings = loaded_bindings(table);

    config_table again = read_file(config_text(table));
    check(again == read);
    check(without_empty_sections(table) == read);
    check(loaded_bindings(again) == bindings);

    for (int action = 0; action < input::action_count; ++action)
        table["keyboard"][input::action_name(action)] = std::to_string(bindings.key(action));
    for (int row = 0; row < input::button_row_count; ++row)
        table["joystick"][input::action_name(input::first_button_action + row)] =
            std::to_string(bindings.button(row));
    config_table stored = read_file(config_text(table));
    check(stored == table);
    check(loaded_bindings(stored) == bindings);
    return 0;
}
