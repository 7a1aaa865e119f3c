#pragma once

// A file reference of the mounted tree: read alternatives, tried in order until one has the
// file, and write-also targets. Text form: pieces separated by "|" (another alternative) and
// "&" (a write-also target), each percent-encoded, for instance "BASE/a|BASE/b&PWD/c".

#include <cstdint>
#include <istream>
#include <memory>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "tarvine/fs/archive.hpp"
#include "tarvine/fs/node.hpp"

namespace tarvine::fs {

class path {
public:
    path() = default;
    // The node of the name as the only read alternative; the name is neither split at "|"
    // nor decoded. A name that gives no node (a single component that is no mount) gives an
    // empty path.
    explicit path(const std::string& name);

    static path parse(std::string_view text);
    // The native path (UTF-8) made absolute, under "ROOT", as from_native (native_path.hpp)
    // makes it.
    static path from_native_utf8(const std::string& native);

    // Appends the component(s) to every node; ".." collapses.
    path& operator/=(const std::string& component);
    path operator/(const std::string& component) const;
    // Appends the text to every full name (an extension, say).
    path& operator+=(const std::string& suffix);
    path operator+(const std::string& suffix) const;
    path& add(const path& other);
    path& add(path&& other);
    void remove_duplicates();
    // Every node replaced by its parent; nodes without one are dropped.
    path parent() const;

    bool empty() const { return read_.empty() && write_also_.empty(); }
    bool exists() const;
    std::optional<file_info> file_size() const;
    std::string filename() const;
    std::string extension() const;
    std::string to_string() const;

    std::string read() const;
    std::string read_text() const;
    archive::try_read_result try_read() const;
    // Writes through the first read alternative only. Without read alternatives the data goes
    // to every write-also target; that succeeds when at least one took it.
    void write(const std::string& data, backup kept = backup::replace) const;
    // The same with bytes the caller keeps too, unchanged: queued without a copy where the
    // archive queues its writes.
    void write_shared(std::shared_ptr<const std::string> data, backup kept = backup::replace) const;
    void write_if_changed(const std::string& data) const;
    // Writes through the first read alternative and returns once the data is stored; a failure
    // raises std::filesystem::filesystem_error with the file and the reason.
    void write_and_wait(const std::string& data, backup kept = backup::replace) const;
    // What became of the last write through the first read alternative (archive::last_write).
    archive::write_state last_write() const;
    void remove() const;
    // Null when no alternative opens (for writing: when the first one cannot).
    std::unique_ptr<std::basic_streambuf<char>> open_streambuf(uint8_t mode) const;

    // Narrows the read alternatives to the first that exists.
    bool try_resolve();
    void resolve();
    bool resolve_or_clear();

    name_list list() const;

    const std::vector<node_ptr>& read_alternatives() const { return read_; }
    const std::vector<node_ptr>& write_also_targets() const { return write_also_; }

    // Same nodes in the same order.
    bool operator==(const path& other) const = default;

private:
    std::vector<node_ptr> read_;
    std::vector<node_ptr> write_also_;
};

// Writes the text form (to_string), so a path can be the argument of a formatted message.
std::ostream& operator<<(std::ostream& out, const path& file);

// A standard stream that solely owns its stream buffer. Without a buffer it is bad, so every
// read or write fails at once.
template <typename Stream>
class generic_stream : public Stream {
public:
    explicit generic_stream(std::unique_ptr<std::basic_streambuf<char>> buffer = nullptr)
        : Stream(nullptr) {
        set_buffer(std::move(buffer));
    }
    generic_stream(const generic_stream&) = delete;
    generic_stream& operator=(const generic_stream&) = delete;

    ~generic_stream() override {
        // Detached first: destroying a file buffer flushes and closes it, and the stream must
        // not point at it meanwhile.
        this->rdbuf(nullptr);
        buffer_.reset();
    }

    // Takes ownership of the buffer (null leaves the stream bad) and releases the previous one.
    void set_buffer(std::unique_ptr<std::basic_streambuf<char>> buffer) {
        this->rdbuf(buffer.get());
        buffer_.swap(buffer);
    }
    std::basic_streambuf<char>* buffer() const { return buffer_.get(); }

private:
    std::unique_ptr<std::basic_streambuf<char>> buffer_;
};

// A file opened through a path: over std::istream for reading, over std::ostream for writing.
template <typename Stream>
class file_stream : public generic_stream<Stream> {
    static_assert(std::is_same_v<Stream, std::istream> || std::is_same_v<Stream, std::ostream>);

public:
    static constexpr uint8_t mode = std::is_same_v<Stream, std::istream> ? open_read : open_write;

    file_stream() = default;
    explicit file_stream(const path& file) : generic_stream<Stream>(file.open_streambuf(mode)) {}
};

}  // namespace tarvine::fs
