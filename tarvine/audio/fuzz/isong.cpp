// Writes arbitrary bytes as "isong.txt" beside the clips a and b and loads the song; a song that
// loads plays for 2 s, with a variable it tests set and the variant changed halfway. Loading
// must end in an engine error or a song, and a read must never give more than it was asked.
//
//   fuzz_isong -max_total_time=60 -timeout=10 -close_fd_mask=2 CORPUS tarvine/audio/fuzz/seeds

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tarvine/audio/isong.hpp"
#include "tarvine/audio/tests/fixtures.hpp"
#include "tarvine/core/error.hpp"
#include "tarvine/fs/native_path.hpp"
#include "tarvine/fs/path.hpp"
#include "tarvine/testing/temp_dir.hpp"

namespace {

using namespace tarvine;
using namespace tarvine::audio;
using tarvine::testing::spill;
using tarvine::testing::temp_dir;

constexpr std::uint64_t play_samples = 2 * 48000 * 2;
constexpr std::uint64_t block = 1024;

// The song's folder with its two clips, made once per run.
struct song_folder {
    song_folder() {
        spill(dir / "a.opus", audio::testing::make_opus("synth 0.3 sine 440 vol 0.5"));
        spill(dir / "b.opus", audio::testing::make_opus("synth 0.2 square 220 vol 0.5"));
    }
    temp_dir dir;
};

song_folder& folder() {
    static song_folder f;
    return f;
}

void check(bool ok) {
    if (!ok)
        std::abort();
}

// The first variable and the first variant the program tests; "a" and "b" when there are none.
void steering(const isong& song, qstring& variable, qstring& variant) {
    variable = "a";
    variant = song.variants().empty() ? qstring("b") : song.variants().front();
    bool variable_found = false;
    bool variant_found = false;
    for (const isong_instruction& i : song.instructions()) {
        if (!variable_found && i.condition.kind == isong_condition::variable) {
            variable = i.condition.name;
            variable_found = true;
        }
        if (!variant_found && i.condition.kind == isong_condition::variant) {
            variant = i.condition.name;
            variant_found = true;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    song_folder& f = folder();
    spill(f.dir / "isong.txt", std::string(reinterpret_cast<const char*>(data), size));
    clip_ptr song;
    try {
        song = load_isong(fs::from_native(f.dir.path()));
    } catch (const tarvine::error&) {
        return 0;
    }
    qstring variable;
    qstring variant;
    steering(static_cast<const isong&>(*song), variable, variant);

    const std::unique_ptr<source> player = song->make_source();
    std::vector<std::int16_t> out(block);
    bool steered = false;
    for (std::uint64_t done = 0; done < play_samples; done += block) {
        if (!steered && done >= play_samples / 2) {
            player->set_variable(variable, 1);
            player->set_parameter("variant", variant);
            steered = true;
        }
        const std::uint64_t got = player->read(out.data(), block);
        check(got <= block);
        player->take_events();
        if (got == 0)
            break;
    }
    return 0;
}
