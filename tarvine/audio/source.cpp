/*
 * Gives sources their default behaviour: single variables and parameters are dropped unless a
 * subclass overrides the setters, which set_variables also goes through.
 */
#include "tarvine/audio/source.hpp"

#include <utility>

namespace tarvine::audio {

source::~source() = default;

void source::set_variable(const qstring&, std::int32_t) {}

void source::set_parameter(const qstring&, const qstring&) {}

void source::set_variables(const variable_map& variables) {
    for (const auto& [name, value] : variables)
        set_variable(name, value);
}

std::vector<qstring> source::take_events() {
    return std::exchange(events_, {});
}

}  // namespace tarvine::audio
