#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <streambuf>
#include <string>
#include <system_error>
#include <variant>
#include <vector>

namespace tarvine::fs {

// Sizes of one file as an archive holds it.
struct file_info {
    uint64_t size = 0;         // bytes that read() delivers
    uint64_t stored_size = 0;  // bytes the file occupies in the archive (compressed size if packed)
};

using name_list = std::vector<std::string>;

// Bits of the open mode of open_streambuf.
inline constexpr uint8_t open_read = 1;
inline constexpr uint8_t open_write = 2;
inline constexpr uint8_t open_text = 8;

// What a write does with the file it replaces, in an archive that keeps that file as a backup (a
// directory's "NAME.bak"): `replace` makes it the backup; `keep` lets it go and leaves the backup
// as it is, for a caller that knows the file it replaces is no copy worth going back to.
enum class backup { replace, keep };

// A store of named files; names are relative to the archive's root, '/' between components.
class archive {
public:
    // The contents of a file, or the generic error code for a missing one.
    class try_read_result {
    public:
        try_read_result(std::string contents) : value_(std::move(contents)) {}
        try_read_result(std::error_code error) : value_(error) {}

        bool has_value() const { return std::holds_alternative<std::string>(value_); }
        explicit operator bool() const { return has_value(); }
        std::string& value() { return std::get<std::string>(value_); }
        const std::string& value() const { return std::get<std::string>(value_); }
        // Empty (value 0) when the result holds contents.
        std::error_code error() const {
            return has_value() ? std::error_code() : std::get<std::error_code>(value_);
        }

    private:
        std::variant<std::string, std::error_code> value_;
    };

    virtual ~archive() = default;

    // Replaces out with the whole file; a missing file raises tarvine::file_not_found.
    virtual void read(const std::string& name, std::string& out) = 0;
    virtual try_read_result try_read(const std::string& name);
    void write(const std::string& name, const std::string& data) {
        write(name, data, backup::replace);
    }
    virtual void write(const std::string& name, const std::string& data, backup kept);
    // The same with bytes the caller keeps too, which do not change: an archive that queues its
    // writes queues them without a copy (a saved game is megabytes); others write a copy.
    virtual void write_shared(const std::string& name, std::shared_ptr<const std::string> data,
                              backup kept);
    // Writes and returns once the data is stored; a failure raises
    // std::filesystem::filesystem_error naming the file and the system's reason, for callers that
    // must tell the user.
    void write_and_wait(const std::string& name, const std::string& data) {
        write_and_wait(name, data, backup::replace);
    }
    virtual void write_and_wait(const std::string& name, const std::string& data, backup kept);
    // What became of the last write of the name: whether it is still queued, and once it is
    // done, why it failed (an empty code when the data is stored). Archives that write at once
    // are never pending and report no failure.
    struct write_state {
        bool pending = false;
        std::error_code error;
    };
    virtual write_state last_write(const std::string& name);
    virtual void remove(const std::string& name);
    virtual void rename(const std::string& old_name, const std::string& new_name);
    virtual bool exists(const std::string& name) = 0;
    virtual std::optional<file_info> file_size(const std::string& name) = 0;
    // Every name that begins with prefix, the prefix included.
    virtual name_list list_prefix(const std::string& prefix) = 0;
    // Every file below dir (recursively), relative to dir.
    virtual name_list list(const std::string& dir);
    virtual void flush() {}
    virtual std::unique_ptr<std::streambuf> open_streambuf(const std::string& name, uint8_t mode);

    std::string read_string(const std::string& name);
    // The file as UTF-8 text with LF line ends.
    void read_text(const std::string& name, std::string& out);
    std::string read_text(const std::string& name);
};

}  // namespace tarvine::fs
