#include "kestrel/system/KrQuadTree.hpp"

#include "kestrel/KrG.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/KrObject.hpp"
#include "kestrel/KrSprite.hpp"
#include "kestrel/group/KrGroup.hpp"
#include "kestrel/group/KrSpriteGroup.hpp"
#include "kestrel/util/KrPoint.hpp"
#include "kestrel/util/KrRandom.hpp"
#include "kestrel/util/KrRect.hpp"
#include "kit/Error.hpp"
#include "support/EngineTest.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using kestrel::KrBasic;
using kestrel::KrG;
using kestrel::KrGroup;
using kestrel::KrObject;
using kestrel::KrQuadTree;
using kestrel::make;
using ObjectPtr = std::shared_ptr<KrObject>;
using Pair = std::pair<const KrObject*, const KrObject*>;

class KrQuadTreeTest : public kittest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        setWorld(0, 0, 640, 480, 6);
    }

    static void setWorld(double x, double y, double width, double height, std::int32_t divisions) {
        KrG::worldBounds->set(x, y, width, height);
        KrG::worldDivisions = divisions;
    }

    static ObjectPtr box(double x, double y, double width, double height) {
        return make<KrObject>(x, y, width, height);
    }

    static std::shared_ptr<KrGroup> groupOf(const std::vector<ObjectPtr>& objects) {
        auto group = make<KrGroup>();
        for (const ObjectPtr& object : objects) {
            group->add(object);
        }
        return group;
    }

    // Six boxes in a row, each overlapping its neighbours up to three places on.
    static std::shared_ptr<KrGroup> overlappingRow() {
        std::vector<ObjectPtr> boxes;
        for (int i = 0; i < 6; ++i) {
            boxes.push_back(box(10 + i * 3, 10, 10, 10));
        }
        return groupOf(boxes);
    }

    // Every reported pair, in report order.
    static std::vector<Pair> reported(const std::shared_ptr<KrBasic>& first,
                                      const std::shared_ptr<KrBasic>& second) {
        std::vector<Pair> pairs;
        KrG::overlap(first, second,
                     [&](const ObjectPtr& a, const ObjectPtr& b) { pairs.emplace_back(a.get(), b.get()); });
        return pairs;
    }

    static bool sweptOverlap(const KrObject& a, const KrObject& b) {
        const double ax = std::min(a.x, a.last->x);
        const double ay = std::min(a.y, a.last->y);
        const double aw = std::abs(a.x - a.last->x) + a.width;
        const double ah = std::abs(a.y - a.last->y) + a.height;
        const double bx = std::min(b.x, b.last->x);
        const double by = std::min(b.y, b.last->y);
        const double bw = std::abs(b.x - b.last->x) + b.width;
        const double bh = std::abs(b.y - b.last->y) + b.height;
        return ax + aw > bx && ax < bx + bw && ay + ah > by && ay < by + bh;
    }

    static std::vector<ObjectPtr> randomBoxes(std::mt19937& random, int count, double maxSize,
                                              double maxMove) {
        std::uniform_real_distribution<double> px(0, 640 - maxSize - maxMove);
        std::uniform_real_distribution<double> py(0, 480 - maxSize - maxMove);
        std::uniform_real_distribution<double> size(0.5, maxSize);
        std::uniform_real_distribution<double> move(-maxMove, maxMove);
        std::vector<ObjectPtr> boxes;
        for (int i = 0; i < count; ++i) {
            ObjectPtr object = box(px(random) + maxMove, py(random) + maxMove, size(random), size(random));
            object->last->set(object->x + move(random), object->y + move(random));
            boxes.push_back(object);
        }
        return boxes;
    }
};

// ----- pairs against brute force -----------------------------------------------------------

TEST_F(KrQuadTreeTest, StillBoxesOfOneGroupGiveExactlyTheBruteForcePairsEarlierMemberFirst) {
    std::mt19937 random(12);
    for (int round = 0; round < 20; ++round) {
        std::vector<ObjectPtr> boxes = randomBoxes(random, 60, 90, 0);
        std::map<const KrObject*, std::size_t> index;
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            index[boxes[i].get()] = i;
        }
        std::set<Pair> expected;
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            for (std::size_t j = i + 1; j < boxes.size(); ++j) {
                if (sweptOverlap(*boxes[i], *boxes[j])) {
                    expected.emplace(boxes[i].get(), boxes[j].get());
                }
            }
        }
        std::set<Pair> found;
        for (const Pair& pair : reported(groupOf(boxes), nullptr)) {
            ASSERT_LT(index[pair.first], index[pair.second]) << "the earlier member comes first";
            found.insert(pair);
        }
        EXPECT_EQ(found, expected) << "round " << round;
        EXPECT_FALSE(expected.empty());
    }
}

TEST_F(KrQuadTreeTest, MovingBoxesReportEveryPairSharingALeafAndNoneWhoseSweptBoxesMiss) {
    // Placement uses the boxes where they stand, the test the swept boxes: every pair overlapping
    // now is found, and nothing is found that did not overlap during the step.
    std::mt19937 random(7);
    for (int round = 0; round < 20; ++round) {
        std::vector<ObjectPtr> boxes = randomBoxes(random, 80, 40, 12);
        std::set<Pair> found;
        for (const Pair& pair : reported(groupOf(boxes), nullptr)) {
            found.emplace(std::min(pair.first, pair.second), std::max(pair.first, pair.second));
        }
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            for (std::size_t j = i + 1; j < boxes.size(); ++j) {
                const KrObject& a = *boxes[i];
                const KrObject& b = *boxes[j];
                const bool now = a.x + a.width > b.x && a.x < b.x + b.width && a.y + a.height > b.y &&
                                 a.y < b.y + b.height;
                const bool reportedPair = found.count({std::min(&a, &b), std::max(&a, &b)}) > 0;
                if (now) {
                    EXPECT_TRUE(reportedPair);
                }
                if (reportedPair) {
                    EXPECT_TRUE(sweptOverlap(a, b));
                }
            }
        }
    }
}

