/*
 * Fills a string table from a binary message catalogue. The constructor keeps the whole input as
 * text, reads the header through the stream, checks both descriptor tables, and then cuts each
 * original and its translation out of the text. A wrong magic number or revision is logged and
 * leaves the table without entries, while damage found later raises an exception.
 */
#include "tarvine/i18n/string_table.hpp"

#include "tarvine/core/log.hpp"
#include "tarvine/util/bin_stream.hpp"

#include <cstdint>
#include <vector>

namespace tarvine {

namespace {

constexpr std::uint32_t catalogue_magic = 0x950412de;
// The same four bytes in reverse order, which is how a catalogue written with the other byte order
// is recognised.
constexpr std::uint32_t swapped_catalogue_magic = 0xde120495;

struct string_descriptor {
    std::uint32_t length;
    std::uint32_t offset;
};

// A damaged count must not make the reader ask for gigabytes: each descriptor table is
// checked against the catalogue's size before anything is allocated.
void check_descriptor_table(bin_istream& in, std::uint32_t at, std::uint32_t count) {
    in.seek(at);
    // The product is taken in 64 bits: a count of 0x20000000 times 8 is 2^32, which would wrap to
    // 0 in 32 bits and pass. The seek comes first because the room left is measured from the
    // table's start.
    if (std::uint64_t(count) * 8 > in.size() - in.position())
        in.fail("Read past end of stream.");
}

std::vector<string_descriptor> read_descriptors(bin_istream& in, std::uint32_t at,
                                                std::uint32_t count, bool swap) {
    in.seek(at);
    // Allocates for the full count at once, so check_descriptor_table() has to have passed for the
    // same table.
    std::vector<string_descriptor> descriptors(count);
    for (auto& d : descriptors) {
        d.length = in.read<std::uint32_t>(swap);
        d.offset = in.read<std::uint32_t>(swap);
    }
    return descriptors;
}

}  // namespace

string_table::string_table(const qstring& language, bin_istream& in) : language(language) {
    const std::uint64_t start = in.position();
    const std::string text = in.read_rest();
    // Reading the rest moved the stream to its end; the header is read from where it began.
    in.seek(start);

    // Read without swapping, since the byte order is not known until this value is compared.
    const std::uint32_t magic = in.read<std::uint32_t>();
    if (magic != catalogue_magic && magic != swapped_catalogue_magic) {
        log_message(4, "String table missing magic number.");
        return;
    }
    const bool swap = magic == swapped_catalogue_magic;
    const std::uint32_t revision = in.read<std::uint32_t>(swap);
    if (revision != 0) {
        log_message(4, "Unsupported string table version number: %s", revision);
        return;
    }
    const std::uint32_t count = in.read<std::uint32_t>(swap);
    const std::uint32_t originals_at = in.read<std::uint32_t>(swap);
    const std::uint32_t translations_at = in.read<std::uint32_t>(swap);
    if (count == 0) {
        in.seek(originals_at);
        in.seek(translations_at);
        return;
    }
    // Both tables are checked before either is read, so a bad second table costs no allocation for
    // the first.
    check_descriptor_table(in, originals_at, count);
    check_descriptor_table(in, translations_at, count);
    const auto originals = read_descriptors(in, originals_at, count, swap);
    const auto translations = read_descriptors(in, translations_at, count, swap);
    for (std::uint32_t i = 0; i < count; ++i) {
        // An offset past the end raises std::out_of_range; a length past the end is cut.
        const qstring key(text.substr(originals[i].offset, originals[i].length));
        const qstring translation(text.substr(translations[i].offset, translations[i].length));
        // When an original occurs twice, the later translation replaces the earlier one.
        entries.insert_or_assign(key, translation);
    }
}

}  // namespace tarvine
