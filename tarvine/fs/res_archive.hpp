#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "tarvine/fs/archive.hpp"

namespace tarvine::fs {

class native_read_buffer;

// The two signatures a resource archive file begins with. The older one has no version field
// and counts as version -1; the newer one is followed by an int32 version.
inline constexpr std::string_view res_archive_old_signature{"quorvell archive", 16};
inline constexpr std::string_view res_archive_signature{"tarvine archive\0", 16};

// Entry storage methods; any other value reads as stored.
inline constexpr uint32_t res_method_stored = 0;
inline constexpr uint32_t res_method_xz = 1;
inline constexpr uint32_t res_method_zstd = 2;

// A packed, read-only archive file: signature, entries, directory and an 8-byte trailer.
// Reads are safe from several threads; open and close are not.
class res_archive : public archive {
public:
    struct entry {
        uint32_t offset = 0;       // start of the stored bytes, relative to the base offset
        uint32_t stored_size = 0;  // bytes stored
        uint32_t size = 0;         // bytes after decompression; 0 reads as empty
        uint32_t method = 0;
        std::array<unsigned char, 64> sha512{};  // of the stored bytes; checked from version 1
    };

    // Neither constructor raises for a missing file or a file that is not an archive (test
    // is_open); a damaged directory raises tarvine::data_error.
    explicit res_archive(const std::string& file_name);
    explicit res_archive(std::unique_ptr<std::streambuf> buffer);
    ~res_archive() override;

    void open_file(const std::string& file_name);
    // Takes the buffer out of the caller's pointer.
    void open(std::unique_ptr<std::streambuf>& buffer);
    void close();
    bool is_open();
    // Why the last open left the archive closed, in words for a player ("an empty file, not an
    // archive"); empty after an open that succeeded. A damaged directory raises instead.
    const std::string& open_failure() const { return open_failure_; }

    void read(const std::string& name, std::string& out) override;
    bool exists(const std::string& name) override;
    std::optional<file_info> file_size(const std::string& name) override;
    name_list list_prefix(const std::string& prefix) override;

private:
    // What reading a packed entry needs besides its output: the stored bytes and a decoder.
    // Kept for the next read, so that neither is allocated (nor its memory faulted in) again.
    struct read_scratch;
    class scratch_lease;

    void read_directory(std::streambuf& buffer, int32_t version);
    bool has_buffer();
    // Replaces `stored` with the entry's stored bytes, checked against its digest.
    void read_stored(const std::string& name, const entry& e, std::string& stored);

    std::map<std::string, entry> entries_;
    std::unique_ptr<std::streambuf> stream_;
    native_read_buffer* native_ = nullptr;  // the stream, when it is a native file
    std::mutex mutex_;  // guards the stream position and the presence of the stream
    std::vector<std::unique_ptr<read_scratch>> scratch_;  // idle ones; as many as readers at once
    std::mutex scratch_mutex_;
    uint32_t base_offset_ = 0;
    bool has_sha512_ = false;
    uint64_t file_length_ = 0;
    std::string file_name_;  // for error details; empty for an archive opened from a buffer
    std::string open_failure_;
};

}  // namespace tarvine::fs
