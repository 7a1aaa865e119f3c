// The demo data that the build packs beside the game, each file read by the loader that reads it
// in the game: a generator that writes a file the game cannot read fails here, not in the
// player's hands.

#include "game/ui/tests/demo_data.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "game/gfx/tile_cache.hpp"
#include "game/gfx/tile_map.hpp"
#include "game/gfx/tile_set.hpp"
#include "game/items/item_table.hpp"
#include "game/level/game_area.hpp"
#include "game/level/level.hpp"
#include "game/level/level_library.hpp"
#include "game/minimap/minimap_cache.hpp"
#include "game/state/game_main.hpp"
#include "game/state/game_script.hpp"
#include "game/ui/bitmap_font.hpp"
#include "game/ui/freetype_font.hpp"
#include "game/world/effects/missile_table.hpp"
#include "game/world/effects/particle_table.hpp"
#include "game/world/entities/game.hpp"
#include "game/world/heroine/player_sprites.hpp"
#include "game/world/monsters/monster_description.hpp"
#include "game/world/stage/level_doors.hpp"
#include "game/world/tests/box_entity.hpp"
#include "game/world/tests/fresh_game.hpp"
#include "tarvine/audio/loader.hpp"
#include "tarvine/audio/sample_clip.hpp"
#include "tarvine/core/product.hpp"
#include "tarvine/fs/res_archive.hpp"
#include "tarvine/testing/log_capture.hpp"

