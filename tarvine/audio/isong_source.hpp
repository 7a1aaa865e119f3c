#pragma once

// The player of an interactive song. It walks the song's flat instruction list: a play starts a
// clip on a channel of its own, a wait lets the channels sound, a jump moves to a marker, an
// event hands a name to the owner. Each read first reacts to variables and the variant changed
// since the last one: channels whose condition failed fade out, channels whose clip name now
// expands differently cross-fade to the new clip, and plays skipped during the current wait fade
// in where they would have been.
//
// Gains are 16.16 fixed point (65536 = unity), stepped once per sample.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "tarvine/audio/isong.hpp"
#include "tarvine/audio/source.hpp"

namespace tarvine::audio {

// A channel's clip, read ahead in blocks: a song may wait a single frame between plays, and
// asking a decoder for two samples at a time costs far more than copying them.
class isong_clip_reader {
public:
    static constexpr std::size_t block = 1024;

    isong_clip_reader() = default;
    explicit isong_clip_reader(std::unique_ptr<source> clip_source);

    // Up to `count` samples; fewer only at the clip's end. Raises what the clip's source raises.
    std::uint64_t read(std::int16_t* out, std::uint64_t count);
    // The clip's position of the next sample handed out.
    std::uint64_t position() const;

private:
    std::unique_ptr<source> source_;
    std::vector<std::int16_t> ahead_;  // read from the source, handed out from next_ on
    std::size_t next_ = 0;
};

struct isong_channel {
    std::int32_t instruction = 0;  // the play that started it
    std::int32_t gain_step = 1;    // per sample: 0 steady, > 0 fading in, < 0 fading out
    std::int32_t gain = 65536;
    qstring clip_name;  // as expanded
    isong_clip_reader clip;
};

struct isong_pending_play {
    std::int32_t instruction = 0;
    std::int64_t reached_at = 0;  // the source's position when the play was skipped
};

class isong_source : public source {
public:
    // Channels playing at once; further plays are logged and skipped.
    static constexpr std::size_t max_channels = 64;
    // Instructions a read may run per sample asked, besides one pass through the song; a
    // program that needs more ends, as one that never waits does.
    static constexpr std::uint64_t max_instructions_per_sample = 16;
    // A fading channel's step stops doubling here: it then ends within one sample.
    static constexpr std::int32_t fastest_fade_step = -65536;

    explicit isong_source(boost::intrusive_ptr<const isong> song);
    ~isong_source() override;

    // Fills the whole buffer (silence where nothing sounds) and returns `count`, or less once
    // the program has ended and every channel has finished. An engine error of one channel
    // (making, seeking or reading its clip) is logged and drops that channel only.
    std::uint64_t read(std::int16_t* out, std::uint64_t count) override;
    void set_variable(const qstring& name, std::int32_t value) override;
    // Only "variant" means anything.
    void set_parameter(const qstring& name, const qstring& value) override;

    // A play's name with the variant filled in when it holds "%".
    qstring expand_clip_name(const qstring& name) const;

    const std::vector<isong_channel>& channels() const { return channels_; }

private:
    bool holds(const isong_condition& condition) const;
    // Appends a channel for the clip, seeked to `start` samples, at full level or fading in
    // from silence. Nothing is appended (the reason logged) for a name without a clip, a clip
    // that fails, or when max_channels play.
    void start_channel(const qstring& clip_name, std::int32_t instruction, std::uint64_t start,
                       bool fade_in);
    void reevaluate();
    void run(std::int32_t index);
    void mix(std::int16_t* out, std::uint64_t count);
    // Adds `got` samples of mix_buffer_ into out along the channel's ramp; false when the
    // channel has faded out completely and must go.
    bool add_channel(isong_channel& channel, std::int16_t* out, std::uint64_t got) const;

    bool changed_ = false;
    boost::intrusive_ptr<const isong> song_;
    std::unordered_map<qstring, std::int32_t> variables_;
    qstring variant_;
    std::vector<isong_channel> channels_;
    std::vector<isong_pending_play> pending_plays_;
    std::int32_t program_counter_ = 0;
    std::uint64_t wait_remaining_ = 0;  // samples
    std::vector<std::int16_t> mix_buffer_;
    // Instructions run since output last advanced: more than the song holds is a loop that
    // never waits, which would keep the read from returning.
    std::uint64_t instructions_without_output_ = 0;
    bool channel_limit_logged_ = false;
    // Per instruction: a play whose clip is missing is reported once, not at every pass of a
    // loop.
    std::vector<bool> missing_reported_;
};

}  // namespace tarvine::audio
