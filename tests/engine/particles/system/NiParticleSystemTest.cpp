/*
 * Checks how a particle system keeps its modifiers, steps its data and survives saving, cloning
 * and comparing. Modifiers live in a list sorted by order and in a map by name; StepParticles
 * makes waiting particles live and then advances the active modifiers in list order, restarting
 * first if time runs backwards or a reset was requested. Call logs from RecordingModifier make
 * that order visible. Later tests place the system under a parent, patch saved bytes to give wrong
 * links, and compare scenes whose modifiers point back at their own parent node.
 */
#include "engine/particles/system/NiParticleSystem.h"
#include "engine/particles/system/NiMeshParticleSystem.h"

#include "engine/core/geometry/NiPSysData.h"
#include "engine/core/math/NiMath.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/scene/NiNode.h"
#include "engine/core/stream/NiObjectStream.h"
#include "engine/particles/colliders/NiPSysColliderManager.h"
#include "engine/particles/colliders/NiPSysPlanarCollider.h"
#include "engine/particles/controllers/NiPSysModifierCtlr.h"
#include "engine/particles/fields/NiPSysVortexFieldModifier.h"
#include "engine/particles/modifiers/NiPSysBombModifier.h"
#include "engine/particles/modifiers/NiPSysGravityModifier.h"

#include "tests/engine/particles/ParticleTestObjects.h"
#include "tests/support/engine/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using particle_test::CallLog;
using particle_test::MakeSystem;
using particle_test::RecordingModifier;
using NiParticleSystemTest = particle_test::ParticleTest;

std::vector<std::string> ListedNames(const NiParticleSystem& kSystem) {
    std::vector<std::string> kNames;
    // GetNext() returns the modifier at the position and moves the position on, so it is called
    // once per turn. A nameless modifier becomes an empty string here.
    for (auto kPos = kSystem.GetModifiers().GetHeadPos(); kPos;) {
        kNames.emplace_back(NiTextOrEmpty(kSystem.GetModifiers().GetNext(kPos)->GetName()));
    }
    return kNames;
}

TEST_F(NiParticleSystemTest, KeepsModifiersInOrderWithEqualOrdersInInsertionOrder) {
    NiPointer<NiParticleSystem> spSystem = MakeSystem(4);
    spSystem->AddModifier(new RecordingModifier("A", 5));
    spSystem->AddModifier(new RecordingModifier("B", 5));
    spSystem->AddModifier(new RecordingModifier("C", 2));
    spSystem->AddModifier(new RecordingModifier("D", 9));
    spSystem->AddModifier(new RecordingModifier("E", 5));
    spSystem->AddModifier(nullptr);
    // C has order 2, then A, B and E share 5 in the order of their insertion, and D has 9. The
    // null modifier has left no entry. Equal orders must not be swapped, since modifiers advance
    // in this order.
    EXPECT_EQ(ListedNames(*spSystem), (std::vector<std::string>{"C", "A", "B", "E", "D"}));
    for (auto kPos = spSystem->GetModifiers().GetHeadPos(); kPos;) {
        EXPECT_EQ(spSystem->GetModifiers().GetNext(kPos)->GetSystem(), spSystem);
    }
}

TEST_F(NiParticleSystemTest, ASecondModifierOfANameTakesTheMapEntryAndANamelessOneIsOnlyListed) {
    NiPointer<NiParticleSystem> spSystem = MakeSystem(4);
    NiPointer<RecordingModifier> spFirst = new RecordingModifier("Grow", 1);
    NiPointer<RecordingModifier> spSecond = new RecordingModifier("Grow", 3);
    NiPointer<RecordingModifier> spNameless = new RecordingModifier(nullptr, 2);
    spSystem->AddModifier(spFirst);
    spSystem->AddModifier(spSecond);
    spSystem->AddModifier(spNameless);
    EXPECT_EQ(spSystem->GetModifierCount(), 3u);
    EXPECT_EQ(spSystem->GetModifierByName("Grow"), spSecond);
    EXPECT_EQ(spSystem->GetModifierByName(nullptr), nullptr);
    // Neither a null nor an empty name finds the nameless modifier. It can be reached through the
    // list, and it still gets its system pointer.
    EXPECT_EQ(spSystem->GetModifierByName(""), nullptr);
    EXPECT_EQ(spNameless->GetSystem(), spSystem);
}

