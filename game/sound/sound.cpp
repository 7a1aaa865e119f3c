#include "game/sound/sound.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include <boost/make_shared.hpp>

#include "game/config/config.hpp"
#include "tarvine/audio/device.hpp"
#include "tarvine/audio/loader.hpp"
#include "tarvine/audio/sample_clip.hpp"
#include "tarvine/core/error.hpp"
#include "tarvine/core/log.hpp"
#include "tarvine/fs/compound_archive.hpp"

namespace tarvine::corvel {

namespace {

// The layer's state: the caches, the current music and its stream, the game's one device and
// the two settings (both off until start-up reads them).
struct sound_system {
    std::map<std::string, sound_ptr> music_cache;
    std::map<std::string, sound_ptr> sound_cache;
    std::set<std::string> unplayable_music;
    sound_ptr current_music;
    audio::stream_ptr music_stream;
    audio::device device;
    bool effects_enabled = false;
    bool music_enabled = false;
};

sound_system& sound() {
    static sound_system system;
    return system;
}

sound_ptr cached(std::map<std::string, sound_ptr>& cache, const std::string& name, bool is_music) {
    sound_ptr& entry = cache[name];
    if (!entry)
        entry = boost::make_shared<Sound>(name, is_music);
    return entry;
}

// 0..255 to the stream's 256 = unity.
std::int32_t stream_volume(int volume) {
    return std::clamp(volume, 0, 255) * 256 / 255;
}

void detach_music_stream() {
    if (audio::stream_ptr s = std::exchange(sound().music_stream, nullptr))
        s->detach();
}

// Only inside a catch handler. The decoders' own errors say only that something failed: the one
// that reaches the player names the file.
[[noreturn]] void sound_rethrow_naming(const std::string& path) {
    try {
        throw;
    } catch (const error&) {
        throw;
    } catch (const std::exception& e) {
        BOOST_THROW_EXCEPTION(data_error("Damaged sound file '" + path + "': " + e.what()));
    }
}

}  // namespace

Sound::Sound(std::string name, bool is_music) : name_(std::move(name)), is_music_(is_music) {}

void Sound::play(int left, int right) {
    sound_system& system = sound();
    if (!system.device.is_open())
        return;
    std::unique_ptr<audio::source> source;
    if (is_music_) {
        if (!system.music_enabled)
            return;
        const std::string path = "music/" + name_ + ".it";
        try {
            if (module_data_.empty())
                module_data_ = fs::global_compound_archive().read_string(path);
            // A new renderer per play: the piece starts from its beginning.
            source = audio::load(module_data_, "module");
        } catch (...) {
            sound_rethrow_naming(path);
        }
    } else {
        if (!system.effects_enabled || unplayable_)
            return;
        if (!clip_) {
            const std::string path = "sounds/" + name_ + ".opus";
            // An effect is never worth the game: a missing or damaged one stays silent for the
            // run, logged once.
            try {
                const std::string bytes = fs::global_compound_archive().read_string(path);
                clip_ = audio::make_sample_clip(audio::load(bytes, "opus"));
            } catch (const std::exception& e) {
                unplayable_ = true;
                log_message(4, "Cannot play sound '%s': %s", path, error_text(e));
                return;
            }
        }
        source = clip_->make_source();
    }
    audio::stream_ptr stream = system.device.play(std::move(source));
    if (is_music_) {
        // The old piece stops only once the new one is ready, so a failed load keeps it.
        detach_music_stream();
        system.music_stream = stream;
    }
    if (!stream)
        return;
    stream->set_volume(stream_volume(left), stream_volume(right));
    stream->play();
}

sound_ptr get_music(const std::string& name) {
    if (name.empty())
        return nullptr;
    return cached(sound().music_cache, name, true);
}

sound_ptr get_sound(const std::string& name) {
    return cached(sound().sound_cache, name, false);
}

void play_music(const sound_ptr& music) {
    if (!music) {
        stop_music();
        return;
    }
    if (music == sound().current_music)
        return;
    stop_music();
    sound().current_music = music;
    // A level or a cutscene naming a missing or damaged piece is a fault of the data, never
    // worth the game: the piece is silent, logged once.
    try {
        music->play(255, 255);
    } catch (const std::exception& e) {
        if (sound().unplayable_music.insert(music->name()).second)
            log_message(4, "Cannot play music '%s': %s", music->name(), error_text(e));
    }
}

void stop_music() {
    detach_music_stream();
    sound().current_music.reset();
}

sound_ptr current_music() {
    return sound().current_music;
}

audio::stream_ptr music_stream() {
    return sound().music_stream;
}

void init_sound() {
    sound_system& system = sound();
    const config_section& audio = get_config_section("audio");
    system.effects_enabled = get_config_value(audio, "effects") != "off";
    system.music_enabled = get_config_value(audio, "music") != "off";
    if (!system.effects_enabled && !system.music_enabled)
        return;
    system.music_stream = nullptr;
    system.device.open();
}

void shutdown_sound() {
    log_message(2, "Shutting down sound system...");
    // Closing the device detaches every stream it still plays.
    sound_system& system = sound();
    system.music_stream = nullptr;
    system.device.close();
    system.music_cache.clear();
    system.sound_cache.clear();
    system.unplayable_music.clear();
    log_message(2, "Sound system successfully shut down.");
}

void pause_sound() {
    sound().device.set_paused(true);
}

void resume_sound() {
    sound().device.set_paused(false);
}

bool effects_enabled() {
    return sound().effects_enabled;
}

bool music_enabled() {
    return sound().music_enabled;
}

void set_effects_enabled(bool on) {
    sound().effects_enabled = on;
}

void set_music_enabled(bool on) {
    sound().music_enabled = on;
}

bool sound_device_open() {
    return sound().device.is_open();
}

void open_sound_device() {
    sound().device.open();
}

void close_sound_device() {
    sound().music_stream = nullptr;
    sound().device.close();
}

void silence_music() {
    detach_music_stream();
}

void restart_music() {
    if (const sound_ptr music = sound().current_music)
        music->play(255, 255);
}

}  // namespace tarvine::corvel
