#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tarvine/fs/res_archive.hpp"

namespace tarvine::fs {

// One directory record exactly as it is to be stored.
struct res_archive_record {
    std::string name;
    std::string stored;  // the bytes as stored (compressed for methods 1 and 2)
    uint32_t size = 0;   // the length after decompression
    uint32_t method = res_method_stored;
    // Of `stored`; computed when absent (versions from 1 store it).
    std::optional<std::array<unsigned char, 64>> sha512;
};

// Lays out an archive: signature (version -1 takes the older one, without a version field),
// the stored bytes in record order, the directory in record order, then the trailer. Entry and
// directory offsets are written relative to base_offset. Records are written as given, without
// checks, so odd archives can be built on purpose; raises tarvine::error when the archive would
// not fit the format's 32-bit positions.
std::string encode_res_archive(const std::vector<res_archive_record>& records, int32_t version,
                               uint32_t base_offset = 0);

// The record for one file, compressed by `method` (stored, xz or zstd).
res_archive_record make_res_record(const std::string& name, const std::string& data,
                                   uint32_t method);

// Raises tarvine::error unless the name is non-empty components separated by '/', none of
// them "." or "..".
void check_res_entry_name(const std::string& name);

// A reproducible archive of the files: entries sorted by name, every entry by one method.
// Version -1 allows only stored entries.
std::string pack_res_archive(const std::map<std::string, std::string>& files, uint32_t method,
                             int32_t version = 1);

// Every file below the directory as a directory archive lists it (names beginning with '.'
// skipped), packed by pack_res_archive.
std::string pack_res_directory(const std::filesystem::path& dir, uint32_t method,
                               int32_t version = 1);

}  // namespace tarvine::fs
