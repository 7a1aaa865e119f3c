#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string>

#include "tarvine/fs/archive.hpp"

namespace tarvine {
using path_t = std::filesystem::path;
}

namespace tarvine::fs {

// A directory of the native file system. Reads go to the disk at once; writes are queued and
// carried out in order by one writer thread, each as a safe replacement (".new", ".bak", one
// atomic rename), and readers see queued data at once. Of a name, only its newest data waits: a
// write of a name that has one waiting takes that one's place, so that a caller writing faster
// than the disk takes it (a script that saves the game every tick) holds one write of the name
// being stored and one waiting, in memory and for a flush, however many it makes.
//
// Names are relative to the root with '/' between components; names that would leave the
// directory (absolute, "..", empty components) are refused as missing files. The root archive
// (built on "/") takes absolute names ("/home/...") only.
class dir_archive : public archive {
public:
    explicit dir_archive(const std::string& root_name);
    ~dir_archive() override;

    dir_archive(const dir_archive&) = delete;
    dir_archive& operator=(const dir_archive&) = delete;

    // The native path of a name; raises tarvine::file_not_found for a refused name.
    path_t resolve(const std::string& name) const;

    void read(const std::string& name, std::string& out) override;
    // A write that lets the file it replaces go (backup::keep) and fails leaves that file in
    // place: the writes of the name after it let it go too, until one succeeds, so that a backup
    // is only ever made of a file that its callers meant to keep. A write that takes a waiting
    // one's place replaces the file that one was to replace, and does with it what that one was
    // to do.
    using archive::write;
    void write(const std::string& name, const std::string& data, backup kept) override;
    void write_shared(const std::string& name, std::shared_ptr<const std::string> data,
                      backup kept) override;
    // Queues the write behind the others and waits for the queue; raises with the file and the
    // system's reason when this write failed. It takes the place of the write of the name
    // waiting, as any write does, and of the one being stored too, which stops before it
    // becomes the file (before its sync where it can): the caller waits for the newest data of
    // the name, and the disk takes it once.
    using archive::write_and_wait;
    void write_and_wait(const std::string& name, const std::string& data, backup kept) override;
    write_state last_write(const std::string& name) override;
    void remove(const std::string& name) override;
    void rename(const std::string& old_name, const std::string& new_name) override;
    bool exists(const std::string& name) override;
    std::optional<file_info> file_size(const std::string& name) override;
    name_list list_prefix(const std::string& prefix) override;
    name_list list(const std::string& dir) override;
    // Carries out every queued write and ends the writer thread.
    void flush() override;
    std::unique_ptr<std::streambuf> open_streambuf(const std::string& name, uint8_t mode) override;

    // The system calls with which the writer stores a file; tests replace them to inject faults
    // (a failing close, a short write). Not for concurrent use with running writers.
    struct file_calls {
        ssize_t (*write)(int fd, const void* data, size_t size);
        int (*fsync)(int fd);
        int (*close)(int fd);
    };
    static void set_file_calls(const file_calls& calls);
    static file_calls default_file_calls();

private:
    // The queue and the writer thread. The thread holds the state too, so that an archive let
    // go of on its own writer thread (from a log sink or a file-system hook) leaves the writer
    // to finish the queue rather than to run on freed memory.
    struct writer_state;

    // Queues the write (write_shared); `in_place_of_stored` stops the one of the name being
    // stored (write_and_wait).
    void queue_write(const std::string& name, std::shared_ptr<const std::string> copy, backup kept,
                     bool in_place_of_stored);
    void start_worker_thread();
    void stop_worker_thread();
    static void worker_main(const std::shared_ptr<writer_state>& state);
    struct write_failure;
    // Empty (no code) when the data is stored.
    static write_failure write_file_safely(const writer_state& state, const std::string& name,
                                           const std::string& data, backup kept);
    path_t resolve_directory(const std::string& name) const;
    name_list list_files(const std::string& dir, const std::string& name_part,
                         const std::string& output_prefix);

    path_t root_;
    bool root_only_ = false;
    std::shared_ptr<writer_state> writer_;
};

}  // namespace tarvine::fs
