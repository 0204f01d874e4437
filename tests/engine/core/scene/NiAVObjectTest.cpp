/*
 * Checks how a scene object turns its controllers and properties into update flags, and how the
 * update passes act on those flags. In the flag values used here 0x02 admits the object to the
 * selective pass, 0x04 lets that pass recompute the transform and 0x08 lets it run property
 * controllers. The middle tests cover lookup by name and by property type. The last group covers
 * the link between an object and its collision record, which can be made from either side and must
 * not outlast the owner.
 */
#include "engine/core/scene/NiAVObject.h"
#include "engine/core/scene/NiNode.h"
#include "engine/core/stream/NiObjectStream.h"

#include "tests/engine/core/scene/SceneTestObjects.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using scene_test::AddController;
using scene_test::TestCollision;
using scene_test::TestController;
using scene_test::TestLeaf;
using scene_test::TestProperty;

TEST(NiAVObjectTest, ANewObjectHasRigidFlagsIdentityTransformsAndNothingAttached) {
    NiPointer<TestLeaf> spLeaf = new TestLeaf();
    // A new object has just the 0x10 bit set, so none of the bits that admit it to the selective
    // pass are on yet.
    EXPECT_EQ(spLeaf->GetFlags(), 0x10);
    EXPECT_EQ(spLeaf->GetWorldBound().m_fRadius, 0.0f);
    EXPECT_TRUE(spLeaf->GetWorldBound().m_kCenter.Equals(NiVec3::ZERO));
    EXPECT_FALSE(spLeaf->GetLocalTransform().Differs(NiXform()));
    EXPECT_FALSE(spLeaf->GetWorldTransform().Differs(NiXform()));
    EXPECT_TRUE(spLeaf->GetPropertyList().IsEmpty());
    EXPECT_EQ(spLeaf->GetCollisionObject(), nullptr);
    EXPECT_EQ(spLeaf->GetParent(), nullptr);
}

// The conversions add up, so an older file runs through more of them. The same 0x000E becomes
// 0x0276 when all three run and 0x007E when the first is skipped. A stored 0 still gains bits and
// ends as 0x0070.
TEST(NiAVObjectTest, LegacyFlagsMoveToTodaysLayoutOneConversionPerVersionStep) {
    struct Case {
        std::uint32_t uiVersion;
        std::uint16_t usStored;
        std::uint16_t usExpected;
    };
    // 0x000E from 4.0.0.2 passes through 0x0016 and 0x0176 to 0x0276.
    const Case kCases[] = {
        {0x04000002, 0x000E, 0x0276},
        {0x0401000B, 0x000E, 0x007E},  // only the last two steps
        {0x0401000C, 0x0176, 0x0276},  // only the last step
        {0x05000001, 0x0176, 0x0176},  // nothing to convert
        {0x04000002, 0x0000, 0x0070},
    };
    for (const Case& kCase : kCases) {
        EXPECT_EQ(NiAVObject::ConvertLegacyFlags(kCase.usStored, kCase.uiVersion), kCase.usExpected)
            << std::hex << kCase.uiVersion << " " << kCase.usStored;
    }
}

TEST(NiAVObjectTest, AStillLeafNeedsNoSelectiveUpdateUnlessItsParentMoves) {
    NiPointer<TestLeaf> spLeaf = new TestLeaf();
    // Both variables start as the opposite of what is expected, so a call that left them alone
    // would fail the checks.
    bool bSelective = true;
    bool bRigid = false;
    spLeaf->ComputeUpdateFlags(bSelective, false, bRigid);
    EXPECT_EQ(spLeaf->GetFlags(), 0x10);
    EXPECT_FALSE(bSelective);
    EXPECT_TRUE(bRigid);

    spLeaf->ComputeUpdateFlags(bSelective, true, bRigid);
    // A moving parent adds 0x02 and 0x04 to the 0x10 already there. The object stays rigid, since
    // it does not move relative to its parent.
    EXPECT_EQ(spLeaf->GetFlags(), 0x16);
    EXPECT_TRUE(bSelective);
    EXPECT_TRUE(bRigid);
}

TEST(NiAVObjectTest, ALeafWithAControllerThatMovesNothingStillTakesPartInTheSelectivePass) {
    NiPointer<TestLeaf> spLeaf = new TestLeaf();
    AddController(*spLeaf, false);
    bool bSelective = false;
    bool bRigid = false;
    spLeaf->ComputeUpdateFlags(bSelective, false, bRigid);
    EXPECT_TRUE(bSelective);
    EXPECT_TRUE(bRigid);
    // The mask 0x1E keeps the bits 0x02 to 0x10. The result has 0x02 without 0x04: the controller
    // has to run, but the transform need not be recomputed.
    EXPECT_EQ(spLeaf->GetFlags() & 0x1E, 0x12);
}

