#include "game/state/start_options.hpp"

#include <algorithm>
#include <string_view>

#include "game/state/saved_game_names.hpp"
#include "tarvine/util/unicode.hpp"

namespace tarvine::corvel {

const char* const saved_game_extension = savegame_extension.data();

namespace {

bool names_saved_game(std::string_view argument) {
    const std::string_view extension(saved_game_extension);
    return argument.size() > extension.size() && argument.ends_with(extension);
}

// The saved game's directory made absolute: a bare file name has an empty parent, which as
// the per-user directory would put the settings and the saved games wherever the program
// happens to run. False when the path cannot be made absolute.
bool read_saved_game(const std::string& argument, start_options& options) {
    try {
        const std::filesystem::path file = std::filesystem::absolute(utf8_to_native_path(argument));
        options.saved_game_dir = file.parent_path();
        options.name = native_path_to_utf8(file.filename());
        return true;
    } catch (const std::filesystem::filesystem_error&) {
        return false;
    }
}

}  // namespace

start_options read_start_options(const std::vector<std::string>& arguments) {
    start_options options;
    const std::size_t n = arguments.size();
    auto options_end = arguments.end();
    if (n >= 3 && arguments[n - 2] == "play") {
        options.start = start_options::mode::cutscene;
        options.name = arguments[n - 1];
        options_end -= 2;
    } else if (n >= 2 && names_saved_game(arguments[n - 1]) &&
               read_saved_game(arguments[n - 1], options)) {
        options.start = start_options::mode::saved_game;
        options_end -= 1;
    }
    if (n > 0)
        options.stress_test =
            std::find(arguments.begin() + 1, options_end, "--stress-test") != options_end;
    return options;
}

}  // namespace tarvine::corvel