TEST_F(KrQuadTreeTest, TwoGroupsPairOnlyAcrossTheGroupsFirstGroupsMemberFirst) {
    std::mt19937 random(3);
    for (int round = 0; round < 10; ++round) {
        std::vector<ObjectPtr> left = randomBoxes(random, 40, 70, 0);
        std::vector<ObjectPtr> right = randomBoxes(random, 40, 70, 0);
        std::set<Pair> expected;
        for (const ObjectPtr& a : left) {
            for (const ObjectPtr& b : right) {
                if (sweptOverlap(*a, *b)) {
                    expected.emplace(a.get(), b.get());
                }
            }
        }
        const std::vector<Pair> pairs = reported(groupOf(left), groupOf(right));
        const std::set<Pair> found(pairs.begin(), pairs.end());
        EXPECT_EQ(found, expected);
    }
}

TEST_F(KrQuadTreeTest, APairIsReportedOncePerNodeThatHoldsBoth) {
    // The 640 x 480 world with 6 divisions has 80 x 60 leaves; both boxes straddle the corner
    // that four leaves share at the world's centre.
    ObjectPtr a = box(315, 235, 10, 10);
    ObjectPtr b = box(318, 238, 10, 10);
    EXPECT_EQ(reported(groupOf({a, b}), nullptr).size(), 4u);
    // Sharing one leaf only.
    ObjectPtr c = box(100, 100, 10, 10);
    ObjectPtr d = box(105, 105, 10, 10);
    EXPECT_EQ(reported(groupOf({c, d}), nullptr).size(), 1u);
}

TEST_F(KrQuadTreeTest, ThePlacementOrderDecidesWhichObjectComesFirst) {
    // An object that covers the whole world is held by the root and copied into every node
    // made after it, and appended to the nodes that exist already.
    ObjectPtr small = box(10, 10, 5, 5);
    ObjectPtr big = box(-5, -5, 700, 500);
    EXPECT_EQ(reported(groupOf({small, big}), nullptr), (std::vector<Pair>{{small.get(), big.get()}}));
    EXPECT_EQ(reported(groupOf({big, small}), nullptr), (std::vector<Pair>{{big.get(), small.get()}}));
}

// ----- who takes part ----------------------------------------------------------------------

TEST_F(KrQuadTreeTest, MembersThatDoNotExistOrDoNotCollideTakeNoPart) {
    ObjectPtr a = box(10, 10, 10, 10);
    ObjectPtr gone = box(12, 12, 10, 10);
    ObjectPtr ghost = box(14, 14, 10, 10);
    ObjectPtr b = box(16, 16, 10, 10);
    gone->set_exists(false);
    ghost->allowCollisions = KrObject::NONE;
    EXPECT_EQ(reported(groupOf({a, gone, ghost, b}), nullptr), (std::vector<Pair>{{a.get(), b.get()}}));
}

TEST_F(KrQuadTreeTest, AGivenGroupCountsEvenWhenItDoesNotExistANestedOneOnlyWhenItDoes) {
    ObjectPtr a = box(10, 10, 10, 10);
    ObjectPtr b = box(12, 12, 10, 10);
    ObjectPtr c = box(14, 14, 10, 10);
    auto inner = groupOf({b});
    auto outer = make<KrGroup>();
    outer->add(a);
    outer->add(inner);
    outer->set_exists(false);
    EXPECT_EQ(reported(outer, nullptr), (std::vector<Pair>{{a.get(), b.get()}}));
    inner->set_exists(false);
    EXPECT_TRUE(reported(outer, nullptr).empty());
    EXPECT_EQ(reported(outer, c), (std::vector<Pair>{{a.get(), c.get()}}));
}

TEST_F(KrQuadTreeTest, ASpriteGroupStandsForItsMembers) {
    auto sprites = make<kestrel::KrSpriteGroup>();
    auto s1 = make<kestrel::KrSprite>(10.0, 10.0);
    s1->setSize(10, 10);
    sprites->add(s1);
    ObjectPtr other = box(15, 15, 10, 10);
    const std::vector<Pair> pairs = reported(other, sprites);
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0].first, other.get());
    EXPECT_EQ(pairs[0].second, s1.get());
}

TEST_F(KrQuadTreeTest, AMemberThatIsNeitherObjectNorGroupIsAnErrorAndTheQueryIsUndone) {
    auto group = make<KrGroup>();
    group->add(box(10, 10, 10, 10));
    group->add(make<KrBasic>());
    EXPECT_THROW(KrG::overlap(group), kit::Error);
    EXPECT_FALSE(KrQuadTree::isQueryRunning());
    EXPECT_EQ(reported(groupOf({box(1, 1, 5, 5), box(2, 2, 5, 5)}), nullptr).size(), 1u);
}

TEST_F(KrQuadTreeTest, PlacementEdgeCases) {
    struct Case {
        const char* name;
        double ax, ay, aw, ah;
        double bx, by, bw, bh;
        std::size_t reports;
    };
    const Case cases[] = {
        {"wholly outside the world", 700, 10, 10, 10, 702, 12, 10, 10, 0},
        {"partly outside, overlap inside", -5, 10, 10, 10, -2, 12, 10, 10, 1},
        {"partly outside, overlap outside only", -20, 10, 18, 10, -15, 12, 10, 10, 0},
        {"sharing an edge", 10, 10, 10, 10, 20, 10, 10, 10, 0},
        // Zero width on the root's vertical midline: placed in no child, so never tested.
        {"zero width on the midline", 320, 100, 0, 10, 315, 100, 10, 10, 0},
        {"zero width beside the midline", 321, 100, 0, 10, 315, 100, 10, 10, 1},
    };
    for (const Case& c : cases) {
        ObjectPtr a = box(c.ax, c.ay, c.aw, c.ah);
        ObjectPtr b = box(c.bx, c.by, c.bw, c.bh);
        EXPECT_EQ(reported(a, b).size(), c.reports) << c.name;
    }
}

