#include "game/world/entities/game.hpp"

#include <algorithm>
#include <climits>
#include <optional>
#include <utility>

#include "game/gfx/canvas.hpp"
#include "game/gfx/tile_map.hpp"
#include "game/items/inventory.hpp"
#include "game/level/level.hpp"
#include "game/script/cycle_collector.hpp"
#include "game/script/scripting_error.hpp"
#include "game/sound/sound.hpp"
#include "game/ui/font.hpp"
#include "game/ui/text_block.hpp"
#include "game/world/entities/saved_tables.hpp"
#include "game/world/entities/speech_bubble.hpp"
#include "tarvine/core/format.hpp"
#include "tarvine/core/log.hpp"

namespace tarvine::corvel {

namespace {

constexpr std::int32_t location_name_ticks = 100;
constexpr int overlay_font_size = 16;
constexpr int overlay_max_width = 600;

// The volume heard by one ear from a squared distance, in 64 bits: the squares of a far sound
// pass 32 bits and would wrap to a small distance, heard at full volume.
std::int32_t ear_volume(std::int64_t dx, std::int64_t dy, std::int32_t volume) {
    const std::int64_t squared = dx * dx + dy * dy;
    if (squared <= 65535)
        return volume;
    return static_cast<std::int32_t>(std::int64_t{volume} * 65536 / squared);
}

// After the last object of the same or a lower z; the place it took. The lists are kept in z
// order, so a binary search finds the place: a script that makes many objects must not pay for
// all those before.
std::size_t insert_by_z(std::vector<entity_ref>& list, const entity_ref& object) {
    const std::int32_t z = object->z();
    if (list.empty() || list.back()->z() <= z) {
        list.push_back(object);
        return list.size() - 1;
    }
    const auto at =
        std::upper_bound(list.begin(), list.end(), z,
                         [](std::int32_t v, const entity_ref& e) { return v < e->z(); });
    // Taken before the insertion, which may move the list.
    const auto place = static_cast<std::size_t>(at - list.begin());
    list.insert(at, object);
    return place;
}

// Coordinates compare as 27-bit two's-complement numbers, so that a box near the end of a
// wrapping level meets one near its start.
std::int32_t wrapped(std::int32_t v) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(v) << 5);
}

}  // namespace

std::optional<ear_volumes> displaced_volumes(std::int32_t x, std::int32_t y, std::int32_t view_x,
                                             std::int32_t view_y, std::int32_t volume) {
    const std::int64_t dx = std::int64_t{x} - view_x;
    const std::int64_t dy = std::int64_t{y} - view_y - canvas_height / 2;
    const ear_volumes ears{ear_volume(dx, dy, volume), ear_volume(dx - canvas_width, dy, volume)};
    if (ears.left > 15 || ears.right > 15)
        return ears;
    return std::nullopt;
}

game::held::held() = default;
game::held::held(held&&) noexcept = default;
game::held& game::held::operator=(held&&) noexcept = default;
game::held::~held() = default;

game::game() = default;
game::~game() = default;

void game::end_game() {
    // A watch may end, or begin another, as it is told.
    const std::vector<end_watch*> watches = end_watches_;
    for (end_watch* watch : watches)
        if (std::find(end_watches_.begin(), end_watches_.end(), watch) != end_watches_.end())
            watch->ended_();
    drop_objects();
    cycle_collector::collect();
}

game::end_watch::end_watch(game& g, std::function<void()> ended)
    : game_(g), ended_(std::move(ended)) {
    game_.end_watches_.push_back(this);
}

game::end_watch::~end_watch() {
    std::erase(game_.end_watches_, this);
}

void game::drop_objects() {
    log_stretch_end();
    held_.snapshot = {};
    clear_objects();
    held_.speech_bubbles.clear();
    held_.player.reset();
    held_.game_ended = true;
}

