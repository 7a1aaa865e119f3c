#include "tarvine/fs/native_read_buffer.hpp"

#include <gtest/gtest.h>

#include <string>

#include "tarvine/testing/temp_dir.hpp"

namespace tarvine::fs {
namespace {

using tarvine::testing::spill;
using tarvine::testing::temp_dir;

// Small reads come from the buffer, large ones go straight to the caller: whichever way, the
// position seen through the stream and positioned reads must agree with the file.
TEST(NativeReadBuffer, SmallAndLargeReadsKeepTheirPlace) {
    temp_dir dir;
    std::string bytes(3 * 4096 + 100, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i % 253);
    spill(dir / "f", bytes);
    const auto buffer = native_read_buffer::open(dir / "f");
    ASSERT_TRUE(buffer);

    std::string got(5000, '\0');
    ASSERT_EQ(buffer->sgetn(got.data(), 3), 3);
    EXPECT_EQ(got.substr(0, 3), bytes.substr(0, 3));
    EXPECT_EQ(buffer->pubseekoff(0, std::ios::cur, std::ios::in), std::streampos(3));
    ASSERT_EQ(buffer->sgetn(got.data(), 5000), 5000);  // the buffered rest, then the file
    EXPECT_EQ(got, bytes.substr(3, 5000));
    EXPECT_EQ(buffer->pubseekoff(0, std::ios::cur, std::ios::in), std::streampos(5003));
    ASSERT_EQ(buffer->sgetn(got.data(), 10), 10);
    EXPECT_EQ(got.substr(0, 10), bytes.substr(5003, 10));

    ASSERT_EQ(buffer->pubseekpos(std::streampos(12000), std::ios::in), std::streampos(12000));
    EXPECT_EQ(buffer->sgetn(got.data(), 5000), std::streamsize(bytes.size() - 12000));
    EXPECT_EQ(got.substr(0, bytes.size() - 12000), bytes.substr(12000));

    // Positioned reads leave the stream where it was.
    ASSERT_EQ(buffer->pubseekpos(std::streampos(1), std::ios::in), std::streampos(1));
    EXPECT_EQ(buffer->read_at(4090, got.data(), 20), 20u);
    EXPECT_EQ(got.substr(0, 20), bytes.substr(4090, 20));
    EXPECT_EQ(buffer->read_at(bytes.size() - 5, got.data(), 20), 5u);
    EXPECT_EQ(buffer->read_at(bytes.size() + 5, got.data(), 20), 0u);
    EXPECT_EQ(buffer->sgetc(), static_cast<unsigned char>(bytes[1]));
}

}  // namespace
}  // namespace tarvine::fs