TEST_F(KrQuadTreeTest, ABoxInsideBothHalvesGoesWestThenNorth) {
    // A box of negative width (or height) can lie inside both halves of a node at once.
    struct Case {
        const char* name;
        double x, y, width, height;
        KrQuadTree* KrQuadTree::*child;
    };
    const Case cases[] = {
        {"negative width", 400, 100, -300, 10, &KrQuadTree::_northWestTree},
        {"negative height", 10, 300, 10, -200, &KrQuadTree::_northWestTree},
        {"negative width and height", 400, 300, -300, -200, &KrQuadTree::_northWestTree},
        {"negative width, south only", 400, 300, -300, 10, &KrQuadTree::_southWestTree},
        {"ordinary box, south-east", 400, 300, 10, 10, &KrQuadTree::_southEastTree},
    };
    for (const Case& c : cases) {
        KrQuadTree* root = KrQuadTree::recycle(0, 0, 640, 480);
        root->load(box(c.x, c.y, c.width, c.height));
        for (KrQuadTree* KrQuadTree::*child : {&KrQuadTree::_northWestTree, &KrQuadTree::_northEastTree,
                                               &KrQuadTree::_southEastTree, &KrQuadTree::_southWestTree}) {
            EXPECT_EQ(root->*child != nullptr, child == c.child) << c.name;
        }
        root->destroy();
    }
}

// The nodes the descent rules put a box in: down into the quadrant that holds it strictly (west
// before east, north before south), else into every quadrant it overlaps; a leaf, or a node the
// box covers, keeps it.
void descend(const KrQuadTree& node, double l, double t, double r, double b,
             std::set<const KrQuadTree*>& into) {
    if (!node._canSubdivide ||
        (node._leftEdge >= l && node._rightEdge <= r && node._topEdge >= t && node._bottomEdge <= b)) {
        into.insert(&node);
        return;
    }
    const bool inLeft = l > node._leftEdge && r < node._midpointX;
    const bool inRight = l > node._midpointX && r < node._rightEdge;
    const bool inTop = t > node._topEdge && b < node._midpointY;
    const bool inBottom = t > node._midpointY && b < node._bottomEdge;
    auto go = [&](const KrQuadTree* child) {
        if (child == nullptr) {
            into.insert(nullptr);
        } else {
            descend(*child, l, t, r, b, into);
        }
    };
    if ((inLeft || inRight) && (inTop || inBottom)) {
        go(inLeft ? (inTop ? node._northWestTree : node._southWestTree)
                  : (inTop ? node._northEastTree : node._southEastTree));
        return;
    }
    const bool west = r > node._leftEdge && l < node._midpointX;
    const bool east = r > node._midpointX && l < node._rightEdge;
    const bool north = b > node._topEdge && t < node._midpointY;
    const bool south = b > node._midpointY && t < node._bottomEdge;
    if (west && north) {
        go(node._northWestTree);
    }
    if (east && north) {
        go(node._northEastTree);
    }
    if (east && south) {
        go(node._southEastTree);
    }
    if (west && south) {
        go(node._southWestTree);
    }
}

// Where each object was placed: the nodes whose list holds it while their parent's does not.
void collectPlaced(const KrQuadTree& node, const KrQuadTree* parent,
                   std::map<const KrObject*, std::set<const KrQuadTree*>>& placed) {
    for (std::size_t i = 0; i < node._listA.size(); ++i) {
        const KrObject* object = node._listA[i].object;
        bool inherited = false;
        for (std::size_t j = 0; parent != nullptr && j < parent->_listA.size(); ++j) {
            inherited = inherited || parent->_listA[j].object == object;
        }
        if (!inherited) {
            placed[object].insert(&node);
        }
    }
    for (const KrQuadTree* child :
         {node._northWestTree, node._northEastTree, node._southEastTree, node._southWestTree}) {
        if (child != nullptr) {
            collectPlaced(*child, &node, placed);
        }
    }
}

TEST_F(KrQuadTreeTest, EveryBoxIsPlacedWhereTheDescentRulesPutIt) {
    struct World {
        const char* name;
        double x, y, width, height;
        std::int32_t divisions;
    };
    // Uneven bounds round the midpoints; many divisions make more leaves than a direct look-up
    // covers; one division leaves the root a leaf.
    const World worlds[] = {
        {"screen", 0, 0, 640, 480, 6},     {"uneven bounds", 0.1, -7.3, 1000.3, 333.7, 9},
        {"large", 0, 0, 6400, 6400, 32},   {"very many leaves", -5000, -5000, 10000, 10000, 2000},
        {"root alone", 0, 0, 100, 100, 1}, {"smaller than its divisions", 0, 0, 5, 5, 6},
    };
    std::mt19937 random(99);
    for (const World& world : worlds) {
        KrQuadTree::divisions = world.divisions;
        KrQuadTree* root = KrQuadTree::recycle(world.x, world.y, world.width, world.height);
        const double leaf = std::max<double>(KrQuadTree::_min, 1);
        // The leaves' grid: both sides halve until neither exceeds the size limit.
        int leaves = 1;
        while (world.width / leaves > KrQuadTree::_min || world.height / leaves > KrQuadTree::_min) {
            leaves *= 2;
        }
        std::uniform_real_distribution<double> across(-0.1, 1.1);
        std::uniform_int_distribution<int> kind(0, 5);
        std::uniform_int_distribution<int> cells(0, leaves);
        std::vector<ObjectPtr> objects;
        for (int i = 0; i < 400; ++i) {
            double x = world.x + across(random) * world.width;
            double y = world.y + across(random) * world.height;
            double w = leaf * across(random) * 0.3;
            double h = leaf * across(random) * 0.3;
            switch (kind(random)) {
            case 0: // Starting exactly on a leaf's edge.
                x = root->_leftEdge + cells(random) * (world.width / leaves);
                break;
            case 1: // Ending exactly on one.
                y = root->_topEdge + cells(random) * (world.height / leaves);
                h = std::abs(h);
                y -= h;
                break;
            case 2: // The wrong way round.
                w = -w;
                break;
            case 3: // Larger than a leaf.
                w *= 40;
                h *= 10;
                break;
            case 4: // No area.
                w = 0;
                break;
            default:
                break;
            }
            objects.push_back(box(x, y, w, h));
        }
        // The edges of the leaves the boxes made, as the nodes hold them.
        std::set<double> edges;
        auto check = [&](const std::vector<ObjectPtr>& boxes) {
            KrQuadTree* tree = KrQuadTree::recycle(world.x, world.y, world.width, world.height);
            tree->load(groupOf(boxes));
            std::map<const KrObject*, std::set<const KrQuadTree*>> placed;
            collectPlaced(*tree, nullptr, placed);
            for (const ObjectPtr& object : boxes) {
                std::set<const KrQuadTree*> expected;
                descend(*tree, object->x, object->y, object->x + object->width, object->y + object->height,
                        expected);
                EXPECT_EQ(placed[object.get()], expected)
                    << world.name << ": box " << object->x << ", " << object->y << ", " << object->width
                    << " x " << object->height;
                for (const KrQuadTree* node : expected) {
                    if (node != nullptr) {
                        edges.insert({node->_leftEdge, node->_rightEdge});
                    }
                }
            }
            tree->destroy();
        };
        root->destroy();
        check(objects);
        // Boxes that end or start within a rounding step of a leaf's edge, where a division could
        // guess the neighbouring leaf.
        std::vector<ObjectPtr> nearEdges;
        for (const double edge : edges) {
            for (int step = -2; step <= 2; ++step) {
                double at = edge;
                for (int i = 0; i < std::abs(step); ++i) {
                    at = std::nextafter(at, step < 0 ? -HUGE_VAL : HUGE_VAL);
                }
                nearEdges.push_back(box(at - leaf * 0.1, world.y + world.height / 3, leaf * 0.1, 1));
                nearEdges.push_back(box(at, world.y + world.height / 3, leaf * 0.1, 1));
            }
        }
        check(nearEdges);
    }
}

