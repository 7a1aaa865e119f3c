// Opens arbitrary bytes as a resource archive and reads every entry: only engine errors may
// come out, never a crash, a hang or a huge allocation.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "tarvine/core/error.hpp"
#include "tarvine/core/log.hpp"
#include "tarvine/fs/res_archive.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    try {
        tarvine::fs::res_archive archive(std::make_unique<std::stringbuf>(bytes, std::ios::in));
        std::string out;
        for (const std::string& name : archive.list_prefix("")) {
            try {
                archive.read(name, out);
            } catch (const tarvine::error&) {
            }
        }
    } catch (const tarvine::error&) {
    }
    return 0;
}
