#pragma once

// A stand-in for the running game: installed while it lives, it records every operation the
// built-ins ask of it as one line, `set_flag(5, on)`, and answers from fields that a test sets.

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/script/game_services.hpp"
#include "game/script/object.hpp"
#include "game/script/value.hpp"

namespace tarvine::corvel::testing {

// A world object that prints as its name.
class named_object : public object {
public:
    explicit named_object(std::string name) : name_(std::move(name)) {}
    std::string to_string() const override { return name_; }

private:
    std::string name_;
};

class recording_game : public game_services {
public:
    // previous_ is the last member declared, so the fields a caller may read or write are already
    // built when this object is installed.
    recording_game() : previous_(install_game_services(this)) {}
    // Runs before the fields are destroyed, so the services are switched back while this object is
    // still whole.
    ~recording_game() override { install_game_services(previous_); }

    // A name not seen before gets an entry of 0, even when it is only read. The reference points
    // into the map and stays good while other names are added, so what is written through it shows
    // up in vars.
    std::int32_t& game_var(const std::string& name) override { return vars[name]; }
    // This and the next three hand out the fields themselves: a write changes them directly, with
    // no line recorded and no check of hit points or magic points against their maximum.
    std::int32_t& hp() override { return hit_points; }
    std::int32_t& max_hp() override { return max_hit_points; }
    std::int32_t& mp() override { return magic_points; }
    std::int32_t& max_mp() override { return max_magic_points; }
    // The bound n is recorded but not applied: with the default field, random(3) answers 4. A test
    // that needs a result in range sets random_result to one.
    std::uint32_t random(std::uint32_t n) override {
        record("random(" + std::to_string(n) + ")");
        return random_result;
    }
    std::int32_t frame() override { return frame_count; }
    void request_save_point() override { record("request_save_point()"); }
    void end_game() override { record("end_game()"); }

    void set_flag(std::int32_t flag, bool on) override {
        record("set_flag(" + std::to_string(flag) + (on ? ", on)" : ", off)"));
    }
    void clear_level_flags(const std::string& level) override {
        record("clear_level_flags(" + level + ")");
    }
    void enter_level(const std::string& level, std::int32_t entry) override {
        record("enter_level(" + level + ", " + std::to_string(entry) + ")");
    }
    void open_door(std::int32_t door) override {
        record("open_door(" + std::to_string(door) + ")");
    }
    bool current_level_overland() override { return overland; }
    void set_overlay_text(const std::string& text, std::int32_t ticks) override {
        record("set_overlay_text(" + text + ", " + std::to_string(ticks) + ")");
    }
    void set_room(const std::string& map, std::int32_t room) override {
        record("set_room(" + map + ", " + std::to_string(room) + ")");
    }

    std::vector<object_ref> objects() override { return world; }
    // The rectangle is recorded and does not filter: the answer is `found`, whatever the corners
    // are, and `world` plays no part.
    std::vector<object_ref> objects_in(std::int32_t x1, std::int32_t y1, std::int32_t x2,
                                       std::int32_t y2) override {
        record("objects_in(" + numbers({x1, y1, x2, y2}) + ")");
        return found;
    }
    // Leaves `world` as it is, so objects() does not return the added object unless the test puts
    // it there. The object is asked for its text, so `o` must hold one.
    void add_object(const object_ref& o) override { record("add_object(" + o->to_string() + ")"); }
    object_ref player() override { return the_player; }
    object_ref create_transfer_point(std::int32_t x, std::int32_t y, std::int32_t flag_id,
                                     const std::vector<level_entry>& destinations,
                                     bool flying) override {
        // Flying changes the name in the line and nothing else. A point at 3, 4 with flag 7 that
        // leads to entry 2 of level cave gives `create_transfer_point(3, 4, 7, cave 2)`.
        std::string line =
            std::string(flying ? "create_flying_transfer_point(" : "create_transfer_point(") +
            numbers({x, y, flag_id});
        for (const level_entry& to : destinations)
            line += ", " + to.level + " " + std::to_string(to.entry);
        record(line + ")");
        return new named_object("transfer point");
    }
    object_ref create_boat(std::int32_t x, std::int32_t y) override {
        record("create_boat(" + numbers({x, y}) + ")");
        return new named_object("boat");
    }
    object_ref create_dragon(std::int32_t x, std::int32_t y) override {
        record("create_dragon(" + numbers({x, y}) + ")");
        return new named_object("dragon");
    }
    object_ref create_monster(std::int32_t x, std::int32_t y, std::int32_t flag_id,
                              const std::string& name, const value& init) override {
        // `init` is recorded as its text and is not called.
        record("create_monster(" + numbers({x, y, flag_id}) + ", " + name + ", " +
               init.to_string() + ")");
        return new named_object("monster " + name);
    }
    object_ref create_corpse(std::int32_t x, std::int32_t y, std::int32_t flag_id, std::int32_t dx,
                             std::int32_t dy, const std::string& tile_set,
                             std::int32_t tile) override {
        record("create_corpse(" + numbers({x, y, flag_id, dx, dy}) + ", " + tile_set + ", " +
               std::to_string(tile) + ")");
        return new named_object("corpse");
    }
    object_ref create_item(std::int32_t x, std::int32_t y, std::int32_t flag_id,
                           const std::string& item, std::int32_t count, std::int32_t dx,
                           std::int32_t dy) override {
        record("create_item(" + numbers({x, y, flag_id}) + ", " + item + ", " +
               numbers({count, dx, dy}) + ")");
        return new named_object("item " + item);
    }

