/*
 * Checks model instances, the copies of a cached model's scene that can be placed, animated,
 * visited and altered. An instance whose model is still waiting has no scene copy yet, so body
 * animations and geometry visits asked of it go into queues in the manager. LoadWaiting plays the
 * loading step: it loads the model, then runs the queued animations and then the visits. The
 * fixture lists instances and animation handles and releases them in TearDown. The visit callback
 * is a plain function, so it records into a global that SetUp clears.
 */
#include "tests/shell/assets/AssetFixture.h"

#include "core/values/BrVariant.h"
#include "engine/animation/sequences/NiControllerManager.h"
#include "engine/core/geometry/NiPSysData.h"
#include "engine/core/geometry/NiParticles.h"
#include "engine/core/geometry/NiParticlesData.h"
#include "engine/core/geometry/NiTriShape.h"
#include "engine/core/geometry/NiTriShapeData.h"
#include "engine/core/properties/NiTexturingProperty.h"
#include "engine/core/scene/NiNode.h"
#include "shell/assets/BrAnimation.h"
#include "shell/assets/BrAnimationResource.h"
#include "shell/assets/BrModelInstance.h"
#include "shell/assets/BrModelNiNode.h"
#include "shell/assets/BrModelResource.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

using asset_test::AssetFixture;

// What the visit callback saw: the geometry's name and the value as a float.
std::vector<std::pair<std::string, float>> g_kVisits;

void RecordVisit(NiGeometry* pkGeometry, const BrVariant& kValue) {
    float fValue = 0.0f;
    kValue.ToFloat(fValue);
    // A geometry may have no name, and a std::string must not be built from null, so an empty one
    // is recorded.
    g_kVisits.emplace_back(pkGeometry->GetName() ? pkGeometry->GetName() : "", fValue);
}

// It does nothing; what matters is that it is a different function from RecordVisit, because
// queued visits are told apart by instance and callback.
void OtherVisit(NiGeometry*, const BrVariant&) {}

// Builds one triangle in the z = 0 plane with normals along +z, one set of texture coordinates and
// no colours. The arrays are allocated and not local, because the data object goes on using them
// after this returns.
NiPointer<NiTriShapeData> Triangle() {
    auto* pkPositions = new NiVec3[3]{NiVec3(0, 0, 0), NiVec3(1, 0, 0), NiVec3(0, 1, 0)};
    auto* pkNormals = new NiVec3[3]{NiVec3(0, 0, 1), NiVec3(0, 0, 1), NiVec3(0, 0, 1)};
    auto* pkUVs = new NiVec2[3]{NiVec2(0, 0), NiVec2(1, 0), NiVec2(0, 1)};
    auto* pusTriangles = new std::uint16_t[3]{0, 1, 2};
    return new NiTriShapeData(3, pkPositions, pkNormals, nullptr, pkUVs, 1, 0, 1, pusTriangles);
}

class ModelInstanceTest : public AssetFixture {
protected:
    void SetUp() override {
        AssetFixture::SetUp();
        g_kVisits.clear();
    }
    void TearDown() override {
        // Instances go first, since one may still be playing or waiting for an animation in the
        // second list, and both lists go before the base fixture takes down the manager.
        for (BrModelInstance* pkInstance : m_kInstances) m_pkManager->ReleaseModel(pkInstance);
        for (BrAnimation* pkAnimation : m_kAnimations) m_pkManager->ReleaseAnimation(pkAnimation);
        AssetFixture::TearDown();
    }

