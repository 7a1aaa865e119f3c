#include "game/world/entities/box_index.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "game/world/entities/game.hpp"
#include "game/world/tests/box_entity.hpp"
#include "game/world/tests/cell_level.hpp"

namespace tarvine::corvel {
namespace {

struct box_index_pose {
    std::int32_t width, height, x_offset, y_offset;
};

// A kind whose box changes with its pose, as a monster's does with its state, and that
// promises the largest reach of its poses. It counts the looks at its box.
class box_index_posing final : public entity {
public:
    box_index_posing(std::int32_t x, std::int32_t y, std::vector<box_index_pose> poses,
                     std::int64_t& looks)
        : entity(x, y, -1), poses_(std::move(poses)), looks_(looks) {}

    void draw_subpixel(const draw_context&, std::int32_t, std::int32_t) override {}
    std::int32_t width() const override {
        ++looks_;
        return current().width;
    }
    std::int32_t height() const override { return current().height; }
    std::int32_t x_offset() const override { return current().x_offset; }
    std::int32_t y_offset() const override { return current().y_offset; }
    std::int32_t z() const override { return z_; }
    bool is_persistent() const override { return persistent; }
    std::uint32_t box_roles() const override { return roles; }
    std::int32_t alignment() const override { return side; }
    std::int32_t box_reach() const override {
        std::int32_t reach = 0;
        for (const box_index_pose& p : poses_) {
            const std::int32_t r = box_reach_of(p.width, p.height, p.x_offset, p.y_offset);
            if (r < 0)
                return -1;
            reach = std::max(reach, r);
        }
        return reach;
    }

    void take_pose(std::size_t n) { pose_ = n % poses_.size(); }
    // As a monster's side changes with its state.
    void change_side(std::int32_t s) {
        side = s;
        side_changed();
    }
    void set_z(std::int32_t z) { z_ = z; }
    bool persistent = true;
    std::uint32_t roles = 0;
    std::int32_t side = 0;

private:
    const box_index_pose& current() const { return poses_[pose_]; }

    std::vector<box_index_pose> poses_;
    std::size_t pose_ = 0;
    std::int32_t z_ = 16;
    std::int64_t& looks_;
};

std::int32_t box_index_wrapped(std::int32_t v) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(v) << 5);
}

// What a box query answers by its contract, looking at every object of the query list: those
// of the roles asked for (all for 0), and of the creatures those not of the side excluded.
std::vector<entity_ref> box_index_scan(const game& g, std::int32_t x0, std::int32_t y0,
                                       std::int32_t x1, std::int32_t y1,
                                       const box_filter& filter = {}) {
    const auto w = box_index_wrapped;
    std::vector<entity_ref> found;
    for (const entity_ref& e : g.query_objects()) {
        const std::uint32_t taken = e->box_roles() | (e->is_solid() ? box_role::blocker : 0u);
        const bool spared = (taken & box_role::creature) != 0 && filter.not_of_side &&
                            e->alignment() == *filter.not_of_side;
        if (e->active() && (filter.roles == 0 || (taken & filter.roles) != 0) && !spared &&
            w(e->left_fine()) < w(x1) && w(x0) < w(e->right_fine()) && w(e->top_fine()) < w(y1) &&
            w(y0) < w(e->bottom_fine()))
            found.push_back(e);
    }
    return found;
}

std::string box_index_names(const std::vector<entity_ref>& list) {
    std::string names;
    for (const entity_ref& e : list)
        names += std::to_string(e->x()) + "," + std::to_string(e->y()) + " ";
    return names;
}

