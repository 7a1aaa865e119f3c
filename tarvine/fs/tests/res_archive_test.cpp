/*
 * Exercises res_archive on archives that the writer functions build in memory, opened through a
 * string buffer or from a temporary file. Intact archives must give back names, sizes and
 * contents. Damaged ones are made by changing bytes at positions worked out from the layout, and
 * the tests tell three outcomes apart: an archive that stays closed, a data_error while opening,
 * and a data_error when one entry is read. The allocation test also resets and reads the global
 * counters of the allocation tracker, so they have to be set anew for each case.
 */
#include "tarvine/fs/res_archive.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <boost/exception/get_error_info.hpp>
#include <cstdlib>
#include <new>
#include <random>
#include <sstream>
#include <thread>

#include "tarvine/core/error.hpp"
#include "tarvine/fs/res_archive_writer.hpp"
#include "tarvine/libs/lzma.hpp"
#include "tarvine/libs/zstd.hpp"
#include "tarvine/testing/allocation_tracker_operators.hpp"
#include "tarvine/testing/expect_error.hpp"
#include "tarvine/testing/log_capture.hpp"
#include "tarvine/testing/random_bytes.hpp"
#include "tarvine/testing/temp_dir.hpp"

namespace tarvine::fs {
namespace {

using tarvine::testing::expect_error;
using tarvine::testing::info_or;
using tarvine::testing::random_bytes;
using tarvine::testing::slurp;
using tarvine::testing::spill;
using tarvine::testing::temp_dir;
using tarvine::testing::allocations::largest_request;
using tarvine::testing::allocations::tracking;

// The string buffer holds its own copy, so the argument may be a temporary. An archive opened this
// way has no file name.
std::unique_ptr<res_archive> open_bytes(const std::string& bytes) {
    return std::make_unique<res_archive>(std::make_unique<std::stringbuf>(bytes, std::ios::in));
}

// Built once and shared, so references into it stay valid for the whole run. The contents cover
// line ends that must survive, random bytes that hardly compress, text that compresses well, an
// empty file and a single byte. The map orders by byte value, which puts "Zed" before "a.txt".
const std::map<std::string, std::string>& sample_files() {
    static const std::map<std::string, std::string> files = [] {
        std::map<std::string, std::string> f;
        f["a.txt"] = "hello\r\nworld\n";
        f["dir/b.bin"] = random_bytes(3000, 1);
        std::string text;
        for (int i = 0; text.size() < 20000; ++i)
            text += "line " + std::to_string(i) + "\n";
        f["dir/sub/c.txt"] = text;
        f["empty"] = "";
        f["Zed"] = "Z";
        return f;
    }();
    return files;
}

// The position of an entry's stored bytes in an archive made by pack_res_archive: they follow
// the header in name order.
uint64_t stored_position(res_archive& archive, const std::string& name, int32_t version) {
    // The data starts after the 16-byte signature, or 4 bytes later when the version is not
    // negative. With the sample files stored uncompressed in version 1, "Zed" takes 1 byte and
    // "a.txt" 13, so "dir/b.bin" starts at 20 + 1 + 13 = 34.
    uint64_t pos = version < 0 ? 16 : 20;
    for (const std::string& other : archive.list_prefix("")) {
        if (other == name)
            return pos;
        // The stored size, not the full one, keeps the sum right for compressed entries too.
        pos += archive.file_size(other)->stored_size;
    }
    // Marks the test as failed but lets it run on, so a value still has to be returned.
    ADD_FAILURE() << name << " not found";
    return 0;
}

struct format {
    int32_t version;
    uint32_t method;
};

// Version -1 appears with method 0 alone because packing it with xz is refused, as the last line
// of the test checks.
TEST(ResArchiveTest, RoundTripForEveryVersionAndMethod) {
    const format formats[] = {{-1, 0}, {0, 0}, {0, 1}, {0, 2}, {1, 0},
                              {1, 1},  {1, 2}, {2, 0}, {2, 1}, {2, 2}};
    for (const format& f : formats) {
        SCOPED_TRACE("version " + std::to_string(f.version) + " method " +
                     std::to_string(f.method));
        const std::string bytes = pack_res_archive(sample_files(), f.method, f.version);
        EXPECT_EQ(bytes.substr(0, 16),
                  f.version < 0 ? res_archive_old_signature : res_archive_signature);
        auto archive = open_bytes(bytes);
        ASSERT_TRUE(archive->is_open());
        name_list names;
        for (const auto& [name, data] : sample_files()) {
            names.push_back(name);
            EXPECT_EQ(archive->read_string(name), data) << name;
            const auto info = archive->file_size(name);
            ASSERT_TRUE(info);
            EXPECT_EQ(info->size, data.size());
            // With compression the stored size depends on the library, so it is checked for stored
            // entries only.
            if (f.method == res_method_stored) {
                EXPECT_EQ(info->stored_size, data.size());
            }
        }
        EXPECT_EQ(archive->list_prefix(""), names);
        EXPECT_EQ(archive->list_prefix("dir/"), (name_list{"dir/b.bin", "dir/sub/c.txt"}));
        // list drops the "dir/" prefix but still descends, hence "sub/c.txt"; a directory is not
        // itself an entry, so exists("dir") is false.
        EXPECT_EQ(archive->list("dir"), (name_list{"b.bin", "sub/c.txt"}));
        EXPECT_FALSE(archive->exists("dir"));
        EXPECT_THROW(archive->read_string("missing"), tarvine::file_not_found);

        // Digests are compared from version 1 on: one changed stored byte fails that entry only.
        std::string damaged = bytes;
        // Flipping one bit is sure to change the byte. In the stored version 1 archive this is
        // position 34 + 7 = 41, inside dir/b.bin, so the directory and the other entries stay
        // intact.
        damaged[stored_position(*archive, "dir/b.bin", f.version) + 7] ^= 0x20;
        auto broken = open_bytes(damaged);
        std::string out = "kept";
        // Below version 1 a stored entry passes the changed byte on without an error. What a
        // decompressor makes of it is left open, so old compressed archives get no expectation
        // here.
        if (f.version >= 1) {
            expect_error<tarvine::data_error>([&] { broken->read("dir/b.bin", out); },
                                              "Invalid sha512 checksum on file dir/b.bin");
            // A failed read must leave the caller's string as it was.
            EXPECT_EQ(out, "kept");
        } else if (f.method == res_method_stored) {
            EXPECT_NE(broken->read_string("dir/b.bin"), sample_files().at("dir/b.bin"));
        }
        EXPECT_EQ(broken->read_string("dir/sub/c.txt"), sample_files().at("dir/sub/c.txt"));
        EXPECT_EQ(broken->read_string("a.txt"), sample_files().at("a.txt"));
    }
    EXPECT_THROW(pack_res_archive(sample_files(), res_method_xz, -1), tarvine::error);
}

// Refused names are those that are empty, begin or end with a slash, or have an empty, "." or ".."
// component. encode_res_archive takes records as given, which lets the next test use the name
// "monsters/".
TEST(ResArchiveTest, PackingIsReproducibleAndChecksNames) {
    EXPECT_EQ(pack_res_archive(sample_files(), res_method_zstd),
              pack_res_archive(sample_files(), res_method_zstd));
    for (const std::string bad : {"", "/a", "a/", "a//b", "./a", "a/../b", "..", "a/."})
        EXPECT_THROW(pack_res_archive({{bad, "x"}}, res_method_stored), tarvine::error) << bad;
}

// Each record gives the name, the stored bytes, the size declared in the directory and the method,
// so size and data can be made to disagree.
TEST(ResArchiveTest, OddDirectoriesReadAsTheFormatSays) {
    // The declared size 0 decides: the entry exists but reads as empty despite its nine stored
    // bytes.
    res_archive_record empty_size{"monsters/zero", "not empty", 0, res_method_stored, {}};
    // A method number outside the three used elsewhere reads like stored data.
    res_archive_record method7{"monsters/Seven", "as is", 5, 7, {}};
    res_archive_record first{"monsters/", "first", 5, res_method_stored, {}};
    res_archive_record second{"monsters/", "second", 6, res_method_stored, {}};
    res_archive_record longer{"monsters/big", "abcdef", 3, res_method_stored, {}};
    // Shares the letters of the prefix but not its slash, so the listing of "monsters/" must leave
    // it out.
    res_archive_record outside{"monstersx", "x", 1, res_method_stored, {}};
    // A non-zero base offset moves every stored position and the directory with it.
    const std::string bytes =
        encode_res_archive({empty_size, method7, first, second, longer, outside}, 1, 12345);
    auto archive = open_bytes(bytes);
    ASSERT_TRUE(archive->is_open());
    EXPECT_EQ(archive->read_string("monsters/zero"), "");
    EXPECT_TRUE(archive->exists("monsters/zero"));
    EXPECT_EQ(archive->read_string("monsters/Seven"), "as is");
    EXPECT_EQ(archive->read_string("monsters/"), "second");     // the last of a repeated name wins
    EXPECT_EQ(archive->read_string("monsters/big"), "abcdef");  // stored: the stored bytes
    // The repeated name is listed once, and "Seven" comes before "big" because capitals sort first
    // by byte value.
    EXPECT_EQ(archive->list_prefix("monsters/"),
              (name_list{"monsters/", "monsters/Seven", "monsters/big", "monsters/zero"}));

    // After close, lookups answer as for an archive without entries, and a read throws
    // file_not_found as for a missing name.
    archive->close();
    EXPECT_FALSE(archive->is_open());
    EXPECT_FALSE(archive->exists("monsters/big"));
    EXPECT_FALSE(archive->file_size("monsters/big"));
    EXPECT_THROW(archive->read_string("monsters/big"), tarvine::file_not_found);
}

TEST(ResArchiveTest, FilesThatAreNoArchivesStayClosed) {
    {
        log_capture log;
        // The explicit length 16 takes the text without its terminator, so it fills the signature
        // exactly and differs in the last byte: X is the 58 that ends the logged hex digits.
        auto archive = open_bytes(std::string("tarvine archiveX", 16) + std::string(20, '\0'));
        EXPECT_FALSE(archive->is_open());
        EXPECT_EQ(log.texts(),
                  (std::vector<std::string>{"Opening res_archive", "Not a valid archive.",
                                            "First 16 bytes: 74617276696e65206172636869766558"}));
    }
    {
        log_capture log;
        auto archive = open_bytes("quorvell");  // shorter than a signature: closed, no message
        EXPECT_FALSE(archive->is_open());
        EXPECT_EQ(log.texts(), (std::vector<std::string>{"Opening res_archive"}));
    }
    {
        // A file that cannot be opened gives its own message and not "Opening res_archive", and
        // the constructor does not throw.
        temp_dir dir;
        log_capture log;
        res_archive archive((dir / "missing.res").string());
        EXPECT_FALSE(archive.is_open());
        EXPECT_EQ(log.texts(), (std::vector<std::string>{"res_archive: Unable to open file '" +
                                                         (dir / "missing.res").string() + "'"}));
    }
}

TEST(ResArchiveTest, OpensFromAFile) {
    temp_dir dir;
    spill(dir / "data.res", pack_res_archive(sample_files(), res_method_xz));
    res_archive archive((dir / "data.res").string());
    ASSERT_TRUE(archive.is_open());
    EXPECT_EQ(archive.read_string("dir/sub/c.txt"), sample_files().at("dir/sub/c.txt"));
}

// Writes the lowest byte first: 1000, or 0x3e8, becomes e8 03 00 00. The four bytes must already
// exist, as the string is not extended.
void put_u32_at(std::string& bytes, std::size_t pos, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[pos + i] = static_cast<char>(value >> (8 * i));
}

// Reverses put_u32_at. Without the cast to unsigned char, a byte such as 0xff could be
// sign-extended and set all higher bits.
uint32_t u32_at(const std::string& bytes, std::size_t pos) {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= uint32_t(static_cast<unsigned char>(bytes[pos + i])) << (8 * i);
    return value;
}

// A version-1 archive of one entry named "f", and the positions of its directory fields.
struct one_entry_archive {
    // Must be declared before directory, whose initialiser reads the finished bytes.
    std::string bytes;
    std::size_t directory;  // the entry count
    std::size_t name_length() const { return directory + 4; }
    // Count (4), name length (4) and the one-byte name come first, which makes 9. This and the
    // next position hold only while the name is one byte long.
    std::size_t offset() const { return directory + 9; }
    std::size_t stored_size() const { return directory + 13; }
    // The last 8 bytes; their first four hold the directory's position, which the constructor
    // reads back.
    std::size_t trailer() const { return bytes.size() - 8; }
    // Changes a copy, so many damaged variants can come from one intact archive.
    std::string with(std::size_t pos, uint32_t value) const {
        std::string changed = bytes;
        put_u32_at(changed, pos, value);
        return changed;
    }

