#pragma once

// Objects holding data they can give up when memory runs short. An entry marked cached joins one
// process-wide registry, in the order of marking; purge() asks the oldest entries to drop their
// data until half of the registered entries have done so.

#include <list>

namespace tarvine {

class cached_base {
public:
    cached_base();
    cached_base(const cached_base&) = delete;
    cached_base& operator=(const cached_base&) = delete;

    // Releases the entry's cached data; true when something was released. Runs with the
    // registry's lock held: it must not mark, unmark or destroy any entry.
    virtual bool drop() = 0;
    // Unmarks the entry. By then the derived part is gone, so a class whose entries may be
    // purged on another thread while they are destroyed unmarks them in its own destructor.
    virtual ~cached_base();

    // Marks the entry cached (as the newest) or not cached. Marking a cached entry again moves
    // it to the newest end.
    void set_cached(bool on);

    // Asks entries, oldest first, to drop their data until (count + 1) / 2 of them have; true
    // when at least one did. Entries keep their places.
    static bool purge();

private:
    using position = std::list<cached_base*>::iterator;
    position position_;
    bool cached_ = false;
};

}  // namespace tarvine
