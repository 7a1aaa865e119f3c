// The general built-ins: their table, the function of each row, and the calls and assignments of
// the generic context, which read the table.

#include "game/script/general_builtins.hpp"

#include <algorithm>
#include <array>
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

std::vector<std::string> texts_from(arguments args, std::size_t first,
                                    std::size_t most = std::string::npos) {
    std::vector<std::string> texts;
    for (std::size_t i = first; i < args.size(); ++i)
        texts.push_back(most == std::string::npos ? args[i].to_string()
                                                  : log_quote(args[i].to_string(), most));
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
std::int32_t rounded_quotient(std::int32_t a, std::int32_t b) {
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
    check_format_numbers(format);
    // The message is bounded as a whole, as every plain line of the log is: its first
    // log_text_bytes are written. No byte of an argument past that many can land among them (a
    // width pads no further), so each is cut there first, and a thousand long strings build a
    // message of a thousand bounds at most.
    const std::vector<std::string> texts = texts_from(args, 1, log_text_bytes);
    // Logged as it stands: the message itself is never read as a format.
    log_message(2, format_string_list(format, texts));
}

// With a flag id the flag id stands third and the rest moves one place on.
value create_monster_from(arguments args, bool with_flag_id) {
    const std::size_t shift = with_flag_id ? 1 : 0;
    const std::int32_t x = int_arg(args, 0);
    const std::int32_t y = int_arg(args, 1);
    const std::int32_t flag_id = with_flag_id ? int_arg(args, 2) : -1;
    const std::string name = text_arg(args, 2 + shift);
    const value init = args.size() > 3 + shift ? args[3 + shift] : value();
    game_services& game = running_game();
    return added(game, game.create_monster(x, y, flag_id, name, init));
}

value create_transfer_point_from(arguments args, bool flying) {
    const std::int32_t x = int_arg(args, 0);
    const std::int32_t y = int_arg(args, 1);
    const std::int32_t flag_id = int_arg(args, 2);
    const std::vector<level_entry> destinations = transfer_destinations(args.subspan(3));
    game_services& game = running_game();
    added(game, game.create_transfer_point(x, y, flag_id, destinations, flying));
    // The scripts were written for a game that answered 0 here.
    return {};
}

// The function of each row, named after its built-in.
namespace run {

using context = GenericExecutionContext;

value arg(context& c, arguments) {
    return c.arg;
}

value assign_arg(context& c, const value& v) {
    c.arg = v;
    return c.arg;
}

value rand(context&, arguments args) {
    // The limit is taken unsigned (a negative one is 2^32 + limit); with 0 the result is the
    // whole output, read signed.
    const auto limit = static_cast<std::uint32_t>(int_arg(args, 0));
    return static_cast<std::int32_t>(running_game().random(limit));
}

value abs(context&, arguments args) {
    const std::int32_t n = int_arg(args, 0);
    return n < 0 ? integer_ops::negate(n) : n;
}

value player_has(context&, arguments args) {
    const std::string item = text_arg(args, 0);
    game_services& game = running_game();
    return game.item_count(game.item_index(item));
}

value set_flag(context&, arguments args) {
    const std::int32_t flag = int_arg(args, 0);
    running_game().set_flag(flag, true);
    return {};
}

value create_monster(context&, arguments args) {
    return create_monster_from(args, false);
}

value story_box(context&, arguments args) {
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

value player_receive(context&, arguments args) {
    const std::string item = text_arg(args, 0);
    const std::int32_t count = int_arg(args, 1, 1);
    game_services& game = running_game();
    const std::int32_t index = game.item_index(item);
    // The first of its kind goes on where its place is free.
    if (game.add_item(index, count) == count && count > 0)
        game.auto_equip(index);
    return {};
}

value player_equip(context&, arguments args) {
    const std::string item = text_arg(args, 0);
    game_services& game = running_game();
    game.equip(game.item_index(item));
    return {};
}

// Stored for the next tick, replacing any request before it: an empty name asks for no change
// and so takes back one made earlier.
value enter_level(context&, arguments args) {
    const std::string level = text_arg(args, 0);
    const std::int32_t entry = int_arg(args, 1);
    running_game().enter_level(level, entry);
    return {};
}

value min(context&, arguments args) {
    return smallest_or_largest(args, false);
}

value max(context&, arguments args) {
    return smallest_or_largest(args, true);
}

value clear_level_flags(context&, arguments args) {
    const std::string level = args.empty() ? std::string() : text_arg(args, 0);
    running_game().clear_level_flags(level);
    return {};
}

value div_round(context&, arguments args) {
    return rounded_quotient(int_arg(args, 0), int_arg(args, 1));
}

value save_game_state(context&, arguments) {
    running_game().request_save_point();
    return {};
}

value story_box_menu(context&, arguments args) {
    const std::int32_t colour = int_arg(args, 0);
    const std::string text = text_arg(args, 1);
    const std::vector<std::string> choices = texts_from(args, 2);
    const std::int32_t chosen = running_game().story_box_menu(text, choices, colour);
    return chosen < 0 ? 0 : integer_ops::add(chosen, 1);
}

value play_cutscene(context&, arguments args) {
    const std::string name = text_arg(args, 0);
    running_game().play_cutscene(name, 0);
    return {};
}

// Reads the marker from the game's data and stores it in the per-user directory, which tells
// that the game was completed on this machine; then the game ends. A step that fails leaves the
// game running.
value end_game(context&, arguments) {
    game_services& game = running_game();
    const std::string marker = fs::global_compound_archive().read_string("completed.txt");
    (user_data_dir() / "completed.txt").write(marker);
    game.end_game();
    return {};
}

value mmp(context&, arguments) {
    return running_game().max_mp();
}

value assign_mmp(context&, const value& v) {
    const std::int32_t n = v.to_int();
    running_game().max_mp() = n;
    return n;
}

value mhp(context&, arguments) {
    return running_game().max_hp();
}

value assign_mhp(context&, const value& v) {
    const std::int32_t n = v.to_int();
    running_game().max_hp() = n;
    return n;
}

value create_corpse(context&, arguments args) {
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

value create_monster_with_id(context&, arguments args) {
    return create_monster_from(args, true);
}

value create_item(context&, arguments args) {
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

// 0 where no heroine is placed, as a script may test; the run remembers it for its error.
value player(context& c, arguments) {
    object_ref heroine = running_game().player();
    if (!heroine)
        c.found_no_heroine = true;
    return heroine;
}

value player_has_equipped(context&, arguments args) {
    const std::string item = text_arg(args, 0);
    game_services& game = running_game();
    return game.item_equipped(game.item_index(item)) ? 1 : 0;
}

value open_door(context&, arguments args) {
    const std::int32_t door = int_arg(args, 0);
    game_services& game = running_game();
    // A level has 16 doors; another number names none of them.
    if (door >= 0 && door < 16)
        game.open_door(door);
    return {};
}

value create_transfer_point(context&, arguments args) {
    return create_transfer_point_from(args, false);
}

value create_boat(context&, arguments args) {
    const std::int32_t x = int_arg(args, 0);
    const std::int32_t y = int_arg(args, 1);
    game_services& game = running_game();
    added(game, game.create_boat(x, y));
    return {};
}

value create_dragon(context&, arguments args) {
    const std::int32_t x = int_arg(args, 0);
    const std::int32_t y = int_arg(args, 1);
    game_services& game = running_game();
    added(game, game.create_dragon(x, y));
    return {};
}

value pow(context&, arguments args) {
    return power(int_arg(args, 0), int_arg(args, 1));
}

value game_frame(context&, arguments) {
    return running_game().frame();
}

value is_current_level_overland(context&, arguments) {
    return running_game().current_level_overland() ? 1 : 0;
}

value get_objects_in(context&, arguments args) {
    const std::int32_t x1 = int_arg(args, 0);
    const std::int32_t y1 = int_arg(args, 1);
    const std::int32_t x2 = int_arg(args, 2);
    const std::int32_t y2 = int_arg(args, 3);
    return list_of(running_game().objects_in(x1, y1, x2, y2));
}

value get_objects(context&, arguments) {
    return list_of(running_game().objects());
}

value create_flying_transfer_point(context&, arguments args) {
    return create_transfer_point_from(args, true);
}

value set_overlay_text(context&, arguments args) {
    const std::string text = text_arg(args, 0);
    const std::int32_t ticks = int_arg(args, 1, 100);
    running_game().set_overlay_text(text, ticks);
    return {};
}

value set_room(context&, arguments args) {
    const std::string map = text_arg(args, 0);
    const std::int32_t room = int_arg(args, 1);
    running_game().set_room(map, room);
    return {};
}

value buy_menu(context&, arguments args) {
    const std::vector<std::string> items = texts_from(args, 0);
    running_game().run_buy_menu(items);
    return {};
}

value sell_menu(context&, arguments) {
    return running_game().run_sell_menu() ? 1 : 0;
}

value player_unequip(context&, arguments args) {
    const std::string item = text_arg(args, 0);
    game_services& game = running_game();
    const std::int32_t index = game.item_index(item);
    if (game.item_equipped(index))
        game.unequip(index);
    return {};
}

value log(context&, arguments args) {
    log_formatted(args);
    return {};
}

}  // namespace run

constexpr builtin_kind function = builtin_kind::function;
constexpr builtin_kind variable = builtin_kind::variable;

// Row n is built-in number n, which compiled scripts call it by.
constexpr auto general_table = std::to_array<general_builtin>({
    {"arg", variable, 0, 0, run::arg, run::assign_arg},
    {"rand", function, 1, 1, run::rand},
    {"abs", function, 1, 1, run::abs},
    {"player_has", function, 1, 1, run::player_has},
    {"set_flag", function, 1, 1, run::set_flag},
    {"create_monster", function, 3, 4, run::create_monster},
    {"story_box", function, 2, 4, run::story_box},
    {"player_receive", function, 1, 2, run::player_receive},
    {"player_equip", function, 1, 1, run::player_equip},
    {"enter_level", function, 2, 2, run::enter_level},
    {"min", function, 2, unbounded_args, run::min},
    {"max", function, 2, unbounded_args, run::max},
    {"clear_level_flags", function, 0, 1, run::clear_level_flags},
    {"div_round", function, 2, 2, run::div_round},
    {"save_game_state", function, 0, 0, run::save_game_state},
    {"story_box_menu", function, 3, unbounded_args, run::story_box_menu},
    {"play_cutscene", function, 1, 1, run::play_cutscene},
    {"end_game", function, 0, 0, run::end_game},
    {"mmp", variable, 0, 0, run::mmp, run::assign_mmp},
    {"mhp", variable, 0, 0, run::mhp, run::assign_mhp},
    {"create_corpse", function, 7, 7, run::create_corpse},
    {"create_monster_with_id", function, 4, 5, run::create_monster_with_id},
    {"create_item", function, 4, 7, run::create_item},
    {"player", function, 0, 0, run::player},
    {"player_has_equipped", function, 1, 1, run::player_has_equipped},
    {"open_door", function, 1, 1, run::open_door},
    {"create_transfer_point", function, 5, 11, run::create_transfer_point},
    {"create_boat", function, 2, 2, run::create_boat},
    {"create_dragon", function, 2, 2, run::create_dragon},
    {"pow", function, 2, 2, run::pow},
    {"game_frame", function, 0, 0, run::game_frame},
    {"is_current_level_overland", function, 0, 0, run::is_current_level_overland},
    {"get_objects_in", function, 4, 4, run::get_objects_in},
    {"get_objects", function, 0, 0, run::get_objects},
    {"create_flying_transfer_point", function, 5, 11, run::create_flying_transfer_point},
    {"set_overlay_text", function, 1, 2, run::set_overlay_text},
    {"set_room", function, 2, 2, run::set_room},
    {"buy_menu", function, 1, unbounded_args, run::buy_menu},
    {"sell_menu", function, 0, 0, run::sell_menu},
    {"player_unequip", function, 1, 1, run::player_unequip},
    {"log", function, 1, unbounded_args, run::log},
});
static_assert(builtin_rows_well_formed(general_table));

}  // namespace

constinit const std::span<const general_builtin> general_builtins = general_table;

value GenericExecutionContext::call_builtin(std::uint32_t index, std::span<value> args) {
    if (index >= general_table.size())
        return refuse_builtin_number();
    return run_builtin(general_table[index], *this, args);
}

value GenericExecutionContext::set_builtin_variable(std::int32_t index, const value& v) {
    return assign_builtin(general_builtins, static_cast<std::size_t>(index), *this, v);
}

}  // namespace tarvine::corvel
