/*
 * Plays scripted scenes from a text in the archive. play_cutscene puts the running game aside and
 * hands a CutsceneInteraction to run_interaction. Each update takes the player's keys and then
 * runs one step, which reads commands until one of them waits or the script ends, and then moves
 * the view, the actors and the speech bubbles. The actors live in the game's own object list and
 * the level, view and bubbles are the game's too, so the drawing code of the stage serves both.
 * Names in the script lead to actors through actor_ids_, which gives each name a number that the
 * actors carry.
 */
#include "game/world/story/cutscene.hpp"

#include <algorithm>
#include <array>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "game/gfx/appearance.hpp"
#include "game/gfx/canvas.hpp"
#include "game/gfx/draw.hpp"
#include "game/gfx/tile_set.hpp"
#include "game/input/input.hpp"
#include "game/level/level.hpp"
#include "game/level/level_library.hpp"
#include "game/sound/sound.hpp"
#include "game/ui/loop_clock.hpp"
#include "game/ui/story_box.hpp"
#include "game/ui/text_utils.hpp"
#include "game/world/entities/draw_context.hpp"
#include "game/world/entities/game.hpp"
#include "game/world/entities/speech_bubble.hpp"
#include "game/world/stage/level_drawing.hpp"
#include "tarvine/core/log.hpp"
#include "tarvine/fs/compound_archive.hpp"

namespace tarvine::corvel {

namespace {

constexpr std::uint32_t text_colour = 0xffffffff;
constexpr std::int32_t text_line_bytes = 38;
// How long the skip hint stays up after the key press that called for it.
constexpr std::uint64_t hint_ms = 1000;

// A sprite of the cutscene; its position is the sprite's top-left corner.
class actor final : public entity {
public:
    actor(std::int32_t x, std::int32_t y, std::int32_t id, appearance picture, std::int32_t vx,
          std::int32_t vy, std::int32_t depth)
        : entity(x, y, -1),
          id_(id),
          picture_(std::move(picture)),
          vx_(vx),
          vy_(vy),
          depth_(depth) {}

    void draw_subpixel(const draw_context& context, std::int32_t x, std::int32_t y) override {
        context.draw(picture_, x, y, frame_, 0, 255);
    }
    // Every actor moves the same whether the cutscene or the game ticks it.
    void update() override {
        // Velocities are whole pixels a step: an actor made at x 10 with vx 3 stands at 40 after
        // ten steps.
        set_pixel_x(left() + vx_);
        set_pixel_y(top() + vy_);
        ++frame_;
    }
    std::int32_t z() const override { return depth_; }
    std::int32_t x_offset() const override { return 0; }
    std::int32_t y_offset() const override { return 0; }
    bool is_always_active() const override { return true; }