// Worlds of many kinds and roles, moving, changing poses, coming and going, taken out and put
// back, with strays (an object twice in the list, one of another game's list), far out positions
// and boxes: every query, for any roles, answers what looking at every object answers, in the
// same order, and a visit meets the same objects, each once, while each visit asks again.
TEST(BoxIndex, AnswersAsTheScanOverRandomWorlds) {
    std::mt19937 random(59);
    const auto between = [&](std::int32_t low, std::int32_t high) {
        return std::uniform_int_distribution<std::int32_t>(low, high)(random);
    };
    std::int64_t looks = 0;
    const std::vector<std::vector<box_index_pose>> kinds{
        {{24, 32, 12, 16}, {40, 16, 20, 0}, {8, 8, -4, 12}},  // poses reaching either side
        {{1, 1, 0, 0}},                                       // a particle
        {{16, 16, 8, 8}, {16, 8, 4, 8}},                      // a missile, turned
        {{32, 32, 16, 16}, {400, 32, 0, 16}},                 // too wide to be filed by place
        {{-8, 20, 4, 4}},                                     // a box of negative width
    };
    const auto make = [&](std::int32_t x, std::int32_t y) -> boost::intrusive_ptr<entity> {
        const std::size_t kind = static_cast<std::size_t>(between(0, 5));
        if (kind == kinds.size())
            return testing::make_box(x, y, {between(1, 64), between(1, 64), 0, between(0, 20)});
        auto e =
            boost::intrusive_ptr<box_index_posing>(new box_index_posing(x, y, kinds[kind], looks));
        e->set_z(between(0, 20));
        e->persistent = between(0, 3) != 0;
        e->roles = static_cast<std::uint32_t>(between(0, 3));
        e->side = between(-1, 5);
        return e;
    };
    const auto place = [&] { return between(-200, 1200); };

    for (int world = 0; world < 40; ++world) {
        game g, other;
        const int size = between(0, 120);
        for (int i = 0; i < size; ++i)
            g.add_object(make(place(), place()));
        for (int step = 0; step < 120; ++step) {
            const std::vector<entity_ref> listed = g.query_objects();
            const auto some = [&]() -> entity* {
                if (listed.empty())
                    return nullptr;
                return listed[static_cast<std::size_t>(
                                  between(0, static_cast<std::int32_t>(listed.size()) - 1))]
                    .get();
            };
            switch (between(0, 11)) {
                case 0:
                case 1:
                case 2:
                    if (entity* e = some()) {
                        e->set_x(e->x() + between(-300, 300));
                        e->set_y(e->y() + between(-300, 300));
                    }
                    break;
                case 3:
                    if (entity* e = some())
                        e->set_pixel_x(between(0, 1) ? between(-5000000, 5000000)
                                                     : between(-1000, 1000));
                    break;
                case 4:
                    if (auto* e = dynamic_cast<box_index_posing*>(some())) {
                        e->take_pose(static_cast<std::size_t>(between(0, 2)));
                        e->change_side(between(-1, 5));
                    }
                    break;
                case 5:
                    g.add_object(make(place(), place()));
                    break;
                case 6:
                    if (entity* e = some())
                        e->set_active(false);
                    if (between(0, 1))
                        g.erase_inactive_objects();
                    break;
                case 7: {
                    game::object_lists lists = g.take_objects();
                    EXPECT_TRUE(g.get_objects_in_box(-1000000, -1000000, 1000000, 1000000).empty());
                    g.put_back_objects(std::move(lists));
                    break;
                }
                case 8:
                    g.restore_objects(g.objects());
                    break;
                case 9:
                    if (between(0, 3) == 0) {
                        if (entity* e = some())
                            g.add_object(e);  // twice in the list
                    } else if (between(0, 3) == 0) {
                        const entity_ref e = make(place(), place());
                        other.add_object(e);
                        g.add_object(e);  // in another game's list too
                    }
                    break;
                case 10:
                    if (entity* e = some())
                        e->set_y(between(0, 1) ? (1 << 25) + between(-300, 300)
                                               : -(1 << 25) + between(-300, 300));
                    break;
                default:
                    other.clear_objects();
                    break;
            }
            for (int q = 0; q < 12; ++q) {
                std::int32_t x0 = place() * 8, y0 = place() * 8;
                std::int32_t x1 = x0 + between(-64, 600), y1 = y0 + between(-64, 600);
                if (q == 0)
                    x1 = x0 + between(0, 1) * 80000;  // over many cells, or none wide
                if (q == 1 && !listed.empty()) {
                    const entity* e = some();  // at an object, far out ones too
                    x0 = e->x() - 64, y0 = e->y() - 64, x1 = e->x() + 64, y1 = e->y() + 64;
                }
                if (q == 2)
                    y1 = y0 + (1 << 26);
                box_filter filter{static_cast<std::uint32_t>(between(0, 3))};
                if (between(0, 1))
                    filter.not_of_side = between(-1, 5);
                const std::vector<entity_ref> found = g.get_objects_in_box(x0, y0, x1, y1, filter);
                const std::vector<entity_ref> expected = box_index_scan(g, x0, y0, x1, y1, filter);
                // Each visit asks again, as a creature asking around the one it meets, near
                // the outer box or over it, so that the two queries' buckets overlap.
                const std::int32_t dx = between(0, 1) * between(-300, 300) * 8;
                const std::int32_t dy = between(0, 1) * between(-300, 300) * 8;
                const box_filter nested_filter{static_cast<std::uint32_t>(between(0, 3))};
                const std::vector<entity_ref> nested_expected =
                    box_index_scan(g, x0 + dx, y0 + dy, x1 + dx, y1 + dy, nested_filter);
                std::vector<entity_ref> visited;
                std::size_t nested_wrong = 0;
                g.visit_objects_in_box(x0, y0, x1, y1, filter, [&](const entity& e) {
                    visited.emplace_back(const_cast<entity*>(&e));
                    if (g.get_objects_in_box(x0 + dx, y0 + dy, x1 + dx, y1 + dy, nested_filter) !=
                        nested_expected)
                        ++nested_wrong;
                    return false;
                });
                EXPECT_EQ(nested_wrong, 0u) << "world " << world << ", step " << step
                                            << ": a query asked from inside a visit answers "
                                               "other objects than the scan";
                // In no particular order: compared as sets of objects, an object twice in the
                // list twice in both.
                std::vector<entity_ref> listed_found = expected;
                std::sort(visited.begin(), visited.end());
                std::sort(listed_found.begin(), listed_found.end());
                EXPECT_EQ(visited, listed_found)
                    << "the visit of world " << world << ", step " << step
                    << ", asking again from inside each visit, meets other objects than the scan";
                ASSERT_EQ(found, expected)
                    << "world " << world << ", step " << step << ", box " << x0 << "," << y0
                    << " - " << x1 << "," << y1 << ": found " << box_index_names(found)
                    << "; looking at every object finds " << box_index_names(expected);
            }
        }
    }
}

