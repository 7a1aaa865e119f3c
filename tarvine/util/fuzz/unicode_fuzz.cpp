// Any bytes: the validating conversions either raise utfcpp's errors or round-trip, and the
// replacement the log relies on always yields valid UTF-8.
#include <utf8.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "tarvine/util/unicode.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    const std::string replaced = tarvine::replace_invalid_utf8(bytes);
    if (!utf8::is_valid(replaced.begin(), replaced.end()))
        std::abort();

    try {
        if (tarvine::utf16_to_utf8(tarvine::utf8_to_utf16(bytes)) != bytes)
            std::abort();
        if (tarvine::utf32_to_utf8(tarvine::utf8_to_utf32(bytes)) != bytes)
            std::abort();
        if (replaced != bytes)
            std::abort();
    } catch (const utf8::exception&) {
        if (replaced == bytes)
            std::abort();
    }

    // The same bytes read as UTF-16 units.
    std::wstring units;
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        units.push_back(static_cast<wchar_t>(data[i] | (data[i + 1] << 8)));
    }
    try {
        if (tarvine::utf8_to_utf16(tarvine::utf16_to_utf8(units)) != units)
            std::abort();
    } catch (const utf8::exception&) {
    }
    return 0;
}
