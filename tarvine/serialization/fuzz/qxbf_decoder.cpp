// Feeds arbitrary bytes to the qxbf decoder, as a damaged or hostile file would reach it: the
// stream is converted into both formats and read as an object graph, which is written back and
// read again (see fuzz_support.hpp for what must hold). The first byte picks whether the rest is
// the whole stream or the content after a valid header, so the search does not stall on the
// signature.
//
//   fuzz_qxbf_decoder -max_total_time=60 -close_fd_mask=2 CORPUS
//   tarvine/serialization/fuzz/seeds/qxbf

#include <cstddef>
#include <cstdint>
#include <string>

#include "tarvine/serialization/fuzz/fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    std::string stream;
    if ((data[0] & 1) == 0) {
        static const std::string header(
            "qxbf\x00\x0D\x0A\x1A\x0A\xFF\x71\x3D\xF3\xA4"
            "fuzz\x81\x8E",
            20);
        stream = header;
    }
    stream.append(reinterpret_cast<const char*>(data + 1), size - 1);
    tarvine::serialization_fuzz::exercise(stream, true);
    return 0;
}
