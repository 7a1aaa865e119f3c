#include "game/world/entities/game.hpp"

#include <algorithm>
#include <atomic>
#include <optional>
#include <utility>

#include "game/gfx/canvas.hpp"
#include "game/gfx/tile_map.hpp"
#include "game/items/inventory.hpp"
#include "game/level/level.hpp"
#include "game/script/nesting.hpp"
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

game::game() = default;
game::~game() = default;

void game::end_game() {
    log_stretch_end();
    state_snapshot_.clear();
    clear_objects();
    speech_bubbles_.clear();
    player_.reset();
    game_ended_ = true;
}

void game::start_afresh() {
    end_game();
    entities_era_.renew();
    entities_ = 0;
    frame_ = 0;
    view_x_ = view_y_ = previous_view_x_ = previous_view_y_ = 0;
    points_ = {};
    current_level_.reset();
    primary_map_ = nullptr;
    current_level_name_.clear();
    pending_level_name_.clear();
    pending_entry_ = 0;
    level_flags().clear();
    // Through game_vars(), which tells the scripts their places in the old ones are gone.
    game_vars().clear();
    door_timers_ = {};
    // Made again at its first use, over the item table then loaded: the one it stood over may
    // have been forgotten since.
    inventory_.reset();
    overlay_text_.clear();
    overlay_block_.reset();
    overlay_time_ = 0;
    location_name_.clear();
    minimap().reset();
    hint_time_ = 0;
    boss_bar_count_ = 0;
    triggered_cells().clear();
    reported_.clear();
    keep_window_ = {};
    spawn_window_ = {};
    snapshot_requested_ = false;
    cutscene_requests_ = 0;
    last_cutscene_.clear();
    random_engine_.seed();
}

inventory& game::get_inventory() {
    if (!inventory_)
        inventory_ = std::make_unique<inventory>();
    return *inventory_;
}

void game::replace_inventory() {
    inventory_ = std::make_unique<inventory>();
}

void game::use_item(const std::string& name) {
    inventory& items = get_inventory();
    // The game's quick keys name items that the data may lack.
    const std::optional<std::int32_t> item = items.table().find(name);
    if (item && items.count(*item) > 0)
        items.use(*item);
}

void game::add_object(entity_ref object) {
    if (object != player_) {
        if (full()) {
            report_full();
            return;
        }
        // Counted already as it was made.
        if (entities_ > entity_limit) {
            report_crowded();
            return;
        }
    }
    insert_by_z(objects_, object);
    const std::size_t at = insert_by_z(query_objects_, object);
    query_index_.file_between(
        *object, at > 0 ? query_objects_[at - 1].get() : nullptr,
        at + 1 < query_objects_.size() ? query_objects_[at + 1].get() : nullptr);
}

void game::report_full() {
    if (first_report("full " + current_level_name_))
        log_message(4, "Level '%s' holds %s objects, as many as a level may: no more are added",
                    current_level_name_, object_limit);
}

void game::report_crowded() {
    if (first_report("crowded"))
        log_message(4,
                    "The game holds %s world objects, in its level or kept by scripts, as many as "
                    "it may: no more are added",
                    entity_limit);
}

void game::make_entity_room(const std::string& what) const {
    if (entities_ < script_entity_limit)
        return;
    throw scripting_error(
        format_string("%s cannot be made: the game holds %s world objects, in "
                      "its level or kept by scripts, and scripts make none past %s",
                      what, entities_, script_entity_limit));
}

void game::clear_objects() {
    query_index_.unfile_all();
    objects_.clear();
    query_objects_.clear();
}

void game::restore_objects(std::vector<entity_ref> objects) {
    query_index_.unfile_all();
    objects_ = std::move(objects);
    query_objects_.clear();
    // What scripts add to a game read back is bounded as in the game that wrote it.
    for (const entity_ref& e : objects_)
        nesting::settle(*e);
    for (const entity_ref& e : objects_)
        if (e->is_persistent())
            query_objects_.push_back(e);
    query_index_.file_all(query_objects_);
}

game::object_lists game::take_objects() {
    query_index_.unfile_all();
    return {std::exchange(objects_, {}), std::exchange(query_objects_, {})};
}

void game::put_back_objects(object_lists lists) {
    query_index_.unfile_all();
    objects_ = std::move(lists.drawn);
    query_objects_ = std::move(lists.queried);
    query_index_.file_all(query_objects_);
}

void game::erase_inactive_objects() {
    const auto inactive = [](const entity_ref& e) { return !e->active(); };
    std::erase_if(objects_, inactive);
    for (const entity_ref& e : query_objects_)
        if (!e->active())
            query_index_.unfile(*e);
    std::erase_if(query_objects_, inactive);
}