void game::replace_held() {
    drop_objects();
    {
        // What the old value still holds goes once the new one is in place: an object it lets
        // go of counts in no game, and nothing it drops reaches into a half-assigned one.
        held old = std::exchange(held_, held());
    }
    // Then what its objects and variables held in cycles.
    cycle_collector::collect();
}

void game::start_afresh() {
    replace_held();
    random_engine_.seed();
}

void game::start_from_snapshot() {
    replace_held();
}

void game::request_save_point() noexcept {
    if (held_.points.hp != 0)
        make_whole();
    else
        held_.requested.heal = true;
    held_.requested.snapshot = true;
}

void game::make_whole() noexcept {
    held_.points.hp = held_.points.mhp;
    held_.points.mp = held_.points.mmp;
}

inventory& game::get_inventory() {
    if (!held_.items)
        held_.items = std::make_unique<inventory>();
    return *held_.items;
}

void game::replace_inventory() {
    held_.items = std::make_unique<inventory>();
}

void game::use_item(const std::string& name) {
    inventory& items = get_inventory();
    // The game's quick keys name items that the data may lack.
    const std::optional<std::int32_t> item = items.table().find(name);
    if (item && items.count(*item) > 0)
        items.use(*item);
}

void game::add_object(entity_ref object) {
    if (object != held_.player) {
        if (full()) {
            report_full();
            return;
        }
        // Counted already as it was made.
        if (!holds_fewer_entities_than(entity_limit + 1)) {
            report_crowded();
            return;
        }
    }
    insert_by_z(held_.objects, object);
    const std::size_t at = insert_by_z(held_.query_objects, object);
    query_index_.file_between(
        *object, at > 0 ? held_.query_objects[at - 1].get() : nullptr,
        at + 1 < held_.query_objects.size() ? held_.query_objects[at + 1].get() : nullptr);
}

void game::report_full() {
    if (first_report("full " + held_.current_level_name))
        log_message(4, "Level '%s' holds %s objects, as many as a level may: no more are added",
                    held_.current_level_name, object_limit);
}

void game::report_crowded() {
    if (first_report("crowded"))
        log_message(4,
                    "The game holds %s world objects, in its level or kept by scripts, as many as "
                    "it may: no more are added",
                    entity_limit);
}

bool game::holds_fewer_entities_than(std::size_t limit) noexcept {
    if (held_.entities < limit)
        return true;
    cycle_collector::collect_before_refusal();
    return held_.entities < limit;
}

void game::make_entity_room(const std::string& what) {
    make_entity_room([&] { return what; });
}

void game::make_entity_room(const std::function<std::string()>& what) {
    if (holds_fewer_entities_than(script_entity_limit))
        return;
    throw scripting_error(
        format_string("%s cannot be made: the game holds %s world objects, in "
                      "its level or kept by scripts, and scripts make none past %s",
                      what(), held_.entities, script_entity_limit));
}

void game::clear_objects() {
    query_index_.unfile_all();
    held_.objects.clear();
    held_.query_objects.clear();
}

void game::restore_objects(std::vector<entity_ref> objects) {
    query_index_.unfile_all();
    held_.objects = std::move(objects);
    held_.query_objects.clear();
    for (const entity_ref& e : held_.objects)
        if (e->is_persistent())
            held_.query_objects.push_back(e);
    query_index_.file_all(held_.query_objects);
}

game::object_lists game::take_objects() {
    query_index_.unfile_all();
    return {std::exchange(held_.objects, {}), std::exchange(held_.query_objects, {})};
}

void game::put_back_objects(object_lists lists) {
    query_index_.unfile_all();
    held_.objects = std::move(lists.drawn);
    held_.query_objects = std::move(lists.queried);
    query_index_.file_all(held_.query_objects);
}

void game::erase_inactive_objects() {
    const auto inactive = [](const entity_ref& e) { return !e->active(); };
    std::erase_if(held_.objects, inactive);
    for (const entity_ref& e : held_.query_objects)
        if (!e->active())
            query_index_.unfile(*e);
    std::erase_if(held_.query_objects, inactive);
}