TEST(NiAVObjectTest, AnObjectWithATransformControllerIsNotRigidAndRecomputesItsTransform) {
    NiPointer<TestLeaf> spLeaf = new TestLeaf();
    AddController(*spLeaf, true);
    bool bSelective = false;
    bool bRigid = true;
    spLeaf->ComputeUpdateFlags(bSelective, false, bRigid);
    EXPECT_TRUE(bSelective);
    EXPECT_FALSE(bRigid);
    // The 0x10 bit stays set although bRigid comes back false, so the bit in the flags must not be
    // read as the answer given to the caller.
    EXPECT_EQ(spLeaf->GetFlags() & 0x1E, 0x16);
}

// Adding in both orders catches a search that looks at just one end of the list.
TEST(NiAVObjectTest, AnyOfSeveralControllersOrPropertiesCounts) {
    // The one that matters comes first in one case and last in the other.
    for (const bool bMatteringFirst : {true, false}) {
        SCOPED_TRACE(bMatteringFirst);
        NiPointer<TestLeaf> spMoved = new TestLeaf();
        AddController(*spMoved, !bMatteringFirst);
        AddController(*spMoved, bMatteringFirst);
        EXPECT_TRUE(spMoved->AnyControllerDrivesTransform());

        NiPointer<TestLeaf> spAnimated = new TestLeaf();
        auto* pkFirst = new TestProperty(1);
        auto* pkSecond = new TestProperty(2);
        spAnimated->AttachProperty(pkFirst);
        spAnimated->AttachProperty(pkSecond);
        AddController(bMatteringFirst ? *pkFirst : *pkSecond, false);
        EXPECT_TRUE(spAnimated->AnyPropertyHasControllers());
    }
}

TEST(NiAVObjectTest, PropertyControllersSetTheirOwnFlag) {
    NiPointer<TestLeaf> spLeaf = new TestLeaf();
    auto* pkProperty = new TestProperty(3);
    spLeaf->AttachProperty(pkProperty);
    AddController(*pkProperty, false);
    bool bSelective = false;
    bool bRigid = false;
    spLeaf->ComputeUpdateFlags(bSelective, false, bRigid);
    EXPECT_TRUE(bSelective);
    EXPECT_TRUE(bRigid);
    // 0x1A is 0x10 + 0x08 + 0x02: the object joins the selective pass for its property's sake, and
    // 0x04 stays off because nothing moves it.
    EXPECT_EQ(spLeaf->GetFlags() & 0x1E, 0x1A);
}

TEST(NiAVObjectTest, ControllersRunPropertiesFirstAndOnlyWhenAsked) {
    std::vector<const TestController*> kLog;
    NiPointer<TestLeaf> spLeaf = new TestLeaf();
    auto* pkProperty = new TestProperty(0);
    spLeaf->AttachProperty(pkProperty);
    const TestController* pkPropertyController = AddController(*pkProperty, false, &kLog);
    const TestController* pkOwn = AddController(*spLeaf, false, &kLog);

    spLeaf->RunControllersEx(2.0f, true);
    // Both controllers write to one log, so its order is the order in which they ran.
    EXPECT_EQ(kLog, (std::vector<const TestController*>{pkPropertyController, pkOwn}));
    kLog.clear();
    spLeaf->RunControllersEx(3.0f, false);
    EXPECT_EQ(kLog, (std::vector<const TestController*>{pkOwn}));

    // An update without controllers still moves the object.
    kLog.clear();
    spLeaf->SetTranslate(NiVec3(1, 2, 3));
    spLeaf->PropagateUpdate(4.0f, false);
    EXPECT_TRUE(kLog.empty());
    EXPECT_TRUE(spLeaf->GetWorldTranslate().Equals(NiVec3(1, 2, 3)));
    EXPECT_TRUE(spLeaf->GetWorldBound().m_kCenter.Equals(NiVec3(1, 2, 3)));

    // The selective passes run the property controllers only under their flag.
    kLog.clear();
    // With 0x02 alone the property controller is left out of both passes, while the object's own
    // controller runs once in each.
    spLeaf->SetFlags(0x02);
    spLeaf->PropagateSelectiveUpdate(5.0f);
    spLeaf->PropagateRigidUpdate(6.0f);
    EXPECT_EQ(kLog, (std::vector<const TestController*>{pkOwn, pkOwn}));
    kLog.clear();
    // 0x0A adds 0x08 to the 0x02 used above, and the property controller runs again, still ahead
    // of the object's own.
    spLeaf->SetFlags(0x0A);
    spLeaf->PropagateSelectiveUpdate(7.0f);
    EXPECT_EQ(kLog, (std::vector<const TestController*>{pkPropertyController, pkOwn}));
}

