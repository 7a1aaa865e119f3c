/*
 * Drives an intrusive linked list through its calls and compares the names read from the head with
 * the expected order. The tests own the records as locals, and each record carries its own link,
 * so a record's state matters as much as the registry's. One table replays pushes, ranked
 * insertions and removals; the other tests cover refusing a record that is already linked, lookup,
 * and swapping the whole chain by its head pointer.
 */
#include "tarvine/core/intrusive_registry.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tarvine/core/error.hpp"
#include "tarvine/testing/expect_error.hpp"

namespace tarvine {
namespace {

// The default for next lets the tests write a record as {"a", 2} and have it start unlinked. The
// rank counts only in the predicates that the tests pass in.
struct registry_entry {
    const char* name;
    int rank;
    registry_entry* next = nullptr;
};

using entry_registry = intrusive_registry<registry_entry, &registry_entry::next>;

// The names from the head; a walk that goes on past every record the tests make ends there, on
// a mark, instead of going round a ring for ever.
std::vector<std::string> walk(const entry_registry& registry) {
    std::vector<std::string> names;
    for (const registry_entry& e : registry) {
        // No test links more than four records, so a ninth step can only mean a ring; the extra
        // name then makes the comparison fail.
        if (names.size() == 8) {
            names.emplace_back("(a ring: the walk never ends)");
            break;
        }
        names.emplace_back(e.name);
    }
    return names;
}

TEST(IntrusiveRegistry, EachWayOfLinkingKeepsItsOrder) {
    enum class step { push, by_rank, remove };
    // Indexes pick from entries below. In the removal case four pushes give d, c, b, a; taking out
    // 2, 3 and 0 leaves d, b, a, then b, a, then b.
    const struct {
        const char* what;
        // Steps on the records a (rank 2), b (rank 1), c (rank 2) and d (rank 3), by index.
        std::vector<std::pair<step, int>> steps;
        std::vector<std::string> walk;
    } cases[] = {
        {"nothing linked", {}, {}},
        {"pushed: the newest first",
         {{step::push, 0}, {step::push, 1}, {step::push, 2}},
         {"c", "b", "a"}},
        {"by rank: ascending, the later linked first among equals",
         {{step::by_rank, 0}, {step::by_rank, 3}, {step::by_rank, 1}, {step::by_rank, 2}},
         {"b", "c", "a", "d"}},
        {"removed from the middle, then the head, then the tail",
         {{step::push, 0},
          {step::push, 1},
          {step::push, 2},
          {step::push, 3},
          {step::remove, 2},
          {step::remove, 3},
          {step::remove, 0}},
         {"b"}},
        {"removing a record not linked changes nothing",
         {{step::push, 0}, {step::push, 1}, {step::remove, 2}, {step::remove, 2}},
         {"b", "a"}},
    };
    for (const auto& c : cases) {
        // Fresh records for each case, since a link left over from the previous case would still
        // sit in the record.
        registry_entry entries[] = {{"a", 2}, {"b", 1}, {"c", 2}, {"d", 3}};
        entry_registry registry;
        for (const auto& [what, index] : c.steps) {
            registry_entry& e = entries[index];
            // The predicate stops at the first rank not below the new one. Linking a, d, b, c by
            // rank gives a; a, d; b, a, d; then c stops at its equal a, hence b, c, a, d.
            if (what == step::push)
                registry.push_front(e);
            else if (what == step::by_rank)
                registry.insert_before_first(
                    e, [&](const registry_entry& linked) { return linked.rank >= e.rank; });
            else
                registry.remove(e);
        }
        EXPECT_EQ(walk(registry), c.walk) << c.what;
        EXPECT_EQ(registry.empty(), c.walk.empty()) << c.what;
    }
}

// A record linked again, at the head, in the middle or at the end, whichever way: the list would
// close into a ring. It is refused and the list stays as it was.
TEST(IntrusiveRegistry, LinkingALinkedRecordAgainIsRefused) {
    // The head c has rank 2, so the predicate accepts it at once for every record tried. The
    // refusal therefore has to come even when the record lies behind the place found.
    const auto by_rank = [](entry_registry& registry, registry_entry& e) {
        registry.insert_before_first(
            e, [&](const registry_entry& linked) { return linked.rank >= e.rank; });
    };
    // The list reads c, b, a, so 0 is the tail, 1 the middle and 2 the head.
    for (const int again : {0, 1, 2}) {
        for (const bool ranked : {false, true}) {
            SCOPED_TRACE(std::string(ranked ? "by rank" : "pushed") + ", record " +
                         std::to_string(again) + " again");
            registry_entry entries[] = {{"a", 2}, {"b", 1}, {"c", 2}};
            entry_registry registry;
            for (registry_entry& e : entries)
                registry.push_front(e);
            testing::expect_error<error>(
                [&] {
                    if (ranked)
                        by_rank(registry, entries[again]);
                    else
                        registry.push_front(entries[again]);
                },
                "The record is linked in this registry already.");
            EXPECT_EQ(walk(registry), (std::vector<std::string>{"c", "b", "a"}));
        }
    }
    // Unlinked, it links again.
    registry_entry a{"a", 0}, b{"b", 0};
    entry_registry registry;
    registry.push_front(a);
    registry.push_front(b);
    // Here a is the tail of b, a; removal must leave it in a state that the next push accepts.
    registry.remove(a);
    registry.push_front(a);
    EXPECT_EQ(walk(registry), (std::vector<std::string>{"a", "b"}));
}

TEST(IntrusiveRegistry, LooksUpTheNewestOfANameAndSwapsWholeLists) {
    // Compares the characters, since == on two const char pointers would compare addresses.
    const auto named = [](const char* name) {
        return [name](const registry_entry& e) { return std::string(e.name) == name; };
    };
    entry_registry registry;
    EXPECT_EQ(registry.front(), nullptr);
    EXPECT_EQ(registry.find_if(named("a")), nullptr);
    EXPECT_TRUE(registry.begin() == registry.end());

    registry_entry older{"a", 0}, other{"b", 0}, newer{"a", 0};
    for (registry_entry* e : {&older, &other, &newer})
        registry.push_front(*e);
    EXPECT_EQ(registry.find_if(named("a")), &newer);
    EXPECT_EQ(registry.find_if(named("b")), &other);
    EXPECT_EQ(registry.find_if(named("c")), nullptr);

    // A test's own list in place, and the old one back whole.
    registry_entry own{"own", 0};
    // Hands out the old head and leaves the registry empty. The three records stay chained through
    // their own links, so this one pointer is enough to restore them.
    registry_entry* const saved = registry.exchange(nullptr);
    registry.push_front(own);
    EXPECT_EQ(walk(registry), std::vector<std::string>{"own"});
    EXPECT_EQ(registry.exchange(saved), &own);
    EXPECT_EQ(walk(registry), (std::vector<std::string>{"a", "b", "a"}));

    // The records were declared after the registry and so are destroyed before it; clearing first
    // leaves it holding none of them.
    registry.clear();
    EXPECT_TRUE(registry.empty());
    EXPECT_EQ(registry.find_if(named("b")), nullptr);
}

}  // namespace
}  // namespace tarvine