    // A door: a handle node, a panel whose dark map can scroll, and a particle system
    // that also carries a dark map.
    void WriteDoor(const char* pcName = "Door") {
        NiPointer<NiNode> spRoot = new NiNode();
        spRoot->SetName("DoorRoot");
        NiPointer<NiNode> spHandle = new NiNode();
        spHandle->SetName("Handle");
        // The tests read this offset back: x is 1 at rest, and the whole vector enters the world
        // position worked out further down.
        spHandle->SetTranslate(NiVec3(1.0f, 2.0f, 3.0f));
        spRoot->AddChild(spHandle);
        NiPointer<NiTriShape> spPanel = new NiTriShape(Triangle());
        spPanel->SetName("Panel");
        spPanel->AttachProperty(DarkMapped());
        spHandle->AddChild(spPanel);
        NiPointer<NiParticles> spSparks = new NiParticles(new NiParticlesData());
        spSparks->SetName("Sparks");
        // The sparks get the same kind of dark map as the panel, so when a visit passes them over,
        // the reason is the type of geometry and not a lack of maps.
        spSparks->AttachProperty(DarkMapped());
        spRoot->AddChild(spSparks);
        WriteModel(std::string("Gamedata/Models/") + pcName + ".nif", spRoot);
    }
    // The map has no texture; it is there to give the scroll something to move.
    static NiTexturingProperty* DarkMapped() {
        auto* pkTexturing = new NiTexturingProperty();
        pkTexturing->SetDarkMap(new NiTexturingProperty::Map(nullptr, 0));
        return pkTexturing;
    }
    // Returns null for a null object, for one without a texturing property and for one without a
    // dark map, so tests can pass the result of FindByName straight in.
    static NiTexturingProperty::Map* DarkMapOf(NiAVObject* pkObject) {
        auto* pkTexturing =
            pkObject ? static_cast<NiTexturingProperty*>(pkObject->FindProperty(NiTexturingProperty::TEXTURING))
                     : nullptr;
        return pkTexturing ? pkTexturing->GetDarkMap() : nullptr;
    }

    // The instance goes on the list at once, so TearDown releases it even if an assertion ends the
    // test early. A test that lets one go sooner has to use Release.
    BrModelInstance* Instance(const char* pcName, bool bDefer) {
        m_kInstances.push_back(m_pkManager->GetModelInstance(pcName, bDefer, false, __FILE__, __LINE__));
        return m_kInstances.back();
    }
    // An animation holding the door's handle at x.
    BrAnimation* Animation(const char* pcName, float fX = 0.0f) {
        // The file must exist before the request, which does not defer: the handle returned here
        // is already loaded.
        WriteAnimation(std::string("Gamedata/Animations/") + pcName + ".kf", pcName, {}, "Handle", fX);
        m_kAnimations.push_back(m_pkManager->GetAnimation(pcName, false));
        return m_kAnimations.back();
    }
    void Release(BrModelInstance* pkInstance) {
        // The pointer is taken off the list first, or TearDown would release the instance a second
        // time.
        std::erase(m_kInstances, pkInstance);
        m_pkManager->ReleaseModel(pkInstance);
    }
    // What the loading step does once it has read the model.
    void LoadWaiting(const char* pcName) {
        // The model has to be in before the queues run, because requests whose model is still
        // waiting stay queued.
        m_pkManager->GetModelResource(pcName, false, false);
        m_pkManager->RunPendingAnimations();
        m_pkManager->RunDeferredVisits();
    }
    // A null sequence counts as inactive, so tests can pass GetCurrentSequence without checking
    // it.
    static NiControllerSequence::AnimState StateOf(const NiControllerSequence* pkSequence) {
        return pkSequence ? pkSequence->GetState() : NiControllerSequence::SEQ_INACTIVE;
    }

    std::vector<BrModelInstance*> m_kInstances;
    std::vector<BrAnimation*> m_kAnimations;
};

TEST_F(ModelInstanceTest, AReducedModelFirstAskedForAsAnInstanceSkipsOneMipLevel) {
    NiPointer<NiNode> spRoot = new NiNode();
    auto* pkTexturing = new NiTexturingProperty();
    pkTexturing->SetBaseTexture(NiSourceTexture::CreateFromFile("Linen.dds"));
    spRoot->AttachProperty(pkTexturing);
    WriteModel("Gamedata/Models/Bed.nif", spRoot);
    WriteTexture("Gamedata/Textures/Linen.dds");
    m_pkRenderer->m_kBuilt.clear();
    BrAssetManager::SetTextureReduction(true);
    BrAssetManager::SetTextureReductionLevels(2);
    m_kInstances.push_back(m_pkManager->GetModelInstance("Bed", false, true));
    ASSERT_EQ(m_pkRenderer->m_kBuilt.size(), 1u);
    // The configured count is 2, but an instance request that loads the model skips 1 level. The
    // entry stores that 1, so it is the request that decides and not just the setting.
    EXPECT_EQ(m_pkRenderer->m_kBuilt[0].m_uiSkippedMipLevels, 1u);
    EXPECT_EQ(m_pkManager->GetModelEntryAt(0)->m_uiSkippedMipLevels, 1u);
}

