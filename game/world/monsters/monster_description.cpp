/*
 * Turns the text of a monster file into a MonsterDescription and keeps the results by name. The
 * text is cut into tokens, and monster_reader walks them with a stack of open blocks: a state line
 * pushes a copy of the block around it, later commands change the copy on top, and a dedent pops
 * it and files it under its number. Handler bodies are compiled against the monster symbol table
 * as they are met. A command that fails to parse is logged and reading goes on at the next
 * statement. The cache in front of this reads a file only when its name is not held yet.
 */
#include "game/world/monsters/monster_description.hpp"

#include <array>
#include <boost/throw_exception.hpp>
#include <memory>
#include <utility>

#include "game/gfx/tile_cache.hpp"
#include "game/script/damage_type.hpp"
#include "game/script/file_errors.hpp"
#include "game/script/parse_error.hpp"
#include "game/script/token_stream.hpp"
#include "game/script/tokenizer.hpp"
#include "game/sound/sound.hpp"
#include "game/world/monsters/monster_symbols.hpp"
#include "tarvine/core/error.hpp"
#include "tarvine/core/log.hpp"
#include "tarvine/fs/compound_archive.hpp"

namespace tarvine::corvel {
namespace {

// Indexed by the value of monster_event, so the order must follow that enum: "damage" stands at
// index 5, as monster_event::damage is 5. Both lookups below depend on it.
constexpr std::array<std::string_view, monster_event_count> event_names{
    "update", "init", "death", "draw", "interact", "damage", "enter_state", "leave_state", "notify",
};

// One word may set several bits, so that a flag brings along the ones it implies.
struct flag_keyword {
    std::string_view word;
    std::uint32_t bits;
};

// The bits are only ever added to a block, so a nested state cannot drop a flag it inherited.
// "boss" gives 0x800 | 0x400 = 0xC00, and "no_freeze" gives 0x020 | 0x010 = 0x030.
constexpr std::array<flag_keyword, 12> flag_keywords{{
    {"solid", monster_flag::solid},
    {"ceiling_crawler", monster_flag::ceiling_crawler},
    {"ethereal", monster_flag::ethereal},
    {"damage_all", monster_flag::damage_all},
    {"no_fall", monster_flag::no_fall},
    {"no_freeze", monster_flag::no_freeze | monster_flag::no_fall},
    {"no_leave", monster_flag::no_leave},
    {"no_chill", monster_flag::no_chill},
    {"no_blood", monster_flag::no_blood},
    {"custom_death", monster_flag::custom_death},
    {"always_active", monster_flag::always_active},
    {"boss", monster_flag::boss | monster_flag::always_active},
}};

// A block of the file being read: the state description it fills, and its state number when it
// has one.
struct open_block {
    std::shared_ptr<MonsterStateDesc> desc;
    std::optional<std::int32_t> number;
};

// Whether a number may start here: a word, or the "-" that negates one.
bool at_number(const token_stream& s) {
    return s.peek_symbol("-") || (!s.at_end() && s.peek().kind == token_kind::word);
}

// Up to `most` numbers; at least one.
std::vector<std::int32_t> read_numbers(token_stream& s, std::size_t most) {
    // The first number is read without a look ahead, so a missing one raises a parse error. After
    // it, any symbol other than "-" ends the list, which is how the "|" between two layers is left
    // for the caller.
    std::vector<std::int32_t> numbers{s.parse_int()};
    while (numbers.size() < most && at_number(s))
        numbers.push_back(s.parse_int());
    return numbers;
}

// A tile-set word, modifier marks, then 1 to 4 numbers: tile, or ignored + tile, with an x and
// y offset after either.
monster_layer read_layer(token_stream& s) {
    std::string tile_set = s.expect_word();
    std::int32_t flags = 0;
    // "!" sets its bit however often it stands, while "-" and "+" toggle theirs, so a pair cancels
    // out. The loop also takes a "-" written directly before the first number: "-5" means bit 0x40
    // and tile 5, never tile -5.
    for (;;) {
        if (s.peek_symbol("!"))
            flags |= 0x400;
        else if (s.peek_symbol("-"))
            flags ^= 0x40;
        else if (s.peek_symbol("+"))
            flags ^= 0x80;
        else
            break;
        s.advance();
    }
    const std::vector<std::int32_t> n = read_numbers(s, 4);
    // An even count starts with the ignored number. With 3 numbers the tile is n[0] and the
    // offsets n[1] and n[2]; with 4 the tile is n[1] and the offsets n[2] and n[3].
    const std::size_t tile = n.size() % 2 == 0 ? 1 : 0;
    monster_layer layer{appearance(std::move(tile_set), n[tile], flags), 0, 0};
    if (n.size() > 2) {
        layer.x_offset = n[tile + 1];
        layer.y_offset = n[tile + 2];
    }
    return layer;
}

// Builds the mask from zero, so the caller replaces an inherited mask instead of adding to it, and
// a command without words clears it. "all" sets all 32 bits; the & 31 keeps the shift inside the
// width of the mask.
std::uint32_t read_mask(token_stream& s) {
    std::uint32_t mask = 0;
    while (!s.at_end() && s.peek().kind == token_kind::word) {
        const std::string word = s.expect_word();
        if (word == "all")
            mask = ~0u;
        else
            mask |= 1u << (static_cast<std::uint32_t>(parse_damage_type(word)) & 31u);
    }
    return mask;
}

// Fills one description from one token stream. blocks_ is never empty: its first entry is the
// file's root block, and its last is the one that commands change.
class monster_reader {
public:
    explicit monster_reader(MonsterDescription& out) : out_(out) {
        // The root has no number, so it is never filed as a state itself; root_ shares it for the
        // state numbers that the file leaves out.
        blocks_.push_back({std::make_shared<MonsterStateDesc>(), std::nullopt});
        root_ = blocks_.front().desc;
    }