TEST_F(NiParticleSystemTest, AStepAtAnEarlierTimeRestartsBeforeAnyModifierAdvances) {
    CallLog kLog;
    NiPointer<NiParticleSystem> spSystem = MakeSystem(4);
    spSystem->AddModifier(new RecordingModifier("A", 1, &kLog));
    spSystem->AddModifier(new RecordingModifier("B", 2, &kLog));
    NiPSysData* pkData = spSystem->GetPSysData();
    EXPECT_EQ(spSystem->GetLastUpdateTime(), NiParticleSystem::UNSET_TIME);

    spSystem->StepParticles(1.0f);
    // Added particles do not count as live until a step takes them in, so this pair shows up as
    // live=2 in the step at time 2.
    pkData->AddParticle();
    pkData->AddParticle();
    spSystem->StepParticles(2.0f);
    EXPECT_EQ(spSystem->GetLastUpdateTime(), 2.0f);
    // 0.5 is earlier than the last step at 2, so the system restarts. That clears the last update
    // time, and the step then reports 0.5 for both times, just as a first step does.
    spSystem->StepParticles(0.5f);
    EXPECT_EQ(spSystem->GetLastUpdateTime(), 0.5f);
    EXPECT_EQ(kLog, (CallLog{
                        // The first step: the last update time is the step's own.
                        "Advance A t=1 last=1 live=0",
                        "Advance B t=1 last=1 live=0",
                        // The batch joined at the start of the step; the previous time.
                        "Advance A t=2 last=1 live=2",
                        "Advance B t=2 last=1 live=2",
                        // Time went back: emptied first, then advanced from the new time.
                        "Reset A",
                        "Reset B",
                        "Advance A t=0.5 last=0.5 live=0",
                        "Advance B t=0.5 last=0.5 live=0",
                    }));
}

TEST_F(NiParticleSystemTest, ARequestedResetEmptiesTheBatchAndIsClearedByTheStep) {
    CallLog kLog;
    NiPointer<NiParticleSystem> spSystem = MakeSystem(4);
    spSystem->AddModifier(new RecordingModifier("A", 1, &kLog));
    spSystem->StepParticles(1.0f);
    // This particle is still waiting for its batch when the reset comes. The restart throws it
    // away before the batch can join, hence live=0 and an added count of 0.
    spSystem->GetPSysData()->AddParticle();
    spSystem->SetResetRequested(true);
    spSystem->StepParticles(2.0f);
    EXPECT_FALSE(spSystem->GetResetRequested());
    EXPECT_EQ(spSystem->GetPSysData()->GetAddedParticleCount(), 0);
    // Time went forward from 1 to 2, but last=2 shows that the reset wiped the previous time.
    EXPECT_EQ(kLog.back(), "Advance A t=2 last=2 live=0");
    EXPECT_EQ(kLog[kLog.size() - 2], "Reset A");
}

TEST_F(NiParticleSystemTest, AStepMarksTheDataChangedAndSkipsInactiveModifiers) {
    CallLog kLog;
    NiPointer<NiParticleSystem> spSystem = MakeSystem(4);
    NiPointer<RecordingModifier> spOff = new RecordingModifier("Off", 1, &kLog);
    spSystem->AddModifier(spOff);
    spSystem->AddModifier(new RecordingModifier("On", 2, &kLog));
    spOff->SetActive(false);
    kLog.clear();
    NiPSysData* pkData = spSystem->GetPSysData();
    pkData->ClearDirty();
    spSystem->StepParticles(1.0f);
    // The step itself raises the low three dirty bits, which ClearDirty() had just taken down.
    EXPECT_EQ(pkData->GetDirtyFlags() & 0x7, 0x7);
    EXPECT_EQ(pkData->GetConsistency(), NiGeometryData::VOLATILE);
    // A new particle reaches every modifier, active or not.
    spSystem->InitializeNewParticle(3);
    EXPECT_EQ(kLog, (CallLog{"Advance On t=1 last=1 live=0", "Prepare Off 3", "Prepare On 3"}));
}

