#include "tarvine/util/libs/zstd.hpp"

#include "tarvine/core/error.hpp"
#include "tarvine/util/libs/decompression_limit.hpp"

#include <boost/throw_exception.hpp>
#include <zstd.h>

namespace tarvine {

std::string zstd_decompress(const std::string& input, std::optional<std::uint64_t> expected_size)
{
  if (input.empty()) {
    check_decompressed_size(0, expected_size);
    return {};
  }
  const unsigned long long declared = ZSTD_getFrameContentSize(input.data(), input.size());
  if (declared == ZSTD_CONTENTSIZE_UNKNOWN || declared == ZSTD_CONTENTSIZE_ERROR)
    BOOST_THROW_EXCEPTION(data_error("Compressed file is corrupt"));
  // The declared size is checked before it is allocated: a few header bytes can claim
  // terabytes.
  check_decompressed_size(declared, expected_size);
  std::string output(static_cast<std::size_t>(declared), '\0');
  const std::size_t written = ZSTD_decompress(output.data(), output.size(), input.data(), input.size());
  // The library already rejects a frame whose data disagrees with its declared size; further
  // frames after the first one are not declared, so a short total is checked here too.
  if (ZSTD_isError(written) || written != output.size())
    BOOST_THROW_EXCEPTION(data_error("Compressed file is corrupt"));
  return output;
}

void zstd_decompress_into(const std::string& input, std::string& output,
                          std::optional<std::uint64_t> expected_size)
{
  output = zstd_decompress(input, expected_size);
}

std::string zstd_compress(const std::string& input)
{
  if (input.empty())
    return {};
  std::string output(ZSTD_compressBound(input.size()), '\0');
  const std::size_t written = ZSTD_compress(output.data(), output.size(), input.data(), input.size(), 22);
  if (ZSTD_isError(written))
    BOOST_THROW_EXCEPTION(error(std::string("zstd compression failed: ") + ZSTD_getErrorName(written)));
  output.resize(written);
  return output;
}

void zstd_compress_into(const std::string& input, std::string& output)
{
  output = zstd_compress(input);
}

} // namespace tarvine
