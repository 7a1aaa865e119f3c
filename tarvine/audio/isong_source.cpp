/*
 * Plays a song by running its instruction list while producing samples. read() first settles
 * changed variables and variants through reevaluate(), then alternates between running
 * instructions up to the next wait and mixing the channels for the length of that wait. A play
 * opens a channel or, if its condition fails, leaves a pending entry that may still start until
 * the next wait ends. Positions and lengths count single samples, two to a frame. A channel goes
 * when its clip gives nothing more, raises an engine error or has faded out.
 */
#include "tarvine/audio/isong_source.hpp"

#include <algorithm>
#include <utility>

#include "tarvine/core/error.hpp"
#include "tarvine/core/format.hpp"
#include "tarvine/core/log.hpp"

namespace tarvine::audio {

namespace {

constexpr std::int64_t unity = 65536;

const qstring& variant_parameter() {
    return qstring_pool::instance().predefined(4);
}

// The sum of the channels saturates, as the device's mix does: a wrapped sum is a full-scale
// click.
std::int16_t saturated(std::int64_t sum) {
    // Clamping happens after each channel is added, so their order counts: 30000 + 10000 - 10000
    // gives 22767.
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(sum, -32767, 32767));
}

std::uint64_t ceil_div(std::uint64_t a, std::uint64_t b) {
    // Rounds up without forming a + b - 1, which could overflow: 10 by 4 gives 2 + 1 = 3. b must
    // not be zero.
    return a / b + (a % b != 0);
}

}  // namespace

isong_clip_reader::isong_clip_reader(std::unique_ptr<source> clip_source)
    : source_(std::move(clip_source)) {
    ahead_.reserve(block);
}

// Small requests are served from a block read ahead, so short waits do not turn into tiny reads of
// the source. With the buffer empty, a request of a block or more goes straight into out. A result
// below count means the source gave nothing more.
std::uint64_t isong_clip_reader::read(std::int16_t* out, std::uint64_t count) {
    std::uint64_t got = 0;
    while (got < count) {
        if (next_ == ahead_.size()) {
            const std::uint64_t wanted = count - got;
            if (wanted >= block) {
                const std::uint64_t n = std::min(source_->read(out + got, wanted), wanted);
                if (n == 0)
                    break;
                got += n;
                continue;
            }
            ahead_.resize(block);
            ahead_.resize(std::min<std::uint64_t>(source_->read(ahead_.data(), block), block));
            next_ = 0;
            if (ahead_.empty())
                break;
        }
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(ahead_.size() - next_, count - got));
        std::copy_n(ahead_.data() + next_, n, out + got);
        next_ += n;
        got += n;
    }
    return got;
}

std::uint64_t isong_clip_reader::position() const {
    // The source has run ahead by what is still unread in ahead_: if 1000 samples were read and
    // 300 handed out, this gives 1000 - 700 = 300. reevaluate() starts a replacement clip at this
    // position.
    return source_->position() - (ahead_.size() - next_);
}

isong_source::isong_source(boost::intrusive_ptr<const isong> song)
    : song_(std::move(song)), missing_reported_(song_->instructions().size()) {
    variables_.max_load_factor(1.0f);
}

isong_source::~isong_source() = default;

void isong_source::set_variable(const qstring& name, std::int32_t value) {
    variables_[name] = value;
    // Acted on by the next read(), so several changes between two reads cost one reevaluation.
    changed_ = true;
}

void isong_source::set_parameter(const qstring& name, const qstring& value) {
    if (name != variant_parameter())
        return;
    variant_ = value;
    changed_ = true;
}

qstring isong_source::expand_clip_name(const qstring& name) const {
    if (name.str().find('%') == std::string::npos)
        return name;
    // The loader admits only formats that take the one argument.
    return to_qstring(format_string(name.str(), variant_.str()));
}

bool isong_source::holds(const isong_condition& condition) const {
    switch (condition.kind) {
        case isong_condition::constant:
            return condition.value != 0;
        case isong_condition::variable: {
            const auto found = variables_.find(condition.name);
            return found != variables_.end() && found->second != 0;
        }
        default:
            return condition.name == variant_;
    }
}

