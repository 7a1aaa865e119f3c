// make_demo_data: writes the game's demo data set, the default data of the game and the fixture
// of the tests, into DIR/res00/ and DIR/res00p/, which the build packs into the archives
// "res/res00" and "res/res00p".
//
//   make_demo_data DIR
//
// Everything is drawn, composed or synthesised here, so the data holds nothing that anyone
// would have to licence but the one font copied from the system; sounds go through the system's
// Opus encoder. Exit status: 0 success, 1 a failure (named on standard error), 2 wrong usage.

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "tarvine/core/product.hpp"
#include "tarvine/testing/tracker_module.hpp"
#include "tarvine/util/riff_writer.hpp"
#include "tools/demo_data/attacks.hpp"
#include "tools/demo_data/bench_room.hpp"
#include "tools/demo_data/cutscenes.hpp"
#include "tools/demo_data/demo_area.hpp"
#include "tools/demo_data/ember_room.hpp"
#include "tools/demo_data/files.hpp"
#include "tools/demo_data/glyphs.hpp"
#include "tools/demo_data/heroine_sprites.hpp"
#include "tools/demo_data/interface_art.hpp"
#include "tools/demo_data/items.hpp"
#include "tools/demo_data/minimap.hpp"
#include "tools/demo_data/missiles.hpp"
#include "tools/demo_data/monsters.hpp"
#include "tools/demo_data/music.hpp"
#include "tools/demo_data/overland.hpp"
#include "tools/demo_data/particles.hpp"
#include "tools/demo_data/route.hpp"
#include "tools/demo_data/running_game.hpp"
#include "tools/demo_data/scenery.hpp"
#include "tools/demo_data/shop.hpp"
#include "tools/demo_data/slope_yard.hpp"
#include "tools/demo_data/speech.hpp"
#include "tools/demo_data/spells.hpp"
#include "tools/demo_data/world_objects.hpp"

extern char** environ;

namespace {

using namespace tarvine::corvel::demo_data;

const char* const system_font = "/usr/share/fonts/truetype/ttf-bitstream-vera/VeraSeBd.ttf";

// ---- version texts ----

// The patch archive's text is the version the title shows, the program's own, so that the two
// cannot tell different stories; the base archive's would only show if the patch archive were
// missing.
void write_versions(const fs::path& base, const fs::path& patch) {
    write_file(base / "version.txt", "0.0.0-base\n");
    write_file(patch / "version.txt", std::string(tarvine::app_version) + "\n");
}

// ---- fonts ----

// The 8 × 8 bitmap font: printable ASCII and the accented letters of Latin-1 from the glyph
// table, every other code blank.
std::string default_font() {
    std::string bytes(2048, '\0');
    for (int code = 0; code < 256; ++code) {
        const glyph_rows rows =
            code >= first_accented ? accented_glyph(code) : glyph_of(static_cast<char>(code));
        for (int r = 0; r < 8; ++r)
            bytes[static_cast<std::size_t>(8 * code + r)] =
                static_cast<char>(rows[static_cast<std::size_t>(r)]);
    }
    return bytes;
}

void write_fonts(const fs::path& data) {
    write_file(data / "fonts" / "default.fnt", default_font());
    write_file(data / "fonts" / "VeraSeBd.ttf", read_file(system_font));
}

// ---- music and sounds ----

void write_music(const fs::path& data) {
    using tarvine::testing::write_tracker_module;
    write_file(data / "music" / "main.it", write_tracker_module(main_theme()));
    write_file(data / "music" / "guild.it", write_tracker_module(guild_theme()));
    write_file(data / "music" / "tunnels.it", write_tracker_module(tunnels_theme()));
    write_file(data / "music" / "rain.it", write_tracker_module(rain_theme()));
}

// A 48 kHz mono 16-bit WAV file of the samples.
std::string wav_file(const std::vector<std::int16_t>& samples) {
    constexpr std::uint32_t rate = 48000;
    tarvine::riff_writer riff(0x45564157);  // "WAVE"
    riff.begin_chunk(0x20746d66);           // "fmt "
    const auto put = [&](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            riff.stream().put(static_cast<char>((value >> (8 * i)) & 255));
    };
    put(1, 2);  // PCM
    put(1, 2);  // channels
    put(rate, 4);
    put(rate * 2, 4);
    put(2, 2);  // bytes per frame
    put(16, 2);
    riff.end_chunk();
    riff.begin_chunk(0x61746164);  // "data"
    for (const std::int16_t s : samples)
        put(static_cast<std::uint16_t>(s), 2);
    riff.end_chunk();
    riff.end_chunk();
    return riff.data();
}

// The menu's click: 60 ms of a falling tone that dies away.
std::vector<std::int16_t> click_sound() {
    std::vector<std::int16_t> samples;
    const int length = 48000 * 60 / 1000;
    double phase = 0;
    for (int i = 0; i < length; ++i) {
        const double t = static_cast<double>(i) / length;
        phase += 2 * std::numbers::pi * (1800 - 1000 * t) / 48000;
        samples.push_back(
            static_cast<std::int16_t>(std::lround(12000 * (1 - t) * (1 - t) * std::sin(phase))));
    }
    return samples;
}

// Runs the system's Opus encoder on the file, without a shell, with a fixed stream serial so
// that every build writes the same bytes.
void encode_opus(const fs::path& wav, const fs::path& opus) {
    const std::string in = wav.string();
    const std::string out = opus.string();
    std::vector<std::string> args = {"opusenc", "--quiet", "--serial", "1", in, out};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int failed = ::posix_spawnp(&pid, "opusenc", nullptr, nullptr, argv.data(), environ);
    if (failed != 0)
        throw std::runtime_error(std::string("cannot run opusenc: ") + std::strerror(failed));
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            throw std::runtime_error("lost the opusenc process");
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("opusenc failed on " + in);
}

void write_sounds(const fs::path& data, const fs::path& work) {
    const fs::path wav = work / "menu.wav";
    fs::create_directories(data / "sounds");
    const auto encode = [&](const std::string& name, const auto& samples) {
        write_file(wav, wav_file(samples));
        encode_opus(wav, data / "sounds" / (name + ".opus"));
    };
    encode("menu", click_sound());
    for (const auto& sounds : {door_sounds(), heroine_sounds(), spell_sounds(), attack_sounds(),
                               monster_sounds(), shop_sounds()})
        for (const auto& [name, samples] : sounds)
            encode(name, samples);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: make_demo_data DIR\n";
        return 2;
    }
    try {
        const fs::path root = argv[1];
        // Whatever an earlier run left would otherwise be packed too.
        for (const char* part : {"res00", "res00p", "work"})
            fs::remove_all(root / part);
        const fs::path base = root / "res00";
        const fs::path patch = root / "res00p";
        write_versions(base, patch);
        write_title(base);
        write_cavern(base);
        write_border(base);
        write_misc16x16(base);
        write_speech(base);
        write_heroine(base);
        write_young_heroine(base);
        write_spell_art(base);
        write_demo_area(base);
        write_storeroom(base);
        write_door_objects(base);
        write_slope_yard(base);
        write_ember_room(base);
        write_overland(base);
        write_monsters(base);
        write_bench_room(base);
        write_den(base);
        write_minimap(base);
        write_save_points(base);
        write_items(base);
        write_items_text(base);
        write_particles(base);
        write_attack_art(base);
        write_missiles(base);
        write_inventory_sample(base);
        write_fonts(base);
        write_music(base);
        write_sounds(base, root / "work");
        write_status_bars(base);
        write_game_script(base);
        write_cutscenes(base);
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "make_demo_data: " << e.what() << '\n';
        return 1;
    }
}
