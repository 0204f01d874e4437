/*
 * Checks that scene nodes load from and save to streams correctly, and that damaged files are
 * refused. Some tests write a file block by block with SceneFile, load it through the fixture and
 * inspect the top-level objects; others build a graph in code, save it and load the bytes again.
 * Links between blocks are block indices, with NONE for a null link, so the order of the class
 * names given to SceneFile decides what an index means. The fixture's m_kStream keeps the error of
 * its last load for the checks that follow.
 */
#include "engine/core/scene/NiBSPNode.h"
#include "engine/core/scene/NiBillboardNode.h"
#include "engine/core/scene/NiDefaultAVObjectPalette.h"
#include "engine/core/scene/NiLODNode.h"
#include "engine/core/scene/NiNode.h"
#include "engine/core/scene/NiRangeLODData.h"
#include "engine/core/scene/NiScreenLODData.h"
#include "engine/core/scene/NiSortAdjustNode.h"
#include "engine/core/scene/NiSwitchNode.h"
#include "engine/core/stream/NiObjectStream.h"

#include "tests/engine/core/scene/SceneStreamFixture.h"
#include "tests/engine/core/scene/SceneTestObjects.h"
#include "tests/support/NifBytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using scene_test::SceneFile;
using scene_test::TestCollision;
using scene_test::TestLeaf;
using scene_test::TestProperty;
using test_support::NifBytes;
using namespace scene_test::versions;

using NiSceneStreamTest = scene_test::SceneStreamFixture;

// A root with a null property link, a property, and children in slots 0 and 2, as the
// writer lays it out.
NifBytes NodeFile() {
    // The class names number the blocks: 0 is the root, 1 the property, 2 and 3 the leaves. The
    // links below use these numbers.
    SceneFile kFile(V20_0_0_4, {"NiNode", "TestProperty", "TestLeaf", "TestLeaf"}, true);
    kFile.Begin(0, "Root");
    kFile.SceneObject(0x001E, {NONE, 1});
    kFile.Children({2, NONE, 3});
    // Type 3 and value 42, the pair the read test looks for through FindProperty(3).
    kFile.Begin(1, "prop").U32(3).I32(42);
    kFile.Begin(2, "a").U16(0x0010);
    kFile.Bytes().F32(1).F32(2).F32(3);
    // Writes an identity rotation: of the nine entries, indices 0, 4 and 8 are multiples of 4 and
    // lie on the diagonal.
    for (int i = 0; i < 9; ++i) kFile.Bytes().F32(i % 4 == 0 ? 1.0f : 0.0f);
    // Scale 2, then a property count of zero and a null collision link. This leaf is written field
    // by field to give it a transform other than identity.
    kFile.Bytes().F32(2).U32(0).U32(NONE);
    // Differs from the first leaf's flags in bit 0x0001, which the read test sees as
    // GetAppCulled().
    kFile.Begin(3, "b").U16(0x0011);
    kFile.Identity();
    kFile.Bytes().U32(0).U32(NONE);
    return kFile.End();
}

TEST_F(NiSceneStreamTest, ReadsANodeFromHandWrittenBytesAndWritesThemBackUnchanged) {
    const NifBytes kBytes = NodeFile();
    ASSERT_TRUE(Load(kBytes)) << m_kStream.GetErrorText();
    NiNode* pkRoot = Top<NiNode>();
    ASSERT_NE(pkRoot, nullptr);
    EXPECT_STREQ(pkRoot->GetName(), "Root");
    EXPECT_EQ(pkRoot->GetFlags(), 0x001E);
    // The null link counts as an entry. The list holds the links in the reverse of file order:
    // {NONE, 1} in the file puts the property at the head and the null at the tail.
    ASSERT_EQ(pkRoot->GetPropertyList().GetSize(), 2u);
    auto* pkProperty = NiDynamicCast<TestProperty>(pkRoot->FindProperty(3));
    ASSERT_NE(pkProperty, nullptr);
    EXPECT_EQ(pkProperty->m_iValue, 42);
    EXPECT_EQ(pkRoot->GetPropertyList().GetHead(), pkProperty);
    EXPECT_EQ(pkRoot->GetPropertyList().GetTail(), nullptr);

    // An empty slot keeps its place, so the second leaf stays at index 2 instead of moving up to
    // 1.
    ASSERT_EQ(pkRoot->GetArrayCount(), 3u);
    EXPECT_EQ(pkRoot->GetAt(1), nullptr);
    auto* pkA = NiDynamicCast<TestLeaf>(pkRoot->GetAt(0));
    ASSERT_NE(pkA, nullptr);
    EXPECT_EQ(pkA->GetParent(), pkRoot);
    EXPECT_TRUE(pkA->GetTranslate().Equals(NiVec3(1, 2, 3)));
    EXPECT_EQ(pkA->GetScale(), 2.0f);
    EXPECT_TRUE(pkRoot->GetAt(2)->GetAppCulled());

    // To give back the same bytes, the writer has to turn the property list round again and write
    // out both the null link and the empty slot.
    EXPECT_EQ(test_support::SaveToBytes({pkRoot}), kBytes.Bytes());
}

