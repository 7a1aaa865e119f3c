/*
 * Decodes Ogg Opus data held in memory through opusfile. A clip only stores the bytes; each source
 * opens its own decoder over them, so sources of one clip advance independently. opusfile counts
 * frames where the source interface counts samples, two to a frame, so its results are doubled and
 * seek targets halved. Before asking the decoder, a read checks the position kept here against the
 * length found at construction.
 */
#include "tarvine/audio/opus.hpp"

#include <opus/opusfile.h>

#include <algorithm>
#include <limits>
#include <utility>

#include "tarvine/core/error.hpp"
#include "tarvine/core/log.hpp"

namespace tarvine::audio {

opus_clip::opus_clip(std::string bytes) : bytes_(std::move(bytes)) {}

std::unique_ptr<source> opus_clip::make_source() const {
    return std::make_unique<opus_source>(boost::intrusive_ptr<const opus_clip>(this));
}

opus_source::opus_source(boost::intrusive_ptr<const opus_clip> clip) : clip_(std::move(clip)) {
    const std::string& bytes = clip_->bytes();
    int code = 0;
    // opusfile reads from this memory without copying it, so the bytes must outlive the decoder;
    // clip_ sees to that.
    decoder_ =
        op_open_memory(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), &code);
    if (!decoder_) {
        log_opus_error(code);
        BOOST_THROW_EXCEPTION(data_error("Not an opus file."));
    }
    // -1 asks for the total over all links of a chained file. A negative result is an error code
    // and is logged as one; 0 is refused too, though it logs nothing.
    const ogg_int64_t frames = op_pcm_total(decoder_, -1);
    if (frames <= 0) {
        log_opus_error(static_cast<int>(frames));
        // A constructor that throws never reaches the destructor, so the decoder has to be freed
        // here.
        op_free(std::exchange(decoder_, nullptr));
        BOOST_THROW_EXCEPTION(data_error("Cannot get number of samples."));
    }
    // A file of 48000 frames, one second, gets a length of 96000 samples.
    length_ = 2 * static_cast<std::uint64_t>(frames);
}

opus_source::~opus_source() {
    if (decoder_)
        op_free(decoder_);
}

std::uint64_t opus_source::read(std::int16_t* out, std::uint64_t count) {
    if (position_ >= length_)
        return 0;
    // Never asks past the length: at position 95000 of 96000, a request for 2048 becomes 1000. The
    // check above keeps the subtraction from wrapping.
    std::uint64_t wanted = std::min(count, length_ - position_);
    std::uint64_t total = 0;
    // One decoder call may give less than the buffer holds, so the loop goes on until the request
    // is met. 2048 samples may arrive as 960 frames (1920 samples) and then 64 frames (128).
    while (wanted > 0) {
        // The decoder counts its buffer in an int.
        const int size =
            static_cast<int>(std::min<std::uint64_t>(wanted, std::numeric_limits<int>::max()));
        const int frames = op_read_stereo(decoder_, out, size);
        // 0 means the decoder has no more data, a negative value is an error. Either ends the
        // read, but samples written by earlier rounds still count in the result.
        if (frames <= 0) {
            log_opus_error(frames);
            at_end_ = true;
            return total;
        }
        const std::uint64_t got = 2 * static_cast<std::uint64_t>(frames);
        position_ += got;
        total += got;
        out += got;
        wanted -= got;
    }
    if (position_ >= length_)
        at_end_ = true;
    return total;
}

void opus_source::seek(std::uint64_t position) {
    // The decoder is not touched here: with the position at the length, read returns 0 before
    // reaching it.
    if (position >= length_) {
        position_ = length_;
        at_end_ = true;
        return;
    }
    // Sample 96001 lies in frame 48000, and so does 96000: the halving drops the channel.
    const int result = op_pcm_seek(decoder_, static_cast<ogg_int64_t>(position / 2));
    if (result != 0)
        log_opus_error(result);
    position_ = position;
}

// Picks a fixed text for each known code and logs it at the end. Callers may pass a result
// unchecked, since 0 returns at once.
void log_opus_error(int code) noexcept {
    const char* text = nullptr;
    switch (code) {
        case 0:
            return;
        case OP_FALSE:
            text = "OP_FALSE: A request did not succeed.";
            break;
        case OP_EOF:
            text = "OP_EOF: End of file.";
            break;
        case OP_HOLE:
            text =
                "OP_HOLE: There was a hole in the page sequence numbers (e.g., a page was corrupt "
                "or missing).";
            break;
        case OP_EREAD:
            text =
                "OP_EREAD: An underlying read, seek, or tell operation failed when it should have "
                "succeeded.";
            break;
        case OP_EFAULT:
            text =
                "OP_EFAULT: A NULL pointer was passed where one was unexpected, or an internal "
                "memory allocation failed, or an internal library error was encountered.";
            break;
        case OP_EIMPL:
            text =
                "OP_EIMPL: The stream used a feature that is not implemented, such as an "
                "unsupported channel family.";
            break;
        case OP_EINVAL:
            text = "OP_EINVAL: One or more parameters to a function were invalid.";
            break;
        case OP_ENOTFORMAT:
            text =
                "OP_ENOTFORMAT: A purported Ogg Opus stream did not begin with an Ogg page, a "
                "purported header packet did not start with one of the required strings, "
                "\"OpusHead\" or \"OpusTags\", or a link in a chained file was encountered that "
                "did not contain any logical Opus streams.";
            break;
        case OP_EBADHEADER:
            text =
                "OP_EBADHEADER: A required header packet was not properly formatted, contained "
                "illegal values, or was missing altogether.";
            break;
        case OP_EVERSION:
            text = "OP_EVERSION: The ID header contained an unrecognized version number.";
            break;
        case OP_ENOTAUDIO:
            text = "OP_ENOTAUDIO.";
            break;
        case OP_EBADPACKET:
            text = "OP_EBADPACKET: An audio packet failed to decode properly.";
            break;
        case OP_EBADLINK:
            text =
                "OP_EBADLINK: We failed to find data we had seen before, or the bitstream "
                "structure was sufficiently malformed that seeking to the target destination was "
                "impossible.";
            break;
        case OP_ENOSEEK:
            text =
                "OP_ENOSEEK: An operation that requires seeking was requested on an unseekable "
                "stream.";
            break;
        case OP_EBADTIMESTAMP:
            text =
                "OP_EBADTIMESTAMP: The first or last granule position of a link failed basic "
                "validity checks.";
            break;
        default:
            // Returns directly because there is no text for such a code: the pointer is still null
            // and must not reach the call below.
            log_message(4, "Unrecognized Opus error code: %s.", code);
            return;
    }
    // The text takes the place of the format string, so a new one should contain no percent sign.
    log_message(4, text);
}

}  // namespace tarvine::audio
