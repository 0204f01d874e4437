/*
 * Exercises a palette that maps names to scene objects, answering from its stored entries first
 * and otherwise searching the tree under its scene root. Finds are stored as they happen, while
 * misses are stored as null entries when remembering is switched on. The cases follow those
 * entries through lookup, explicit storing, cloning together with the scene, comparison, and
 * loading from hand-written files. Cloning uses one context for scene and palette, with both
 * copies made before either is finished.
 */
#include "engine/core/scene/NiDefaultAVObjectPalette.h"
#include "engine/core/scene/NiNode.h"

#include "tests/engine/core/scene/SceneStreamFixture.h"
#include "tests/engine/core/scene/SceneTestObjects.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace {

using scene_test::SceneFile;
using scene_test::TestLeaf;
using test_support::NifBytes;
using namespace scene_test::versions;

// A small tree, Root over Body over Arm and Leg, so that finding a leaf takes a search below the
// root's direct children. The two leaf pointers are raw and rely on the tree, kept alive by
// m_spRoot, to hold the objects.
struct Scene {
    NiPointer<NiNode> m_spRoot = new NiNode();
    TestLeaf* m_pkArm = new TestLeaf();
    TestLeaf* m_pkLeg = new TestLeaf();

    Scene() {
        m_spRoot->SetName("Root");
        auto* pkBody = new NiNode();
        pkBody->SetName("Body");
        m_spRoot->AddChild(pkBody);
        m_pkArm->SetName("Arm");
        m_pkLeg->SetName("Leg");
        pkBody->AddChild(m_pkArm);
        pkBody->AddChild(m_pkLeg);
    }
};

TEST(NiDefaultAVObjectPaletteTest, AFoundNameIsKeptAndAMissIsKeptOnlyWhenAsked) {
    Scene kScene;
    NiPointer<NiDefaultAVObjectPalette> spPalette = new NiDefaultAVObjectPalette(kScene.m_spRoot);
    // The name is stored as "Arm", so this hit also shows that lookup ignores case.
    EXPECT_EQ(spPalette->FindObject("ARM"), kScene.m_pkArm);
    EXPECT_EQ(spPalette->GetCount(), 1u);

    EXPECT_EQ(spPalette->FindObject("Tail"), nullptr);
    EXPECT_EQ(spPalette->GetCount(), 1u);

    spPalette->SetRememberMisses(true);
    EXPECT_EQ(spPalette->FindObject("Tail"), nullptr);
    EXPECT_EQ(spPalette->GetCount(), 2u);
    // A remembered miss is answered without a search, even once the object exists.
    auto* pkTail = new TestLeaf();
    pkTail->SetName("Tail");
    kScene.m_spRoot->AddChild(pkTail);
    EXPECT_EQ(spPalette->FindObject("Tail"), nullptr);
}

TEST(NiDefaultAVObjectPaletteTest, StoringNullForgetsTheNameUnlessMissesAreKept) {
    Scene kScene;
    NiPointer<NiDefaultAVObjectPalette> spPalette = new NiDefaultAVObjectPalette();
    EXPECT_EQ(spPalette->FindObject("Arm"), nullptr);
    // The leg is stored under the arm's name on purpose: the answer must come from the entry,
    // without comparing it with the object's own name.
    spPalette->StoreObject("Arm", kScene.m_pkLeg);
    EXPECT_EQ(spPalette->FindObject("Arm"), kScene.m_pkLeg);
    spPalette->StoreObject("Arm", nullptr);
    EXPECT_EQ(spPalette->GetCount(), 0u);
    spPalette->SetRememberMisses(true);
    spPalette->StoreObject("Arm", nullptr);
    EXPECT_EQ(spPalette->GetCount(), 1u);
    // Setting a root keeps the entries already there. The null entry for "Arm" therefore goes on
    // hiding the real arm, while "Leg", which has no entry, is found by searching the new tree.
    spPalette->SetSceneRoot(kScene.m_spRoot);
    EXPECT_EQ(spPalette->FindObject("Arm"), nullptr);
    EXPECT_EQ(spPalette->FindObject("Leg"), kScene.m_pkLeg);
}