TEST_F(NiParticleSystemTest, RestartTellsTheModifierControllersOfItsChain) {
    // A modifier controller reduced to a counter. The overrides with empty or null bodies just
    // make the class complete, and AcceptsTarget agrees to whatever it is given so that the
    // counter can be attached to a bare system.
    struct ResetCounter : NiPSysModifierCtlr {
        bool AcceptsTarget(NiObjectNET*) const override { return true; }
        void OnSystemReset() override { ++m_iResets; }
        void AdvanceTo(float) override {}
        NiInterpolator* MakePoseInterpolator(std::uint16_t) override { return nullptr; }
        void SyncPoseInterpolator(NiInterpolator*, std::uint16_t) override {}
        NiBlendInterpolator* MakeBlendInterpolator(std::uint16_t, bool, bool, float, std::uint8_t) override {
            return nullptr;
        }
        bool AcceptsInterpolator(const NiInterpolator*, std::uint16_t) const override { return true; }
        int m_iResets = 0;
    };
    CallLog kLog;
    NiPointer<NiParticleSystem> spSystem = MakeSystem(4);
    NiPointer<ResetCounter> spCounter = new ResetCounter();
    spCounter->AttachTo(spSystem);
    (new particle_test::LoggingController("other", &kLog))->AttachTo(spSystem);
    spSystem->GetPSysData()->SetActiveVertexCount(3);
    spSystem->Restart();
    EXPECT_EQ(spCounter->m_iResets, 1);
    EXPECT_EQ(spSystem->GetPSysData()->GetActiveVertexCount(), 0);
    EXPECT_EQ(spSystem->GetLastUpdateTime(), NiParticleSystem::UNSET_TIME);
}

TEST_F(NiParticleSystemTest, StepsWithoutDataDoNothing) {
    CallLog kLog;
    NiPointer<NiParticleSystem> spSystem = new NiParticleSystem();
    spSystem->AddModifier(new RecordingModifier("A", 1, &kLog));
    // Without data the step returns before it advances a modifier or records the time. Restart
    // still tells the modifiers, so the log holds the reset and nothing else.
    spSystem->StepParticles(1.0f);
    spSystem->Restart();
    EXPECT_EQ(kLog, (CallLog{"Reset A"}));
    EXPECT_EQ(spSystem->GetLastUpdateTime(), NiParticleSystem::UNSET_TIME);
}

TEST_F(NiParticleSystemTest, AWorldSpaceSystemKeepsOnlyItsScaleAndScalesTheDataBound) {
    for (bool bWorldSpace : {true, false}) {
        SCOPED_TRACE(bWorldSpace);
        NiPointer<NiNode> spParent = new NiNode();
        NiMat33 kTurn;
        kTurn.MakeRotation(1.0f, 0.0f, 0.0f, 1.0f);
        spParent->SetRotate(kTurn);
        spParent->SetTranslate(NiVec3(10, 20, 30));
        spParent->SetScale(2.0f);
        NiPointer<NiParticleSystem> spSystem = MakeSystem(4);
        spSystem->SetWorldSpace(bWorldSpace);
        spSystem->SetTranslate(NiVec3(1, 0, 0));
        // In world space the parent's scale of 2 is the one part that stays: centre (1, 2, 3)
        // becomes (2, 4, 6) and radius 4 becomes 8. Rotation and translation are replaced by
        // identity and zero, since the particles' positions are world positions already.
        spSystem->GetPSysData()->SetBound(NiSphereBound(NiVec3(1, 2, 3), 4.0f));
        spParent->AddChild(spSystem);
        spParent->RefreshWorld(0.0f, false);

        const NiXform& kWorld = spSystem->GetWorldTransform();
        EXPECT_EQ(kWorld.m_fScale, 2.0f);
        if (bWorldSpace) {
            EXPECT_EQ(kWorld.m_kRotate, NiMat33::IDENTITY);
            EXPECT_EQ(kWorld.m_kTranslate, NiVec3::ZERO);
            EXPECT_EQ(spSystem->GetWorldBound().m_kCenter, NiVec3(2, 4, 6));
            EXPECT_EQ(spSystem->GetWorldBound().m_fRadius, 8.0f);
        } else {
            // In local space the parent's turn and position apply as usual, so the radius is 8
            // again but the centre ends up elsewhere.
            EXPECT_EQ(kWorld.m_kRotate, kTurn);
            EXPECT_NE(kWorld.m_kTranslate, NiVec3::ZERO);
            EXPECT_EQ(spSystem->GetWorldBound().m_fRadius, 8.0f);
            EXPECT_NE(spSystem->GetWorldBound().m_kCenter, NiVec3(2, 4, 6));
        }
    }
}

