#pragma once

// The context a monster's handler runs in: the monster as self, the event's argument as "arg",
// the event's two integers and, in the "draw" event only, the draw context. It answers the
// monster built-ins itself, from a table numbered after the general one, and hands the general
// ones to the generic context.

#include <cstdint>
#include <optional>
#include <span>

#include "game/script/builtin_table.hpp"
#include "game/script/generic_execution_context.hpp"
#include "game/world/entities/draw_context.hpp"

namespace tarvine::corvel {

class Monster;
class MonsterExecutionContext;

using monster_builtin = builtin<MonsterExecutionContext>;

// Row n is built-in number general_builtins.size() + n of the monster's symbol table.
extern const std::span<const monster_builtin> monster_builtins;

class MonsterExecutionContext : public GenericExecutionContext {
public:
    // `target` is copied; null outside the "draw" event.
    MonsterExecutionContext(Monster& monster, value arg, std::int32_t x, std::int32_t y,
                            const draw_context* target);

    value set_builtin_variable(std::int32_t index, const value& v) override;
    value call_builtin(std::uint32_t index, std::span<value> args) override;

    Monster& monster() const noexcept { return monster_; }
    // The event's two integers; in the "draw" event where the monster is drawn, in 1/256 pixel.
    std::int32_t x() const noexcept { return x_; }
    std::int32_t y() const noexcept { return y_; }
    // Null outside the "draw" event.
    const draw_context* target() const noexcept { return target_ ? &*target_ : nullptr; }

private:
    Monster& monster_;
    std::int32_t x_;
    std::int32_t y_;
    std::optional<draw_context> target_;
};

}  // namespace tarvine::corvel
