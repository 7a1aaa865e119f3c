#include "tarvine/fs/file_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>

namespace tarvine::fs {

namespace {

// The file a lock is on, whatever name it was reached by.
struct file_lock_id {
    dev_t device;
    ino_t inode;
    auto operator<=>(const file_lock_id&) const = default;
};

// The locks this process holds, by file: the descriptor that holds each and how many file_lock
// objects share it. A second descriptor of the same file would be refused by the first one's
// lock (a lock belongs to the open file, not to the process). A descriptor is closed under the
// same mutex as it is looked up, so no new lock meets one about to be let go of.
struct file_lock_share {
    int fd;
    int users;
};

// Neither is ever destroyed: a lock may be let go of by a static's destructor at exit.
std::mutex& file_locks_mutex() {
    static auto* const mutex = new std::mutex;
    return *mutex;
}

std::map<file_lock_id, file_lock_share>& file_locks_held() {
    static auto* const locks = new std::map<file_lock_id, file_lock_share>;
    return *locks;
}

// The lock on the file, taken or shared; nothing when it is held elsewhere or unavailable, which
// `result` and `why` then say.
std::optional<file_lock_id> file_lock_take(const std::filesystem::path& file,
                                           file_lock::outcome& result, std::string& why) {
    const std::lock_guard lock(file_locks_mutex());
    int fd;
    do {
        // Not handed to the programs the game starts (a web browser), which would hold it on.
        fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        why = std::strerror(errno);
        return std::nullopt;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        why = std::strerror(errno);
        ::close(fd);
        return std::nullopt;
    }
    const file_lock_id id{status.st_dev, status.st_ino};
    if (auto found = file_locks_held().find(id); found != file_locks_held().end()) {
        ::close(fd);
        ++found->second.users;
        result = file_lock::outcome::held;
        return id;
    }
    int locked;
    do {
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        if (errno == EWOULDBLOCK)
            result = file_lock::outcome::held_elsewhere;
        else
            why = std::strerror(errno);
        ::close(fd);
        return std::nullopt;
    }
    file_locks_held().emplace(id, file_lock_share{fd, 1});
    result = file_lock::outcome::held;
    return id;
}

void file_lock_let_go(const file_lock_id& id) {
    const std::lock_guard lock(file_locks_mutex());
    auto found = file_locks_held().find(id);
    if (found == file_locks_held().end() || --found->second.users > 0)
        return;
    ::close(found->second.fd);
    file_locks_held().erase(found);
}

}  // namespace

// One file_lock's share of a lock, and its copies'.
struct file_lock::hold {
    explicit hold(file_lock_id taken) : id(taken) {}
    ~hold() { file_lock_let_go(id); }
    hold(const hold&) = delete;
    hold& operator=(const hold&) = delete;
    file_lock_id id;
};

file_lock::file_lock(const std::filesystem::path& file) {
    if (const std::optional<file_lock_id> id = file_lock_take(file, result_, why_))
        hold_ = std::make_shared<const hold>(*id);
}

}  // namespace tarvine::fs
