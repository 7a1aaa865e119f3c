#pragma once

// Sound files from their bytes: `load` makes a streaming source of a type ("module" for tracker
// modules rendered by libopenmpt, "opus" for Ogg Opus files), `load_clip` a clip ("opus" only).
// The caller reads the file; the bytes are copied.

#include <cstdint>
#include <memory>
#include <string>

#include "tarvine/audio/clip.hpp"
#include "tarvine/audio/source.hpp"

namespace openmpt {
class module;
}

namespace tarvine::audio {

// Raises tarvine::data_error "Unrecognized audio type: '<type>\"" for another type (matched
// exactly, case included), and the errors of making the source.
std::unique_ptr<source> load(const std::string& bytes, const std::string& type);
// Nothing is decoded yet: a bad file shows when a source is made. Raises the same error as
// load for any type but "opus".
clip_ptr load_clip(const std::string& bytes, const std::string& type);

class modplug_clip : public clip {
public:
    explicit modplug_clip(std::string bytes);
    // Raises libopenmpt's exception for data it cannot load.
    std::unique_ptr<source> make_source() const override;
    const std::string& bytes() const { return bytes_; }

private:
    std::string bytes_;
};

// Renders the module at 48000 Hz, repeating it without end. Its length is endless and its
// position stays where seek last put it: rendering does not move it, and seeking does not move
// the music.
class modplug_source : public source {
public:
    explicit modplug_source(boost::intrusive_ptr<const modplug_clip> clip);
    ~modplug_source() override;

    std::uint64_t read(std::int16_t* out, std::uint64_t count) override;

private:
    boost::intrusive_ptr<const modplug_clip> clip_;
    std::unique_ptr<openmpt::module> module_;
};

}  // namespace tarvine::audio