// The point of the index: in a crowd, a small query looks at the boxes of the objects near it,
// not at every object's. The looks are counted, not timed.
TEST(BoxIndex, SmallQueryInACrowdLooksAtFewBoxes) {
    std::int64_t looks = 0;
    game g;
    constexpr std::int32_t count = 2000;
    for (std::int32_t i = 0; i < count; ++i)
        g.add_object(new box_index_posing(32 * (i % 50), 32 * (i / 50), {{24, 32, 12, 16}}, looks));
    const entity_ref middle = g.query_objects()[count / 2 + 25];
    looks = 0;
    const std::vector<entity_ref> found = g.get_objects_in(
        middle->left() + 1, middle->top() + 1, middle->right() - 1, middle->bottom() - 1);
    EXPECT_EQ(found, std::vector<entity_ref>{middle});
    EXPECT_LT(looks, 50) << "a small box query looks at every object of the crowd";

    // Moved away, it is found where it went, and no longer where it was.
    middle->set_x(middle->x() + 8 * 32 * 10);
    const std::vector<entity_ref> there =
        g.get_objects_in(middle->left(), middle->top(), middle->right(), middle->bottom());
    EXPECT_NE(std::find(there.begin(), there.end(), middle), there.end());
    EXPECT_TRUE(g.get_objects_in(middle->left() - 320 + 6, middle->top() + 1,
                                 middle->left() - 320 + 7, middle->top() + 2)
                    .empty());
}

