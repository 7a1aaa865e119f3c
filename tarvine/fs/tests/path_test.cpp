/*
 * Checks how a path, an ordered list of read alternatives plus a list of write-also targets, is
 * parsed and printed, combined, read, written, resolved and listed. The text tests need no files;
 * the others build small trees, either below BASE through base_scratch or in a temp_dir reached
 * through from_native. Input files are put straight on disk with spill, while path writes to
 * native files pass through a queue, so flush_all has to come before slurp or an existence check
 * on the disk.
 */
#include "tarvine/fs/path.hpp"

#include <gtest/gtest.h>

#include <boost/exception/get_error_info.hpp>

#include "tarvine/core/error.hpp"
#include "tarvine/fs/native_path.hpp"
#include "tarvine/fs/res_archive_writer.hpp"
#include "tarvine/fs/tests/mount_test_files.hpp"
#include "tarvine/testing/expect_error.hpp"
#include "tarvine/testing/log_capture.hpp"
#include "tarvine/testing/temp_dir.hpp"

namespace tarvine::fs {
namespace {

using tarvine::testing::info_or;
using tarvine::testing::slurp;
using tarvine::testing::spill;
using tarvine::testing::temp_dir;
using testing::base_scratch;
using testing::full_names;
using names = std::vector<std::string>;

// Gives the signature boost recorded at the throw, which lets a test tell that path itself raised
// the error and not the node below it.
std::string function_of(const tarvine::error& e) {
    return info_or<boost::throw_function>(e, "<none>");
}

// In the text form '|' separates read alternatives, '&' begins a write-also target and %xx stands
// for one byte. Empty pieces vanish, and a name equal to the one just before it is dropped:
// "BASE/a|BASE/a" leaves one node, but "BASE/a|BASE/b|BASE/a" keeps three, since order matters to
// reading.
TEST(PathTest, TextFormRoundTrip) {
    struct text_case {
        const char* text;
        names read;
        names write_also;
        const char* to_string;
    };
    // Printing need not repeat the input: %7C comes back as %7c, and tabs and non-ASCII bytes come
    // back as escapes. A broken escape is taken literally, so "%zz" stays in the name and its
    // percent sign is then printed as %25, giving "%25zz".
    const text_case cases[] = {
        {"BASE/a|BASE/b&PWD/c", {"BASE/a", "BASE/b"}, {"PWD/c"}, "BASE/a|BASE/b&PWD/c"},
        {"&PWD/c", {}, {"PWD/c"}, "&PWD/c"},
        {"BASE/a||BASE/b", {"BASE/a", "BASE/b"}, {}, "BASE/a|BASE/b"},
        {"|&|", {}, {}, ""},
        {"", {}, {}, ""},
        {"BASE/a|BASE/a", {"BASE/a"}, {}, "BASE/a"},
        {"BASE/a|BASE/b|BASE/a", {"BASE/a", "BASE/b", "BASE/a"}, {}, "BASE/a|BASE/b|BASE/a"},
        {"BASE/x%7cy", {"BASE/x|y"}, {}, "BASE/x%7cy"},
        {"BASE/x%7Cy&BASE/z%26", {"BASE/x|y"}, {"BASE/z&"}, "BASE/x%7cy&BASE/z%26"},
        {"BASE/%zz|BASE/a%4", {"BASE/%zz", "BASE/a%4"}, {}, "BASE/%25zz|BASE/a%254"},
        {"BASE/d%c3%a9j%C3%A0", {"BASE/d\xc3\xa9j\xc3\xa0"}, {}, "BASE/d%c3%a9j%c3%a0"},
        {"BASE/tab%09", {"BASE/tab\t"}, {}, "BASE/tab%09"},
        {"BASE/a/../b", {"BASE/b"}, {}, "BASE/b"},
        // A single name that is no mount gives no node and is left out.
        {"report.txt", {}, {}, ""},
        {"report.txt|BASE/a&other", {"BASE/a"}, {}, "BASE/a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const path p = path::parse(c.text);
        EXPECT_EQ(c.read, full_names(p.read_alternatives()));
        EXPECT_EQ(c.write_also, full_names(p.write_also_targets()));
        EXPECT_EQ(c.to_string, p.to_string());
        // A path with write-also targets alone, such as "&PWD/c", does not count as empty.
        EXPECT_EQ(c.read.empty() && c.write_also.empty(), p.empty());
        EXPECT_TRUE(p == path::parse(p.to_string())) << "parsing the text gives the same nodes";
    }
}

TEST(PathTest, SingleNameConstruction) {
    EXPECT_TRUE(path("").empty());
    EXPECT_TRUE(path("report.txt").empty());
    const path p("BASE/a|b");  // neither split nor decoded
    EXPECT_EQ((names{"BASE/a|b"}), full_names(p.read_alternatives()));
    // Printed bare, the '|' would make the text parse back as "BASE/a" and a separate name "b",
    // which gives no node.
    EXPECT_EQ("BASE/a%7cb", p.to_string());
}

// Both operators act on every name in both lists: "/" adds components, after which ".." is
// collapsed, and "+" extends the last component. "BASE/data/y" / "../x" passes through
// "BASE/data/y/../x" and ends as "BASE/data/x".
TEST(PathTest, Combining) {
    EXPECT_EQ((names{"BASE/data/x"}),
              full_names((path("BASE/data/y") / "../x").read_alternatives()));
    const path p = path::parse("BASE/a|PWD/b&PWD/c");
    EXPECT_EQ("BASE/a/x/y|PWD/b/x/y&PWD/c/x/y", (p / "x/y").to_string());
    EXPECT_EQ("BASE/a.txt|PWD/b.txt&PWD/c.txt", (p + ".txt").to_string());
    // Two alternatives that become one node are merged.
    EXPECT_EQ("BASE/z", (path::parse("BASE/a|BASE/b") / "../z").to_string());
    EXPECT_EQ("BASE|PWD", path::parse("BASE/a|PWD/b").parent().to_string());
    EXPECT_EQ("BASE", path::parse("BASE/a|BASE/b").parent().to_string());
    // A mount has no parent, so both alternatives drop out and nothing remains.
    EXPECT_TRUE(path::parse("BASE|PWD").parent().empty());

    // add appends each list to its counterpart, dropping a name that equals the current last one.
    // Here a followed by a, b gives a, b, and w followed by w stays w; adding a once more comes
    // after b, so it is kept.
    path added = path::parse("BASE/a&PWD/w");
    added.add(path::parse("BASE/a|BASE/b&PWD/w"));
    EXPECT_EQ("BASE/a|BASE/b&PWD/w", added.to_string());
    added.add(path::parse("BASE/a"));
    EXPECT_EQ("BASE/a|BASE/b|BASE/a&PWD/w", added.to_string());
}

// Only the first read alternative counts, so a path with write-also targets alone has no file
// name. The extension is what follows the last dot of the leaf: a dot that starts the leaf, or one
// in a directory name like "a.b", does not begin one.
TEST(PathTest, FileNameAndExtension) {
    struct name_case {
        const char* text;
        const char* filename;
        const char* extension;
    };
    const name_case cases[] = {
        {"BASE/.profile", ".profile", ""},
        {"BASE/archive.tar.gz", "archive.tar.gz", "gz"},
        {"BASE/name.", "name.", ""},
        {"BASE/plain", "plain", ""},
        {"BASE/a.b/c", "c", ""},
        {"&BASE/x.txt", "", ""},
        {"BASE/x.png|BASE/y.txt", "x.png", "png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const path p = path::parse(c.text);
        EXPECT_EQ(c.filename, p.filename());
        EXPECT_EQ(c.extension, p.extension());
    }
}

TEST(PathTest, FromNativeWritesThroughTheWriterThreadAndReadsBack) {
    temp_dir dir;
    const path folder = from_native(dir.path());
    EXPECT_EQ("ROOT/" + dir.str(), folder.to_string());
    // Relative, trailing-separator and doubled-separator forms give the same node.
    EXPECT_TRUE(folder == path::from_native_utf8(dir.str() + "/"));
    // "sub" is never created, so the name must reduce to the folder without it existing.
    EXPECT_TRUE(folder == from_native(dir.path() / "." / "sub" / ".."));
    EXPECT_TRUE(folder / "x" == path::from_native_utf8(dir.str() + "//x"));

    const path save = folder / "saves" / "game 1.sav";
    // The length is passed because the text holds a NUL: 5 + 1 + 4 = 10 bytes, where a plain
    // literal would stop after "saved".
    const std::string data("saved\0game", 10);
    save.write(data);
    EXPECT_EQ(data, save.read());  // from the queue or the disk, whichever holds it now
    EXPECT_TRUE(save.exists());
    flush_all();
    EXPECT_EQ(data, slurp(dir / "saves/game 1.sav"));
    EXPECT_EQ(data, save.read());
    EXPECT_EQ((name_list{"saves/game 1.sav"}), folder.list());

    save.remove();
    // No flush_all comes before these checks: the file must be gone from the disk once remove
    // returns.
    EXPECT_FALSE(save.exists());
    EXPECT_FALSE(std::filesystem::exists(dir / "saves/game 1.sav"));
}

// Directory a is never made, f is in both b and c, g only in c and h nowhere, so each lookup has
// to pass over a different number of missing files.
TEST(PathTest, ReadAlternativesAreTriedInOrder) {
    base_scratch dir;
    spill(dir / "b/f", "from b");
    spill(dir / "c/f", "from c");
    spill(dir / "c/g", "only c");
    const path p = path::parse(dir.name() + "/a|" + dir.name() + "/b|" + dir.name() + "/c");
    EXPECT_EQ("from b", (p / "f").read());
    EXPECT_EQ("only c", (p / "g").read());
    EXPECT_EQ("from b", (p / "f").try_read().value());
    // "from b" is 6 bytes long.
    EXPECT_EQ(6u, (p / "f").file_size().value().size);
    EXPECT_TRUE((p / "g").exists());
    EXPECT_FALSE((p / "h").exists());
    EXPECT_FALSE((p / "h").file_size());
    // A missing file comes back from try_read as an error value, where read throws.
    EXPECT_EQ(std::make_error_code(std::errc::no_such_file_or_directory),
              (p / "h").try_read().error());

    try {
        (p / "h").read();
        ADD_FAILURE() << "read of a missing file succeeded";
    } catch (const tarvine::file_not_found& e) {
        // The error carries the text of the whole path, not just the alternative tried last.
        EXPECT_EQ((p / "h").to_string(), info_or<tarvine::file_name_info>(e, "<none>"));
        EXPECT_EQ("std::string tarvine::fs::path::read() const", function_of(e));
    }
}

TEST(PathTest, AnErrorOtherThanAMissingFileStopsTheSearch) {
    base_scratch dir;
    auto record = make_res_record("f", "data", res_method_stored);
    // With its digest replaced, the record no longer matches its contents, so f is found but fails
    // as damaged data.
    record.sha512 = std::array<unsigned char, 64>{};
    spill(dir / "bad.pack", encode_res_archive({record}, 1));
    spill(dir / "good/f", "good");
    const path p = path::parse(dir.name() + "/bad.pack/f|" + dir.name() + "/good/f");
    EXPECT_THROW(p.read(), tarvine::data_error);
    // try_read turns only a missing file into an error value; damage still throws, and "good" must
    // not be returned in its place.
    EXPECT_THROW(p.try_read(), tarvine::data_error);
}

TEST(PathTest, TextsAndStreams) {
    base_scratch dir;
    spill(dir / "t.txt", "\xef\xbb\xbfone\r\ntwo\r");
    const path p(dir.name() + "/t.txt");
    // read_text drops the UTF-8 byte order mark and turns both "\r\n" and the lone final "\r" into
    // "\n". The stream below hands out the bytes unchanged, so its first line keeps the mark and
    // the "\r".
    EXPECT_EQ("one\ntwo\n", p.read_text());

    file_stream<std::istream> in(p);
    std::string first, second;
    EXPECT_TRUE(std::getline(in, first));
    EXPECT_EQ("\xef\xbb\xbfone\r", first);

    // The directory "out" does not exist yet; opening for writing has to make it.
    file_stream<std::ostream> out(path(dir.name() + "/out/log.txt"));
    ASSERT_TRUE(out.good());
    out << "line one\n" << std::flush;
    out << "line two\n";
    EXPECT_TRUE(out.good());
    out.set_buffer(nullptr);  // closes the file
    EXPECT_EQ("line one\nline two\n", slurp(dir / "out/log.txt"));
    EXPECT_TRUE(out.bad());

    // A stream whose path opens nothing (no node, no holder, a directory) is bad from the
    // start and raises nothing.
    for (const path& nowhere : {path(), path::parse("&" + dir.name() + "/x"),
                                path::parse("nomount/x|" + dir.name() + "/y"), path(dir.name())}) {
        SCOPED_TRACE(nowhere.to_string());
        file_stream<std::ostream> bad_out(nowhere);
        EXPECT_TRUE(bad_out.bad());
        bad_out << "lost" << std::endl;
        file_stream<std::istream> bad_in(nowhere);
        EXPECT_TRUE(bad_in.bad());
        EXPECT_FALSE(std::getline(bad_in, second));
    }
    // The third path above has "nomount/x" before y: opening it for output must not fall back to y
    // and create it.
    EXPECT_FALSE(std::filesystem::exists(dir / "y"));
}

TEST(PathTest, OpenStreambufForWritingUsesOnlyTheFirstAlternative) {
    base_scratch dir;
    spill(dir / "second/f", "existing");
    const path p = path::parse("nomount/f|" + dir.name() + "/second/f");
    // "nomount/f" has no mount to hold it, and writing goes no further, though second/f exists.
    // Reading moves on to it.
    EXPECT_EQ(nullptr, p.open_streambuf(open_write));
    auto reading = p.open_streambuf(open_read);
    ASSERT_NE(nullptr, reading);
    std::istream in(reading.get());
    std::string text;
    in >> text;
    EXPECT_EQ("existing", text);
    EXPECT_EQ(nullptr, path().open_streambuf(open_read));
}

TEST(PathTest, WritesGoToTheFirstReadAlternativeOnly) {
    temp_dir dir;
    const path root = from_native(dir.path());
    const path p =
        path::parse(root.to_string() + "/a|" + root.to_string() + "/b&" + root.to_string() + "/c");
    p.write("new");
    flush_all();
    EXPECT_EQ("new", slurp(dir / "a"));
    EXPECT_FALSE(std::filesystem::exists(dir / "b"));
    EXPECT_FALSE(std::filesystem::exists(dir / "c"));

    // No holder for the first alternative: its error, the others untouched.
    EXPECT_THROW(path::parse("nomount/a|" + root.to_string() + "/b").write("x"),
                 tarvine::file_not_found);
    // A write wrongly queued for b would reach the disk only here, so the check must follow the
    // flush.
    flush_all();
    EXPECT_FALSE(std::filesystem::exists(dir / "b"));
}

// Without read alternatives, each write-also target is given the data, and one success is enough.
// A target that fails does not stop the later ones: "nomount/one" fails, yet "three" is written.
// If none takes it, the error names the whole path.
TEST(PathTest, WriteAlsoTargetsAloneSucceedWhenOneTakesTheData) {
    temp_dir dir;
    const std::string root = from_native(dir.path()).to_string();
    struct target_case {
        std::string text;
        bool succeeds;
        names written;
    };
    const target_case cases[] = {
        {"&" + root + "/one&" + root + "/two", true, {"one", "two"}},
        {"&nomount/one&" + root + "/three", true, {"three"}},
        {"&nomount/one&nomount/two", false, {}},
        {"", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const path p = path::parse(c.text);
        if (c.succeeds) {
            EXPECT_NO_THROW(p.write("data"));
        } else {
            try {
                p.write("data");
                ADD_FAILURE() << "write succeeded";
            } catch (const tarvine::file_not_found& e) {
                EXPECT_EQ(p.to_string(), info_or<tarvine::file_name_info>(e, "<none>"));
            }
        }
        flush_all();
        for (const std::string& name : c.written)
            EXPECT_EQ("data", slurp(dir / name));
    }
}

// The archive cannot be written, so an attempted write shows up as a log message; an empty log
// proves that equal contents caused no attempt.
TEST(PathTest, WriteIfChangedLeavesEqualContentsAlone) {
    base_scratch dir;
    spill(dir / "pack", pack_res_archive({{"f", "same"}}, res_method_stored));
    const path p(dir.name() + "/pack/f");
    // Opening an archive logs a message too, so this read comes before the capture starts and
    // keeps it out of the texts compared below.
    EXPECT_EQ("same", p.read());
    log_capture log;
    p.write_if_changed("same");
    EXPECT_TRUE(log.texts().empty());
    p.write_if_changed("different");
    EXPECT_EQ((names{"Cannot write file 'f': archive not configured for writing."}), log.texts());

    temp_dir native;
    const path fresh = from_native(native.path()) / "new.txt";
    fresh.write_if_changed("first");  // a missing file is written
    flush_all();
    EXPECT_EQ("first", slurp(native / "new.txt"));
}

TEST(PathTest, ResolvingNarrowsToTheFirstExistingAlternative) {
    base_scratch dir;
    spill(dir / "b/f", "b");
    spill(dir / "c/f", "c");
    const std::string text =
        dir.name() + "/a/f|" + dir.name() + "/b/f|" + dir.name() + "/c/f&" + dir.name() + "/w";
    path p = path::parse(text);
    // a/f is missing and b/f exists, so b/f alone remains of the read alternatives; c/f is dropped
    // and the write-also target stays.
    EXPECT_TRUE(p.try_resolve());
    EXPECT_EQ(dir.name() + "/b/f&" + dir.name() + "/w", p.to_string());

    path missing = path::parse(dir.name() + "/x|" + dir.name() + "/y&" + dir.name() + "/w");
    // A failed try_resolve or resolve leaves the path as it was, which is why both alternatives
    // are still there. resolve_or_clear instead empties the read list, keeping only the write-also
    // target.
    EXPECT_FALSE(missing.try_resolve());
    EXPECT_EQ(2u, missing.read_alternatives().size());
    try {
        missing.resolve();
        ADD_FAILURE() << "resolve succeeded";
    } catch (const tarvine::file_not_found& e) {
        EXPECT_EQ(missing.to_string(), info_or<tarvine::file_name_info>(e, "<none>"));
        EXPECT_EQ("void tarvine::fs::path::resolve()", function_of(e));
    }
    EXPECT_FALSE(missing.resolve_or_clear());
    EXPECT_EQ("&" + dir.name() + "/w", missing.to_string());
}

TEST(PathTest, ListingMergesAlternatives) {
    base_scratch dir;
    spill(dir / "one/x", "");
    spill(dir / "one/b/z", "");
    spill(dir / "two/x", "");
    spill(dir / "two/a", "");
    spill(dir / "two/B", "");
    spill(dir / "pack", pack_res_archive({{"d/q", "1"}, {"d/p", "2"}}, res_method_stored));
    // The listings are joined, sorted by byte value, which puts "B" before "a", and x appears once
    // though both directories have it.
    EXPECT_EQ((name_list{"B", "a", "b/z", "x"}),
              path::parse(dir.name() + "/one|" + dir.name() + "/two").list());
    EXPECT_EQ((name_list{"b/z", "x"}), path(dir.name() + "/one").list());
    // Names are relative to the directory listed, inside an archive as well: "d/p" becomes "p".
    EXPECT_EQ((name_list{"p", "q"}), path(dir.name() + "/pack/d").list());
    EXPECT_TRUE(path().list().empty());
}

// A std::filesystem::path written to a stream comes out in quotes; this path is formatted as
// to_string gives it, with spaces bare and '|' inside a name still escaped.
TEST(PathTest, IsFormattedInItsTextFormWithoutQuotes) {
    const path file = path::parse("BASE/a b|BASE/x%7cy&PWD/c");
    EXPECT_EQ(format_string("Saving configuration to %s...", file),
              "Saving configuration to BASE/a b|BASE/x%7cy&PWD/c...");
    log_capture capture;
    log_message(2, "%s", file);
    EXPECT_EQ(capture.texts(), std::vector<std::string>{"BASE/a b|BASE/x%7cy&PWD/c"});
}

}  // namespace
}  // namespace tarvine::fs
