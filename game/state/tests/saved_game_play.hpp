#pragma once

// A loaded saved game played for a while the way a player meets it: ticks with the input idle,
// then ticks with keys held (walking both ways, jumping, crouching, looking up and casting each
// spell), each frame drawn into a bitmap of the canvas' size. What a file's values do only at
// update or draw time shows here. Shared by the hostile saved-game tests and the saved-game fuzz
// harness, so no GoogleTest. Menus, story boxes and cutscenes are refused: they would wait for
// a player.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/gfx/display.hpp"
#include "game/input/input.hpp"
#include "game/items/inventory.hpp"
#include "game/items/item_table.hpp"
#include "game/level/level_library.hpp"
#include "game/script/serialization/deserializer.hpp"
#include "game/script/serialization/serializer.hpp"
#include "game/state/game_interaction.hpp"
#include "game/state/saved_game_file.hpp"
#include "game/world/entities/game.hpp"
#include "game/world/stage/level_doors.hpp"
#include "game/world/tests/script_world.hpp"
#include "tarvine/glimmora/bitmap.hpp"
#include "tarvine/glimmora/render_context.hpp"

namespace tarvine::corvel::testing {

// For LLVMFuzzerInitialize: adds "-detect_leaks=0" to libFuzzer's arguments unless they set it,
// for harnesses whose game keeps cycles of counted references, which are never freed: libFuzzer
// would otherwise run every input again to look for a leak. The arguments stay valid for the
// rest of the process.
inline int fuzz_without_leak_runs(int* argc, char*** argv) {
    for (int i = 1; i < *argc; ++i)
        if (std::string_view((*argv)[i]).starts_with("-detect_leaks="))
            return 0;
    static std::vector<char*> arguments;
    static char flag[] = "-detect_leaks=0";
    arguments.assign(*argv, *argv + *argc);
    arguments.push_back(flag);
    arguments.push_back(nullptr);
    *argc += 1;
    *argv = arguments.data();
    return 0;
}

// The ticks a fuzz harness plays each input for: `usual`, or the number in the environment
// variable TARVINE_FUZZ_TICKS (such as 2000, so that what builds up over time is in reach).
inline int fuzz_play_ticks(int usual) {
    const char* const set = std::getenv("TARVINE_FUZZ_TICKS");
    if (!set)
        return usual;
    const int ticks = std::atoi(set);
    return ticks > 0 ? ticks : usual;
}

inline std::size_t first_difference(const std::string& a, const std::string& b) {
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    return i;
}

// The world's services with everything that would wait for a player refused or skipped.
class unattended_world final : public script_world {
public:
    explicit unattended_world(game& g) : script_world(g) {}
    void play_cutscene(const std::string&, std::int32_t) override {}
};

// The whole saved form of the game as its file holds it: the state, then its snapshot.
inline std::string saved_form(const game& state) {
    serializer out("savegame");
    serialize_state(state, out);
    out.write_string(state.state_snapshot());
    return wrap_saved_game(out.bytes());
}

// Where the file, read into the game and written again, first differs from what it was, with
// its snapshot read and written the same way: empty when both come back byte for byte. A
// refused file raises its error.
inline std::string saved_again_differs(game& state, const std::string& file) {
    read_saved_game(state, file, get_level);
    const std::string again = saved_form(state);
    if (again != file)
        return "the state at byte " + std::to_string(first_difference(again, file));
    const std::string snapshot = state.state_snapshot();
    if (snapshot.empty())
        return {};
    read_snapshot(state, snapshot, get_level);
    serializer out("state_snapshot");
    serialize_state(state, out);
    if (out.bytes() != snapshot)
        return "the snapshot at byte " + std::to_string(first_difference(out.bytes(), snapshot));
    return {};
}

class saved_game_play {
public:
    // Levels from the game's library, or from `find_level` when given. Frames are drawn into a
    // bitmap of the canvas' size, or of a smaller `canvas`: the fuzz harnesses, which look for
    // what data does to the game and not at its pixels, draw every frame into a few pixels, where
    // the drawing's work is the same but for the pixels' own.
    explicit saved_game_play(game& state, level_finder find_level = {},
                             glimmora::point canvas = {640, 480})
        : state_(state),
          hooks_(hooks(std::move(find_level))),
          commands_(state, hooks_),
          runner_(state, hooks_, doors_, [this] { commands_.run(); }),
          frame_(state, doors_),
          canvas_(canvas.x, canvas.y) {
        display::set_contexts(glimmora::render_context(canvas_));
        Input::clear_state();
    }
    ~saved_game_play() {
        Input::clear_state();
        display::window_context = {};
        display::canvas = {};
    }
    saved_game_play(const saved_game_play&) = delete;
    saved_game_play& operator=(const saved_game_play&) = delete;

