/*
 * Turns the text of "items.txt" into item records in file order plus a map from name to index. The
 * text is tokenized whole, then read in nested steps: entry, property and, for an "on" property, a
 * handler compiled into a script function. A parse error in an entry or property is logged where
 * it is caught, and reading resumes at the next statement. Loading from an archive then drops the
 * undrawable items, which renumbers the rest. The free functions at the end share one such table,
 * loaded by the first lookup that needs it.
 */
#include "game/items/item_table.hpp"

#include <array>
#include <exception>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "game/script/file_errors.hpp"
#include "game/script/parse_error.hpp"
#include "game/script/symbol_table.hpp"
#include "game/script/token_stream.hpp"
#include "game/script/tokenizer.hpp"
#include "tarvine/core/log.hpp"
#include "tarvine/fs/compound_archive.hpp"

namespace tarvine::corvel {
namespace {

const char* const file_name = "items.txt";

// Every handler is compiled against this one table, made at the first compile: item handlers
// run in the general context, with no self object.
const symbol_table& handler_symbols() {
    static const symbol_table table(false);
    return table;
}

// The match is exact, so "ring" in lower case raises. The caller's assignment then never happens,
// and the item keeps the position it had.
equip_position read_equip_position(token_stream& line) {
    static constexpr std::array<std::pair<std::string_view, equip_position>, 4> keywords{{
        {"SPELL", equip_position::spell},
        {"MEDALLION", equip_position::medallion},
        {"RING", equip_position::ring},
        {"NECK", equip_position::neck},
    }};
    const std::string word = line.expect_word();
    for (const auto& [keyword, position] : keywords)
        if (word == keyword)
            return position;
    raise_parse_error(line, "Invalid equip_pos");
}

void read_handler(token_stream& block, item_record& item) {
    // Taken before expect_word moves past it, so that an illegal event is reported at its own
    // name, not at what follows the block.
    const token& event_token = block.peek();
    const std::string event = block.expect_word();
    block.expect_symbol(":");
    const token_stream body = block.take_indented_block();
    // From here on the stream stands on the next property, which the recovery after a raised
    // error would skip: errors are logged here instead. The block is compiled before the event
    // is looked at, so that a script error is the one reported.
    std::optional<script_function> handler;
    try {
        handler = compile_function(handler_symbols(), body.current(), body.end_marker(), {});
    } catch (const parse_error& e) {
        file_errors::log(e.what());
        // The item's field stays as it was: empty, or holding the handler of an earlier block for
        // the same event.
        return;
    }
    if (event == "use") {
        item.on_use = std::move(handler);
    } else if (event == "equip") {
        item.on_equip = std::move(handler);
    } else if (event == "unequip") {
        item.on_unequip = std::move(handler);
    } else {
        file_errors::log(parse_error(event_token, "Illegal event name: '" + event + "'").what());
    }
}

void read_property(token_stream& block, item_record& item) {
    const std::string property = block.expect_word();
    if (property == "on") {
        read_handler(block, item);
        return;  // taking the block has moved past its line end
    }
    if (property == "text")
        item.text = block.expect_string();
    else if (property == "value")
        item.value = block.parse_int();
    else if (property == "equip_pos")
        item.equip_pos = read_equip_position(block);
    else if (property == "appearance")
        item.appearance = appearance::parse(block);
    else
        raise_parse_error(block, "Illegal item property: '" + property + "'");
    // The value is already stored here, so extra words after it are logged as an error while the
    // value stays.
    block.expect_newline();
}

}  // namespace

item_data::item_data(std::string_view text) {
    const file_errors errors(file_name);
    std::vector<token> tokens;
    tokenize_script(text, tokens, file_name);
    token_stream stream(tokens);
    while (!stream.at_end()) {
        try {
            stream.expect_keyword("item");
            item_record item;
            item.name = stream.expect_word();
            // Names are registered only once an entry has been read, so the first complete entry
            // keeps the name, and one that failed at its header does not block a later one.
            if (names_.contains(item.name))
                raise_parse_error(stream, "Duplicate item name");
            stream.expect_symbol(":");
            token_stream block = stream.take_indented_block();
            // Errors in a property end here, so an item is stored even if none of its properties
            // could be read; it then has the defaults of item_record.
            while (!block.at_end()) {
                try {
                    read_property(block, item);
                } catch (const parse_error& e) {
                    file_errors::log(e.what());
                    skip_to_next_statement(block);
                }
            }
            // Must come before the push: size() is still the index the item is about to get, 0 for
            // the first.
            names_.emplace(item.name, size());
            items_.push_back(std::move(item));
        } catch (const parse_error& e) {
            file_errors::log(e.what());
            skip_to_next_statement(stream);
        }
    }
}

std::int32_t item_data::index_of(std::string_view name) const {
    const auto found = names_.find(name);
    if (found == names_.end())
        throw std::runtime_error("Illegal item name: '" + log_quote(name) + "'");
    return found->second;
}

std::optional<std::int32_t> item_data::find(std::string_view name) const {
    const auto found = names_.find(name);
    if (found == names_.end())
        return std::nullopt;
    return found->second;
}

bool item_data::first_missing(std::string_view name) const {
    // The insertion itself is the test: it succeeds once per name. The set belongs to the table,
    // so a reloaded table reports its missing names afresh.
    return missing_.emplace(name).second;
}

// Indices taken earlier become wrong: if the second of three items is dropped, the third moves
// from index 2 to 1. Hence the name map is rebuilt along with the list.
void item_data::drop_undrawable() {
    const file_errors errors(file_name);
    std::vector<item_record> kept;
    names_.clear();
    for (item_record& item : items_) {
        try {
            // Called only to see whether it throws; the tile is not used.
            item.appearance.get_tile();
        } catch (const std::exception& e) {
            file_errors::log("Item '" + item.name +
                             "' dropped: its picture cannot be drawn: " + e.what());
            continue;
        }
        names_.emplace(item.name, static_cast<std::int32_t>(kept.size()));
        kept.push_back(std::move(item));
    }
    items_ = std::move(kept);
}

item_data load_item_data(fs::archive& archive) {
    item_data table(archive.read_text(file_name));
    table.drop_undrawable();
    return table;
}

namespace {

// An empty pointer means "not loaded". Returning a reference lets loading and forgetting work on
// the same pointer.
std::unique_ptr<const item_data>& item_table_loaded() {
    static std::unique_ptr<const item_data> table;
    return table;
}

}  // namespace

const item_data& get_item_data() {
    std::unique_ptr<const item_data>& table = item_table_loaded();
    // A load that throws leaves no table, so the next call loads again.
    if (!table)
        table = std::make_unique<const item_data>(load_item_data(fs::global_compound_archive()));
    return *table;
}

// References from get_item_data end here, as do the table pointers inside inventories built over
// it.
void forget_item_data() {
    item_table_loaded().reset();
}

std::int32_t item_index(std::string_view name) {
    return get_item_data().index_of(name);
}

std::optional<std::int32_t> known_item_index(std::string_view name) {
    const item_data& table = get_item_data();
    const std::optional<std::int32_t> index = table.find(name);
    // The order matters: first_missing records whatever name it is given, so it is asked only
    // after the lookup has failed.
    if (!index && table.first_missing(name))
        log_message(4, "The game's item '%s' is not in %s: nobody carries it", std::string(name),
                    file_name);
    return index;
}

appearance item_appearance(std::string_view name) {
    const item_data& table = get_item_data();
    return table[table.index_of(name)].appearance;
}

// The index is not checked, so a -1 meaning "no item" must be filtered out by the caller.
void draw_item(std::int32_t x, std::int32_t y, std::int32_t index, std::int32_t frame) {
    get_item_data()[index].appearance.draw(x, y, frame, 0, 255);
}

}  // namespace tarvine::corvel
