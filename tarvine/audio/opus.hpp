#pragma once

// Ogg Opus files decoded by opusfile, as 48 kHz interleaved stereo.

#include <cstdint>
#include <memory>
#include <string>

#include "tarvine/audio/clip.hpp"
#include "tarvine/audio/source.hpp"

struct OggOpusFile;

namespace tarvine::audio {

class opus_clip : public clip {
public:
    explicit opus_clip(std::string bytes);
    // Raises tarvine::data_error "Not an opus file." or "Cannot get number of samples.", after
    // logging opusfile's code.
    std::unique_ptr<source> make_source() const override;
    const std::string& bytes() const { return bytes_; }

private:
    std::string bytes_;
};

// Decodes the clip's bytes from the start. Its length is what the file claims, which is outside
// input: nothing is sized from it. Decoding and seeking errors are logged and end the read early
// or leave the decoder where it was; nothing is raised once the source is made.
class opus_source : public source {
public:
    explicit opus_source(boost::intrusive_ptr<const opus_clip> clip);
    ~opus_source() override;

    std::uint64_t read(std::int16_t* out, std::uint64_t count) override;
    // Moves the decoder to the frame that holds the sample; at or past the length it stays and
    // the source is at its end.
    void seek(std::uint64_t position) override;

private:
    boost::intrusive_ptr<const opus_clip> clip_;
    OggOpusFile* decoder_ = nullptr;
};

// Logs the text of an opusfile result code at level 4; 0 logs nothing.
void log_opus_error(int code) noexcept;

}  // namespace tarvine::audio