TEST_F(ModelInstanceTest, AnInstanceOfALoadedModelHoldsACopyItCanPlaceAndSearch) {
    WriteDoor();
    BrModelInstance* pkDoor = Instance("Door", false);
    // The instance's node is a wrapper with the copied scene root as its single child. Placing the
    // wrapper moves the copy and leaves the resource's scene alone.
    NiPointer<BrModelNiNode> spNode = pkDoor->GetNode();
    ASSERT_EQ(spNode->GetChildCount(), 1u);
    EXPECT_NE(spNode->GetAt(0), m_pkManager->GetModelResource("Door", false, false)->GetNode());

    NiPointer<NiNode> spParent = new NiNode();
    spParent->SetTranslate(NiVec3(10.0f, 0.0f, 0.0f));
    pkDoor->SetTranslateXYZ(0.0f, 5.0f, 0.0f);
    // This replaces the (0, 5, 0) set just before and does not add to it; the value set is also
    // returned.
    EXPECT_EQ(pkDoor->SetTranslate(NiVec3(0.0f, 6.0f, 0.0f)), NiVec3(0.0f, 6.0f, 0.0f));
    pkDoor->AttachTo(spParent);
    EXPECT_EQ(spNode->GetParent(), spParent);
    // World transforms are worked out here, from the parent downwards. GetNodeTransform reads
    // them, so the refresh must come after the attach.
    spParent->RefreshWorld(0.0f, true);
    NiVec3 kTranslate;
    NiMat33 kRotate;
    ASSERT_TRUE(pkDoor->GetNodeTransform("Handle", kTranslate, kRotate));
    // The translations add up along the path: parent (10, 0, 0) + instance (0, 6, 0) + handle (1,
    // 2, 3) = (11, 8, 3).
    EXPECT_EQ(kTranslate, NiVec3(11.0f, 8.0f, 3.0f));
    EXPECT_EQ(kRotate, NiMat33::IDENTITY);

    const NiVec3 kUntouched(-1.0f, -2.0f, -3.0f);
    // The outputs are preset to values that no node here has, to show that a failed lookup leaves
    // them untouched and a caller can keep its own default in them.
    kTranslate = kUntouched;
    NiMat33 kRotateUntouched;
    kRotateUntouched.MakeZRotation(1.0f);
    kRotate = kRotateUntouched;
    EXPECT_FALSE(pkDoor->GetNodeTransform("Hinge", kTranslate, kRotate));
    EXPECT_EQ(kTranslate, kUntouched);
    EXPECT_EQ(kRotate, kRotateUntouched);

    pkDoor->DetachFrom(spParent);
    EXPECT_EQ(spNode->GetParent(), nullptr);
    pkDoor->AttachTo(spParent);
    // The instance is released while still attached, so the release itself has to take the node
    // off its parent.
    Release(pkDoor);
    EXPECT_EQ(spParent->GetChildCount(), 0u);
}

TEST_F(ModelInstanceTest, AnAnimationAskedForBeforeTheModelPlaysOnceTheModelIsLoadedAndTheRequestsRun) {
    WriteDoor();
    BrModelInstance* pkDoor = Instance("Door", true);
    BrAnimation* pkOpen = Animation("Open", 4.0f);
    // There is no scene to animate yet, so the request is queued and no controller manager is
    // made.
    pkDoor->PlayAnimation(pkOpen);
    EXPECT_EQ(m_pkManager->GetPendingAnimationCount(), 1u);
    EXPECT_EQ(pkDoor->GetControllerManager(), nullptr);
    NiVec3 kTranslate;
    NiMat33 kRotate;
    EXPECT_FALSE(pkDoor->GetNodeTransform("Handle", kTranslate, kRotate));

    LoadWaiting("Door");
    EXPECT_EQ(m_pkManager->GetPendingAnimationCount(), 0u);
    ASSERT_NE(pkDoor->GetControllerManager(), nullptr);
    EXPECT_EQ(pkDoor->GetCurrentSequence(), pkOpen->GetSequence());
    EXPECT_EQ(StateOf(pkDoor->GetCurrentSequence()), NiControllerSequence::SEQ_ANIMATING);
    // The update applies the sequence to the copy, where the handle's x goes from its resting 1 to
    // the 4 written in the animation.
    pkDoor->UpdateNode(0.5f);
    ASSERT_TRUE(pkDoor->GetNodeTransform("Handle", kTranslate, kRotate));
    EXPECT_FLOAT_EQ(kTranslate.x, 4.0f);
    // The resource's own scene is never animated.
    EXPECT_FLOAT_EQ(pkDoor->GetResource()->GetNode()->FindByName("Handle")->GetTranslate().x, 1.0f);
}

