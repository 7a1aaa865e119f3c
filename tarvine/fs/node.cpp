#include "tarvine/fs/node.hpp"

#include <algorithm>
#include <system_error>

#include "tarvine/core/error.hpp"
#include "tarvine/fs/dir_archive.hpp"
#include "tarvine/fs/res_archive.hpp"
#include "tarvine/libs/sdl/sdl_platform.hpp"

namespace tarvine::fs {

namespace {

struct node_cache {
    std::mutex mutex;
    // Weak, so a name's node lives only while it is held; dead entries are refilled on the
    // next lookup of their name, or dropped by the next sweep.
    std::unordered_map<std::string, std::weak_ptr<node>> nodes;
    // The entry count left by the last sweep; the next one runs when the map has doubled, so
    // sweeping costs a constant share per lookup and the map stays within twice the live names.
    std::size_t swept_size = 0;
};

// The cache and the mount table are never destroyed: worker threads and the destructors of
// other statics may still look names up while the process exits.
node_cache& cache() {
    static node_cache* const instance = new node_cache;
    return *instance;
}

struct mount_state {
    std::mutex mutex;
    mount_map mounts;
    bool filled = false;
};

mount_state& mounts() {
    static mount_state* const instance = new mount_state;
    return *instance;
}

constexpr std::size_t first_sweep_size = 1024;

// Call with the cache's mutex held, never inside find_node: its callers hold references to
// entries that are not filled yet.
void sweep_dead_entries(node_cache& c) {
    if (c.nodes.size() < std::max(first_sweep_size, 2 * c.swept_size))
        return;
    std::erase_if(c.nodes, [](const auto& entry) { return entry.second.expired(); });
    c.swept_size = c.nodes.size();
}

// Removes "x/.." pairs from the left. A ".." with no component before it inside the name
// (a leading "..", or one right after the mount) is left in place; such a node never gets a
// holder archive, so it cannot reach outside its mount.
std::string collapse_dots(std::string name) {
    std::size_t from = 0;
    for (;;) {
        std::size_t slash = name.find('/', from);
        if (slash == std::string::npos || slash + 2 >= name.size())
            return name;
        if (name[slash + 1] != '.' || name[slash + 2] != '.') {
            from = slash + 1;
            continue;
        }
        const bool component_ends = slash + 3 == name.size() || name[slash + 3] == '/';
        if (!component_ends || slash == 0)
            return name;
        const std::size_t before = name.rfind('/', slash - 1);
        if (before == std::string::npos)
            return name;
        name = name.substr(0, before) + name.substr(slash + 3);
        from = 0;
    }
}

std::error_code no_such_file() {
    return std::make_error_code(std::errc::no_such_file_or_directory);
}

}  // namespace

node::node(const std::string& mount_name, std::shared_ptr<archive> mounted)
    : leaf_name_(mount_name),
      full_name_(mount_name),
      resolved_(true),
      archive_tried_(true),
      own_archive_(std::move(mounted)) {}

void node::resolve() {
    if (resolved_.load(std::memory_order_acquire))
        return;
    std::lock_guard<std::mutex> lock(mutex_);
    // Tested again: a thread that waited here must not rewrite what another one has set while
    // readers already use it.
    if (resolved_.load(std::memory_order_relaxed))
        return;
    // A ".." that survived collapsing, or an empty component, would let the inner name leave
    // the holder's directory ("BASE/../x", "BASE//etc/passwd"): such a node has no holder. The
    // one empty component allowed is the first below "ROOT", which makes the absolute native
    // names ("ROOT//home/x" is "/home/x").
    // A NUL byte ends the name for the system calls below the archive ("..\0" is ".." to
    // them), so a name holding one names no file.
    bool holdable = leaf_name_ != ".." && leaf_name_.find('\0') == std::string::npos;
    if (holdable && leaf_name_.empty())
        holdable = parent_ && !parent_->parent_ && parent_->full_name_ == "ROOT";
    if (parent_ && holdable) {
        parent_->open_archive();
        if (parent_->own_archive_) {
            holder_archive_ = parent_->own_archive_;
            inner_name_ = leaf_name_;
        } else if (parent_->holder_archive_) {
            holder_archive_ = parent_->holder_archive_;
            inner_name_ = parent_->inner_name_ + "/" + leaf_name_;
        }
    }
    resolved_.store(true, std::memory_order_release);
}

void node::open_archive() {
    if (archive_tried_.load(std::memory_order_acquire))
        return;
    resolve();
    std::lock_guard<std::mutex> lock(mutex_);
    if (archive_tried_.load(std::memory_order_relaxed))
        return;
    try {
        // Most nodes that are asked are directories: asking first spares opening them only to
        // be told they are no file. An empty inner name ("ROOT/") is never a file.
        if (holder_archive_ && !inner_name_.empty() && holder_archive_->exists(inner_name_)) {
            auto opened = std::make_shared<res_archive>(open_streambuf(open_read));
            if (opened->is_open())
                own_archive_ = std::move(opened);
        }
    } catch (const tarvine::file_not_found&) {
        // No holder, no such file, or a directory: nothing to browse.
    } catch (const tarvine::data_error&) {
        // A damaged archive is left unopened like a file that is no archive, so the names
        // below it are missing files rather than errors raised anew on every lookup.
        log_current_exception();
    }
    archive_tried_.store(true, std::memory_order_release);
}

std::string node::read() {
    resolve();
    if (!holder_archive_)
        BOOST_THROW_EXCEPTION(tarvine::file_not_found(full_name_));
    return holder_archive_->read_string(inner_name_);
}

archive::try_read_result node::try_read() {
    resolve();
    if (!holder_archive_)
        return no_such_file();
    return holder_archive_->try_read(inner_name_);
}

bool node::exists() {
    resolve();
    return holder_archive_ && holder_archive_->exists(inner_name_);
}

std::optional<file_info> node::file_size() {
    resolve();
    if (!holder_archive_)
        return std::nullopt;
    return holder_archive_->file_size(inner_name_);
}

void node::write(const std::string& data, backup kept) {
    resolve();
    if (!holder_archive_)
        BOOST_THROW_EXCEPTION(tarvine::file_not_found(full_name_));
    holder_archive_->write(inner_name_, data, kept);
}

void node::write_shared(std::shared_ptr<const std::string> data, backup kept) {
    resolve();
    if (!holder_archive_)
        BOOST_THROW_EXCEPTION(tarvine::file_not_found(full_name_));
    holder_archive_->write_shared(inner_name_, std::move(data), kept);
}

void node::write_and_wait(const std::string& data, backup kept) {
    resolve();
    if (!holder_archive_)
        BOOST_THROW_EXCEPTION(tarvine::file_not_found(full_name_));
    holder_archive_->write_and_wait(inner_name_, data, kept);
}

archive::write_state node::last_write() {
    resolve();
    return holder_archive_ ? holder_archive_->last_write(inner_name_) : archive::write_state{};
}

void node::remove() {
    resolve();
    if (holder_archive_)
        holder_archive_->remove(inner_name_);
}

std::unique_ptr<std::basic_streambuf<char>> node::open_streambuf(uint8_t mode) {
    resolve();
    if (!holder_archive_)
        BOOST_THROW_EXCEPTION(tarvine::file_not_found(full_name_));
    return holder_archive_->open_streambuf(inner_name_, mode);
}

name_list node::list() {
    open_archive();
    if (own_archive_)
        return own_archive_->list("");
    if (holder_archive_)
        return holder_archive_->list(inner_name_);
    return {};
}

void node::flush() {
    std::shared_ptr<archive> own;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        own = own_archive_;
    }
    if (own)
        own->flush();
}