// A crowd of 2,000 objects, one in each cell of a 50 x 40 grid, each reaching 16 pixels.
class box_index_crowd {
public:
    box_index_crowd() {
        for (std::int32_t i = 0; i < count; ++i)
            g.add_object(
                new box_index_posing(32 * (i % 50), 32 * (i / 50), {{24, 32, 12, 16}}, looks));
        middle = g.query_objects()[count / 2 + 25];
    }

    // The looks at boxes of a query inside the middle object's box, which must find it alone.
    std::int64_t looks_of_a_small_query() {
        looks = 0;
        const std::vector<entity_ref> found = g.get_objects_in(
            middle->left() + 1, middle->top() + 1, middle->right() - 1, middle->bottom() - 1);
        EXPECT_EQ(found, std::vector<entity_ref>{middle});
        return looks;
    }

    static constexpr std::int32_t count = 2000;
    std::int64_t looks = 0;
    game g;
    entity_ref middle;
};

// A kind reaching further than the grid serves (128 pixels: a small query widened by it spans
// more than its 64 cells) costs each query one look at it, not the full scan; and a wide reach
// that the grid serves widens the queries only while an object holding it is in the list.
TEST(BoxIndex, AWideReachWidensNoQueryItIsNotNear) {
    box_index_crowd crowd;
    const std::int64_t narrow = crowd.looks_of_a_small_query();

    const boost::intrusive_ptr<box_index_posing> too_wide(
        new box_index_posing(32 * 10, 32 * 10, {{128, 128, 0, 0}}, crowd.looks));
    crowd.g.add_object(too_wide);
    EXPECT_LE(crowd.looks_of_a_small_query(), narrow + 1)
        << "one object reaching 128 pixels makes every query of the level look at every object";
    // Found wherever its box lies, far from its position too.
    const std::vector<entity_ref> at_far_corner = crowd.g.get_objects_in(440, 440, 447, 447);
    EXPECT_NE(std::find(at_far_corner.begin(), at_far_corner.end(), too_wide), at_far_corner.end());
    too_wide->set_active(false);
    crowd.g.erase_inactive_objects();

    const boost::intrusive_ptr<box_index_posing> wide(
        new box_index_posing(32 * 10, 32 * 10, {{96, 96, 0, 0}}, crowd.looks));
    crowd.g.add_object(wide);
    const std::int64_t widened = crowd.looks_of_a_small_query();
    ASSERT_GT(widened, narrow + 4) << "a reach of 96 pixels should widen the queries";
    wide->set_active(false);
    crowd.g.erase_inactive_objects();
    EXPECT_EQ(crowd.looks_of_a_small_query(), narrow)
        << "the reach of an object that left the list still widens every query";
}

// A visit that asks the index again, as a creature asking what stands around the one it meets:
// the nested query answers in full and the outer one still meets every object, each once.
TEST(BoxIndex, AQueryAskedFromInsideAVisitLeavesTheOuterOneWhole) {
    std::int64_t looks = 0;
    game g;
    // 16 objects in 16 cells, so in (nearly always) as many buckets.
    for (std::int32_t i = 0; i < 16; ++i)
        g.add_object(
            new box_index_posing(16 + 32 * (i % 4), 16 + 32 * (i / 4), {{24, 32, 12, 16}}, looks));
    const std::int32_t x0 = 0, y0 = 0, x1 = 8 * 128, y1 = 8 * 128;
    ASSERT_EQ(g.get_objects_in_box(x0, y0, x1, y1).size(), 16u);

    std::vector<const entity*> outer;
    std::vector<std::size_t> nested_found, nested_visited;
    g.visit_objects_in_box(x0, y0, x1, y1, {}, [&](const entity& e) {
        outer.push_back(&e);
        nested_found.push_back(g.get_objects_in_box(x0, y0, x1, y1).size());
        std::size_t visited = 0;
        g.visit_objects_in_box(x0, y0, x1, y1, {}, [&](const entity&) {
            ++visited;
            return false;
        });
        nested_visited.push_back(visited);
        return false;
    });
    std::sort(outer.begin(), outer.end());
    EXPECT_EQ(outer.size(), 16u) << "a query asked from inside a visit made the outer query skip "
                                    "the buckets the nested one looked at";
    EXPECT_EQ(std::unique(outer.begin(), outer.end()), outer.end())
        << "the outer query met an object twice";
    EXPECT_EQ(nested_found, std::vector<std::size_t>(outer.size(), 16u));
    EXPECT_EQ(nested_visited, std::vector<std::size_t>(outer.size(), 16u));
}

