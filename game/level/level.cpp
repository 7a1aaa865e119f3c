/*
 * Reads a room's block command by command into the members of a Level. Each reader takes its whole
 * line, or its script's block, before it stores anything, so a parse error leaves the level as it
 * was; the constructor logs it and moves to the next statement. A layer's place in the block
 * decides whether it is drawn behind or before the primary map. When the block is done, the door
 * codes of the primary map are matched to the door records.
 */
#include "game/level/level.hpp"

#include <array>
#include <string_view>

#include "game/gfx/tile_map.hpp"
#include "game/script/file_errors.hpp"
#include "game/script/parse_error.hpp"

namespace tarvine::corvel {
namespace {

// A door or entry number, checked before anything is changed.
std::int32_t read_door_number(token_stream& line) {
    // Peeked before parsing, so the error names the number's first token: the sign for -1, the
    // number for 16.
    const token& at = line.peek();
    const std::int32_t n = line.parse_int();
    if (n < 0 || n >= Level::door_count)
        throw parse_error(at, "invalid entry number " + std::to_string(n) + "\n");
    return n;
}

std::int32_t read_entry_dir(token_stream& line, std::int32_t door) {
    const token& at = line.peek();
    const std::string dir = line.expect_word();
    if (dir == "right")
        return 2;
    if (dir == "left")
        return 6;
    throw parse_error(at, "door " + std::to_string(door) + ": illegal dir '" + dir + "'\n");
}

level_edge read_edge(token_stream& line) {
    static constexpr std::array<std::string_view, 4> names{"left", "right", "up", "down"};
    const token& at = line.peek();
    const std::string dir = line.expect_word();
    // The index becomes the enum value, so the names must keep the order of level_edge: "up" is
    // found at 2, which is level_edge::up.
    for (std::size_t i = 0; i < names.size(); ++i)
        if (dir == names[i])
            return static_cast<level_edge>(i);
    throw parse_error(at, "Invalid exit dir: '" + dir + "'");
}

}  // namespace

const symbol_table& level_symbols() {
    static const symbol_table table(false);
    return table;
}

std::pair<std::string, std::int32_t> read_level_reference(token_stream& tokens,
                                                          const std::string& area_name) {
    std::string name = tokens.expect_word();
    // In the area "caves", "hall 2" gives "caves/hall" and 2, while "town / square 1" gives
    // "town/square" and 1. Whether that level exists is not looked up here.
    if (tokens.peek_symbol("/")) {
        tokens.advance();
        name.append("/").append(tokens.expect_word());
    } else if (!area_name.empty()) {
        name = area_name + "/" + name;
    }
    const std::int32_t entry = tokens.parse_int();
    return {std::move(name), entry};
}

Level::Level(const std::string& area_name, const map_code_handlers& handlers,
             std::string display_name, token_stream room, const tile_map_loader& load_map)
    : handlers_(handlers), display_name_(std::move(display_name)) {
    while (!room.at_end()) {
        // An empty statement, such as a blank line, is passed over without an error.
        if (room.peek().kind == token_kind::newline) {
            room.advance();
            continue;
        }
        try {
            read_command(room, area_name, load_map);
        } catch (const parse_error& e) {
            file_errors::log(e.what());
            skip_to_next_statement(room);
        }
    }
    // Runs after the whole block, since the primary layer may stand below the doors.
    find_door_cells();
}

void Level::read_command(token_stream& block, const std::string& area_name,
                         const tile_map_loader& load_map) {
    const token& at = block.peek();
    const std::string command = block.expect_word();
    if (command == "on") {
        read_event(block);
    } else if (command == "layer") {
        read_layer(block, load_map);
    } else if (command == "door") {
        read_door(block, area_name);
    } else if (command == "exit") {
        const level_edge edge = read_edge(block);
        auto [level, entry] = read_level_reference(block, area_name);
        block.expect_newline();
        exits_[static_cast<std::size_t>(edge)] = {std::move(level), entry};
    } else if (command == "entry") {
        const std::int32_t n = read_door_number(block);
        const std::int32_t dir = read_entry_dir(block, n);
        block.expect_newline();
        // Changes the facing alone: a door without a target can still be a place to arrive at.
        doors_[static_cast<std::size_t>(n)].entry_dir = dir;
    } else if (command == "music") {
        std::string music = block.expect_word();
        block.expect_newline();
        music_ = std::move(music);
    } else if (command == "overland" || command == "wrap_h" || command == "wrap_v") {
        block.expect_newline();
        flags_ |= command == "overland" ? overland : command == "wrap_h" ? wrap_h : wrap_v;
    } else {
        throw parse_error(at, "Illegal level command: '" + command + "'");
    }
}

void Level::read_event(token_stream& block) {
    const token& event_token = block.peek();
    const std::string event = block.expect_word();
    block.expect_symbol(":");
    const token_stream body = block.take_indented_block();
    // The stream now stands on the next command, which a raised error would skip: from here
    // on errors are logged and cost only the block.
    std::optional<script_function>* slot = event == "entry"  ? &on_entry_
                                           : event == "step" ? &on_step_
                                                             : nullptr;
    if (!slot) {
        file_errors::log(parse_error(event_token, "Illegal event name: '" + event + "'").what());
        return;
    }
    // A script that fails to compile leaves the slot as it was, with an earlier script of that
    // event if there was one.
    try {
        *slot = compile_function(level_symbols(), body.current(), body.end_marker(), {});
    } catch (const parse_error& e) {
        file_errors::log(e.what());
    }
}

void Level::read_layer(token_stream& block, const tile_map_loader& load_map) {
    const std::string map_name = block.expect_word();
    const token& type_token = block.peek();
    const std::string type = block.expect_word();
    level_layer layer;
    if (type == "primary") {
        if (primary_)
            throw parse_error(type_token, "multiple primary layers");
        block.expect_newline();
        // If the loader returns nothing, primary_ stays empty: layers that follow still count as
        // background, and another primary line is accepted.
        primary_ = load_map(map_name);
        return;
    }
    if (type == "scroll")
        layer.kind = layer_kind::scroll;
    else if (type == "static_scroll")
        layer.kind = layer_kind::static_scroll;
    else if (type == "storm")
        layer.kind = layer_kind::storm;
    else if (type != "normal")
        throw parse_error(type_token, "invalid layer type: '" + type + "'\n");
    // The three other kinds need both numbers. A normal layer takes none, so a number after
    // "normal" fails at the line end.
    if (layer.kind != layer_kind::normal) {
        layer.dx = block.parse_int();
        layer.dy = block.parse_int();
    }
    block.expect_newline();
    layer.map = load_map(map_name);
    (primary_ ? foreground_ : background_).push_back(std::move(layer));
}

void Level::read_door(token_stream& block, const std::string& area_name) {
    const std::int32_t n = read_door_number(block);
    // Edits a copy, so an error in a late option drops the whole line. The copy starts from the
    // stored record, which keeps a facing set by an earlier "entry" command when this line gives
    // none.
    level_door door = doors_[static_cast<std::size_t>(n)];
    std::tie(door.target_level, door.target_entry) = read_level_reference(block, area_name);
    while (!block.at_end() && block.peek().kind == token_kind::word) {
        const std::string option = block.expect_word();
        if (option == "key")
            door.key = block.expect_word();
        else if (option == "entry")
            door.entry_dir = read_entry_dir(block, n);
        else if (option == "pic")
            door.pic = block.parse_int();
        else if (option == "no_open")
            door.no_open = true;
        else
            break;  // an unknown word ends the options and is dropped
    }
    // After a dropped word the line must end: "entry left extra" passes, a further word after
    // "extra" is an error.
    block.expect_newline();
    doors_[static_cast<std::size_t>(n)] = std::move(door);
}

void Level::find_door_cells() {
    if (!primary_)
        return;
    // Goes row by row, so of two cells with the same door code the later one stays.
    for (std::int32_t y = 0; y < primary_->height(); ++y)
        for (std::int32_t x = 0; x < primary_->width(); ++x) {
            const std::uint32_t code = primary_->get_map_code(x, y);
            // Codes 16 to 31 stand for doors 0 to 15: 0x13 is 19 and marks door 3, while 0x20 is
            // 32 and marks none.
            if (code >= 16 && code < 16 + door_count) {
                level_door& door = doors_[code - 16];
                door.cell_x = x;
                door.cell_y = y;
            }
        }
}

}  // namespace tarvine::corvel