TEST_F(NiParticleSystemTest, AlwaysNeedsTheSelectiveUpdateAndIsNeverRigid) {
    NiPointer<NiParticleSystem> spSystem = MakeSystem(4);
    // 0x0011 mixes a bit to keep with one to clear. Afterwards the flags are 0x000F: 0x0001 has
    // survived, 0x0010 is gone, and 0x0002, 0x0004 and 0x0008 have been set.
    spSystem->SetFlags(0x0011);
    bool bSelective = false;
    bool bRigid = true;
    spSystem->ComputeUpdateFlags(bSelective, false, bRigid);
    EXPECT_TRUE(bSelective);
    EXPECT_FALSE(bRigid);
    EXPECT_EQ(spSystem->GetFlags(), 0x0001 | 0x0002 | 0x0004 | 0x0008);
}

TEST_F(NiParticleSystemTest, ControllersOfAnUpdateSeeThisFramesPlacement) {
    struct PlacementProbe : NiTimeController {
        // The cast holds because the probe is attached to a system, which is a NiAVObject. The
        // translation is read at the moment of the call, so a controller run before the transform
        // would record the previous placement.
        void AdvanceTo(float) override {
            m_kSeen.push_back(static_cast<NiAVObject*>(m_pTarget)->GetWorldTranslate());
        }
        bool HasValidTarget() const override { return true; }
        std::vector<NiVec3> m_kSeen;
    };
    NiPointer<NiNode> spParent = new NiNode();
    NiPointer<NiParticleSystem> spSystem = MakeSystem(4);
    // A world-space system has a world translation of zero, which would hide the movement the
    // probe looks for.
    spSystem->SetWorldSpace(false);
    spParent->AddChild(spSystem);
    NiPointer<PlacementProbe> spProbe = new PlacementProbe();
    spProbe->AttachTo(spSystem);
    spParent->RefreshWorld(0.0f, false);

    spSystem->SetTranslate(NiVec3(5, 0, 0));
    // The first placement goes through PropagateUpdate, the second through ComputeUpdateFlags and
    // RunSelectiveUpdate. Both paths have to refresh the transform before the controllers, or the
    // probe would see 0 and 5 instead of 5 and 7. The RefreshWorld call above adds no entry, as it
    // runs no controllers.
    spSystem->PropagateUpdate(1.0f, true);
    spSystem->SetTranslate(NiVec3(7, 0, 0));
    bool bSelective = false;
    bool bRigid = false;
    spSystem->ComputeUpdateFlags(bSelective, false, bRigid);
    spSystem->RunSelectiveUpdate(2.0f);
    EXPECT_EQ(spProbe->m_kSeen, (std::vector<NiVec3>{NiVec3(5, 0, 0), NiVec3(7, 0, 0)}));
}

TEST_F(NiParticleSystemTest, WritesItsModifiersAndReadsThemBackInOrderAndByName) {
    NiPointer<NiParticleSystem> spSystem = MakeSystem(4);
    spSystem->SetWorldSpace(false);
    // Late and Also share order 7, so their insertion order has to survive the file, while Early
    // moves to the front.
    spSystem->AddModifier(new RecordingModifier("Late", 7));
    spSystem->AddModifier(new RecordingModifier("Early", 1));
    spSystem->AddModifier(new RecordingModifier("Also", 7));
    NiPointer<NiParticleSystem> spCopy = test_support::RoundTrip(spSystem);
    ASSERT_NE(spCopy, nullptr);
    EXPECT_FALSE(spCopy->GetWorldSpace());
    EXPECT_EQ(ListedNames(*spCopy), (std::vector<std::string>{"Early", "Late", "Also"}));
    ASSERT_NE(spCopy->GetModifierByName("Also"), nullptr);
    // The owner pointer is set again on loading: the modifier belongs to the copy, not to the
    // system that was saved.
    EXPECT_EQ(spCopy->GetModifierByName("Also")->GetSystem(), spCopy);
    EXPECT_TRUE(spCopy->EqualsObject(spSystem));
    EXPECT_TRUE(spSystem->EqualsObject(spCopy));
}

