#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tarvine/fs/archive.hpp"

namespace tarvine::fs {

// Several archives as one: a file is served by the first member that has it, listings merge
// every member's names, and writes go to the first directory archive added. Members are added
// before anyone reads; afterwards each member guards its own state.
class compound_archive : public archive {
public:
    compound_archive() = default;
    compound_archive(const compound_archive&) = delete;
    compound_archive& operator=(const compound_archive&) = delete;

    // Appends the resource archive in the native file (UTF-8); false, logged, and no member
    // added when the file is missing or no valid archive, which failed_res_archives() then names.
    bool add_res_archive(const std::string& file_name);
    // The same, before every member: the game's data mounted after fallbacks of a test's own (a
    // font or a tile set of a name the data also has, for tests without the data), which it then
    // hides whichever was mounted first.
    bool add_res_archive_first(const std::string& file_name);
    // Appends a directory archive; the first one added takes the writes.
    void add_dir_archive(const std::string& directory);
    // Puts a directory archive before every member, so that its files stand in for theirs (a
    // test's own picture of a name the game's data also has); it takes the writes only when no
    // directory archive was added before.
    void add_dir_archive_first(const std::string& directory);

    void read(const std::string& name, std::string& out) override;
    using archive::write;
    void write(const std::string& name, const std::string& data, backup kept) override;
    void write_shared(const std::string& name, std::shared_ptr<const std::string> data,
                      backup kept) override;
    using archive::write_and_wait;
    void write_and_wait(const std::string& name, const std::string& data, backup kept) override;
    write_state last_write(const std::string& name) override;
    bool exists(const std::string& name) override;
    std::optional<file_info> file_size(const std::string& name) override;
    // The sorted union of the members' names, each once.
    name_list list_prefix(const std::string& prefix) override;

    const std::vector<std::shared_ptr<archive>>& members() const { return members_; }

    // A resource archive that could not be added, and why ("an empty file, not an archive").
    struct failed_member {
        std::string file;
        std::string reason;
        bool operator==(const failed_member&) const = default;
    };
    // In the order they were tried: when a file cannot be found later, these are the first cause.
    const std::vector<failed_member>& failed_res_archives() const { return failed_; }

private:
    // The opened member; null, logged and named in failed_ when it cannot be used.
    std::shared_ptr<archive> open_res_member(const std::string& file_name);

    // Declared first so that it is released last, after the writable archive.
    std::vector<std::shared_ptr<archive>> members_;
    std::shared_ptr<archive> writable_;
    std::vector<failed_member> failed_;
};

// The game's data archive: empty until the game's start-up adds its members ("res/res00p"
// before "res/res00"), destroyed at exit.
compound_archive& global_compound_archive();

}  // namespace tarvine::fs
