#include "tarvine/fs/dir_archive.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utf8.h>
#include <algorithm>
#include <atomic>
#include <boost/throw_exception.hpp>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <list>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include "tarvine/core/error.hpp"
#include "tarvine/core/log.hpp"
#include "tarvine/fs/native_read_buffer.hpp"
#include "tarvine/util/unicode.hpp"

namespace tarvine::fs {
namespace {

namespace stdfs = std::filesystem;

dir_archive::file_calls current_file_calls = dir_archive::default_file_calls();

std::string errno_text(int code) {
    return std::generic_category().message(code);
}

// Writes everything or fails; a short write (a full disk) is a failure, not the end.
bool write_all(int fd, const std::string& data) {
    const char* at = data.data();
    std::size_t left = data.size();
    while (left > 0) {
        const ssize_t done = current_file_calls.write(fd, at, left);
        if (done < 0 && errno == EINTR)
            continue;
        if (done == 0)
            errno = ENOSPC;  // nothing taken and no reason given: the disk is full
        if (done <= 0)
            return false;
        at += done;
        left -= static_cast<std::size_t>(done);
    }
    return true;
}

// Makes a finished rename durable; a failure here loses nothing that is not already on disk.
void sync_directory(const stdfs::path& dir) {
    const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// A NUL byte ends a name for the system calls ("..\0" is ".." to them): such a name is refused.
bool has_nul(const std::string& name) {
    return name.find('\0') != std::string::npos;
}

bool is_safe_relative_name(const std::string& name) {
    if (has_nul(name))
        return false;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = name.find('/', start);
        const std::string_view part = std::string_view(name).substr(
            start, end == std::string::npos ? std::string::npos : end - start);
        if (part.empty() || part == "..")
            return false;
        if (end == std::string::npos)
            return true;
        start = end + 1;
    }
}

[[noreturn]] void raise_filesystem_error(const char* what, const std::string& path, int code) {
    throw stdfs::filesystem_error(what, stdfs::path(path),
                                  std::error_code(code, std::generic_category()));
}

// The backup is a second link to the old file, so the target never goes missing; the rename
// that follows then replaces the target in one step.
void back_up(const stdfs::path& target, const stdfs::path& backup_file) {
    std::error_code ignored;
    stdfs::remove(backup_file, ignored);
    if (::link(target.c_str(), backup_file.c_str()) == 0 || errno == ENOENT)
        return;
    // File systems without hard links get a copy.
    std::error_code error;
    stdfs::copy_file(target, backup_file, stdfs::copy_options::overwrite_existing, error);
    if (error && stdfs::exists(stdfs::symlink_status(target, ignored)))
        log_message(4, "Error backing up '%s': %s", native_path_to_utf8(target), error.message());
}

struct dir_closer {
    DIR* dir;
    ~dir_closer() { ::closedir(dir); }
};

// Raises utfcpp's exception at the first byte that is no UTF-8, as the path conversions do.
// Names are nearly always ASCII, which a listing of thousands then checks a word at a time.
void check_utf8(const std::string& text) {
    std::size_t ascii = 0;
    constexpr std::uint64_t high_bits = 0x8080808080808080u;
    for (std::uint64_t word; ascii + sizeof word <= text.size(); ascii += sizeof word) {
        std::memcpy(&word, text.data() + ascii, sizeof word);
        if (word & high_bits)
            break;
    }
    for (auto it = text.begin() + static_cast<std::ptrdiff_t>(ascii); it != text.end();)
        utf8::next(it, text.end());
}

// Whether a listed entry is a directory. The listing gives the type of most entries; a link
// counts as what it points to, and some file systems give no type at all. The entry's path is
// built only then: a listing of thousands of files needs it for none of them.
bool is_listed_directory(const std::string& parent, const std::string& name, const dirent& entry) {
    if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN)
        return entry.d_type == DT_DIR;
    const std::string path = parent + name;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    if (errno == ENOENT || errno == ENOTDIR)
        return false;  // a dangling link is listed as a file
    raise_filesystem_error("status", path, errno);
}

// Appends the files below path, sorted, each as prefix + its relative name. Names beginning with
// '.' are skipped at every level; the filter (top level only) keeps names that begin with it.
// Plain directory reads: a game's data folder holds thousands of files, and building a
// std::filesystem path for each cost more than reading the folder.
void walk_directory(const std::string& path, const std::string* filter, const std::string& prefix,
                    name_list& out) {
    const std::string parent = path.empty() || path.back() == '/' ? path : path + '/';
    // This level's entries, a directory keyed by its name and '/': the names below it then sort
    // together where they sort among all names, so each level is sorted once, on its own.
    std::vector<std::pair<std::string, bool>> entries;  // key, whether a directory
    {
        DIR* dir = ::opendir(path.c_str());
        if (!dir) {
            // A folder removed after its parent was read holds nothing any more; only the
            // folder asked for must exist.
            if (!filter && (errno == ENOENT || errno == ENOTDIR))
                return;
            raise_filesystem_error("directory_iterator::directory_iterator", path, errno);
        }
        const dir_closer closer{dir};
        for (;;) {
            errno = 0;
            const dirent* entry = ::readdir(dir);
            if (!entry) {
                if (errno != 0)
                    raise_filesystem_error("directory_iterator::operator++", path, errno);
                break;
            }
            // Checked as it is, not through a std::filesystem::path: names are UTF-8 here too.
            std::string name = entry->d_name;
            check_utf8(name);
            if (name.empty() || name[0] == '.')
                continue;
            if (filter && name.compare(0, filter->size(), *filter) != 0)
                continue;
            const bool is_dir = is_listed_directory(parent, name, *entry);
            if (is_dir)
                name += '/';
            entries.emplace_back(std::move(name), is_dir);
        }
    }
    std::sort(entries.begin(), entries.end());
    for (const auto& [key, is_dir] : entries) {
        if (is_dir)
            walk_directory(parent + key.substr(0, key.size() - 1), nullptr, prefix + key, out);
        else
            out.push_back(prefix + key);
    }
}

// The native path of a name, as the bytes the system calls take. Names are UTF-8, and so are
// native paths here: the name is checked, not converted. A read builds no std::filesystem::path,
// which splits itself into components and cost a tenth of the read of a small file.
std::string native_name(const path_t& root, bool root_only, const std::string& name) {
    if (root_only) {
        // On this platform the absolute names of the whole file system are POSIX paths.
        if (name.empty() || name[0] != '/' || has_nul(name))
            BOOST_THROW_EXCEPTION(tarvine::file_not_found(name));
    } else if (!is_safe_relative_name(name)) {
        BOOST_THROW_EXCEPTION(tarvine::file_not_found(name));
    }
    check_utf8(name);
    const std::string& base = root.native();
    if (root_only || base.empty())
        return name;
    // As the path's join: a separator unless the root ends with one.
    std::string joined;
    joined.reserve(base.size() + 1 + name.size());
    joined += base;
    if (joined.back() != '/')
        joined += '/';
    joined += name;
    return joined;
}

path_t resolve_name(const path_t& root, bool root_only, const std::string& name) {
    return path_t(native_name(root, root_only, name));
}

struct pending_write {
    std::string name;
    // Shared with a caller that keeps the bytes too, which no one changes.
    std::shared_ptr<const std::string> data;
    backup kept;
};

}  // namespace

