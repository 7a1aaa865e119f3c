#pragma once

// The game's music and sound effects, asked for by name. Music pieces are tracker modules
// "music/<name>.it", sound effects Opus files "sounds/<name>.opus", both read from the game's
// compound archive on their first play and kept until the sound layer shuts down. One piece is the
// current music; asking for it again does not restart it. The one audio device opens at start-up
// when the "audio" settings "effects" or "music" are not "off".
//
// Everything here runs on the main thread; the streams it starts are mixed on the audio thread.

#include <string>

#include <boost/shared_ptr.hpp>

#include "tarvine/audio/clip.hpp"
#include "tarvine/audio/stream.hpp"

namespace tarvine::corvel {

class Sound {
public:
    Sound(std::string name, bool is_music);
    Sound(const Sound&) = delete;
    Sound& operator=(const Sound&) = delete;

    // Plays the sound effect once, or the music as the running piece in place of the one
    // playing, at volumes 0 (silent) to 255 (full); volumes outside are clamped. Nothing
    // happens while the device is closed or the sound's kind is switched off. A sound effect
    // whose file is missing or damaged is logged on its first play and stays silent. Music raises
    // tarvine::file_not_found for a missing file and a data_error naming the file for a bad one;
    // then nothing starts and the next play reads the file again.
    void play(int left, int right);

    const std::string& name() const { return name_; }
    bool is_music() const { return is_music_; }

private:
    tarvine::audio::clip_ptr clip_;  // a sound effect, decoded whole
    std::string module_data_;        // a music piece's file
    std::string name_;
    bool is_music_;
    bool unplayable_ = false;  // a sound effect that failed to load
};

using sound_ptr = boost::shared_ptr<Sound>;

// The cached Sound of the name, made on the first request; music and sound effects are cached
// apart. The empty music name gives the empty pointer.
sound_ptr get_music(const std::string& name);
sound_ptr get_sound(const std::string& name);

// Makes the piece the current music; the very piece already current goes on without a restart.
// The empty pointer is stop_music. A piece that cannot be read or decoded plays nothing and is
// logged once (Sound::play itself throws, naming the file).
void play_music(const sound_ptr& music);
void stop_music();
// The piece last given to play_music since the last stop_music, heard or not.
sound_ptr current_music();
// The stream playing the current music; null when none plays.
tarvine::audio::stream_ptr music_stream();

// Start-up, after the display is open: reads the "audio" settings and opens the device unless
// both are "off". Shut-down closes the device and empties the caches of pieces and effects (a
// sound held elsewhere lives on), so that a later start reads the files again.
void init_sound();
void shutdown_sound();
// While the game window is inactive.
void pause_sound();
void resume_sound();

// For the sound settings. The flags change nothing by themselves.
bool effects_enabled();
bool music_enabled();
void set_effects_enabled(bool on);
void set_music_enabled(bool on);
bool sound_device_open();
// Opens the device anew (a failure is logged and leaves it closed).
void open_sound_device();
// Drops the music stream and closes the device.
void close_sound_device();
// Stops the music stream at once; the current music stays.
void silence_music();
// Plays the current music, if any, from its beginning. Reading or loading errors reach the
// caller with no setting changed.
void restart_music();

}  // namespace tarvine::corvel
