/*
 * Turns missile text into missile_type records and keeps the program's one table of them. The
 * block walk calls back into a single scratch record: a head resets it, each property line fills
 * it, and the block's end looks up the sprite, settles the box and moves the record into the
 * table. A record's index is its position in the vector, and the name map only leads to that
 * index. The shared table is built on first request in a local, which replaces the static pointer
 * only once reading has succeeded.
 */
#include "game/world/effects/missile_table.hpp"

#include <algorithm>
#include <exception>
#include <memory>
#include <stdexcept>
#include <utility>

#include "game/gfx/tile_set.hpp"
#include "game/script/damage_type.hpp"
#include "game/script/file_errors.hpp"
#include "game/script/parse_error.hpp"
#include "game/script/token.hpp"
#include "game/script/token_stream.hpp"
#include "game/world/effects/named_blocks.hpp"
#include "tarvine/core/log.hpp"
#include "tarvine/fs/compound_archive.hpp"

namespace tarvine::corvel {
namespace {

const char* const file_name = "missiles.txt";

// Boxes stop at 65536 pixels, larger than any level: the movement works in 1/8 pixel, and eight
// times a larger box overflows its 32-bit sums.
constexpr std::int32_t max_box = 1 << 16;

bool at_word(const token_stream& line) {
    return !line.at_end() && line.peek().kind == token_kind::word;
}

void read_mirror(token_stream& line, missile_type& type) {
    while (at_word(line)) {
        // An unknown word is logged rather than raised, so the good words around it on the line
        // still count.
        const std::string word = line.expect_word();
        if (word == "horiz")
            type.mirror_horizontal = true;
        else if (word == "vert")
            type.mirror_vertical = true;
        else
            file_errors::log("Illegal type of missile mirroring: " + word);
    }
    // A bare "mirror", or one with only unknown words, means horizontal; "mirror vert" leaves
    // horizontal off.
    if (!type.mirror_horizontal && !type.mirror_vertical)
        type.mirror_horizontal = true;
}

void read_property(token_stream& line, missile_type& type) {
    const std::string property = line.expect_word();
    if (property == "appearance") {
        std::string tile_set = line.expect_word();
        const std::int32_t tile = line.parse_int();
        type.appearance = appearance(std::move(tile_set), tile, 0);
    } else if (property == "damage") {
        type.damage = line.parse_int();
        // The type word is optional: "damage 5" alone is physical damage, while a word after the
        // number is looked up.
        type.damage_type = at_word(line) ? parse_damage_type(line.expect_word())
                                         : static_cast<std::int32_t>(damage_type::physical);
    } else if (property == "width") {
        type.width = line.parse_int();
    } else if (property == "height") {
        type.height = line.parse_int();
    } else if (property == "gravity") {
        type.gravity = true;
    } else if (property == "float") {
        type.floats = true;
    } else if (property == "underwater") {
        type.underwater = true;
    } else if (property == "mirror") {
        read_mirror(line, type);
    } else if (property == "rotate") {
        type.rotate = true;
    } else {
        raise_parse_error(line, "Illegal missile property: '" + property + "'");
    }
    // Shared by the branches, which read only their own arguments: anything left over on the line
    // raises here.
    line.expect_newline();
}

// A box the block leaves out is the sprite's. The sprite is looked up for every block, so that
// a kind that could never be drawn costs its own block at reading rather than every frame it
// flies; the rest of the table stays good.
bool finish(missile_type& type) {
    // Whatever the sprite lookup throws ends here as a logged line and false, so the walk goes on
    // with the next block. The dropped name never enters the table, so a later block may still use
    // it.
    try {
        if (type.appearance.tileset_name().empty())
            throw std::runtime_error("no appearance");
        const TileSet& sprites = type.appearance.get_tile().tile_set();
        // A written size of zero or less counts as left out. With a 32 by 16 sprite, a block that
        // gives only "width 10" gets a box of 10 by 16.
        if (type.width <= 0)
            type.width = sprites.tile_width();
        if (type.height <= 0)
            type.height = sprites.tile_height();
    } catch (const std::exception& e) {
        file_errors::log("Missile '" + type.name + "' dropped: " + e.what());
        return false;
    }
    type.width = std::min(type.width, max_box);
    type.height = std::min(type.height, max_box);
    // Halved after the cap, so the hot spot belongs to the final box; a width of 15 puts it at 7.
    type.x_offset = type.width / 2;
    type.y_offset = type.height / 2;
    return true;
}

}  // namespace

std::int32_t missile_data::index_of(std::string_view name) const {
    const auto found = indices_.find(name);
    if (found == indices_.end())
        throw std::runtime_error("Illegal missile name: '" + log_quote(name) + "'");
    return found->second;
}

bool missile_data::contains(std::string_view name) const {
    return indices_.find(name) != indices_.end();
}

const missile_type& missile_data::at(std::int32_t index) const {
    if (index < 0 || index >= size())
        throw std::out_of_range("missile index outside the table");
    return types_[static_cast<std::size_t>(index)];
}

void missile_data::add(missile_type type) {
    // The size before the push is the index the record is about to get, and the name must be
    // copied before the record is moved away. For a name already held, emplace would keep the old
    // index while the vector still grew, so callers ask contains first.
    indices_.emplace(type.name, size());
    types_.push_back(std::move(type));
}

void read_missile_types(std::string_view text, missile_data& table) {
    missile_type type;
    read_named_blocks(text, file_name, "missile", "Duplicate missile name",
                      {.known = [&](const std::string& name) { return table.contains(name); },
                       .begin =
                           [&](const std::string& name) {
                               // Starts from the defaults, so no flag or size carries over from
                               // the block before, and the record moved out at that block's end is
                               // whole again.
                               type = missile_type{};
                               type.name = name;
                           },
                       .read_line = [&](token_stream& line) { read_property(line, type); },
                       .end =
                           [&] {
                               if (finish(type))
                                   table.add(std::move(type));
                           }});
}

void load_missile_types(missile_data& table) {
    read_missile_types(fs::global_compound_archive().read_text(file_name), table);
}

namespace {

// Hands out the pointer itself by reference, so that loading and forgetting work on the same one.
std::shared_ptr<const missile_data>& missile_table_loaded() {
    static std::shared_ptr<const missile_data> table;
    return table;
}

}  // namespace

const missile_data& get_missile_data() {
    std::shared_ptr<const missile_data>& table = missile_table_loaded();
    // A load that throws leaves no table, so the next call loads again.
    if (!table) {
        auto loaded = std::make_shared<missile_data>();
        load_missile_types(*loaded);
        table = std::move(loaded);
    }
    return *table;
}

void forget_missile_data() {
    // The static is the table's only owner, so references from get_missile_data and the kinds that
    // missiles point to end here.
    missile_table_loaded().reset();
}

}  // namespace tarvine::corvel
