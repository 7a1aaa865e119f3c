/*
 * Packs and unpacks .xz data held in strings. Both directions set up a liblzma stream, then hand
 * it to one shared loop that feeds it input, drains its output and turns its return codes into
 * exceptions. The stream must be initialised before that loop runs, and a guard releases it
 * afterwards, also when the loop raises. The caller's output string is assigned last, so a failure
 * leaves it as it was.
 */
#include "tarvine/util/libs/lzma.hpp"

#include "tarvine/core/error.hpp"
#include "tarvine/util/libs/decompression_limit.hpp"

#include <lzma.h>
#include <boost/throw_exception.hpp>

#include <istream>
#include <limits>
#include <new>
#include <ostream>
#include <sstream>

namespace tarvine {

namespace {

// false: carry on; true: the stream is finished; anything else raises.
bool handle_lzma_return_code(lzma_ret code) {
    switch (code) {
        case LZMA_OK:
            return false;
        case LZMA_STREAM_END:
            return true;
        case LZMA_UNSUPPORTED_CHECK:
            BOOST_THROW_EXCEPTION(error("Specified integrity check is not supported"));
        case LZMA_MEM_ERROR:
            BOOST_THROW_EXCEPTION(std::bad_alloc());
        case LZMA_MEMLIMIT_ERROR:
            // Only reachable through our own decoder limit, so it is the data's fault, not a bug.
            BOOST_THROW_EXCEPTION(data_error("Compressed file needs too much memory to decode"));
        case LZMA_FORMAT_ERROR:
            BOOST_THROW_EXCEPTION(data_error("The input is not in the .xz format"));
        case LZMA_OPTIONS_ERROR:
            BOOST_THROW_EXCEPTION(data_error("Unsupported compression options"));
        case LZMA_DATA_ERROR:
            BOOST_THROW_EXCEPTION(data_error("Compressed file is corrupt"));
        case LZMA_BUF_ERROR:
            BOOST_THROW_EXCEPTION(data_error("Compressed file is truncated or otherwise corrupt"));
        default:
            BOOST_THROW_EXCEPTION(error("Unknown error, possibly a bug"));
    }
}

// Holds only a reference, so the stream must be declared before the guard and outlive it.
struct lzma_stream_guard {
    lzma_stream& stream;
    ~lzma_stream_guard() { lzma_end(&stream); }
};

}  // namespace

// Runs the coder until its stream ends. Output beyond `output_limit` bytes raises before it is
// written, so a small input cannot make the output grow without bound.
void lzma_code_stream(lzma_stream& stream, std::istream& in, std::ostream& out,
                      std::uint64_t output_limit) {
    constexpr std::size_t buffer_size = 1024;
    std::uint8_t in_buffer[buffer_size];
    std::uint8_t out_buffer[buffer_size];
    lzma_action action = LZMA_RUN;
    std::uint64_t produced = 0;
    stream.next_out = out_buffer;
    stream.avail_out = buffer_size;
    for (;;) {
        // Refilled only once the coder has used up the last piece, since next_in points into
        // in_buffer.
        if (stream.avail_in == 0 && in) {
            stream.next_in = in_buffer;
            in.read(reinterpret_cast<char*>(in_buffer), buffer_size);
            stream.avail_in = static_cast<std::size_t>(in.gcount());
            // A short read marks the end of input: 1500 bytes arrive as 1024 and then 476, while
            // exactly 1024 bytes need a second, empty read. The action then stays LZMA_FINISH,
            // without which a decoder set to LZMA_CONCATENATED would not report the stream's end.
            if (!in)
                action = LZMA_FINISH;
        }
        const lzma_ret code = lzma_code(&stream, action);
        // Flushing comes before the return code is handled, because the call that ends the stream
        // usually leaves a partly filled buffer.
        if (code == LZMA_STREAM_END || stream.avail_out == 0) {
            const std::size_t ready = buffer_size - stream.avail_out;
            produced += ready;
            // With a limit of 1500, the first 1024 bytes are written, and a second full buffer
            // brings the total to 2048 and raises.
            if (produced > output_limit)
                raise_decompressed_too_large();
            out.write(reinterpret_cast<const char*>(out_buffer),
                      static_cast<std::streamsize>(ready));
            stream.next_out = out_buffer;
            stream.avail_out = buffer_size;
        }
        if (handle_lzma_return_code(code))
            return;
    }
}

void lzma_decompress(const std::string& input, std::string& output,
                     std::optional<std::uint64_t> expected_size) {
    std::istringstream in(input);
    std::ostringstream out;
    lzma_stream stream = LZMA_STREAM_INIT;
    handle_lzma_return_code(
        lzma_stream_decoder(&stream, max_lzma_decoder_memory, LZMA_CONCATENATED));
    {
        lzma_stream_guard guard{stream};
        lzma_code_stream(stream, in, out, decompression_limit(expected_size));
    }
    std::string result = std::move(out).str();
    // Runs before the assignment, so a size mismatch does not reach the caller's string.
    check_decompressed_size(result.size(), expected_size);
    output = std::move(result);
}

std::string lzma_decompress(const std::string& input, std::optional<std::uint64_t> expected_size) {
    std::string output;
    lzma_decompress(input, output, expected_size);
    return output;
}

void lzma_compress(const std::string& input, std::string& output) {
    std::istringstream in(input);
    std::ostringstream out;
    lzma_stream stream = LZMA_STREAM_INIT;
    handle_lzma_return_code(lzma_easy_encoder(&stream, 3, LZMA_CHECK_CRC64));
    {
        // Created after initialisation succeeded; its scope ends before the result is taken.
        lzma_stream_guard guard{stream};
        // An encoder's output is bounded by its input; the cap is for decoders only.
        lzma_code_stream(stream, in, out, std::numeric_limits<std::uint64_t>::max());
    }
    output = std::move(out).str();
}

std::string lzma_compress(const std::string& input) {
    std::string output;
    lzma_compress(input, output);
    return output;
}

}  // namespace tarvine
