#pragma once

// The engine's audio model. A sample is one signed 16-bit value; audio is always interleaved
// stereo (a frame is a left sample, then a right one) at 48000 frames per second. Every count,
// length and position of a source is in samples, never in frames or bytes. Volumes are linear
// with 256 as unity.

#include <cstdint>
#include <limits>
#include <unordered_map>
#include <vector>

#include "tarvine/core/qstring.hpp"

namespace tarvine::audio {

using variable_map = std::unordered_map<qstring, std::int32_t>;

// One reader over a clip, producing samples on demand. Not thread-safe: a source belongs to one
// stream and is touched only by the mixer and by the stream's lock-guarded operations.
class source {
public:
    // The length of a source that never ends (a tracker module repeating for ever).
    static constexpr std::uint64_t endless = std::numeric_limits<std::uint64_t>::max();

    source() = default;
    source(const source&) = delete;
    source& operator=(const source&) = delete;
    virtual ~source();

    virtual std::uint64_t length() const { return length_; }
    // Stores the index of the next sample to read; the base moves nothing else.
    virtual void seek(std::uint64_t position) { position_ = position; }
    virtual std::uint64_t position() const { return position_; }
    // Writes at most `count` samples to `out` and returns how many it wrote; 0 means that the
    // source has nothing more to give now.
    virtual std::uint64_t read(std::int16_t* out, std::uint64_t count) = 0;
    // Set once the last sample was delivered; a rewind leaves it set. The mixer goes by what
    // read returns, not by this.
    virtual bool at_end() const { return at_end_; }
    virtual void set_variable(const qstring& name, std::int32_t value);
    virtual void set_parameter(const qstring& name, const qstring& value);
    // One set_variable per entry, in the map's order.
    virtual void set_variables(const variable_map& variables);

    // The events raised and not yet taken, oldest first; the source keeps none of them.
    std::vector<qstring> take_events();

protected:
    std::vector<qstring> events_;
    std::uint64_t length_ = 0;
    std::uint64_t position_ = 0;
    bool at_end_ = false;
};

}  // namespace tarvine::audio
