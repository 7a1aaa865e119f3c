/*
 * Turns game names into file names and back, and finds, lists and deletes the files behind them.
 * No index is kept: each lookup decodes the directory's file names afresh, and a name that fails
 * to decode marks a file as not a saved game. Existence checks and deletion both go through
 * saved_game_file, so they agree on which file a name means.
 */
#include "game/state/saved_game_names.hpp"

#include <stdexcept>

#include "tarvine/app/user_data.hpp"
#include "tarvine/fs/path.hpp"

namespace tarvine::corvel {

namespace {

constexpr std::size_t max_game_name_bytes = 32;

bool is_ascii_alnum(int c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

}  // namespace

bool is_game_name_char(int character) {
    return is_ascii_alnum(character) || character == ' ' || character == '-' || character == '\'' ||
           character == '.';
}

bool is_valid_game_name(std::string_view name) {
    if (name.empty() || name.size() > max_game_name_bytes)
        return false;
    if (!is_ascii_alnum(static_cast<unsigned char>(name.front())))
        return false;
    for (const char c : name)
        if (!is_game_name_char(static_cast<unsigned char>(c)))
            return false;
    return true;
}

std::string savegame_file_name(std::string_view name) {
    std::string file;
    for (const char c : name) {
        // "-" starts each two-character escape, so it must be doubled itself: "Al's-2 b" becomes
        // "Al-0s--2_b" before the extension.
        switch (c) {
            case ' ':
                file += '_';
                break;
            case '\'':
                file += "-0";
                break;
            case '-':
                file += "--";
                break;
            case '/':
                file += "-1";
                break;
            default:
                file += c;
        }
    }
    file += savegame_extension;
    return file;
}

std::string game_name_from_file_name(std::string_view file_name) {
    const auto illegal = [] { return std::runtime_error("Illegal savegame file name"); };
    // A file name that is the extension alone is refused here too, so the encoded part has at
    // least one character.
    if (file_name.size() <= savegame_extension.size() || !file_name.ends_with(savegame_extension))
        throw illegal();
    const std::string_view encoded =
        file_name.substr(0, file_name.size() - savegame_extension.size());
    std::string name;
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        const char c = encoded[i];
        // An unknown escape keeps both characters, so "Bob-2" reads as "Bob-2", and a lone "-" at
        // the end stands for itself.
        if (c == '_') {
            name += ' ';
        } else if (c == '-' && i + 1 < encoded.size()) {
            const char next = encoded[++i];
            if (next == '0')
                name += '\'';
            else if (next == '1')
                name += '/';
            else if (next == '-')
                name += '-';
            else
                name += {'-', next};
        } else {
            name += c;
        }
    }
    // Decoding accepts more than a game name may hold: "a-1b" gives "a/b", which is refused here.
    if (!is_valid_game_name(name))
        throw illegal();
    return name;
}

fs::path saved_game_path(const std::string& name) {
    return user_data_dir() / savegame_file_name(name);
}

fs::path saved_game_file(const std::string& name) {
    fs::path written = saved_game_path(name);
    if (written.exists())
        return written;
    // The exception is caught for each file, so that one foreign file does not end the search.
    for (const std::string& file : user_data_dir().list()) {
        try {
            if (game_name_from_file_name(file) == name)
                return user_data_dir() / file;
        } catch (const std::runtime_error&) {
            // Not a saved game.
        }
    }
    return written;
}

bool saved_game_exists(const std::string& name) {
    return saved_game_file(name).exists();
}

// A name appears twice when two files decode to it, such as "Bob-2" and "Bob--2".
std::vector<std::string> list_saved_games() {
    std::vector<std::string> names;
    for (const std::string& file : user_data_dir().list()) {
        try {
            names.push_back(game_name_from_file_name(file));
        } catch (const std::runtime_error&) {
            // Not a saved game: the directory also holds the settings and the logs.
        }
    }
    return names;
}

bool any_saved_game() {
    return !list_saved_games().empty();
}

void delete_saved_game(const std::string& name) {
    // The copy the last save replaced would otherwise outlive the game, unseen and unlisted.
    const fs::path file = saved_game_file(name);
    // The path was settled before anything is removed: looked up again now, the name could lead to
    // another file that decodes to it, and the wrong ".bak" would go.
    file.remove();
    (file + ".bak").remove();
}

}  // namespace tarvine::corvel