namespace tarvine::corvel {
namespace {

const std::string base_archive = TARVINE_DEMO_DATA_DIR "/res00";
const std::string patch_archive = TARVINE_DEMO_DATA_DIR "/res00p";

// The name between `prefix` and `suffix`, or empty when `entry` is not of that form.
std::string stem(const std::string& entry, const std::string& prefix, const std::string& suffix) {
    if (entry.size() <= prefix.size() + suffix.size() || !entry.starts_with(prefix) ||
        !entry.ends_with(suffix))
        return "";
    return entry.substr(prefix.size(), entry.size() - prefix.size() - suffix.size());
}

bool all_silent(const std::vector<std::int16_t>& samples) {
    return std::all_of(samples.begin(), samples.end(), [](std::int16_t s) { return s == 0; });
}

void check_tileset(fs::archive& archive, const std::string& name) {
    tile_cache cache(archive);
    const auto set = cache.tileset(name);
    EXPECT_GT(set->image_count(), 0);
    EXPECT_GT(set->tile_slots(), 0);
}

void check_tile_map(fs::archive& archive, const std::string& name) {
    tile_cache cache(archive);
    const auto map = cache.tile_map(name);
    ASSERT_NE(map->tile_set(), nullptr);
    EXPECT_GT(map->tile_set()->image_count(), 0);
    // The title scrolls the map across the whole 640 × 480 picture.
    EXPECT_GE(map->pixel_width(), 640);
    EXPECT_GE(map->pixel_height(), 480);
}

void check_freetype_font(const std::string& name) {
    const auto font = load_freetype_font(name, 16);
    EXPECT_GT(font->get_glyph('A').image.size().x, 0);
}

// The loader takes short files; the game's bitmap fonts are whole, with every printable ASCII
// glyph but the space inked.
void check_bitmap_font(fs::archive& archive, const std::string& name) {
    const std::string bytes = archive.read_string("fonts/" + name + ".fnt");
    ASSERT_EQ(bytes.size(), 2048u);
    for (int code = 0x21; code < 0x7f; ++code)
        EXPECT_NE(bytes.substr(static_cast<std::size_t>(8 * code), 8), std::string(8, '\0'))
            << "glyph " << code;
    const auto font = load_builtin_font(name, 8);
    EXPECT_EQ(font->get_glyph('A').image.size().x, 8);
}

// Modules play for ever (the game loops its music); a few seconds of it must be heard.
void check_music(fs::archive& archive, const std::string& entry) {
    const auto source = audio::load(archive.read_string(entry), "module");
    EXPECT_EQ(source->length(), audio::source::endless);
    std::vector<std::int16_t> samples(48000 * 2 * 4);
    ASSERT_EQ(source->read(samples.data(), samples.size()), samples.size());
    EXPECT_FALSE(all_silent(samples));
}

// Sound effects are decoded whole when first played: short, and not silent.
void check_sound(fs::archive& archive, const std::string& entry) {
    const auto clip = audio::make_sample_clip(audio::load(archive.read_string(entry), "opus"));
    const auto& samples = static_cast<const audio::sample_clip&>(*clip).samples();
    EXPECT_FALSE(all_silent(samples));
    EXPECT_LT(samples.size(), 48000u * 2);
}

// Every item the game's code names is there, and every item's picture is a tile of its set.
void check_items(fs::archive& archive) {
    const item_data items = load_item_data(archive);
    for (const char* name :
         {"RING_REAPER", "RING_SPEED", "RING_ICE", "RING_FIRE", "RING_LIGHTNING", "RING_LIGHT",
          "MEDALLION_WATER_BREATHING", "COLLAR_SPELL_SUPPRESSION", "ICE_MAGIC", "ELECTRICAL_MAGIC",
          "FIRE_MAGIC", "SHADOW_MAGIC", "GOLD_COIN", "HEALING_POTION", "MANA_POTION"})
        EXPECT_NO_THROW(items.index_of(name)) << name;
    tile_cache cache(archive);
    for (const item_record& item : items.items()) {
        const auto set = cache.tileset(item.appearance.tileset_name());
        EXPECT_NE(set->find_tile(item.appearance.tile()), nullptr) << item.name;
    }
}

// Every particle kind the game's code creates by name is there, each a tile of its set.
void check_particles(fs::archive& archive) {
    particle_types types;
    read_particle_types(archive.read_text("particles.txt"), types);
    for (const char* name :
         {"blood", "gib", "acid_gib", "ash", "frozen_shard", "white_gib", "black_gib", "spark"})
        EXPECT_TRUE(types.contains(name)) << name;
    tile_cache cache(archive);
    for (const auto& [name, type] : types) {
        EXPECT_GT(type.frames, 0) << name;
        const auto set = cache.tileset(type.appearance.tileset_name());
        EXPECT_NE(set->find_tile(type.appearance.tile()), nullptr) << name;
    }
}

// Every missile kind the game's code launches by name is there; the reader drops a kind whose
// sprite it cannot find, with an error line.
void check_missiles(fs::archive& archive) {
    missile_data table;
    read_missile_types(archive.read_text("missiles.txt"), table);
    for (const char* name : {"SNOWBALL", "SPARK", "FLAME_DART", "VERT_COLD_BLAST",
                             "HORIZ_COLD_BLAST", "LIGHTNING_BALL", "DARK_BOLT", "MINOR_SPARK_0",
                             "MINOR_SPARK_1", "MINOR_SPARK_2", "MINOR_SPARK_3", "LIGHT_SPARK"})
        EXPECT_TRUE(table.contains(name)) << name;
    for (const missile_type& type : table.types())
        EXPECT_GT(type.damage, 0) << type.name;
}

// A level's references into the rest of the data: its maps, music, door pictures and keys, and
// the levels its exits and doors lead to.
void check_level(fs::archive& archive, level_library& levels, tile_cache& tiles,
                 const Level& level) {
    for (const auto* layers : {&level.background_layers(), &level.foreground_layers()})
        for (const level_layer& layer : *layers)
            EXPECT_GT(layer.map->width(), 0) << layer.map->name();
    EXPECT_GT(level.primary()->width(), 0);
    if (!level.music().empty()) {
        EXPECT_TRUE(archive.exists("music/" + level.music() + ".it")) << level.music();
    }
    const item_data items = load_item_data(archive);
    for (const level_exit& exit : level.exits())
        if (!exit.level.empty()) {
            EXPECT_NE(levels.level(exit.level), nullptr) << exit.level;
        }
    for (const level_door& door : level.doors()) {
        if (door.target_level.empty() && door.pic < 0)
            continue;
        EXPECT_GE(door.cell_x, 0) << door.target_level;
        if (!door.target_level.empty()) {
            EXPECT_NE(levels.level(door.target_level), nullptr) << door.target_level;
        }
        if (door.pic >= 0) {
            EXPECT_NE(tiles.tileset("doors")->find_tile(door.pic), nullptr) << door.pic;
        }
        if (!door.key.empty()) {
            EXPECT_NO_THROW(items.index_of(door.key)) << door.key;
        }
    }
}

// Every state's layers name tiles that exist; the corpse's too.
void check_monster(fs::archive& archive, const std::string& name) {
    const MonsterDescription d =
        read_monster_description(name, archive.read_text("monsters/" + name + ".txt"));
    tile_cache cache(archive);
    const auto exists = [&](const appearance& picture) {
        EXPECT_NE(cache.tileset(picture.tileset_name())->find_tile(picture.tile()), nullptr)
            << picture.tileset_name() << " " << picture.tile();
    };
    for (const monster_state_ptr& state : d.states)
        for (const monster_layer& layer : state->layers)
            exists(layer.picture);
    exists(d.corpse_left);
}

// Every room builds a level.
void check_area(fs::archive& archive, const std::string& name) {
    tile_cache tiles(archive);
    level_library levels(archive, [&tiles](const std::string& map) { return tiles.tile_map(map); });
    const auto area = levels.area(name);
    EXPECT_FALSE(area->room_names().empty());
    for (const std::string& room : area->room_names()) {
        SCOPED_TRACE(room);
        const auto level = levels.level(name + "/" + room);
        ASSERT_NE(level, nullptr);
        check_level(archive, levels, tiles, *level);
    }
}

// The picture decodes, and every room of the list lies whole on it.
void check_minimap(fs::archive& archive, const std::string& name) {
    const minimap_data data = load_minimap(archive, name);
    const std::vector<room_corners> rooms =
        read_room_list(archive.read_text("minimaps/" + name + ".txt"), name + ".txt");
    EXPECT_FALSE(rooms.empty());
    for (const room_corners& r : rooms) {
        EXPECT_TRUE(r.x0 >= 0 && r.y0 >= 0 && r.x0 <= r.x1 && r.y0 <= r.y1 && r.x1 < data.width &&
                    r.y1 < data.height)
            << r.x0 << " " << r.y0 << " " << r.x1 << " " << r.y1;
    }
}

void check_entry(fs::archive& archive, const std::string& entry) {
    if (entry == "game.txt") {
        const game_script script(archive.read_text(entry));
        EXPECT_TRUE(script.new_game());
    } else if (entry == "version.txt") {
        const std::string text = archive.read_text(entry);
        EXPECT_FALSE(text.empty());
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    } else if (entry == "items.txt") {
        check_items(archive);
    } else if (entry == "particles.txt") {
        check_particles(archive);
    } else if (entry == "missiles.txt") {
        check_missiles(archive);
    } else if (const std::string set = stem(entry, "tilesets/", ".corvel_tileset"); !set.empty()) {
        check_tileset(archive, set);
    } else if (const std::string map = stem(entry, "maps/", ".corvel_map"); !map.empty()) {
        check_tile_map(archive, map);
    } else if (const std::string area = stem(entry, "areas/", ".txt"); !area.empty()) {
        check_area(archive, area);
    } else if (const std::string monster = stem(entry, "monsters/", ".txt"); !monster.empty()) {
        check_monster(archive, monster);
    } else if (const std::string font = stem(entry, "fonts/", ".ttf"); !font.empty()) {
        check_freetype_font(font + ".ttf");
    } else if (const std::string font = stem(entry, "fonts/", ".fnt"); !font.empty()) {
        check_bitmap_font(archive, font);
    } else if (!stem(entry, "music/", ".it").empty()) {
        check_music(archive, entry);
    } else if (!stem(entry, "sounds/", ".opus").empty()) {
        check_sound(archive, entry);
    } else if (const std::string minimap = stem(entry, "minimaps/", ".bmp"); !minimap.empty()) {
        check_minimap(archive, minimap);
    } else if (!stem(entry, "minimaps/", ".txt").empty()) {
        // Read with its picture.
        EXPECT_TRUE(archive.exists(entry.substr(0, entry.size() - 4) + ".bmp"));
    } else if (!stem(entry, "cutscenes/", ".txt").empty()) {
        // Played through to their ends by the cutscene tests.
        EXPECT_FALSE(archive.read_text(entry).empty());
    } else {
        ADD_FAILURE() << "a file of no kind the game reads";
    }
}

TEST(DemoData, EveryFileReadsBackThroughTheGamesLoaders) {
    testing::mount_demo_data();  // the fonts' loaders read through the game's archive
    for (const std::string& file : {base_archive, patch_archive}) {
        SCOPED_TRACE(file);
        fs::res_archive archive(file);
        ASSERT_TRUE(archive.is_open());
        const fs::name_list entries = archive.list_prefix("");
        EXPECT_FALSE(entries.empty());
        for (const std::string& entry : entries) {
            SCOPED_TRACE(entry);
            log_capture log;
            check_entry(archive, entry);
            // The tile loaders log a damaged file and go on with an empty one.
            for (const auto& line : log.lines())
                EXPECT_LT(line.level, 4) << line.text;
        }
    }
}

// What the game draws from the data today, and the size it draws it at.
TEST(DemoData, HoldsTheTilesTheGameDraws) {
    struct drawn_tile {
        const char* set;
        int tile;
        int width;
        int height;
        int min_frames;
    };
    const drawn_tile cases[] = {
        {"title", 0, 640, 480, 1},
        // Edges across and down, then the four corners; style 1 frames the cutscenes' boxes.
        {"border", 0, 8, 8, 6},
        {"border", 1, 8, 8, 6},
        {"misc16x16", 1, 16, 16, 1},
        {"misc16x16", 5, 16, 16, 1},
        // The frame, its right end, then the left end, filling and end piece of each bar.
        {"status_bars", 0, 16, 16, 1},
        {"status_bars", 1, 16, 16, 1},
        {"status_bars", 2, 16, 16, 1},
        {"status_bars", 3, 16, 16, 1},
        {"status_bars", 4, 16, 16, 1},
        {"status_bars", 5, 16, 16, 1},
        {"status_bars", 6, 16, 16, 1},
        {"status_bars", 7, 16, 16, 1},
        {"status_bars", 8, 16, 16, 1},
        {"quest_ondrel_walk", 0, 64, 64, 1},
        {"quest_ondrel_crouch", 0, 64, 64, 1},
        {"quest_ondrel_stand", 1, 64, 64, 1},
        {"quest_ondrel_stand", 4, 64, 64, 1},
        {"quest_ondrel_jump", 0, 64, 64, 1},
        {"inventory_sample", 0, 528, 80, 1},
        {"items", 0, 32, 32, 1},
        {"items", 1, 32, 32, 1},
        {"healingglobe", 0, 32, 32, 1},
        {"misc8x8", 0, 8, 8, 1},  // the air bubble
        // Doors standing in the world as objects; the sealed gate's runes glow in turn.
        {"door", 0, 32, 64, 1},
        {"door", 1, 32, 64, 32},
    };
    fs::res_archive archive(base_archive);
    ASSERT_TRUE(archive.is_open());
    tile_cache cache(archive);
    for (const drawn_tile& c : cases) {
        SCOPED_TRACE(std::string(c.set) + " tile " + std::to_string(c.tile));
        const auto set = cache.tileset(c.set);
        EXPECT_EQ(set->tile_width(), c.width);
        EXPECT_EQ(set->tile_height(), c.height);
        const Tile* tile = set->find_tile(c.tile);
        ASSERT_NE(tile, nullptr);
        EXPECT_GE(tile->frame_count(), c.min_frames);
        EXPECT_NE(tile->frame_word(0), 0);
    }
    EXPECT_EQ(cache.tile_map("drow_cavern1")->tile_set()->tile_width(), 32);
}

// The levels of the packed demo data, as the game builds them.
struct demo_levels {
    fs::res_archive archive{base_archive};
    tile_cache tiles{archive};
    level_library levels{archive, [this](const std::string& map) { return tiles.tile_map(map); }};
};

// The yard off the street's left edge, where moving can be tried: a hill with a slope each way,
// a pool three cells deep between walls, and stone blocks.
TEST(DemoData, TheYardIsReachedFromTheStreetAndHoldsSlopesAPoolAndBlocks) {
    demo_levels data;
    const auto street = data.levels.level("demo/street");
    const auto yard = data.levels.level("demo/yard");
    ASSERT_NE(street, nullptr);
    ASSERT_NE(yard, nullptr);
    EXPECT_EQ(street->exit(level_edge::left).level, "demo/yard");
    EXPECT_EQ(street->exit(level_edge::left).entry, 1);
    EXPECT_EQ(yard->exit(level_edge::right).level, "demo/street");
    const TileMap& map = *yard->primary();
    int rising = 0, falling = 0, blocks = 0, deepest_water = 0;
    for (std::int32_t x = 0; x < map.width(); ++x) {
        int depth = 0;
        for (std::int32_t y = 0; y < map.height(); ++y) {
            const std::uint32_t collision = map.get_collision(x, y);
            rising += (collision & 0x10) != 0;
            falling += (collision & 0x20) != 0;
            blocks += collision == 0x0F;
            depth = (map.get_cell_flags(x, y) & 1) ? depth + 1 : 0;
            deepest_water = std::max(deepest_water, depth);
        }
    }
    EXPECT_GE(rising, 3);
    EXPECT_GE(falling, 3);
    EXPECT_GE(blocks, 4);
    EXPECT_GE(deepest_water, 3);
}

// Walking off an edge, she comes into the next room with the key still held, and the player lets
// it go once the room has changed; coming in by a door or from the overland, she may hold any
// key. So where she comes in stands at least the distance she walks in half a second (25 ticks of
// 4 pixels) from every edge of its room that leads on: the key held does not carry her on into
// a third room.
constexpr std::int32_t demo_clear_of_exits = 100;

TEST(DemoData, EveryEntryStandsClearOfEveryExitOfItsRoom) {
    demo_levels data;
    const std::shared_ptr<const game_area> area = data.levels.area("demo");
    ASSERT_NE(area, nullptr);
    int entries = 0;
    for (const std::string& room : area->room_names()) {
        const auto level = data.levels.level("demo/" + room);
        ASSERT_NE(level, nullptr) << room;
        // The overland's entries are its own cells, and it has no edges that lead on.
        if (level->flags() & Level::overland)
            continue;
        const TileMap& map = *level->primary();
        for (std::int32_t y = 0; y < map.height(); ++y)
            for (std::int32_t x = 0; x < map.width(); ++x) {
                const std::uint32_t code = map.get_map_code(x, y);
                if (code < 16 || code >= 16 + Level::door_count)
                    continue;
                ++entries;
                // Where she is put, as the room's activation puts her.
                const std::int32_t px = x * map.tile_set()->tile_width() + 16;
                const std::int32_t py = y * map.tile_set()->tile_height() + 16;
                const struct {
                    level_edge edge;
                    const char* name;
                    std::int32_t distance;
                } edges[] = {{level_edge::left, "left", px},
                             {level_edge::right, "right", map.pixel_width() - px},
                             {level_edge::up, "top", py},
                             {level_edge::down, "bottom", map.pixel_height() - py}};
                for (const auto& e : edges)
                    if (!level->exit(e.edge).level.empty()) {
                        EXPECT_GE(e.distance, demo_clear_of_exits)
                            << room << "'s entry " << code - 16 << " stands " << e.distance
                            << " pixels from its " << e.name << " edge, which leads to "
                            << level->exit(e.edge).level;
                    }
            }
    }
    EXPECT_GE(entries, 10);
}

// Each edge leads where README says, into the end of the room it names.
TEST(DemoData, EachEdgeLeadsWhereTheReadmeSays) {
    demo_levels data;
    const struct {
        const char* room;
        level_edge edge;
        const char* leads_to;
        bool left_end;  // of the room it leads to; else its right end
    } edges[] = {
        {"street", level_edge::right, "demo/cellar", true},  // down into the cellar
        {"street", level_edge::left, "demo/yard", false},    // the yard's right edge is back
        {"cellar", level_edge::left, "demo/street", false},  // back up to the street's right end
        {"yard", level_edge::right, "demo/street", true},    // back to the street's left end
        {"ember", level_edge::right, "demo/yard", true},     // into the yard by its wall
    };
    for (const auto& e : edges) {
        SCOPED_TRACE(std::string(e.room) + " to " + e.leads_to);
        const auto level = data.levels.level(std::string("demo/") + e.room);
        ASSERT_NE(level, nullptr);
        const level_exit& exit = level->exit(e.edge);
        EXPECT_EQ(exit.level, e.leads_to);
        const auto next = data.levels.level(exit.level);
        ASSERT_NE(next, nullptr);
        const TileMap& map = *next->primary();
        std::vector<std::int32_t> columns;
        for (std::int32_t y = 0; y < map.height(); ++y)
            for (std::int32_t x = 0; x < map.width(); ++x)
                if (map.get_map_code(x, y) == static_cast<std::uint32_t>(16 + exit.entry))
                    columns.push_back(x);
        ASSERT_EQ(columns.size(), 1u) << "entry " << exit.entry << " has no cell of its own";
        if (e.left_end)
            EXPECT_LT(columns[0], map.width() / 3) << "entry " << exit.entry;
        else
            EXPECT_GE(columns[0], map.width() * 2 / 3) << "entry " << exit.entry;
    }
}

TEST(DemoData, MovesPlayOutOnTheYardsCells) {
    const corvel::testing::game_reset_at_end fresh_game_after;
    demo_levels data;
    const auto yard = data.levels.level("demo/yard");
    ASSERT_NE(yard, nullptr);
    the_game().set_current_level(yard);
    using corvel::testing::box_shape;
    using corvel::testing::make_box;
    // A 32-pixel box with cut corners, standing on the ground left of the hill, walks up the
    // slope and stops at the hilltop's edge.
    const auto walker = make_box(80, 13 * 32 - 16, box_shape{32, 32, 8, 16});
    EXPECT_FALSE(walker->is_airborne(true));
    EXPECT_GT(walker->walk_without_falling(2, 100000), 0);
    EXPECT_EQ(walker->bottom_fine(), 10 * 256);
    EXPECT_EQ(walker->right_fine() - 64, 7 * 256);
    EXPECT_FALSE(walker->is_airborne(true));
    // A swimmer keeps to the pool: its wall on the right, its surface above.
    const auto swimmer = make_box(16 * 32 + 16, 11 * 32 + 16);
    swimmer->underwater = true;
    EXPECT_EQ(swimmer->move(2, 100000), (21 - 17) * 256);
    EXPECT_EQ(swimmer->move(0, 100000), 256);
    // A box on the ground runs into the first block.
    const auto runner = make_box(18 * 32 + 16, 12 * 32 + 16);
    EXPECT_EQ(runner->move(2, 100000), (21 - 19) * 256);
    runner->set_x((22 * 32 + 16) * 8);
    EXPECT_EQ(runner->move(2, 100000), (24 - 23) * 256);
}

// The program plays these by name; a missing one shows only when it is first played.
TEST(DemoData, HoldsTheMusicAndFontsTheGameAsksFor) {
    fs::res_archive archive(base_archive);
    ASSERT_TRUE(archive.is_open());
    for (const std::string name : {"music/main.it",         "music/guild.it",
                                   "music/tunnels.it",      "music/rain.it",
                                   "fonts/default.fnt",     "fonts/VeraSeBd.ttf",
                                   "sounds/menu.opus",      "sounds/open.opus",
                                   "sounds/close.opus",     "sounds/locked.opus",
                                   "sounds/portal_go.opus", "sounds/portal_locked.opus",
                                   "sounds/spell0.opus",    "sounds/zappp.opus",
                                   "sounds/bangsht.opus",   "sounds/spell1.opus",
                                   "sounds/lightning.opus", "sounds/fire00.opus",
                                   "sounds/low_twang.opus", "game.txt",
                                   "sounds/chimehi.opus"})
        EXPECT_TRUE(archive.exists(name)) << name;
}

// How the game's code names a piece of data by a literal, and the archive entry it stands for:
// the name caught by the pattern's group, between the prefix and the suffix. Every match holds
// `call`, which most files lack: the pattern, slow to search as std::regex is, reads only the
// files that hold it.
struct named_data_call {
    const char* call;
    const char* pattern;
    const char* prefix;
    const char* suffix;
};

// The names the game's own code (not its tests) asks the data for, read off its sources.
std::set<std::string> entries_named_in_code() {
    const named_data_call calls[] = {
        {"get_sound(", R"re(get_sound\("([^"]+)"\))re", "sounds/", ".opus"},
        // The heroine's sounds and her spells' go through a helper of their own.
        {"play(*this, ", R"re(\bplay\(\*this, "([^"]+)"\))re", "sounds/", ".opus"},
        {"play(*this, ", R"re(\bplay\(\*this, [^;]*\? "([^"]+)")re", "sounds/", ".opus"},
        {"play(*this, ", R"re(\bplay\(\*this, [^;]*: "([^"]+)"\))re", "sounds/", ".opus"},
        {"sound(\"", R"re(\bsound\("([^"]+)"\))re", "sounds/", ".opus"},
        {"get_music(", R"re(get_music\("([^"]+)"\))re", "music/", ".it"},
        {"load_tileset(", R"re(load_tileset\("([^"]+)"\))re", "tilesets/", ".corvel_tileset"},
        {"appearance(\"", R"re(\bappearance\("([^"]+)",)re", "tilesets/", ".corvel_tileset"},
        {"add_picture(\"", R"re(add_picture\("([^"]+)",)re", "tilesets/", ".corvel_tileset"},
        {"load_tile_map(", R"re(load_tile_map\("([^"]+)"\))re", "maps/", ".corvel_map"},
        {"create_monster(", R"re(create_monster\([^;]*?"([^"]+)")re", "monsters/", ".txt"},
        {"read_text(\"", R"re(read_text\("([^"/]+)"\))re", "", ""},
    };
    std::vector<std::regex> patterns;
    for (const named_data_call& call : calls)
        patterns.emplace_back(call.pattern);
    std::set<std::string> entries;
    const std::filesystem::path game_dir = std::filesystem::path(TARVINE_SOURCE_DIR) / "game";
    for (const auto& file : std::filesystem::recursive_directory_iterator(game_dir)) {
        const std::string path = file.path().generic_string();
        const std::string extension = file.path().extension().string();
        if (!file.is_regular_file() || (extension != ".cpp" && extension != ".hpp") ||
            path.find("/tests/") != std::string::npos || path.find("/fuzz/") != std::string::npos)
            continue;
        std::ifstream in(file.path());
        const std::string text{std::istreambuf_iterator<char>(in),
                               std::istreambuf_iterator<char>()};
        for (std::size_t i = 0; i < std::size(calls); ++i) {
            if (text.find(calls[i].call) == std::string::npos)
                continue;
            for (auto m = std::sregex_iterator(text.begin(), text.end(), patterns[i]);
                 m != std::sregex_iterator(); ++m)
                entries.insert(calls[i].prefix + (*m)[1].str() + calls[i].suffix);
        }
    }
    return entries;
}

// A name the code asks for without its file in the data fails here, not when a player first
// meets the moment that plays or draws it.
TEST(DemoData, HoldsEveryNameTheCodeAsksFor) {
    fs::res_archive archive(base_archive);
    ASSERT_TRUE(archive.is_open());
    std::set<std::string> entries = entries_named_in_code();
    // The scan reads the code: a pattern that no longer matches anything would check nothing.
    for (const std::string known :
         {"sounds/window.opus", "sounds/step.opus", "sounds/low_step.opus", "sounds/thup.opus",
          "sounds/bubble.opus", "sounds/rumble.opus", "sounds/spell0.opus", "monsters/cre0704b.txt",
          "tilesets/doors.corvel_tileset", "game.txt"})
        EXPECT_TRUE(entries.contains(known)) << "the scan of the code missed " << known;
    // Names the code builds from tables: the doors' sounds, and the heroine's sprite families.
    for (const bool portal : {false, true}) {
        level_door door;
        door.no_open = portal;
        for (const door_sound kind : {door_sound::open, door_sound::close, door_sound::locked})
            if (const char* name = door_sound_name(door, kind))
                entries.insert("sounds/" + std::string(name) + ".opus");
    }
    for (const sprite_family family : {sprite_family::young, sprite_family::quest})
        for (std::int32_t pose = 0; pose <= 10; ++pose)
            entries.insert("tilesets/" + body_tileset(family, pose) + ".corvel_tileset");
    for (const std::string& entry : entries)
        EXPECT_TRUE(archive.exists(entry)) << "the code asks for " << entry;
}

// Every tile the heroine's tables name, in both sprite families, so that a game at any chapter
// draws her.
TEST(DemoData, HoldsEveryTileOfTheHeroinesSprites) {
    fs::res_archive archive(base_archive);
    ASSERT_TRUE(archive.is_open());
    tile_cache cache(archive);
    for (const sprite_family family : {sprite_family::young, sprite_family::quest})
        for (std::int32_t pose = 0; pose <= 10; ++pose)
            for (std::int32_t aim = 0; aim < 4; ++aim)
                for (const std::int32_t spell_state : {0, 1, 2, 3, 4})
                    for (const std::int32_t timer : {0, 8}) {
                        const body_state body{pose, aim, spell_state, timer};
                        const std::string set = body_tileset(family, pose);
                        const std::int32_t tile = body_tile(family, body);
                        EXPECT_NE(cache.tileset(set)->find_tile(tile), nullptr)
                            << set << " tile " << tile;
                    }
}

TEST(DemoData, ThePatchArchivesVersionWins) {
    fs::res_archive base(base_archive);
    fs::res_archive patch(patch_archive);
    ASSERT_TRUE(base.is_open());
    ASSERT_TRUE(patch.is_open());
    EXPECT_EQ(patch.list_prefix(""), fs::name_list{"version.txt"});
    const std::string patched = patch.read_text("version.txt");
    EXPECT_NE(base.read_text("version.txt"), patched);
    testing::mount_demo_data();
    EXPECT_EQ(fs::global_compound_archive().read_text("version.txt"), patched);
}

// The title shows the data's version and --version prints the program's: one version, or a
// player reporting a fault names the wrong one.
TEST(DemoData, ItsVersionIsTheProgramsVersion) {
    testing::mount_demo_data();
    EXPECT_EQ(version_string(), app_version)
        << "the title shows the data's version, --version the program's";
}

}  // namespace
}  // namespace tarvine::corvel