    // The position found here is the item number the other item functions take, and it indexes
    // items, counts and equipped alike: "potion" gives 2. An unknown name throws instead of
    // returning a marker.
    std::int32_t item_index(const std::string& name) override {
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (items[i] == name)
                return static_cast<std::int32_t>(i);
        }
        throw std::runtime_error("Illegal item name: '" + name + "'");
    }
    std::int32_t item_count(std::int32_t item) override { return counts.at(item); }
    bool item_equipped(std::int32_t item) override { return equipped.at(item); }
    // Returns the count after the change. With the default fields, add_item(2, -1) records
    // `add_item(potion, -1)` and returns 2; nothing stops a count at 0. A number outside items
    // throws before anything is recorded.
    std::int32_t add_item(std::int32_t item, std::int32_t n) override {
        record("add_item(" + items.at(item) + ", " + std::to_string(n) + ")");
        return counts.at(item) += n;
    }
    // Sets this item's mark alone: other items stay equipped, and the count is not looked at.
    void equip(std::int32_t item) override {
        record("equip(" + items.at(item) + ")");
        equipped.at(item) = true;
    }
    void unequip(std::int32_t item) override {
        record("unequip(" + items.at(item) + ")");
        equipped.at(item) = false;
    }
    // Unlike equip(), this leaves `equipped` unchanged, so a test sees the request in `calls`
    // only.
    void auto_equip(std::int32_t item) override { record("auto_equip(" + items.at(item) + ")"); }

    void run_buy_menu(const std::vector<std::string>& offered) override {
        record("run_buy_menu(" + joined(offered) + ")");
    }
    bool run_sell_menu() override {
        record("run_sell_menu()");
        return something_to_sell;
    }
    void play_cutscene(const std::string& name, std::int32_t flag) override {
        record("play_cutscene(" + name + ", " + std::to_string(flag) + ")");
    }
    bool story_box(const std::string& text, std::int32_t speech_colour, std::int32_t frame_style,
                   const std::optional<portrait>& face) override {
        // The last part is the portrait's tile set and tile, or `none` when no face is given, so
        // the line always has four parts.
        record("story_box(" + text + ", " + numbers({speech_colour, frame_style}) + ", " +
               (face ? face->tile_set + " " + std::to_string(face->tile) : "none") + ")");
        return box_closed;
    }
    // The brackets set the choices apart from the text and the colour. The answer is `chosen`,
    // however many choices were offered.
    std::int32_t story_box_menu(const std::string& text, const std::vector<std::string>& choices,
                                std::int32_t speech_colour) override {
        record("story_box_menu(" + text + ", [" + joined(choices) + "], " +
               std::to_string(speech_colour) + ")");
        return chosen;
    }

    // What happened, one line per operation, in order.
    std::vector<std::string> calls;

    // What the game answers.
    std::map<std::string, std::int32_t> vars;
    std::int32_t hit_points = 10;
    std::int32_t max_hit_points = 40;
    std::int32_t magic_points = 5;
    std::int32_t max_magic_points = 20;
    std::uint32_t random_result = 4;
    std::int32_t frame_count = 0;
    bool overland = false;
    std::vector<object_ref> world;
    std::vector<object_ref> found;
    object_ref the_player;
    // items, counts and equipped are parallel: entry i of each describes item i. A test that
    // changes the length of one changes all three, or the checked lookups throw.
    std::vector<std::string> items{"sword", "ring", "potion"};
    std::vector<std::int32_t> counts{0, 1, 3};
    std::vector<bool> equipped{false, true, false};
    bool something_to_sell = true;
    bool box_closed = true;
    std::int32_t chosen = 1;

private:
    void record(std::string line) { calls.push_back(std::move(line)); }

    // Puts ", " between the values and none at either end, so {1, 2} gives "1, 2" and callers add
    // the separators around the group.
    static std::string numbers(std::initializer_list<std::int32_t> values) {
        std::string out;
        for (const std::int32_t v : values)
            out += (out.empty() ? "" : ", ") + std::to_string(v);
        return out;
    }

    static std::string joined(const std::vector<std::string>& texts) {
        std::string out;
        for (const std::string& t : texts)
            out += (out.empty() ? "" : ", ") + t;
        return out;
    }

    // What install_game_services returned on construction. It is not owned here and must still be
    // alive when the destructor installs it again.
    game_services* previous_;
};

}  // namespace tarvine::corvel::testing