// A crowd of one z added one by one before the objects drawn over it, each asking around itself
// as it comes (a spawner's crawlers under the heroine and the effects): each newcomer takes a
// number between its neighbours, and the list is not numbered afresh, which would renumber every
// object behind it at each add and cost the square of the crowd.
TEST(BoxIndex, ACrowdAddedOneByOneIsNotRenumberedAtEachAdd) {
    std::int64_t looks = 0;
    game g;
    const auto add = [&](std::int32_t z, std::int32_t i) {
        auto e = boost::intrusive_ptr<box_index_posing>(
            new box_index_posing(32 * (i % 50), 32 * (i / 50 % 40), {{24, 32, 12, 16}}, looks));
        e->set_z(z);
        g.add_object(e);
        return e;
    };
    constexpr std::int32_t over = 100, crowd = 2000;
    for (std::int32_t i = 0; i < over; ++i)
        add(20, i);
    g.get_objects_in(0, 0, 1, 1);
    std::vector<std::int64_t> numbers;
    for (const entity_ref& e : g.query_objects())
        numbers.push_back(box_index::order_of(*e));
    std::int64_t renumbered = 0;
    for (std::int32_t i = 0; i < crowd; ++i) {
        const entity_ref e = add(10, i);
        g.get_objects_in(e->left(), e->top(), e->right(), e->bottom());
        const std::vector<entity_ref>& listed = g.query_objects();
        numbers.resize(listed.size(), 0);
        // The objects after the newcomer moved up one place.
        for (std::size_t n = listed.size() - 1; n > static_cast<std::size_t>(i); --n)
            numbers[n] = numbers[n - 1];
        for (std::size_t n = 0; n < listed.size(); ++n) {
            const std::int64_t number = box_index::order_of(*listed[n]);
            if (listed[n] != e && number != numbers[n])
                ++renumbered;
            numbers[n] = number;
        }
    }
    ASSERT_EQ(g.query_objects().size(), static_cast<std::size_t>(over + crowd));
    // Every add renumbering the list behind it would make 200,000.
    EXPECT_LE(renumbered, crowd) << "adding a crowd of one z renumbered " << renumbered
                                 << " objects: the list is numbered afresh at each add";
}

// An object in two games' lists is filed in the first and a stray of the second: the second
// game's queries, which number their own list, must not change the order in which the first
// game answers.
TEST(BoxIndex, AnotherGamesQueryLeavesTheAnswersOrderAlone) {
    std::int64_t looks = 0;
    const auto posing = [&](std::int32_t z) {
        auto e = boost::intrusive_ptr<box_index_posing>(
            new box_index_posing(100, 100, {{24, 32, 12, 16}}, looks));
        e->set_z(z);
        return e;
    };
    game g, other;
    const entity_ref low = posing(0), shared = posing(5), high = posing(9);
    for (const entity_ref& e : {low, shared, high})
        g.add_object(e);
    for (std::int32_t z = 0; z < 4; ++z)
        other.add_object(posing(z));
    other.add_object(shared);
    const std::vector<entity_ref> expected{low, shared, high};
    EXPECT_EQ(g.get_objects_in(90, 90, 110, 110), expected);
    EXPECT_EQ(other.get_objects_in(90, 90, 110, 110).size(), 5u);
    EXPECT_EQ(g.get_objects_in(90, 90, 110, 110), expected)
        << "the other game's query reordered this game's answer";
}

