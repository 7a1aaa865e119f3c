// Feeds arbitrary bytes to the readers of binding texts: read as a raw input channel and as an
// SDL button, whatever is read (other than none) must write a text that reads back as the same
// record; read as a channel set, the set must write a text that reads back as the same set,
// none channels aside. Every text written, readable names included, must be valid UTF-8.
//
//   fuzz_binding_texts -max_total_time=60 -close_fd_mask=2 CORPUS tarvine/input/fuzz/seeds

#include <utf8.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tarvine/input/raw_input_channel.hpp"
#include "tarvine/input/raw_input_channel_set.hpp"
#include "tarvine/input/sdl_button.hpp"
#include "tarvine/libs/sdl/sdl_system.hpp"

namespace {

using namespace tarvine;

void check(bool ok) {
    if (!ok)
        std::abort();
}

bool valid_utf8(const std::string& text) {
    return utf8::is_valid(text.begin(), text.end());
}

template <typename Record>
void check_record(const std::string& text) {
    const Record read = Record::parse(text);
    const std::string config = read.config_name();
    check(valid_utf8(config));
    check(valid_utf8(read.display_name(false)));
    check(valid_utf8(read.display_name(true)));
    if (read.type != Record::none)
        check(Record::parse(config) == read);
}

raw_input_channel_set without_none(raw_input_channel_set set) {
    set.remove(raw_input_channel());
    return set;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The video part sets up the keyboard layout the readable names of raw keys use.
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    static sdl_system sdl(sdl_init_video);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    check_record<raw_input_channel>(text);
    check_record<sdl_button>(text);

    const raw_input_channel_set set = raw_input_channel_set::from_string(text);
    const std::string written = set.to_string();
    check(valid_utf8(written));
    check(without_none(raw_input_channel_set::from_string(written)) == without_none(set));
    return 0;
}