void isong_source::start_channel(const qstring& clip_name, std::int32_t instruction,
                                 std::uint64_t start, bool fade_in) {
    // A channel that is fading out still counts against the limit. The flag falls when a play
    // finds room again, so each run of refused plays is logged once.
    if (channels_.size() >= max_channels) {
        if (!channel_limit_logged_)
            log_message(4, "Too many isong channels, play skipped: %s:%s", song_->directory_name(),
                        clip_name);
        channel_limit_logged_ = true;
        return;
    }
    channel_limit_logged_ = false;
    const auto found = song_->clips().find(clip_name);
    if (found == song_->clips().end() || !found->second) {
        // One flag per instruction: a play inside a loop reports its missing clip once, not on
        // every round.
        if (!missing_reported_[instruction])
            log_message(4, "Audio clip not found: %s:%s", song_->directory_name(), clip_name);
        missing_reported_[instruction] = true;
        return;
    }
    isong_channel channel;
    try {
        std::unique_ptr<source> clip_source = found->second->make_source();
        if (start != 0)
            clip_source->seek(start);
        channel.clip = isong_clip_reader(std::move(clip_source));
    } catch (const error& e) {
        log_exception(e, 4);
        return;
    }
    channel.instruction = instruction;
    channel.clip_name = clip_name;
    channel.gain_step = fade_in ? 1 : 0;
    channel.gain = fade_in ? 0 : unity;
    channels_.push_back(std::move(channel));
}

void isong_source::reevaluate() {
    const isong_program& program = song_->instructions();
    // start_channel appends: only the channels there before are visited, by index, since the
    // vector may move.
    const std::size_t existing = channels_.size();
    for (std::size_t i = 0; i < existing; ++i) {
        const isong_instruction& play = program[channels_[i].instruction];
        if (!holds(play.condition)) {
            std::int32_t& step = channels_[i].gain_step;
            // Each further reevaluation doubles the step of a channel already fading out: -1, -2,
            // -4. Steps are negative here, so max() is what stops them at fastest_fade_step.
            step = step < 0 ? std::max(step * 2, fastest_fade_step) : -1;
            continue;
        }
        const qstring name = expand_clip_name(play.name);
        if (name == channels_[i].clip_name)
            continue;
        std::int32_t& step = channels_[i].gain_step;
        if (step < 0) {
            step = std::max(step * 2, fastest_fade_step);
            continue;
        }
        // The old channel fades out while a second one fades in from the same position, both by 1
        // a sample. start_channel may move the vector, so step must not be used after the call.
        step = -1;
        start_channel(name, channels_[i].instruction, channels_[i].clip.position(), true);
    }
    // The plays that start leave the list, the others keep their order; compacted in one pass,
    // since a long list erased entry by entry costs its square.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < pending_plays_.size(); ++i) {
        const isong_pending_play pending = pending_plays_[i];
        const isong_instruction& play = program[pending.instruction];
        if (!holds(play.condition)) {
            pending_plays_[kept++] = pending;
            continue;
        }
        // A seek of this source moves its position back; the play then starts at its beginning.
        const std::uint64_t reached = static_cast<std::uint64_t>(pending.reached_at);
        // The play starts where it would be by now: reached at sample 4800 and let in at 9600, it
        // begins 4800 samples into its clip.
        start_channel(expand_clip_name(play.name), pending.instruction,
                      position_ > reached ? position_ - reached : 0, true);
    }
    pending_plays_.resize(kept);
    changed_ = false;
}

void isong_source::run(std::int32_t index) {
    const isong_instruction& instruction = song_->instructions()[index];
    switch (instruction.kind) {
        case isong_instruction::wait:
            // The loader admits no negative count, and twice the largest one still fits 64
            // unsigned bits.
            wait_remaining_ = 2 * static_cast<std::uint64_t>(instruction.count);
            break;
        case isong_instruction::jump:
            if (holds(instruction.condition)) {
                // The loader refuses jumps to markers that do not exist.
                const auto found = song_->markers().find(instruction.name);
                if (found != song_->markers().end())
                    program_counter_ = found->second;
            }
            break;
        case isong_instruction::play:
            if (holds(instruction.condition))
                start_channel(expand_clip_name(instruction.name), index, 0, false);
            else
                pending_plays_.push_back({index, static_cast<std::int64_t>(position_)});
            break;
        case isong_instruction::event:
            if (holds(instruction.condition))
                events_.push_back(instruction.name);
            break;
        default:
            break;
    }
}