TEST_F(KrQuadTreeTest, FastBoxesThatCrossInOneLeafAreFoundByTheirSweptBoxes) {
    ObjectPtr a = box(30, 10, 5, 5);
    a->last->set(10, 10);
    ObjectPtr b = box(12, 10, 5, 5);
    b->last->set(32, 10);
    EXPECT_EQ(reported(a, b).size(), 1u);
}

// ----- callbacks ---------------------------------------------------------------------------

TEST_F(KrQuadTreeTest, ProcessRunsBeforeNotifyAndOnlyAcceptedPairsAreNotified) {
    ObjectPtr a = box(10, 10, 10, 10);
    ObjectPtr b = box(12, 12, 10, 10);
    ObjectPtr c = box(14, 14, 10, 10);
    std::vector<std::string> calls;
    auto name = [&](const ObjectPtr& o) { return o == a ? "a" : o == b ? "b" : "c"; };
    const bool result = KrG::overlap(
        groupOf({a, b, c}), nullptr,
        [&](const ObjectPtr& x, const ObjectPtr& y) {
            calls.push_back(std::string("notify ") + name(x) + name(y));
        },
        [&](const ObjectPtr& x, const ObjectPtr& y) {
            calls.push_back(std::string("process ") + name(x) + name(y));
            return y != c;
        });
    EXPECT_TRUE(result);
    EXPECT_EQ(calls, (std::vector<std::string>{"process ab", "notify ab", "process ac", "process bc"}));
    EXPECT_FALSE(KrG::overlap(groupOf({a, b}), nullptr, nullptr,
                              [](const ObjectPtr&, const ObjectPtr&) { return false; }));
    EXPECT_FALSE(KrG::overlap(a, box(100, 100, 5, 5)));
}

TEST_F(KrQuadTreeTest, AnObjectKilledByACallbackTakesPartInNoFurtherPair) {
    ObjectPtr bullet = box(10, 10, 10, 10);
    ObjectPtr enemy1 = box(12, 12, 10, 10);
    ObjectPtr enemy2 = box(14, 14, 10, 10);
    int hits = 0;
    KrG::overlap(bullet, groupOf({enemy1, enemy2}), [&](const ObjectPtr& b, const ObjectPtr& e) {
        ++hits;
        b->kill();
        e->kill();
    });
    EXPECT_EQ(hits, 1);
    EXPECT_TRUE(enemy2->exists);
}

TEST_F(KrQuadTreeTest, LaterTestsSeeWhatACallbackDidToOtherObjects) {
    // All four in one leaf. The first pair's callback moves c out of reach, d into reach and
    // stops e colliding: every later test of the same query sees the objects as they are then.
    ObjectPtr a = box(10, 10, 10, 10);
    ObjectPtr b = box(12, 12, 10, 10);
    ObjectPtr c = box(14, 14, 10, 10);
    ObjectPtr d = box(60, 40, 10, 10);
    ObjectPtr e = box(16, 16, 10, 10);
    bool first = true;
    std::vector<Pair> pairs;
    KrG::overlap(groupOf({a, b, c, d, e}), nullptr, [&](const ObjectPtr& x, const ObjectPtr& y) {
        pairs.emplace_back(x.get(), y.get());
        if (first) {
            first = false;
            c->set_x(60);
            c->set_y(40);
            c->last->set(60, 40);
            d->set_x(15);
            d->set_y(15);
            d->last->set(15, 15);
            e->allowCollisions = KrObject::NONE;
        }
    });
    EXPECT_EQ(pairs, (std::vector<Pair>{{a.get(), b.get()}, {a.get(), d.get()}, {b.get(), d.get()}}));
}

TEST_F(KrQuadTreeTest, ACallbackMayDropTheLastReferenceToAnObject) {
    auto group = make<KrGroup>();
    group->add(box(10, 10, 10, 10));
    group->add(box(12, 12, 10, 10));
    group->add(box(14, 14, 10, 10));
    int calls = 0;
    KrG::overlap(group, nullptr, [&](const ObjectPtr&, const ObjectPtr&) {
        ++calls;
        group->destroy();
    });
    // The query held the members until it ended; the destroyed members took part no further.
    EXPECT_EQ(calls, 1);
}

