/*
 * Turns the raw bytes of a sound file into a playable source or clip, picking the decoder by an
 * exact type string. The bytes are kept in a reference-counted clip, and each source holds a
 * pointer to its clip, so the data lives as long as a source needs it. Tracker modules are
 * rendered here through libopenmpt.
 */
#include "tarvine/audio/loader.hpp"

#include <libopenmpt/libopenmpt.hpp>

#include <iostream>
#include <utility>

#include "tarvine/audio/opus.hpp"
#include "tarvine/core/error.hpp"

namespace tarvine::audio {

namespace {

constexpr std::int32_t sample_rate = 48000;

[[noreturn]] void raise_unrecognized_type(const std::string& type) {
    BOOST_THROW_EXCEPTION(data_error("Unrecognized audio type: '" + type + "\""));
}

}  // namespace

std::unique_ptr<source> load(const std::string& bytes, const std::string& type) {
    // The temporary clip_ptr dies with this statement; the pointer inside the new source is what
    // keeps the clip alive.
    if (type == "module")
        return clip_ptr(new modplug_clip(bytes))->make_source();
    if (type == "opus")
        return clip_ptr(new opus_clip(bytes))->make_source();
    raise_unrecognized_type(type);
}

clip_ptr load_clip(const std::string& bytes, const std::string& type) {
    if (type == "opus")
        return clip_ptr(new opus_clip(bytes));
    raise_unrecognized_type(type);
}

modplug_clip::modplug_clip(std::string bytes) : bytes_(std::move(bytes)) {}

std::unique_ptr<source> modplug_clip::make_source() const {
    return std::make_unique<modplug_source>(boost::intrusive_ptr<const modplug_clip>(this));
}

modplug_source::modplug_source(boost::intrusive_ptr<const modplug_clip> clip)
    : clip_(std::move(clip)) {
    const std::string& bytes = clip_->bytes();
    module_ = std::make_unique<openmpt::module>(bytes.data(), bytes.size(), std::clog,
                                                std::map<std::string, std::string>());
    // -1 makes libopenmpt repeat forever, which is why the length is set to endless.
    module_->set_repeat_count(-1);
    length_ = endless;
}

// Defined here, where openmpt::module is a complete type; the header only declares it, and
// unique_ptr cannot delete an incomplete type.
modplug_source::~modplug_source() = default;

std::uint64_t modplug_source::read(std::int16_t* out, std::uint64_t count) {
    const std::uint64_t frames = count / 2;
    const std::uint64_t rendered =
        module_->read_interleaved_stereo(sample_rate, static_cast<std::size_t>(frames), out);
    // Compared in whole frames: an odd request is no sign of the end.
    if (rendered < frames)
        at_end_ = true;
    // Frames back to samples: a request for 5 renders 2 frames and returns 4.
    return 2 * rendered;
}

}  // namespace tarvine::audio