    std::int32_t id() const noexcept { return id_; }
    // The frame count starts over with the new picture, so an animation begins at its first frame
    // and not at the old picture's count.
    void set_picture(appearance picture) {
        picture_ = std::move(picture);
        frame_ = 0;
    }
    void set_velocity(std::int32_t vx, std::int32_t vy) noexcept {
        vx_ = vx;
        vy_ = vy;
    }
    std::int32_t vx() const noexcept { return vx_; }
    std::int32_t vy() const noexcept { return vy_; }
    // The offset that speak() hands to a bubble over this actor. It is read when the bubble is
    // made, so it has to be set before the 'speak' line that should use it.
    void set_hot_spot(std::int32_t x, std::int32_t y) noexcept {
        hot_x_ = x;
        hot_y_ = y;
    }
    std::int32_t hot_x() const noexcept { return hot_x_; }
    std::int32_t hot_y() const noexcept { return hot_y_; }

private:
    std::int32_t hot_x_ = 0;
    std::int32_t hot_y_ = 0;
    std::int32_t id_;
    appearance picture_;
    std::int32_t vx_;
    std::int32_t vy_;
    std::int32_t frame_ = 0;
    std::int32_t depth_;
};

// The cast is unchecked: it holds only because the game's objects are all actors while a scene
// plays. An entity of another class in that list would make this undefined behaviour.
actor& as_actor(const entity_ref& e) {
    return static_cast<actor&>(*e);
}

// Two numbers, or none when either fails to read.
std::optional<std::pair<std::int32_t, std::int32_t>> two_numbers(cutscene_script& script) {
    // The second number is not tried once the first has failed, and a lone number counts as none.
    const auto a = script.number();
    if (!a)
        return std::nullopt;
    const auto b = script.number();
    if (!b)
        return std::nullopt;
    return std::pair{*a, *b};
}

// The picture with its tile looked up now, so that a tile set or tile the data lacks costs one
// line here instead of ending the scene at its first draw; nothing when it cannot be had.
std::optional<appearance> cutscene_picture(const char* command, const std::string& tileset,
                                           std::int32_t n) {
    appearance picture(tileset, n, 0);
    try {
        picture.get_tile();
    } catch (const std::exception& e) {
        log_message(4, "'%s': no picture %d of '%s': %s", command, n, tileset, e.what());
        return std::nullopt;
    }
    return picture;
}

}  // namespace

CutsceneInteraction::CutsceneInteraction(std::string script, bool preview, game& state)
    : script_(std::move(script)), state_(state), font_(load_default_font(16)), preview_(preview) {}

// The list comes back by value, so callers can deactivate or update actors while walking it
// without the walk depending on the game's own list.
std::vector<entity_ref> CutsceneInteraction::all_actors() const {
    // Only actors live in the game while a cutscene plays.
    return state_.get_objects();
}

// Several actors can share a name, and a command then reaches all of them. Only a name that no
// 'create' has registered is logged; a known name whose actors are gone gives an empty list in
// silence.
std::vector<entity_ref> CutsceneInteraction::find_actors(const std::string& id) const {
    const auto known = actor_ids_.find(id);
    if (known == actor_ids_.end()) {
        log_message(4, "Entity identifier not found: '%s'", id);
        return {};
    }
    std::vector<entity_ref> found = all_actors();
    std::erase_if(found, [&](const entity_ref& e) { return as_actor(e).id() != known->second; });
    return found;
}

// Takes the scene back to its first line. The numbers in actor_ids_ stay, so a name created again
// gets the number it had before.
void CutsceneInteraction::restart() {
    script_.rewind();
    for (const entity_ref& e : all_actors())
        e->set_active(false);
    wait_ = scroll_x_ = scroll_y_ = tick_ = 0;
    state_.set_current_level(nullptr);
    text_lines_.clear();
    // A restart after the end plays the script again instead of staying on the last picture.
    ended_ = false;
    wait_for_speech_ = false;
}

// Answers 1 when the scene is over and 0 to go on. A preview does not finish at the script's end:
// it pauses on the last picture, and only the menu key leaves it.
int CutsceneInteraction::update() {
    const bool menu_pressed = Input::pressed(Input::menu);
    // A press at 5000 ms shows the hint up to 6000 ms, and further presses push the deadline on.
    // No hint is called up while a bubble is showing.
    if (Input::pressed(Input::any) && !Input::held(Input::menu) && state_.speech_bubbles().empty())
        hint_deadline_ = steady_ms() + hint_ms;
    if (menu_pressed)
        return 1;
    // Only a preview can be paused or restarted. Restarting comes second and clears the pause, so
    // it wins when both keys are pressed in one update.
    if (preview_) {
        if (Input::pressed(Input::jump))
            paused_ = !paused_;
        if (Input::pressed(Input::fire)) {
            restart();
            paused_ = false;
        }
    }
    if (paused_)
        return 0;
    step();
    if (!ended_)
        return 0;
    if (!preview_)
        return 1;
    // ended_ stays set until restart(), so unpausing here with the jump key only leads back to the
    // pause in the same update.
    paused_ = true;
    return 0;
}

void CutsceneInteraction::step() {
    // Kept before any command or scrolling touches the view, so it is the view as the last step
    // left it.
    state_.keep_previous_view();
    for (;;) {
        // 'advance 3' holds the script for three steps, the one that read it included, and the
        // fourth reads the next line. 'advance 0' reads straight on. Actors and view still move in
        // the waiting steps, as the break leads to the code below the loop.
        if (wait_ > 0) {
            --wait_;
            ++tick_;
            break;
        }
        // With no bubble up, the script reads on at once. The flag lasts to the end of the step
        // though, so a 'speak' read later in the same step is waited for as well.
        if (wait_for_speech_ && !state_.speech_bubbles().empty()) {
            ++tick_;
            break;
        }
        // The script's end returns before the scrolling and the actors' updates, so nothing moves
        // in that last step.
        if (!script_.next_line()) {
            ended_ = true;
            return;
        }
        const auto command = script_.word();
        // Blank lines and '#' comments take no time: the loop goes on to the next line within the
        // same step.
        if (!command || command->front() == '#')
            continue;
        run_command(*command);
        if (ended_)
            return;
    }
    // Scrolling and movement come after the commands, so a new scroll or velocity already counts
    // in the step that sets it.
    state_.scroll_view(scroll_x_, scroll_y_);
    for (const entity_ref& e : all_actors()) {
        // The sync has to precede update(), which adds the velocity. A 'move' command of this step
        // has run by now and is part of the synced position.
        e->sync_previous_position();
        e->update();
    }
    state_.update_speech_bubbles();
    if (state_.speech_bubbles().empty())
        wait_for_speech_ = false;
}

// Shared by the commands of the form id, number, number: it reads all three first and then applies
// the change to each actor of that name. A line that fails to read logs the usage text and changes
// no actor.
template <class Change>
void CutsceneInteraction::change_actors(const char* usage, Change&& change) {
    const auto id = script_.word();
    const auto numbers = id ? two_numbers(script_) : std::nullopt;
    if (!numbers) {
        log_message(4, usage);
        return;
    }
    for (const entity_ref& e : find_actors(*id))
        change(as_actor(e), numbers->first, numbers->second);
}

// Carries out one command, which reads its own arguments from the script. Bad arguments and
// unknown commands are logged and the scene goes on; here only a story box can end it.
void CutsceneInteraction::run_command(const std::string& command) {
    if (command == "level")
        set_level();
    else if (command == "no_level")
        state_.set_current_level(nullptr);
    else if (command == "advance")
        // A negative count would wait until the cutscene is skipped; it waits for nothing.
        wait_ = std::max(script_.number().value_or(1), 0);
    else if (command == "set_view") {
        if (const auto at = two_numbers(script_))
            state_.set_view(at->first, at->second);
        else
            log_message(4, "'set_view' needs x, y");
    } else if (command == "set_scroll") {
        // Each field takes what was read of it, 0 for a number that fails.
        const auto x = script_.number();
        scroll_x_ = x.value_or(0);
        const auto y = x ? script_.number() : std::nullopt;
        // When x fails, y is not tried and scroll_y_ keeps its former value; when only y fails, it
        // becomes 0.
        if (x)
            scroll_y_ = y.value_or(0);
        if (!y)
            log_message(4, "'set_scroll' needs x, y");
    } else if (command == "create")
        create();
    else if (command == "kill") {
        const auto id = script_.word();
        if (!id)
            log_message(4, "'kill' needs id");
        for (const entity_ref& e : find_actors(id.value_or("")))
            e->set_active(false);
    } else if (command == "kill_all") {
        for (const entity_ref& e : all_actors())
            e->set_active(false);
    } else if (command == "set_velocity")
        change_actors("'set_velocity' needs id, dx, dy",
                      [](actor& a, std::int32_t dx, std::int32_t dy) { a.set_velocity(dx, dy); });
    else if (command == "accelerate")
        change_actors("'accelerate' needs id, ddx, ddy",
                      [](actor& a, std::int32_t dx, std::int32_t dy) {
                          // Added once, not at every step: an actor with vx 2 given ddx 1 moves by
                          // 3 from this step on.
                          a.set_velocity(a.vx() + dx, a.vy() + dy);
                      });
    else if (command == "move")
        change_actors("'move' needs id, dx, dy", [](actor& a, std::int32_t dx, std::int32_t dy) {
            a.set_pixel_x(a.left() + dx);
            a.set_pixel_y(a.top() + dy);
        });
    else if (command == "set_hot_spot")
        change_actors("'set_hot_spot' needs id, dx, dy",
                      [](actor& a, std::int32_t dx, std::int32_t dy) { a.set_hot_spot(dx, dy); });
    else if (command == "set_appearance") {
        // Each read depends on the one before, so testing the last value alone proves that all of
        // them were read.
        const auto id = script_.word();
        const auto tileset = id ? script_.word() : std::nullopt;
        const auto n = tileset ? script_.number() : std::nullopt;
        if (!n) {
            log_message(4, "'set_appearance' needs id, tileset, n");
            return;
        }
        // Looked up before any actor is touched, so a picture that cannot be had leaves the actors
        // with their old one.
        const auto picture = cutscene_picture("set_appearance", *tileset, *n);
        if (!picture)
            return;
        for (const entity_ref& e : find_actors(*id))
            as_actor(e).set_picture(*picture);
    } else if (command == "story_box")
        story();
    else if (command == "speak")
        speak();
    else if (command == "clear_speech")
        state_.speech_bubbles().clear();
    else if (command == "wait_speech")
        wait_for_speech_ = true;
    else if (command == "set_text")
        text_lines_ =
            split_lines(shown_text(script_.bracketed_text(), "A cutscene's text"), text_line_bytes);
    else if (command == "clear_text")
        text_lines_.clear();
    else if (command == "play_sound") {
        if (const auto name = script_.word())
            get_sound(*name)->play(255, 255);
        else
            log_message(4, "'play_sound': expected name of sound");
    } else if (command == "play_music") {
        if (const auto name = script_.word())
            play_music(get_music(*name));
        else
            log_message(4, "'play_music': expected name of song");
    } else if (command == "stop_music")
        stop_music();
    else
        log_message(4, "unknown cutscene command '%s'", command);
}

void CutsceneInteraction::set_level() {
    const auto name = script_.word();
    if (!name) {
        log_message(4, "'level' needs name");
        return;
    }
    // A name without an area logs and answers no level: the scene is then drawn on black, as it
    // is for a level that cannot be had.
    std::shared_ptr<const Level> level;
    try {
        level = get_level(*name);
    } catch (const std::exception& e) {
        log_message(4, "'level': cannot show level '%s': %s", *name, e.what());
    }
    state_.set_current_level(std::move(level));
    // The view is optional and needs both numbers: with one or none it goes to 0, 0 and does not
    // stay where it was.
    const auto at = two_numbers(script_);
    state_.set_view(at ? at->first : 0, at ? at->second : 0);
    state_.reset_doors();
}

void CutsceneInteraction::create() {
    const auto id = script_.word();
    const auto x = id ? script_.number() : std::nullopt;
    const auto y = x ? script_.number() : std::nullopt;
    const auto tileset = y ? script_.word() : std::nullopt;
    const auto n = tileset ? script_.number() : std::nullopt;
    if (!n) {
        log_message(4, "'create' needs id, x, y, tileset, n");
        return;
    }
    std::int32_t vx = 0;
    std::int32_t vy = 0;
    std::int32_t depth = 16;
    // Velocity and depth are optional, and depth is read only after a full velocity: '1 2' gives
    // velocity 1, 2 at depth 16, while a lone '1' leaves the actor still.
    if (const auto v = two_numbers(script_)) {
        vx = v->first;
        vy = v->second;
        depth = script_.number().value_or(16);
    }
    // Comes before the name is registered, so a failed 'create' does not make a new name known.
    const auto picture = cutscene_picture("create", *tileset, *n);
    if (!picture)
        return;
    // A new name gets the map's size before the insertion, so names are numbered 0, 1, 2 and on; a
    // name already there keeps its number. Numbers stay unique because entries are not removed.
    const auto [known, added] =
        actor_ids_.try_emplace(*id, static_cast<std::int32_t>(actor_ids_.size()));
    state_.add_object(entity_ref(new actor(*x, *y, known->second, *picture, vx, vy, depth)));
}

void CutsceneInteraction::story() {
    // Has to come before number(), as the colour code is written in hexadecimal.
    script_.read_hexadecimal();
    const auto colour = script_.number();
    if (!colour) {
        log_message(4, "'story_box': expected color code");
        return;
    }
    const std::string text = script_.bracketed_text();
    // The portrait is optional: without one, or when its picture cannot be had, the box gets a
    // null tile. It is declared out here so that it outlives the call that takes a pointer to its
    // tile.
    std::optional<appearance> portrait;
    if (const auto tileset = script_.word())
        if (const auto n = script_.number())
            portrait = cutscene_picture("story_box", *tileset, *n);
    // A false answer from the box ends the whole scene, and step() then returns without moving
    // anything.
    if (!story_box(text, *colour, 1, portrait ? &portrait->get_tile() : nullptr))
        ended_ = true;
}

void CutsceneInteraction::speak() {
    const auto id = script_.word();
    if (!id) {
        log_message(4, "'speak': expected speaker");
        return;
    }
    script_.read_hexadecimal();
    const auto colour = script_.number();
    if (!colour) {
        log_message(4, "'speak': expected color code");
        return;
    }
    const std::string text = script_.bracketed_text();
    // Cleared only once all arguments are read, so a line lacking its speaker or colour leaves the
    // earlier bubbles up. A new speech replaces the old one, even when its speaker turns out to be
    // unknown.
    state_.speech_bubbles().clear();
    const auto bubble = [&](entity_ref speaker, std::int32_t dx, std::int32_t dy) {
        state_.speech_bubbles().push_back(
            std::make_shared<speech_bubble>(std::move(speaker), dx, dy, text, *colour, true,
                                            nullptr, 0, std::vector<std::string>{}));
    };
    // '*' is a speech without a speaker: one bubble with a null entity and no offset.
    if (*id == "*") {
        bubble(nullptr, 0, 0);
        return;
    }
    for (const entity_ref& e : find_actors(*id))
        bubble(e, as_actor(e).hot_x(), as_actor(e).hot_y());
}

void CutsceneInteraction::draw(int interpolation) const {
    const draw_context context = frame_draw_context(state_, tick_, interpolation);
    // Passed to draw_level as a callback, so that the objects are drawn in their place among the
    // level's layers; without a level it is called directly on the cleared canvas.
    const auto draw_objects = [&] { draw_active_objects(state_, context); };
    if (const auto& level = state_.get_current_level())
        draw_level(*level, state_, doors_, context, draw_objects);
    else {
        display::fill_rect(0, 0, canvas_width, canvas_height, 0);
        draw_objects();
        state_.draw_speech_bubbles(context);
    }
    if (steady_ms() <= hint_deadline_) {
        static const std::string hint = "Press ESC to skip";
        font_->draw_text(canvas_width / 2 - font_->text_width(hint) / 2, canvas_height - 24, hint,
                         text_colour);
    }
    const std::int32_t s = font_->line_spacing();
    const auto n = static_cast<std::int32_t>(text_lines_.size());
    for (std::int32_t i = 0; i < n; ++i) {
        // Centres the block of lines: three lines of spacing 20 start 30 pixels above the middle
        // of the canvas, the last one 10 below it.
        const std::int32_t y = canvas_height / 2 + i * s - (s * n) / 2;
        // Only the lines on the canvas.
        if (y + s < 0 || y >= canvas_height)
            continue;
        const std::string& line = text_lines_[static_cast<std::size_t>(i)];
        font_->draw_text(canvas_width / 2 - font_->text_width(line) / 2, y, line, text_colour);
    }
}

void play_cutscene(const std::string& name, bool preview) {
    game& state = the_game();
    // Read first, so that a missing file leaves the game as it was.
    std::string text = fs::global_compound_archive().read_text("cutscenes/" + name + ".txt");
    log_message(2, "Playing cutscene '%s'...", name);
    // Read before saving is switched off, so that a game which could not save before the scene
    // cannot save after it either.
    const bool could_save = state.auto_save_allowed();
    state.disable_auto_save();
    state.speech_bubbles().clear();
    stop_music();

    // The running game is put aside and comes back whole, whichever way the cutscene ends.
    struct put_aside {
        // The member initialisers take the game's state as the object is built, and the destructor
        // puts it back on a normal return and on an exception alike. state has to stay the first
        // member, as the initialisers below read through it.
        game& state;
        bool could_save;
        std::shared_ptr<const Level> level = state.get_current_level();
        std::int32_t view_x = state.view_x();
        std::int32_t view_y = state.view_y();
        // A scene's "level" command shuts every door of the level it shows.
        std::array<std::int32_t, game::door_count> door_timers = state.door_timers();
        game::object_lists objects = state.take_objects();

        ~put_aside() {
            // The scene's bubbles can refer to its actors, so they go before the game's own
            // objects return.
            state.speech_bubbles().clear();
            state.put_back_objects(std::move(objects));
            state.set_current_level(std::move(level));
            state.set_view(view_x, view_y);
            state.door_timers() = door_timers;
            if (could_save)
                state.enable_auto_save();
        }
    } kept{state, could_save};

    state.set_current_level(nullptr);
    state.set_view(0, 0);
    // Declared after kept, and so destroyed before it: the interaction is gone by the time the
    // game is put back.
    CutsceneInteraction cutscene(std::move(text), preview, state);
    run_interaction(cutscene);
}

}  // namespace tarvine::corvel
