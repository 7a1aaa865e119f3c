#include "tarvine/core/managed_object.hpp"

#include <gtest/gtest.h>

#include <type_traits>
#include <typeinfo>

#include "tarvine/core/format.hpp"
#include "tarvine/core/tests/test_node.hpp"
#include "tarvine/testing/log_capture.hpp"

namespace tarvine {
namespace {

// An object with two handle members that records its finalizations and destruction.
using node = testing::test_node;

TEST(ManagedObject, NewObjectIsOwnedByItsCreatorOnly) {
    node n;
    EXPECT_EQ(n.ref_count, 1);
    EXPECT_EQ(n.gc_refs, -1);
    EXPECT_EQ(n.prev, &n);
    EXPECT_EQ(n.next, &n);
    EXPECT_EQ(n.weak_block, nullptr);
    EXPECT_TRUE(n.handles.empty());
}

TEST(ManagedObject, HandlesCountAndRegisterThemselves) {
    node n;
    {
        managed_ptr a(&n);
        managed_ptr b = a;
        EXPECT_EQ(n.ref_count, 3);
        EXPECT_EQ(n.handles, (std::unordered_set<managed_ptr*>{&a, &b}));
        b.reset();
        EXPECT_EQ(n.ref_count, 2);
        EXPECT_EQ(n.handles, std::unordered_set<managed_ptr*>{&a});
        EXPECT_FALSE(b);

        // A move keeps the count and swaps the address in the set.
        managed_ptr c(std::move(a));
        EXPECT_EQ(n.ref_count, 2);
        EXPECT_EQ(n.handles, std::unordered_set<managed_ptr*>{&c});
        EXPECT_EQ(a.get(), nullptr);
        EXPECT_EQ(c.get(), &n);

        b = std::move(c);
        EXPECT_EQ(n.ref_count, 2);
        EXPECT_EQ(n.handles, std::unordered_set<managed_ptr*>{&b});

        managed_ptr null_handle(nullptr);
        managed_ptr null_copy = null_handle;
        EXPECT_FALSE(null_copy);
    }
    EXPECT_EQ(n.ref_count, 1);
    EXPECT_TRUE(n.handles.empty());
}

TEST(ManagedObject, AssignmentTakesTheNewObjectBeforeDroppingTheOld) {
    int destroyed = 0;
    auto* parent = new node(&destroyed);
    parent->first = new node(&destroyed);
    parent->first->release();  // the member handle is now its only reference
    managed_ptr p(parent);
    parent->release();

    // The source handle lives inside the object the assignment drops.
    p = static_cast<node*>(p.get())->first;
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(p->ref_count, 1);
    EXPECT_EQ(p->handles, std::unordered_set<managed_ptr*>{&p});

    // Self-assignment, by copy and through the raw pointer, keeps the single count.
    p = *&p;
    p = p.get();
    EXPECT_EQ(p->ref_count, 1);
    EXPECT_EQ(p->handles, std::unordered_set<managed_ptr*>{&p});
    p.reset();
    EXPECT_EQ(destroyed, 2);
}

TEST(ManagedObject, LastReleaseFinalizesEmptiesMembersAndDestroys) {
    int destroyed = 0;
    auto* owner = new node(&destroyed);
    auto* child = new node(&destroyed);
    auto* shared = new node(&destroyed);
    owner->first = child;
    owner->second = shared;
    child->release();
    managed_ptr outside(shared);
    shared->release();
    EXPECT_EQ(shared->ref_count, 2);

    owner->release();
    EXPECT_EQ(destroyed, 2);  // owner and child
    EXPECT_EQ(shared->ref_count, 1);
    EXPECT_EQ(shared->handles, std::unordered_set<managed_ptr*>{&outside});
    outside.reset();
    EXPECT_EQ(destroyed, 3);
}

managed_ptr revived;

struct reviving_node : node {
    using node::node;
    void finalize() override {
        node::finalize();
        if (finalized == 1)
            revived = this;
    }
};

TEST(ManagedObject, ResurrectionInFinalizeIsReportedAndTheObjectLives) {
    log_capture capture;
    int destroyed = 0;
    auto* n = new reviving_node(&destroyed);
    const std::string description = n->describe();
    n->release();
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(n->ref_count, 1);
    EXPECT_EQ(revived.get(), n);
    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_EQ(capture.lines()[0].level, 3);
    EXPECT_EQ(capture.texts()[0], "Object ressurected in finalize function: " + description);

    // The next release to zero finalizes again and this time destroys it.
    revived.reset();
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(capture.lines().size(), 1u);
}

TEST(ManagedObject, DestroyingAnObjectLeavesItsHandlesEmpty) {
    auto* n = new node;
    managed_ptr a(n);
    managed_ptr b(n);
    delete n;  // its creator still held it
    EXPECT_FALSE(a);
    EXPECT_FALSE(b);
}

TEST(ManagedObject, DescribeGivesAddressAndRuntimeTypeName) {
    node n;
    const managed_object& base = n;
    EXPECT_EQ(base.describe(), format_string("%s", static_cast<const void*>(&n)) + " of type " +
                                   typeid(node).name());
    EXPECT_EQ(base.describe().substr(0, 2), "0x");
}

using weak_block_type = std::remove_pointer_t<decltype(managed_object::weak_block)>;

TEST(ManagedObject, FinalizeDetachesTheWeakBlock) {
    // One weak reference outstanding: the block outlives the object and reports it gone.
    auto* block = new weak_block_type{2, nullptr};
    auto* n = new node;
    block->object = n;
    n->weak_block = block;
    n->release();
    EXPECT_EQ(block->object, nullptr);
    EXPECT_EQ(block->count, 1);
    delete block;

    // Only the object's own share: the block goes with it (LeakSanitizer checks).
    auto* m = new node;
    m->weak_block = new weak_block_type{1, m};
    delete m;
}

}  // namespace
}  // namespace tarvine
