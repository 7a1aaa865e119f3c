/*
 * A stream buffer that reads a file through POSIX calls. Small reads are served from an internal
 * buffer that underflow refills, while block reads drain that buffer and then bypass it. The
 * descriptor's offset therefore runs ahead of the reader by the unread buffered bytes, which
 * seeking has to take into account. The object owns the descriptor and closes it when destroyed.
 */
#include "tarvine/util/fs/native_read_buffer.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <boost/throw_exception.hpp>
#include <cerrno>
#include <cstring>

#include "tarvine/core/error.hpp"
#include "tarvine/core/format.hpp"
#include "tarvine/util/unicode.hpp"

namespace tarvine::fs {

std::unique_ptr<native_read_buffer> native_read_buffer::open(const std::filesystem::path& path) {
    int fd;
    // A signal may interrupt the open before it completes, which is no failure of the file, so it
    // is tried again. Other errors give a null pointer, not an exception.
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return nullptr;
    return std::unique_ptr<native_read_buffer>(new native_read_buffer(fd, path));
}

native_read_buffer::native_read_buffer(int fd, std::filesystem::path path)
    : fd_(fd), path_(std::move(path)) {}

native_read_buffer::~native_read_buffer() {
    ::close(fd_);
}

std::size_t native_read_buffer::read_some(char* s, std::size_t n) {
    for (;;) {
        const ssize_t got = ::read(fd_, s, n);
        if (got >= 0)
            return static_cast<std::size_t>(got);
        if (errno == EINTR)
            continue;
        // Saved at once, since the calls that build the message may change errno.
        const int code = errno;
        BOOST_THROW_EXCEPTION(tarvine::error(format_string(
            "Error reading '%s': %s", native_path_to_utf8(path_), std::strerror(code))));
    }
}

native_read_buffer::int_type native_read_buffer::underflow() {
    if (gptr() < egptr())
        return traits_type::to_int_type(*gptr());
    const std::size_t got = read_some(buffer_, sizeof buffer_);
    if (got == 0)
        return traits_type::eof();
    setg(buffer_, buffer_, buffer_ + got);
    return traits_type::to_int_type(*gptr());
}

std::streamsize native_read_buffer::xsgetn(char_type* s, std::streamsize n) {
    std::streamsize done = 0;
    const std::streamsize buffered = std::min<std::streamsize>(egptr() - gptr(), n);
    if (buffered > 0) {
        std::memcpy(s, gptr(), static_cast<std::size_t>(buffered));
        gbump(static_cast<int>(buffered));
        done = buffered;
    }
    // Large requests go straight into the caller's memory.
    while (done < n) {
        const std::size_t got = read_some(s + done, static_cast<std::size_t>(n - done));
        if (got == 0)
            break;
        done += static_cast<std::streamsize>(got);
    }
    return done;
}

native_read_buffer::pos_type native_read_buffer::seekoff(off_type off, std::ios_base::seekdir dir,
                                                         std::ios_base::openmode) {
    int whence = SEEK_SET;
    if (dir == std::ios_base::cur) {
        whence = SEEK_CUR;
        // With 100 bytes buffered from the file's start and 30 consumed, moving by 5 becomes -65
        // from offset 100, which is 35.
        off -= egptr() - gptr();  // the file position is ahead of the reader by what is buffered
    } else if (dir == std::ios_base::end) {
        whence = SEEK_END;
    }
    const off_t at = ::lseek(fd_, static_cast<off_t>(off), whence);
    if (at < 0)
        return pos_type(off_type(-1));
    // Empties the buffer so that the next read starts at the new offset. A failed seek returns
    // before this and keeps the buffered bytes readable.
    setg(buffer_, buffer_, buffer_);
    return pos_type(static_cast<off_type>(at));
}

native_read_buffer::pos_type native_read_buffer::seekpos(pos_type pos,
                                                         std::ios_base::openmode which) {
    return seekoff(off_type(pos), std::ios_base::beg, which);
}

}  // namespace tarvine::fs
