// The general built-in functions: GenericExecutionContext::call_builtin.

#include "game/script/general_builtins.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "game/script/game_services.hpp"
#include "game/script/generic_execution_context.hpp"
#include "game/script/integer_ops.hpp"
#include "game/script/list_object.hpp"
#include "game/script/script_budget.hpp"
#include "game/script/scripting_error.hpp"
#include "tarvine/app/user_data.hpp"
#include "tarvine/core/format.hpp"
#include "tarvine/core/log.hpp"
#include "tarvine/fs/compound_archive.hpp"
#include "tarvine/fs/path.hpp"

namespace tarvine::corvel {

namespace {

using arguments = std::span<const value>;

std::int32_t int_arg(arguments args, std::size_t i) {
    return args[i].to_int();
}

std::int32_t int_arg(arguments args, std::size_t i, std::int32_t absent) {
    return i < args.size() ? args[i].to_int() : absent;
}

std::string text_arg(arguments args, std::size_t i) {
    return args[i].to_string();
}

std::vector<std::string> texts_from(arguments args, std::size_t first) {
    std::vector<std::string> texts;
    for (std::size_t i = first; i < args.size(); ++i)
        texts.push_back(args[i].to_string());
    return texts;
}

value list_of(const std::vector<object_ref>& objects) {
    // Each object handed over is a step, as an element spread into a call is: a crowd asked for
    // again and again in a loop must not cost one step a call.
    script_budget::spend(objects.size());
    auto* list = new list_object;
    value result(list);
    list->elements.assign(objects.begin(), objects.end());
    return result;
}

// Pairs of a level name and an entry, one for each side of a transfer point's cell: top, right,
// bottom, left. A pair missing its entry enters by 0. A single pair serves every side, so that a
// map's handler needs to name a place only once.
std::vector<level_entry> transfer_destinations(arguments pairs) {
    std::vector<level_entry> destinations;
    for (std::size_t i = 0; i < pairs.size(); i += 2)
        destinations.push_back({text_arg(pairs, i), int_arg(pairs, i + 1, 0)});
    if (destinations.size() == 1)
        destinations.resize(4, destinations.front());
    return destinations;
}

// Puts a new world object into the game and gives it to the script; a full game made none, and
// the script gets 0.
value added(game_services& game, object_ref made) {
    if (!made)
        return {};
    game.add_object(made);
    return made;
}

value smallest_or_largest(arguments args, bool largest) {
    if (args[0].is_object())
        return args[0];
    std::int32_t result = args[0].integer;
    for (const value& v : args.subspan(1)) {
        if (!v.is_object())
            result = largest ? std::max(result, v.integer) : std::min(result, v.integer);
    }
    return result;
}

// a / b rounded to the nearest integer, halves up: the floor of (2a + b) / 2b. On 64 bits
// nothing overflows; the result wraps into 32.
std::int32_t div_round(std::int32_t a, std::int32_t b) {
    if (b == 0)
        throw division_by_zero(a, "div_round", 0);
    const std::int64_t numerator = 2 * std::int64_t{a} + b;
    const std::int64_t divisor = 2 * std::int64_t{b};
    std::int64_t quotient = numerator / divisor;
    const std::int64_t remainder = numerator % divisor;
    if (remainder != 0 && ((remainder < 0) != (divisor < 0)))
        --quotient;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(quotient));
}

// By squaring, wrapping like every product of the script.
std::int32_t power(std::int32_t base, std::int32_t exponent) {
    std::int32_t result = 1;
    while (exponent > 0) {
        if (exponent & 1)
            result = integer_ops::multiply(result, base);
        base = integer_ops::multiply(base, base);
        exponent >>= 1;
    }
    return result;
}

// The log's format comes from script data. A width or tab column makes the formatter pad to it
// (a width of a billion built a gigabyte), and it reads its numbers into an int without a bound,
// so every number of a directive is refused above this.
constexpr std::uint32_t max_format_number = 4096;

void check_format_numbers(const std::string& format) {
    // Besides digits, what may stand between "%" and the conversion: "|", a position's "$",
    // flags, "*", the precision's "." and the ignored size modifiers.
    constexpr std::string_view directive_chars = "|$'-=_ +#*.hljzLwI";
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%')
            continue;
        if (i + 1 < format.size() && format[i + 1] == '%') {
            ++i;
            continue;
        }
        std::uint32_t number = 0;
        for (++i; i < format.size(); ++i) {
            const char c = format[i];
            if (c >= '0' && c <= '9') {
                number = number * 10 + static_cast<std::uint32_t>(c - '0');
                if (number > max_format_number)
                    throw scripting_error("Format width too large.");
            } else if (directive_chars.find(c) != std::string_view::npos) {
                number = 0;
            } else {
                break;
            }
        }
        // The loop stopped on the conversion (or a position's closing "%"); the outer loop
        // moves past it.
    }
}

