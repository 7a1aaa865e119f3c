#include "tarvine/fs/native_read_buffer.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <boost/throw_exception.hpp>
#include <cerrno>
#include <cstring>

#include "tarvine/core/error.hpp"
#include "tarvine/core/format.hpp"
#include "tarvine/libs/buffer_memory.hpp"
#include "tarvine/util/unicode.hpp"

namespace tarvine::fs {
namespace {

[[noreturn]] void raise_read_error(const std::string& name, int code) {
    BOOST_THROW_EXCEPTION(
        tarvine::error(format_string("Error reading '%s': %s", name, std::strerror(code))));
}

[[noreturn]] void raise_read_error(const std::filesystem::path& path, int code) {
    raise_read_error(native_path_to_utf8(path), code);
}

int open_for_reading(const char* native_path, int flags) {
    int fd;
    do {
        fd = ::open(native_path, O_RDONLY | O_CLOEXEC | flags);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

struct fd_closer {
    int fd;
    ~fd_closer() { ::close(fd); }
};

// What a file of this kind is, in words for a player.
std::string file_kind_text(mode_t mode) {
    if (S_ISDIR(mode))
        return "a directory";
    if (S_ISFIFO(mode))
        return "a named pipe";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "not a regular file";
}

}  // namespace

bool read_regular_file(const std::string& path, std::string& out) {
    // Non-blocking, so that opening a pipe does not wait for a writer; regular files ignore it.
    const int fd = open_for_reading(path.c_str(), O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return false;
    const fd_closer closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;

    const auto size = static_cast<std::size_t>(st.st_size);
    // One byte more than the size: a read that comes back short of it has met the end. The
    // reads fill it, and it is cut back to what they filled, so it is not zero-filled first.
    std::string contents;
    resize_for_overwrite(contents, size + 1);
    std::size_t done = 0;
    for (;;) {
        if (done == contents.size())
            resize_for_overwrite(contents, std::max(2 * done, std::size_t(64) << 10));
        const std::size_t wanted = contents.size() - done;
        const ssize_t got = ::read(fd, contents.data() + done, wanted);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            raise_read_error(path, errno);
        }
        done += static_cast<std::size_t>(got);
        // A file that has grown since fstat is read to its new end.
        if (got == 0 || (static_cast<std::size_t>(got) < wanted && done >= size))
            break;
    }
    contents.resize(done);
    out = std::move(contents);
    return true;
}

std::unique_ptr<native_read_buffer> native_read_buffer::open(const std::filesystem::path& path,
                                                             std::string* not_regular) {
    // Non-blocking, so that opening a pipe does not wait for a writer; it is refused below.
    const int fd = open_for_reading(path.c_str(), O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int code = errno;
        ::close(fd);
        errno = code;
        return nullptr;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        if (not_regular)
            *not_regular = file_kind_text(st.st_mode);
        errno = 0;
        return nullptr;
    }
    // Reads wait for the disk as usual; only the open was not to wait.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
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
        if (errno != EINTR)
            raise_read_error(path_, errno);
    }
}

std::size_t native_read_buffer::read_at(std::uint64_t pos, char* s, std::size_t n) {
    std::size_t done = 0;
    while (done < n) {
        const ssize_t got = ::pread(fd_, s + done, n - done, static_cast<off_t>(pos + done));
        if (got == 0)
            break;
        if (got > 0)
            done += static_cast<std::size_t>(got);
        else if (errno != EINTR)
            raise_read_error(path_, errno);
    }
    return done;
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
    while (done < n) {
        if (gptr() == egptr()) {
            // Large requests go straight into the caller's memory; small ones fill the buffer,
            // so that a reader of a few bytes at a time makes few system calls.
            if (n - done >= std::streamsize(sizeof buffer_)) {
                const std::size_t got = read_some(s + done, static_cast<std::size_t>(n - done));
                if (got == 0)
                    break;
                done += static_cast<std::streamsize>(got);
                continue;
            }
            if (traits_type::eq_int_type(underflow(), traits_type::eof()))
                break;
        }
        const std::streamsize part = std::min<std::streamsize>(egptr() - gptr(), n - done);
        std::memcpy(s + done, gptr(), static_cast<std::size_t>(part));
        gbump(static_cast<int>(part));
        done += part;
    }
    return done;
}

native_read_buffer::pos_type native_read_buffer::seekoff(off_type off, std::ios_base::seekdir dir,
                                                         std::ios_base::openmode) {
    int whence = SEEK_SET;
    if (dir == std::ios_base::cur) {
        whence = SEEK_CUR;
        off -= egptr() - gptr();  // the file position is ahead of the reader by what is buffered
    } else if (dir == std::ios_base::end) {
        whence = SEEK_END;
    }
    const off_t at = ::lseek(fd_, static_cast<off_t>(off), whence);
    if (at < 0)
        return pos_type(off_type(-1));
    setg(buffer_, buffer_, buffer_);
    return pos_type(static_cast<off_type>(at));
}

native_read_buffer::pos_type native_read_buffer::seekpos(pos_type pos,
                                                         std::ios_base::openmode which) {
    return seekoff(off_type(pos), std::ios_base::beg, which);
}

}  // namespace tarvine::fs
