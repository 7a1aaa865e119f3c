#include "tarvine/util/libs/decompression_limit.hpp"

#include "tarvine/core/error.hpp"

#include <boost/throw_exception.hpp>

namespace tarvine {

std::uint64_t decompression_limit(std::optional<std::uint64_t> expected_size)
{
  return expected_size ? *expected_size : max_decompressed_size;
}

void raise_decompressed_too_large()
{
  BOOST_THROW_EXCEPTION(data_error("Decompressed data is larger than expected"));
}

void check_decompressed_size(std::uint64_t produced, std::optional<std::uint64_t> expected_size)
{
  if (produced > decompression_limit(expected_size))
    raise_decompressed_too_large();
  if (expected_size && produced != *expected_size)
    BOOST_THROW_EXCEPTION(data_error("Decompressed data is smaller than expected"));
}

} // namespace tarvine