TEST(NiAVObjectTest, SelectiveUpdateWithoutTheTransformFlagKeepsWorldDataButRunsControllers) {
    NiPointer<TestLeaf> spLeaf = new TestLeaf();
    TestController* pkController = AddController(*spLeaf, false);
    spLeaf->SetTranslate(NiVec3(5, 0, 0));
    spLeaf->SetFlags(0x02);
    spLeaf->PropagateSelectiveUpdate(1.5f);
    // The local translation is already (5, 0, 0), but without 0x04 the pass does not carry it into
    // the world data. The controller has run all the same, with the time of the pass.
    EXPECT_TRUE(spLeaf->GetWorldTranslate().Equals(NiVec3::ZERO));
    EXPECT_EQ(spLeaf->GetWorldBound().m_fRadius, 0.0f);
    EXPECT_EQ(pkController->m_kTimes, std::vector<float>{1.5f});

    // 0x06 adds the missing 0x04, so the same pass now brings both the world position and the
    // bound up to date.
    spLeaf->SetFlags(0x06);
    spLeaf->PropagateSelectiveUpdate(2.5f);
    EXPECT_TRUE(spLeaf->GetWorldTranslate().Equals(NiVec3(5, 0, 0)));
    EXPECT_EQ(spLeaf->GetWorldBound().m_fRadius, 1.0f);
}

TEST(NiAVObjectTest, FindByNameIgnoresCaseAndNeedsANameOnBothSides) {
    NiPointer<TestLeaf> spLeaf = new TestLeaf();
    // The leaf has no name yet, and an empty search text must not match that.
    EXPECT_EQ(spLeaf->FindByName(""), nullptr);
    spLeaf->SetName("Root");
    EXPECT_EQ(spLeaf->FindByName("ROOT"), spLeaf);
    // The whole name has to match; a leading part of it is not enough.
    EXPECT_EQ(spLeaf->FindByName("Roo"), nullptr);
    EXPECT_EQ(spLeaf->FindByName(nullptr), nullptr);
}

TEST(NiAVObjectTest, FindPropertyGivesTheFirstOfItsTypeAndDetachingGivesItBack) {
    NiPointer<TestLeaf> spLeaf = new TestLeaf();
    NiPointer<TestProperty> spFirst = new TestProperty(8, 1);
    NiPointer<TestProperty> spSecond = new TestProperty(8, 2);
    spLeaf->AttachProperty(new TestProperty(3));
    spLeaf->AttachProperty(spFirst);
    spLeaf->AttachProperty(spSecond);
    // Two properties share type 8, and the one attached first wins. Once it is detached the second
    // one is found.
    EXPECT_EQ(spLeaf->FindProperty(8), spFirst);
    EXPECT_EQ(spLeaf->FindProperty(11), nullptr);
    EXPECT_EQ(spLeaf->DetachProperty(spFirst), spFirst);
    EXPECT_EQ(spLeaf->FindProperty(8), spSecond);
    // Detaching a property that is no longer in the list gives null, so a second call does no harm
    // to the counts.
    EXPECT_EQ(spLeaf->DetachProperty(spFirst), nullptr);
    spLeaf->DetachAllProperties();
    // A count of 1 is the local smart pointer alone: neither the list nor the detach call has kept
    // a reference.
    EXPECT_EQ(spFirst->GetReferenceCount(), 1u);
    EXPECT_EQ(spSecond->GetReferenceCount(), 1u);
}

TEST(NiAVObjectTest, WorldTransformChangesReachTheCollisionRecord) {
    NiPointer<TestLeaf> spLeaf = new TestLeaf();
    auto* pkCollision = new TestCollision(spLeaf);
    spLeaf->PropagateUpdate(0.0f, false);
    spLeaf->ComputeWorldTransform();
    // One refresh comes from the full update and one from computing the world transform directly,
    // so both ways reach the record.
    EXPECT_EQ(pkCollision->m_uiRefreshCount, 2u);
}