TEST_F(NiSceneStreamTest, AnOldFileConvertsItsFlagsAndMakesCollisionDataFromThem) {
    // 0x0176 from 4.2.2.0 is 0x0276 in today's layout: propagation mode 3, no bound.
    SceneFile kFile(V4_2_2_0, {"NiNode"});
    kFile.Begin(0);
    kFile.SceneObject(0x0176);
    kFile.Children({});
    ASSERT_TRUE(Load(kFile.End())) << m_kStream.GetErrorText();
    NiNode* pkNode = Top<NiNode>();
    ASSERT_NE(pkNode, nullptr);
    EXPECT_EQ(pkNode->GetFlags(), 0x000E);
    // The stream's copy of the flags differs from the node's in 0x0040, the sort bypass bit: the
    // node has lost it, while the stream still has it (0x004E against 0x000E).
    EXPECT_EQ(m_kStream.GetSceneObjectFlags(), 0x004E);
    auto* pkCollision = NiDynamicCast<TestCollision>(pkNode->GetCollisionObject());
    ASSERT_NE(pkCollision, nullptr);
    ASSERT_TRUE(pkCollision->m_bAdopted);
    EXPECT_EQ(pkCollision->m_kRecord.m_pkSceneObject, pkNode);
    EXPECT_EQ(pkCollision->m_kRecord.m_uiPropagationMode, 3u);
    EXPECT_EQ(pkCollision->m_kRecord.m_uiHasBoundingVolume, 0u);
    // The collision object is told once of the version it came from, so a second upgrade call
    // would show up here as an extra entry.
    EXPECT_EQ(pkCollision->m_kUpgrades, std::vector<std::uint32_t>{V4_2_2_0});
    EXPECT_EQ(pkCollision->GetSceneObject(), pkNode);
}

TEST_F(NiSceneStreamTest, OldCollisionSwitchNodesWithTheirBitClearTakeModeFour) {
    // Flags 0x0004 mean propagation mode 2, which alone asks for no collision data.
    for (const char* pcClass : {"NiNode", "NiCollisionSwitch"}) {
        SCOPED_TRACE(pcClass);
        SceneFile kFile(V4_2_2_0, {pcClass});
        kFile.Begin(0);
        kFile.SceneObject(0x0004);
        kFile.Children({});
        // A stream of its own for each class keeps objects and errors of the first turn out of the
        // second.
        NiObjectStream kStream;
        const NifBytes& kBytes = kFile.End();
        ASSERT_TRUE(kStream.LoadFromBuffer(kBytes.Data(), kBytes.Size()));
        auto* pkNode = NiDynamicCast<NiNode>(kStream.GetTopLevelObjectAt(0));
        ASSERT_NE(pkNode, nullptr);
        // The old class name has no type of its own after loading. The exact check matters because
        // a cast to NiNode would also accept a derived class.
        EXPECT_TRUE(pkNode->HasExactType(NiNode::ms_kTypeObject));
        auto* pkCollision = NiDynamicCast<TestCollision>(pkNode->GetCollisionObject());
        // Both files carry the same flags, so the class name alone makes the difference: the plain
        // node stays at mode 2 and gets no collision data, while the old switch is given mode 4
        // and does.
        if (std::string(pcClass) == "NiNode") {
            EXPECT_EQ(pkCollision, nullptr);
        } else {
            ASSERT_NE(pkCollision, nullptr);
            EXPECT_EQ(pkCollision->m_kRecord.m_uiPropagationMode, 4u);
        }
    }
}

TEST_F(NiSceneStreamTest, AnOldBoundingVolumeNobodyCanReadFailsTheLoad) {
    // Has to come before the load: with the creators gone, nothing is left to read the bounding
    // volume announced below.
    scene_test::UnregisterCreators();
    SceneFile kFile(V4_2_2_0, {"NiNode"});
    kFile.Begin(0).U16(0x0004);
    kFile.Identity();
    // The closing byte, 1, announces a bounding volume. The fields are written by hand to set it,
    // since the other tests get theirs from SceneObject().
    kFile.Bytes().F32(0).F32(0).F32(0).U32(0).U8(1);
    kFile.Children({});
    EXPECT_FALSE(Load(kFile.End()));
    EXPECT_EQ(m_kStream.GetErrorCode(), NI_STREAM_DAMAGED);
}

