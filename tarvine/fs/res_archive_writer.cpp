/*
 * Builds resource archives in memory and returns them as byte strings, leaving it to the caller to
 * store them. A directory is read whole into a map of names to contents; each name is checked and
 * each content becomes a record, compressed if asked. The encoder then lays the records out in one
 * pass, noting where each one's bytes start, because the directory that needs those offsets
 * follows the data. Lengths and positions are 32 bits wide, so a larger one raises.
 */
#include "tarvine/fs/res_archive_writer.hpp"

#include <boost/throw_exception.hpp>
#include <limits>

#include "tarvine/core/error.hpp"
#include "tarvine/fs/dir_archive.hpp"
#include "tarvine/libs/lzma.hpp"
#include "tarvine/libs/zstd.hpp"
#include "tarvine/util/hash.hpp"
#include "tarvine/util/unicode.hpp"

namespace tarvine::fs {
namespace {

// Appends the low byte first whatever the machine's byte order: 0x01020304 becomes 04 03 02 01.
void put_u32(std::string& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<char>(value >> shift));
}

uint32_t checked_u32(uint64_t value, const std::string& what) {
    if (value > std::numeric_limits<uint32_t>::max())
        BOOST_THROW_EXCEPTION(tarvine::error("Too large for a resource archive: %s", what));
    return static_cast<uint32_t>(value);
}

}  // namespace

std::string encode_res_archive(const std::vector<res_archive_record>& records, int32_t version,
                               uint32_t base_offset) {
    std::string out;
    if (version < 0) {
        out.append(res_archive_old_signature);
    } else {
        out.append(res_archive_signature);
        put_u32(out, static_cast<uint32_t>(version));
    }

    std::vector<uint32_t> offsets;
    offsets.reserve(records.size());
    for (const res_archive_record& r : records) {
        // The first entry lies at 20 (16 signature bytes and 4 of version), or at 16 in the older
        // layout. The subtraction wraps modulo 2^32 when base_offset exceeds the position.
        offsets.push_back(checked_u32(out.size(), r.name) - base_offset);
        // Called only to raise: the directory loop narrows this size without checking it again.
        checked_u32(r.stored.size(), r.name);
        out.append(r.stored);
    }

    const uint32_t directory_pos = checked_u32(out.size(), "directory");
    put_u32(out, checked_u32(records.size(), "entry count"));
    for (std::size_t i = 0; i < records.size(); ++i) {
        const res_archive_record& r = records[i];
        put_u32(out, checked_u32(r.name.size(), r.name));
        out.append(r.name);
        put_u32(out, offsets[i]);
        put_u32(out, static_cast<uint32_t>(r.stored.size()));
        put_u32(out, r.size);
        // The record grows with the version: name and three numbers at -1, the method from 0, a
        // 64-byte digest from 1.
        if (version >= 0)
            put_u32(out, r.method);
        if (version > 0) {
            const auto digest = r.sha512 ? *r.sha512 : sha512(r.stored);
            out.append(reinterpret_cast<const char*>(digest.data()), digest.size());
        }
    }
    put_u32(out, directory_pos - base_offset);
    put_u32(out, base_offset);
    checked_u32(out.size(), "archive");
    return out;
}

res_archive_record make_res_record(const std::string& name, const std::string& data,
                                   uint32_t method) {
    res_archive_record record;
    record.name = name;
    record.size = checked_u32(data.size(), name);
    record.method = method;
    switch (method) {
        case res_method_stored:
            record.stored = data;
            break;
        case res_method_xz:
            record.stored = lzma_compress(data);
            break;
        case res_method_zstd:
            record.stored = zstd_compress(data);
            break;
        default:
            BOOST_THROW_EXCEPTION(tarvine::error("Unknown compression method for '%s'", name));
    }
    return record;
}

void check_res_entry_name(const std::string& name) {
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = name.find('/', start);
        // Without a further slash the count is npos, which takes the rest. "a//b" fails on its
        // second part and "a/" on its last, both empty.
        const std::string part = name.substr(start, end == std::string::npos ? end : end - start);
        if (part.empty() || part == "." || part == "..")
            BOOST_THROW_EXCEPTION(tarvine::error("Invalid entry name '%s'", name));
        if (end == std::string::npos)
            return;
        start = end + 1;
    }
}

std::string pack_res_archive(const std::map<std::string, std::string>& files, uint32_t method,
                             int32_t version) {
    // Version -1 records have no method field, so nothing in the archive would tell that an entry
    // is compressed.
    if (version < 0 && method != res_method_stored)
        BOOST_THROW_EXCEPTION(
            tarvine::error("Archives of version %s store every entry as is", version));
    std::vector<res_archive_record> records;
    records.reserve(files.size());
    // std::map orders by byte-wise comparison, as the reader does.
    for (const auto& [name, data] : files) {
        check_res_entry_name(name);
        records.push_back(make_res_record(name, data, method));
    }
    return encode_res_archive(records, version);
}

std::string pack_res_directory(const std::filesystem::path& dir, uint32_t method, int32_t version) {
    dir_archive source(native_path_to_utf8(dir));
    std::map<std::string, std::string> files;
    for (const std::string& name : source.list(""))
        source.read(name, files[name]);
    return pack_res_archive(files, method, version);
}

}  // namespace tarvine::fs
