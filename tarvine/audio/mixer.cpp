#include "tarvine/audio/mixer.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#include "tarvine/core/error.hpp"
#include "tarvine/core/log.hpp"

namespace tarvine::audio {

namespace {

// The block is copied out as it lies in memory.
static_assert(std::endian::native == std::endian::little);

constexpr std::size_t frame_bytes = 4;
constexpr std::size_t block_bytes = mix_block_samples * sizeof(std::int16_t);
constexpr auto relaxed = std::memory_order_relaxed;

// Up to this magnitude a volume times any sample fits 32 bits.
constexpr std::int32_t narrow_volume_limit = 65535;

template <typename Wide>
std::int16_t saturated_sum(std::int16_t into, std::int16_t sample, std::int32_t volume) {
    const Wide sum = into + ((static_cast<Wide>(sample) * volume) >> 8);
    return static_cast<std::int16_t>(std::clamp<Wide>(sum, -32767, 32767));
}

// Frame by frame, so that the compiler can vectorise the interleaved volumes; `count` may be odd
// (its last sample is a left one).
template <typename Wide>
void add_scaled(std::int16_t* __restrict into, const std::int16_t* __restrict samples,
                std::size_t count, std::int32_t left, std::int32_t right) {
    std::size_t i = 0;
    for (; i + 1 < count; i += 2) {
        into[i] = saturated_sum<Wide>(into[i], samples[i], left);
        into[i + 1] = saturated_sum<Wide>(into[i + 1], samples[i + 1], right);
    }
    if (i < count)
        into[i] = saturated_sum<Wide>(into[i], samples[i], left);
}

bool is_narrow(std::int32_t volume) {
    return volume >= -narrow_volume_limit && volume <= narrow_volume_limit;
}

}  // namespace

class stream_mixer {
public:
    // Mixes the streams into the block of `samples` samples (zeroed here) and drops finished
    // streams from the list.
    void mix_block(stream_list& streams, std::size_t samples) noexcept {
        std::fill_n(block_, samples, 0);
        for (stream_ptr& s : streams) {
            if (!s->finished_.load(relaxed)) {
                if (s->paused_.load(relaxed))
                    continue;
                mix_stream(*s, samples);
                if (!s->finished_.load(relaxed))
                    continue;
            }
            // The stream and its source are destroyed here when the game holds them no more.
            s.reset();
        }
        std::erase_if(streams, [](const stream_ptr& s) { return !s; });
    }

    const std::int16_t* block() const { return block_; }

private:
    // A stream whose source runs dry finishes, unless it loops; a looping one whose source gives
    // nothing even right after the rewind (empty data, an ended song) finishes as well, so that
    // it cannot hold up the pass. A source that raises finishes its own stream only.
    void mix_stream(stream& s, std::size_t samples) noexcept {
        const std::int32_t left = s.left_volume_;
        const std::int32_t right = s.right_volume_;
        const bool narrow = is_narrow(left) && is_narrow(right);
        std::size_t place = 0;
        bool rewound = false;
        while (place < samples) {
            const std::size_t wanted = samples - place;
            std::size_t got = 0;
            try {
                got = static_cast<std::size_t>(
                    std::min<std::uint64_t>(s.source_->read(scratch_, wanted), wanted));
                if (got == 0) {
                    if (!s.loop_ || rewound) {
                        s.finished_.store(true, relaxed);
                        return;
                    }
                    s.source_->seek(0);
                    rewound = true;
                    continue;
                }
            } catch (...) {
                log_message(4, "An audio source failed; its stream stops.");
                log_current_exception();
                s.finished_.store(true, relaxed);
                return;
            }
            rewound = false;
            if (narrow)
                add_scaled<std::int32_t>(block_ + place, scratch_, got, left, right);
            else
                add_scaled<std::int64_t>(block_ + place, scratch_, got, left, right);
            // A read that ends on a left sample leaves its right one silent, so that the next
            // read starts on a left sample again.
            place += got + (got & 1);
        }
    }

    std::int16_t block_[mix_block_samples];
    std::int16_t scratch_[mix_block_samples];
};

void mix_pass(stream_list& streams, std::uint8_t* out, std::size_t bytes) noexcept {
    stream_mixer mixer;
    // Whole frames only: a block always starts on a left sample.
    while (bytes >= frame_bytes) {
        const std::size_t size = std::min(bytes - bytes % frame_bytes, block_bytes);
        mixer.mix_block(streams, size / sizeof(std::int16_t));
        std::memcpy(out, mixer.block(), size);
        out += size;
        bytes -= size;
    }
    if (bytes > 0)
        std::memset(out, 0, bytes);
}

}  // namespace tarvine::audio
