// Feeds arbitrary text to the text decoder: the stream is converted into both formats and read
// as an object graph, which is written back and read again (see fuzz_support.hpp for what must
// hold). The first byte picks whether the rest is the whole stream or the content after a valid
// header.
//
//   fuzz_text_decoder -max_total_time=60 -close_fd_mask=2 CORPUS
//   tarvine/serialization/fuzz/seeds/text

#include <cstddef>
#include <cstdint>
#include <string>

#include "tarvine/serialization/fuzz/fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    std::string stream;
    if ((data[0] & 1) == 0)
        stream = "['fuzz', 142,\n";
    stream.append(reinterpret_cast<const char*>(data + 1), size - 1);
    tarvine::serialization_fuzz::exercise(stream, false);
    return 0;
}
