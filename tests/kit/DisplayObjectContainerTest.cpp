/*
 * Tests a container's child list: ordering and indices, moving a child to a new parent, rejection
 * of bad arguments, ADDED and REMOVED events, and children outliving their parent. The Tree
 * fixture gives a root and three loose sprites. order() lists root's children bottom to top
 * through getChildAt.
 */
#include "kit/DisplayObjectContainer.hpp"

#include "kit/Error.hpp"
#include "kit/Event.hpp"
#include "kit/Sprite.hpp"

#include <gtest/gtest.h>

using kit::DisplayObject;
using kit::Sprite;

namespace {

struct Tree : ::testing::Test {
    std::shared_ptr<Sprite> root = std::make_shared<Sprite>();
    std::shared_ptr<Sprite> a = std::make_shared<Sprite>();
    std::shared_ptr<Sprite> b = std::make_shared<Sprite>();
    std::shared_ptr<Sprite> c = std::make_shared<Sprite>();

    std::vector<DisplayObject*> order() const {
        std::vector<DisplayObject*> out;
        for (int i = 0; i < root->numChildren(); ++i) {
            out.push_back(root->getChildAt(i).get());
        }
        return out;
    }
};

} // namespace

TEST_F(Tree, ChildOrderAndIndices) {
    root->addChild(a);
    root->addChild(b);
    // Index 0 inserts beneath the existing children, giving c, a, b.
    root->addChildAt(c, 0);
    EXPECT_EQ(order(), (std::vector<DisplayObject*>{c.get(), a.get(), b.get()}));
    EXPECT_EQ(root->getChildIndex(b), 2);
    EXPECT_EQ(a->parent(), root.get());

    // Moving c from 0 to 2 shifts a and b down by one.
    root->setChildIndex(c, 2);
    EXPECT_EQ(order(), (std::vector<DisplayObject*>{a.get(), b.get(), c.get()}));
    root->addChild(a); // re-adding moves it to the top
    EXPECT_EQ(order(), (std::vector<DisplayObject*>{b.get(), c.get(), a.get()}));

    EXPECT_EQ(root->removeChildAt(0), b);
    EXPECT_EQ(b->parent(), nullptr);
    root->removeChild(a);
    EXPECT_EQ(order(), (std::vector<DisplayObject*>{c.get()}));
}

TEST_F(Tree, AddingToAnotherParentMovesTheChild) {
    root->addChild(a);
    a->addChild(c);
    // c is taken out of a without an explicit removeChild.
    b->addChild(c);
    EXPECT_EQ(a->numChildren(), 0);
    EXPECT_EQ(c->parent(), b.get());
    EXPECT_TRUE(root->contains(c) == false);
    root->addChild(b);
    EXPECT_TRUE(root->contains(c));
    // contains counts the object itself as well as its descendants.
    EXPECT_TRUE(root->contains(root.get()));
}

TEST_F(Tree, MisuseIsAnError) {
    root->addChild(a);
    EXPECT_THROW(root->addChild(nullptr), kit::Error);
    EXPECT_THROW(a->addChild(root), kit::Error) << "an ancestor cannot become a child";
    EXPECT_THROW(root->addChild(root), kit::Error);
    // Root has one child, so only 0 and 1 are valid insert indices; 2 is past the end.
    EXPECT_THROW(root->addChildAt(b, 2), kit::Error);
    EXPECT_THROW(root->addChildAt(b, -1), kit::Error);
    EXPECT_THROW(root->removeChild(b), kit::Error);
    EXPECT_THROW(root->removeChildAt(1), kit::Error);
    EXPECT_THROW(root->getChildAt(1), kit::Error);
    // Only index 0 exists; the next line also fails because b is not root's child.
    EXPECT_THROW(root->setChildIndex(a, 1), kit::Error);
    EXPECT_THROW(root->setChildIndex(b, 0), kit::Error);
    // None of the failed calls changed the child list.
    EXPECT_EQ(root->numChildren(), 1);
}

TEST_F(Tree, AddedAndRemovedEventsReachTheChild) {
    std::vector<std::string> seen;
    a->addEventListener(kit::Event::ADDED, [&](kit::Event& e) { seen.push_back(e.type()); });
    a->addEventListener(kit::Event::REMOVED, [&](kit::Event& e) { seen.push_back(e.type()); });
    root->addChild(a);
    root->removeChild(a);
    EXPECT_EQ(seen, (std::vector<std::string>{"added", "removed"}));
}

TEST_F(Tree, DestroyedParentLeavesChildrenParentless) {
    auto child = std::make_shared<Sprite>();
    {
        auto parent = std::make_shared<Sprite>();
        parent->addChild(child);
    }
    EXPECT_EQ(child->parent(), nullptr);
}
