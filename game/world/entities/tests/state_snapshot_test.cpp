// What copies from a snapshot's stream over several ticks (a saved game's file being put
// together) tells by the snapshot's mark that the stream still stands: whatever changes a stream
// gives its snapshot a mark no snapshot had before, and what leaves it as it is keeps the mark.

#include "game/world/entities/state_snapshot.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

namespace tarvine::corvel {
namespace {

TEST(StateSnapshot, EveryChangeOfItsStreamRenewsItsMark) {
    const struct {
        const char* change;
        std::function<void(state_snapshot& a, state_snapshot& b)> make;
        // Whose stream it changes.
        bool a_changes;
        bool b_changes;
    } changes[] = {
        {"b made anew", [](auto&, auto& b) { b = state_snapshot("made", "there"); }, false, true},
        {"a copied into b", [](auto& a, auto& b) { b = a; }, false, true},
        {"a copied into a new one", [](auto& a, auto&) { const state_snapshot c(a); }, false,
         false},
        {"a moved into b", [](auto& a, auto& b) { b = std::move(a); }, true, true},
        {"a moved into a new one", [](auto& a, auto&) { const state_snapshot c(std::move(a)); },
         true, false},
        {"b emptied", [](auto&, auto& b) { b = {}; }, false, true},
        {"a and b swapped", [](auto& a, auto& b) { std::swap(a, b); }, true, true},
        {"a's stream taken", [](auto& a, auto&) { a.take_stream(); }, true, false},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.change);
        state_snapshot a(std::string(40, 'a'), "here");
        state_snapshot b(std::string(40, 'b'), "there");
        const std::uint64_t a_mark = a.mark();
        const std::uint64_t b_mark = b.mark();
        const std::string a_stream = a.stream();
        const std::string b_stream = b.stream();
        c.make(a, b);
        ASSERT_EQ(a.stream() != a_stream, c.a_changes) << "the case says otherwise of a's stream";
        ASSERT_EQ(b.stream() != b_stream, c.b_changes) << "the case says otherwise of b's stream";
        // A stream changed has a mark neither had; one that stands keeps its own.
        const auto expect_mark = [&](const char* name, std::uint64_t now, std::uint64_t was,
                                     bool changed) {
            if (changed) {
                EXPECT_TRUE(now != a_mark && now != b_mark)
                    << name << "'s stream changed, and its mark is one seen before";
            } else {
                EXPECT_EQ(now, was) << name << "'s stream stands, and its mark changed";
            }
        };
        expect_mark("a", a.mark(), a_mark, c.a_changes);
        expect_mark("b", b.mark(), b_mark, c.b_changes);
        EXPECT_NE(a.mark(), b.mark());
    }
}

}  // namespace
}  // namespace tarvine::corvel