TEST_F(NiSceneStreamTest, LinksThatWouldMakeANodeItsOwnDescendantFailTheLoad) {
    {
        // Both cases use links to blocks that exist and have the right type, so it is the cycle
        // that must be refused. If one got through, a recursive walk down the children would not
        // end.
        SCOPED_TRACE("own child");
        SceneFile kFile(V20_0_0_4, {"NiNode"});
        kFile.Begin(0);
        kFile.SceneObject(0);
        kFile.Children({0});
        EXPECT_FALSE(Load(kFile.End()));
        EXPECT_EQ(m_kStream.GetErrorCode(), NI_STREAM_DAMAGED);
    }
    {
        SCOPED_TRACE("child of its child");
        SceneFile kFile(V20_0_0_4, {"NiNode", "NiNode"});
        kFile.Begin(0);
        kFile.SceneObject(0);
        kFile.Children({1});
        kFile.Begin(1);
        kFile.SceneObject(0);
        kFile.Children({0});
        EXPECT_FALSE(Load(kFile.End()));
        EXPECT_EQ(m_kStream.GetErrorCode(), NI_STREAM_DAMAGED);
    }
}

TEST_F(NiSceneStreamTest, ARecordLinkedToAnObjectThatDoesNotHoldItLetsGoOfIt) {
    SceneFile kFile(V20_0_0_4, {"NiNode", "NiCollisionData", "TestLeaf"});
    kFile.Begin(0);
    kFile.SceneObject(0, {}, 1);
    kFile.Children({});
    // Block 1 consists of this one link, so it is written straight after block 0, without Begin().
    kFile.Bytes().U32(2);  // the record names the leaf, which does not hold it
    kFile.Begin(2);
    kFile.SceneObject(0);
    ASSERT_TRUE(Load(kFile.End())) << m_kStream.GetErrorText();
    NiNode* pkNode = Top<NiNode>();
    ASSERT_NE(pkNode->GetCollisionObject(), nullptr);
    // The holder wins over the link in the file: the record ends up pointing back at the node that
    // owns it.
    EXPECT_EQ(pkNode->GetCollisionObject()->GetSceneObject(), pkNode);
}

TEST_F(NiSceneStreamTest, EveryCutShortCopyOfANodeFileFailsCleanly) {
    const NifBytes kBytes = NodeFile();
    // Stops one byte short of the full size, the length that the read test loads successfully. A
    // new stream for each size keeps one failure from affecting the next.
    for (std::uint32_t uiSize = 0; uiSize < kBytes.Size(); ++uiSize) {
        NiObjectStream kStream;
        EXPECT_FALSE(kStream.LoadFromBuffer(kBytes.Data(), uiSize)) << uiSize;
    }
}

