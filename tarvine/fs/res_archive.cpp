#include "tarvine/fs/res_archive.hpp"

#include <boost/throw_exception.hpp>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <new>
#include <sstream>
#include <string>
#include <system_error>

#include "tarvine/core/error.hpp"
#include "tarvine/core/error_info.hpp"
#include "tarvine/core/log.hpp"
#include "tarvine/fs/native_read_buffer.hpp"
#include "tarvine/libs/buffer_memory.hpp"
#include "tarvine/libs/lzma.hpp"
#include "tarvine/libs/zstd.hpp"
#include "tarvine/util/hash.hpp"
#include "tarvine/util/hex.hpp"
#include "tarvine/util/unicode.hpp"

namespace tarvine::fs {
namespace {

[[noreturn]] void damaged(const std::string& file, const std::string& what) {
    tarvine::data_error error("Damaged resource archive: %s", what);
    if (!file.empty())
        error << file_name_info(file);
    BOOST_THROW_EXCEPTION(error);
}

uint32_t little_endian_u32(const unsigned char* b) {
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

// The directory comes from outside: it is read whole (its size is bounded by the file's) and
// every field is checked against what is left of it, so a damaged directory ends with an error
// instead of a partial table or a huge allocation.
class directory_reader {
public:
    directory_reader(const std::string& bytes, const std::string& file)
        : at_(bytes.data()), end_(bytes.data() + bytes.size()), file_(file) {}

    [[noreturn]] void fail(const std::string& what) const { damaged(file_, what); }

    uint64_t remaining() const { return static_cast<uint64_t>(end_ - at_); }

    const char* bytes(uint64_t n) {
        if (n > remaining())
            fail("truncated directory");
        const char* start = at_;
        at_ += n;
        return start;
    }

    uint32_t u32() { return little_endian_u32(reinterpret_cast<const unsigned char*>(bytes(4))); }

    int32_t i32() { return static_cast<int32_t>(u32()); }

private:
    const char* at_;
    const char* end_;
    const std::string& file_;
};

bool seek(std::streambuf& buffer, uint64_t pos) {
    const auto at = std::streampos(static_cast<std::streamoff>(pos));
    return buffer.pubseekpos(at, std::ios::in) == at;
}

}  // namespace

struct res_archive::read_scratch {
    // A buffer above this is let go after its read: one large entry must not hold its size in
    // memory for the archive's life.
    static constexpr std::size_t kept_capacity = std::size_t(4) << 20;  // bytes

    std::string stored;
    std::unique_ptr<zstd_decoder> zstd;  // made on the first zstd entry
};

// Takes an idle scratch of the archive's, or a new one, and gives it back afterwards.
class res_archive::scratch_lease {
public:
    explicit scratch_lease(res_archive& archive) : archive_(archive) {
        {
            std::lock_guard lock(archive_.scratch_mutex_);
            if (!archive_.scratch_.empty()) {
                scratch_ = std::move(archive_.scratch_.back());
                archive_.scratch_.pop_back();
            }
        }
        if (!scratch_)
            scratch_ = std::make_unique<read_scratch>();
    }
    ~scratch_lease() {
        if (scratch_->stored.capacity() > read_scratch::kept_capacity)
            std::string().swap(scratch_->stored);
        std::lock_guard lock(archive_.scratch_mutex_);
        try {
            archive_.scratch_.push_back(std::move(scratch_));
        } catch (const std::bad_alloc&) {
            // Not kept, then: the next read makes another.
        }
    }
    scratch_lease(const scratch_lease&) = delete;
    scratch_lease& operator=(const scratch_lease&) = delete;