TEST(NiDefaultAVObjectPaletteTest, ACopyOfTheSceneGetsAPaletteOfTheCopiedObjects) {
    Scene kScene;
    NiPointer<NiDefaultAVObjectPalette> spPalette = new NiDefaultAVObjectPalette(kScene.m_spRoot);
    spPalette->FindObject("Arm");
    spPalette->FindObject("Leg");
    NiCloneContext kContext;
    // Scene and palette share one context, and both are cloned before FinishClone runs on either.
    // That lets the palette's copy refer to the copied root and leaves instead of the originals.
    NiPointer<NiNode> spRootCopy = static_cast<NiNode*>(kScene.m_spRoot->MakeClone(kContext));
    NiPointer<NiDefaultAVObjectPalette> spCopy = static_cast<NiDefaultAVObjectPalette*>(spPalette->MakeClone(kContext));
    kScene.m_spRoot->FinishClone(kContext);
    spPalette->FinishClone(kContext);

    EXPECT_EQ(spCopy->GetSceneRoot(), spRootCopy);
    NiAVObject* pkArmCopy = nullptr;
    ASSERT_TRUE(spCopy->GetStored("Arm", pkArmCopy));
    EXPECT_NE(pkArmCopy, kScene.m_pkArm);
    // Child 0 of the copied root is the copy of Body, and its child 0 is the copy of Arm. The
    // check on the outer child avoids a null dereference if the copy came out empty.
    EXPECT_EQ(pkArmCopy, spRootCopy->GetAt(0) ? NiDynamicCast<NiNode>(spRootCopy->GetAt(0))->GetAt(0) : nullptr);
    // The two palettes hold different object addresses, so equality has to compare the objects'
    // contents.
    EXPECT_TRUE(spCopy->EqualsObject(spPalette));
}

TEST(NiDefaultAVObjectPaletteTest, PalettesAreEqualWhenTheOtherFindsEveryName) {
    Scene kScene;
    NiPointer<NiDefaultAVObjectPalette> spA = new NiDefaultAVObjectPalette(kScene.m_spRoot);
    NiPointer<NiDefaultAVObjectPalette> spB = new NiDefaultAVObjectPalette(kScene.m_spRoot);
    spA->FindObject("Arm");
    spB->FindObject("Leg");
    // The other palette searches its tree for what it has not stored.
    EXPECT_TRUE(spA->EqualsObject(spB));

    // These two have no scene root, so a name that is not stored cannot be found by searching.
    NiPointer<NiDefaultAVObjectPalette> spArm = new NiDefaultAVObjectPalette();
    NiPointer<NiDefaultAVObjectPalette> spLeg = new NiDefaultAVObjectPalette();
    spArm->StoreObject("Arm", kScene.m_pkArm);
    spLeg->StoreObject("Leg", kScene.m_pkLeg);
    EXPECT_FALSE(spArm->EqualsObject(spLeg));
    spLeg->StoreObject("Arm", kScene.m_pkArm);
    // Now every name in the first palette is also in the second, but "Leg" is still unknown to the
    // first. A check in one direction would pass, so the comparison has to cover both.
    EXPECT_FALSE(spArm->EqualsObject(spLeg));
}

// A remembered miss is part of what a palette knows: it equals itself, and a copy keeps
// the misses and goes on remembering them.
TEST(NiDefaultAVObjectPaletteTest, APaletteEqualsItselfAndItsCopyWhateverMissesItRemembers) {
    struct Case {
        const char* pcName;
        bool bRememberMisses;
        std::vector<const char*> kSearched;
    };
    // After the searches the palettes hold 1, 2 and 1 entries: the first drops the miss on "Tail",
    // the second keeps it beside the arm, and the third holds nothing but a null entry.
    const Case akCases[] = {
        {"finds only", false, {"Arm", "Tail"}},
        {"a find and a remembered miss", true, {"Arm", "Tail"}},
        {"a remembered miss alone", true, {"Tail"}},
    };
    for (const Case& kCase : akCases) {
        SCOPED_TRACE(kCase.pcName);
        Scene kScene;
        NiPointer<NiDefaultAVObjectPalette> spPalette = new NiDefaultAVObjectPalette(kScene.m_spRoot);
        spPalette->SetRememberMisses(kCase.bRememberMisses);
        for (const char* pcName : kCase.kSearched) spPalette->FindObject(pcName);
        EXPECT_TRUE(spPalette->EqualsObject(spPalette));

        NiCloneContext kContext;
        NiPointer<NiNode> spRootCopy = static_cast<NiNode*>(kScene.m_spRoot->MakeClone(kContext));
        NiPointer<NiDefaultAVObjectPalette> spCopy =
            static_cast<NiDefaultAVObjectPalette*>(spPalette->MakeClone(kContext));
        kScene.m_spRoot->FinishClone(kContext);
        spPalette->FinishClone(kContext);
        EXPECT_EQ(spCopy->GetRememberMisses(), kCase.bRememberMisses);
        EXPECT_EQ(spCopy->GetCount(), spPalette->GetCount());
        // Compared both ways, since a null entry on either side must match a null entry on the
        // other and not count as a name that could not be found.
        EXPECT_TRUE(spCopy->EqualsObject(spPalette));
        EXPECT_TRUE(spPalette->EqualsObject(spCopy));
    }
}

using NiDefaultAVObjectPaletteStreamTest = scene_test::SceneStreamFixture;

