#pragma once

// The mounted tree. Every file the engine addresses by name is a node such as
// "BASE/data/areas/a.txt": components separated by '/', the first one a mount ("ROOT", "PWD",
// "BASE"). A node finds, once, the archive that holds its file and its name inside it by asking
// its parent; a file that is a resource archive serves the names below it like a directory.
//
// The node cache keeps one node object per name for as long as anyone holds it, so archive
// lookups and archives opened from files are shared. Lock order: node-cache mutex, then
// mount-table mutex; a node's mutex, then its parent's, then the archives' own.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <streambuf>
#include <string>
#include <unordered_map>

#include "tarvine/fs/archive.hpp"

namespace tarvine::fs {

class node {
public:
    // An unnamed node; the node cache names it and gives it its parent.
    node() = default;
    // The root node of a mount: resolved, its own archive the mounted one.
    node(const std::string& mount_name, std::shared_ptr<archive> mounted);

    node(const node&) = delete;
    node& operator=(const node&) = delete;

    // Works out the holder archive and the inner name, once.
    void resolve();
    // Tries the node's file as a resource archive, once; a missing file or a directory is
    // silent, a file that is no archive is reported by the archive's own log lines.
    void open_archive();

    std::string read();
    archive::try_read_result try_read();
    bool exists();
    std::optional<file_info> file_size();
    void write(const std::string& data, backup kept = backup::replace);
    void write_shared(std::shared_ptr<const std::string> data, backup kept = backup::replace);
    void write_and_wait(const std::string& data, backup kept = backup::replace);
    // The holder archive's account of the node's last write; nothing pending and no failure
    // when no archive holds the node.
    archive::write_state last_write();
    void remove();
    std::unique_ptr<std::streambuf> open_streambuf(uint8_t mode);
    // Every file below the node (recursive), relative to it.
    name_list list();
    // Makes the node's own archive finish its pending work.
    void flush();
    // Forgets the resolution and the archive opened from the file, so both are worked out
    // again on next use. Root nodes are never reset. Not for use while other threads use the
    // node.
    void reset();

    const std::shared_ptr<node>& parent() const { return parent_; }
    const std::string& leaf_name() const { return leaf_name_; }
    const std::string& full_name() const { return full_name_; }
    // Valid after resolve(); empty when no archive holds the node's file.
    const std::shared_ptr<archive>& holder_archive() const { return holder_archive_; }
    const std::string& inner_name() const { return inner_name_; }
    // Valid after open_archive(): the mounted archive of a root node, or the resource archive
    // opened from the node's file.
    const std::shared_ptr<archive>& own_archive() const { return own_archive_; }

private:
    friend std::shared_ptr<node> find_node(const std::string& name);

    std::shared_ptr<node> parent_;
    std::string leaf_name_;
    std::string full_name_;
    std::atomic<bool> resolved_{false};
    std::atomic<bool> archive_tried_{false};
    std::shared_ptr<archive> own_archive_;
    std::shared_ptr<archive> holder_archive_;
    std::string inner_name_;
    std::mutex mutex_;
};

using node_ptr = std::shared_ptr<node>;

// The node of a name; empty for an empty name and for a one-component name that is no mount.
// ".." components are collapsed where a component before them can absorb them.
node_ptr get_node(const std::string& name);
// The lookup behind get_node; call only with the node-cache mutex held (get_node does).
node_ptr find_node(const std::string& name);
// The number of names the node cache holds, live or dead: it follows the live nodes.
std::size_t node_cache_size();

using mount_map = std::unordered_map<std::string, node_ptr>;
// The three mounts, entered on first use: "ROOT" (absolute native names), "PWD" (the current
// directory) and "BASE" (the executable's directory, or the one "base_dir.txt" there names).
const mount_map& mount_table();

// The archive mounted as "BASE" for an executable in `executable_dir`: that directory, or the
// directory named by its "base_dir.txt" (one final line feed dropped).
std::shared_ptr<archive> base_directory_archive(const std::string& executable_dir);

// Makes the archive of every live node finish its pending work; every queued write of a
// directory archive is on disk when it returns.
void flush_all();

}  // namespace tarvine::fs
