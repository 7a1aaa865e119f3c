#pragma once

// The transformed copies of one bitmap data's colour plane, one per colour key, made on first
// request and reused by every later draw with the same key. All copies of all data share one
// byte budget: before a new copy would pass it, the least recently used copies (of any data)
// are dropped. A copy stays where it is until it is dropped, so a plane handed out stays valid
// until the next request that has to make room.

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "tarvine/glimmora/color_transform.hpp"
#include "tarvine/util/multi_array.hpp"

namespace tarvine::glimmora {

class transformed_copies {
public:
    using plane = multi_array<unsigned int, 2>;

    transformed_copies() = default;
    transformed_copies(const transformed_copies&) = delete;
    transformed_copies& operator=(const transformed_copies&) = delete;
    ~transformed_copies();

    // `source` under the key: `source` itself for the default key and for a source without
    // elements, else the kept copy, made by make_transformed_pixels when missing. A failed
    // allocation propagates and keeps nothing for the key.
    const plane& get(const plane& source, const color_key& key);

    // The planes for both keys of one draw. Room for every missing copy is made before any copy
    // is made, and the copies of these two keys are never dropped to make it, so both planes
    // stay valid together.
    std::array<const plane*, 2> get(const plane& source, const color_key& first,
                                    const color_key& second);

    // Whether a copy under the key is kept, or the key was asked about before (among the last
    // few keys asked about with no copy kept) since the copies were last dropped; the first time
    // the key is remembered and the answer is false. A colour that changes every frame asks
    // about a new key every time, and drawing it without a copy costs a fraction of making one;
    // a colour that stays asks again and gets its copy.
    bool asked_before(const color_key& key);

    // Drops every copy and forgets the keys asked about.
    void clear();

    std::size_t size() const { return entries_.size(); }
    // The bytes held by this data's copies.
    std::uint64_t bytes() const { return bytes_; }

    // The budget of all copies together, 64 MiB to start. A copy larger than the whole budget
    // is still made, once every other copy is dropped.
    static std::uint64_t budget();
    static void set_budget(std::uint64_t bytes);
    // The bytes held by the copies of all data.
    static std::uint64_t total_bytes();

private:
    // Links of the list of all copies, least recently used first.
    struct lru_link {
        lru_link* prev = nullptr;
        lru_link* next = nullptr;
    };
    struct entry : lru_link {
        plane copy;
        transformed_copies* owner = nullptr;
        color_key key;  // the map's key, kept to erase the entry when the budget drops it
    };

    // The list's head: `next` is the least recently used copy, `prev` the most recent.
    static lru_link& lru_head();
    static void link_newest(lru_link& link);
    static void unlink(lru_link& link);

    void make_room(std::uint64_t needed, const color_key& first, const color_key& second);
    const plane& insert(const plane& source, const color_key& key);
    void erase(entry& e);

    // Nodes of an unordered map never move, which is what keeps a plane where it is.
    std::unordered_map<color_key, entry> entries_;
    std::uint64_t bytes_ = 0;
    // Keys asked about with no copy kept, the oldest overwritten first once there are 64.
    std::vector<color_key> asked_;
    std::size_t next_asked_ = 0;
};

}  // namespace tarvine::glimmora
