/*
 * Checks a generational collector for reference-counted objects: adoption, automatic and full
 * collections, roots, and shutdown. Adopted objects start in generation 0; those still reachable
 * from outside are promoted, and cycles that nothing else holds are destroyed. The fixture starts
 * the singleton before each test and shuts it down afterwards, so a test that shuts it down itself
 * must start it again. Destruction is counted through an integer passed to the nodes, and the log
 * lines show which generation was collected.
 */
#include "tarvine/core/garbage_collector.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "tarvine/core/tests/test_node.hpp"
#include "tarvine/testing/log_capture.hpp"

namespace tarvine {
namespace {

using node = testing::test_node;

// A new object, adopted while `holder` keeps it alive.
node* adopted(managed_ptr& holder, int* destroyed = nullptr) {
    // The holder must take its reference before the adoption: an object that nothing else holds is
    // destroyed by adopt(), and the returned pointer would dangle.
    auto* n = new node(destroyed);
    holder = n;
    garbage_collector::adopt(n);
    return n;
}

class GarbageCollector : public ::testing::Test {
protected:
    void SetUp() override { garbage_collector_singleton().init(); }
    void TearDown() override { garbage_collector_singleton().shutdown(); }

    // Valid between init() and shutdown(); after shutdown() instance() is null.
    garbage_collector& gc() { return *garbage_collector::instance(); }

    // Filters out other log lines, so that tests can count collections.
    std::vector<std::string> collection_lines() const {
        std::vector<std::string> result;
        for (const auto& line : capture_.lines()) {
            if (line.text.rfind("Collecting garbage", 0) == 0)
                result.push_back(line.text);
        }
        return result;
    }

