#include "tarvine/fs/node.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <boost/exception/get_error_info.hpp>
#include <fstream>

#include "tarvine/core/error.hpp"
#include "tarvine/fs/native_path.hpp"
#include "tarvine/fs/path.hpp"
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
using testing::base_directory;
using testing::base_scratch;

std::size_t count_of(const log_capture& log, const std::string& text) {
    const auto texts = log.texts();
    return static_cast<std::size_t>(std::count(texts.begin(), texts.end(), text));
}

TEST(NodeTest, NamesThatGiveNoNode) {
    EXPECT_EQ(nullptr, get_node(""));
    EXPECT_EQ(nullptr, get_node("report.txt"));
    EXPECT_NE(nullptr, get_node("BASE"));

    // Below a name that is no mount: a node, but no parent and no file.
    node_ptr orphan = get_node("nomount/x");
    ASSERT_NE(nullptr, orphan);
    EXPECT_EQ(nullptr, orphan->parent());
    EXPECT_FALSE(orphan->exists());
    try {
        orphan->read();
        ADD_FAILURE() << "read of an orphan node succeeded";
    } catch (const tarvine::file_not_found& e) {
        EXPECT_EQ("nomount/x", info_or<tarvine::file_name_info>(e, "<none>"));
    }
}

TEST(NodeTest, ParentComponentsCollapse) {
    struct collapse_case {
        const char* name;
        const char* full_name;
    };
    const collapse_case cases[] = {
        {"BASE/data/../maps/x", "BASE/maps/x"},
        {"BASE/a/b/../../c", "BASE/c"},
        {"BASE/a/..", "BASE"},
        {"BASE//../x", "BASE/x"},
        {"ROOT//tmp/../etc", "ROOT//etc"},
        // No component before it to absorb it: kept, and such a node holds nothing.
        {"BASE/..", "BASE/.."},
        {"BASE/a/../../x", "BASE/../x"},
        // "..b" is no ".." component: the scan stops there.
        {"BASE/a/..b/../c", "BASE/a/..b/../c"},
        {"BASE/a/...", "BASE/a/..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        node_ptr n = get_node(c.name);
        ASSERT_NE(nullptr, n);
        EXPECT_EQ(c.full_name, n->full_name());
        EXPECT_EQ(n, get_node(c.full_name)) << "one node per name while it is held";
    }
    node_ptr dots = get_node("BASE/..");
    EXPECT_EQ("..", dots->leaf_name());
    EXPECT_EQ(get_node("BASE"), dots->parent());
}

TEST(NodeTest, AReleasedNodeIsMadeAfresh) {
    std::weak_ptr<node> first = get_node("BASE/released/x");
    EXPECT_TRUE(first.expired());
    node_ptr again = get_node("BASE/released/x");
    ASSERT_NE(nullptr, again);
    EXPECT_EQ("x", again->leaf_name());
    EXPECT_EQ("BASE/released", again->parent()->full_name());
}

// Names that would reach outside their mount hold no file, although the file they would reach
// exists: a marker in a scratch directory beside the executable's directory, which must come
// through untouched.
TEST(NodeTest, NoNameEscapesItsMount) {
    temp_dir beside(base_directory().parent_path(), "tarvine-escape-");
    spill(beside / "marker", "marker");
    const std::string outside = beside.path().filename().string() + "/marker";
    const std::string marker = (beside / "marker").string();
    std::string climb;  // from the current directory up to "/", and further ".." stay there
    for (int i = 0; i < 40; ++i)
        climb += "../";

    // Each of them, let through, would reach the marker.
    const std::string names[] = {
        "BASE/../" + outside,
        "BASE/a/../../" + outside,
        "BASE/../" + base_directory().filename().string() + "/../" + outside,
        "BASE/" + marker,
        "PWD/" + marker,
        "PWD/" + climb + marker.substr(1),
        "BASE/" + base_directory().string() + "/../" + outside,
        "../" + outside,
        // A NUL byte ends the name for the system, which would see the marker's name.
        "PWD/" + climb + marker.substr(1) + std::string("\0x", 2),
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        node_ptr n = get_node(name);
        ASSERT_NE(nullptr, n);
        EXPECT_FALSE(n->exists());
        EXPECT_FALSE(n->file_size());
        EXPECT_FALSE(n->try_read());
        EXPECT_THROW(n->read(), tarvine::file_not_found);
        EXPECT_THROW(n->open_streambuf(open_read), tarvine::file_not_found);
        EXPECT_THROW(n->open_streambuf(open_write), tarvine::file_not_found);
        EXPECT_THROW(n->write("overwritten"), tarvine::file_not_found);
        n->remove();
        EXPECT_TRUE(n->list().empty());
    }
    // Asked only, never written: let through, they would name the directory above the
    // executable's, whose listing would walk that directory, and below it the same again.
    for (const std::string& name : {std::string("BASE/.."), std::string("BASE/..\0", 9)}) {
        SCOPED_TRACE(name);
        node_ptr n = get_node(name);
        ASSERT_NE(nullptr, n);
        EXPECT_FALSE(n->exists());
        EXPECT_THROW(n->read(), tarvine::file_not_found);
        EXPECT_TRUE(n->list().empty());
    }
    // The same through path text and appended components.
    EXPECT_THROW(path::parse("BASE/../" + outside).read(), tarvine::file_not_found);
    EXPECT_THROW((path("BASE/data") / ("../../" + outside)).read(), tarvine::file_not_found);
    EXPECT_THROW((path("BASE") / marker).read(), tarvine::file_not_found);
    // Percent-decoded text can hold a NUL; listing "PWD/.." would walk the file system above.
    EXPECT_TRUE(path::parse("PWD/..%00").list().empty());
    EXPECT_THROW(path::parse("PWD/" + climb + marker.substr(1) + "%00").read(),
                 tarvine::file_not_found);

    flush_all();
    EXPECT_EQ(slurp(beside / "marker"), "marker");
}

// Every name ever looked up used to keep an entry, and with it the node's memory.
TEST(Node, CacheFollowsTheLiveNodes) {
    const node_ptr kept = get_node("BASE/kept/x");
    const std::size_t before = node_cache_size();
    for (int i = 0; i < 30000; ++i)
        get_node("BASE/gone/" + std::to_string(i));
    EXPECT_LT(node_cache_size(), before + 5000);
    EXPECT_EQ(kept, get_node("BASE/kept/x"));
    EXPECT_EQ("BASE/kept", kept->parent()->full_name());
}

TEST(NodeTest, ArchiveFileIsBrowsedAsADirectoryAndOpenedOnce) {
    base_scratch dir;
    spill(dir / "res/pack",
          pack_res_archive({{"dir/file", "inside"}, {"dir/other", "second"}, {"top", "t"}},
                           res_method_xz));
    log_capture log;
    node_ptr pack = get_node(dir.name() + "/res/pack");
    EXPECT_EQ("inside", path(dir.name() + "/res/pack/dir/file").read());
    EXPECT_EQ("second", path(dir.name() + "/res/pack/dir/other").read());
    EXPECT_EQ("t", get_node(dir.name() + "/res/pack/top")->read());
    EXPECT_EQ(1u, count_of(log, "Opening res_archive"));

    node_ptr file = get_node(dir.name() + "/res/pack/dir/file");
    file->resolve();
    EXPECT_EQ(pack->own_archive(), file->holder_archive());
    EXPECT_EQ("dir/file", file->inner_name());
    EXPECT_TRUE(file->exists());
    EXPECT_EQ((name_list{"file", "other"}), get_node(dir.name() + "/res/pack/dir")->list());
    EXPECT_THROW(get_node(dir.name() + "/res/pack/dir/none")->read(), tarvine::file_not_found);
}

// A valid archive whose entry count was raised past what the file can hold.
std::string damaged_archive() {
    std::string bytes = pack_res_archive({{"x", "1"}}, res_method_stored);
    std::size_t directory = 0;  // the trailer's offset; the base offset is 0
    for (int i = 3; i >= 0; --i)
        directory = directory << 8 | static_cast<unsigned char>(bytes[bytes.size() - 8 + i]);
    bytes.replace(directory, 4, "\xff\xff\xff\x7f", 4);
    return bytes;
}

TEST(NodeTest, NamesBelowAFileThatIsNoUsableArchiveHoldNothing) {
    struct file_case {
        const char* name;
        std::string contents;
        const char* reported;  // logged once, by the one attempt to open the file
    };
    const file_case cases[] = {
        {"plain.txt", "just some text here", "Not a valid archive."},
        {"damaged.res", damaged_archive(), "Damaged resource archive: entry count out of range"},
    };
    for (const file_case& c : cases) {
        SCOPED_TRACE(c.name);
        base_scratch dir;
        spill(dir / c.name, c.contents);
        log_capture log;
        node_ptr child = get_node(dir.name() + "/" + c.name + "/x");
        EXPECT_FALSE(child->exists());
        EXPECT_THROW(child->read(), tarvine::file_not_found);
        EXPECT_THROW(get_node(dir.name() + "/" + c.name + "/y")->read(), tarvine::file_not_found);
        const auto texts = log.texts();
        EXPECT_EQ(1, std::count_if(texts.begin(), texts.end(), [&](const std::string& text) {
                      return text.find(c.reported) != std::string::npos;
                  }));
        EXPECT_EQ(child->parent()->holder_archive(), child->holder_archive());
        EXPECT_EQ(dir.relative() + "/" + c.name + "/x", child->inner_name());
    }
}

TEST(NodeTest, ResetTriesTheFileAgain) {
    base_scratch dir;
    node_ptr pack = get_node(dir.name() + "/pack");
    node_ptr file = get_node(dir.name() + "/pack/a");
    EXPECT_FALSE(file->exists());
    spill(dir / "pack", pack_res_archive({{"a", "now here"}}, res_method_stored));
    EXPECT_FALSE(file->exists()) << "the attempt is remembered";
    pack->reset();
    file->reset();
    EXPECT_EQ("now here", file->read());
}

TEST(NodeTest, BaseDirTxtNamesTheBaseDirectory) {
    struct base_case {
        const char* text;
        const char* directory;  // where the text leads, below the scratch directory
    };
    const base_case cases[] = {
        {"%s\r\n", "target"},
        {"%s\n", "target"},
        {"%s", "target"},
        {"%s\n\n", "target\n"},  // only one line feed is dropped
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        temp_dir dir;
        spill(dir / c.directory / "probe.txt", "found");
        std::string text = c.text;
        text.replace(text.find("%s"), 2, (dir / "target").string());
        spill(dir / "exe/base_dir.txt", text);
        auto base = base_directory_archive((dir / "exe").string());
        EXPECT_EQ("found", base->read_string("probe.txt"));
    }
    temp_dir dir;
    spill(dir / "probe.txt", "here");
    EXPECT_EQ("here", base_directory_archive(dir.str())->read_string("probe.txt"));
}

TEST(NodeTest, MountsAndTheirListings) {
    const mount_map& mounts = mount_table();
    EXPECT_EQ(3u, mounts.size());
    for (const char* name : {"ROOT", "PWD", "BASE"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(1u, mounts.count(name));
        EXPECT_EQ(mounts.at(name), get_node(name));
        EXPECT_EQ(name, mounts.at(name)->full_name());
    }
    EXPECT_THROW(get_node("ROOT")->list(), tarvine::file_not_found);

    base_scratch dir;
    spill(dir / "b/c.txt", "c");
    spill(dir / "a.txt", "a");
    EXPECT_EQ((name_list{"a.txt", "b/c.txt"}), get_node(dir.name())->list());
    const name_list base_files = get_node("BASE")->list();
    EXPECT_NE(base_files.end(),
              std::find(base_files.begin(), base_files.end(), dir.relative() + "/b/c.txt"));
}

TEST(NodeTest, FlushAllWaitsForQueuedWrites) {
    temp_dir dir;
    path target = from_native(dir.path());
    for (int i = 0; i < 10; ++i)
        (target / std::string("f").append(std::to_string(i)))
            .write(std::string(100000, char('a' + i)));
    flush_all();
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(std::string(100000, char('a' + i)),
                  slurp(dir / std::string("f").append(std::to_string(i))));
}

}  // namespace
}  // namespace tarvine::fs