std::vector<entity_ref> game::get_objects() const {
    std::vector<entity_ref> active;
    for (const entity_ref& e : held_.objects)
        if (e->active())
            active.push_back(e);
    return active;
}

bool game::meets_box(const entity& e, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                     std::int32_t y1) {
    if (!e.active())
        return false;
    // Most objects lie beside the box: the sides are worked out one at a time, each once, and
    // the first one outside ends the test (right_fine() and bottom_fine() would work out the
    // left and top sides again).
    const std::int32_t left = e.left_fine();
    if (!(wrapped(left) < wrapped(x1)) ||
        !(wrapped(x0) <
          wrapped(static_cast<std::int32_t>(static_cast<std::uint32_t>(left) +
                                            8 * static_cast<std::uint32_t>(e.width())))))
        return false;
    const std::int32_t top = e.top_fine();
    return wrapped(top) < wrapped(y1) &&
           wrapped(y0) <
               wrapped(static_cast<std::int32_t>(static_cast<std::uint32_t>(top) +
                                                 8 * static_cast<std::uint32_t>(e.height())));
}

std::vector<entity_ref> game::get_objects_in_box(std::int32_t x0, std::int32_t y0, std::int32_t x1,
                                                 std::int32_t y1, const box_filter& filter) const {
    std::vector<entity_ref> found;
    query_index_.number(held_.query_objects);
    const bool near_only = query_index_.visit_near(x0, y0, x1, y1, filter, [&](entity& e) {
        if (meets_box(e, x0, y0, x1, y1))
            found.emplace_back(&e);
    });
    if (near_only) {
        // Scripts and collisions see the objects in the list's order.
        std::sort(found.begin(), found.end(), [](const entity_ref& a, const entity_ref& b) {
            return box_index::order_of(*a) < box_index::order_of(*b);
        });
        return found;
    }
    for (const entity_ref& e : held_.query_objects)
        if (box_index::passes(*e, filter) && meets_box(*e, x0, y0, x1, y1))
            found.push_back(e);
    return found;
}

std::vector<entity_ref> game::get_objects_in(std::int32_t x0, std::int32_t y0, std::int32_t x1,
                                             std::int32_t y1, const box_filter& filter) const {
    // Scripts pass any numbers: scaled with wrapping, as the box test compares them anyway.
    const auto fine = [](std::int32_t v) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(v) * 8u);
    };
    return get_objects_in_box(fine(x0), fine(y0), fine(x1), fine(y1), filter);
}

void game::set_current_level(std::shared_ptr<const Level> level) {
    held_.current_level = std::move(level);
    held_.primary_map = held_.current_level ? held_.current_level->primary().get() : nullptr;
}

void game::enter_level(std::string name, std::int32_t entry) {
    held_.pending_level_name = std::move(name);
    held_.pending_entry = entry;
}

void game::set_view(std::int32_t x, std::int32_t y) {
    held_.view_x = held_.previous_view_x = x;
    held_.view_y = held_.previous_view_y = y;
}

void game::scroll_view(std::int32_t dx, std::int32_t dy) {
    held_.view_x += dx;
    held_.view_y += dy;
}

bool game::test_flag(std::int32_t n) const {
    const level_flag_table::flag_set* flags = held_.level_flags.find(held_.current_level_name);
    return flags && flags->contains(n);
}

void game::set_flag(std::int32_t n, bool on) {
    held_.level_flags.set(held_.current_level_name, n, on);
}

void game::clear_level_flags(const std::string& name) {
    held_.level_flags.clear_level(name.empty() ? held_.current_level_name : name);
}

void game::set_room(const std::string& name, std::int32_t room) {
    held_.minimap.set_room(name, room);
}

