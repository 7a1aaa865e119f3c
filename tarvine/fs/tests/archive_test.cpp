/*
 * Checks what the archive interface does for its implementations beyond their own reading: text
 * conversion, listing by directory, reading without raising for a missing file, stream buffers,
 * and the refusal of changes. Most tests pack a few files in memory and open them as a resource
 * archive, which leaves those operations to the interface. Refused changes are observed through
 * captured log lines, and the contents are then read again to show that nothing changed.
 */
#include "tarvine/fs/archive.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "tarvine/core/error.hpp"
#include "tarvine/fs/dir_archive.hpp"
#include "tarvine/fs/res_archive.hpp"
#include "tarvine/fs/res_archive_writer.hpp"
#include "tarvine/testing/allocation_tracker.hpp"
#include "tarvine/testing/log_capture.hpp"
#include "tarvine/testing/temp_dir.hpp"

namespace tarvine::fs {
namespace {

// A read-only archive that keeps every default of the interface but read, exists, file_size
// and list_prefix.
std::unique_ptr<archive> read_only(const std::map<std::string, std::string>& files) {
    // Version 0 stores no digests, so these reads go without the digest check.
    return std::make_unique<res_archive>(std::make_unique<std::stringbuf>(
        pack_res_archive(files, res_method_stored, 0), std::ios::in));
}

// Keeps the texts of lines of level 3 and above, in the order they were logged, so that lower
// levels do not disturb the comparisons.
std::vector<std::string> archive_errors_of(const log_capture& log) {
    std::vector<std::string> errors;
    for (const auto& line : log.lines())
        if (line.level >= 3)
            errors.push_back(line.text);
    return errors;
}

// A data file is read into one buffer and made text where it lies: reading it as text holds its
// size once, not twice (a 400 MB file took 909 MB). A sparse file in the scratch directory, and
// the same bytes stored in a packed archive; the bytes held at the peak are counted.
TEST(ArchiveTest, ReadingAFileAsTextHoldsItOnce) {
    constexpr std::int64_t size = std::int64_t{32} << 20;
    // The bound is 33 MiB for a 32 MiB file: room for small allocations, but far below the 64 MiB
    // that a second copy would need.
    constexpr std::int64_t slack = std::int64_t{1} << 20;
    const tarvine::testing::temp_dir dir;
    std::ofstream(dir / "big.txt").close();
    // The file grows without data being written and reads as NUL bytes, the same contents the
    // packed entry gets below.
    std::filesystem::resize_file(dir / "big.txt", size);
    dir_archive directory(dir.str());
    // Built before tracking starts, because the archive's own buffer holds another 32 MiB that is
    // not part of the read.
    const auto packed = read_only({{"big.txt", std::string(size, '\0')}});
    const std::pair<const char*, archive*> sources[] = {{"directory", &directory},
                                                        {"packed", packed.get()}};
    for (const auto& [name, source] : sources) {
        // A fresh string for each source: capacity left from the first read would hide the
        // allocation of the second.
        std::string text;
        std::int64_t peak = 0;
        {
            const tarvine::testing::allocations::tracked_scope tracked;
            source->read_text("big.txt", text);
            peak = tarvine::testing::allocations::peak_bytes;
        }
        EXPECT_EQ(static_cast<std::int64_t>(text.size()), size) << name;
        EXPECT_LE(peak, size + slack)
            << name << ": reading a file of " << size << " bytes as text held " << peak;
    }
}

TEST(ArchiveTest, ListStripsTheDirectoryFromItsPrefixListing) {
    // "mapsx" shares the letters but not the slash, so it shows that the listing asks for "maps/"
    // and not for "maps".
    auto a = read_only({{"maps/a", "1"}, {"maps/b/c", "2"}, {"mapsx", "3"}, {"top", "4"}});
    EXPECT_EQ(a->list("maps"), (name_list{"a", "b/c"}));
    EXPECT_TRUE(a->list("").empty());  // asks for names beginning with a lone "/"
    EXPECT_TRUE(a->list("nothing").empty());
}

TEST(ArchiveTest, ReadOnlyDefaultsLogAndReturn) {
    auto a = read_only({{"f", "contents"}});
    log_capture log;
    a->write("f", "new");
    a->remove("f");
    a->rename("f", "g");
    a->flush();
    EXPECT_EQ(archive_errors_of(log),
              (std::vector<std::string>{
                  "Cannot write file 'f': archive not configured for writing.",
                  "Cannot remove file 'f': archive not configured for writing.",
                  "Cannot rename file 'f' to 'g': archive not configured for writing."}));
    EXPECT_EQ(a->read_string("f"), "contents");
    EXPECT_FALSE(a->exists("g"));
}

TEST(ArchiveTest, TryReadAnswersMissingFilesWithoutLogging) {
    auto a = read_only({{"f", "contents"}});
    log_capture log;
    const auto missing = a->try_read("nope");
    EXPECT_FALSE(missing);
    // Code 2 is ENOENT, no such file or directory.
    EXPECT_EQ(missing.error(), std::error_code(2, std::generic_category()));
    EXPECT_TRUE(log.texts().empty());
    const auto found = a->try_read("f");
    ASSERT_TRUE(found);
    EXPECT_EQ(found.value(), "contents");

    // Errors other than a missing file go through.
    std::string bytes = pack_res_archive({{"f", "contents"}}, res_method_stored, 1);
    // The stored bytes start at 20, after the 16-byte signature and the 4-byte version, so this
    // turns the "c" of "contents" into "b". Version 1 is needed here, since it is the first whose
    // digests are checked.
    bytes[20] ^= 1;
    res_archive damaged(std::make_unique<std::stringbuf>(bytes, std::ios::in));
    EXPECT_THROW(damaged.try_read("f"), tarvine::data_error);
}

TEST(ArchiveTest, ReadTextNormalises) {
    // In "crcrlf" the first CR stands alone and the second pairs with the LF, which makes two line
    // ends and not three. The UTF-16 text gives its length because it contains NUL bytes. C0 80 is
    // an overlong form that UTF-8 forbids: it is passed through unchanged and logged once.
    auto a = read_only({{"crlf", "a\r\nb\rc\n"},
                        {"crcrlf", "\r\r\n"},
                        {"bom", "\xEF\xBB\xBFx"},
                        {"utf16", std::string("\xFF\xFE\x41\x00\x42\x00", 6)},
                        {"overlong", "\xC0\x80"}});
    EXPECT_EQ(a->read_text("crlf"), "a\nb\nc\n");
    EXPECT_EQ(a->read_text("crcrlf"), "\n\n");
    EXPECT_EQ(a->read_text("bom"), "x");
    EXPECT_EQ(a->read_text("utf16"), "AB");
    log_capture log;
    std::string out;
    a->read_text("overlong", out);
    EXPECT_EQ(out, "\xC0\x80");
    EXPECT_EQ(archive_errors_of(log).size(), 1u);
    EXPECT_THROW(a->read_text("missing"), tarvine::file_not_found);
}

TEST(ArchiveTest, OpenStreambufServesTheFileFromMemory) {
    auto a = read_only({{"t", "x\r\ny"}});
    {
        auto buffer = a->open_streambuf("t", open_read | open_text);
        std::istream in(buffer.get());
        // The extra parentheses keep this from being parsed as the declaration of a function.
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text, "x\ny");
    }
    log_capture log;
    // A refused write still returns a usable buffer, so the caller gets the error from the log and
    // not from a null pointer.
    auto buffer = a->open_streambuf("t", open_write);
    EXPECT_EQ(archive_errors_of(log),
              (std::vector<std::string>{"Cannot open file 't' for writing: "
                                        "archive not configured for writing."}));
    EXPECT_EQ(buffer->sputc('Z'), 'Z');  // changes only the buffer
    EXPECT_EQ(a->read_string("t"), "x\r\ny");
    EXPECT_THROW(a->open_streambuf("missing", open_read), tarvine::file_not_found);
}

}  // namespace
}  // namespace tarvine::fs