    log_capture capture_;
};

TEST_F(GarbageCollector, AdoptionTakesOverTheObject) {
    managed_ptr holder;
    auto* n = new node;
    holder = n;
    // Before adoption the object itself lists the handles pointing at it. Adoption empties that
    // list and leaves a plain count, here 1 for the holder. The mark -2 is the resting state that
    // survivors return to after a collection.
    EXPECT_EQ(n->handles.size(), 1u);
    garbage_collector::adopt(n);
    EXPECT_EQ(n->ref_count, 1);
    EXPECT_EQ(n->gc_refs, -2);
    EXPECT_TRUE(n->handles.empty());
    EXPECT_TRUE(gc().holds(0, n));
    EXPECT_EQ(gc().counter(0), 1);
}

TEST_F(GarbageCollector, AdoptingASolelyOwnedObjectDestroysItSafely) {
    int destroyed = 0;
    // The new object has no other holder, so it is gone when adopt() returns and takes no place in
    // generation 0.
    garbage_collector::adopt(new node(&destroyed));
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(gc().generation_size(0), 0u);
}

TEST_F(GarbageCollector, EveryFiveHundredTwelfthAdoptionCollectsOlderGenerationsRarely) {
    // The holders keep all 8192 objects alive, so the generation sizes show pure promotion.
    std::vector<managed_ptr> holders(16 * 512);
    for (int turn = 1; turn <= 16; ++turn) {
        // Each turn a stretch of its own, whose collection line the log writes however often
        // the same line came before.
        log_stretch_end();
        // 511 adoptions must not trigger anything; the next one does. In turn 16 the older
        // generation is due as well: its 15 * 512 = 7680 objects and the 512 new ones make the
        // 8192 in the log line.
        for (int i = 0; i < 511; ++i)
            adopted(holders[(turn - 1) * 512 + i]);
        EXPECT_EQ(collection_lines().size(), std::size_t(turn - 1));
        EXPECT_EQ(gc().counter(0), 511);

        adopted(holders[turn * 512 - 1]);
        ASSERT_EQ(collection_lines().size(), std::size_t(turn));
        if (turn < 16) {
            EXPECT_EQ(collection_lines().back(), "Collecting garbage, generation 0, 512 objects.");
            EXPECT_EQ(gc().counter(1), turn);
            EXPECT_EQ(gc().generation_size(1), std::size_t(turn * 512));
        } else {
            // Generation 0 merged into generation 1, and all of it promoted to generation 2.
            EXPECT_EQ(collection_lines().back(), "Collecting garbage, generation 1, 8192 objects.");
            EXPECT_EQ(gc().counter(1), 0);
            EXPECT_EQ(gc().counter(2), 1);
            EXPECT_EQ(gc().generation_size(1), 0u);
            EXPECT_EQ(gc().generation_size(2), 8192u);
        }
        EXPECT_EQ(gc().counter(0), 0);
        EXPECT_EQ(gc().generation_size(0), 0u);
    }
    EXPECT_EQ(capture_.lines().back().level, 2);
}

TEST_F(GarbageCollector, CollectsACycleThatNothingElseHolds) {
    int destroyed = 0;
    managed_ptr ha, hb;
    node* a = adopted(ha, &destroyed);
    node* b = adopted(hb, &destroyed);
    a->first = b;
    b->first = a;
    // Each node is still held by the other one, so dropping the handles leaves both counts at 1
    // and destroys nothing. Freeing them takes the collector.
    ha.reset();
    hb.reset();
    EXPECT_EQ(destroyed, 0);

    EXPECT_TRUE(gc().collect());
    EXPECT_EQ(destroyed, 2);
    EXPECT_FALSE(gc().collect());
    // The number in the line is that of objects examined, and a run is logged even when there are
    // none.
    EXPECT_EQ(collection_lines(),
              (std::vector<std::string>{"Collecting garbage, generation 3, 2 objects.",
                                        "Collecting garbage, generation 3, 0 objects."}));
}

// Node a has two references, one from b and one from the outsider. The second comes from no
// adopted object, so a counts as held from outside and b is kept through it. Likewise d is held by
// c alone, and c by the handle hc.
TEST_F(GarbageCollector, KeepsWhatIsHeldFromOutside) {
    int destroyed = 0;
    // A cycle reachable from a member of an object the collector never adopted.
    node outsider;
    managed_ptr ha, hb, hc;
    node* a = adopted(ha, &destroyed);
    node* b = adopted(hb, &destroyed);
    a->first = b;
    b->first = a;
    outsider.first = a;
    // A chain hanging off an object held by a plain handle.
    node* c = adopted(hc, &destroyed);
    managed_ptr hd;
    node* d = adopted(hd, &destroyed);
    c->first = d;
    ha.reset();
    hb.reset();
    hd.reset();

    EXPECT_FALSE(gc().collect());
    // A second full run shows that survivors of the first are left in a state the collector can
    // work with again.
    EXPECT_FALSE(gc().collect());
    EXPECT_EQ(destroyed, 0);
    for (node* n : {a, b, c, d}) {
        EXPECT_TRUE(gc().holds(3, n));
        EXPECT_EQ(n->gc_refs, -2);
    }

    // Once the outside holders go, everything is collected.
    outsider.first.reset();
    hc.reset();
    EXPECT_TRUE(gc().collect());
    EXPECT_EQ(destroyed, 4);
}

TEST_F(GarbageCollector, CollectingNothingReportsGenerationThreeAndZeroObjects) {
    EXPECT_FALSE(gc().collect());
    ASSERT_EQ(capture_.lines().size(), 1u);
    EXPECT_EQ(capture_.lines()[0].level, 2);
    EXPECT_EQ(capture_.texts()[0], "Collecting garbage, generation 3, 0 objects.");
}

TEST_F(GarbageCollector, ReportsAnObjectNotMarkedReachable) {
    managed_ptr h;
    node* n = adopted(h);
    // Stands for a damaged mark. The collector reports it at level 5 before its usual line, then
    // carries on and restores the mark to -2.
    n->gc_refs = 7;
    EXPECT_FALSE(gc().collect());
    ASSERT_EQ(capture_.lines().size(), 2u);
    EXPECT_EQ(capture_.lines()[0].level, 5);
    std::ostringstream address;
    address << static_cast<const void*>(n);
    EXPECT_EQ(capture_.texts()[0], "Object in garbage collector not marked reachable:\n  " +
                                       address.str() + " of type " + n->type_name() +
                                       ", ref_count 1, gc_refs 7.\n");
    EXPECT_EQ(n->gc_refs, -2);
}

// The finalizer of a adopts 512 more objects while the collection is running. The 512th makes a
// new collection due, and starting it then would nest two runs over the same lists. The counter
// shows 512 and not 514, so the two earlier adoptions were cleared before the finalizer ran.
TEST_F(GarbageCollector, AdoptionsDuringACollectionStartNoSecondOne) {
    int destroyed = 0;
    std::vector<managed_ptr> later(512);
    managed_ptr ha, hb;
    node* a = adopted(ha, &destroyed);
    node* b = adopted(hb, &destroyed);
    a->first = b;
    b->first = a;
    a->on_finalize = [&] {
        for (auto& h : later)
            adopted(h);
    };
    ha.reset();
    hb.reset();

    EXPECT_TRUE(gc().collect());
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(collection_lines().size(), 1u);
    // The 512th adoption was due but skipped; the counters keep their increments.
    EXPECT_EQ(gc().counter(0), 512);
    EXPECT_EQ(gc().counter(1), 1);
}

// The root keeps the cycle of a and b reachable, so shutdown() must empty the root before its last
// collection can free them. The outside handle is no root; its object survives and is reported at
// level 4.
TEST_F(GarbageCollector, ShutdownReleasesRootsAndReportsWhatIsLeft) {
    int destroyed = 0;
    auto root = std::make_unique<managed_ptr>();
    node* a = adopted(*root, &destroyed);
    managed_ptr hb;
    node* b = adopted(hb, &destroyed);
    a->first = b;
    b->first = a;
    hb.reset();
    add_gc_root(root.get());
    // Adding the same root twice must do no harm when shutdown() releases it.
    add_gc_root(root.get());
    EXPECT_TRUE(gc().is_root(root.get()));

    managed_ptr outside;
    node* kept = adopted(outside, &destroyed);
    // Taken before the shutdown, since the text is needed for comparison after the collector is
    // gone.
    const std::string kept_description = kept->describe();

    garbage_collector_singleton().shutdown();
    EXPECT_EQ(garbage_collector::instance(), nullptr);
    EXPECT_FALSE(*root);
    EXPECT_EQ(destroyed, 2);
    ASSERT_FALSE(capture_.lines().empty());
    EXPECT_EQ(capture_.lines().back().level, 4);
    EXPECT_EQ(capture_.texts().back(),
              "Uncollected object: " + kept_description + " (ref_count = 1)");

    // The leftover stays alive until its holder lets go.
    outside.reset();
    // The count alone destroys the leftover here, with no collector running.
    EXPECT_EQ(destroyed, 3);
    garbage_collector_singleton().init();  // for TearDown
}

TEST_F(GarbageCollector, RemovedRootIsNotReleased) {
    managed_ptr root;
    adopted(root);
    add_gc_root(&root);
    remove_gc_root(&root);
    EXPECT_FALSE(gc().is_root(&root));
    garbage_collector_singleton().shutdown();
    // The handle still holds its object because shutdown() empties registered roots and this one
    // was removed.
    EXPECT_TRUE(root);
    root.reset();
    garbage_collector_singleton().init();
}

TEST(GarbageCollectorAbsent, IsTheEngineSingletonOfPriorityOne) {
    EXPECT_STREQ(garbage_collector_singleton().name(), "garbage collector");
    EXPECT_EQ(garbage_collector_singleton().priority(), 1);
    EXPECT_EQ(garbage_collector_singleton().get(), nullptr);
}

// Runs without the fixture, so no collector exists. The empty log proves that nothing ran, as a
// live collector logs a line even for zero objects.
TEST(GarbageCollectorAbsent, FreeOperationsDoNothing) {
    ASSERT_EQ(garbage_collector::instance(), nullptr);
    log_capture capture;
    managed_ptr h;
    collect_garbage();
    add_gc_root(&h);
    remove_gc_root(&h);
    EXPECT_TRUE(capture.lines().empty());
}

TEST_F(GarbageCollector, CollectGarbageRunsTheSingleton) {
    collect_garbage();
    EXPECT_EQ(collection_lines(),
              std::vector<std::string>{"Collecting garbage, generation 3, 0 objects."});
}

}  // namespace
}  // namespace tarvine