std::size_t game::saved_table_bytes() const {
    return saved_tables::empty_tables + held_.variables.saved_bytes() +
           held_.level_flags.saved_bytes() + held_.minimap.saved_bytes() +
           held_.triggered_cells.saved_bytes();
}

// What nothing refuses stays within the room kept for it, which a saved game's reader counts as
// taken: the cells of a keep window (the view and a screen around it, a cell more where it
// straddles one) at the most two values take, and every one of the game's own variables. A level
// entered adds nothing there: its flags come with the first one set, which asks for its room.
static_assert((3 * canvas_width / 32 + 1) * (3 * canvas_height / 32 + 1) *
                      saved_tables::cell(INT32_MIN, INT32_MIN) +
                  saved_tables::own_variables() <=
              saved_tables::unrefused_reserve);
static_assert(saved_tables::room < saved_tables::level_data_room &&
              saved_tables::level_data_room < saved_tables::most);

void game::make_table_room(std::size_t bytes, const std::string& what) const {
    make_table_room_within(
        bytes, [&] { return what; }, saved_tables::room);
}

void game::make_table_room(std::size_t bytes, const std::function<std::string()>& what) const {
    make_table_room_within(bytes, what, saved_tables::room);
}

void game::make_table_room_within(std::size_t bytes, const std::function<std::string()>& what,
                                  std::size_t bound) const {
    if (bytes == 0)
        return;
    const std::size_t held = saved_table_bytes();
    if (held <= bound && bytes <= bound - held)
        return;
    throw scripting_error(format_string(
        "%s cannot be kept: the game variables, level flags, minimap rooms and map cells a saved "
        "game holds would take more than %s KiB",
        what(), bound >> 10));
}

void game::make_flag_room(std::int32_t n) const {
    if (n < 0)
        return;
    const bool levels_own = level_data_.cell_flag == n;
    const std::size_t bound = levels_own ? saved_tables::level_data_room : saved_tables::room;
    // A flag takes at most its own bytes and its level's entry: while those fit, whether the
    // level or the flag is held already changes nothing, and neither is looked up. Scripts set
    // flags every tick.
    const std::size_t most = saved_tables::level(held_.current_level_name) + saved_tables::flag(n);
    if (const std::size_t held = saved_table_bytes(); held <= bound && most <= bound - held)
        return;
    make_table_room_within(
        flag_bytes(n),
        [&] {
            return format_string("Level flag %s of level '%s'", n,
                                 log_quote(held_.current_level_name));
        },
        bound);
}

void game::make_minimap_room(const std::string& name, std::int32_t room) const {
    const bool levels_own = level_data_.minimap_room;
    make_table_room_within(
        room_bytes(name, room),
        [&] { return format_string("Minimap room %s of '%s'", room, log_quote(name)); },
        levels_own ? saved_tables::level_data_room : saved_tables::room);
}

game::level_data_turn::level_data_turn(game& state) : state_(state), outer_(state.level_data_) {
    state_.level_data_ = {.minimap_room = true};
}

game::level_data_turn::level_data_turn(game& state, std::int32_t cell_flag)
    : state_(state), outer_(state.level_data_) {
    state_.level_data_ = {.cell_flag = cell_flag};
}

game::level_data_turn::~level_data_turn() {
    state_.level_data_ = outer_;
}

std::size_t game::flag_bytes(std::int32_t n) const {
    const level_flag_table::flag_set* flags = held_.level_flags.find(held_.current_level_name);
    if (!flags)
        return saved_tables::level(held_.current_level_name) + saved_tables::flag(n);
    return flags->contains(n) ? 0 : saved_tables::flag(n);
}

std::size_t game::variable_bytes(const std::string& name) const {
    return held_.variables.contains(name) ? 0 : saved_tables::variable(name);
}

