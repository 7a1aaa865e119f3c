// Parses arbitrary bytes as a message catalogue, then uses every translation as a message
// text with a few arguments, so the placeholder reader sees hostile texts too.
#include "tarvine/core/error.hpp"
#include "tarvine/i18n/istring.hpp"
#include "tarvine/i18n/string_table.hpp"
#include "tarvine/util/bin_stream.hpp"

#include <boost/lexical_cast.hpp>

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tarvine::bin_istream in(std::string(reinterpret_cast<const char*>(data), size), std::string());
    try {
        const tarvine::string_table table(tarvine::qstring("ru"), in);
        int formatted = 0;
        for (const auto& [key, translation] : table.entries) {
            if (++formatted > 16)
                break;
            tarvine::istring message(key);
            for (const char* argument : {"1", "-1", "22", "x"})
                message.add_argument(tarvine::istring(argument));
            try {
                (void)message(table);
            } catch (const tarvine::parse_error&) {
            } catch (const std::out_of_range&) {
            } catch (const boost::bad_lexical_cast&) {
            }
        }
    } catch (const tarvine::parse_error&) {
    } catch (const std::out_of_range&) {
        // a string offset past the end of the catalogue
    }
    return 0;
}
