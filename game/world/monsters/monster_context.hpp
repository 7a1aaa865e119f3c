#pragma once

// The context a monster's handler runs in: the monster as self, the event's argument as "arg",
// the event's two integers and, in the "draw" event only, the draw context. It answers the
// monster built-ins itself and hands the general ones to the generic context.

#include <cstdint>
#include <optional>
#include <span>

#include "game/script/generic_execution_context.hpp"
#include "game/world/entities/draw_context.hpp"

namespace tarvine::corvel {

class Monster;

class MonsterExecutionContext : public GenericExecutionContext {
public:
    // `target` is copied; null outside the "draw" event.
    MonsterExecutionContext(Monster& monster, value arg, std::int32_t x, std::int32_t y,
                            const draw_context* target);

    value call_builtin(std::uint32_t index, std::span<const value> args) override;

private:
    // The built-ins that look at the heroine; 0 when there is none.
    value player_builtin(std::uint32_t index);
    value draw_builtin(std::uint32_t index, std::span<const value> args);

    Monster& monster_;
    std::int32_t x_;
    std::int32_t y_;
    std::optional<draw_context> target_;
};

}  // namespace tarvine::corvel