    // Enters a level as the game does; false when it cannot be played.
    bool enter(const std::string& level, std::int32_t entry) {
        return runner_.change_level(level, entry);
    }

    // Frames drawn from here on: only every nth and the last of each run. A long play finds
    // what builds up in the world, which a frame drawn now and then shows as well as every one.
    void draw_every(int n) { draw_every_ = n > 0 ? n : 1; }

    // Idle ticks, then held ones; stops early when the game ends.
    void run(int idle_ticks, int held_ticks) {
        const int last = idle_ticks + held_ticks - 1;
        for (int t = 0; t < idle_ticks && playing(); ++t)
            tick(t == last);
        for (int t = 0; t < held_ticks && playing(); ++t) {
            hold_for(t);
            tick(idle_ticks + t == last);
            // A dead heroine's first key opens the death menu, which waits for a player.
            if (state_.points().hp == 0)
                Input::clear_state();
        }
        Input::clear_state();
    }

    const glimmora::bitmap& canvas() const { return canvas_; }

private:
    static constexpr std::array<const char*, 4> spell_items{"ICE_MAGIC", "ELECTRICAL_MAGIC",
                                                            "FIRE_MAGIC", "SHADOW_MAGIC"};
    // Walking right jumping, then left crouching and looking up, then each spell cast.
    static constexpr int walk_ticks = 40;
    static constexpr int spell_ticks = 15;

    static game_hooks hooks(level_finder find_level) {
        game_hooks h = default_game_hooks();
        if (find_level)
            h.find_level = std::move(find_level);
        h.auto_save = [] {};
        h.restore_snapshot = [] {};
        h.end_of_tick_saves = {};
        return h;
    }

    bool playing() const { return state_.in_progress() && state_.get_player(); }

    static void set(int action, bool down) {
        Input::set_source(action, input::bound_key_slot, down);
    }

    // The keys go round: walking, then each spell, then walking again.
    void hold_for(int held) {
        constexpr int round = walk_ticks + spell_ticks * static_cast<int>(spell_items.size());
        const int t = held % round;
        if (t < walk_ticks) {
            const bool first_half = t < walk_ticks / 2;
            set(input::right, first_half);
            set(input::left, !first_half);
            set(input::jump, first_half && t % 10 < 5);
            set(input::down, !first_half && t % 10 < 5);
            set(input::up, !first_half && t % 10 >= 5);
            return;
        }
        set(input::left, false);
        set(input::down, false);
        const int k = (t - walk_ticks) / spell_ticks;
        const int at = (t - walk_ticks) % spell_ticks;
        if (k >= static_cast<int>(spell_items.size()))
            return;
        if (at == 0)
            wear(spell_items[static_cast<std::size_t>(k)]);
        // The electrical spell goes up; the others where she faces.
        set(input::up, k == 1 && at < 12);
        set(input::fire, at < 12);
    }

    // Owned twice, so that a charge grows into its stronger form, and worn.
    void wear(const char* item) {
        try {
            const std::int32_t index = item_index(item);
            state_.get_inventory().add(index, 2);
            state_.get_inventory().equip(index);
        } catch (const std::exception&) {
            // Data without the item: that spell is not tried.
        }
    }

    void tick(bool last) {
        runner_.update();
        const bool due = ++ticks_ % draw_every_ == 0 || last;
        if (playing() && due)
            frame_.draw(frame_.make_draw_context(128));
    }

    game& state_;
    const game_hooks hooks_;
    level_doors doors_;
    player_commands commands_;
    world_runner runner_;
    world_frame frame_;
    glimmora::bitmap canvas_;
    int draw_every_ = 1;
    int ticks_ = 0;
};

}  // namespace tarvine::corvel::testing
