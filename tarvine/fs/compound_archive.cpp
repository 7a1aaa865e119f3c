/*
 * Joins resource archives and directories into one searchable archive. The add calls build an
 * ordered member list, and that order decides which member answers a read or a size query. Writes
 * bypass the order: they go to one directory member, held in both the list and the writable
 * pointer, or to the base class when there is none. The list has no lock here, so all adding must
 * be finished before other threads use the archive.
 */
#include "tarvine/fs/compound_archive.hpp"

#include <algorithm>

#include "tarvine/core/error.hpp"
#include "tarvine/core/log.hpp"
#include "tarvine/fs/dir_archive.hpp"
#include "tarvine/fs/res_archive.hpp"

namespace tarvine::fs {

bool compound_archive::add_res_archive(const std::string& file_name) {
    std::shared_ptr<archive> member = open_res_member(file_name);
    if (!member)
        return false;
    members_.push_back(std::move(member));
    return true;
}

bool compound_archive::add_res_archive_first(const std::string& file_name) {
    std::shared_ptr<archive> member = open_res_member(file_name);
    if (!member)
        return false;
    members_.insert(members_.begin(), std::move(member));
    return true;
}

std::shared_ptr<archive> compound_archive::open_res_member(const std::string& file_name) {
    std::shared_ptr<res_archive> member;
    std::string reason;
    // Only data_error becomes a reason; any other exception reaches the caller, with no member
    // added and nothing recorded in failed_.
    try {
        member = std::make_shared<res_archive>(file_name);
        reason = member->open_failure();
    } catch (const tarvine::data_error& e) {
        // A damaged directory is as unusable as a file that is no archive: the game goes on
        // with the other members, and the player reads what is wrong in one line.
        reason = error_text(e);
        log_message(4, "Damaged archive file %s: %s", file_name, reason);
    }
    // Both kinds of failure meet here: a constructor that threw left member null, and one that
    // returned may still not be open.
    if (!member || !member->is_open()) {
        log_message(4, "Failed to add archive file: %s (%s)", file_name, reason);
        failed_.push_back({file_name, reason});
        return nullptr;
    }
    return member;
}

void compound_archive::add_dir_archive(const std::string& directory) {
    auto member = std::make_shared<dir_archive>(directory);
    // Must come before the move below, which leaves member null.
    if (!writable_)
        writable_ = member;
    members_.push_back(std::move(member));
}

void compound_archive::add_dir_archive_first(const std::string& directory) {
    auto member = std::make_shared<dir_archive>(directory);
    if (!writable_)
        writable_ = member;
    // Changes the search order but not an earlier choice of writer: after adding "a", then "b"
    // first, reads try b before a while writes still go to a.
    members_.insert(members_.begin(), std::move(member));
}

void compound_archive::read(const std::string& name, std::string& out) {
    for (const auto& member : members_) {
        // Only file_not_found leads on to the next member; any other error ends the search and
        // reaches the caller, rather than being hidden by a later member's file.
        try {
            member->read(name, out);
            return;
        } catch (const tarvine::file_not_found&) {
        }
    }
    BOOST_THROW_EXCEPTION(tarvine::file_not_found(name));
}

void compound_archive::write(const std::string& name, const std::string& data, backup kept) {
    if (writable_)
        writable_->write(name, data, kept);
    else
        archive::write(name, data, kept);
}

void compound_archive::write_shared(const std::string& name,
                                    std::shared_ptr<const std::string> data, backup kept) {
    if (writable_)
        writable_->write_shared(name, std::move(data), kept);
    else
        archive::write_shared(name, std::move(data), kept);
}

void compound_archive::write_and_wait(const std::string& name, const std::string& data,
                                      backup kept) {
    if (writable_)
        writable_->write_and_wait(name, data, kept);
    else
        archive::write_and_wait(name, data, kept);
}

archive::write_state compound_archive::last_write(const std::string& name) {
    return writable_ ? writable_->last_write(name) : archive::last_write(name);
}

bool compound_archive::exists(const std::string& name) {
    return std::any_of(members_.begin(), members_.end(),
                       [&](const auto& member) { return member->exists(name); });
}

std::optional<file_info> compound_archive::file_size(const std::string& name) {
    for (const auto& member : members_) {
        if (auto size = member->file_size(name))
            return size;
    }
    return std::nullopt;
}

name_list compound_archive::list_prefix(const std::string& prefix) {
    name_list result;
    for (const auto& member : members_) {
        name_list names = member->list_prefix(prefix);
        name_list merged;
        merged.reserve(result.size() + names.size());
        // Needs each member's list sorted. Lists {a, c} and {a, b} merge to {a, a, b, c}; equal
        // names end up adjacent, which is what std::unique needs to reduce them to {a, b, c}.
        std::merge(std::make_move_iterator(result.begin()), std::make_move_iterator(result.end()),
                   std::make_move_iterator(names.begin()), std::make_move_iterator(names.end()),
                   std::back_inserter(merged));
        result = std::move(merged);
    }
    result.erase(std::unique(result.begin(), result.end()), result.end());
    return result;
}

compound_archive& global_compound_archive() {
    // Constructed on the first call, and only once even if several threads make it together.
    static compound_archive instance;
    return instance;
}

}  // namespace tarvine::fs
