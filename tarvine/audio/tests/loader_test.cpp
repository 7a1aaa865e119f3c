/*
 * Checks that audio bytes become readable sources, or fail with a clear error, for the types
 * "opus" and "module". Opus sources have a finite length and can be collected into a sample clip,
 * while module sources play on without end and can only be read block by block. The first tests
 * pin type names, log texts, reading and seeking. The later ones cut or patch good files so that
 * their headers lie, and bound the time, memory and clip length that loading them may take.
 */
#include "tarvine/audio/loader.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "tarvine/audio/opus.hpp"
#include "tarvine/audio/sample_clip.hpp"
#include "tarvine/audio/tests/fixtures.hpp"
#include "tarvine/audio/tests/hostile.hpp"
#include "tarvine/core/error.hpp"
#include "tarvine/testing/expect_error.hpp"
#include "tarvine/testing/log_capture.hpp"

namespace tarvine::audio {
namespace {

using namespace std::chrono_literals;
using tarvine::testing::expect_error;
using testing::largest_allocation;
using testing::watchdog;

// Encoded once, on first use, and shared by the tests; they take copies when they need to alter
// it.
const std::string& half_second_opus() {
    static const std::string bytes = testing::make_opus("synth 0.5 sine 440 vol 0.5");
    return bytes;
}

// Also true for an empty vector, so a check for sound needs a buffer with samples in it.
bool all_zero(const std::vector<std::int16_t>& samples) {
    return std::all_of(samples.begin(), samples.end(), [](std::int16_t v) { return v == 0; });
}

TEST(AudioLoader, TypesAreMatchedExactly) {
    const std::string module = testing::tiny_it_module();
    EXPECT_NE(load(module, "module"), nullptr);
    EXPECT_NE(load(half_second_opus(), "opus"), nullptr);
    EXPECT_NE(load_clip(half_second_opus(), "opus"), nullptr);

    // The explicit length 5 keeps the trailing zero byte; built from a plain literal, the string
    // would be "opus" and would load.
    const std::vector<std::string> types = {"Opus",   "OPUS", "opus ", "modules",
                                            "Module", "it",   "",      std::string("opus\0", 5)};
    for (const std::string& type : types) {
        SCOPED_TRACE(type);
        const std::string message = "Unrecognized audio type: '" + type + "\"";
        expect_error<data_error>([&] { load(half_second_opus(), type); }, message);
        expect_error<data_error>([&] { load_clip(half_second_opus(), type); }, message);
    }
    // load_clip takes only opus, so the module type that load accepts is refused here like an
    // unknown one.
    expect_error<data_error>([&] { load_clip(module, "module"); },
                             "Unrecognized audio type: 'module\"");
}

TEST(AudioLoader, OpusErrorsAreLoggedByName) {
    struct case_t {
        int code;
        const char* text;  // null: nothing is logged
    };
    // Besides the named codes, the cases cover the edges around them: -4 and -127 inside the gap,
    // -140 just past the end, a positive code, and the smallest int, which has no positive
    // counterpart. It is written as a subtraction because 2147483648 does not fit an int literal.
    const case_t cases[] = {
        {0, nullptr},
        {5, "Unrecognized Opus error code: 5."},
        {-1, "OP_FALSE: A request did not succeed."},
        {-2, "OP_EOF: End of file."},
        {-3,
         "OP_HOLE: There was a hole in the page sequence numbers (e.g., a page was corrupt or "
         "missing)."},
        {-4, "Unrecognized Opus error code: -4."},
        {-127, "Unrecognized Opus error code: -127."},
        {-128,
         "OP_EREAD: An underlying read, seek, or tell operation failed when it should have "
         "succeeded."},
        {-129,
         "OP_EFAULT: A NULL pointer was passed where one was unexpected, or an internal "
         "memory allocation failed, or an internal library error was encountered."},
        {-130,
         "OP_EIMPL: The stream used a feature that is not implemented, such as an "
         "unsupported channel family."},
        {-131, "OP_EINVAL: One or more parameters to a function were invalid."},
        {-132,
         "OP_ENOTFORMAT: A purported Ogg Opus stream did not begin with an Ogg page, a "
         "purported header packet did not start with one of the required strings, "
         "\"OpusHead\" or \"OpusTags\", or a link in a chained file was encountered that "
         "did not contain any logical Opus streams."},
        {-133,
         "OP_EBADHEADER: A required header packet was not properly formatted, contained "
         "illegal values, or was missing altogether."},
        {-134, "OP_EVERSION: The ID header contained an unrecognized version number."},
        {-135, "OP_ENOTAUDIO."},
        {-136, "OP_EBADPACKET: An audio packet failed to decode properly."},
        {-137,
         "OP_EBADLINK: We failed to find data we had seen before, or the bitstream "
         "structure was sufficiently malformed that seeking to the target destination was "
         "impossible."},
        {-138,
         "OP_ENOSEEK: An operation that requires seeking was requested on an unseekable "
         "stream."},
        {-139,
         "OP_EBADTIMESTAMP: The first or last granule position of a link failed basic "
         "validity checks."},
        {-140, "Unrecognized Opus error code: -140."},
        {-2147483647 - 1, "Unrecognized Opus error code: -2147483648."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // A new capture for each case, so the count below covers this one call.
        log_capture capture;
        log_opus_error(c.code);
        if (!c.text) {
            EXPECT_TRUE(capture.lines().empty());
            continue;
        }
        // ASSERT leaves the test when nothing was logged, before element 0 is read.
        ASSERT_EQ(capture.lines().size(), 1u);
        EXPECT_EQ(capture.lines()[0].level, 4);
        EXPECT_EQ(capture.lines()[0].text, c.text);
    }
}

TEST(AudioLoader, BadOpusDataFailsWhenTheSourceIsMade) {
    struct case_t {
        const char* name;
        std::string bytes;
        std::vector<std::string> logged;
        const char* error;
    };
    const case_t cases[] = {
        {"not ogg",
         "plain text, not a sound",
         {"OP_ENOTFORMAT: A purported Ogg Opus stream did not begin with an Ogg page, a purported "
          "header packet did not start with one of the required strings, \"OpusHead\" or "
          "\"OpusTags\", or a link in a chained file was encountered that did not contain any "
          "logical Opus streams."},
         "Not an opus file."},
        {"no samples", testing::make_opus("trim 0 0"), {}, "Cannot get number of samples."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const clip_ptr clip = load_clip(c.bytes, "opus");  // nothing is decoded yet
        log_capture capture;
        // load_clip accepts bad bytes and the fault shows only when a source is made, whereas load
        // reports it at once. Callers of load_clip must therefore expect make_source to throw.
        expect_error<data_error>([&] { clip->make_source(); }, c.error);
        expect_error<data_error>([&] { load(c.bytes, "opus"); }, c.error);
        auto texts = capture.texts();
        // Both calls above fail in the same way and log the same texts, so the first half stands
        // for one failure: two messages become one, none stays none.
        texts.resize(texts.size() / 2);
        EXPECT_EQ(texts, c.logged);
    }
}

TEST(AudioLoader, OpusSourceReadsToItsLengthThenNothing) {
    auto source = load(half_second_opus(), "opus");
    // Lengths and positions count single samples of both channels: 0.5 s at 48000 Hz is 24000 per
    // channel, 48000 in all.
    ASSERT_EQ(source->length(), 48000u);
    EXPECT_EQ(source->position(), 0u);

    std::vector<std::int16_t> all(48000);
    EXPECT_EQ(source->read(all.data(), 47400), 47400u);
    EXPECT_FALSE(source->at_end());
    EXPECT_FALSE(all_zero(all));
    // A short count marks the end: 48000 - 47400 leaves 600 of the 1000 asked for.
    EXPECT_EQ(source->read(all.data(), 1000), 600u);  // only 600 left
    EXPECT_TRUE(source->at_end());
    EXPECT_EQ(source->position(), 48000u);
    EXPECT_EQ(source->read(all.data(), 1000), 0u);

    // Rewinding reads again; the end flag stays.
    source->seek(0);
    EXPECT_EQ(source->position(), 0u);
    EXPECT_EQ(source->read(all.data(), 1000), 1000u);
    // After a rewind at_end no longer tells whether samples remain; the count returned by read
    // does.
    EXPECT_TRUE(source->at_end());
}

TEST(AudioLoader, SeekingAnOpusSourcePastItsEndLeavesItThere) {
    // The exact end, one past it and the largest 64-bit value all have to stop at 48000; the last
    // would wrap round if anything were added to it.
    for (const std::uint64_t target : {48000ull, 48001ull, ~0ull}) {
        auto source = load(half_second_opus(), "opus");
        source->seek(target);
        EXPECT_EQ(source->position(), 48000u);
        EXPECT_TRUE(source->at_end());
        std::int16_t out[16];
        EXPECT_EQ(source->read(out, 16), 0u);
    }
    auto source = load(half_second_opus(), "opus");
    source->seek(40000);
    std::vector<std::int16_t> out(10000);
    // 48000 - 40000 leaves 8000, so the seek landed on the exact sample.
    EXPECT_EQ(source->read(out.data(), out.size()), 8000u);
}

TEST(AudioLoader, ModuleSourceRendersForEverWithoutMovingItsPosition) {
    auto source = load(testing::tiny_it_module(), "module");
    EXPECT_EQ(source->length(), source::endless);
    std::vector<std::int16_t> out(4096);
    // ASSERT stops at the first short block instead of repeating the failure up to 100 times.
    for (int block = 0; block < 100; ++block) {  // more than one pass through the pattern
        ASSERT_EQ(source->read(out.data(), out.size()), out.size());
        ASSERT_FALSE(source->at_end());
    }
    // The buffer holds the last block by now, so the module still sounds after starting over.
    EXPECT_FALSE(all_zero(out));
    EXPECT_EQ(source->position(), 0u);
    source->seek(1000);
    EXPECT_EQ(source->read(out.data(), out.size()), out.size());
    // Only seek changes the position of a module source; the read in between leaves it at 1000.
    EXPECT_EQ(source->position(), 1000u);
}

TEST(AudioLoader, ModuleDataTheLibraryRejectsRaisesItsError) {
    // The exception type comes from the module library, so only the common base class is required.
    EXPECT_THROW(load("IMPM but nothing else of a module", "module"), std::exception);
    EXPECT_THROW(load("", "module"), std::exception);
}

TEST(AudioLoader, EndlessModuleCannotBeCollected) {
    // Collecting reads until the source ends, which a module never does, so the endless length has
    // to be refused up front.
    EXPECT_THROW(make_sample_clip(load(testing::tiny_it_module(), "module")), std::length_error);
}

// The Ogg page after the headers whose granule position is patched, with its checksum
// recomputed, so that the file claims another length.
std::string with_last_granule(std::string file, std::uint64_t granule) {
    // Walks from page to page to find the last one. A page is a 27-byte header whose byte 26 gives
    // the number of segments, then one size byte per segment, then the data: two segments of 255
    // and 10 bytes make 27 + 2 + 265 = 294. The file must consist of whole pages, since the size
    // bytes are read without a bounds check.
    std::size_t last = 0;
    for (std::size_t at = 0; at + 27 <= file.size();) {
        const std::size_t segments = static_cast<unsigned char>(file[at + 26]);
        std::size_t size = 27 + segments;
        for (std::size_t i = 0; i < segments; ++i)
            size += static_cast<unsigned char>(file[at + 27 + i]);
        last = at;
        at += size;
    }
    std::size_t size = 27 + static_cast<unsigned char>(file[last + 26]);
    for (std::size_t i = 0; i < static_cast<unsigned char>(file[last + 26]); ++i)
        size += static_cast<unsigned char>(file[last + 27 + i]);
    // The granule position is 8 bytes from offset 6, lowest byte first: 2^40 + 312 is stored as 38
    // 01 00 00 00 01 00 00 in hex.
    for (int i = 0; i < 8; ++i)
        file[last + 6 + i] = static_cast<char>(granule >> (8 * i));
    // Ogg computes the checksum with its own field set to zero, so this must come before the loop.
    // A page with a wrong checksum is dropped by readers, and the patched length would never reach
    // the loader.
    std::memset(&file[last + 22], 0, 4);
    std::uint32_t crc = 0;
    // This is the Ogg variant of CRC-32: highest bit first, starting from 0, with no final
    // inversion, so the common zlib routine would give another value. The cast to unsigned char
    // keeps bytes above 127 from being sign-extended.
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= static_cast<std::uint32_t>(static_cast<unsigned char>(file[last + i])) << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = crc & 0x80000000u ? (crc << 1) ^ 0x04c11db7u : crc << 1;
    }
    for (int i = 0; i < 4; ++i)
        file[last + 22 + i] = static_cast<char>(crc >> (8 * i));
    return file;
}

// Either a clear error or a short clip; no hang and no large allocation.
void expect_short_clip_or_error(const std::string& bytes, const std::string& type) {
    watchdog guard(10s, type + " fixture");
    // Created before load, so that allocations made while opening the file count as well.
    largest_allocation largest;
    // Any std::exception is an accepted outcome; what fails is a hang, a too long clip, a large
    // allocation or some other thrown type.
    try {
        auto source = load(bytes, type);
        if (type == "opus") {
            const clip_ptr clip = make_sample_clip(std::move(source));
            // 96000 samples are one second of stereo, twice what the intact file holds.
            EXPECT_LE(static_cast<const sample_clip&>(*clip).samples().size(), 96000u);
        } else {
            // A module cannot be collected, so 50 blocks, 102400 samples, are read instead.
            std::vector<std::int16_t> out(2048);
            for (int i = 0; i < 50; ++i)
                source->read(out.data(), out.size());
        }
    } catch (const std::exception&) {
    }
#ifdef __SANITIZE_ADDRESS__
    ASSERT_TRUE(largest.bytes().has_value());  // the sanitizer's allocator reports every size
#endif
    // Without a measured size the limit is not checked.
    if (const auto bytes_allocated = largest.bytes()) {
        // The limit is 16 MiB. A buffer sized by the patched file's claim of 2^41 two-byte samples
        // would take 4 TiB.
        EXPECT_LT(*bytes_allocated, 16u << 20);
    }
}

TEST(AudioLoader, HostileOpusFilesGiveShortClipsOrErrors) {
    const std::string& good = half_second_opus();
    // The length expected below is twice 2^40: the 312 drops out as the pre-skip that Ogg Opus
    // subtracts from the granule position, and the rest doubles for two channels.
    const std::string huge = with_last_granule(good, (1ull << 40) + 312);
    {
        auto source = load(huge, "opus");
        EXPECT_EQ(source->length(), 2ull << 40);  // the file's claim
        // The clip has to grow with the samples that read delivers; the length is only a claim and
        // must not decide how much is reserved.
        const clip_ptr clip = make_sample_clip(std::move(source));
        const auto& samples = static_cast<const sample_clip&>(*clip).samples();
        // The true last granule position also trims the padding of the final packet. The patched
        // one no longer does, so somewhat more than 48000 samples may come out.
        EXPECT_GE(samples.size(), 48000u);  // what is really there
        EXPECT_LT(samples.size(), 52000u);
    }
    expect_short_clip_or_error(huge, "opus");
    for (const std::size_t size : {good.size() / 2, std::size_t{200}, std::size_t{60}})
        expect_short_clip_or_error(good.substr(0, size), "opus");
    // The opposite lie: the last page claims that no time has passed.
    expect_short_clip_or_error(with_last_granule(good, 0), "opus");
}

TEST(AudioLoader, HostileModulesGiveShortClipsOrErrors) {
    const std::string good = testing::tiny_it_module();
    for (const std::size_t size : {good.size() - 20, std::size_t{300}, std::size_t{200}})
        expect_short_clip_or_error(good.substr(0, size), "module");
    // 65535 is the largest 16-bit count. The three counts are raised together and then one at a
    // time, so that an early error about one cannot hide how the others are handled.
    for (const testing::it_counts counts :
         {testing::it_counts{65535, 65535, 65535}, testing::it_counts{65535, 1, 1},
          testing::it_counts{1, 65535, 1}, testing::it_counts{1, 1, 65535}})
        expect_short_clip_or_error(testing::tiny_it_module(counts), "module");
}

}  // namespace
}  // namespace tarvine::audio
