// Headers that claim huge pictures over a few bytes must fail before anything is allocated for
// the pixels. Under AddressSanitizer this test program caps every single allocation at 64 MiB,
// and an allocation above the cap ends the program with a report, so an early allocation cannot
// hide behind a later error.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tarvine/core/error.hpp"
#include "tarvine/image/image_codecs.hpp"
#include "tarvine/image/tests/codec_test_support.hpp"
#include "tarvine/image/tests/png_fixtures.hpp"
#include "tarvine/testing/expect_error.hpp"

#if defined(__SANITIZE_ADDRESS__)
#define TARVINE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TARVINE_ASAN 1
#endif
#endif

#ifdef TARVINE_ASAN
// Read by the sanitizer's start-up; ASAN_OPTIONS from the environment can still add to it.
extern "C" const char* __asan_default_options() {
    return "max_allocation_size_mb=64";
}
#endif

namespace tarvine {
namespace {

using testing::byte_builder;

TEST(AllocationCap, IsActive) {
#ifndef TARVINE_ASAN
    GTEST_SKIP() << "needs AddressSanitizer";
#else
    EXPECT_DEATH(
        {
            void* volatile p = std::malloc(std::size_t{65} << 20);
            std::free(p);
        },
        "exceeds maximum supported size");
#endif
}

TEST(AllocationCap, HugeHeadersFailCleanly) {
    struct case_ {
        const char* label;
        std::string extension;
        std::string bytes;
        const char* message;
    };
    const case_ cases[] = {
        {"bitmap of 131071 x 16383", "bitmap",
         byte_builder()
             .text(std::string("Quorvell bitmap\0", 16))
             .u32(0)
             .u32(131071)
             .u32(16383)
             .bytes,
         "Read past end of stream."},
        {"kmr of 46340 x 46340", "kmr", byte_builder().text("KMR\x10").u32(46340).u32(46340).bytes,
         "Read past end of stream."},
        {"bmp of 2^31 - 1 x 1", "bmp",
         byte_builder()
             .text("BM")
             .u32(54)
             .u32(0)
             .u32(54)
             .u32(40)
             .u32(0x7FFFFFFF)
             .u32(1)
             .u16(1)
             .u16(24)
             .zeros(24)
             .bytes,
         "Read past end of stream."},
        {"w7t of 65535 x 32767", "w7t",
         byte_builder().text(std::string("w7t\0", 4)).u32(0).u32(0).be16(65535).be16(32767).bytes,
         "Read past end of stream."},
        {"png of 100000 x 100000", "png", testing::png_header_only(100000, 100000), "Png error."},
        {"png of 20000 x 20000", "png", testing::png_header_only(20000, 20000), "Png error."},
        {"png text chunk claiming 2 GB", "png", testing::png_with_oversized_text_chunk(),
         "Png error."},
    };
    for (const case_& c : cases) {
        SCOPED_TRACE(c.label);
        testing::expect_error<data_error>([&] { decode_image(c.bytes, c.extension); }, c.message);
    }
}

}  // namespace
}  // namespace tarvine
