#pragma once

// Copies a serialized stream element by element into either format, without knowing the
// classes inside it: qxbf to readable text and back. The stream id and format version are kept.
// Elements are recognised by the decoder's probes in a fixed order (null, string, object
// reference, inline object, array, field name, symbol, integer, float, bool), so in a text source
// a number without a decimal point or exponent is copied as an integer.
//
// Failures are the decoder's parse_error ("Unrecognized element in serialization stream." for an
// element no probe knows, "Nesting too deep." for an array or inline object opened inside
// max_stream_nesting others) or the encoder's serialization_error for a field name the target
// cannot hold.

#include <string>

namespace tarvine {

// Format 1 is qxbf, any other number text.
std::string convert_serialization_stream(const std::string& source, int target_format);

}  // namespace tarvine
