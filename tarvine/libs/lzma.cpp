#include "tarvine/libs/lzma.hpp"

#include "tarvine/core/error.hpp"
#include "tarvine/libs/decompression_limit.hpp"

#include <lzma.h>
#include <boost/throw_exception.hpp>

#include <limits>
#include <new>
#include <string>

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

struct lzma_stream_guard {
    lzma_stream& stream;
    ~lzma_stream_guard() { lzma_end(&stream); }
};

// Runs the coder over the whole input, writing straight into the output string, which starts
// at `first_size` and doubles when full. Output beyond `output_limit` bytes raises, so a small
// input cannot make the output grow without bound.
void lzma_code_string(lzma_stream& stream, const std::string& input, std::string& output,
                      std::uint64_t first_size, std::uint64_t output_limit) {
    std::string result;
    resize_output(result, static_cast<std::size_t>(first_size));
    stream.next_in = reinterpret_cast<const std::uint8_t*>(input.data());
    stream.avail_in = input.size();
    std::size_t produced = 0;
    for (;;) {
        if (produced == result.size())
            resize_output(result,
                          static_cast<std::size_t>(grown_output_size(result.size(), output_limit)));
        stream.next_out = reinterpret_cast<std::uint8_t*>(result.data()) + produced;
        stream.avail_out = result.size() - produced;
        const lzma_ret code = lzma_code(&stream, LZMA_FINISH);
        produced = result.size() - stream.avail_out;
        if (produced > output_limit)
            raise_decompressed_too_large();
        if (handle_lzma_return_code(code))
            break;
    }
    result.resize(produced);
    output = std::move(result);
}

// Typical data packs far below this; LZMA2 itself allows much more, so this only sizes the first
// output buffer of a call that knows the size to expect, which then grows if need be.
constexpr std::uint64_t likely_lzma_ratio = 1 << 12;
// The first output buffer of a call that does not know the size: a guess, grown as needed.
constexpr std::uint64_t guessed_lzma_ratio = 4;

}  // namespace

void lzma_decompress(const std::string& input, std::string& output,
                     std::optional<std::uint64_t> expected_size) {
    const std::uint64_t limit = decompression_limit(expected_size);
    // One byte past the expected size lets the coder finish the stream without growing the buffer.
    const std::uint64_t first_size =
        expected_size
            ? first_output_size(*expected_size + 1, input.size(), likely_lzma_ratio, limit)
            : first_output_size(limit, input.size(), guessed_lzma_ratio, limit);
    lzma_stream stream = LZMA_STREAM_INIT;
    handle_lzma_return_code(
        lzma_stream_decoder(&stream, max_lzma_decoder_memory, LZMA_CONCATENATED));
    std::string result;
    {
        lzma_stream_guard guard{stream};
        lzma_code_string(stream, input, result, first_size, limit);
    }
    check_decompressed_size(result.size(), expected_size);
    output = std::move(result);
}

std::string lzma_decompress(const std::string& input, std::optional<std::uint64_t> expected_size) {
    std::string output;
    lzma_decompress(input, output, expected_size);
    return output;
}

void lzma_compress(const std::string& input, std::string& output) {
    lzma_stream stream = LZMA_STREAM_INIT;
    handle_lzma_return_code(lzma_easy_encoder(&stream, 3, LZMA_CHECK_CRC64));
    lzma_stream_guard guard{stream};
    // An encoder's output is bounded by its input; the cap is for decoders only.
    lzma_code_string(stream, input, output, lzma_stream_buffer_bound(input.size()),
                     std::numeric_limits<std::uint64_t>::max());
}

std::string lzma_compress(const std::string& input) {
    std::string output;
    lzma_compress(input, output);
    return output;
}

}  // namespace tarvine
