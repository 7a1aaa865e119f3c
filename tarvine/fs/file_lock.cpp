#include "tarvine/fs/file_lock.hpp"

#include <fcntl.h>
#include <pthread.h>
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

struct file_locks_state {
    std::mutex mutex;
    std::map<file_lock_id, file_lock_share> held;
    // The forks between the process that first used the table and this one: a hold taken
    // before the last of them was a parent's, and letting it go here must not let go of a lock
    // this process took since.
    unsigned forks = 0;
};

// Never destroyed: a lock may be let go of by a static's destructor at exit.
file_locks_state& file_locks() {
    static auto* const state = new file_locks_state;
    return *state;
}

// A process forked from the holder shares its open file and with it the lock: one that outlived
// the holder (the process the game shows a message box in, when the game is killed under it)
// would keep every later copy out. So a forked child holds none of them. The mutex is held over
// the fork, so that the child finds the table whole, not halfway through a change.
void file_locks_before_fork() {
    file_locks().mutex.lock();
}

void file_locks_after_fork_in_parent() {
    file_locks().mutex.unlock();
}

void file_locks_after_fork_in_child() {
    file_locks_state& state = file_locks();
    for (const auto& [id, share] : state.held)
        ::close(share.fd);
    state.held.clear();
    ++state.forks;
    state.mutex.unlock();
}

// Once in the process, before its first lock; the children forked after that inherit it.
void file_locks_watch_forks() {
    static const bool registered = [] {
        ::pthread_atfork(file_locks_before_fork, file_locks_after_fork_in_parent,
                         file_locks_after_fork_in_child);
        return true;
    }();
    (void)registered;
}

// A share of a lock this process holds: the file, and the forks the process had gone through
// when it was taken.
struct file_lock_taken {
    file_lock_id id;
    unsigned forks;
};

// The lock on the file, taken or shared; nothing when it is held elsewhere or unavailable, which
// `result` and `why` then say.
std::optional<file_lock_taken> file_lock_take(const std::filesystem::path& file,
                                              file_lock::outcome& result, std::string& why) {
    file_locks_watch_forks();
    file_locks_state& state = file_locks();
    const std::lock_guard lock(state.mutex);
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
    if (auto found = state.held.find(id); found != state.held.end()) {
        ::close(fd);
        ++found->second.users;
        result = file_lock::outcome::held;
        return file_lock_taken{id, state.forks};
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
    state.held.emplace(id, file_lock_share{fd, 1});
    result = file_lock::outcome::held;
    return file_lock_taken{id, state.forks};
}

void file_lock_let_go(const file_lock_taken& taken) {
    file_locks_state& state = file_locks();
    const std::lock_guard lock(state.mutex);
    // A hold inherited through a fork: its process let go of the lock here as the child began.
    if (taken.forks != state.forks)
        return;
    auto found = state.held.find(taken.id);
    if (found == state.held.end() || --found->second.users > 0)
        return;
    ::close(found->second.fd);
    state.held.erase(found);
}

}  // namespace

// One file_lock's share of a lock, and its copies'.
struct file_lock::hold {
    explicit hold(file_lock_taken share) : taken(share) {}
    ~hold() { file_lock_let_go(taken); }
    hold(const hold&) = delete;
    hold& operator=(const hold&) = delete;
    file_lock_taken taken;
};

file_lock::file_lock(const std::filesystem::path& file) {
    if (const std::optional<file_lock_taken> taken = file_lock_take(file, result_, why_))
        hold_ = std::make_shared<const hold>(*taken);
}

}  // namespace tarvine::fs
