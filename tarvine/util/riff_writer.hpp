#pragma once

// Builds a RIFF file in memory: the RIFF form is open from construction on; chunks and LIST
// chunks are opened and closed in nested order, their contents written through stream(), and
// each chunk's size is filled in when it is closed.
//
// Four-character codes are 32-bit numbers written little-endian (0x46464952 is "RIFF"), or
// qstrings of which the first four bytes are used (a shorter text raises tarvine::error).

#include <cstdint>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "tarvine/core/qstring.hpp"

namespace tarvine {

class riff_writer {
public:
    explicit riff_writer(std::uint32_t form_type);
    explicit riff_writer(const qstring& form_type);
    riff_writer(const riff_writer&) = delete;
    riff_writer& operator=(const riff_writer&) = delete;

    void begin_chunk(std::uint32_t id);
    void begin_chunk(const qstring& id);
    void begin_list(std::uint32_t list_type);
    void begin_list(const qstring& list_type);
    // Closes the innermost open chunk, the RIFF form last, and pads it to an even length.
    // Raises tarvine::error when nothing is open, and when a size does not fit 32 bits.
    void end_chunk();

    std::ostream& stream() { return *out_; }
    // The bytes so far; a chunk still open has size 0.
    std::string data() const { return buffer_.str(); }

private:
    void begin(std::uint32_t id);

    // For each open chunk, the position of its size field.
    std::vector<std::uint64_t> open_chunks_;
    std::ostringstream buffer_;
    std::ostream* out_;
};

}  // namespace tarvine