struct dir_archive::write_failure {
    path_t file;
    std::error_code code;
    // How the failed write was to treat the file it replaces, which is still there.
    backup kept = backup::replace;
    // Stopped for the newer write of the name a caller waits for: neither stored nor failed.
    bool stopped = false;
};

struct dir_archive::writer_state {
    writer_state(const path_t& root, bool root_only) : root(root), root_only(root_only) {}

    // Copies of the archive's, for resolving names on the writer thread.
    const path_t root;
    const bool root_only;
    std::thread thread;
    std::mutex mutex;
    std::list<pending_write> queue;
    bool stop = false;
    // True from the writer's start until it has decided to end; a write that finds it false
    // starts a new writer, so no write is left behind by one that is ending.
    bool running = false;
    std::condition_variable wake;
    std::condition_variable idle;  // signalled when a writer ends
    // Why the last write of a name failed, until a write of it succeeds: the writer can only
    // log, and a caller that waits must still learn it.
    std::map<std::string, write_failure> failures;
    // Whether the writer is storing the first write of the queue: that one waits no more.
    bool storing = false;
    // Set while it stores one when a write of that name is waited for (write_and_wait): the
    // one being stored stops before it becomes the file, which the newer one replaces instead.
    std::atomic<bool> stop_storing{false};

