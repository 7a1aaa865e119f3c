/*
 * Checks that gettext catalogues become string tables, and that a translator loads, replaces and
 * keeps them by domain. Small builders compose catalogues byte by byte, so a test can choose the
 * byte order, lie about a count or damage a single field. The parsing tests feed those bytes
 * straight to a table. The translator tests mostly put them in an in-memory file set that records
 * each path asked for, which shows when a catalogue is read again and when a request is answered
 * without reading.
 */
#include "tarvine/i18n/translator.hpp"

#include "tarvine/core/error.hpp"
#include "tarvine/fs/native_path.hpp"
#include "tarvine/fs/path.hpp"
#include "tarvine/testing/log_capture.hpp"
#include "tarvine/testing/temp_dir.hpp"
#include "tarvine/util/bin_stream.hpp"

#include <gtest/gtest.h>

#include <boost/exception/get_error_info.hpp>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace tarvine {
namespace {

using entry = std::pair<std::string, std::string>;

// Writes the four bytes by shifting, so the result does not depend on the machine's own byte
// order. For 0x950412de the shifts 0, 8, 16, 24 give DE 12 04 95, and 24, 16, 8, 0 give 95 04 12
// DE.
void put_word(std::string& out, std::uint32_t w, bool big_endian) {
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>(w >> (big_endian ? 24 - 8 * i : 8 * i));
}

// A catalogue in the gettext layout: header, the two descriptor tables, then the strings,
// each followed by the zero byte the reader does not read.
std::string catalogue(const std::vector<entry>& entries, bool big_endian = false,
                      std::uint32_t revision = 0) {
    const auto n = static_cast<std::uint32_t>(entries.size());
    // The header is seven words of four bytes, so the first descriptor table starts at 28.
    const std::uint32_t originals_at = 28;
    // A descriptor is a length and an offset, eight bytes together. With one entry the originals'
    // table is at 28, the translations' table at 36 and the first string at 44.
    const std::uint32_t translations_at = originals_at + 8 * n;
    std::string strings;
    std::string originals;
    std::string translations;
    std::uint32_t at = translations_at + 8 * n;
    // Adds one string and its descriptor. The running offset has to grow by exactly what is
    // appended, the text plus its zero byte, or every later descriptor would point at the wrong
    // place. The recorded length leaves the zero byte out.
    auto add = [&](std::string& table, const std::string& s) {
        put_word(table, static_cast<std::uint32_t>(s.size()), big_endian);
        put_word(table, at, big_endian);
        strings += s;
        strings += '\0';
        at += static_cast<std::uint32_t>(s.size() + 1);
    };
    // Both loops keep the order of the entries, since an original and its translation are matched
    // by their index in the two tables.
    for (const auto& e : entries)
        add(originals, e.first);
    for (const auto& e : entries)
        add(translations, e.second);
    std::string out;
    for (std::uint32_t w : {0x950412deu, revision, n, originals_at, translations_at, 0u, 0u})
        put_word(out, w, big_endian);
    return out + originals + translations + strings;
}

// Only the seven header words, little-endian, with nothing behind them. Counts and offsets are
// taken as given, so they can promise tables that the 28 bytes do not hold.
std::string header(std::uint32_t magic, std::uint32_t revision, std::uint32_t n, std::uint32_t o,
                   std::uint32_t t) {
    std::string out;
    for (std::uint32_t w : {magic, revision, n, o, t, 0u, 0u})
        put_word(out, w, false);
    return out;
}

// Copies the table into an ordered map of plain strings, which lets a test compare a whole table
// with a literal by its text.
std::map<std::string, std::string> contents(const string_table& table) {
    std::map<std::string, std::string> out;
    for (const auto& [key, value] : table.entries)
        out.emplace(key.str(), value.str());
    return out;
}

string_table parse(const std::string& bytes, const char* language = "de") {
    bin_istream in(bytes, std::string());
    return string_table(qstring(language), in);
}

// A file that cannot be opened fails the test but does not stop it; the result is then an empty
// string.
std::string read_fixture(const std::string& name) {
    std::ifstream in(std::string(TARVINE_SOURCE_DIR) + "/tarvine/i18n/tests/data/" + name,
                     std::ios::binary);
    EXPECT_TRUE(in) << name;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(CatalogueTest, BothByteOrdersGiveEqualTables) {
    const std::vector<entry> entries = {
        {"", "Content-Type: text/plain; charset=UTF-8\n"},
        {"Open",
         "\xC3\x96"
         "ffnen"},
        {"menu\x04"
         "Quit",
         "Beenden"},  // a context and its text form one key
        {std::string("file\0files", 10),
         std::string("Datei\0Dateien", 13)},  // plural forms keep their zero bytes
    };
    const std::string little = catalogue(entries, false);
    const std::string big = catalogue(entries, true);
    // Makes sure first that the two inputs really differ in byte order; otherwise equal tables
    // would prove nothing.
    ASSERT_EQ(little.substr(0, 4), "\xDE\x12\x04\x95");
    ASSERT_EQ(big.substr(0, 4), "\x95\x04\x12\xDE");
    const string_table a = parse(little);
    const string_table b = parse(big);
    EXPECT_EQ(a.entries, b.entries);
    EXPECT_EQ(a.language, qstring("de"));
    EXPECT_EQ(contents(a).size(), 4u);
    EXPECT_EQ(a.translate(qstring("Open")), qstring("\xC3\x96"
                                                    "ffnen"));
    EXPECT_EQ(a.translate(qstring("menu\x04"
                                  "Quit")),
              qstring("Beenden"));
    // The context is part of the key, so the bare text finds no entry and comes back unchanged.
    EXPECT_EQ(a.translate(qstring("Quit")), qstring("Quit"));
    EXPECT_EQ(a.translate(qstring(std::string("file\0files", 10))),
              qstring(std::string("Datei\0Dateien", 13)));
}

TEST(CatalogueTest, LaterEntryWithTheSameKeyWins) {
    const string_table t = parse(catalogue({{"Open", "first"}, {"Open", "second"}}));
    EXPECT_EQ(contents(t), (std::map<std::string, std::string>{{"Open", "second"}}));
}

// The descriptor still promises five bytes while only three are left. A string that starts inside
// the data is shortened to what is there, and no error is raised.
TEST(CatalogueTest, StringsRunningPastTheEndAreCut) {
    std::string bytes = catalogue({{"Open", "Offen"}});
    bytes.resize(bytes.size() - 3);  // "Offen\0" loses "en\0"
    EXPECT_EQ(contents(parse(bytes)), (std::map<std::string, std::string>{{"Open", "Off"}}));
}

struct rejected_case {
    const char* name;
    std::string bytes;
    std::string error;   // parse_error description, when one is expected
    int position = -1;   // its stream position
    std::string logged;  // the level-4 line, when the table comes out empty instead
};

// A malformed catalogue ends in one of two ways: a parse_error with a position, or an empty table
// that keeps its language, with at most one logged line. A filled error field selects the first
// way.
TEST(CatalogueTest, MalformedCatalogues) {
    const std::uint32_t magic = 0x950412de;
    // A failed read reports where it started. Fourteen bytes hold three words, so the fourth fails
    // at 12; two descriptors from 20 need sixteen bytes where eight are left, so that read fails
    // at 20. Seeking to 28, the very end, is allowed and 29 is not, and the error then carries 28
    // rather than the target.
    const std::vector<rejected_case> cases = {
        {"shorter than the magic", "\xDE\x12\x04", "Read past end of stream.", 0, ""},
        {"wrong magic", "abcd", "", -1, "String table missing magic number."},
        {"revision 1", header(magic, 1, 0, 28, 28), "", -1,
         "Unsupported string table version number: 1"},
        {"revision 0xffffffff", header(magic, 0xffffffff, 0, 28, 28), "", -1,
         "Unsupported string table version number: 4294967295"},
        {"header cut short", header(magic, 0, 1, 28, 28).substr(0, 14), "Read past end of stream.",
         12, ""},
        {"no strings, tables inside", header(magic, 0, 0, 28, 20), "", -1, ""},
        {"no strings, table past the end", header(magic, 0, 0, 28, 29), "Seek past end of stream.",
         28, ""},
        {"descriptors past the end", header(magic, 0, 2, 20, 20), "Read past end of stream.", 20,
         ""},
        {"huge count", read_fixture("catalogue_huge_count.mo"), "Read past end of stream.", 28, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The capture has to exist before the table is parsed, because the constructor is what
        // logs.
        log_capture capture;
        bin_istream in(c.bytes, std::string());
        if (!c.error.empty()) {
            try {
                string_table t(qstring("de"), in);
                ADD_FAILURE() << "no parse_error";
            } catch (const parse_error& e) {
                EXPECT_EQ(*boost::get_error_info<error_description>(e), c.error);
                EXPECT_EQ(*boost::get_error_info<stream_pos_info>(e), c.position);
            }
            continue;
        }
        const string_table t(qstring("de"), in);
        EXPECT_TRUE(t.entries.empty());
        EXPECT_EQ(t.language, qstring("de"));
        std::vector<log_capture::captured_line> expected;
        // A case without a logged text expects silence: the list stays empty, so a stray line
        // fails the comparison.
        if (!c.logged.empty())
            expected.push_back({4, c.logged, ""});
        std::vector<log_capture::captured_line> got;
        // The third member is blanked on both sides, which leaves level and text to be compared.
        for (auto l : capture.lines())
            got.push_back({l.level, l.text, ""});
        EXPECT_EQ(got, expected);
    }
}

TEST(CatalogueTest, StringOffsetPastTheEndIsOutOfRange) {
    std::string bytes = catalogue({{"Open", "Offen"}});
    // The descriptor at 28 holds the length in its first four bytes and the offset in the next
    // four. Changing the low byte turns offset 44 into 127, beyond the 55 bytes of the catalogue,
    // while the length stays 4. A start outside the data throws, unlike a string that merely runs
    // over the end.
    bytes[28 + 4] = '\x7f';  // the original's offset
    EXPECT_THROW(parse(bytes), std::out_of_range);
}

// Catalogue files in memory, by "domain/file"; every read is counted.
struct fake_files {
    std::map<std::string, std::string> files;
    std::vector<std::string> reads;

    // The returned function keeps a pointer to this object, so the object must outlive the
    // translator using it. In return, files changed later are seen by the next read.
    translator::catalogue_reader reader() {
        return [this](const qstring& domain, const std::string& name) {
            const std::string path = domain.str() + "/" + name;
            // Recorded before the lookup, so that attempts at missing files count too.
            reads.push_back(path);
            const auto found = files.find(path);
            if (found == files.end())
                BOOST_THROW_EXCEPTION(file_not_found(path));
            return found->second;
        };
    }
};

// Only the outer message gets the domain; the argument stays in the empty one.
istring in_domain(const char* text, const char* domain, const char* argument = nullptr) {
    istring m(text);
    m.domain = qstring(domain);
    if (argument)
        m.add_argument(istring(argument));
    return m;
}

TEST(CatalogueTest, TranslatorReadsTheLanguageThenEnglishInTheDomainFolder) {
    fake_files fs;
    fs.files["menu/de.mo"] = catalogue({{"Open", "Offnen"}});
    fs.files["menu/en.mo"] = catalogue({{"%1% file(s)", "%&1[one file%|%1% files%]"}});
    translator t(fs.reader());

    t.set_language(qstring("menu"), qstring("de"));
    EXPECT_EQ(fs.reads, std::vector<std::string>{"menu/de.mo"});
    EXPECT_EQ(t(in_domain("Open", "menu")), qstring("Offnen"));
    t.set_language(qstring("menu"), qstring("de"));  // the same language again reads nothing
    EXPECT_EQ(fs.reads.size(), 1u);

    // No "fr.mo": English texts under French rules, where 0 takes the first branch.
    t.set_language(qstring("menu"), qstring("fr"));
    EXPECT_EQ(fs.reads, (std::vector<std::string>{"menu/de.mo", "menu/fr.mo", "menu/en.mo"}));
    // The table carries the requested language although its texts came from the English file, and
    // the plural rules follow that language.
    EXPECT_EQ(t.tables().at(qstring("menu")).language, qstring("fr"));
    EXPECT_EQ(t(in_domain("%1% file(s)", "menu", "0")), qstring("one file"));
    EXPECT_EQ(in_domain("Open", "menu")(t), qstring("Open"));

    // The empty language for a domain never set does nothing.
    t.set_language(qstring("other"), qstring());
    EXPECT_EQ(fs.reads.size(), 3u);
}

TEST(CatalogueTest, TranslatorReadsCataloguesBelowItsDirectory) {
    tarvine::testing::temp_dir dir;
    tarvine::testing::spill(dir / "menu" / "de.mo", catalogue({{"Open", "Offnen"}}));
    tarvine::testing::spill(dir / "menu" / "en.mo", catalogue({{"Open", "Open it"}}));
    const fs::path folder = fs::from_native(dir.path());
    EXPECT_EQ(read_file(folder / "menu", "de.mo"), catalogue({{"Open", "Offnen"}}));
    EXPECT_THROW(read_file(folder, "de.mo"), file_not_found);

    translator t(folder);
    t.set_language(qstring("menu"), qstring("de"));
    EXPECT_EQ(t(in_domain("Open", "menu")), qstring("Offnen"));
    t.set_language(qstring("menu"), qstring("sv"));  // no "sv.mo": the English catalogue
    EXPECT_EQ(t(in_domain("Open", "menu")), qstring("Open it"));
    // This folder has neither a German nor an English catalogue, so the fallback fails as well.
    EXPECT_THROW(t.set_language(qstring("items"), qstring("de")), file_not_found);
}

TEST(CatalogueTest, SecondDomainRebuildsTheMapOverBothTables) {
    fake_files fs;
    fs.files["menu/de.mo"] = catalogue({{"Open", "Offnen"}});
    fs.files["items/de.mo"] = catalogue({{"Sword", "Schwert"}});
    translator t(fs.reader());
    t.set_language(qstring("menu"), qstring("de"));
    t.set_language(qstring("items"), qstring("de"));
    ASSERT_EQ(t.table_map().size(), 2u);
    // Compares addresses, not contents: the map has to point at the very tables the translator
    // holds, also for the domain that was loaded first.
    for (const auto& [domain, table] : t.table_map())
        EXPECT_EQ(table, &t.tables().at(domain));
    EXPECT_EQ(t(in_domain("Open", "menu")), qstring("Offnen"));
    EXPECT_EQ(t(in_domain("Sword", "items")), qstring("Schwert"));
}

TEST(CatalogueTest, FailedLoadLeavesTheTranslatorUsable) {
    fake_files fs;
    fs.files["menu/de.mo"] = catalogue({{"Open", "Offnen"}});
    // The count asks for 1000 descriptors from 28, where the data already ends, so parsing fails
    // after the file itself was read successfully.
    fs.files["menu/fr.mo"] = header(0x950412de, 0, 1000, 28, 28);  // counts past the end
    translator t(fs.reader());
    t.set_language(qstring("menu"), qstring("de"));

    EXPECT_THROW(t.set_language(qstring("menu"), qstring("fr")), parse_error);
    // The failed request must leave both the recorded language and the old table in place.
    EXPECT_EQ(t.languages().at(qstring("menu")), qstring("de"));
    EXPECT_EQ(t(in_domain("Open", "menu")), qstring("Offnen"));

    // The catalogue mended, the same request reads again.
    fs.files["menu/fr.mo"] = catalogue({{"Open", "Ouvrir"}});
    // Works only because the failure did not record "fr"; had it done so, this would count as the
    // same language again and read nothing.
    t.set_language(qstring("menu"), qstring("fr"));
    EXPECT_EQ(t(in_domain("Open", "menu")), qstring("Ouvrir"));
}

TEST(CatalogueTest, MissingCataloguesRaiseFileNotFoundAndRecordTheDomainOnly) {
    fake_files fs;
    translator t(fs.reader());
    EXPECT_THROW(t.set_language(qstring("menu"), qstring("de")), file_not_found);
    EXPECT_EQ(fs.reads, (std::vector<std::string>{"menu/de.mo", "menu/en.mo"}));
    // The lookup by at would throw if the domain were absent, so this shows it is recorded, with
    // an empty language. A later request for "de" therefore still differs from what is recorded.
    EXPECT_EQ(t.languages().at(qstring("menu")), qstring());
    EXPECT_TRUE(t.table_map().empty());
    EXPECT_EQ(t(in_domain("Open", "menu")), qstring("Open"));  // no table: untranslated
}

}  // namespace
}  // namespace tarvine