// Game code in a callback destroys a group being tested: a sprite group (whose inner group goes
// with it), one nested in a group, either side of the query, from the notify or the process
// callback. The query held the members, and the destroyed ones take part no further.
TEST_F(KrQuadTreeTest, ACallbackMayDestroyTheSpriteGroupsBeingTested) {
    enum Side { FIRST, SECOND, BOTH };
    struct Case {
        const char* name;
        bool nested;
        Side side;
        bool inProcess;
    } cases[] = {
        {"first, notify", false, FIRST, false},       {"second, notify", false, SECOND, false},
        {"both, notify", false, BOTH, false},         {"first, process", false, FIRST, true},
        {"nested first, notify", true, FIRST, false}, {"nested second, process", true, SECOND, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<kestrel::KrSpriteGroup> sprites[2];
        std::shared_ptr<KrBasic> sides[2];
        for (int i = 0; i < 2; ++i) {
            sprites[i] = make<kestrel::KrSpriteGroup>();
            for (int k = 0; k < 3; ++k) {
                auto member = make<kestrel::KrSprite>(10.0 + k + i, 10.0 + k);
                member->makeGraphic(10, 10);
                sprites[i]->add(member);
            }
            sides[i] = sprites[i];
            if (c.nested) {
                auto outer = make<KrGroup>();
                outer->add(sprites[i]);
                sides[i] = outer;
            }
        }
        int calls = 0;
        auto destroy = [&] {
            ++calls;
            if (c.side != SECOND) {
                sides[0]->destroy();
            }
            if (c.side != FIRST) {
                sides[1]->destroy();
            }
        };
        if (c.inProcess) {
            KrG::overlap(sides[0], sides[1], nullptr, [&](const ObjectPtr&, const ObjectPtr&) {
                destroy();
                return true;
            });
        } else {
            KrG::overlap(sides[0], sides[1], [&](const ObjectPtr&, const ObjectPtr&) { destroy(); });
        }
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(sprites[0]->group == nullptr, c.side != SECOND);
        EXPECT_EQ(sprites[1]->group == nullptr, c.side != FIRST);
        EXPECT_FALSE(KrQuadTree::isQueryRunning());
    }
}

// A callback that catches the refusal of a query of its own leaves the running query whole.
TEST_F(KrQuadTreeTest, ACaughtNestedQueryLeavesTheRunningOneWhole) {
    auto group = overlappingRow();
    const std::vector<Pair> expected = reported(group, nullptr);
    std::vector<Pair> pairs;
    int refused = 0;
    KrG::overlap(group, nullptr, [&](const ObjectPtr& a, const ObjectPtr& b) {
        pairs.emplace_back(a.get(), b.get());
        try {
            KrG::collide(b, a);
        } catch (const kit::Error&) {
            ++refused;
        }
    });
    EXPECT_EQ(pairs, expected);
    EXPECT_EQ(refused, static_cast<int>(expected.size()));
}

TEST_F(KrQuadTreeTest, AQueryStartedFromACallbackIsAnErrorAndLeavesThePoolsWhole) {
    auto group = overlappingRow();
    const std::size_t expectedPairs = reported(group, nullptr).size();
    const std::int32_t trees = KrQuadTree::_NUM_CACHED_QUAD_TREES;

    const std::function<void(const ObjectPtr&, const ObjectPtr&)> nested[] = {
        [&](const ObjectPtr& a, const ObjectPtr& b) { KrG::overlap(a, b); },
        [&](const ObjectPtr& a, const ObjectPtr& b) { KrG::collide(a, b); },
    };
    for (const auto& callback : nested) {
        EXPECT_THROW(KrG::overlap(group, nullptr, callback), kit::Error);
        EXPECT_THROW(KrG::overlap(group, nullptr, nullptr,
                                  [&](const ObjectPtr& a, const ObjectPtr& b) {
                                      callback(a, b);
                                      return true;
                                  }),
                     kit::Error);
        EXPECT_FALSE(KrQuadTree::isQueryRunning());
        EXPECT_EQ(KrQuadTree::_NUM_CACHED_QUAD_TREES, trees);
        EXPECT_EQ(reported(group, nullptr).size(), expectedPairs);
    }
    // Any other error from a callback undoes the query the same way.
    EXPECT_THROW(KrG::overlap(group, nullptr,
                              [](const ObjectPtr&, const ObjectPtr&) { throw std::runtime_error("x"); }),
                 std::runtime_error);
    EXPECT_EQ(KrQuadTree::_NUM_CACHED_QUAD_TREES, trees);
}

TEST_F(KrQuadTreeTest, LoadRefusesASecondQueryWithoutTouchingTheFirst) {
    KrQuadTree* first = KrQuadTree::recycle(0, 0, 640, 480);
    ObjectPtr a = box(10, 10, 10, 10);
    first->load(a, box(12, 12, 10, 10));
    KrQuadTree* second = KrQuadTree::recycle(0, 0, 640, 480);
    EXPECT_THROW(second->load(a), kit::Error);
    second->destroy();
    EXPECT_TRUE(KrQuadTree::isQueryRunning());
    EXPECT_TRUE(first->execute());
    first->destroy();
    EXPECT_FALSE(KrQuadTree::isQueryRunning());
}

// ----- the tree driven directly ------------------------------------------------------------

TEST_F(KrQuadTreeTest, ExecuteSeesWhatChangedAfterLoad) {
    // All in one leaf of the 640 x 480 world. Load fixes the objects and their nodes; execute
    // tests each object as it is then.
    struct Case {
        const char* name;
        void (*change)(KrObject& b, KrObject& c);
        bool ab, ac, bc;
    };
    const Case cases[] = {
        {"nothing", [](KrObject&, KrObject&) {}, true, false, false},
        {"killed", [](KrObject& b, KrObject&) { b.kill(); }, false, false, false},
        {"destroyed", [](KrObject& b, KrObject&) { b.destroy(); }, false, false, false},
        {"no longer existing", [](KrObject& b, KrObject&) { b.set_exists(false); }, false, false, false},
        {"collisions switched off", [](KrObject& b, KrObject&) { b.allowCollisions = KrObject::NONE; }, false,
         false, false},
        {"moved away",
         [](KrObject& b, KrObject&) {
             b.set_x(200);
             b.set_y(200);
             b.last->set(200, 200);
         },
         false, false, false},
        {"moved into reach within the leaf",
         [](KrObject&, KrObject& c) {
             c.set_x(12);
             c.set_y(12);
             c.last->set(12, 12);
         },
         true, true, true},
        {"swept into reach within the leaf", [](KrObject&, KrObject& c) { c.last->set(14, 14); }, true, true,
         true},
    };
    for (const Case& c : cases) {
        ObjectPtr a = box(10, 10, 10, 10);
        ObjectPtr b = box(15, 15, 10, 10);
        // Out of reach, in the same leaf.
        ObjectPtr far = box(50, 40, 10, 10);
        KrQuadTree* root = KrQuadTree::recycle(0, 0, 640, 480);
        std::vector<Pair> pairs;
        bool deadObjectReported = false;
        root->load(groupOf({a, b, far}), nullptr, [&](const ObjectPtr& x, const ObjectPtr& y) {
            pairs.emplace_back(x.get(), y.get());
            deadObjectReported = deadObjectReported || !x->exists || !y->exists;
        });
        c.change(*b, *far);
        const bool processed = root->execute();
        root->destroy();
        std::vector<Pair> expected;
        if (c.ab) {
            expected.emplace_back(a.get(), b.get());
        }
        if (c.ac) {
            expected.emplace_back(a.get(), far.get());
        }
        if (c.bc) {
            expected.emplace_back(b.get(), far.get());
        }
        EXPECT_EQ(pairs, expected) << c.name;
        EXPECT_EQ(processed, !expected.empty()) << c.name;
        EXPECT_FALSE(deadObjectReported) << c.name;
    }
}

TEST_F(KrQuadTreeTest, AnObjectLeftOutByLoadStaysOut) {
    ObjectPtr a = box(10, 10, 10, 10);
    ObjectPtr dead = box(12, 12, 10, 10);
    ObjectPtr off = box(14, 14, 10, 10);
    dead->kill();
    off->allowCollisions = KrObject::NONE;
    KrQuadTree* root = KrQuadTree::recycle(0, 0, 640, 480);
    root->load(groupOf({a, dead, off}));
    dead->revive();
    off->allowCollisions = KrObject::ANY;
    EXPECT_FALSE(root->execute());
    root->destroy();
}

TEST_F(KrQuadTreeTest, EachExecuteSeesTheObjectsAsTheyAreThen) {
    // Apart in one leaf: no callback runs between the executes.
    ObjectPtr a = box(10, 10, 10, 10);
    ObjectPtr b = box(50, 40, 10, 10);
    KrQuadTree* root = KrQuadTree::recycle(0, 0, 640, 480);
    int calls = 0;
    root->load(a, b, [&](const ObjectPtr&, const ObjectPtr&) { ++calls; });
    EXPECT_FALSE(root->execute());
    b->set_x(15);
    b->set_y(15);
    b->last->set(15, 15);
    EXPECT_TRUE(root->execute());
    b->kill();
    EXPECT_FALSE(root->execute());
    root->destroy();
    EXPECT_EQ(calls, 1);
}

TEST_F(KrQuadTreeTest, AddOutsideLoadIsAnErrorThatLeavesTheQueryAsLoaded) {
    ObjectPtr a = box(10, 10, 10, 10);
    ObjectPtr b = box(15, 15, 10, 10);
    ObjectPtr c = box(12, 12, 4, 4);
    KrQuadTree* root = KrQuadTree::recycle(0, 0, 640, 480);
    std::vector<Pair> pairs;
    root->load(groupOf({a, b}), nullptr,
               [&](const ObjectPtr& x, const ObjectPtr& y) { pairs.emplace_back(x.get(), y.get()); });
    for (const std::int32_t list : {KrQuadTree::A_LIST, KrQuadTree::B_LIST}) {
        try {
            root->add(c, list);
            ADD_FAILURE() << "add after load was accepted";
        } catch (const kit::Error& error) {
            EXPECT_NE(std::string(error.what()).find("only be added by load"), std::string::npos)
                << error.what();
        }
        EXPECT_THROW(root->add(groupOf({c}), list), kit::Error);
    }
    EXPECT_TRUE(root->execute());
    EXPECT_THROW(root->add(c, KrQuadTree::A_LIST), kit::Error);
    root->destroy();
    EXPECT_EQ(pairs, (std::vector<Pair>{{a.get(), b.get()}}));

    // Nor without a query at all, on a tree that was never loaded.
    KrQuadTree* unloaded = KrQuadTree::recycle(0, 0, 640, 480);
    EXPECT_THROW(unloaded->add(c, KrQuadTree::A_LIST), kit::Error);
    EXPECT_FALSE(KrQuadTree::isQueryRunning());
    unloaded->destroy();
    EXPECT_EQ(reported(groupOf({a, b, c}), nullptr).size(), 3u);
}

TEST_F(KrQuadTreeTest, ExecutingOrDestroyingTheQueryFromItsCallbackIsAnError) {
    // The walk's state is the query's: a callback that walks again or ends the query would
    // pull the lists and the objects' references from under it.
    auto group = overlappingRow();
    const std::size_t expectedPairs = reported(group, nullptr).size();
    struct Case {
        const char* name;
        void (*inCallback)(KrQuadTree& root);
        // Trees the callback takes from an empty pool.
        std::int32_t made;
    };
    const Case cases[] = {
        {"execute", [](KrQuadTree& root) { root.execute(); }, 0},
        {"execute another tree",
         [](KrQuadTree&) {
             KrQuadTree* other = KrQuadTree::recycle(0, 0, 640, 480);
             try {
                 other->execute();
             } catch (...) {
                 other->destroy();
                 throw;
             }
             other->destroy();
         },
         1},
        {"destroy", [](KrQuadTree& root) { root.destroy(); }, 0},
    };
    for (const Case& c : cases) {
        const std::int32_t trees = KrQuadTree::_NUM_CACHED_QUAD_TREES;
        KrQuadTree* root = KrQuadTree::recycle(0, 0, 640, 480);
        int calls = 0;
        root->load(group, nullptr, [&](const ObjectPtr& a, const ObjectPtr& b) {
            ++calls;
            c.inCallback(*root);
            // Still held by the query.
            EXPECT_TRUE(a->exists && b->exists) << c.name;
        });
        EXPECT_THROW(root->execute(), kit::Error) << c.name;
        EXPECT_EQ(calls, 1) << c.name;
        EXPECT_TRUE(KrQuadTree::isQueryRunning()) << c.name;
        root->destroy();
        EXPECT_EQ(KrQuadTree::_NUM_CACHED_QUAD_TREES, trees + c.made) << c.name;
        EXPECT_EQ(reported(group, nullptr).size(), expectedPairs) << c.name;
    }
}

// ----- pools and the tree's shape ----------------------------------------------------------

TEST_F(KrQuadTreeTest, AfterAQueryEveryTreeIsPooledAndHoldsNoObject) {
    std::mt19937 random(5);
    auto group = groupOf(randomBoxes(random, 50, 30, 0));
    KrG::overlap(group);
    const std::int32_t trees = KrQuadTree::_NUM_CACHED_QUAD_TREES;
    EXPECT_GT(trees, 1);
    for (const KrQuadTree* tree = KrQuadTree::_cachedTreesHead; tree != nullptr; tree = tree->next) {
        EXPECT_TRUE(tree->_listA.empty());
        EXPECT_TRUE(tree->_listB.empty());
        EXPECT_FALSE(tree->exists);
    }
    // The same query again takes every tree from the pool.
    KrG::overlap(group);
    EXPECT_EQ(KrQuadTree::_NUM_CACHED_QUAD_TREES, trees);
    EXPECT_EQ(KrQuadTree::_object, nullptr);
}

TEST_F(KrQuadTreeTest, TheSizeLimitComesFromTheWorldAndTheDivisions) {
    struct Case {
        double width, height;
        std::int32_t divisions;
        double min;
        bool rootSubdivides;
    };
    const Case cases[] = {
        {660, 500, 6, 96, true},
        {640, 480, 1, 560, true},
        // No divisions at all would divide by zero: counted as one.
        {640, 480, 0, 560, true},
        {640, 480, -3, 560, true},
        {100, 100, 1, 100, false},
        // A world too small for its divisions: the limit is one pixel, never 0.
        {640, 480, 1000, 1, true},
        {5, 5, 6, 1, true},
        {1, 1, 6, 1, false},
        {0.5, 0.25, 6, 1, false},
        // Past the 32-bit integers, where the limit must not wrap.
        {1.3e10, 1.3e10, 6, 2166666666, true},
    };
    for (const Case& c : cases) {
        KrQuadTree::divisions = c.divisions;
        KrQuadTree* tree = KrQuadTree::recycle(-10, -10, c.width, c.height);
        EXPECT_EQ(KrQuadTree::_min, c.min);
        EXPECT_EQ(tree->_canSubdivide, c.rootSubdivides);
        EXPECT_EQ(tree->_midpointX, -10 + c.width / 2);
        tree->destroy();
    }
    setWorld(0, 0, 640, 480, 0);
    EXPECT_EQ(reported(box(10, 10, 10, 10), box(12, 12, 10, 10)).size(), 1u);
}

// The number of nodes from `node` down; the depth of the deepest and the sides of one of them go
// into `deepest` and `smallest`.
std::int32_t countNodes(const KrQuadTree& node, std::int32_t depth, std::int32_t& deepest,
                        std::pair<double, double>& smallest) {
    if (depth > deepest) {
        deepest = depth;
        smallest = {node.width, node.height};
    }
    std::int32_t count = 1;
    for (const KrQuadTree* child :
         {node._northWestTree, node._northEastTree, node._southEastTree, node._southWestTree}) {
        if (child != nullptr) {
            count += countNodes(*child, depth + 1, deepest, smallest);
        }
    }
    return count;
}

TEST_F(KrQuadTreeTest, AWorldTooSmallForItsDivisionsStopsAtOnePixel) {
    // The formula gives both worlds a size limit of 0, under which no node would stop dividing.
    struct Case {
        const char* name;
        double width, height;
        std::int32_t divisions;
        double ax, ay, bx, by, size;
        // Halving until neither side exceeds one pixel.
        std::int32_t depth;
        double leafWidth, leafHeight;
        // Nodes are made along the boxes' edges, a few per level; the 5 x 5 world has 85 in all.
        std::int32_t mostNodes;
    };
    const Case cases[] = {
        {"640 x 480, 1000 divisions", 640, 480, 1000, 10, 10, 15, 15, 10, 10, 0.625, 0.46875, 400},
        {"5 x 5, 6 divisions", 5, 5, 6, 1, 1, 2, 2, 2, 3, 0.625, 0.625, 85},
    };
    for (const Case& c : cases) {
        setWorld(0, 0, c.width, c.height, c.divisions);
        KrQuadTree::divisions = c.divisions;
        ObjectPtr a = box(c.ax, c.ay, c.size, c.size);
        ObjectPtr b = box(c.bx, c.by, c.size, c.size);
        KrQuadTree* root = KrQuadTree::recycle(0, 0, c.width, c.height);
        root->load(groupOf({a, b}));
        std::int32_t deepest = 0;
        std::pair<double, double> smallest;
        const std::int32_t nodes = countNodes(*root, 0, deepest, smallest);
        root->destroy();
        EXPECT_EQ(deepest, c.depth) << c.name;
        EXPECT_EQ(smallest, std::make_pair(c.leafWidth, c.leafHeight)) << c.name;
        EXPECT_LE(nodes, c.mostNodes) << c.name;
        const std::vector<Pair> pairs = reported(groupOf({a, b}), nullptr);
        ASSERT_FALSE(pairs.empty()) << c.name;
        for (const Pair& pair : pairs) {
            EXPECT_EQ(pair, Pair(a.get(), b.get())) << c.name;
        }
        EXPECT_TRUE(reported(a, box(c.ax + c.size, c.ay, c.size, c.size)).empty()) << c.name;
    }
}

TEST_F(KrQuadTreeTest, AWorldOfAnySizeDividesNoDeeperThanItsDivisionsAllow) {
    // Two overlapping boxes in the world's north-west corner: each query makes the nodes on the
    // way down to their leaf, and reports the pair once, as in a world of the screen's size.
    constexpr double INF = std::numeric_limits<double>::infinity();
    constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        double width, height;
        // The trees the query takes from an empty pool: its depth plus one.
        std::int32_t nodes;
    };
    const Case cases[] = {
        {"660 x 500", 660, 500, 4},
        {"1.2e10 x 1.2e10", 1.2e10, 1.2e10, 4},
        {"1.3e10 x 1.3e10", 1.3e10, 1.3e10, 4},
        {"1e11 x 1e11", 1e11, 1e11, 4},
        {"1e30 x 1e30", 1e30, 1e30, 4},
        // The sides' sum is past the largest double.
        {"1e308 x 1e308", 1e308, 1e308, 4},
        // The long side divides until it reaches the limit; the short one goes on halving with it.
        {"1e30 x 480", 1e30, 480, 5},
        // No size to divide: the root holds both.
        {"inf x 480", INF, 480, 1},
        {"640 x inf", 640, INF, 1},
        {"inf x inf", INF, INF, 1},
        {"NaN x 480", NaN, 480, 1},
        {"640 x NaN", 640, NaN, 1},
        {"NaN x NaN", NaN, NaN, 1},
    };
    for (const Case& c : cases) {
        setWorld(-10, -10, c.width, c.height, 6);
        ObjectPtr a = box(0, 0, 10, 10);
        ObjectPtr b = box(5, 5, 10, 10);
        KrQuadTree::clearCache();
        EXPECT_EQ(reported(a, b), (std::vector<Pair>{{a.get(), b.get()}})) << c.name;
        EXPECT_EQ(KrQuadTree::_NUM_CACHED_QUAD_TREES, c.nodes) << c.name;
    }
}