std::size_t game::room_bytes(const std::string& name, std::int32_t room) const {
    // The place shown is replaced: a shorter name gives back what a new room takes.
    std::size_t bytes = saved_tables::minimap_entry(name);
    if (room >= 0 && !name.empty() && !held_.minimap.state().explored().contains(name))
        bytes += saved_tables::minimap_entry(name);
    const std::size_t shown = saved_tables::minimap_entry(held_.minimap.state().current_name());
    return bytes > shown ? bytes - shown : 0;
}

void game::open_door(std::int32_t n) {
    if (n >= 0 && n < door_count)
        held_.door_timers[static_cast<std::size_t>(n)] = door_open_ticks;
}

void game::close_door(std::int32_t n) {
    if (n >= 0 && n < door_count)
        held_.door_timers[static_cast<std::size_t>(n)] = 0;
}

bool game::door_is_open(std::int32_t n) const {
    return n >= 0 && n < door_count && held_.door_timers[static_cast<std::size_t>(n)] > 0;
}

bool game::count_down_door(std::int32_t n) {
    if (n < 0 || n >= door_count)
        return false;
    std::int32_t& timer = held_.door_timers[static_cast<std::size_t>(n)];
    if (timer <= 0)
        return false;
    return --timer == 0;
}

void game::reset_doors() {
    held_.door_timers.fill(0);
}

void game::set_overlay_text(std::string text, std::int32_t ticks) {
    text = shown_text(std::move(text), "The overlay text");
    held_.overlay_block = std::make_unique<text_block>(
        text, overlay_max_width, load_default_font(overlay_font_size), canvas_height);
    held_.overlay_text = std::move(text);
    held_.overlay_time = ticks;
}

void game::restore_overlay(std::string text, std::int32_t ticks) {
    if (ticks != 0) {
        set_overlay_text(std::move(text), ticks);
        return;
    }
    held_.overlay_block.reset();
    held_.overlay_text = std::move(text);
    held_.overlay_time = 0;
}

void game::count_down_overlay() {
    if (held_.overlay_time <= 0 || --held_.overlay_time > 0)
        return;
    held_.overlay_text.clear();
    held_.overlay_block.reset();
}

void game::set_location_name(std::string name) {
    // Kept as far as it is shown: every saved game holds it, and an area's name may be as long as
    // its file.
    name = shown_text(std::move(name), "The location name");
    if (!name.empty() && name != held_.location_name)
        set_overlay_text(name, location_name_ticks);
    held_.location_name = std::move(name);
}

void game::update_speech_bubbles() {
    const speech_bubble_list shown = held_.speech_bubbles;
    for (const std::shared_ptr<speech_bubble>& bubble : shown)
        if (std::find(held_.speech_bubbles.begin(), held_.speech_bubbles.end(), bubble) !=
            held_.speech_bubbles.end())
            bubble->update(*this);
}

void game::draw_speech_bubbles(const draw_context& context) const {
    for (const std::shared_ptr<speech_bubble>& bubble : held_.speech_bubbles)
        bubble->draw(context);
}

void game::remove_speech_bubble(const speech_bubble* bubble) {
    const auto at = std::find_if(held_.speech_bubbles.begin(), held_.speech_bubbles.end(),
                                 [bubble](const auto& b) { return b.get() == bubble; });
    if (at != held_.speech_bubbles.end())
        held_.speech_bubbles.erase(at);
}

std::uint32_t game::random(std::int32_t n) {
    const std::uint32_t out = random_engine_();
    return n != 0 ? out % static_cast<std::uint32_t>(n) : out;
}

void game::play_displaced_sound(const boost::shared_ptr<Sound>& sound, std::int32_t x,
                                std::int32_t y, std::int32_t volume) const {
    if (sound_listener_ && sound)
        sound_listener_(*sound, x, y);
    if (const auto ears = displaced_volumes(x, y, held_.view_x, held_.view_y, volume))
        sound->play(ears->left, ears->right);
}

game& the_game() {
    static game instance;
    return instance;
}

}  // namespace tarvine::corvel
