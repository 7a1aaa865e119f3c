/*
 * Assembles the file in a memory stream. Opening a chunk writes its id and a zero size field and
 * pushes that field's position on a stack; closing one seeks back to the position on top, writes
 * the size and returns to the end. The constructors and the begin calls all go through begin, so
 * end_chunk closes the chunk opened last.
 */
#include "tarvine/util/riff_writer.hpp"

#include <limits>

#include <boost/throw_exception.hpp>

#include "tarvine/core/error.hpp"
#include "tarvine/util/bin_stream.hpp"

namespace tarvine {

namespace {

constexpr std::uint32_t riff_id = 0x46464952;  // "RIFF"
constexpr std::uint32_t list_id = 0x5453494C;  // "LIST"

// The first byte lands in the low eight bits, so the little-endian write_u32 puts the text out in
// reading order. The cast keeps a byte from 0x80 up from being taken as negative.
std::uint32_t four_cc(const qstring& text) {
    if (text.size() < 4)
        BOOST_THROW_EXCEPTION(error("Four-character code shorter than four bytes: " + text.str()));
    std::uint32_t code = 0;
    for (std::size_t i = 0; i < 4; ++i)
        code |= std::uint32_t{static_cast<unsigned char>(text[i])} << (8 * i);
    return code;
}

}  // namespace

riff_writer::riff_writer(std::uint32_t form_type) : out_(&buffer_) {
    begin(riff_id);
    write_u32(*out_, form_type);
}

riff_writer::riff_writer(const qstring& form_type) : riff_writer(four_cc(form_type)) {}

void riff_writer::begin(std::uint32_t id) {
    write_u32(*out_, id);
    open_chunks_.push_back(static_cast<std::uint64_t>(out_->tellp()));
    write_u32(*out_, 0);
}

void riff_writer::begin_chunk(std::uint32_t id) {
    begin(id);
}

void riff_writer::begin_chunk(const qstring& id) {
    begin(four_cc(id));
}

void riff_writer::begin_list(std::uint32_t list_type) {
    begin(list_id);
    write_u32(*out_, list_type);
}

void riff_writer::begin_list(const qstring& list_type) {
    begin_list(four_cc(list_type));
}

void riff_writer::end_chunk() {
    // Unbalanced calls would otherwise pop an empty stack and write over the file's first bytes.
    if (open_chunks_.empty())
        BOOST_THROW_EXCEPTION(error("end_chunk without an open chunk"));
    const auto end = static_cast<std::uint64_t>(out_->tellp());
    const std::uint64_t position = open_chunks_.back();
    // The 4 bytes of the size field itself do not count. A first chunk with 3 data bytes has its
    // size field at 16 and ends at 23, so 23 - 16 - 4 = 3.
    const std::uint64_t size = end - position - 4;
    // A size field holds 32 bits; a larger chunk would be written with a wrong size.
    if (size > std::numeric_limits<std::uint32_t>::max())
        BOOST_THROW_EXCEPTION(error("RIFF chunk larger than 4 GiB"));
    out_->seekp(static_cast<std::streamoff>(position));
    write_u32(*out_, static_cast<std::uint32_t>(size));
    out_->seekp(static_cast<std::streamoff>(end));
    open_chunks_.pop_back();
    // The pad byte is written after the size was taken, so it is left out of this chunk's size but
    // counts in the enclosing one's.
    if (end % 2 != 0)
        write_u8(*out_, std::uint8_t{0});
}

}  // namespace tarvine
