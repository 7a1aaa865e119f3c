/*
 * Keeps a file reference as two ordered lists of tree nodes, read alternatives and write-also
 * targets, and turns operations on the reference into operations on those nodes. Names become
 * nodes through get_node, and names that give none are dropped on the way in, so the loops use the
 * nodes without a null check. Reading tries the alternatives in order and moves on when one lacks
 * the file; writing uses the first alternative, and the targets take data only when there is no
 * alternative. Extending or taking the parent rebuilds both lists.
 */
#include "tarvine/fs/path.hpp"

#include <algorithm>
#include <set>
#include <system_error>

#include "tarvine/core/error.hpp"
#include "tarvine/fs/native_path.hpp"
#include "tarvine/util/normalize_text.hpp"
#include "tarvine/util/percent.hpp"
#include "tarvine/util/unicode.hpp"

namespace tarvine::fs {

namespace {

// Compares pointers, which is enough because the node cache holds one node per name. Only
// neighbours are merged, so the order of search stays: A|A|B becomes A|B, but A|B|A keeps all
// three.
void drop_adjacent_duplicates(std::vector<node_ptr>& nodes) {
    nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
}

// A name that gives no node is left out rather than kept as a null entry that every operation
// would have to step around.
void append_node(std::vector<node_ptr>& nodes, node_ptr n) {
    if (n)
        nodes.push_back(std::move(n));
}

// Every node replaced by the node of its full name followed by the separator and the text.
void extend_names(std::vector<node_ptr>& nodes, const std::string& separator,
                  const std::string& text) {
    std::vector<node_ptr> extended;
    extended.reserve(nodes.size());
    for (const node_ptr& n : nodes) {
        // Different nodes can meet here: appending ".." to BASE/a/b and BASE/a/c gives BASE/a
        // twice, hence the duplicate pass below.
        append_node(extended, get_node(n->full_name() + separator + text));
    }
    nodes = std::move(extended);
    drop_adjacent_duplicates(nodes);
}

// Escapes the two separators, so a name that contains one is not split when parse() reads the text
// back.
std::string encoded_name(const node_ptr& n) {
    return percent_encode(n->full_name(), "|&");
}

}  // namespace

path::path(const std::string& name) {
    if (!name.empty())
        append_node(read_, get_node(name));
}

path path::parse(std::string_view text) {
    path result;
    std::size_t position = 0;
    for (;;) {
        const std::size_t separator = text.find_first_of("&|", position);
        const std::size_t end = separator == std::string_view::npos ? text.size() : separator;
        // Decoded only after the split, so an encoded separator stays part of the name.
        const std::string piece = percent_decode(text.substr(position, end - position));
        // Empty pieces are skipped, which lets a text begin with a separator: "&PWD/c" gives no
        // read alternative and one target.
        if (!piece.empty()) {
            // The separator before a piece decides its list. In "BASE/a|BASE/b&PWD/c" the pieces
            // start at 0, 7 and 14; the character at 13 is '&', so only PWD/c becomes a target.
            const bool write_also = position > 0 && text[position - 1] == '&';
            append_node(write_also ? result.write_also_ : result.read_, get_node(piece));
        }
        if (separator == std::string_view::npos)
            break;
        position = separator + 1;
    }
    result.remove_duplicates();
    return result;
}

path from_native(const std::filesystem::path& native) {
    // Normalised so that "." parts, doubled separators and a final separator (the per-user
    // directory comes with one) do not become empty or odd components, which the tree refuses.
    std::string text = native_path_to_utf8(std::filesystem::absolute(native).lexically_normal());
    std::replace(text.begin(), text.end(), '\\', '/');
    // The size check keeps a lone "/" from being stripped to nothing.
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return path("ROOT") / text;
}

path path::from_native_utf8(const std::string& native) {
    return from_native(utf8_to_native_path(native));
}

path& path::operator/=(const std::string& component) {
    extend_names(read_, "/", component);
    extend_names(write_also_, "/", component);
    return *this;
}

path path::operator/(const std::string& component) const {
    path result = *this;
    result /= component;
    return result;
}

path& path::operator+=(const std::string& suffix) {
    extend_names(read_, "", suffix);
    extend_names(write_also_, "", suffix);
    return *this;
}

path path::operator+(const std::string& suffix) const {
    path result = *this;
    result += suffix;
    return result;
}

path& path::add(const path& other) {
    read_.insert(read_.end(), other.read_.begin(), other.read_.end());
    write_also_.insert(write_also_.end(), other.write_also_.begin(), other.write_also_.end());
    remove_duplicates();
    return *this;
}

path& path::add(path&& other) {
    read_.insert(read_.end(), std::make_move_iterator(other.read_.begin()),
                 std::make_move_iterator(other.read_.end()));
    write_also_.insert(write_also_.end(), std::make_move_iterator(other.write_also_.begin()),
                       std::make_move_iterator(other.write_also_.end()));
    // The moved-from pointers are null; clearing the lists leaves the other path empty instead of
    // holding null nodes.
    other.read_.clear();
    other.write_also_.clear();
    remove_duplicates();
    return *this;
}

void path::remove_duplicates() {
    drop_adjacent_duplicates(read_);
    drop_adjacent_duplicates(write_also_);
}

// Siblings fall together: the parent of BASE/a|BASE/b is the single node BASE. A path made only of
// mounts gives an empty path.
path path::parent() const {
    path result;
    for (const node_ptr& n : read_)
        append_node(result.read_, n->parent());
    for (const node_ptr& n : write_also_)
        append_node(result.write_also_, n->parent());
    result.remove_duplicates();
    return result;
}

// Write-also targets are not asked, so a path with targets alone never exists.
bool path::exists() const {
    return std::any_of(read_.begin(), read_.end(), [](const node_ptr& n) { return n->exists(); });
}

std::optional<file_info> path::file_size() const {
    for (const node_ptr& n : read_) {
        if (auto size = n->file_size())
            return size;
    }
    return std::nullopt;
}

std::string path::filename() const {
    return read_.empty() ? std::string() : read_[0]->leaf_name();
}

std::string path::extension() const {
    const std::string leaf = filename();
    const std::size_t dot = leaf.rfind('.');
    // A leading dot marks no extension: ".profile" gives an empty one, while "a.tar.gz" gives
    // "gz".
    if (dot == std::string::npos || dot == 0)
        return {};
    return leaf.substr(dot + 1);
}

std::string path::to_string() const {
    std::string text;
    for (std::size_t i = 0; i < read_.size(); ++i) {
        if (i > 0)
            text += '|';
        text += encoded_name(read_[i]);
    }
    for (const node_ptr& n : write_also_) {
        text += '&';
        text += encoded_name(n);
    }
    return text;
}

std::ostream& operator<<(std::ostream& out, const path& file) {
    return out << file.to_string();
}

std::string path::read() const {
    for (const node_ptr& n : read_) {
        try {
            return n->read();
        } catch (const tarvine::file_not_found&) {
        }
    }
    BOOST_THROW_EXCEPTION(tarvine::file_not_found(to_string()));
}

std::string path::read_text() const {
    return normalize_text(read());
}

archive::try_read_result path::try_read() const {
    for (const node_ptr& n : read_) {
        archive::try_read_result result = n->try_read();
        // Unlike read(), a result without a value moves on whatever its error, and the final
        // answer is always "no such file".
        if (result.has_value())
            return result;
    }
    return std::make_error_code(std::errc::no_such_file_or_directory);
}

void path::write(const std::string& data, backup kept) const {
    if (!read_.empty()) {
        read_.front()->write(data, kept);
        return;
    }
    // Only write-also targets: a target no archive holds is skipped, and the write fails only
    // when no target took the data.
    bool written = false;
    for (const node_ptr& n : write_also_) {
        try {
            n->write(data, kept);
            written = true;
        } catch (const tarvine::file_not_found&) {
        }
    }
    if (!written)
        BOOST_THROW_EXCEPTION(tarvine::file_not_found(to_string()));
}

void path::write_shared(std::shared_ptr<const std::string> data, backup kept) const {
    // The pointer is dereferenced here, so it must not be null.
    if (read_.empty()) {
        write(*data, kept);
        return;
    }
    read_.front()->write_shared(std::move(data), kept);
}

void path::write_and_wait(const std::string& data, backup kept) const {
    if (read_.empty())
        BOOST_THROW_EXCEPTION(tarvine::file_not_found(to_string()));
    read_.front()->write_and_wait(data, kept);
}

archive::write_state path::last_write() const {
    return read_.empty() ? archive::write_state{} : read_.front()->last_write();
}

void path::write_if_changed(const std::string& data) const {
    try {
        // The comparison uses the first alternative that has the file, yet the write goes to the
        // first one. If only the second of two holds equal data, nothing is written and the first
        // stays missing.
        if (read() == data)
            return;
    } catch (const tarvine::file_not_found&) {
    }
    write(data);
}

// Removes from all alternatives and targets, not just the one that read() would find.
void path::remove() const {
    for (const node_ptr& n : read_)
        n->remove();
    for (const node_ptr& n : write_also_)
        n->remove();
}

std::unique_ptr<std::basic_streambuf<char>> path::open_streambuf(uint8_t mode) const {
    for (const node_ptr& n : read_) {
        try {
            return n->open_streambuf(mode);
        } catch (const tarvine::file_not_found&) {
            // A write goes to the first alternative or nowhere.
            if (mode & open_write)
                return nullptr;
        }
    }
    return nullptr;
}

bool path::try_resolve() {
    for (const node_ptr& n : read_) {
        if (n->exists()) {
            // A copy, because n refers to an element of read_ that assign() overwrites or
            // destroys.
            node_ptr found = n;
            read_.assign(1, std::move(found));
            return true;
        }
    }
    return false;
}

void path::resolve() {
    if (!try_resolve())
        BOOST_THROW_EXCEPTION(tarvine::file_not_found(to_string()));
}

bool path::resolve_or_clear() {
    const bool found = try_resolve();
    // Targets stay, so after a failed search a write() goes to them and empty() can still be
    // false.
    if (!found)
        read_.clear();
    return found;
}

name_list path::list() const {
    if (read_.empty())
        return {};
    if (read_.size() == 1)
        return read_[0]->list();
    // The set merges the alternatives: a name found below several is listed once, and the result
    // is sorted.
    std::set<std::string> names;
    for (const node_ptr& n : read_) {
        for (std::string& name : n->list())
            names.insert(std::move(name));
    }
    return name_list(std::make_move_iterator(names.begin()), std::make_move_iterator(names.end()));
}

}  // namespace tarvine::fs