TEST_F(NiParticleSystemTest, ALoadFailsWhenTheDataIsNotParticleSystemData) {
    NiPointer<NiParticleSystem> spSystem = new NiParticleSystem();
    // NiParticlesData is accepted as model data in memory, but a particle system needs NiPSysData.
    // Saving lets it pass, and the load refuses it as damaged.
    spSystem->SetModelData(new NiParticlesData(2, new NiVec3[2], nullptr, nullptr, nullptr, 0, 0, new float[2]{1, 1},
                                               new float[2]{1, 1}, nullptr, nullptr, nullptr));
    const std::string kBytes = test_support::SaveToBytes(spSystem);
    EXPECT_FALSE(Load(kBytes));
    EXPECT_EQ(m_kStream.GetErrorCode(), NI_STREAM_DAMAGED);
}

// A system made without data (which steps as nothing) saves a file that loads back as
// such a system.
TEST_F(NiParticleSystemTest, ASystemWithoutDataLoadsBackWithoutData) {
    // Both classes check the type of their data on loading, so both must tell a missing data link,
    // which is allowed, from one to the wrong type.
    const NiPointer<NiParticleSystem> kSystems[] = {new NiParticleSystem(), new NiMeshParticleSystem()};
    for (const NiPointer<NiParticleSystem>& spSystem : kSystems) {
        SCOPED_TRACE(spSystem->GetTypeObject()->GetName());
        spSystem->AddModifier(new RecordingModifier("Grow", 1));
        auto* pkLoaded = LoadTop<NiParticleSystem>(test_support::SaveToBytes(spSystem));
        ASSERT_NE(pkLoaded, nullptr) << m_kStream.GetErrorText();
        EXPECT_EQ(pkLoaded->GetTypeObject(), spSystem->GetTypeObject());
        EXPECT_EQ(pkLoaded->GetModelData(), nullptr);
        EXPECT_EQ(ListedNames(*pkLoaded), (std::vector<std::string>{"Grow"}));
        EXPECT_TRUE(pkLoaded->EqualsObject(spSystem));
        m_kStream.ClearTopLevelObjects();
    }
}

TEST_F(NiParticleSystemTest, ALoadFailsWhenAModifierLinkIsNotAModifier) {
    NiPointer<NiParticleSystem> spSystem = MakeSystem(2);
    NiPointer<NiPSysModifier> spModifier = new RecordingModifier("Grow", 1);
    spSystem->AddModifier(spModifier);
    // Saved as objects 0 (data), 1 (modifier) and 2 (system): the system is the last object,
    // so its one modifier link is the u32 just before the three-entry top-level list.
    const std::string kSaved = test_support::SaveToBytes({spSystem->GetModelData(), spModifier, spSystem});
    ASSERT_FALSE(kSaved.empty());
    // The list at the end is a count and three indices, 16 bytes, and the link takes the 4 bytes
    // before it, so it starts 20 bytes from the end.
    const std::size_t uiLinkOffset = kSaved.size() - 4 * sizeof(std::uint32_t) - sizeof(std::uint32_t);
    std::uint32_t uiSavedLink = 0;
    std::memcpy(&uiSavedLink, kSaved.data() + uiLinkOffset, sizeof(uiSavedLink));
    // Makes sure that the offset really hits the link. If the layout changes, the test stops here
    // instead of patching some other field.
    ASSERT_EQ(uiSavedLink, 1u);

    struct Case {
        std::uint32_t uiLink;
        bool bLoads;
    };
    // Link 1 leaves the file as saved and has to load. 0 points at the particle data and 2 at the
    // system itself: both are valid object numbers, but of the wrong type.
    for (const Case& kCase : {Case{1, true}, Case{0, false}, Case{2, false}}) {
        SCOPED_TRACE(kCase.uiLink);
        std::string kBytes = kSaved;
        std::memcpy(kBytes.data() + uiLinkOffset, &kCase.uiLink, sizeof(kCase.uiLink));
        EXPECT_EQ(Load(kBytes), kCase.bLoads);
        if (kCase.bLoads) {
            auto* pkLoaded = Top<NiParticleSystem>(2);
            ASSERT_NE(pkLoaded, nullptr);
            EXPECT_EQ(pkLoaded->GetModifierCount(), 1u);
        } else {
            EXPECT_EQ(m_kStream.GetErrorCode(), NI_STREAM_DAMAGED);
        }
        m_kStream.ClearTopLevelObjects();
    }
}

