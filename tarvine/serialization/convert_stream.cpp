/*
 * Copies a stream by asking the decoder what comes next and handing that element to the encoder,
 * one per turn of the loop. A stack of open containers tells which end call is due, since the
 * decoder reports an end without its kind. The first end met with nothing open finishes the copy,
 * and errors from either coder pass to the caller.
 */
#include "tarvine/serialization/convert_stream.hpp"

#include <cstdint>
#include <vector>

#include "tarvine/serialization/coder.hpp"
#include "tarvine/serialization/nesting.hpp"

namespace tarvine {

std::string convert_serialization_stream(const std::string& source, int target_format) {
    using namespace serialization_detail;
    const boost::intrusive_ptr<decoder> in = open_decoder(source, qstring(), std::string());
    // The version is kept: layouts that depend on it would be misread under another one.
    const boost::intrusive_ptr<encoder> out =
        make_encoder(target_format, in->stream_id(), in->format_version());

    // Open containers, innermost last: true for an inline object, false for an array.
    std::vector<bool> open;
    // Checked before the opening is read, so that the error points at it.
    const auto check_depth = [&] {
        // The top-level array is not in the stack and so does not count towards the limit.
        if (open.size() >= static_cast<std::size_t>(max_stream_nesting))
            in->fail("Nesting too deep.");
    };
    // Numbers are not reused when an object closes: one nested in object 0 gets 1 and the next
    // sibling 2. Both coders get the same number, so references are copied as they are.
    std::int32_t objects = 0;
    while (true) {
        // A loop, because several containers can end in a row. Data that breaks off also answers
        // true and so reaches the end readers.
        while (in->at_end()) {
            if (open.empty()) {
                in->end_stream();
                out->end_stream();
                return out->result();
            }
            if (open.back()) {
                in->end_inline_object();
                out->end_inline_object();
            } else {
                in->end_array();
                out->end_array();
            }
            open.pop_back();
        }
        if (in->at_null()) {
            in->read_null();
            out->write_null();
        } else if (in->at_string()) {
            out->write_string(in->read_string());
        } else if (in->at_object_reference()) {
            out->write_object_reference(in->read_object_reference());
        } else if (in->at_inline_object()) {
            check_depth();
            const qstring class_id = in->begin_inline_object(objects);
            out->begin_inline_object(objects, class_id);
            open.push_back(true);
            ++objects;
        } else if (in->at_array()) {
            check_depth();
            out->begin_array();
            in->begin_array();
            open.push_back(false);
        } else if (in->at_field_name()) {
            out->write_field_name(in->read_field_name());
        } else if (in->at_symbol()) {
            out->write_symbol(in->read_symbol());
        } else if (in->at_integer()) {
            out->write_int(in->read_int());
        } else if (in->at_float()) {
            out->write_float(in->read_float());
        } else if (in->at_bool()) {
            out->write_bool(in->read_bool());
        } else {
            // This call does not return; otherwise the loop would meet the same unread element
            // forever.
            in->fail("Unrecognized element in serialization stream.");
        }
    }
}

}  // namespace tarvine