    // The write of the name that still waits for the writer, or null; there is at most one.
    // Call with mutex held.
    pending_write* find_waiting(const std::string& name) {
        auto it = queue.begin();
        if (storing && it != queue.end())
            ++it;
        for (; it != queue.end(); ++it)
            if (it->name == name)
                return &*it;
        return nullptr;
    }

    // The newest queued data of the name, or null. Call with mutex held.
    const std::string* find_queued(const std::string& name) const {
        for (auto it = queue.rbegin(); it != queue.rend(); ++it)
            if (it->name == name)
                return it->data.get();
        return nullptr;
    }
};

void dir_archive::worker_main(const std::shared_ptr<writer_state>& held) {
    writer_state& state = *held;
    std::unique_lock lock(state.mutex);
    for (;;) {
        if (state.queue.empty()) {
            if (state.stop) {
                state.running = false;
                state.idle.notify_all();
                return;
            }
            state.wake.wait(lock);
            continue;
        }
        // Only this thread removes records, so the first one stays valid while unlocked.
        const pending_write& record = state.queue.front();
        // The file a failed write was to let go is still the one this write replaces.
        const auto failed = state.failures.find(record.name);
        const backup kept = failed != state.failures.end() && failed->second.kept == backup::keep
                                ? backup::keep
                                : record.kept;
        state.storing = true;
        lock.unlock();
        log_message(2, "Writing file (asynchronously): '%s'", record.name);
        write_failure failure;
        try {
            failure = write_file_safely(state, record.name, *record.data, kept);
        } catch (const stdfs::filesystem_error& e) {
            log_message(4, "Exception occurred while writing to file '%s'", record.name);
            log_current_exception();
            failure = {e.path1(), e.code()};
        } catch (...) {
            log_message(4, "Exception occurred while writing to file '%s'", record.name);
            log_current_exception();
            failure = {path_t(record.name), std::make_error_code(std::errc::io_error)};
        }
        lock.lock();
        state.storing = false;
        state.stop_storing = false;
        if (failure.stopped) {
            // The newer write replaces the file this one was to, and does with it what this one
            // was to do.
            const std::string name = record.name;
            state.queue.pop_front();
            if (pending_write* newer = state.find_waiting(name))
                newer->kept = kept;
            continue;
        }
        failure.kept = kept;
        if (failure.code)
            state.failures[record.name] = std::move(failure);
        else
            state.failures.erase(record.name);
        state.queue.pop_front();
    }
}

dir_archive::file_calls dir_archive::default_file_calls() {
    return {[](int fd, const void* data, size_t size) { return ::write(fd, data, size); },
            [](int fd) { return ::fsync(fd); }, [](int fd) { return ::close(fd); }};
}

void dir_archive::set_file_calls(const file_calls& calls) {
    current_file_calls = calls;
}

dir_archive::dir_archive(const std::string& root_name) {
    if (root_name == "/")
        root_only_ = true;
    else
        root_ = utf8_to_native_path(root_name);
    writer_ = std::make_shared<writer_state>(root_, root_only_);
}

dir_archive::~dir_archive() {
    try {
        stop_worker_thread();
    } catch (...) {
        // The writer goes on alone and still finishes the queue.
        log_current_exception();
    }
}

path_t dir_archive::resolve(const std::string& name) const {
    return resolve_name(root_, root_only_, name);
}