TEST_F(NiParticleSystemTest, ACloneGetsItsOwnDataAndModifiersWithTheNameMapRebuilt) {
    NiPointer<NiParticleSystem> spSystem = MakeSystem(4);
    spSystem->AddModifier(new RecordingModifier("A", 1));
    spSystem->AddModifier(new RecordingModifier("B", 2));
    spSystem->StepParticles(3.0f);
    // The last update time of 3 is copied, but a pending reset is not: the clone starts with the
    // request cleared.
    spSystem->SetResetRequested(true);
    NiPointer<NiParticleSystem> spClone = static_cast<NiParticleSystem*>(spSystem->Duplicate());
    ASSERT_NE(spClone->GetPSysData(), nullptr);
    EXPECT_NE(spClone->GetPSysData(), spSystem->GetPSysData());
    EXPECT_EQ(spClone->GetLastUpdateTime(), 3.0f);
    EXPECT_FALSE(spClone->GetResetRequested());
    EXPECT_EQ(ListedNames(*spClone), (std::vector<std::string>{"A", "B"}));
    // Found through the clone's own map, the modifier must be a separate object that points at the
    // clone, while the source's modifier still points at the source.
    NiPSysModifier* pkCloneA = spClone->GetModifierByName("A");
    ASSERT_NE(pkCloneA, nullptr);
    EXPECT_NE(pkCloneA, spSystem->GetModifierByName("A"));
    EXPECT_EQ(pkCloneA->GetSystem(), spClone);
    EXPECT_EQ(spSystem->GetModifierByName("A")->GetSystem(), spSystem);
    EXPECT_TRUE(spClone->EqualsObject(spSystem));

    // A nameless modifier equals nothing, so neither do the systems holding it.
    spSystem->AddModifier(new RecordingModifier(nullptr, 3));
    NiPointer<NiObject> spSecond = spSystem->Duplicate();
    EXPECT_FALSE(spSecond->EqualsObject(spSystem));
}

// Modifiers that point at a scene object, made pointing at pkObject with one value set.
using PointingModifierMaker = NiPSysModifier* (*)(NiAVObject* pkObject, float fValue);

// A maker returns a new modifier that belongs to no system yet; the caller passes it to
// AddModifier. The lambdas capture nothing, which lets them convert to the plain function pointer
// type.
const PointingModifierMaker kPointingModifiers[] = {
    [](NiAVObject* pkObject, float fValue) -> NiPSysModifier* {
        auto* pkGravity = new NiPSysGravityModifier("Gravity", 2);
        pkGravity->SetGravityObject(pkObject);
        pkGravity->SetStrength(fValue);
        return pkGravity;
    },
    [](NiAVObject* pkObject, float fValue) -> NiPSysModifier* {
        auto* pkBomb = new NiPSysBombModifier("Bomb", 3);
        pkBomb->SetBombObject(pkObject);
        pkBomb->SetDeltaV(fValue);
        return pkBomb;
    },
    [](NiAVObject* pkObject, float fValue) -> NiPSysModifier* {
        auto* pkVortex = new NiPSysVortexFieldModifier("Vortex", 4);
        pkVortex->SetFieldObj(pkObject);
        pkVortex->SetMagnitude(fValue);
        return pkVortex;
    },
    [](NiAVObject* pkObject, float fValue) -> NiPSysModifier* {
        // Here the object hangs off a collider and not off the modifier itself, so the comparison
        // reaches it one step later: manager, collider, object. SetManager and SetColliders tie
        // the two together in both directions.
        auto* pkManager = new NiPSysColliderManager("Colliders", 5);
        auto* pkPlane = new NiPSysPlanarCollider();
        pkPlane->SetColliderObj(pkObject);
        pkPlane->SetBounce(fValue);
        pkPlane->SetManager(pkManager);
        pkManager->SetColliders(pkPlane);
        return pkManager;
    },
};