// --- Collision object base -------------------------------------------------------------------

TEST(NiCollisionObjectTest, ARecordMadeOverASceneObjectBecomesItsCollisionObject) {
    NiPointer<TestLeaf> spLeaf = new TestLeaf();
    auto* pkCollision = new TestCollision(spLeaf);
    EXPECT_EQ(spLeaf->GetCollisionObject(), pkCollision);
    EXPECT_EQ(pkCollision->GetSceneObject(), spLeaf);
    // The leaf holds the one reference to the record, so the raw pointer is valid for as long as
    // the leaf keeps it.
    EXPECT_EQ(pkCollision->GetReferenceCount(), 1u);

    // Setting the same owner again must not drop that one reference on the way, as this would
    // destroy the record in the middle of the call.
    pkCollision->SetSceneObject(spLeaf);
    EXPECT_EQ(spLeaf->GetCollisionObject(), pkCollision);
    EXPECT_EQ(pkCollision->GetReferenceCount(), 1u);

    NiPointer<TestCollision> spHeld = pkCollision;
    pkCollision->SetSceneObject(nullptr);
    EXPECT_EQ(pkCollision->GetSceneObject(), nullptr);
    // Clearing the owner works on the record's side alone; the leaf goes on holding the record.
    EXPECT_EQ(spLeaf->GetCollisionObject(), pkCollision);
}

TEST(NiCollisionObjectTest, SettingARecordOnAnObjectLinksBothWays) {
    NiPointer<TestLeaf> spLeaf = new TestLeaf();
    NiPointer<TestCollision> spCollision = new TestCollision();
    spLeaf->SetCollisionObject(spCollision);
    EXPECT_EQ(spCollision->GetSceneObject(), spLeaf);

    NiPointer<TestLeaf> spOther = new TestLeaf();
    // The link can be made from the record's side too, and the new owner then takes the record as
    // its collision object.
    spCollision->SetSceneObject(spOther);
    EXPECT_EQ(spOther->GetCollisionObject(), spCollision);
}

TEST(NiCollisionObjectTest, ARecordOutlivingItsOwnerNoLongerPointsAtIt) {
    NiPointer<TestCollision> spCollision = new TestCollision();
    NiPointer<TestLeaf> spLeaf = new TestLeaf();
    spLeaf->SetCollisionObject(spCollision);
    NiPointer<TestCollision> spReplacement = new TestCollision();
    spLeaf->SetCollisionObject(spReplacement);
    // Replacing a record clears its pointer to the owner. The record lives on through the smart
    // pointer here and would otherwise point at an object that no longer knows it.
    EXPECT_EQ(spCollision->GetSceneObject(), nullptr);

    // Destroying the owner has to clear the pointer as well, since the replacement outlives it.
    spLeaf = nullptr;
    EXPECT_EQ(spReplacement->GetSceneObject(), nullptr);
}

TEST(NiCollisionObjectTest, RecordsCompareByWhetherTheyHaveAnOwnerNotByWhichOne) {
    NiPointer<TestLeaf> spFirst = new TestLeaf();
    NiPointer<TestLeaf> spSecond = new TestLeaf();
    spSecond->SetName("other");
    NiPointer<TestCollision> spA = new TestCollision(spFirst);
    NiPointer<TestCollision> spB = new TestCollision(spSecond);
    NiPointer<TestCollision> spLoose = new TestCollision();
    // The owners are two objects with different names, yet the records are equal because both have
    // one. An owned and a loose record differ, whichever side asks.
    EXPECT_TRUE(spA->EqualsObject(spB));
    EXPECT_FALSE(spA->EqualsObject(spLoose));
    EXPECT_FALSE(spLoose->EqualsObject(spA));
}

TEST(NiCollisionObjectTest, RegisteringARecordASecondTimeAnswersThatItWasThereBefore) {
    for (const bool bOwned : {true, false}) {
        // Registration is remembered by the stream, so each pass needs a new one for its first
        // call to count as the first.
        NiObjectStream kStream;
        NiPointer<TestLeaf> spLeaf = new TestLeaf();
        NiPointer<TestCollision> spCollision = bOwned ? new TestCollision(spLeaf) : new TestCollision();
        EXPECT_TRUE(spCollision->RegisterForSave(kStream)) << bOwned;
        EXPECT_FALSE(spCollision->RegisterForSave(kStream)) << bOwned;
    }
}

}  // namespace