TEST_F(ModelInstanceTest, AWaitingAnimationAlsoHoldsTheRequestUntilItArrives) {
    WriteDoor();
    // The file is written directly because the Animation helper would load it at once, and this
    // test needs a handle that is still waiting.
    WriteAnimation("Gamedata/Animations/Open.kf", "Open", {}, "Handle", 4.0f);
    BrModelInstance* pkDoor = Instance("Door", false);
    m_kAnimations.push_back(m_pkManager->GetAnimation("Open", true));
    pkDoor->PlayAnimation(m_kAnimations.back());
    // The model is loaded but the animation is not, so this run has to leave the request in the
    // queue.
    m_pkManager->RunPendingAnimations();
    EXPECT_EQ(m_pkManager->GetPendingAnimationCount(), 1u);
    // Loading the resource by name also serves the handle taken earlier, since both refer to the
    // same cached animation.
    m_pkManager->GetAnimationResource("Open", false);
    m_pkManager->RunPendingAnimations();
    EXPECT_EQ(m_pkManager->GetPendingAnimationCount(), 0u);
    EXPECT_EQ(StateOf(pkDoor->GetCurrentSequence()), NiControllerSequence::SEQ_ANIMATING);
}

TEST_F(ModelInstanceTest, ABlendOverNoTimeOrWithNothingPlayingIsAPlainPlay) {
    WriteDoor();
    BrAnimation* pkOpen = Animation("Open");
    BrAnimation* pkShut = Animation("Shut");
    // These are the two ways to a plain play: false blends over half a second with nothing
    // playing, and true blends over no time while Open plays.
    for (bool bPlayFirst : {false, true}) {
        BrModelInstance* pkDoor = Instance("Door", false);
        if (bPlayFirst) pkDoor->PlayAnimation(pkOpen);
        pkDoor->BlendToAnimation(pkShut, bPlayFirst ? 0.0f : 0.5f);
        EXPECT_EQ(pkDoor->GetCurrentSequence(), pkShut->GetSequence()) << bPlayFirst;
        EXPECT_EQ(pkDoor->GetPreviousSequence(), nullptr) << bPlayFirst;
        EXPECT_EQ(StateOf(pkDoor->GetCurrentSequence()), NiControllerSequence::SEQ_ANIMATING) << bPlayFirst;
        // In the second pass Open was playing and must have been detached; with no blend there is
        // no source to keep, so the manager holds Shut alone.
        EXPECT_EQ(pkOpen->GetSequence()->GetOwner(), nullptr) << bPlayFirst;
        EXPECT_EQ(pkDoor->GetControllerManager()->GetSequenceCount(), 1u) << bPlayFirst;
        // The door is released inside the loop so that Shut is free again before the next door
        // plays it.
        Release(pkDoor);
    }
}