std::vector<entity_ref> game::get_objects() const {
    std::vector<entity_ref> active;
    for (const entity_ref& e : objects_)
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
    query_index_.number(query_objects_);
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
    for (const entity_ref& e : query_objects_)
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
    current_level_ = std::move(level);
    primary_map_ = current_level_ ? current_level_->primary().get() : nullptr;
}

void game::enter_level(std::string name, std::int32_t entry) {
    pending_level_name_ = std::move(name);
    pending_entry_ = entry;
}

void game::set_view(std::int32_t x, std::int32_t y) {
    view_x_ = previous_view_x_ = x;
    view_y_ = previous_view_y_ = y;
}

void game::scroll_view(std::int32_t dx, std::int32_t dy) {
    view_x_ += dx;
    view_y_ += dy;
}

void game::generation::renew() noexcept {
    // Shared by every game of the process, so that no two sets of variables meet one value.
    static std::atomic<std::uint64_t> last{0};
    value = last.fetch_add(1, std::memory_order_relaxed) + 1;
}

std::int32_t& game::game_var(const std::string& name) {
    const auto [at, made] = game_vars_.try_emplace(name, 0);
    if (made && vars_bytes_)
        *vars_bytes_ += saved_tables::variable(name);
    return at->second;
}

std::set<std::int32_t>& game::flags_of(const std::string& level) {
    const auto [at, made] = level_flags_.try_emplace(level);
    if (made && flags_bytes_)
        *flags_bytes_ += saved_tables::level(level);
    return at->second;
}

std::set<std::int32_t>& game::current_flags() {
    return flags_of(current_level_name_);
}

bool game::test_flag(std::int32_t n) {
    return current_flags().contains(n);
}

void game::set_flag(std::int32_t n, bool on) {
    std::set<std::int32_t>& flags = current_flags();
    const bool changed = on ? flags.insert(n).second : flags.erase(n) > 0;
    if (changed && flags_bytes_) {
        if (on)
            *flags_bytes_ += saved_tables::flag(n);
        else
            *flags_bytes_ -= saved_tables::flag(n);
    }
}

void game::clear_level_flags(const std::string& name) {
    std::set<std::int32_t>& flags = flags_of(name.empty() ? current_level_name_ : name);
    if (flags_bytes_)
        for (const std::int32_t f : flags)
            *flags_bytes_ -= saved_tables::flag(f);
    flags.clear();
}

void game::set_room(const std::string& name, std::int32_t room) {
    if (minimap_bytes_) {
        *minimap_bytes_ -= saved_tables::minimap_place(minimap_.current_name());
        *minimap_bytes_ += saved_tables::minimap_place(name);
        if (room >= 0 && !name.empty() && !minimap_.explored().contains(name))
            *minimap_bytes_ += saved_tables::minimap_rooms(name);
    }
    minimap_.set_room(name, room);
}

std::size_t game::saved_table_bytes() const {
    if (!vars_bytes_) {
        std::size_t bytes = 0;
        for (const auto& [name, v] : game_vars_)
            bytes += saved_tables::variable(name);
        vars_bytes_ = bytes;
    }
    if (!flags_bytes_) {
        std::size_t bytes = 0;
        for (const auto& [name, flags] : level_flags_) {
            bytes += saved_tables::level(name);
            for (const std::int32_t f : flags)
                bytes += saved_tables::flag(f);
        }
        flags_bytes_ = bytes;
    }
    if (!minimap_bytes_)
        minimap_bytes_ = saved_tables::minimap(minimap_);
    if (!cells_bytes_) {
        std::size_t bytes = 0;
        for (const auto& [x, y] : triggered_cells_)
            bytes += saved_tables::cell(x, y);
        cells_bytes_ = bytes;
    }
    return saved_tables::empty_tables + *vars_bytes_ + *flags_bytes_ + *minimap_bytes_ +
           *cells_bytes_;
}

void game::make_table_room(std::size_t bytes, const std::string& what) const {
    if (bytes == 0)
        return;
    const std::size_t held = saved_table_bytes();
    if (held <= saved_tables::room && bytes <= saved_tables::room - held)
        return;
    throw scripting_error(format_string(
        "%s cannot be kept: the game variables, level flags, minimap rooms and map cells a saved "
        "game holds would take more than %s KiB",
        what, saved_tables::room >> 10));
}