// entity::move tells the index where the mover went: a walker found where it walked to, and no
// longer where it stood.
TEST(BoxIndex, AWalkerIsFoundWhereItWalked) {
    testing::enter_cell_level({
        "..............................",
        "..............................",
        "..............................",
        "##############################",
    });
    std::int64_t looks = 0;
    const boost::intrusive_ptr<box_index_posing> walker(
        new box_index_posing(48, 80, {{24, 32, 12, 16}}, looks));
    the_game().add_object(walker);
    EXPECT_EQ(the_game().get_objects_in(40, 70, 56, 90), std::vector<entity_ref>{walker});

    EXPECT_EQ(walker->move(2, 8 * 600), 8 * 600);
    EXPECT_EQ(walker->x(), 8 * 648);
    EXPECT_EQ(the_game().get_objects_in(640, 70, 656, 90), std::vector<entity_ref>{walker})
        << "a query where the walker went does not find it";
    EXPECT_TRUE(the_game().get_objects_in(40, 70, 56, 90).empty())
        << "a query where the walker stood still finds it";
    the_game().end_game();
    the_game().set_current_level(nullptr);
}

// A crowd standing in one spot that blocks nobody (a monster copied at its own place, a heap of
// particles) costs the moves of a mover that is not solid no look at all: it asks only for
// blockers; and its creatures cost an attack of their own side none either. A solid one among
// them still stops the mover, and a mover that is solid meets the crowd.
TEST(BoxIndex, ACrowdInOneSpotCostsTheMovesAndAttacksItDoesNotConcernNoLook) {
    testing::enter_cell_level({
        "..........",
        "..........",
        "..........",
        "##########",
    });
    std::int64_t looks = 0;
    for (std::int32_t i = 0; i < 2000; ++i) {
        const boost::intrusive_ptr<box_index_posing> e(
            new box_index_posing(80, 40, {{24, 32, 12, 16}}, looks));
        e->roles = i % 2 == 0 ? 0u : box_role::creature;
        the_game().add_object(e);
    }
    const boost::intrusive_ptr<testing::box_entity> mover = testing::make_box(80, 40);
    the_game().add_object(mover);
    looks = 0;
    EXPECT_TRUE(mover->is_airborne(true));
    EXPECT_EQ(mover->move(4, 8 * 40), 8 * 40);
    EXPECT_EQ(mover->walk_without_falling(2, 8 * 16), 8 * 16);
    EXPECT_FALSE(mover->touches(2));
    EXPECT_EQ(looks, 0) << "the moves of a mover that is not solid looked at the crowd";

    // A blocker under the crowd's spot stops it, found among the crowd.
    const boost::intrusive_ptr<testing::box_entity> floor = testing::make_box(96, 96);
    floor->solid = true;
    the_game().add_object(floor);
    mover->set_x(8 * 96);
    mover->set_y(8 * 40);
    EXPECT_EQ(mover->move(4, 8 * 40), 8 * 24) << "the solid box under the crowd did not stop it";
    EXPECT_FALSE(mover->is_airborne(false));

    // An attack of the crowd's creatures' side looks at none of them; one of another side finds
    // each of them.
    for (const entity_ref& e : the_game().objects())
        if (auto* p = dynamic_cast<box_index_posing*>(e.get()); p && p->roles != 0)
            p->change_side(2);
    const boost::intrusive_ptr<testing::box_entity> dart = testing::make_box(80, 40);
    const auto crowd_in = [](const std::vector<entity_ref>& found) {
        return std::count_if(found.begin(), found.end(), [](const entity_ref& e) {
            return dynamic_cast<const box_index_posing*>(e.get()) != nullptr;
        });
    };
    looks = 0;
    EXPECT_EQ(crowd_in(dart->touching_objects(creatures_not_of_side(2))), 0);
    EXPECT_EQ(looks, 0) << "an attack looked at the creatures of its own side";
    EXPECT_EQ(crowd_in(dart->touching_objects(creatures_not_of_side(3))), 1000);

    // A solid mover is blocked by every entity; the crowd's faces lie around it, overlapping it,
    // and stop nothing.
    mover->solid = true;
    mover->set_x(8 * 80);
    mover->set_y(8 * 40);
    EXPECT_EQ(mover->move(4, 8 * 8), 8 * 8);
    the_game().end_game();
    the_game().set_current_level(nullptr);
}

}  // namespace
}  // namespace tarvine::corvel