TEST_F(KrQuadTreeTest, ANodeOfARunningQueryGoesBackWithItsRootOnly) {
    // Put back early, a node would be handed to another holder and then put back again by its
    // root while that holder had it; and the lists of a node being walked would be gone.
    auto group = overlappingRow();
    const std::size_t expectedPairs = reported(group, nullptr).size();
    enum Node { NONE, CHILD, GRANDCHILD };
    struct Case {
        const char* name;
        // The node whose execute runs, whose callback destroys `destroyed`; with none, `destroyed`
        // is destroyed after load.
        Node walked;
        Node destroyed;
    };
    const Case cases[] = {
        {"a child destroyed after load", NONE, CHILD},
        {"a grandchild destroyed after load", NONE, GRANDCHILD},
        {"a child's execute destroying it", CHILD, CHILD},
        {"a grandchild's execute destroying it", GRANDCHILD, GRANDCHILD},
        {"a grandchild's execute destroying its parent", GRANDCHILD, CHILD},
    };
    for (const Case& c : cases) {
        KrQuadTree::divisions = 6;
        KrQuadTree* root = KrQuadTree::recycle(0, 0, 640, 480);
        KrQuadTree* nodes[3] = {};
        int calls = 0;
        root->load(group, nullptr, [&](const ObjectPtr&, const ObjectPtr&) {
            ++calls;
            nodes[c.destroyed]->destroy();
        });
        // The row lies in the north-west corner, down to a leaf.
        nodes[CHILD] = root->_northWestTree;
        ASSERT_NE(nodes[CHILD], nullptr) << c.name;
        nodes[GRANDCHILD] = nodes[CHILD]->_northWestTree;
        ASSERT_NE(nodes[GRANDCHILD], nullptr) << c.name;
        std::string message = "(no error)";
        try {
            if (c.walked == NONE) {
                nodes[c.destroyed]->destroy();
            } else {
                nodes[c.walked]->execute();
            }
        } catch (const kit::Error& error) {
            message = error.what();
        }
        EXPECT_NE(message.find("a node of a running query goes back to the pool with its root; destroy the "
                               "root to end the query"),
                  std::string::npos)
            << c.name << ": " << message;
        EXPECT_EQ(calls, c.walked == NONE ? 0 : 1) << c.name;
        EXPECT_TRUE(nodes[c.destroyed]->exists) << c.name;
        EXPECT_TRUE(KrQuadTree::isQueryRunning()) << c.name;

        // Another holder takes trees while the query runs, and keeps them past its end.
        std::vector<KrQuadTree*> held;
        for (int i = 0; i < 3; ++i) {
            held.push_back(KrQuadTree::recycle(0, 0, 10, 10));
        }
        root->destroy();
        EXPECT_FALSE(KrQuadTree::isQueryRunning()) << c.name;
        // The pool hands out every tree it has once, and none that is held.
        std::set<KrQuadTree*> handed;
        const std::int32_t pooled = KrQuadTree::_NUM_CACHED_QUAD_TREES;
        for (std::int32_t i = 0; i <= pooled; ++i) {
            KrQuadTree* tree = KrQuadTree::recycle(0, 0, 10, 10);
            EXPECT_TRUE(handed.insert(tree).second) << c.name << ": a tree handed out twice";
            EXPECT_EQ(std::count(held.begin(), held.end(), tree), 0) << c.name << ": a held tree handed out";
        }
        for (KrQuadTree* tree : handed) {
            tree->destroy();
        }
        for (KrQuadTree* tree : held) {
            EXPECT_TRUE(tree->exists) << c.name;
            tree->destroy();
        }
        EXPECT_EQ(reported(group, nullptr).size(), expectedPairs) << c.name;
    }
}

TEST_F(KrQuadTreeTest, ChildrenStartWithCopiesOfTheirParentsLists) {
    KrQuadTree::divisions = 6;
    KrQuadTree* root = KrQuadTree::recycle(0, 0, 640, 480);
    ObjectPtr big = box(-1, -1, 700, 500);
    root->load(big);
    KrQuadTree* child = KrQuadTree::recycle(0, 0, 320, 240, root);
    ASSERT_EQ(child->_listA.size(), 1u);
    EXPECT_EQ(child->_listA[0].object, big.get());
    EXPECT_TRUE(child->_listB.empty());
    child->destroy();
    root->destroy();
}

} // namespace
