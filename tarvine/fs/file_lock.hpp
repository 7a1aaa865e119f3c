#pragma once

// A lock on a file that keeps other processes out while this one holds it. It is taken without
// waiting and held while the object lives, and the system lets go of it when the process ends,
// however it ends (a kill too): no lock is ever left behind for a player to clear. Only the
// process that took it holds it: neither a process forked from it nor a program it starts shares
// it, so none that outlives it keeps the others out. The locks one process takes on one file share
// a single hold, so a process never shuts itself out.

#include <filesystem>
#include <memory>
#include <string>

namespace tarvine::fs {

class file_lock {
public:
    enum class outcome {
        held,            // this process holds the lock
        held_elsewhere,  // another process holds it
        unavailable,     // the file cannot be made or opened, or its file system has no locks
    };

    // Holds nothing.
    file_lock() = default;
    // Takes the lock on `file`, made (empty) when it does not exist.
    explicit file_lock(const std::filesystem::path& file);

    outcome result() const { return result_; }
    // Why the lock is unavailable, in a few words ("Read-only file system"); else empty.
    const std::string& why() const { return why_; }

private:
    struct hold;
    std::shared_ptr<const hold> hold_;
    outcome result_ = outcome::unavailable;
    std::string why_;
};

}  // namespace tarvine::fs