path_t dir_archive::resolve_directory(const std::string& name) const {
    std::string dir = name;
    if (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    if (!root_only_) {
        if (dir == "/")
            dir.clear();
        if (dir.empty())
            return root_.empty() ? path_t(".") : root_;
    }
    return resolve(dir);
}

void dir_archive::read(const std::string& name, std::string& out) {
    {
        std::lock_guard lock(writer_->mutex);
        if (const std::string* data = writer_->find_queued(name)) {
            out = *data;
            return;
        }
    }
    // Filled aside: a read error raises and leaves the caller's string as it was.
    std::string contents;
    if (!read_regular_file(native_name(root_, root_only_, name), contents))
        BOOST_THROW_EXCEPTION(tarvine::file_not_found(name));
    out = std::move(contents);
}

void dir_archive::write(const std::string& name, const std::string& data, backup kept) {
    // Copied before the lock is taken, which the writer wants between its files: a saved game
    // is megabytes.
    write_shared(name, std::make_shared<const std::string>(data), kept);
}

void dir_archive::write_shared(const std::string& name, std::shared_ptr<const std::string> copy,
                               backup kept) {
    queue_write(name, std::move(copy), kept, false);
}

void dir_archive::queue_write(const std::string& name, std::shared_ptr<const std::string> copy,
                              backup kept, bool in_place_of_stored) {
    {
        std::lock_guard lock(writer_->mutex);
        if (in_place_of_stored && writer_->storing && writer_->queue.front().name == name)
            writer_->stop_storing = true;
        // The file stays the one the waiting write was to replace, so its word on keeping that
        // file stands.
        if (pending_write* waiting = writer_->find_waiting(name))
            waiting->data.swap(copy);
        else
            writer_->queue.push_back({name, std::move(copy), kept});
    }
    writer_->wake.notify_one();
    start_worker_thread();
}

void dir_archive::write_and_wait(const std::string& name, const std::string& data, backup kept) {
    // Copied before the lock is taken, as write() copies.
    queue_write(name, std::make_shared<const std::string>(data), kept, true);
    flush();
    std::lock_guard lock(writer_->mutex);
    const auto failed = writer_->failures.find(name);
    if (failed != writer_->failures.end())
        throw stdfs::filesystem_error("write", failed->second.file, failed->second.code);
}

archive::write_state dir_archive::last_write(const std::string& name) {
    std::lock_guard lock(writer_->mutex);
    write_state state;
    state.pending = writer_->find_queued(name) != nullptr;
    if (const auto failed = writer_->failures.find(name); failed != writer_->failures.end())
        state.error = failed->second.code;
    return state;
}

void dir_archive::remove(const std::string& name) {
    flush();
    stdfs::remove(resolve(name));
}

void dir_archive::rename(const std::string& old_name, const std::string& new_name) {
    // A queued write of either name would otherwise land after the rename.
    flush();
    stdfs::rename(resolve(old_name), resolve(new_name));
}

bool dir_archive::exists(const std::string& name) {
    {
        std::lock_guard lock(writer_->mutex);
        if (writer_->find_queued(name))
            return true;
    }
    return stdfs::is_regular_file(stdfs::status(resolve(name)));
}

std::optional<file_info> dir_archive::file_size(const std::string& name) {
    {
        std::lock_guard lock(writer_->mutex);
        if (const std::string* data = writer_->find_queued(name))
            return file_info{data->size(), data->size()};
    }
    std::error_code error;
    const uintmax_t size = stdfs::file_size(resolve(name), error);
    if (error)
        return std::nullopt;
    return file_info{size, size};
}

name_list dir_archive::list_prefix(const std::string& prefix) {
    flush();
    const std::size_t slash = prefix.rfind('/');
    const std::string dir_part = slash == std::string::npos ? "" : prefix.substr(0, slash + 1);
    const std::string name_part = prefix.substr(dir_part.size());
    return list_files(dir_part, name_part, dir_part);
}

name_list dir_archive::list(const std::string& dir) {
    flush();
    return list_files(dir, "", "");
}

name_list dir_archive::list_files(const std::string& dir, const std::string& name_part,
                                  const std::string& output_prefix) {
    const path_t top = resolve_directory(dir);
    std::error_code error;
    if (!stdfs::is_directory(top, error))
        return {};

    name_list names;
    walk_directory(top.native(), &name_part, output_prefix, names);
    return names;
}

void dir_archive::flush() {
    stop_worker_thread();
}

std::unique_ptr<std::streambuf> dir_archive::open_streambuf(const std::string& name, uint8_t mode) {
    const bool reading = mode & open_read;
    const bool writing = mode & open_write;
    bool queued;
    {
        std::lock_guard lock(writer_->mutex);
        const std::string* data = writer_->find_queued(name);
        if (data && !writing)
            return std::make_unique<std::stringbuf>(*data, std::ios::in);
        queued = data != nullptr;
    }
    // A stream that writes must not be overtaken by an older queued write of the same file.
    if (queued)
        flush();

    const path_t path = resolve(name);
    const stdfs::file_status status = stdfs::status(path);
    if (stdfs::exists(status) && !stdfs::is_regular_file(status))
        BOOST_THROW_EXCEPTION(tarvine::file_not_found(name));
    if (writing && path.has_parent_path())
        stdfs::create_directories(path.parent_path());

    if (reading && !writing) {
        std::unique_ptr<std::streambuf> buffer = native_read_buffer::open(path);
        if (!buffer)
            BOOST_THROW_EXCEPTION(tarvine::file_not_found(name));
        return buffer;
    }
    std::ios::openmode how = std::ios::binary;
    if (reading)
        how |= std::ios::in;
    if (writing)
        how |= std::ios::out;
    if (writing && !reading)
        how |= std::ios::trunc;
    auto buffer = std::make_unique<std::filebuf>();
    if ((!reading && !writing) || !buffer->open(path, how))
        BOOST_THROW_EXCEPTION(tarvine::file_not_found(name));
    return buffer;
}

void dir_archive::start_worker_thread() {
    writer_state& state = *writer_;
    std::lock_guard lock(state.mutex);
    if (state.running)
        return;
    // A writer that has decided to end holds the lock no more, so joining it here is quick.
    if (state.thread.joinable())
        state.thread.join();
    state.stop = false;
    state.thread = std::thread(worker_main, writer_);
    state.running = true;
}

void dir_archive::stop_worker_thread() {
    writer_state& state = *writer_;
    std::thread running;
    {
        std::unique_lock lock(state.mutex);
        if (!state.thread.joinable()) {
            // Another flush may be joining the writer: wait until it has done the queue.
            state.idle.wait(lock, [&state] { return !state.running; });
            return;
        }
        state.stop = true;
        running = std::move(state.thread);
    }
    state.wake.notify_all();
    if (running.get_id() == std::this_thread::get_id()) {
        // Asked on the writer itself, which cannot wait for itself: it ends once the queue is
        // done, on the state it holds.
        running.detach();
        return;
    }
    try {
        running.join();
    } catch (...) {
        running.detach();
        throw;
    }
}

dir_archive::write_failure dir_archive::write_file_safely(const writer_state& state,
                                                          const std::string& name,
                                                          const std::string& data, backup kept) {
    const auto resolve = [&state](const std::string& n) {
        return resolve_name(state.root, state.root_only, n);
    };
    const path_t target = resolve(name);
    const path_t backup_file = resolve(name + ".bak");
    const path_t fresh = resolve(name + ".new");
    if (target.has_parent_path())
        stdfs::create_directories(target.parent_path());

    int fd;
    do {
        fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int code = errno;
        log_message(4, "Failed to open file '%s' for writing.", native_path_to_utf8(fresh));
        return {fresh, std::error_code(code, std::generic_category())};
    }
    // The data must be on the disk before the rename makes it the file: a crash must leave
    // either the old or the new content, never a torn or empty one. A newer write waited for
    // stops it before its sync, or else before it becomes the file.
    const auto stopped = [&] { return state.stop_storing.load(); };
    bool written = write_all(fd, data) && (stopped() || current_file_calls.fsync(fd) == 0);
    int code = written ? 0 : errno;
    if (current_file_calls.close(fd) != 0 && written) {
        written = false;
        code = errno;
    }
    if (written && stopped()) {
        stdfs::remove(fresh);
        write_failure none;
        none.stopped = true;
        return none;
    }
    if (!written) {
        log_message(4, "Failed to write %s bytes to '%s'.", data.size(),
                    native_path_to_utf8(fresh));
        stdfs::remove(fresh);
        return {fresh, std::error_code(code, std::generic_category())};
    }

    // A file let go of leaves the backup as it is.
    if (kept == backup::replace)
        back_up(target, backup_file);

    std::error_code ignored;
    if (::rename(fresh.c_str(), target.c_str()) != 0) {
        const int code = errno;
        if (!stdfs::exists(stdfs::symlink_status(fresh, ignored)))
            return {};  // replaced by another process's rename: not this write's fault
        log_message(4, "Error renaming '%s': %s", native_path_to_utf8(fresh), errno_text(code));
        return {target, std::error_code(code, std::generic_category())};
    }
    sync_directory(target.parent_path());
    return {};
}

}  // namespace tarvine::fs