    explicit one_entry_archive(const res_archive_record& record, int32_t version = 1)
        : bytes(encode_res_archive({record}, version)),
          directory(u32_at(bytes, bytes.size() - 8)) {}
};

std::string frame_with_huge_declared_size() {
    // A real zstd frame of 16 MiB of zeros declares its size and is a few hundred bytes.
    return zstd_compress(std::string(16 << 20, '\0'));
}

// A zstd frame that declares 4 GiB of content and holds one byte.
std::string frame_declaring_4_gib() {
    // The length 14 is needed because the data contains zero bytes, at which a plain C string
    // would end. The declared size, 0xffffffff, is one byte less than 4 GiB.
    return std::string(
        "\x28\xb5\x2f\xfd"  // magic
        "\x80\x00"          // 4-byte content size; a 1 KiB window
        "\xff\xff\xff\xff"  // content size
        "\x09\x00\x00x",    // last block, raw, 1 byte
        14);
}

struct damage {
    const char* label;
    std::string bytes;
    // True if the constructor must throw, false if opening succeeds and the read must throw.
    bool fails_at_open;
};

// Sizes taken from a damaged file must not drive allocations: every case has to end in data_error
// with no single request reaching 1 MiB.
TEST(ResArchiveTest, DamagedArchivesFailCleanlyWithoutLargeAllocations) {
    const one_entry_archive a({"f", "payload", 7, res_method_stored, {}});
    const std::string xz_bomb = lzma_compress(std::string(16 << 20, '\0'));
    const std::string zstd_bomb = frame_with_huge_declared_size();
    // Damage to the directory or trailer must show at opening, since the directory is read then.
    // Damage within an entry shows only when it is read: the bombs declare 100 bytes but expand to
    // 16 MiB, and "short" gives 5 bytes where 1000 are declared.
    const damage cases[] = {
        // The entry's digest cut short, the trailer kept.
        {"truncated directory", a.bytes.substr(0, a.trailer() - 30) + a.bytes.substr(a.trailer()),
         true},
        {"huge count", a.with(a.directory, 0x7fffffff), true},
        {"negative count", a.with(a.directory, 0xffffffff), true},
        {"huge name length", a.with(a.name_length(), 0x7ffffff0), true},
        {"offset past the end", a.with(a.offset(), 0xfffffff0), true},
        {"stored size past the end", a.with(a.stored_size(), 0xffffffff), true},
        {"directory offset past the end", a.with(a.trailer(), 0x7fff0000), true},
        {"no room for a trailer",
         std::string(res_archive_signature) + std::string("\1\0\0\0\0\0", 6), true},
        {"xz bomb", one_entry_archive({"f", xz_bomb, 100, res_method_xz, {}}).bytes, false},
        {"zstd bomb", one_entry_archive({"f", zstd_bomb, 100, res_method_zstd, {}}).bytes, false},
        // 72 bytes whose directory and frame both claim 4 GiB.
        {"zstd bomb declared in the directory too",
         one_entry_archive({"f", frame_declaring_4_gib(), 0xFFFFFFFF, res_method_zstd, {}}).bytes,
         false},
        {"zstd bomb without digest",
         one_entry_archive({"f", zstd_bomb, 100, res_method_zstd, {}}, 0).bytes, false},
        {"decompresses short",
         one_entry_archive({"f", zstd_compress("short"), 1000, res_method_zstd, {}}).bytes, false},
    };
    for (const damage& c : cases) {
        SCOPED_TRACE(c.label);
        // Reset for each case and switched on only now, so the 16 MiB strings used to build the
        // cases are not counted.
        largest_request = 0;
        tracking = true;
        try {
            auto archive = open_bytes(c.bytes);
            EXPECT_FALSE(c.fails_at_open) << "opened";
            std::string out;
            // EXPECT_THROW catches the error of the read itself, so the handler below sees only
            // errors from opening.
            EXPECT_THROW(archive->read("f", out), tarvine::data_error);
        } catch (const tarvine::data_error& e) {
            EXPECT_TRUE(c.fails_at_open) << info_or<tarvine::error_description>(e, "");
        }
        tracking = false;
        EXPECT_GT(largest_request, 0u);  // the tracker saw the archive's own allocations
        // The limit is 1 MiB for the largest single request, not the total; one buffer for an
        // expanded bomb would be 16 times that.
        EXPECT_LT(largest_request, std::size_t(1) << 20);
    }
}

TEST(ResArchiveTest, DamagedDirectoryNamesTheFile) {
    temp_dir dir;
    const one_entry_archive a({"f", "x", 1, res_method_stored, {}});
    // The directory holds one entry but now claims 1000, so opening fails on the count.
    spill(dir / "bad.res", a.with(a.directory, 1000));
    try {
        res_archive archive((dir / "bad.res").string());
        ADD_FAILURE() << "opened";
    } catch (const tarvine::data_error& e) {
        EXPECT_EQ(info_or<tarvine::error_description>(e, ""),
                  "Damaged resource archive: entry count out of range");
        const std::string* file = boost::get_error_info<tarvine::file_name_info>(e);
        // The file name is optional error information and the pointer may be null, so this check
        // must come before it is dereferenced.
        ASSERT_TRUE(file);
        EXPECT_EQ(*file, (dir / "bad.res").string());
    }
}

// An entry whose size in the directory is not what its data decompresses to names the entry and
// the archive, so that the player can tell which file of the data is damaged.
TEST(ResArchiveTest, AnEntryOfTheWrongSizeIsNamed) {
    temp_dir dir;
    // The data decompresses to the 5 bytes of "short": a declared 1000 makes it smaller than
    // expected, a declared 2 larger.
    for (const auto& [size, what] : {std::pair{1000u, "smaller"}, std::pair{2u, "larger"}}) {
        SCOPED_TRACE(what);
        spill(dir / "sized.res",
              encode_res_archive(
                  {{"music/tunnels.it", zstd_compress("short"), size, res_method_zstd, {}}}, 1));
        // Outside the try block because a wrong size must not prevent opening; it is found only by
        // the read.
        res_archive archive((dir / "sized.res").string());
        try {
            std::string out;
            archive.read("music/tunnels.it", out);
            ADD_FAILURE() << "read";
        } catch (const tarvine::data_error& e) {
            EXPECT_EQ(info_or<tarvine::error_description>(e, ""),
                      std::string("Damaged resource archive: entry music/tunnels.it: Decompressed "
                                  "data is ") +
                          what + " than expected");
            const std::string* file = boost::get_error_info<tarvine::file_name_info>(e);
            ASSERT_TRUE(file);
            EXPECT_EQ(*file, (dir / "sized.res").string());
        }
    }
}

// The stored bytes are read into a buffer that is not cleared first: what the file no longer
// holds must fail the read, not pass on as zeros or as an earlier entry's bytes.
TEST(ResArchiveTest, FileShortenedAfterOpeningGivesAShortReadError) {
    for (const uint32_t method : {res_method_stored, res_method_xz, res_method_zstd}) {
        SCOPED_TRACE("method " + std::to_string(method));
        temp_dir dir;
        spill(dir / "data.res", pack_res_archive(sample_files(), method));
        res_archive archive((dir / "data.res").string());
        ASSERT_TRUE(archive.is_open());
        EXPECT_EQ(archive.read_string("dir/b.bin"), sample_files().at("dir/b.bin"));
        // Passing 1 is enough here, as the helper only distinguishes negative versions from the
        // rest.
        const uint64_t c_at = stored_position(archive, "dir/sub/c.txt", 1);
        // Leaves 10 bytes of the entry and cuts off all that follows, the directory included.
        // Lookups still work because the open archive already holds the directory.
        std::filesystem::resize_file(dir / "data.res", c_at + 10);
        std::string out = "kept";
        expect_error<tarvine::data_error>([&] { archive.read("dir/sub/c.txt", out); },
                                          "Damaged resource archive: short read of dir/sub/c.txt");
        EXPECT_EQ(out, "kept");
        // This entry lies before the cut, so it must still read correctly: the short read may not
        // leave the archive unusable.
        EXPECT_EQ(archive.read_string("dir/b.bin"), sample_files().at("dir/b.bin"));
    }
}

}  // namespace
}  // namespace tarvine::fs
