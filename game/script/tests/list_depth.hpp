#pragma once

// How deep a saved game writes the lists a value holds: the oracle the nesting tests measure
// what scripts built against.

#include <algorithm>
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "game/script/list_object.hpp"
#include "game/script/value.hpp"

namespace tarvine::corvel::testing {

// The lists nested in the one `v` holds as the writer meets them, that one counted: 1 when it
// holds no list, 0 when `v` holds none. A list met again is written by number and counts
// nothing.
inline std::int32_t written_depth(const value& v) {
    const auto* top = dynamic_cast<const list_object*>(v.object.get());
    if (!top)
        return 0;
    // Depth first without recursion, each list once, as the writer goes.
    struct place {
        const list_object* list;
        std::size_t next;
    };
    std::vector<place> path{{top, 0}};
    std::unordered_set<const list_object*> met{top};
    std::size_t deepest = 1;
    while (!path.empty()) {
        place& p = path.back();
        if (p.next == p.list->elements.size()) {
            path.pop_back();
            continue;
        }
        const auto* inner =
            dynamic_cast<const list_object*>(p.list->elements[p.next++].object.get());
        if (inner && met.insert(inner).second) {
            path.push_back({inner, 0});
            deepest = std::max(deepest, path.size());
        }
    }
    return static_cast<std::int32_t>(deepest);
}

}  // namespace tarvine::corvel::testing
