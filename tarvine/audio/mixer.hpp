#pragma once

// The mixing pass of the audio device: fills an output buffer with the sum of the streams.

#include <cstddef>
#include <cstdint>

#include "tarvine/audio/stream.hpp"

namespace tarvine::audio {

// Samples per mixing block: 512 frames.
inline constexpr std::size_t mix_block_samples = 1024;

// Fills `bytes` bytes of `out` with interleaved S16LE stereo: the playing streams of the list,
// oldest first, each read in blocks of at most mix_block_samples, scaled by its volumes and
// added with saturation to -32767..32767 at once. Paused streams are not read; finished ones are
// dropped from the list (keeping the order of the others), also those that finish in this pass.
// A trailing part of less than one frame is silence. Allocates nothing and raises nothing: a
// source that raises finishes its own stream, which is logged.
//
// Run it with the lock that the streams' operations take (the device's lock) held.
void mix_pass(stream_list& streams, std::uint8_t* out, std::size_t bytes) noexcept;

}  // namespace tarvine::audio
