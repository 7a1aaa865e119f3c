#include "tarvine/util/libs/zstd.hpp"

#include "tarvine/core/error.hpp"
#include "tarvine/util/libs/decompression_limit.hpp"

#include <zstd.h>
#include <boost/throw_exception.hpp>

#include <algorithm>
#include <memory>
#include <new>

namespace tarvine {

namespace {

struct dctx_deleter {
    void operator()(ZSTD_DCtx* context) const { ZSTD_freeDCtx(context); }
};

// The first piece of output; later pieces double it.
constexpr std::size_t first_output_piece = 64 << 10;  // bytes

}  // namespace

std::string zstd_decompress(const std::string& input, std::optional<std::uint64_t> expected_size) {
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

    const std::unique_ptr<ZSTD_DCtx, dctx_deleter> context(ZSTD_createDCtx());
    if (!context)
        BOOST_THROW_EXCEPTION(std::bad_alloc());
    // The output grows as the decoder fills it: the declared size is only the data's own claim,
    // and a few bytes can declare gigabytes they do not hold.
    std::string output;
    ZSTD_inBuffer in{input.data(), input.size(), 0};
    std::size_t produced = 0;
    for (;;) {
        if (produced == output.size()) {
            // One byte past the limit shows output beyond it.
            std::uint64_t next = std::max<std::uint64_t>(2 * output.size(), first_output_piece);
            if (output.size() < declared)
                next = std::min<std::uint64_t>(next, declared);
            next = std::min<std::uint64_t>(next, limit == UINT64_MAX ? limit : limit + 1);
            output.resize(static_cast<std::size_t>(next));
        }
        ZSTD_outBuffer out{output.data(), output.size(), produced};
        const std::size_t hint = ZSTD_decompressStream(context.get(), &out, &in);
        if (ZSTD_isError(hint))
            BOOST_THROW_EXCEPTION(data_error("Compressed file is corrupt"));
        produced = out.pos;
        if (produced > limit)
            raise_decompressed_too_large();
        // Frames after the first one are decoded too; their sizes are checked as a total below.
        if (hint == 0 && in.pos == in.size)
            break;
        // All input taken and room left: the last frame is cut short.
        if (in.pos == in.size && out.pos < out.size)
            BOOST_THROW_EXCEPTION(data_error("Compressed file is corrupt"));
    }
    output.resize(produced);
    check_decompressed_size(produced, expected_size);
    return output;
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