void node::reset() {
    if (!parent_)
        return;
    std::lock_guard<std::mutex> lock(mutex_);
    resolved_.store(false, std::memory_order_relaxed);
    archive_tried_.store(false, std::memory_order_relaxed);
    inner_name_.clear();
    holder_archive_.reset();
    own_archive_.reset();
}

node_ptr get_node(const std::string& name) {
    if (name.empty())
        return nullptr;
    node_cache& c = cache();
    std::lock_guard<std::mutex> lock(c.mutex);
    node_ptr found = find_node(name);
    sweep_dead_entries(c);
    return found;
}

std::size_t node_cache_size() {
    node_cache& c = cache();
    std::lock_guard<std::mutex> lock(c.mutex);
    return c.nodes.size();
}

node_ptr find_node(const std::string& name_as_given) {
    const std::string name = collapse_dots(name_as_given);
    // References to map elements survive the rehashing that the recursive lookups may cause.
    std::weak_ptr<node>& entry = cache().nodes[name];
    if (node_ptr alive = entry.lock())
        return alive;

    node_ptr made;
    const std::size_t last_slash = name.rfind('/');
    if (last_slash != std::string::npos) {
        // Not make_shared: the cache's weak reference would keep the whole node's memory.
        made = node_ptr(new node);
        made->parent_ = find_node(name.substr(0, last_slash));
        made->leaf_name_ = name.substr(last_slash + 1);
        made->full_name_ = name;
    } else {
        const mount_map& table = mount_table();
        auto it = table.find(name);
        if (it != table.end())
            made = it->second;
    }
    entry = made;
    return made;
}

std::shared_ptr<archive> base_directory_archive(const std::string& executable_dir) {
    auto base = std::make_shared<dir_archive>(executable_dir);
    if (!base->exists("base_dir.txt"))
        return base;
    std::string directory = base->read_text("base_dir.txt");
    if (!directory.empty() && directory.back() == '\n')
        directory.pop_back();
    return std::make_shared<dir_archive>(directory);
}

const mount_map& mount_table() {
    mount_state& state = mounts();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (!state.filled) {
        // Set first: when "base_dir.txt" cannot be read the error reaches the caller, and the
        // run goes on without "BASE" rather than trying again on every lookup.
        state.filled = true;
        auto enter = [&](const std::string& name, std::shared_ptr<archive> mounted) {
            state.mounts[name] = std::make_shared<node>(name, std::move(mounted));
        };
        enter("ROOT", std::make_shared<dir_archive>("/"));
        enter("PWD", std::make_shared<dir_archive>(""));
        enter("BASE", base_directory_archive(sdl::get_base_path()));
    }
    return state.mounts;
}

void flush_all() {
    std::lock_guard<std::mutex> lock(cache().mutex);
    for (auto& entry : cache().nodes) {
        if (node_ptr alive = entry.second.lock())
            alive->flush();
    }
}

}  // namespace tarvine::fs