void log_formatted(arguments args) {
    const std::string format = text_arg(args, 0);
    const std::vector<std::string> texts = texts_from(args, 1);
    check_format_numbers(format);
    // Logged as it stands: the message itself is never read as a format. It is the data's own
    // text, quoted as any other.
    log_message(2, log_quote(format_string_list(format, texts)));
}

// Reads the marker from the game's data and stores it in the per-user directory, which tells
// that the game was completed on this machine; then the game ends. A step that fails leaves the
// game running.
void end_game(game_services& game) {
    const std::string marker = fs::global_compound_archive().read_string("completed.txt");
    (user_data_dir() / "completed.txt").write(marker);
    game.end_game();
}

}  // namespace

value GenericExecutionContext::call_builtin(std::uint32_t index, std::span<const value> args) {
    if (index >= general_builtin_count) {
        log_message(4, "Invalid id.");
        return {};
    }
    const general_builtin& builtin = general_builtins[index];
    if (args.size() < static_cast<std::size_t>(builtin.min_args))
        throw scripting_error("Invalid number of arguments for '" + std::string(builtin.name) +
                              "'");
    args = args.first(std::min(args.size(), static_cast<std::size_t>(builtin.max_args)));

    switch (builtin.id) {
        case builtin_id::arg:
            return arg;
        case builtin_id::rand: {
            // The limit is taken unsigned (a negative one is 2^32 + limit); with 0 the result
            // is the whole output, read signed.
            const auto limit = static_cast<std::uint32_t>(int_arg(args, 0));
            return static_cast<std::int32_t>(running_game().random(limit));
        }
        case builtin_id::abs: {
            const std::int32_t n = int_arg(args, 0);
            return n < 0 ? integer_ops::negate(n) : n;
        }
        case builtin_id::player_has: {
            const std::string item = text_arg(args, 0);
            game_services& game = running_game();
            return game.item_count(game.item_index(item));
        }
        case builtin_id::set_flag: {
            const std::int32_t flag = int_arg(args, 0);
            running_game().set_flag(flag, true);
            return {};
        }
        case builtin_id::create_monster:
        case builtin_id::create_monster_with_id: {
            // With an id the flag id stands third and the rest moves one place on.
            const std::size_t shift = builtin.id == builtin_id::create_monster_with_id ? 1 : 0;
            const std::int32_t x = int_arg(args, 0);
            const std::int32_t y = int_arg(args, 1);
            const std::int32_t flag_id = shift ? int_arg(args, 2) : -1;
            const std::string name = text_arg(args, 2 + shift);
            const value init = args.size() > 3 + shift ? args[3 + shift] : value();
            game_services& game = running_game();
            return added(game, game.create_monster(x, y, flag_id, name, init));
        }
        case builtin_id::story_box: {
            const std::int32_t colour = int_arg(args, 0);
            const std::string text = text_arg(args, 1);
            // A tile set without a tile number shows no portrait.
            std::optional<game_services::portrait> portrait;
            if (args.size() == 4)
                portrait = game_services::portrait{text_arg(args, 2), int_arg(args, 3)};
            // Whether the player skipped the box does not reach the script.
            running_game().story_box(text, colour, 0, portrait);
            return {};
        }
        case builtin_id::player_receive: {
            const std::string item = text_arg(args, 0);
            const std::int32_t count = int_arg(args, 1, 1);
            game_services& game = running_game();
            const std::int32_t index = game.item_index(item);
            // The first of its kind goes on where its place is free.
            if (game.add_item(index, count) == count && count > 0)
                game.auto_equip(index);
            return {};
        }
        case builtin_id::player_equip: {
            const std::string item = text_arg(args, 0);
            game_services& game = running_game();
            game.equip(game.item_index(item));
            return {};
        }
        case builtin_id::enter_level: {
            const std::string level = text_arg(args, 0);
            const std::int32_t entry = int_arg(args, 1);
            // No level has that name; the game would read it as no request at all.
            if (level.empty())
                throw scripting_error("enter_level: the level's name is empty");
            running_game().enter_level(level, entry);
            return {};
        }
        case builtin_id::min:
            return smallest_or_largest(args, false);
        case builtin_id::max:
            return smallest_or_largest(args, true);
        case builtin_id::clear_level_flags: {
            const std::string level = args.empty() ? std::string() : text_arg(args, 0);
            running_game().clear_level_flags(level);
            return {};
        }
        case builtin_id::div_round:
            return div_round(int_arg(args, 0), int_arg(args, 1));
        case builtin_id::save_game_state: {
            game_services& game = running_game();
            game.hp() = game.max_hp();
            game.mp() = game.max_mp();
            game.request_state_snapshot();
            return {};
        }
        case builtin_id::story_box_menu: {
            const std::int32_t colour = int_arg(args, 0);
            const std::string text = text_arg(args, 1);
            const std::vector<std::string> choices = texts_from(args, 2);
            const std::int32_t chosen = running_game().story_box_menu(text, choices, colour);
            return chosen < 0 ? 0 : integer_ops::add(chosen, 1);
        }
        case builtin_id::play_cutscene: {
            const std::string name = text_arg(args, 0);
            running_game().play_cutscene(name, 0);
            return {};
        }
        case builtin_id::end_game:
            end_game(running_game());
            return {};
        case builtin_id::mmp:
            return running_game().max_mp();
        case builtin_id::mhp:
            return running_game().max_hp();
        case builtin_id::create_corpse: {
            const std::int32_t x = int_arg(args, 0);
            const std::int32_t y = int_arg(args, 1);
            const std::int32_t flag_id = int_arg(args, 2);
            const std::int32_t dx = int_arg(args, 3);
            const std::int32_t dy = int_arg(args, 4);
            const std::string tile_set = text_arg(args, 5);
            const std::int32_t tile = int_arg(args, 6);
            game_services& game = running_game();
            return added(game, game.create_corpse(x, y, flag_id, dx, dy, tile_set, tile));
        }
        case builtin_id::create_item: {
            const std::int32_t x = int_arg(args, 0);
            const std::int32_t y = int_arg(args, 1);
            const std::int32_t flag_id = int_arg(args, 2);
            const std::string item = text_arg(args, 3);
            const std::int32_t count = int_arg(args, 4, 1);
            const std::int32_t dx = int_arg(args, 5, 0);
            const std::int32_t dy = int_arg(args, 6, 0);
            game_services& game = running_game();
            return added(game, game.create_item(x, y, flag_id, item, count, dx, dy));
        }
        case builtin_id::player:
            return running_game().player();
        case builtin_id::player_has_equipped: {
            const std::string item = text_arg(args, 0);
            game_services& game = running_game();
            return game.item_equipped(game.item_index(item)) ? 1 : 0;
        }
        case builtin_id::open_door: {
            const std::int32_t door = int_arg(args, 0);
            game_services& game = running_game();
            // A level has 16 doors; another number names none of them.
            if (door >= 0 && door < 16)
                game.open_door(door);
            return {};
        }
        case builtin_id::create_transfer_point:
        case builtin_id::create_flying_transfer_point: {
            const std::int32_t x = int_arg(args, 0);
            const std::int32_t y = int_arg(args, 1);
            const std::int32_t flag_id = int_arg(args, 2);
            const std::vector<level_entry> destinations = transfer_destinations(args.subspan(3));
            game_services& game = running_game();
            added(game, game.create_transfer_point(
                            x, y, flag_id, destinations,
                            builtin.id == builtin_id::create_flying_transfer_point));
            // The scripts were written for a game that answered 0 here.
            return {};
        }
        case builtin_id::create_boat:
        case builtin_id::create_dragon: {
            const std::int32_t x = int_arg(args, 0);
            const std::int32_t y = int_arg(args, 1);
            game_services& game = running_game();
            added(game, builtin.id == builtin_id::create_boat ? game.create_boat(x, y)
                                                              : game.create_dragon(x, y));
            return {};
        }
        case builtin_id::pow:
            return power(int_arg(args, 0), int_arg(args, 1));
        case builtin_id::game_frame:
            return running_game().frame();
        case builtin_id::is_current_level_overland:
            return running_game().current_level_overland() ? 1 : 0;
        case builtin_id::get_objects_in: {
            const std::int32_t x1 = int_arg(args, 0);
            const std::int32_t y1 = int_arg(args, 1);
            const std::int32_t x2 = int_arg(args, 2);
            const std::int32_t y2 = int_arg(args, 3);
            return list_of(running_game().objects_in(x1, y1, x2, y2));
        }
        case builtin_id::get_objects:
            return list_of(running_game().objects());
        case builtin_id::set_overlay_text: {
            const std::string text = text_arg(args, 0);
            const std::int32_t ticks = int_arg(args, 1, 100);
            running_game().set_overlay_text(text, ticks);
            return {};
        }
        case builtin_id::set_room: {
            const std::string map = text_arg(args, 0);
            const std::int32_t room = int_arg(args, 1);
            running_game().set_room(map, room);
            return {};
        }
        case builtin_id::buy_menu: {
            const std::vector<std::string> items = texts_from(args, 0);
            running_game().run_buy_menu(items);
            return {};
        }
        case builtin_id::sell_menu:
            return running_game().run_sell_menu() ? 1 : 0;
        case builtin_id::player_unequip: {
            const std::string item = text_arg(args, 0);
            game_services& game = running_game();
            const std::int32_t index = game.item_index(item);
            if (game.item_equipped(index))
                game.unequip(index);
            return {};
        }
        case builtin_id::log:
            log_formatted(args);
            return {};
    }
    return {};
}

}  // namespace tarvine::corvel
