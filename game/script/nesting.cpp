/*
 * Bounds how deep holders nest: what a holder holds gets at most the holder's room less its
 * weight. A walk goes down from the holder given children, lowers rooms that are too large and
 * stops where they already fit. Holders that lead back to each other are joined into one cycle,
 * with a common room and the sum of their weights, and the walk starts again. place refuses what
 * does not fit and restores rooms and cycles, settle lets rooms sink to 0 instead, and forget
 * takes a holder out of its cycle.
 */
#include "game/script/nesting.hpp"

#include <algorithm>
#include <cstddef>
#include <string>

#include "game/script/scripting_error.hpp"
#include "game/script/value.hpp"

namespace tarvine::corvel::nesting {
namespace {

[[noreturn]] void refuse() {
    throw scripting_error("Lists nested more than " + std::to_string(list_room) +
                          " deep cannot be saved");
}

// The members of a cycle share one flag, so meeting any of them while the cycle is on the path
// counts as coming back to it.
bool walking(const object& o, const nest_node& n) noexcept {
    return n.cycle ? n.cycle->walking : o.walking();
}

void set_walking(object& o, nest_node& n, bool on) noexcept {
    if (n.cycle)
        n.cycle->walking = on;
    else
        o.set_walking(on);
}

// The walk met a holder it is walking under: a cycle, from that holder's place in the path.
struct cycle_found {
    std::size_t from;
};

// Lowers rooms down from one holder, depth first without recursion (a game read from a file can
// hold chains as long as the file), remembering each change so that a refused operation undoes
// them all.
class walk {
public:
    explicit walk(bool refusing) : refusing_(refusing) {}
    walk(const walk&) = delete;
    walk& operator=(const walk&) = delete;

    void run(object& holder, std::span<const value> children) {
        try {
            for (;;) {
                // Taken after the merges so far: a new cycle undoes only the rooms this attempt
                // lowered. Each retry joins at least two holders or cycles into one, so the loop
                // ends.
                const std::size_t checkpoint = undo_.size();
                try {
                    attempt(holder, children);
                    break;
                } catch (const cycle_found& found) {
                    // The ring is read off the path before leave_path empties it, and rooms are
                    // put back before merge takes their minimum.
                    std::vector<object*> ring = ring_from(found.from);
                    leave_path();
                    roll_back(checkpoint);
                    merge(ring);
                }
            }
        } catch (...) {
            leave_path();
            // Objects must point at their old cycles again before the new ones are freed. A cycle
            // both created and retired here is in both lists, but either way out frees only one
            // list.
            roll_back(0);
            for (nest_cycle* c : created_)
                delete c;
            throw;
        }
        for (nest_cycle* c : retired_)
            delete c;
    }

private:
    struct frame {
        object* single;     // the holder, or null for a cycle
        nest_cycle* group;  // the cycle
        std::size_t member;
        const value* next;
        const value* end;
        std::int32_t inner;  // the room of what it holds
    };

    void attempt(object& holder, std::span<const value> children) {
        // A cycle just made bounds anew what its members hold.
        if (nest_cycle* const g = merged_) {
            frame f{};
            f.group = g;
            f.inner = inner_of(g->members.front()->room(), g->weight);
            g->walking = true;
            path_.push_back(f);
            drain(0);
            merged_ = nullptr;
        }
        nest_node& h = *holder.nest();
        enter(holder, h, holder.room());
        // What the holder held before is bounded already.
        path_.back().next = path_.back().end;
        path_.back().member = path_.back().group ? path_.back().group->members.size() : 0;
        for (const value& v : children) {
            if (v.object)
                visit(*v.object, path_.front().inner, path_.front());
            // Back to depth 1, not 0: the holder stays marked as walking, so a child that leads
            // back to it is found as a cycle.
            drain(1);
        }
        drain(0);
    }

    std::int32_t inner_of(std::int32_t room, std::int32_t weight) const {
        // Room 5 and weight 3 leave 2; room 0 and weight 1 leave -1, which visit refuses, or 0
        // when settling.
        return refusing_ ? room - weight : std::max(room - weight, 0);
    }

    // Walks until the path is back to `depth` frames.
    void drain(std::size_t depth) {
        while (path_.size() > depth) {
            frame& f = path_.back();
            if (f.next == f.end) {
                if (f.group && f.member < f.group->members.size()) {
                    const std::span<const value> held = f.group->members[f.member++]->held();
                    f.next = held.data();
                    f.end = held.data() + held.size();
                    continue;
                }
                if (f.group)
                    f.group->walking = false;
                else
                    f.single->set_walking(false);
                path_.pop_back();
                continue;
            }
            // visit may grow path_ and move the frames, so f is not used after it.
            const value& v = *f.next++;
            if (v.object)
                visit(*v.object, f.inner, f);
        }
    }

