#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <streambuf>
#include <string>

namespace tarvine::fs {

// A read-only, seekable stream buffer on a native file. Unlike std::filebuf, a failing read
// raises tarvine::error instead of looking like the end of the file, so a caller never takes
// truncated data for the whole file.
class native_read_buffer : public std::streambuf {
public:
    // Null when the file cannot be opened (errno tells why) or is not a regular file: a pipe
    // would block the open or the reads until another program writes to it, a device never
    // ends. A link counts as what it leads to. For a file that is not regular, errno is 0 and
    // `not_regular` (when given) says what it is instead ("a named pipe").
    static std::unique_ptr<native_read_buffer> open(const std::filesystem::path& path,
                                                    std::string* not_regular = nullptr);
    ~native_read_buffer() override;

    native_read_buffer(const native_read_buffer&) = delete;
    native_read_buffer& operator=(const native_read_buffer&) = delete;

    // Reads up to n bytes at a position of the file, without using or moving the stream's
    // position, so several threads may call it at once. Short only at the end of the file;
    // raises on an I/O error.
    std::size_t read_at(std::uint64_t pos, char* s, std::size_t n);

protected:
    int_type underflow() override;
    std::streamsize xsgetn(char_type* s, std::streamsize n) override;
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode) override;
    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;

private:
    native_read_buffer(int fd, std::filesystem::path path);
    // Reads at most n bytes; 0 at the end of the file; raises on an I/O error.
    std::size_t read_some(char* s, std::size_t n);

    int fd_;
    std::filesystem::path path_;
    char buffer_[4096];
};

// Replaces out with the whole of a regular file: one open, one fstat and, while the file keeps
// the size fstat gave, one read. False, with out unchanged, when the file cannot be opened or is
// not a regular file (a directory, a device, a pipe: none of them is opened for more than the
// check); raises tarvine::error on a read error.
bool read_regular_file(const std::string& native_path, std::string& out);

}  // namespace tarvine::fs