TEST_F(ModelInstanceTest, ASecondBlendStopsAndDetachesTheFirstBlendsSource) {
    WriteDoor();
    BrAnimation* pkOpen = Animation("Open");
    BrAnimation* pkShut = Animation("Shut");
    BrAnimation* pkKnock = Animation("Knock");
    BrModelInstance* pkDoor = Instance("Door", false);
    pkDoor->PlayAnimation(pkOpen);
    // During the blend both sequences stay attached: Open fades out as the source while Shut fades
    // in as the target.
    pkDoor->BlendToAnimation(pkShut, 0.5f);
    EXPECT_EQ(pkDoor->GetPreviousSequence(), pkOpen->GetSequence());
    EXPECT_EQ(StateOf(pkOpen->GetSequence()), NiControllerSequence::SEQ_TRANSITION_SOURCE);
    EXPECT_EQ(StateOf(pkShut->GetSequence()), NiControllerSequence::SEQ_TRANSITION_TARGET);

    // A blend has room for two sequences. Open, the oldest, is stopped and loses its owner, Shut
    // moves from target to source, and Knock becomes current, which leaves two in the manager.
    pkDoor->BlendToAnimation(pkKnock, 0.5f);
    EXPECT_EQ(StateOf(pkOpen->GetSequence()), NiControllerSequence::SEQ_INACTIVE);
    EXPECT_EQ(pkOpen->GetSequence()->GetOwner(), nullptr);
    EXPECT_EQ(pkDoor->GetPreviousSequence(), pkShut->GetSequence());
    EXPECT_EQ(pkDoor->GetCurrentSequence(), pkKnock->GetSequence());
    EXPECT_EQ(pkDoor->GetControllerManager()->GetSequenceCount(), 2u);

    // Blending to nothing does not fade: Knock is stopped and detached at once, though it is still
    // remembered as the previous sequence.
    pkDoor->BlendToAnimation(nullptr, 0.5f);
    EXPECT_EQ(pkDoor->GetCurrentSequence(), nullptr);
    EXPECT_EQ(pkDoor->GetPreviousSequence(), pkKnock->GetSequence());
    EXPECT_EQ(StateOf(pkKnock->GetSequence()), NiControllerSequence::SEQ_INACTIVE);
    EXPECT_EQ(pkKnock->GetSequence()->GetOwner(), nullptr);

    // A plain play of null also forgets the previous sequence, so nothing is left.
    pkDoor->PlayAnimation(nullptr);
    EXPECT_EQ(pkDoor->GetPreviousSequence(), nullptr);
    EXPECT_EQ(pkDoor->GetControllerManager()->GetSequenceCount(), 0u);
}

TEST_F(ModelInstanceTest, AFaceAnimationBeforeLoadingIsLostAndPlaysBesideTheBodyAfter) {
    WriteDoor();
    BrModelInstance* pkDoor = Instance("Door", true);
    BrAnimation* pkSmile = Animation("Smile");
    BrAnimation* pkWalk = Animation("Walk");
    // Face animations have no queue: one asked for before the scene exists is dropped, unlike a
    // body animation.
    pkDoor->PlayFaceAnimation(pkSmile);
    EXPECT_EQ(m_pkManager->GetPendingAnimationCount(), 0u);
    LoadWaiting("Door");
    // Nothing was queued, so nothing has made a controller manager even though the model is now
    // loaded.
    EXPECT_EQ(pkDoor->GetControllerManager(), nullptr);

    pkDoor->PlayAnimation(pkWalk);
    pkDoor->PlayFaceAnimation(pkSmile);
    NiControllerManager* pkManager = pkDoor->GetControllerManager();
    // The face sequence is registered under the fixed name "face" and not under its own name
    // Smile. That is how it is found and taken away again without touching the body's sequence.
    NiControllerSequence* pkFace = pkManager->GetSequenceByName("face");
    ASSERT_EQ(pkFace, pkSmile->GetSequence());
    EXPECT_EQ(StateOf(pkFace), NiControllerSequence::SEQ_ANIMATING);
    EXPECT_EQ(StateOf(pkDoor->GetCurrentSequence()), NiControllerSequence::SEQ_ANIMATING);

    pkDoor->PlayFaceAnimation(nullptr);
    EXPECT_EQ(pkManager->GetSequenceByName("face"), nullptr);
    EXPECT_EQ(StateOf(pkSmile->GetSequence()), NiControllerSequence::SEQ_INACTIVE);
    // Walk is the one that remains.
    EXPECT_EQ(pkManager->GetSequenceCount(), 1u);
}