    void read(token_stream& s) {
        while (!s.at_end()) {
            if (s.peek().kind == token_kind::dedent) {
                s.advance();
                close_block();
                continue;
            }
            try {
                read_command(s);
            } catch (const parse_error& e) {
                // Whatever the failed command stored before the error stays: a width followed by a
                // stray word is still set.
                file_errors::log(e.what());
                skip_to_next_statement(s);
            }
        }
        // Blocks still open at the end of the tokens are filed like the others.
        while (blocks_.size() > 1)
            close_block();
        // Has to come before the loop below, which fills the gaps with the root block; after it
        // the death state would always seem defined.
        out_.has_death_state = static_cast<bool>(out_.states[MonsterDescription::death_state]);
        for (monster_state_ptr& state : out_.states)
            if (!state)
                state = root_;
    }

private:
    MonsterStateDesc& block() { return *blocks_.back().desc; }

    void close_block() {
        // The root block closes only at the end of the file.
        if (blocks_.size() < 2)
            return;
        const open_block closed = std::move(blocks_.back());
        blocks_.pop_back();
        // A later block with the same number replaces an earlier one. As inner blocks close first,
        // an outer block wins over one nested in it that has its number.
        if (closed.number)
            out_.states[static_cast<std::size_t>(*closed.number)] = closed.desc;
    }

    void read_command(token_stream& s) {
        // Kept for the error at the end of the chain, as expect_word moves the stream past the
        // command.
        const token& at = s.peek();
        const std::string command = s.expect_word();
        for (const flag_keyword& flag : flag_keywords)
            if (command == flag.word) {
                block().flags |= flag.bits;
                s.expect_newline();
                return;
            }
        // "state" and "on" return early because they take their own line ends and indentation; the
        // commands further down share the expect_newline at the end.
        if (command == "state") {
            read_state(s);
            return;
        }
        if (command == "on") {
            read_handler(s);
            return;
        }
        MonsterStateDesc& b = block();
        if (command == "appearance") {
            // The inherited layers are replaced, not added to.
            b.layers.clear();
            b.layers.push_back(read_layer(s));
            while (s.peek_symbol("|")) {
                s.advance();
                b.layers.push_back(read_layer(s));
            }
        } else if (command == "corpse") {
            read_corpse(s);
        } else if (command == "touch_damage") {
            b.touch_damage = s.parse_int();
            // Reset first, so a touch_damage without a type is physical even where the surrounding
            // block named another type.
            b.touch_damage_type = 3;
            if (!s.at_end() && s.peek().kind == token_kind::word)
                b.touch_damage_type = parse_damage_type(s.expect_word());
        } else if (command == "immune") {
            b.immune = read_mask(s);
        } else if (command == "resist") {
            b.resist = read_mask(s);
        } else if (command == "vulnerable") {
            b.vulnerable = read_mask(s);
        } else if (command == "width") {
            b.width = s.parse_int();
        } else if (command == "height") {
            b.height = s.parse_int();
        } else if (command == "x_offset") {
            b.x_offset = s.parse_int();
        } else if (command == "y_offset") {
            b.y_offset = s.parse_int();
        } else if (command == "corner_cutoff") {
            b.corner_cutoff = s.parse_int();
        } else if (command == "alignment") {
            b.alignment = s.parse_int();
        } else if (command == "speech_offset") {
            b.speech_x = s.parse_int();
            b.speech_y = s.parse_int();
        } else if (command == "z") {
            // Belongs to the whole monster, not to the block: the last z in the file holds for all
            // states.
            out_.z = s.parse_int();
        } else if (command == "music") {
            b.music = get_music(s.expect_word());
        } else if (command == "splatter") {
            if (s.expect_word() == "green")
                b.green_splatter = true;
        } else {
            throw parse_error(at, "Invalid monster command");
        }
        s.expect_newline();
    }

