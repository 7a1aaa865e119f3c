/*
 * Checks how a compound archive combines its members, using real archive files and directories in
 * a scratch directory. Lookups go through the members in order and the first that holds the name
 * answers, so most tests give two members the same name with different contents. Other tests cover
 * archive files that cannot be added, whose reasons are both recorded and logged, and the merging
 * of listings. Writes go to the first directory member and are queued there, so the disk is
 * examined only after a flush.
 */
#include "tarvine/fs/compound_archive.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "tarvine/core/error.hpp"
#include "tarvine/fs/res_archive_writer.hpp"
#include "tarvine/testing/bounded_child.hpp"
#include "tarvine/testing/log_capture.hpp"
#include "tarvine/testing/temp_dir.hpp"
#include "tarvine/testing/unwritten_pipe.hpp"

namespace tarvine::fs {
namespace {

using tarvine::testing::slurp;
using tarvine::testing::spill;
using tarvine::testing::temp_dir;

using file_map = std::map<std::string, std::string>;

// A resource archive file in the scratch directory holding the files.
std::string make_res_file(const temp_dir& dir, const std::string& name, const file_map& files) {
    // Packed at the default version 1, so each entry is compressed with zstd and also carries a
    // digest that is checked on reading.
    spill(dir / name, pack_res_archive(files, res_method_zstd));
    return (dir / name).string();
}

std::vector<std::string> texts_at_least(const log_capture& log, int level) {
    std::vector<std::string> texts;
    for (const auto& line : log.lines())
        if (line.level >= level)
            texts.push_back(line.text);
    return texts;
}

TEST(CompoundArchiveTest, FirstMemberThatHoldsAFileAnswers) {
    temp_dir dir;
    compound_archive compound;
    // The order of these two calls is what the test is about: the member added first wins for
    // "both.txt", while names it lacks are found in the second.
    ASSERT_TRUE(compound.add_res_archive(
        make_res_file(dir, "res00p", {{"both.txt", "patched"}, {"a_only.txt", "a"}})));
    ASSERT_TRUE(compound.add_res_archive(
        make_res_file(dir, "res00", {{"both.txt", "original text"}, {"b_only.txt", "b"}})));

    EXPECT_EQ("patched", compound.read_string("both.txt"));
    EXPECT_EQ("b", compound.read_string("b_only.txt"));
    EXPECT_EQ("a", compound.read_string("a_only.txt"));
    EXPECT_TRUE(compound.exists("b_only.txt"));
    ASSERT_TRUE(compound.file_size("both.txt"));
    // "patched" has 7 bytes and "original text" 13, so the size tells which member answered.
    EXPECT_EQ(7u, compound.file_size("both.txt")->size);
    ASSERT_TRUE(compound.file_size("b_only.txt"));
    EXPECT_EQ(1u, compound.file_size("b_only.txt")->size);
    EXPECT_FALSE(compound.exists("missing.txt"));
    EXPECT_FALSE(compound.file_size("missing.txt"));
    EXPECT_THROW(compound.read_string("missing.txt"), tarvine::file_not_found);
    EXPECT_FALSE(compound.try_read("missing.txt"));
}

// The game's data mounted after a test's fallback of a name it also has hides the fallback.
TEST(CompoundArchiveTest, AnArchiveAddedFirstGoesBeforeEveryMember) {
    temp_dir dir;
    spill(dir / "fallback" / "both.txt", "fallback");
    spill(dir / "fallback" / "fallback_only.txt", "f");
    compound_archive compound;
    compound.add_dir_archive((dir / "fallback").string());
    // Each call puts its archive at the very front, so the second goes before the first. The order
    // becomes res00p, res00, fallback, and each of the three reads below is answered by a
    // different member.
    ASSERT_TRUE(compound.add_res_archive_first(
        make_res_file(dir, "res00", {{"both.txt", "original text"}, {"b_only.txt", "b"}})));
    ASSERT_TRUE(
        compound.add_res_archive_first(make_res_file(dir, "res00p", {{"both.txt", "patched"}})));
    // A failed add leaves the members as they were, hence three of them below, and is recorded
    // under the file name it was given.
    EXPECT_FALSE(compound.add_res_archive_first((dir / "missing").string()));

    EXPECT_EQ(compound.read_string("both.txt"), "patched");
    EXPECT_EQ(compound.read_string("b_only.txt"), "b");
    EXPECT_EQ(compound.read_string("fallback_only.txt"), "f");
    EXPECT_EQ(compound.members().size(), 3u);
    ASSERT_EQ(compound.failed_res_archives().size(), 1u);
    EXPECT_EQ(compound.failed_res_archives()[0].file, (dir / "missing").string());
}

TEST(CompoundArchiveTest, DamagedEntryInAnEarlierMemberIsRaised) {
    temp_dir dir;
    auto record = make_res_record("x.txt", "data", res_method_stored);
    record.sha512 = std::array<unsigned char, 64>{};  // a digest that cannot match
    // The encoder writes a digest given in the record as it stands and computes one only when it
    // is absent, which is how the mismatch gets into the file. Version 1 is the first that stores
    // digests.
    spill(dir / "bad", encode_res_archive({record}, 1));
    compound_archive compound;
    ASSERT_TRUE(compound.add_res_archive((dir / "bad").string()));
    ASSERT_TRUE(compound.add_res_archive(make_res_file(dir, "good", {{"x.txt", "fine"}})));
    // Only a missing file sends the lookup on to the next member. Falling through on damage as
    // well would return "fine" here and hide the broken archive.
    EXPECT_THROW(compound.read_string("x.txt"), tarvine::data_error);
}

// Each file that cannot be added is named with what is wrong with it: when the game later misses
// a file, that is the cause to show, not the name it looked for. Only regular files are read: a
// named pipe once held the start for ever, waiting for a writer. An open that waits so is let go
// by a writer after a while and fails the test by name; the table runs in a child under a
// deadline for any other hang.
TEST(CompoundArchiveTest, UnusableArchiveFilesAreNotAddedAndSayWhy) {
    temp_dir dir;
    // A valid archive whose entry count was raised past what the file can hold.
    std::string damaged = pack_res_archive({{"a", "1"}}, res_method_stored);
    std::size_t directory = 0;  // the trailer's offset; the base offset is 0
    // The trailer is the last 8 bytes: the directory's offset, then the base offset, low byte
    // first. Going from the highest byte down rebuilds the number. Here the header takes 20 bytes
    // and the stored "1" one more, so the directory is at 21.
    for (int i = 3; i >= 0; --i)
        directory = directory << 8 | static_cast<unsigned char>(damaged[damaged.size() - 8 + i]);
    // Kept intact for the cases that cut a valid archive short.
    const std::string whole = damaged;
    // The directory begins with its entry count. Low byte first, these bytes read as 2147483647,
    // the largest signed 32-bit number, in place of 1.
    damaged.replace(directory, 4, "\xff\xff\xff\x7f", 4);
    std::filesystem::create_directory(dir / "directory");
    tarvine::testing::unwritten_pipe pipe(dir / "named pipe");
    std::filesystem::create_symlink("/dev/null", dir / "device");
    // The link names itself, so following it never reaches a file and the system gives up with
    // ELOOP.
    std::filesystem::create_symlink("link loop", dir / "link loop");
    struct unusable_case {
        const char* name;
        // An empty string and no value differ here: the first makes a file of 0 bytes, the second
        // leaves the path as it was prepared above, or missing.
        std::optional<std::string> contents;  // none: no file (or the one made above)
        std::string reason;
    };
    // The cuts fall at chosen places. 18 bytes hold the signature and half of the version. The
    // hexadecimal digits are the first 16 bytes of the text, "this is no archi". The whole archive
    // has 118 bytes, so its first half ends inside the entry's digest, and the last 8 bytes there,
    // taken for a trailer, give a directory offset outside the file.
    const unusable_case cases[] = {
        {"missing", std::nullopt, "No such file or directory"},
        {"directory", std::nullopt, "a directory, not an archive"},
        {"named pipe", std::nullopt, "a named pipe, not an archive"},
        {"device", std::nullopt, "a character device, not an archive"},
        {"link loop", std::nullopt, "Too many levels of symbolic links"},
        {"empty", "", "an empty file, not an archive"},
        {"short", "quorvell", "too short for an archive (8 bytes)"},
        {"header cut", whole.substr(0, 18), "cut short inside the archive's header"},
        {"text", "this is no archive at all",
         "not an archive (it begins with 74686973206973206e6f206172636869)"},
        {"damaged", damaged, "Damaged resource archive: entry count out of range"},
        {"cut in half", whole.substr(0, whole.size() / 2),
         "Damaged resource archive: directory offset past the end of the file"},
    };
    tarvine::testing::child_bounds bounds;
    bounds.deadline = std::chrono::seconds(60);  // for a table read in a second
    TARVINE_IN_BOUNDED_CHILD(bounds, {
        for (const unusable_case& c : cases) {
            SCOPED_TRACE(c.name);
            const std::string file = (dir / c.name).string();
            if (c.contents)
                spill(dir / c.name, *c.contents);
            log_capture log;
            compound_archive compound;
            EXPECT_FALSE(compound.add_res_archive(file));
            EXPECT_TRUE(compound.members().empty());
            // The exact comparison also shows that one attempt records one failure, with the path
            // as the caller gave it.
            EXPECT_EQ(compound.failed_res_archives(),
                      (std::vector<compound_archive::failed_member>{{file, c.reason}}));
            const auto errors = texts_at_least(log, 4);
            ASSERT_FALSE(errors.empty());
            // Only the last error is compared, so lines logged before this summary do not fail the
            // test.
            EXPECT_EQ("Failed to add archive file: " + file + " (" + c.reason + ")", errors.back());
        }
    });
    // Asked after the child has ended, since a wait released by the helper's writer could
    // otherwise pass as an ordinary refusal.
    EXPECT_FALSE(pipe.waited_for_a_writer())
        << "adding the named pipe as an archive waited for something to write to it";
}

// A link to an archive is read as the archive.
TEST(CompoundArchiveTest, ALinkToAnArchiveIsAdded) {
    temp_dir dir;
    // Links are judged by what they lead to: this one reaches a regular file and is accepted,
    // while the link to /dev/null in the table above is refused as a character device.
    std::filesystem::create_symlink(make_res_file(dir, "res00", {{"a.txt", "linked"}}),
                                    dir / "link");
    compound_archive compound;
    ASSERT_TRUE(compound.add_res_archive((dir / "link").string()));
    EXPECT_EQ(compound.read_string("a.txt"), "linked");
}

TEST(CompoundArchiveTest, ListingMergesMembersInByteOrderOnceEach) {
    temp_dir dir;
    compound_archive compound;
    compound.add_res_archive(
        make_res_file(dir, "one", {{"maps/a", "1"}, {"maps/c", "1"}, {"other", "1"}}));
    compound.add_res_archive(make_res_file(dir, "two", {{"maps/b", "2"}, {"maps/c", "2"}}));
    // "maps/c" is in both members and is listed once. "maps/b" from the second member falls
    // between names of the first, so joining the two listings end to end would not give this
    // order.
    EXPECT_EQ((name_list{"maps/a", "maps/b", "maps/c"}), compound.list_prefix("maps/"));
    EXPECT_EQ((name_list{"a", "b", "c"}), compound.list("maps"));
}

TEST(CompoundArchiveTest, FirstDirectoryMemberTakesTheWrites) {
    temp_dir dir;
    spill(dir / "first/keep.txt", "kept");
    compound_archive compound;
    {
        // Without a directory member there is nowhere to write, and the compound logs the same
        // refusal as a read-only archive instead of raising.
        log_capture log;
        compound.write("w.txt", "nowhere");
        EXPECT_EQ((std::vector<std::string>{
                      "Cannot write file 'w.txt': archive not configured for writing."}),
                  texts_at_least(log, 4));
    }
    compound.add_dir_archive((dir / "first").string());
    compound.add_dir_archive((dir / "second").string());
    compound.write("w.txt", "saved");
    EXPECT_EQ("saved", compound.read_string("w.txt"));  // answered from the writer's queue

    log_capture log;
    // Only writes are passed on to the directory member. Removing and renaming are refused even
    // though "keep.txt" lies in it, and the file is still there at the end.
    compound.remove("keep.txt");
    compound.rename("keep.txt", "moved.txt");
    EXPECT_EQ((std::vector<std::string>{
                  "Cannot remove file 'keep.txt': archive not configured for writing.",
                  "Cannot rename file 'keep.txt' to 'moved.txt': archive not configured for "
                  "writing."}),
              texts_at_least(log, 4));
    // The write may still be waiting in the member's queue. Without this flush, the checks of the
    // disk below would race with the writer.
    for (const auto& member : compound.members())
        member->flush();
    EXPECT_EQ("saved", slurp(dir / "first/w.txt"));
    EXPECT_FALSE(std::filesystem::exists(dir / "second/w.txt"));
    EXPECT_EQ("kept", slurp(dir / "first/keep.txt"));
}

// With no members, reading raises as for any missing file, while the questions about existence,
// size and listing answer with nothing and do not raise.
TEST(CompoundArchiveTest, EmptyCompoundHoldsNothing) {
    compound_archive compound;
    EXPECT_THROW(compound.read_string("a"), tarvine::file_not_found);
    EXPECT_FALSE(compound.exists("a"));
    EXPECT_FALSE(compound.file_size("a"));
    EXPECT_TRUE(compound.list_prefix("").empty());
    EXPECT_TRUE(compound.list("maps").empty());
}

}  // namespace
}  // namespace tarvine::fs