TEST_F(ModelInstanceTest, VisitsQueuedBeforeLoadingRunOnceForEachRunOfOneInstanceAndCallback) {
    WriteDoor();
    // Requests in a row for the same instance and callback become one with the latest value: 1
    // then 2 gives a single visit with 2. A request for another instance in between ends the run,
    // so both visits are kept and both run.
    const struct {
        const char* m_pcName;
        bool m_bOtherBetween;
        std::vector<std::pair<std::string, float>> m_kExpected;
    } akCases[] = {
        {"one visit", false, {{"Panel", 1.0f}}},
        {"two in a row", false, {{"Panel", 2.0f}}},
        {"another instance between", true, {{"Panel", 1.0f}, {"Panel", 2.0f}}},
    };
    for (const auto& kCase : akCases) {
        // The case's index makes the names Door0, Door1 and Door2. A shared model would already be
        // loaded from the second case on, and visits to it would run at once instead of being
        // queued.
        const std::string kModel = std::string("Door") + std::to_string(&kCase - akCases);
        WriteDoor(kModel.c_str());
        BrModelInstance* pkDoor = Instance(kModel.c_str(), true);
        BrModelInstance* pkOther = Instance("Elsewhere", true);
        g_kVisits.clear();
        pkDoor->VisitGeometry(RecordVisit, BrVariant(1.0f));
        if (kCase.m_bOtherBetween) pkOther->VisitGeometry(OtherVisit, BrVariant(9.0f));
        if (std::string(kCase.m_pcName) != "one visit") pkDoor->VisitGeometry(RecordVisit, BrVariant(2.0f));
        EXPECT_TRUE(g_kVisits.empty()) << kCase.m_pcName;
        LoadWaiting(kModel.c_str());
        // Sorting keeps the comparison free of the order in which the visits ran.
        std::sort(g_kVisits.begin(), g_kVisits.end());
        // Panel is the only name expected: Sparks is geometry too, but visits leave particles out.
        EXPECT_EQ(g_kVisits, kCase.m_kExpected) << kCase.m_pcName;
        // The other instance's model never arrives; its visit stays queued until it goes.
        EXPECT_EQ(m_pkManager->GetDeferredVisitCount(), kCase.m_bOtherBetween ? 1u : 0u) << kCase.m_pcName;
        Release(pkOther);
        EXPECT_EQ(m_pkManager->GetDeferredVisitCount(), 0u) << kCase.m_pcName;
    }
}

TEST_F(ModelInstanceTest, MapScrollMovesTheDarkMapOfEveryGeometryButParticles) {
    WriteDoor();
    BrModelInstance* pkDoor = Instance("Door", false);
    NiPointer<BrModelNiNode> spNode = pkDoor->GetNode();
    NiTexturingProperty::Map* pkPanelMap = DarkMapOf(spNode->FindByName("Panel"));
    ASSERT_NE(pkPanelMap, nullptr);
    // The map starts with a translation of (0.5, 0.5), a turn of 1, a scale of 2 and its centre at
    // the origin, so each value that the scroll resets can be seen to change.
    pkPanelMap->SetTextureTransform(new NiUVTransform(NiVec2(0.5f, 0.5f), 1.0f, NiVec2(2.0f, 2.0f), NiVec2(0.0f, 0.0f)));
    // The model is loaded, so the visit runs within this call and its effect can be checked
    // straight away.
    pkDoor->VisitGeometry(BrModelInstance::SetMapScroll, BrVariant(0.25f));
    const NiUVTransform* pkTransform = pkPanelMap->GetTextureTransform();
    ASSERT_NE(pkTransform, nullptr);
    // The value scrolls along u alone: 0.25 gives (0.25, 0), and the old translation is replaced,
    // not added to.
    EXPECT_EQ(pkTransform->GetTranslate(), NiVec2(0.25f, 0.0f));
    EXPECT_EQ(pkTransform->GetRotate(), 0.0f);
    EXPECT_EQ(pkTransform->GetScale(), NiVec2(1.0f, 1.0f));
    EXPECT_EQ(pkTransform->GetCenter(), NiVec2(0.5f, 0.5f));
    EXPECT_EQ(DarkMapOf(spNode->FindByName("Sparks"))->GetTextureTransform(), nullptr);
    // A map without a transform gets one.
    BrModelInstance* pkSecond = Instance("Door", false);
    pkSecond->VisitGeometry(BrModelInstance::SetMapScroll, BrVariant(0.75f));
    const NiUVTransform* pkNew = DarkMapOf(pkSecond->GetNode()->FindByName("Panel"))->GetTextureTransform();
    ASSERT_NE(pkNew, nullptr);
    EXPECT_EQ(pkNew->GetTranslate(), NiVec2(0.75f, 0.0f));
}