std::uint64_t isong_source::read(std::int16_t* out, std::uint64_t count) {
    if (changed_)
        reevaluate();
    if (mix_buffer_.size() < count)
        mix_buffer_.resize(count);
    std::fill_n(out, count, 0);

    const std::int32_t size = static_cast<std::int32_t>(song_->instructions().size());
    // Besides one pass through the song, a read may run a few instructions per sample asked: a
    // loop that waits a frame between thousands of instructions could never keep up with the
    // device, which waits for the read with the streams locked.
    const std::uint64_t allowance =
        static_cast<std::uint64_t>(size) + max_instructions_per_sample * count;
    std::uint64_t instructions_run = 0;
    std::uint64_t remaining = count;
    std::uint64_t produced = 0;
    for (;;) {
        if (program_counter_ >= size && channels_.empty())
            return produced;
        while (wait_remaining_ == 0 && program_counter_ < size) {
            // More instructions in a row than the song holds, with no output between, mean a loop:
            // ":a: jump a;" is stopped before its second jump. Short waits reset that count but
            // not instructions_run. Stopping moves the counter to the end, and open channels play
            // out.
            if (++instructions_without_output_ > static_cast<std::uint64_t>(size) ||
                ++instructions_run > allowance) {
                log_message(4, "isong program runs without waiting: %s", song_->directory_name());
                program_counter_ = size;
                break;
            }
            // The counter moves on before the instruction runs, so that a jump can overwrite it.
            run(program_counter_++);
        }

        std::uint64_t chunk;
        if (wait_remaining_ == 0) {
            // The program has run out: the channels play on to their ends.
            if (remaining == 0)
                return produced;
            chunk = remaining;
        } else if (program_counter_ < size && wait_remaining_ < remaining) {
            // The chunk ends where the wait does, so the next instructions run at that exact
            // sample: with 1024 asked and 600 left to wait, 600 are mixed first and 424 remain.
            // Plays still pending lapse with the wait.
            chunk = wait_remaining_;
            wait_remaining_ = 0;
            pending_plays_.clear();
        } else if (remaining == 0) {
            // Without this way out, a wait still running would loop for ever on chunks of zero.
            return produced;
        } else if (remaining >= wait_remaining_) {
            // Either the wait ends exactly with the request, or no instruction follows it and the
            // channels fill the rest.
            chunk = remaining;
            wait_remaining_ = 0;
            pending_plays_.clear();
        } else {
            chunk = remaining;
            wait_remaining_ -= remaining;
        }
        remaining -= chunk;
        mix(out + produced, chunk);
        produced += chunk;
        position_ += chunk;
        instructions_without_output_ = 0;
    }
}

void isong_source::mix(std::int16_t* out, std::uint64_t count) {
    // Re-read after every removal: the channel that moves into a removed one's place is next.
    for (std::size_t i = 0; i < channels_.size();) {
        isong_channel& channel = channels_[i];
        std::uint64_t got = 0;
        try {
            got = channel.clip.read(mix_buffer_.data(), count);
        } catch (const error& e) {
            log_exception(e, 4);
        }
        // An engine error leaves got at zero, so the channel goes as if its clip had ended. False
        // from add_channel means its fade is over.
        if (got == 0 || !add_channel(channel, out, got)) {
            channels_.erase(channels_.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        ++i;
    }
}

bool isong_source::add_channel(isong_channel& channel, std::int16_t* out, std::uint64_t got) const {
    const std::int16_t* m = mix_buffer_.data();
    const std::int64_t g = channel.gain;
    const std::int64_t s = channel.gain_step;
    // Ramps are worked out in 64 bits: a large step times the sample index passes 32.
    auto add_ramp = [&](std::uint64_t k) {
        for (std::uint64_t i = 0; i < k; ++i) {
            const std::int64_t gain = g + static_cast<std::int64_t>(i) * s;
            out[i] = saturated(out[i] + ((m[i] * gain) >> 16));
        }
    };
    auto add_full = [&](std::uint64_t from) {
        for (std::uint64_t i = from; i < got; ++i)
            out[i] = saturated(out[i] + m[i]);
    };

    if (s == 0) {
        add_full(0);
        return true;
    }
    if (s > 0) {
        // k is the number of samples until full gain: from 65000 with step 1 it is 536, and the
        // rest of the chunk is added unscaled. Later chunks find g at unity and k at 0, though the
        // step stays 1.
        const std::uint64_t k =
            g >= unity ? 0 : std::min(ceil_div(static_cast<std::uint64_t>(unity - g), s), got);
        add_ramp(k);
        channel.gain =
            static_cast<std::int32_t>(std::min(g + static_cast<std::int64_t>(k) * s, unity));
        add_full(k);
        return true;
    }
    // k is the number of samples until the gain is used up: from 10 with step -4 it is 3, scaled
    // by 10, 6 and 2, which leaves -2. That is stored as 0, so the next chunk gets k = 0 and gain
    // 0, and the channel is removed.
    const std::uint64_t k =
        std::min(ceil_div(static_cast<std::uint64_t>(std::max<std::int64_t>(g, 0)),
                          static_cast<std::uint64_t>(-s)),
                 got);
    add_ramp(k);
    const std::int64_t gain = g + static_cast<std::int64_t>(k) * s;
    if (gain == 0)
        return false;
    // Below zero the channel stays silent for one more chunk, which it reads but does not add.
    channel.gain = static_cast<std::int32_t>(std::max<std::int64_t>(gain, 0));
    return true;
}

}  // namespace tarvine::audio