TEST_F(NiDefaultAVObjectPaletteStreamTest, EntriesOutsideTheRootsTreeOrWithoutNameOrObjectAreDropped) {
    SceneFile kFile(V20_0_0_4, {"NiNode", "TestLeaf", "TestLeaf", "NiDefaultAVObjectPalette"});
    kFile.Begin(0, "Root");
    kFile.SceneObject(0);
    kFile.Children({1});
    kFile.Begin(1, "Inside");
    kFile.SceneObject(0);
    kFile.Begin(2, "Outside");
    kFile.SceneObject(0);
    // The palette's data starts with the link to its scene root, object 0, and the number of
    // entries, 4. Each entry is a name followed by an object link.
    kFile.Bytes().U32(0).U32(4);
    kFile.Bytes().Name("Inside").U32(1);
    kFile.Bytes().Name("Outside").U32(2);
    // A name of length 0 with a valid link: the missing name alone must be enough to drop the
    // entry.
    kFile.Bytes().U32(0).U32(1);
    kFile.Bytes().Name("Nothing").U32(NONE);
    // The closing list names two top-level objects, 0 and 3, so the palette is top-level object 1
    // although it is object 3 in the file. "Outside" is reached through the palette's entry alone.
    kFile.Bytes().U32(2).U32(0).U32(3);
    ASSERT_TRUE(m_kStream.LoadFromBuffer(kFile.Bytes().Data(), kFile.Bytes().Size())) << m_kStream.GetErrorText();
    auto* pkPalette = Top<NiDefaultAVObjectPalette>(1);
    ASSERT_NE(pkPalette, nullptr);
    EXPECT_EQ(pkPalette->GetSceneRoot(), Top<NiNode>(0));
    EXPECT_EQ(pkPalette->GetCount(), 1u);
    NiAVObject* pkStored = nullptr;
    ASSERT_TRUE(pkPalette->GetStored("Inside", pkStored));
    EXPECT_EQ(pkStored, Top<NiNode>(0)->GetAt(0));
}

// A name whose stored text ends before its first character is no name: the writer would
// store it as none, and the reloaded palette would lose the entry.
TEST_F(NiDefaultAVObjectPaletteStreamTest, ANameStoredWithoutCharactersIsDropped) {
    // The explicit lengths keep the zero byte in the view; built from a plain literal, both would
    // be empty. The stored lengths are thus 1 and 3, and a check for length 0 would let them
    // through.
    const std::string_view kStoredNames[] = {{"\0", 1}, {"\0ab", 3}};
    for (const std::string_view kStored : kStoredNames) {
        SCOPED_TRACE(kStored.size());
        SceneFile kFile(V20_0_0_4, {"NiNode", "TestLeaf", "NiDefaultAVObjectPalette"});
        kFile.Begin(0, "Root");
        kFile.SceneObject(0);
        kFile.Children({1});
        kFile.Begin(1, "Inside");
        kFile.SceneObject(0);
        kFile.Bytes().U32(0).U32(1);
        kFile.Bytes().U32(static_cast<std::uint32_t>(kStored.size())).Text(kStored).U32(1);
        kFile.Bytes().U32(2).U32(0).U32(2);
        NiObjectStream kStream;
        ASSERT_TRUE(kStream.LoadFromBuffer(kFile.Bytes().Data(), kFile.Bytes().Size())) << kStream.GetErrorText();
        auto* pkPalette = NiDynamicCast<NiDefaultAVObjectPalette>(kStream.GetTopLevelObjectAt(1));
        ASSERT_NE(pkPalette, nullptr);
        EXPECT_EQ(pkPalette->GetCount(), 0u);

        unsigned char* pucSaved = nullptr;
        std::uint32_t uiSaved = 0;
        ASSERT_TRUE(kStream.SaveToBuffer(pucSaved, uiSaved));
        NiObjectStream kAgain;
        const bool bLoaded = kAgain.LoadFromBuffer(pucSaved, uiSaved);
        // The caller owns the saved buffer. It is released before the assertion, which would
        // otherwise return early on a failed load and leak it.
        delete[] pucSaved;
        ASSERT_TRUE(bLoaded) << kAgain.GetErrorText();
        EXPECT_TRUE(pkPalette->EqualsObject(kAgain.GetTopLevelObjectAt(1)));
    }
}

TEST_F(NiDefaultAVObjectPaletteStreamTest, AnEntryCountTheFileCannotHoldFailsTheLoad) {
    SceneFile kFile(V20_0_0_4, {"NiDefaultAVObjectPalette"});
    // An entry needs at least 8 bytes, 4 for the name's length and 4 for the link, so 0x40000000
    // entries would take 8 GiB. In 32 bits that product wraps to 0, so a size check done that way
    // would accept the count.
    kFile.Bytes().U32(NONE).U32(0x40000000);
    EXPECT_FALSE(Load(kFile.End()));
    EXPECT_EQ(m_kStream.GetErrorCode(), NI_STREAM_DAMAGED);
}

}  // namespace