TEST_F(ModelInstanceTest, ResharingBringsBackTheResourcesPropertiesAndGeometryData) {
    WriteDoor();
    BrModelInstance* pkDoor = Instance("Door", false);
    auto* pkPanel = static_cast<NiTriShape*>(pkDoor->GetNode()->FindByName("Panel"));
    auto* pkShared = static_cast<NiTriShape*>(pkDoor->GetResource()->GetNode()->FindByName("Panel"));
    // A fresh instance copies the nodes but shares the geometry data with the resource, so
    // replacing the data here cannot reach other instances.
    ASSERT_EQ(pkPanel->GetModelData(), pkShared->GetModelData());
    pkPanel->SetModelData(Triangle());
    // With its own data set and its properties gone, the panel now differs from the resource in
    // both of the things that resharing has to bring back.
    pkPanel->DetachAllProperties();
    pkDoor->ReshareResourceData();
    EXPECT_EQ(pkPanel->GetModelData(), pkShared->GetModelData());
    // The properties come from a fresh copy of the resource's scene.
    NiTexturingProperty::Map* pkDark = DarkMapOf(pkPanel);
    ASSERT_NE(pkDark, nullptr);
    EXPECT_NE(pkDark, DarkMapOf(pkShared));
}

TEST_F(ModelInstanceTest, ResharingAWaitingInstanceDropsItsQueuedVisits) {
    // No model file is written and nothing loads the resource, so the visit below has to wait in
    // the queue.
    BrModelInstance* pkDoor = Instance("Door", true);
    pkDoor->VisitGeometry(RecordVisit, BrVariant(1.0f));
    EXPECT_EQ(m_pkManager->GetDeferredVisitCount(), 1u);
    pkDoor->ReshareResourceData();
    EXPECT_EQ(m_pkManager->GetDeferredVisitCount(), 0u);
}