    read_scratch* operator->() const { return scratch_.get(); }

private:
    res_archive& archive_;
    std::unique_ptr<read_scratch> scratch_;
};

res_archive::res_archive(const std::string& name) {
    open_file(name);
}

res_archive::res_archive(std::unique_ptr<std::streambuf> buffer) {
    open(buffer);
}

res_archive::~res_archive() {
    try {
        close();
    } catch (...) {
    }
}

void res_archive::open_file(const std::string& name) {
    std::string not_regular;
    std::unique_ptr<std::streambuf> buffer =
        native_read_buffer::open(utf8_to_native_path(name), &not_regular);
    if (!buffer && !not_regular.empty()) {
        // A directory, a pipe or a device is no archive, like a file shorter than a signature:
        // it is named and passed over, never read (a pipe would wait for a writer for ever).
        close();
        open_failure_ = not_regular + ", not an archive";
        return;
    }
    if (!buffer) {
        const std::string reason = std::error_code(errno, std::generic_category()).message();
        log_message(4, "res_archive: Unable to open file '%s'", name);
        close();
        open_failure_ = reason;
        return;
    }
    close();
    file_name_ = name;
    open(buffer);
}

bool res_archive::has_buffer() {
    std::lock_guard lock(mutex_);
    return stream_ != nullptr;
}

bool res_archive::is_open() {
    return has_buffer();
}

void res_archive::close() {
    if (!has_buffer())
        return;
    native_ = nullptr;
    stream_.reset();
    entries_.clear();
    file_name_.clear();
}

void res_archive::open(std::unique_ptr<std::streambuf>& buffer) {
    log_message(1, "Opening res_archive");
    if (has_buffer())
        close();
    open_failure_ = "no file given";
    if (!buffer)
        return;
    stream_ = std::move(buffer);
    native_ = dynamic_cast<native_read_buffer*>(stream_.get());

    char signature[16];
    if (const std::streamsize got = stream_->sgetn(signature, 16); got != 16) {
        close();
        open_failure_ = got <= 0 ? "an empty file, not an archive"
                                 : "too short for an archive (" + std::to_string(got) + " bytes)";
        return;
    }
    const std::string_view head(signature, 16);
    int32_t version = -1;
    if (head == res_archive_signature) {
        // The version is part of the header: a file that ends inside it is not an archive.
        unsigned char v[4];
        if (stream_->sgetn(reinterpret_cast<char*>(v), 4) != 4) {
            close();
            open_failure_ = "cut short inside the archive's header";
            return;
        }
        version = static_cast<int32_t>(little_endian_u32(v));
    } else if (head != res_archive_old_signature) {
        const std::string first = to_hex(std::string(head));
        log_message(4, "Not a valid archive.");
        log_message(4, "First 16 bytes: %s", first);
        close();
        open_failure_ = "not an archive (it begins with " + first + ")";
        return;
    }

    try {
        read_directory(*stream_, version);
    } catch (const tarvine::error& e) {
        close();
        open_failure_ = error_text(e);
        throw;
    } catch (...) {
        close();
        open_failure_ = "unreadable";
        throw;
    }
    open_failure_.clear();
    log_message(1, "Opened res_archive");
}

// Reads `n` bytes at `pos` whole; false when the stream ends first.
bool read_exactly(std::streambuf& buffer, uint64_t pos, std::string& out, uint64_t n) {
    resize_for_overwrite(out, static_cast<std::size_t>(n));
    return seek(buffer, pos) &&
           buffer.sgetn(out.data(), static_cast<std::streamsize>(n)) == std::streamsize(n);
}

void res_archive::read_directory(std::streambuf& buffer, int32_t version) {
    const std::streampos end = buffer.pubseekoff(0, std::ios::end, std::ios::in);
    if (end == std::streampos(std::streamoff(-1)))
        damaged(file_name_, "file is not seekable");
    file_length_ = static_cast<uint64_t>(std::streamoff(end));
    std::string bytes;
    if (file_length_ < 8 || !read_exactly(buffer, file_length_ - 8, bytes, 8))
        damaged(file_name_, "no trailer");

    directory_reader trailer(bytes, file_name_);
    const uint32_t directory_offset = trailer.u32();  // signed in the file; only the sum counts
    base_offset_ = trailer.u32();
    const uint64_t directory_pos = uint32_t(directory_offset + base_offset_);
    // The directory ends where the trailer begins.
    if (directory_pos > file_length_ - 8 ||
        !read_exactly(buffer, directory_pos, bytes, file_length_ - 8 - directory_pos))
        trailer.fail("directory offset past the end of the file");

    directory_reader dir(bytes, file_name_);
    const int32_t count = dir.i32();
    has_sha512_ = version > 0;
    const uint64_t smallest_entry = 16 + (version >= 0 ? 4 : 0) + (version > 0 ? 64 : 0);
    if (count < 0 || uint64_t(count) > dir.remaining() / smallest_entry)
        dir.fail("entry count out of range");

    for (int32_t left = count; left > 0; --left) {
        const int32_t name_length = dir.i32();
        if (name_length < 0 || uint64_t(name_length) > dir.remaining())
            dir.fail("name length out of range");
        std::string name(dir.bytes(uint64_t(name_length)), static_cast<std::size_t>(name_length));
        entry e;
        e.offset = dir.u32();
        e.stored_size = dir.u32();
        e.size = dir.u32();
        e.method = version < 0 ? res_method_stored : dir.u32();
        if (version > 0)
            std::memcpy(e.sha512.data(), dir.bytes(e.sha512.size()), e.sha512.size());
        const uint64_t start = uint32_t(base_offset_ + e.offset);
        if (start + e.stored_size > file_length_)
            dir.fail("data of '" + name + "' past the end of the file");
        // Directories are written in name order, so the end is nearly always the right place;
        // a name that occurs again keeps its last record.
        entries_.insert_or_assign(entries_.end(), std::move(name), e);
    }
}

void res_archive::read_stored(const std::string& name, const entry& e, std::string& stored) {
    // Filled whole by the read below, or refused: never zero-filled first.
    resize_for_overwrite(stored, e.stored_size);
    const uint64_t pos = uint32_t(base_offset_ + e.offset);
    bool whole;
    if (native_) {
        // Positioned reads share no stream position: no lock, and one system call.
        whole = native_->read_at(pos, stored.data(), stored.size()) == stored.size();
    } else {
        std::lock_guard lock(mutex_);
        if (!stream_)
            BOOST_THROW_EXCEPTION(tarvine::file_not_found(name));
        whole = seek(*stream_, pos) &&
                stream_->sgetn(stored.data(), e.stored_size) == std::streamsize(e.stored_size);
    }
    // A file cut short after opening: the bytes not read are no part of the entry.
    if (!whole)
        damaged(file_name_, "short read of " + name);

    if (has_sha512_) {
        if (sha512(stored) != e.sha512)
            BOOST_THROW_EXCEPTION(tarvine::data_error("Invalid sha512 checksum on file %s", name));
    }
}

void res_archive::read(const std::string& name, std::string& out) {
    const auto found = entries_.find(name);
    if (found == entries_.end())
        BOOST_THROW_EXCEPTION(tarvine::file_not_found(name));
    const entry& e = found->second;
    if (e.size == 0) {
        out.clear();
        return;
    }

    if (e.method != res_method_xz && e.method != res_method_zstd) {
        // Stored as is: the bytes read are the output.
        std::string stored;
        read_stored(name, e, stored);
        out = std::move(stored);
        return;
    }
    const scratch_lease scratch(*this);
    read_stored(name, e, scratch->stored);
    try {
        if (e.method == res_method_xz) {
            out = lzma_decompress(scratch->stored, e.size);
            return;
        }
        if (!scratch->zstd)
            scratch->zstd = std::make_unique<zstd_decoder>();
        out = scratch->zstd->decompress(scratch->stored, e.size);
    } catch (const tarvine::data_error& error) {
        // The decoder knows the bytes, not whose they are: the entry is named.
        damaged(file_name_, "entry " + log_quote(name) + ": " + error_text(error));
    }
}

bool res_archive::exists(const std::string& name) {
    return has_buffer() && entries_.find(name) != entries_.end();
}

std::optional<file_info> res_archive::file_size(const std::string& name) {
    if (!has_buffer())
        return std::nullopt;
    const auto found = entries_.find(name);
    if (found == entries_.end())
        return std::nullopt;
    return file_info{found->second.size, found->second.stored_size};
}

name_list res_archive::list_prefix(const std::string& prefix) {
    name_list names;
    for (auto it = entries_.lower_bound(prefix);
         it != entries_.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it)
        names.push_back(it->first);
    return names;
}

}  // namespace tarvine::fs
