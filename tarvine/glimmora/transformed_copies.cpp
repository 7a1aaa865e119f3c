/*
 * Hands out colour-transformed copies of a plane and keeps the memory of all copies in the program
 * under one limit. A request first looks up both keys, moving kept copies to the newest end of a
 * list shared by all instances, then frees room for what is missing, and makes the missing copies
 * last. Because the list and the byte total are shared, a request on one instance can drop copies
 * owned by another, through the owner pointer in each entry. The list, the map, `bytes_` and the
 * shared total have to change together. Nothing here locks, so callers on several threads would
 * have to take turns.
 */
#include "tarvine/glimmora/transformed_copies.hpp"

#include <algorithm>
#include <utility>

#include "tarvine/glimmora/software/transformed_pixels.hpp"

namespace tarvine::glimmora {

namespace {

struct copy_budget {
    // 64 << 20 is 67,108,864 bytes.
    std::uint64_t limit = std::uint64_t{64} << 20;
    std::uint64_t bytes = 0;
};

// Trivially destructible, like the list head: copies held by static bitmaps may be dropped
// during static destruction.
copy_budget& budget_state() {
    static copy_budget state;
    return state;
}

std::uint64_t transformed_copies_plane_bytes(const transformed_copies::plane& p) {
    // Counts the elements alone, not the map node or the plane object. A plane of 256 by 256 with
    // 4-byte elements counts as 262,144 bytes.
    return std::uint64_t{p.elements.size()} * sizeof(unsigned int);
}

constexpr color_key default_key{};

// The default key asks for the plane as it is; a plane without elements has nothing to copy.
bool passes_through(const transformed_copies::plane& source, const color_key& key) {
    return source.elements.empty() || key == default_key;
}

}  // namespace

// The list is a ring through this head: empty, it points at itself both ways, so linking and
// unlinking need no null checks.
transformed_copies::lru_link& transformed_copies::lru_head() {
    static lru_link head{&head, &head};
    return head;
}

// The link goes in just before the head, which is the newest end. It must not be in the list
// already, or its old neighbours would keep pointing at it.
void transformed_copies::link_newest(lru_link& link) {
    lru_link& head = lru_head();
    link.prev = head.prev;
    link.next = &head;
    head.prev->next = &link;
    head.prev = &link;
}

void transformed_copies::unlink(lru_link& link) {
    link.prev->next = link.next;
    link.next->prev = link.prev;
    link.prev = link.next = nullptr;
}

// Without this, the shared list would keep links into freed map nodes and the shared total would
// keep counting their bytes.
transformed_copies::~transformed_copies() {
    clear();
}

const transformed_copies::plane& transformed_copies::get(const plane& source,
                                                         const color_key& key) {
    // With the same key twice the pair overload handles one key and fills both slots with the same
    // plane.
    return *get(source, key, key)[0];
}

std::array<const transformed_copies::plane*, 2> transformed_copies::get(const plane& source,
                                                                        const color_key& first,
                                                                        const color_key& second) {
    // Most draws ask for the plane itself twice.
    if (passes_through(source, first) && passes_through(source, second))
        return {&source, &source};
    const std::array<const color_key*, 2> keys{&first, &second};
    // Equal keys are handled once; otherwise the size would be counted twice and the copy inserted
    // twice.
    const int count = first == second ? 1 : 2;
    std::array<const plane*, 2> planes{};
    std::uint64_t needed = 0;
    for (int i = 0; i < count; ++i) {
        if (passes_through(source, *keys[i])) {
            planes[i] = &source;
        } else if (const auto found = entries_.find(*keys[i]); found != entries_.end()) {
            // A hit becomes the most recently used copy.
            unlink(found->second);
            link_newest(found->second);
            planes[i] = &found->second.copy;
        } else {
            // A copy is assumed to be as large as its source, since it does not exist yet to be
            // measured.
            needed += transformed_copies_plane_bytes(source);
        }
    }
    if (needed != 0)
        make_room(needed, first, second);
    // What is still null was missing above. Inserting the second copy leaves the pointer to the
    // first intact, even if the map rehashes.
    for (int i = 0; i < count; ++i)
        if (planes[i] == nullptr)
            planes[i] = &insert(source, *keys[i]);
    if (count == 1)
        planes[1] = planes[0];
    return planes;
}

void transformed_copies::make_room(std::uint64_t needed, const color_key& first,
                                   const color_key& second) {
    copy_budget& budget = budget_state();
    lru_link* const head = &lru_head();
    // Walks from the oldest copy and stops as soon as the new bytes fit. With a limit of 64 MiB,
    // 60 MiB held and 8 MiB needed, copies go until at most 56 MiB are left. If the walk reaches
    // the head first, the request goes ahead over the limit.
    for (lru_link* link = head->next; link != head && budget.bytes + needed > budget.limit;) {
        entry& e = static_cast<entry&>(*link);
        // The step comes before the erase, which frees the node that holds this link.
        link = link->next;
        // Just this instance's copies of the two keys are spared; another instance's copy under an
        // equal key may go.
        if (e.owner != this || (e.key != first && e.key != second))
            e.owner->erase(e);
    }
}

const transformed_copies::plane& transformed_copies::insert(const plane& source,
                                                            const color_key& key) {
    // Made before the map is touched, so a failure here leaves no half-filled entry behind.
    plane copy = software_driver::make_transformed_pixels(source, key);
    entry& e = entries_.try_emplace(key).first->second;
    e.copy = std::move(copy);
    e.owner = this;
    e.key = key;
    // Owner and key are set before linking, because from then on another instance's make_room()
    // may find the entry and erase it through them.
    link_newest(e);
    const std::uint64_t size = transformed_copies_plane_bytes(e.copy);
    bytes_ += size;
    budget_state().bytes += size;
    return e.copy;
}

void transformed_copies::erase(entry& e) {
    unlink(e);
    const std::uint64_t size = transformed_copies_plane_bytes(e.copy);
    bytes_ -= size;
    budget_state().bytes -= size;
    // A local copy, since the key inside `e` is destroyed along with the entry while the map
    // erases it.
    const color_key key = e.key;
    entries_.erase(key);
}

bool transformed_copies::asked_before(const color_key& key) {
    // Enough for the colours one sprite sheet is drawn with in a frame (every creature on the
    // screen may have its own); past that, colours that stay are drawn without copies too.
    constexpr std::size_t asked_capacity = 64;
    if (entries_.contains(key) || std::find(asked_.begin(), asked_.end(), key) != asked_.end())
        return true;
    if (asked_.size() < asked_capacity) {
        asked_.push_back(key);
    } else {
        // The keys form a ring once full: the 65th new key overwrites slot 0, the 66th slot 1, and
        // after slot 63 it starts again at 0.
        asked_[next_asked_] = key;
        next_asked_ = (next_asked_ + 1) % asked_capacity;
    }
    return false;
}

void transformed_copies::clear() {
    asked_.clear();
    next_asked_ = 0;
    // The links leave the shared list while their nodes still exist; emptying the map first would
    // leave the neighbours pointing at freed memory.
    for (auto& [key, e] : entries_)
        unlink(e);
    budget_state().bytes -= bytes_;
    bytes_ = 0;
    entries_.clear();
}

std::uint64_t transformed_copies::budget() {
    return budget_state().limit;
}

void transformed_copies::set_budget(std::uint64_t bytes) {
    // Lowering the limit drops nothing by itself; the next request that has to make a copy does.
    budget_state().limit = bytes;
}

std::uint64_t transformed_copies::total_bytes() {
    return budget_state().bytes;
}

}  // namespace tarvine::glimmora