void game::make_flag_room(std::int32_t n) const {
    if (n >= 0)
        make_table_room(flag_bytes(n), format_string("Level flag %s of level '%s'", n,
                                                     log_quote(current_level_name_)));
}

std::size_t game::flag_bytes(std::int32_t n) const {
    const auto flags = level_flags_.find(current_level_name_);
    if (flags == level_flags_.end())
        return saved_tables::level(current_level_name_) + saved_tables::flag(n);
    return flags->second.contains(n) ? 0 : saved_tables::flag(n);
}

std::size_t game::level_bytes(const std::string& name) const {
    const std::string& level = name.empty() ? current_level_name_ : name;
    return level_flags_.contains(level) ? 0 : saved_tables::level(level);
}

std::size_t game::variable_bytes(const std::string& name) const {
    return game_vars_.contains(name) ? 0 : saved_tables::variable(name);
}

std::size_t game::room_bytes(const std::string& name, std::int32_t room) const {
    // The place shown is replaced: a shorter name gives back what a new room takes.
    std::size_t bytes = saved_tables::minimap_place(name);
    if (room >= 0 && !name.empty() && !minimap_.explored().contains(name))
        bytes += saved_tables::minimap_rooms(name);
    const std::size_t shown = saved_tables::minimap_place(minimap_.current_name());
    return bytes > shown ? bytes - shown : 0;
}

void game::open_door(std::int32_t n) {
    if (n >= 0 && n < door_count)
        door_timers_[static_cast<std::size_t>(n)] = door_open_ticks;
}

void game::close_door(std::int32_t n) {
    if (n >= 0 && n < door_count)
        door_timers_[static_cast<std::size_t>(n)] = 0;
}

bool game::door_is_open(std::int32_t n) const {
    return n >= 0 && n < door_count && door_timers_[static_cast<std::size_t>(n)] > 0;
}

bool game::count_down_door(std::int32_t n) {
    if (n < 0 || n >= door_count)
        return false;
    std::int32_t& timer = door_timers_[static_cast<std::size_t>(n)];
    if (timer <= 0)
        return false;
    return --timer == 0;
}

void game::reset_doors() {
    door_timers_.fill(0);
}

void game::set_overlay_text(std::string text, std::int32_t ticks) {
    text = shown_text(std::move(text), "The overlay text");
    overlay_block_ = std::make_unique<text_block>(
        text, overlay_max_width, load_default_font(overlay_font_size), canvas_height);
    overlay_text_ = std::move(text);
    overlay_time_ = ticks;
}

void game::restore_overlay(std::string text, std::int32_t ticks) {
    if (ticks != 0) {
        set_overlay_text(std::move(text), ticks);
        return;
    }
    overlay_block_.reset();
    overlay_text_ = std::move(text);
    overlay_time_ = 0;
}

void game::count_down_overlay() {
    if (overlay_time_ <= 0 || --overlay_time_ > 0)
        return;
    overlay_text_.clear();
    overlay_block_.reset();
}

void game::set_location_name(std::string name) {
    if (!name.empty() && name != location_name_)
        set_overlay_text(name, location_name_ticks);
    location_name_ = std::move(name);
}

void game::update_speech_bubbles() {
    const speech_bubble_list shown = speech_bubbles_;
    for (const std::shared_ptr<speech_bubble>& bubble : shown)
        if (std::find(speech_bubbles_.begin(), speech_bubbles_.end(), bubble) !=
            speech_bubbles_.end())
            bubble->update(*this);
}

void game::draw_speech_bubbles(const draw_context& context) const {
    for (const std::shared_ptr<speech_bubble>& bubble : speech_bubbles_)
        bubble->draw(context);
}

void game::remove_speech_bubble(const speech_bubble* bubble) {
    const auto at = std::find_if(speech_bubbles_.begin(), speech_bubbles_.end(),
                                 [bubble](const auto& b) { return b.get() == bubble; });
    if (at != speech_bubbles_.end())
        speech_bubbles_.erase(at);
}

std::uint32_t game::random(std::int32_t n) {
    const std::uint32_t out = random_engine_();
    return n != 0 ? out % static_cast<std::uint32_t>(n) : out;
}

void game::play_displaced_sound(const boost::shared_ptr<Sound>& sound, std::int32_t x,
                                std::int32_t y, std::int32_t volume) const {
    if (sound_listener_ && sound)
        sound_listener_(*sound, x, y);
    if (const auto ears = displaced_volumes(x, y, view_x_, view_y_, volume))
        sound->play(ears->left, ears->right);
}

game& the_game() {
    static game instance;
    return instance;
}

}  // namespace tarvine::corvel
