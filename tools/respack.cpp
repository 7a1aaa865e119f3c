// respack: packs a directory tree into a resource archive, lists one, verifies one and unpacks
// one.
//
//   respack create ARCHIVE DIR [--method raw|xz|zstd]
//   respack list ARCHIVE
//   respack verify ARCHIVE
//   respack extract ARCHIVE DIR
//
// Exit status: 0 success, 1 a damaged archive or a failed entry, 2 wrong usage or unreadable
// input.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>

#include <boost/exception/get_error_info.hpp>

#include "tarvine/core/error.hpp"
#include "tarvine/fs/res_archive.hpp"
#include "tarvine/fs/res_archive_writer.hpp"
#include "tarvine/util/unicode.hpp"

namespace {

using tarvine::fs::res_archive;

// Returns the exit status for wrong usage, so a caller can print the text and leave in one
// statement: return usage().
int usage() {
    std::cerr << "usage: respack create ARCHIVE DIR [--method raw|xz|zstd]\n"
                 "       respack list ARCHIVE\n"
                 "       respack verify ARCHIVE\n"
                 "       respack extract ARCHIVE DIR\n";
    return 2;
}

// Writes beside the target and renames, so a failed run never leaves half an archive.
bool write_file(const std::filesystem::path& target, const std::string& data) {
    // The temporary name only adds a suffix, so it lies in the target's own directory and the
    // rename below stays within one file system, where it replaces the target in one step.
    const std::filesystem::path temp = target.string() + ".new";
    // O_TRUNC clears whatever an interrupted run left under the temporary name.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        std::cerr << "respack: cannot create " << temp << ": " << std::strerror(errno) << '\n';
        return false;
    }
    const char* at = data.data();
    std::size_t left = data.size();
    bool ok = true;
    // A write may take only part of the data, so the loop moves on by what was taken: of 10 bytes
    // with 4 taken, 6 are left. Empty data skips the loop and still yields an empty file.
    while (ok && left > 0) {
        const ssize_t done = ::write(fd, at, left);
        if (done < 0 && errno == EINTR)
            continue;
        // Zero bytes taken counts as a failure too; otherwise the loop could spin without
        // progress.
        ok = done > 0;
        if (ok) {
            at += done;
            left -= static_cast<std::size_t>(done);
        }
    }
    // The contents are flushed before the rename, so the target's name does not come to stand for
    // data that has not reached the disk.
    ok = ok && ::fsync(fd) == 0;
    // The close stands first in the condition so that the descriptor is released even when an
    // earlier step failed.
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) {
        std::cerr << "respack: cannot write " << target << ": " << std::strerror(errno) << '\n';
        ::unlink(temp.c_str());
    }
    return ok;
}

// Builds the whole archive in memory before touching the target. An unknown method, a source that
// is no directory and a failed write all give 2, while an exception from the packing reaches main
// and gives 1.
int create(const std::string& archive, const std::string& dir, const std::string& method_name) {
    uint32_t method;
    if (method_name == "raw")
        method = tarvine::fs::res_method_stored;
    else if (method_name == "xz")
        method = tarvine::fs::res_method_xz;
    else if (method_name == "zstd")
        method = tarvine::fs::res_method_zstd;
    else
        return usage();
    const std::filesystem::path source = tarvine::utf8_to_native_path(dir);
    if (!std::filesystem::is_directory(source)) {
        std::cerr << "respack: not a directory: " << dir << '\n';
        return 2;
    }
    const std::string bytes = tarvine::fs::pack_res_directory(source, method);
    return write_file(tarvine::utf8_to_native_path(archive), bytes) ? 0 : 2;
}

bool check_open(res_archive& archive, const std::string& name) {
    if (!archive.is_open())
        std::cerr << "respack: not a resource archive: " << name << '\n';
    return archive.is_open();
}

int list(const std::string& name) {
    res_archive archive(name);  // a damaged directory raises
    if (!check_open(archive, name))
        return 1;
    // The empty prefix matches every entry.
    for (const std::string& entry : archive.list_prefix("")) {
        const auto info = archive.file_size(entry);
        std::cout << info->size << '\t' << info->stored_size << '\t' << entry << '\n';
    }
    return 0;
}

// Reads each entry in full and discards the contents, relying on read to throw for a bad one. Of
// three entries with one bad, it reports "3 entries, 1 failed" and returns 1; an archive without
// entries passes.
int verify(const std::string& name) {
    res_archive archive(name);
    if (!check_open(archive, name))
        return 1;
    int faults = 0;
    std::size_t count = 0;
    std::string contents;
    for (const std::string& entry : archive.list_prefix("")) {
        ++count;
        // The try block sits inside the loop so that one bad entry is counted and the rest are
        // still read.
        try {
            archive.read(entry, contents);
        } catch (const std::exception& e) {
            // The pointer is null when the exception carries no such description, hence the
            // fallback to what().
            const std::string* description = boost::get_error_info<tarvine::error_description>(e);
            std::cout << "FAILED\t" << entry << '\t' << (description ? *description : e.what())
                      << '\n';
            ++faults;
        }
    }
    std::cout << count << " entries, " << faults << " failed\n";
    return faults == 0 ? 0 : 1;
}

// An archive comes from anywhere: a name that is absolute, climbs with "..", or holds a NUL
// byte (which ends the name for the system) would write outside DIR, or elsewhere than it says.
bool safe_entry_name(const std::string& name) {
    if (name.find('\0') != std::string::npos)
        return false;
    try {
        // Reports a refused name by throwing, which is turned into false here; exceptions of other
        // types pass through to main.
        tarvine::fs::check_res_entry_name(name);
        return true;
    } catch (const tarvine::error&) {
        return false;
    }
}

// Every name is checked before anything is written, so a hostile archive leaves DIR untouched.
int extract(const std::string& name, const std::string& dir) {
    res_archive archive(name);
    if (!check_open(archive, name))
        return 1;
    const tarvine::fs::name_list entries = archive.list_prefix("");
    bool refused = false;
    // The loop goes on after a refusal, so one run names all the offending entries.
    for (const std::string& entry : entries)
        if (!safe_entry_name(entry)) {
            std::cerr << "respack: refusing an entry name that leaves the directory: " << entry
                      << '\n';
            refused = true;
        }
    if (refused)
        return 1;
    const std::filesystem::path target = tarvine::utf8_to_native_path(dir);
    std::string contents;
    for (const std::string& entry : entries) {
        // A read that throws ends the extraction through main; the files written before it stay in
        // place.
        archive.read(entry, contents);
        const std::filesystem::path path = target / tarvine::utf8_to_native_path(entry);
        // An entry such as "a/b.txt" needs DIR/a first; directories that already exist are left as
        // they are.
        std::filesystem::create_directories(path.parent_path());
        if (!write_file(path, contents))
            return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (args.size() >= 3 && args[0] == "create") {
            std::string method = "zstd";
            // Three arguments keep zstd and five need "--method" in fourth place; four, as when
            // the method's name is left out, end in the usage text.
            if (args.size() == 5 && args[3] == "--method")
                method = args[4];
            else if (args.size() != 3)
                return usage();
            return create(args[1], args[2], method);
        }
        if (args.size() == 2 && args[0] == "list")
            return list(args[1]);
        if (args.size() == 2 && args[0] == "verify")
            return verify(args[1]);
        if (args.size() == 3 && args[0] == "extract")
            return extract(args[1], args[2]);
        return usage();
    } catch (const std::exception& e) {
        const std::string* description = boost::get_error_info<tarvine::error_description>(e);
        std::cerr << "respack: " << (description ? *description : e.what()) << '\n';
        return 1;
    }
}
