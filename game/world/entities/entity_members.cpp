// The entity's script members: what every world object answers when a script reads or sets an
// attribute or calls a method on it.

#include <algorithm>
#include <array>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "game/script/value.hpp"
#include "game/world/entities/entity.hpp"
#include "game/world/entities/game.hpp"
#include "game/world/entities/speech_bubble.hpp"

namespace tarvine::corvel {

namespace {

enum class member {
    x,
    y,
    die,
    left,
    top,
    right,
    bottom,
    flag_id,
    flag,
    deactivate,
    alignment,
    class_name,
    speak,
    // Not a member's name. The lookup returns this rather than an empty std::optional: GCC returns
    // an optional enumerator through the stack, two stores read back by one wider load that the
    // processor cannot forward from them, a stall on every method call on an entity.
    none,
};

// Interned once: a name is matched by its symbol, a pointer comparison.
member member_named(const qstring& name) {
    static const std::array<std::pair<qstring, member>, 13> members{{
        {"x", member::x},
        {"y", member::y},
        {"die", member::die},
        {"left", member::left},
        {"top", member::top},
        {"right", member::right},
        {"bottom", member::bottom},
        {"flag_id", member::flag_id},
        {"flag", member::flag},
        {"deactivate", member::deactivate},
        {"alignment", member::alignment},
        {"class_name", member::class_name},
        {"speak", member::speak},
    }};
    for (const auto& [symbol, m] : members)
        if (symbol == name)
            return m;
    return member::none;
}

// speak(text, colour [, notify target, notify value [, choice, ...]]): the game's bubbles give
// way to this one. With fewer than two arguments the bubbles only go; a third argument alone is
// ignored. The bubbles are gone even when an argument then turns out not to convert.
void speak(entity& speaker, std::span<const value> args) {
    speech_bubble_list& bubbles = the_game().speech_bubbles();
    bubbles.clear();
    if (args.size() < 2)
        return;
    std::string text = args[0].to_string();
    const std::int32_t colour = args[1].to_int();
    entity_ref notify_target;
    std::int32_t notify_value = 0;
    std::vector<std::string> choices;
    if (args.size() >= 4) {
        notify_target = dynamic_cast<entity*>(args[2].object.get());
        notify_value = args[3].to_int();
        // Only those the bubble offers are made texts: a list spread into the call may hold
        // the same long string a hundred thousand times.
        const std::span<const value> offered = args.subspan(4);
        for (const value& choice :
             offered.first(std::min(offered.size(), speech_bubble::max_choices)))
            choices.push_back(choice.to_string());
    }
    bubbles.push_back(std::make_shared<speech_bubble>(entity_ref(&speaker), 0, 0, std::move(text),
                                                      colour, false, std::move(notify_target),
                                                      notify_value, std::move(choices)));
}

}  // namespace

value entity::call_method(const qstring& name, std::span<const value> args) {
    switch (member_named(name)) {
        case member::x:
            return fine_to_pixel(x_);
        case member::y:
            return fine_to_pixel(y_);
        case member::die:
            // The level flag stays set, so a spawn tied to it does not bring the entity back.
            active_ = false;
            return {};
        case member::left:
            return left();
        case member::top:
            return top();
        case member::right:
            return right();
        case member::bottom:
            return bottom();
        case member::flag_id:
            return flag_id_;
        case member::flag:
            return test_level_flag() ? 1 : 0;
        case member::deactivate:
            deactivate();
            return {};
        case member::alignment:
            return alignment();
        case member::class_name:
            return value(std::string_view());
        case member::speak:
            speak(*this, args);
            return {};
        case member::none:
            break;
    }
    return object::call_method(name, args);
}

void entity::set_attribute(const qstring& name, const value& v) {
    const member m = member_named(name);
    if (m == member::x)
        set_pixel_x(v.to_int());  // the previous position stays: the next frame slides there
    else if (m == member::y)
        set_pixel_y(v.to_int());
    else if (m == member::flag_id) {
        const std::int32_t n = v.to_int();
        the_game().make_flag_room(n);
        set_flag_id(n);
    } else if (m == member::flag) {
        if (static_cast<bool>(v))
            the_game().make_flag_room(flag_id_);
        set_level_flag(static_cast<bool>(v));
    } else {
        object::set_attribute(name, v);
    }
}

}  // namespace tarvine::corvel