    // `c`, held inside the holder of `from`, must have a room of at most `r`.
    void visit(object& c, std::int32_t r, const frame& from) {
        if (&c == from.single)
            return;  // a list that holds itself is written there by number
        nest_node* n = c.nest();
        // Members of one cycle share a room, so there is no step down between them.
        if (n && from.group && n->cycle == from.group)
            return;
        if (!refusing_)
            r = std::max(r, 0);
        if (!n) {
            if (refusing_ && r < 1)
                refuse();
            return;
        }
        // Settling leaves a room of 0 on what is nested too deep; place refuses it wherever its
        // walk meets it.
        if (refusing_ && (r < 1 || c.room() < 1))
            refuse();
        // Already bounded tightly enough, as a shared list often is on a second visit. When
        // settling, a ring whose rooms have sunk to 0 also ends here.
        if (c.room() <= r)
            return;
        // Say A of room 5 is given B, B holds C and C holds A, each of weight 1. B is lowered to 4
        // and C to 3, then A is asked for 2 while on the path: a cycle of three.
        if (walking(c, *n))
            throw cycle_found{place_in_path(c, *n)};
        if (refusing_ && r < n->weight())
            refuse();
        enter(c, *n, r);
    }

    // Lowers `c` (its whole cycle) to `r` and walks what it holds next.
    void enter(object& c, nest_node& n, std::int32_t r) {
        frame f{};
        f.inner = inner_of(r, n.weight());
        if (n.cycle) {
            f.group = n.cycle;
            for (object* m : n.cycle->members)
                lower(*m, r);
        } else {
            f.single = &c;
            lower(c, r);
            const std::span<const value> held = c.held();
            f.next = held.data();
            f.end = held.data() + held.size();
        }
        set_walking(c, n, true);
        path_.push_back(f);
    }

    void lower(object& o, std::int32_t r) {
        if (o.room() == r)
            return;
        // The cycle is recorded with the room because roll_back writes both.
        undo_.push_back({&o, o.room(), o.nest()->cycle});
        o.set_room(r);
    }

    std::size_t place_in_path(const object& c, const nest_node& n) const {
        for (std::size_t i = path_.size(); i-- > 0;)
            if (path_[i].single == &c || (n.cycle && path_[i].group == n.cycle))
                return i;
        return 0;
    }

    std::vector<object*> ring_from(std::size_t from) const {
        std::vector<object*> ring;
        for (std::size_t i = from; i < path_.size(); ++i) {
            if (path_[i].single)
                ring.push_back(path_[i].single);
            else
                ring.insert(ring.end(), path_[i].group->members.begin(),
                            path_[i].group->members.end());
        }
        return ring;
    }

    void leave_path() noexcept {
        for (const frame& f : path_) {
            if (f.group)
                f.group->walking = false;
            else
                f.single->set_walking(false);
        }
        path_.clear();
    }

    // The holders of `ring` become one cycle, and of it those of the cycles they were in.
    void merge(const std::vector<object*>& ring) {
        auto* joined = new nest_cycle;
        created_.push_back(joined);
        std::int32_t room = entity_room;
        for (object* o : ring) {
            nest_node& n = *o->nest();
            // The first member met brings its whole old cycle over, its weight counted once; the
            // others then point at joined and are skipped. The old cycle keeps its own member
            // list, so roll_back can return to it.
            if (n.cycle && n.cycle != joined) {
                nest_cycle* old = n.cycle;
                retired_.push_back(old);
                joined->weight += old->weight;
                for (object* m : old->members) {
                    room = std::min(room, m->room());
                    joined->members.push_back(m);
                    undo_.push_back({m, m->room(), old});
                    m->nest()->cycle = joined;
                }
            } else if (!n.cycle) {
                joined->weight += 1;
                room = std::min(room, o->room());
                joined->members.push_back(o);
                undo_.push_back({o, o->room(), nullptr});
                n.cycle = joined;
            }
        }
        // Three holders of weight 1 need a common room of at least 3; with 5, what they hold
        // outside the ring gets 2.
        if (room < joined->weight) {
            if (refusing_)
                refuse();
            room = 0;
        }
        for (object* m : joined->members)
            m->set_room(room);
        merged_ = joined;
    }

    void roll_back(std::size_t to) noexcept {
        // Newest first, so an object changed more than once ends with its oldest room and cycle.
        while (undo_.size() > to) {
            const undo_entry& e = undo_.back();
            e.o->set_room(e.room);
            e.o->nest()->cycle = e.cycle;
            undo_.pop_back();
        }
    }

    struct undo_entry {
        object* o;
        std::int32_t room;
        nest_cycle* cycle;
    };

    const bool refusing_;
    std::vector<frame> path_;
    std::vector<undo_entry> undo_;
    std::vector<nest_cycle*> created_;
    std::vector<nest_cycle*> retired_;
    nest_cycle* merged_ = nullptr;
};

}  // namespace

// The holder must have a nest node, which attempt uses unchecked. Only rooms and cycles change
// here; storing the children is left to the caller.
void place(object& holder, std::span<const value> children) {
    walk(true).run(holder, children);
}

// The root's own values go in as the children, since attempt passes over what the holder already
// holds.
void settle(object& root) {
    if (root.nest())
        walk(false).run(root, root.held());
}

void forget(object& holder) noexcept {
    nest_node* n = holder.nest();
    if (!n || !n->cycle)
        return;
    std::vector<object*>& members = n->cycle->members;
    // The cycle's weight stays as it was, so the members left keep a bound at least as tight; the
    // last one out frees the cycle.
    members.erase(std::remove(members.begin(), members.end(), &holder), members.end());
    if (members.empty())
        delete n->cycle;
    n->cycle = nullptr;
}

}  // namespace tarvine::corvel::nesting