TEST_F(NiParticleSystemTest, ComparingASceneWhoseModifierPointsAtTheSystemsParentEnds) {
    // Gravity towards the node that holds the system: comparing the node compares the
    // system, its modifier and the modifier's object, which is the node again.
    const auto Scene = [](PointingModifierMaker pfnMake, float fValue) {
        NiPointer<NiNode> spParent = new NiNode();
        NiPointer<NiParticleSystem> spSystem = MakeSystem(4);
        spSystem->AddModifier(pfnMake(spParent, fValue));
        spParent->AddChild(spSystem);
        return spParent;
    };
    for (std::size_t i = 0; i < std::size(kPointingModifiers); ++i) {
        SCOPED_TRACE(i);
        NiPointer<NiNode> spScene = Scene(kPointingModifiers[i], 1.0f);
        // Two scenes built alike are equal, so the comparison has to stop when it meets the node
        // again. A value of 2 against 1 must still be found: stopping may not mean skipping the
        // modifier's fields.
        EXPECT_TRUE(spScene->EqualsObject(Scene(kPointingModifiers[i], 1.0f)));
        EXPECT_FALSE(spScene->EqualsObject(Scene(kPointingModifiers[i], 2.0f)));
        NiPointer<NiObject> spClone = spScene->Duplicate();
        EXPECT_TRUE(spClone->EqualsObject(spScene));
    }
}

TEST_F(NiParticleSystemTest, ASceneWithGravityTowardsItsOwnNodeDiffersFromOnePullingTowardsAnotherSystem) {
    // The first scene pulls towards the node holding its system; the second towards an
    // outside node whose system is in local space. Only comparing the first system with
    // that outside one tells them apart.
    const auto Holding = [](NiParticleSystem* pkSystem) {
        NiPointer<NiNode> spNode = new NiNode();
        spNode->AddChild(pkSystem);
        return spNode;
    };
    NiPointer<NiParticleSystem> spOwn = MakeSystem(4);
    NiPointer<NiNode> spOwnScene = Holding(spOwn);
    spOwn->AddModifier(kPointingModifiers[0](spOwnScene, 1.0f));

    NiPointer<NiParticleSystem> spLocal = MakeSystem(4);
    spLocal->SetWorldSpace(false);
    NiPointer<NiNode> spOutside = Holding(spLocal);
    NiPointer<NiParticleSystem> spPulled = MakeSystem(4);
    NiPointer<NiNode> spPulledScene = Holding(spPulled);
    spPulled->AddModifier(kPointingModifiers[0](spOutside, 1.0f));

    // Comparing the scenes leads to their gravity objects, spOwnScene and spOutside. spOwnScene is
    // already under comparison by then, but with spPulledScene, so that cannot count as an answer
    // for the new pair. Going on to spOwn and spLocal finds world space against local space. Both
    // directions are checked, since the repeated node is on the left in one and on the right in
    // the other.
    EXPECT_FALSE(spOwnScene->EqualsObject(spPulledScene));
    EXPECT_FALSE(spPulledScene->EqualsObject(spOwnScene));
}

TEST_F(NiParticleSystemTest, DescribesWorldSpaceThenEachModifier) {
    NiPointer<NiParticleSystem> spSystem = MakeSystem(4);
    spSystem->AddModifier(new RecordingModifier("A", 1));
    NiDescription kLines;
    spSystem->DescribeFields(kLines);
    std::vector<std::string> kTexts;
    // The lines are copied into strings before NiFreeDescription releases them; the checks below
    // work on the copies.
    for (std::uint32_t i = 0; i < kLines.GetSize(); ++i) kTexts.emplace_back(kLines.GetAt(i));
    NiFreeDescription(kLines);
    const auto kHeader = std::find(kTexts.begin(), kTexts.end(), "--- NiParticleSystem ---");
    ASSERT_NE(kHeader, kTexts.end());
    // kHeader stands on the header line, so index 1 is the line after it. MakeSystem leaves world
    // space on.
    EXPECT_EQ(kHeader[1], "World Space = true");
    // The modifier's own lines follow, its object part first.
    EXPECT_EQ(std::vector<std::string>(kTexts.end() - 4, kTexts.end()),
              (std::vector<std::string>{"--- NiPSysModifier ---", "Name = A", "Order = 1", "Active = true"}));
}

}  // namespace
