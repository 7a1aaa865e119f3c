#include "tarvine/libs/zstd.hpp"

#include "tarvine/core/error.hpp"
#include "tarvine/libs/decompression_limit.hpp"

#include <zstd.h>
#include <boost/throw_exception.hpp>

#include <algorithm>
#include <memory>
#include <new>

namespace tarvine {

namespace {

// A block decodes to at most 128 KiB and takes at least 4 bytes (a 3-byte header and one byte),
// so no frame decodes to more than this many bytes per input byte.
constexpr std::uint64_t max_zstd_ratio = (128 << 10) / 4;

}  // namespace

zstd_decoder::zstd_decoder() : context_(ZSTD_createDCtx()) {
    if (!context_)
        BOOST_THROW_EXCEPTION(std::bad_alloc());
}

zstd_decoder::~zstd_decoder() {
    ZSTD_freeDCtx(context_);
}

std::string zstd_decoder::decompress(const std::string& input,
                                     std::optional<std::uint64_t> expected_size) {
    // Checked before anything is decoded: an archive's directory may claim any size.
    const std::uint64_t limit = decompression_limit(expected_size);
    if (input.empty()) {
        check_decompressed_size(0, expected_size);
        return {};
    }
    const unsigned long long declared = ZSTD_getFrameContentSize(input.data(), input.size());
    if (declared == ZSTD_CONTENTSIZE_UNKNOWN || declared == ZSTD_CONTENTSIZE_ERROR)
        BOOST_THROW_EXCEPTION(data_error("Compressed file is corrupt"));
    check_decompressed_size(declared, expected_size);
    // A frame left half done by an earlier failure must not continue into this one.
    ZSTD_DCtx_reset(context_, ZSTD_reset_session_only);

    // The declared size is only the data's own claim, and a few bytes can declare gigabytes
    // they do not hold: the output starts no larger than the input can fill and grows as the
    // decoder fills it. Sized to the whole frame, it is decoded in one pass, without copies.
    std::string output;
    resize_output(output, static_cast<std::size_t>(
                              first_output_size(declared, input.size(), max_zstd_ratio, limit)));
    ZSTD_inBuffer in{input.data(), input.size(), 0};
    std::size_t produced = 0;
    for (;;) {
        ZSTD_outBuffer out{output.data(), output.size(), produced};
        const std::size_t hint = ZSTD_decompressStream(context_, &out, &in);
        if (ZSTD_isError(hint))
            BOOST_THROW_EXCEPTION(data_error("Compressed file is corrupt"));
        produced = out.pos;
        if (produced > limit)
            raise_decompressed_too_large();
        // Frames after the first one are decoded too; their sizes are checked as a total below.
        if (hint == 0 && in.pos == in.size)
            break;
        if (produced < output.size()) {
            // All input taken and room left: the last frame is cut short.
            if (in.pos == in.size)
                BOOST_THROW_EXCEPTION(data_error("Compressed file is corrupt"));
        } else {
            resize_output(output,
                          static_cast<std::size_t>(grown_output_size(output.size(), limit)));
        }
    }
    output.resize(produced);
    check_decompressed_size(produced, expected_size);
    return output;
}

std::string zstd_decompress(const std::string& input, std::optional<std::uint64_t> expected_size) {
    return zstd_decoder().decompress(input, expected_size);
}

void zstd_decompress_into(const std::string& input, std::string& output,
                          std::optional<std::uint64_t> expected_size) {
    output = zstd_decompress(input, expected_size);
}

std::string zstd_compress(const std::string& input) {
    if (input.empty())
        return {};
    std::string output(ZSTD_compressBound(input.size()), '\0');
    const std::size_t written =
        ZSTD_compress(output.data(), output.size(), input.data(), input.size(), 22);
    if (ZSTD_isError(written))
        BOOST_THROW_EXCEPTION(
            error(std::string("zstd compression failed: ") + ZSTD_getErrorName(written)));
    output.resize(written);
    return output;
}

void zstd_compress_into(const std::string& input, std::string& output) {
    output = zstd_compress(input);
}

}  // namespace tarvine
