#include "tarvine/serialization/coder.hpp"

#include "tarvine/core/error.hpp"
#include "tarvine/serialization/qxbf.hpp"
#include "tarvine/serialization/text_coder.hpp"

namespace tarvine::serialization_detail {

decoder::~decoder() = default;

void decoder::end_stream() {
    end_array();
}

encoder::~encoder() = default;

void encoder::end_stream() {
    end_array();
}

void encoder::write_byte(std::uint8_t value) {
    write_int(value);
}

void encoder::write_bytes(const std::uint8_t* bytes, std::int32_t count) {
    for (std::int32_t i = 0; i < count; ++i)
        write_byte(bytes[i]);
}

void encoder::check_field_name(const qstring& name) {
    // The text reader takes a field name as one lexer word; a name with any other character is
    // split or dropped there, and the reader fails or takes a wrong token as the name.
    const std::string& text = name.str();
    bool word = !text.empty();
    for (const char c : text) {
        word = word && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '_');
    }
    if (!word)
        BOOST_THROW_EXCEPTION(serialization_error(format_string("Invalid field name: '%s'", text)));
}

boost::intrusive_ptr<decoder> open_decoder(const std::string& data, const qstring& expected_id,
                                           const std::string& stream_name) {
    if (!data.empty() && data[0] == '[')
        return new text_decoder(data, expected_id, stream_name);
    return new qxbf_decoder(data, expected_id, stream_name);
}

boost::intrusive_ptr<encoder> make_encoder(int format, const qstring& stream_id,
                                           std::int32_t version) {
    if (format == qxbf_format)
        return new qxbf_encoder(stream_id, version);
    return new text_encoder(stream_id, version);
}

}  // namespace tarvine::serialization_detail
