#pragma once

// The text forms of the engine's binding records: the configuration text, which reads back as
// the same record, and the readable name. Every text made here is valid UTF-8.

#include <optional>
#include <string>

#include "tarvine/input/binding_fields.hpp"

namespace tarvine::binding_detail {

// Empty for a type without a text.
std::string config_name(const binding_fields& b, binding_kind kind);
std::string display_name(const binding_fields& b, bool arrows, binding_kind kind);

// The record a configuration text names; the none record (all zero) for the empty text; none
// for a text that is not of the kind's forms. Logs what the key-name table logs, nothing else.
std::optional<binding_fields> parse_binding(const std::string& text, binding_kind kind);

}  // namespace tarvine::binding_detail
