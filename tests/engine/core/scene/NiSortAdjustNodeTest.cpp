/*
 * Checks how a sort-adjust node marks objects to bypass sorting, and how its mode survives copying
 * and loading. The first tests call the node directly and read the mark from a leaf's flags. The
 * stream tests write small files by hand and load them through the shared fixture, to pin down
 * what differs between file versions.
 */
#include "engine/core/scene/NiSortAdjustNode.h"

#include "tests/engine/core/scene/SceneStreamFixture.h"
#include "tests/engine/core/scene/SceneTestObjects.h"

#include <gtest/gtest.h>

namespace {

using scene_test::SceneFile;
using scene_test::TestLeaf;
using test_support::NifBytes;
using namespace scene_test::versions;

TEST(NiSortAdjustNodeTest, VisibleObjectsBelowAreMarkedByTheMode) {
    NiPointer<NiSortAdjustNode> spSort = new NiSortAdjustNode();
    EXPECT_EQ(spSort->GetSortingMode(), NiSortAdjustNode::SORTING_INHERIT);
    NiPointer<TestLeaf> spLeaf = new TestLeaf();
    spSort->SetSortingMode(NiSortAdjustNode::SORTING_OFF);
    spSort->ApplySortingMode(*spLeaf);
    // Bit 0x40 is the bypass mark: 0x10 | 0x40 = 0x50. Applying a mode must leave the leaf's other
    // bits alone, hence 0x10 once it is cleared.
    EXPECT_EQ(spLeaf->GetFlags(), 0x50);
    spSort->SetSortingMode(NiSortAdjustNode::SORTING_INHERIT);
    spSort->ApplySortingMode(*spLeaf);
    EXPECT_EQ(spLeaf->GetFlags(), 0x10);
    // Only mode 1 exempts from sorting: a negative mode kept from a file clears the bit too.
    spSort->SetSortingMode(NiSortAdjustNode::SORTING_OFF);
    spSort->ApplySortingMode(*spLeaf);
    spSort->SetSortingMode(-3);
    spSort->ApplySortingMode(*spLeaf);
    EXPECT_EQ(spLeaf->GetFlags(), 0x10);
}

TEST(NiSortAdjustNodeTest, CopiesAndEqualityKeepTheMode) {
    NiPointer<NiSortAdjustNode> spSort = new NiSortAdjustNode();
    spSort->SetSortingMode(NiSortAdjustNode::SORTING_OFF);
    NiPointer<NiObject> spCopy = spSort->Duplicate();
    EXPECT_EQ(NiDynamicCast<NiSortAdjustNode>(spCopy)->GetSortingMode(), NiSortAdjustNode::SORTING_OFF);
    EXPECT_TRUE(spCopy->EqualsObject(spSort));
    // Changes the original alone. The copy must stay at SORTING_OFF, so the two now differ in
    // nothing but the mode.
    spSort->SetSortingMode(NiSortAdjustNode::SORTING_INHERIT);
    EXPECT_FALSE(spCopy->EqualsObject(spSort));
}

using NiSortAdjustNodeStreamTest = scene_test::SceneStreamFixture;

TEST_F(NiSortAdjustNodeStreamTest, TheSortBypassBitOfOldFilesIsCleared) {
    for (std::uint32_t uiVersion : {V20_0_0_3, V20_0_0_4}) {
        SceneFile kFile(uiVersion, {"TestLeaf"});
        kFile.Begin(0);
        kFile.SceneObject(0x0050);
        ASSERT_TRUE(Load(kFile.End()));
        EXPECT_EQ(Top<TestLeaf>()->GetFlags(), uiVersion == V20_0_0_4 ? 0x0050 : 0x0010) << std::hex << uiVersion;
    }
}

TEST_F(NiSortAdjustNodeStreamTest, SortModesPastTheKnownOnesReadAsTheDefault) {
    struct Case {
        std::int32_t iStored;
        std::int32_t iRead;
    };
    // Modes above 1 turn into 0, while a negative one is kept as stored: 2 and 5 read as 0, but -3
    // stays -3.
    for (const Case& kCase : {Case{0, 0}, Case{1, 1}, Case{2, 0}, Case{5, 0}, Case{-3, -3}}) {
        SCOPED_TRACE(kCase.iStored);
        SceneFile kFile(V20_0_0_4, {"NiSortAdjustNode"});
        kFile.Begin(0);
        kFile.SceneObject(0);
        kFile.Children({});
        kFile.Bytes().I32(kCase.iStored);
        ASSERT_TRUE(Load(kFile.End()));
        EXPECT_EQ(Top<NiSortAdjustNode>()->GetSortingMode(), kCase.iRead);
    }
}

TEST_F(NiSortAdjustNodeStreamTest, AnOldSortNodeDropsTheObjectItsExtraLinkNames) {
    SceneFile kFile(V20_0_0_3, {"NiSortAdjustNode", "TestLeaf"});
    kFile.Begin(0);
    kFile.SceneObject(0);
    kFile.Children({});
    // The older layout has a link after the mode, here to block 1. The reader must consume it to
    // reach the next block at the right place, yet must not make the leaf a child.
    kFile.Bytes().I32(1).U32(1);
    kFile.Begin(1);
    kFile.SceneObject(0);
    ASSERT_TRUE(Load(kFile.End())) << m_kStream.GetErrorText();
    NiSortAdjustNode* pkSort = Top<NiSortAdjustNode>();
    EXPECT_EQ(pkSort->GetSortingMode(), 1);
    EXPECT_EQ(pkSort->GetChildCount(), 0u);
}

}  // namespace
