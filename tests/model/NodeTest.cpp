/*
 * Checks how a Node collects children and how a UnitTree finds the unit that holds a given scene
 * node. Nodes and tables are plain local arrays filled by hand, and the scene nodes are made-up
 * addresses, so neither data files nor a graphics device are needed.
 */
#include "model/UnitTree.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// The result points at no object, so it may be stored and compared but never dereferenced.
irr::scene::ISceneNode* fakeSceneNode(std::uintptr_t address) {
    return reinterpret_cast<irr::scene::ISceneNode*>(address);
}

TEST(NodeTest, ChildrenGrowFromFiftyToOneHundredToTwoHundredKeepingOrder) {
    Node parent;
    Node children[101];
    struct Step {
        int attached;
        int32_t capacity;
    };
    int attached = 0;
    // The counter runs on from step to step, so a step adds just the difference: the 51st child
    // takes the capacity from 50 to 100, and the 101st from 100 to 200.
    for (const Step step : {Step{50, 50}, Step{51, 100}, Step{100, 100}, Step{101, 200}}) {
        for (; attached < step.attached; ++attached) {
            children[attached].id = attached + 1;
            EXPECT_TRUE(parent.addChild(&children[attached]));
        }
        EXPECT_EQ(parent.childCount, step.attached);
        EXPECT_EQ(parent.childCapacity, step.capacity);
    }
    for (int i = 0; i < 101; ++i) {
        ASSERT_EQ(parent.children[i], &children[i]) << "slot " << i;
        EXPECT_EQ(children[i].parent, &parent);
    }
}

TEST(NodeTest, ChildBelowTwoParentsNamesTheLastOne) {
    Node first;
    Node second;
    Node child;
    first.addChild(&child);
    second.addChild(&child);
    EXPECT_EQ(child.parent, &second);
    EXPECT_EQ(first.children[0], &child);
    EXPECT_EQ(second.children[0], &child);
}

TEST(UnitTreeTest, FindBySceneNodeGivesTheFirstUnitHoldingTheSphere) {
    Node records[4];
    Node* table[4] = {&records[0], &records[1], &records[2], &records[3]};
    records[1].sceneNode = fakeSceneNode(0x1000);
    records[2].sceneNode = fakeSceneNode(0x2000);
    records[3].sceneNode = fakeSceneNode(0x2000);
    UnitTree tree;
    tree.nodes = table;
    tree.count = 4;

    EXPECT_EQ(tree.findBySceneNode(nullptr), nullptr) << "records without a sphere must not match null";
    EXPECT_EQ(tree.findBySceneNode(fakeSceneNode(0x3000)), nullptr) << "a camera or the grid";
    EXPECT_EQ(tree.findBySceneNode(fakeSceneNode(0x1000)), &records[1]);
    // Records 2 and 3 share this address, and the lower index wins.
    EXPECT_EQ(tree.findBySceneNode(fakeSceneNode(0x2000)), &records[2]);
}

TEST(UnitTreeTest, FindBySceneNodeLooksOnlyAtTheCountedEntries) {
    Node records[2];
    Node* table[2] = {&records[0], &records[1]};
    records[1].sceneNode = fakeSceneNode(0x1000);
    UnitTree tree;
    tree.nodes = table;
    tree.count = 1;
    // The second record holds the address but lies beyond count, so it must not be found.
    EXPECT_EQ(tree.findBySceneNode(fakeSceneNode(0x1000)), nullptr);

    UnitTree empty;
    EXPECT_EQ(empty.findBySceneNode(fakeSceneNode(0x1000)), nullptr);
}

} // namespace