TEST_F(ModelInstanceTest, ParticleDataIsSharedAndTriangleDataCopiedWithTheArraysGiven) {
    NiPointer<NiGeometryData> spParticles = new NiPSysData();
    // Particle system data is not copied: the same object comes back, and changes to it are seen
    // by both holders.
    EXPECT_EQ(BrModelInstance::CopyGeometryData(spParticles, nullptr, nullptr, nullptr, nullptr), spParticles);

    NiPointer<NiTriShapeData> spSource = Triangle();
    const NiVec3 akPositions[3] = {NiVec3(5, 0, 0), NiVec3(6, 0, 0), NiVec3(5, 1, 0)};
    // An array that is given replaces the source's, and a null one means that the source's array
    // is copied. Positions are therefore new, normals and texture coordinates are duplicates, and
    // colours stay null because the source has none.
    NiPointer<NiGeometryData> spCopy =
        BrModelInstance::CopyGeometryData(spSource, akPositions, nullptr, nullptr, nullptr);
    auto* pkCopy = NiDynamicCast<NiTriShapeData>(spCopy.Get());
    ASSERT_NE(pkCopy, nullptr);
    // A count of 1 means that spCopy is the sole owner, so the copy goes away with it.
    EXPECT_EQ(pkCopy->GetReferenceCount(), 1u);
    ASSERT_EQ(pkCopy->GetVertexCount(), 3u);
    EXPECT_EQ(pkCopy->GetVertices()[1], NiVec3(6, 0, 0));
    // The values are equal but the array is a separate one, so either object can be changed or
    // freed without the other.
    EXPECT_NE(pkCopy->GetNormals(), spSource->GetNormals());
    EXPECT_EQ(pkCopy->GetNormals()[2], NiVec3(0, 0, 1));
    EXPECT_EQ(pkCopy->GetColors(), nullptr);
    EXPECT_EQ(pkCopy->GetTextureSets(), 1u);
    EXPECT_EQ(pkCopy->GetTextures()[2], NiVec2(0, 1));
    ASSERT_EQ(pkCopy->GetTriangleCount(), 1u);
    EXPECT_NE(pkCopy->GetTriList(), spSource->GetTriList());
    EXPECT_EQ(pkCopy->GetTriList()[1], 1u);

    m_kMessages.clear();
    // Plain particle data is neither particle system data nor triangle data, so it is refused with
    // null and a message.
    NiPointer<NiGeometryData> spLines = new NiParticlesData();
    EXPECT_EQ(BrModelInstance::CopyGeometryData(spLines, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(m_kMessages.size(), 1u);
}

TEST_F(ModelInstanceTest, InstancesOfAResourceComeOnlyFromItsOwnManager) {
    WriteDoor();
    BrModelResource* pkDoor = m_pkManager->GetModelResource("Door", true, false);
    m_kInstances.push_back(m_pkManager->CreateInstanceOfResource(pkDoor, true));
    EXPECT_FALSE(pkDoor->IsLoaded());
    // Asking without defer loads the waiting resource as part of making the instance, and this
    // also completes the instance made before it.
    m_kInstances.push_back(m_pkManager->CreateInstanceOfResource(pkDoor, false));
    EXPECT_TRUE(pkDoor->IsLoaded());
    // The node made while the model waited took its copy when the model arrived.
    EXPECT_EQ(m_kInstances[0]->GetNode()->GetChildCount(), 1u);

    // This resource was made outside the manager, so it is in no cache even though it is a proper
    // object.
    BrModelResource kStray("Stray");
    m_kMessages.clear();
    EXPECT_EQ(m_pkManager->CreateInstanceOfResource(&kStray, false), nullptr);
    EXPECT_EQ(m_pkManager->CreateInstanceOfResource(nullptr, false), nullptr);
    // The stray resource and the null one are refused with a message each.
    ASSERT_EQ(m_kMessages.size(), 2u);
    EXPECT_NE(m_kMessages[0].find("not in this manager's cache"), std::string::npos);
    m_pkManager->ReleaseModel(nullptr);
}

TEST_F(ModelInstanceTest, ReleasingAnInstanceOrAHandleDropsItsWaitingRequests) {
    BrModelInstance* pkDoor = Instance("Door", true);
    BrModelInstance* pkGate = Instance("Gate", true);
    BrAnimation* pkOpen = Animation("Open");
    BrAnimation* pkShut = Animation("Shut");
    // Three animation requests wait after these calls: Door with Open, Gate with Open and Gate
    // with Shut. Releasing the door removes the first, leaving 2, and releasing the Open handle
    // removes the second, leaving 1.
    pkDoor->PlayAnimation(pkOpen);
    pkGate->PlayAnimation(pkOpen);
    pkGate->PlayAnimation(pkShut);
    pkDoor->VisitGeometry(RecordVisit, BrVariant(1.0f));
    Release(pkDoor);
    EXPECT_EQ(m_pkManager->GetPendingAnimationCount(), 2u);
    EXPECT_EQ(m_pkManager->GetDeferredVisitCount(), 0u);
    // The handle is taken off the list before its release, so TearDown does not release it again.
    std::erase(m_kAnimations, pkOpen);
    m_pkManager->ReleaseAnimation(pkOpen);
    EXPECT_EQ(m_pkManager->GetPendingAnimationCount(), 1u);
}

TEST_F(ModelInstanceTest, FullQueuesRefuseMoreWithAMessage) {
    BrModelInstance* pkDoor = Instance("Door", true);
    BrModelInstance* pkGate = Instance("Gate", true);
    BrAnimation* pkOpen = Animation("Open");
    // Repeated plays are not merged as visits are, so a single instance and animation are enough
    // to fill this queue.
    for (std::uint32_t i = 0; i < BrAssetManager::kMaxPendingAnimations; ++i) pkDoor->PlayAnimation(pkOpen);
    // The visits alternate between two instances because repeats for one instance and callback
    // would merge, and the queue would never fill.
    for (std::uint32_t i = 0; i < BrAssetManager::kMaxDeferredVisits; ++i) {
        (i % 2 ? pkDoor : pkGate)->VisitGeometry(RecordVisit, BrVariant(1.0f));
    }
    m_kMessages.clear();
    pkGate->PlayAnimation(pkOpen);
    // OtherVisit keeps this request from merging with a RecordVisit that is already queued for the
    // door; it needs a new place and finds none.
    pkDoor->VisitGeometry(OtherVisit, BrVariant(1.0f));
    EXPECT_EQ(m_pkManager->GetPendingAnimationCount(), BrAssetManager::kMaxPendingAnimations);
    EXPECT_EQ(m_pkManager->GetDeferredVisitCount(), BrAssetManager::kMaxDeferredVisits);
    ASSERT_EQ(m_kMessages.size(), 2u);
    EXPECT_NE(m_kMessages[0].find("pending animation queue is full"), std::string::npos);
    EXPECT_NE(m_kMessages[1].find("deferred visit queue is full"), std::string::npos);
}

}  // namespace