TEST_F(NiSceneStreamTest, EveryKindOfNodeSurvivesASaveAndLoad) {
    // The smart pointer keeps the whole graph alive to the end of the test; the nodes made below
    // are held through their parents, which is why raw pointers suffice for them.
    NiPointer<NiNode> spRoot = new NiNode();
    spRoot->SetName("root");

    auto* pkBillboard = new NiBillboardNode();
    pkBillboard->SetMode(NiBillboardNode::ALWAYS_FACE_CENTER);
    pkBillboard->AddChild(new TestLeaf());
    spRoot->AddChild(pkBillboard);

    auto* pkSwitch = new NiSwitchNode();
    pkSwitch->AddChild(new TestLeaf());
    pkSwitch->AddChild(new NiNode());
    pkSwitch->SetIndex(1);
    pkSwitch->SetUpdateOnlyActive(false);
    spRoot->AddChild(pkSwitch);

    auto* pkRangeLOD = new NiLODNode();
    auto* pkRanges = new NiRangeLODData();
    pkRanges->SetCenter(NiVec3(1, 2, 3));
    pkRanges->SetRangeCount(2);
    pkRanges->SetRange(0, 0.0f, 10.0f);
    pkRanges->SetRange(1, 10.0f, 100.0f);
    pkRangeLOD->SetLODData(pkRanges);
    pkRangeLOD->AddChild(new TestLeaf());
    spRoot->AddChild(pkRangeLOD);

    auto* pkScreenLOD = new NiLODNode();
    auto* pkScreen = new NiScreenLODData();
    pkScreen->SetBound(NiSphereBound(NiVec3(0, 1, 0), 3.0f));
    pkScreen->SetProportionCount(2);
    pkScreen->SetProportion(0, 0.5f);
    pkScreen->SetProportion(1, 0.1f);
    pkScreenLOD->SetLODData(pkScreen);
    spRoot->AddChild(pkScreenLOD);

    auto* pkSort = new NiSortAdjustNode();
    pkSort->SetSortingMode(NiSortAdjustNode::SORTING_OFF);
    spRoot->AddChild(pkSort);

    auto* pkBSP = new NiBSPNode();
    pkBSP->SetModelPlane(NiPlaneEq(NiVec3(0, 0, 1), 2.0f));
    pkBSP->AddChild(new TestLeaf());
    spRoot->AddChild(pkBSP);

    auto* pkLeaf = new TestLeaf();
    pkLeaf->SetName("leaf");
    pkLeaf->AttachProperty(new TestProperty(2, 5));
    pkLeaf->AttachProperty(new TestProperty(8, 6));
    // The result is not stored because the constructor attaches the object to the leaf. The check
    // after the load that the leaf has a collision object depends on this.
    new TestCollision(pkLeaf);
    spRoot->AddChild(pkLeaf);

    NiPointer<NiDefaultAVObjectPalette> spPalette = new NiDefaultAVObjectPalette(spRoot);
    // Nothing here calls StoreObject(), so the entry that GetStored() finds after the load must
    // come from the palette itself, through its construction or this lookup.
    ASSERT_EQ(spPalette->FindObject("leaf"), pkLeaf);

    // The order of the two objects fixes the indices passed to Top() below. The palette refers to
    // the same graph as the first object, so after loading its scene root must be the loaded node
    // and not a second copy.
    const std::string kSaved = test_support::SaveToBytes({spRoot, spPalette});
    ASSERT_TRUE(Load(kSaved))
        << m_kStream.GetErrorText();
    NiNode* pkLoaded = Top<NiNode>(0);
    auto* pkLoadedPalette = Top<NiDefaultAVObjectPalette>(1);
    ASSERT_TRUE(pkLoaded && pkLoadedPalette);
    EXPECT_TRUE(pkLoaded->EqualsObject(spRoot));
    EXPECT_TRUE(pkLoadedPalette->EqualsObject(spPalette));
    EXPECT_EQ(pkLoadedPalette->GetSceneRoot(), pkLoaded);
    NiAVObject* pkLoadedLeaf = pkLoaded->FindByName("leaf");
    NiAVObject* pkStored = nullptr;
    ASSERT_TRUE(pkLoadedPalette->GetStored("leaf", pkStored));
    EXPECT_EQ(pkStored, pkLoadedLeaf);
    ASSERT_NE(pkLoadedLeaf->GetCollisionObject(), nullptr);
    EXPECT_EQ(pkLoadedLeaf->GetCollisionObject()->GetSceneObject(), pkLoadedLeaf);
    // Type 2 was attached before type 8 and must still be at the head, although reading reverses
    // the order of the links.
    EXPECT_EQ(NiDynamicCast<TestProperty>(pkLoadedLeaf->GetPropertyList().GetHead().Get())->m_uiType, 2u);
    // Saving the loaded objects must give identical bytes, which also catches a changed order of
    // links or entries that the equality checks might let pass.
    EXPECT_EQ(test_support::SaveToBytes({pkLoaded, pkLoadedPalette}), kSaved);
}

TEST_F(NiSceneStreamTest, EveryCutShortCopyOfAGraphOfEveryKindFailsCleanly) {
    NiPointer<NiNode> spRoot = new NiNode();
    auto* pkLOD = new NiLODNode();
    auto* pkScreen = new NiScreenLODData();
    // The values do not matter here. The counts put arrays into the file, so that some of the cuts
    // fall inside them.
    pkScreen->SetProportionCount(3);
    pkLOD->SetLODData(pkScreen);
    pkLOD->AddChild(new TestLeaf());
    spRoot->AddChild(pkLOD);
    auto* pkRangeLOD = new NiLODNode();
    auto* pkRanges = new NiRangeLODData();
    pkRanges->SetRangeCount(2);
    pkRangeLOD->SetLODData(pkRanges);
    spRoot->AddChild(pkRangeLOD);
    spRoot->AddChild(new NiBSPNode());
    spRoot->AttachProperty(new TestProperty(1, 1));
    NiPointer<NiDefaultAVObjectPalette> spPalette = new NiDefaultAVObjectPalette(spRoot);
    // The LOD node has no name to be looked up by, so its entry is stored by hand; it gives the
    // cuts a palette entry to fall into as well.
    spPalette->StoreObject("lod", pkLOD);
    const std::string kSaved = test_support::SaveToBytes({spRoot, spPalette});
    for (std::uint32_t uiSize = 0; uiSize < kSaved.size(); ++uiSize) {
        NiObjectStream kStream;
        EXPECT_FALSE(kStream.LoadFromBuffer(kSaved.data(), uiSize)) << uiSize;
    }
}

}  // namespace