    // An odd count means one tile used for both sides, the left one with bit 0x40; an even count
    // gives the left and right tiles separately. Any further two numbers are the offsets: 3
    // numbers are tile, x, y and 4 are left, right, x, y. The pictures go to the description, the
    // offsets to the current block.
    void read_corpse(token_stream& s) {
        const std::string tile_set = s.expect_word();
        const std::vector<std::int32_t> n = read_numbers(s, 4);
        if (n.size() % 2 == 1) {
            out_.corpse_left = appearance(tile_set, n[0], 0x40);
            out_.corpse_right = appearance(tile_set, n[0], 0);
        } else {
            out_.corpse_left = appearance(tile_set, n[0], 0);
            out_.corpse_right = appearance(tile_set, n[1], 0);
        }
        if (n.size() > 2) {
            block().corpse_x = n[n.size() - 2];
            block().corpse_y = n[n.size() - 1];
        }
    }

    void read_state(token_stream& s) {
        std::optional<std::int32_t> number;
        // Tried on a copy, so that when no number follows, the real stream still stands where it
        // was and the ":" can be read.
        token_stream attempt = s;
        try {
            // The mask keeps the number a valid index into the 16 states: 17 becomes 1.
            number = attempt.parse_int() & 15;
            s = attempt;
        } catch (const parse_error&) {
            // No number: a common base for the blocks nested in it.
        }
        s.expect_symbol(":");
        s.expect_newline();
        s.expect_indent();
        // The copy is taken now, so settings written in the outer block after this nested one do
        // not reach it.
        auto nested = std::make_shared<MonsterStateDesc>(block());
        nested->parent = blocks_.back().desc;
        nested->depth = block().depth + 1;
        // Enter and leave handlers are not inherited by copy; those of the outer blocks are still
        // found through parent.
        nested->handlers[static_cast<std::size_t>(monster_event::enter_state)].reset();
        nested->handlers[static_cast<std::size_t>(monster_event::leave_state)].reset();
        blocks_.push_back({std::move(nested), number});
    }

    void read_handler(token_stream& s) {
        const std::string event = s.expect_word();
        s.expect_symbol(":");
        const token_stream body = s.take_indented_block();
        // The stream now stands past the block: errors are logged here, since the recovery of
        // a raised one would skip the command after it.
        std::optional<script_function> handler;
        try {
            handler =
                compile_function(monster_symbol_table(), body.current(), body.end_marker(), {});
        } catch (const parse_error& e) {
            file_errors::log(e.what());
            return;
        }
        // Looked up after compiling, so errors in the body are logged even when the event name is
        // unknown. A handler that compiles replaces the inherited one; after an error the
        // inherited one stays.
        const std::int32_t n = monster_event_number(event);
        if (n >= 0)
            block().handlers[static_cast<std::size_t>(n)] = std::move(handler);
    }

    MonsterDescription& out_;
    std::vector<open_block> blocks_;
    std::shared_ptr<MonsterStateDesc> root_;
};

}  // namespace

std::string_view monster_event_name(monster_event e) {
    return event_names[static_cast<std::size_t>(e)];
}

std::int32_t monster_event_number(std::string_view name) {
    for (std::size_t i = 0; i < event_names.size(); ++i)
        if (event_names[i] == name)
            return static_cast<std::int32_t>(i);
    file_errors::log("Illegal event name: '" + std::string(name) + "'");
    return -1;
}

MonsterDescription read_monster_description(const std::string& name, std::string_view text) {
    const std::string file_name = "monsters/" + name + ".txt";
    const file_errors errors(file_name);
    std::vector<token> tokens;
    tokenize_script(text, tokens, file_name);
    MonsterDescription description;
    description.name = name;
    token_stream stream(tokens);
    monster_reader(description).read(stream);
    return description;
}

namespace {

using monster_description_cache =
    std::map<std::string, std::unique_ptr<const MonsterDescription>, std::less<>>;

// Each description sits behind its own pointer in a map, so references to it hold while further
// monsters are added.
monster_description_cache& monster_descriptions() {
    static monster_description_cache cache;
    return cache;
}

}  // namespace

const MonsterDescription& load_monster_description(const std::string& name) {
    monster_description_cache& cache = monster_descriptions();
    if (const auto found = cache.find(name); found != cache.end())
        return *found->second;
    // A name longer than a file's, as a saved game or a script may bring, names no monster: it is
    // refused before the data is searched, and named cut.
    if (name.size() > max_resource_name_bytes)
        BOOST_THROW_EXCEPTION(file_not_found("monsters/" + log_quote(name) + ".txt"));
    const std::string text = fs::global_compound_archive().read_text("monsters/" + name + ".txt");
    auto description =
        std::make_unique<const MonsterDescription>(read_monster_description(name, text));
    return *cache.emplace(name, std::move(description)).first->second;
}

void forget_monster_descriptions() {
    monster_descriptions().clear();
}

}  // namespace tarvine::corvel
