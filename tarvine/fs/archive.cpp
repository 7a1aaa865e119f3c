/*
 * Gives archives their default behaviour on top of the few operations a concrete one must supply.
 * The reading helpers all go through the virtual read() and differ in how they report a missing
 * file and whether they normalize the text. The changing operations log at level 4 and do nothing
 * else, so a read-only archive need not override them.
 */
#include "tarvine/fs/archive.hpp"

#include <sstream>
#include <utility>

#include "tarvine/core/error.hpp"
#include "tarvine/core/log.hpp"
#include "tarvine/util/normalize_text.hpp"

namespace tarvine::fs {

archive::try_read_result archive::try_read(const std::string& name) {
    std::string contents;
    try {
        read(name, contents);
    } catch (const tarvine::file_not_found&) {
        // Only a missing file becomes an error code; other exceptions from read() pass through to
        // the caller.
        return std::make_error_code(std::errc::no_such_file_or_directory);
    }
    return contents;
}

void archive::write(const std::string& name, const std::string&, backup) {
    log_message(4, "Cannot write file '%s': archive not configured for writing.", name);
}

void archive::write_shared(const std::string& name, std::shared_ptr<const std::string> data,
                           backup kept) {
    // Goes through the virtual write(), so an archive that overrides just that one gets this form
    // too.
    write(name, *data, kept);
}

void archive::write_and_wait(const std::string& name, const std::string& data, backup kept) {
    write(name, data, kept);
    flush();
}

archive::write_state archive::last_write(const std::string&) {
    return {};
}

void archive::remove(const std::string& name) {
    log_message(4, "Cannot remove file '%s': archive not configured for writing.", name);
}

void archive::rename(const std::string& old_name, const std::string& new_name) {
    log_message(4, "Cannot rename file '%s' to '%s': archive not configured for writing.", old_name,
                new_name);
}

name_list archive::list(const std::string& dir) {
    // The slash keeps siblings out: for "a" the prefix "a/" matches "a/b/c", returned as "b/c",
    // but not "ab/c".
    const std::string prefix = dir + "/";
    name_list names = list_prefix(prefix);
    for (std::string& name : names)
        name.erase(0, prefix.size());
    return names;
}

std::unique_ptr<std::streambuf> archive::open_streambuf(const std::string& name, uint8_t mode) {
    if (mode & open_write)
        log_message(4, "Cannot open file '%s' for writing: archive not configured for writing.",
                    name);
    std::string contents;
    read(name, contents);
    if (mode & open_text)
        contents = normalize_text(std::move(contents));
    // Writes to this buffer change only its copy in memory.
    return std::make_unique<std::stringbuf>(std::move(contents), std::ios::in | std::ios::out);
}

std::string archive::read_string(const std::string& name) {
    std::string contents;
    read(name, contents);
    return contents;
}

void archive::read_text(const std::string& name, std::string& out) {
    // Reading into a local leaves out untouched when read() throws.
    std::string contents;
    read(name, contents);
    out = normalize_text(std::move(contents));
}

std::string archive::read_text(const std::string& name) {
    std::string text;
    read_text(name, text);
    return text;
}

}  // namespace tarvine::fs
