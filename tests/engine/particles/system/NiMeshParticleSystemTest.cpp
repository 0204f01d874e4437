/*
 * Checks mesh particle data, which pairs particle slots with scene meshes, and the particle system
 * that runs on it. The data tests call NiMeshPSysData directly to move slots, fill generation
 * pools, resolve batches, save, load and clone. The system tests attach controllers and modifiers,
 * update the system and then read the mesh node, which follows the system's world transform and
 * supplies its bound and drawn meshes. Two orders matter: the default pool size is set before the
 * pool count that uses it, and new particles stay outside the live range until their batch is
 * resolved.
 */
#include "engine/particles/system/NiMeshParticleSystem.h"

#include "engine/core/camera/NiCuller.h"
#include "engine/core/geometry/NiGeometry.h"
#include "engine/core/object/NiCloneContext.h"
#include "engine/core/properties/NiActiveProperties.h"
#include "engine/core/properties/NiMaterialProperty.h"
#include "engine/core/scene/NiNode.h"
#include "engine/core/stream/NiObjectStream.h"
#include "engine/particles/modifiers/NiPSysBoundUpdateModifier.h"
#include "engine/particles/modifiers/NiPSysMeshUpdateModifier.h"
#include "engine/particles/system/NiMeshPSysData.h"
#include "engine/particles/system/NiPSysUpdateCtlr.h"

#include "tests/engine/particles/MeshParticleTestObjects.h"
#include "tests/engine/particles/ParticleTestObjects.h"
#include "tests/support/NifFile.h"
#include "tests/support/engine/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using particle_test::AddMeshParticles;
using particle_test::CallLog;
using particle_test::Describe;
using particle_test::LoggingController;
using particle_test::MakeMesh;
using particle_test::MakeMeshData;
using particle_test::MakeMeshSystem;
using NiMeshPSysDataTest = particle_test::ParticleTest;
using NiMeshParticleSystemTest = particle_test::ParticleTest;
namespace nif = test_support::nif;

// The names of the node's children slot by slot, "-" for an empty slot.
std::vector<std::string> ChildNames(const NiNode& kNode) {
    std::vector<std::string> kNames;
    for (std::uint32_t i = 0; i < kNode.GetArrayCount(); ++i) {
        const NiAVObject* pkChild = kNode.GetAt(i);
        kNames.emplace_back(pkChild ? pkChild->GetName() : "-");
    }
    return kNames;
}

// Names come out in storage order, with the first mesh returned at index 0. Entries are
// dereferenced unchecked, so a pool must hold no null mesh below GetSize().
std::vector<std::string> PoolNames(const NiMeshPSysData::Pool& kPool) {
    std::vector<std::string> kNames;
    for (std::uint32_t i = 0; i < kPool.GetSize(); ++i) kNames.emplace_back(kPool.GetAt(i)->GetName());
    return kNames;
}

// --- Data ------------------------------------------------------------------------------------

TEST_F(NiMeshPSysDataTest, ARemovedParticlesMeshGoesToItsGenerationsPoolAndTheLastMeshTakesItsSlot) {
    NiPointer<NiMeshPSysData> spData = MakeMeshData(5);
    spData->SetDefaultPoolSize(3);
    spData->SetPoolCount(2);
    // The list gives one generation per particle: five particles with meshes m0 to m4, of which m2
    // alone belongs to generation 1.
    AddMeshParticles(*spData, {0, 0, 1, 0, 0});

    // Removal keeps the live slots packed. Slot 2 gives up m2 to pool 1, then the last live slot,
    // 4, moves into the gap with its mesh and its position (4, 0, 0). Particle and mesh have to
    // move together, since the slot number is the link between them.
    spData->RemoveParticle(2);
    EXPECT_EQ(ChildNames(*spData->GetMeshNode()), (std::vector<std::string>{"m0", "m1", "m4", "m3"}));
    EXPECT_EQ(spData->GetVertices()[2], NiVec3(4, 0, 0));
    EXPECT_EQ(PoolNames(*spData->GetPool(1)), std::vector<std::string>{"m2"});
    EXPECT_EQ(spData->GetPool(0)->GetSize(), 0u);

    // The last live particle dies: only its mesh leaves.
    spData->RemoveParticle(3);
    EXPECT_EQ(ChildNames(*spData->GetMeshNode()), (std::vector<std::string>{"m0", "m1", "m4"}));
    EXPECT_EQ(PoolNames(*spData->GetPool(0)), std::vector<std::string>{"m3"});
    EXPECT_EQ(spData->GetActiveVertexCount(), 3);
}

TEST_F(NiMeshPSysDataTest, APoolKeepsMeshesUpToItsCapacityAndReleasesTheRest) {
    NiPointer<NiMeshPSysData> spData = MakeMeshData(4);
    spData->SetDefaultPoolSize(3);
    spData->SetPoolCount(1);
    std::vector<NiPointer<NiAVObject>> kMeshes;
    for (const char* pcName : {"a", "b", "c", "d"}) {
        kMeshes.push_back(MakeMesh(pcName));
        // kMeshes keeps a reference of its own to each mesh, so a count of 1 afterwards means that
        // the pool has not kept it. a, b and c fill the capacity of 3 and d is turned away.
        spData->ReturnToPool(0, kMeshes.back());
    }
    EXPECT_EQ(PoolNames(*spData->GetPool(0)), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(kMeshes[3]->GetReferenceCount(), 1u);
    // A generation without a pool releases its mesh too.
    spData->ReturnToPool(7, kMeshes[3]);
    EXPECT_EQ(kMeshes[3]->GetReferenceCount(), 1u);

    // A pool hands back its newest mesh first: c, at index 2, leaves before a and b. A generation
    // that has no pool yields null, so the caller must be ready to do without a pooled mesh.
    EXPECT_EQ(spData->TakeFromPool(0), kMeshes[2]);
    EXPECT_EQ(spData->TakeFromPool(7), nullptr);
    EXPECT_EQ(spData->GetPool(0)->GetSize(), 2u);
}

TEST_F(NiMeshPSysDataTest, SettingThePoolCountAppendsDefaultSizedPoolsOrDropsPoolsFromTheEnd) {
    NiPointer<NiMeshPSysData> spData = MakeMeshData(4);
    spData->SetDefaultPoolSize(2);
    spData->SetPoolCount(3);
    ASSERT_EQ(spData->GetPoolCount(), 3u);
    for (std::uint32_t i = 0; i < 3; ++i) EXPECT_EQ(spData->GetPool(i)->GetCapacity(), 2u);
    NiPointer<NiAVObject> spMesh = MakeMesh("kept");
    // The mesh goes into the last pool, one of the two dropped by the shrink from 3 to 1. Its
    // count of 2 is spMesh plus the pool; back at 1, the dropped pool has let go of its reference.
    spData->ReturnToPool(2, spMesh);
    EXPECT_EQ(spMesh->GetReferenceCount(), 2u);
    spData->SetPoolCount(1);
    EXPECT_EQ(spData->GetPoolCount(), 1u);
    EXPECT_EQ(spMesh->GetReferenceCount(), 1u);
}

TEST_F(NiMeshPSysDataTest, NewMeshesAreShownWhenTheirBatchJoinsTheLiveParticles) {
    NiPointer<NiMeshPSysData> spData = MakeMeshData(4);
    AddMeshParticles(*spData, {0});
    NiNode* pkNode = spData->GetMeshNode();
    // Slot 1 gets a hidden mesh, slot 2 none at all.
    particle_test::AddParticle(*spData, {});
    particle_test::AddParticle(*spData, {});
    NiPointer<NiAVObject> spHidden = MakeMesh("hidden");
    spHidden->SetAppCulled(true);
    pkNode->ReplaceChildAt(1, spHidden);
    NiPointer<NiAVObject> spOutside = MakeMesh("outside");
    spOutside->SetAppCulled(true);
    // Slot 3 belongs to no particle, so the mesh here must keep its culled state. A loop over the
    // node's whole array instead of the batch would show it.
    pkNode->ReplaceChildAt(3, spOutside);

    // The live count rises from 1 to 3. The pass over the batch shows the hidden mesh in slot 1
    // and has to tolerate slot 2, where no mesh was placed.
    spData->ResolveAddedParticles();
    EXPECT_EQ(spData->GetActiveVertexCount(), 3);
    EXPECT_FALSE(spHidden->GetAppCulled());
    EXPECT_TRUE(spOutside->GetAppCulled());
}

TEST_F(NiMeshPSysDataTest, LoweringTheActiveCountReleasesTheMeshesWithoutPoolingThem) {
    NiPointer<NiMeshPSysData> spData = MakeMeshData(4);
    spData->SetDefaultPoolSize(4);
    spData->SetPoolCount(1);
    AddMeshParticles(*spData, {0, 0, 0, 0});
    // The pool has room for four meshes, so its size of 0 afterwards proves that m1, m2 and m3
    // were released. RemoveParticle pools a mesh; a lowered count does not.
    spData->SetActiveVertexCount(1);
    EXPECT_EQ(spData->GetMeshNode()->GetChildCount(), 1u);
    EXPECT_STREQ(spData->GetMeshNode()->GetAt(0)->GetName(), "m0");
    EXPECT_EQ(spData->GetPool(0)->GetSize(), 0u);

    // A restart of the system empties the node through the same path.
    NiPointer<NiMeshParticleSystem> spSystem = new NiMeshParticleSystem(spData);
    spSystem->Restart();
    EXPECT_EQ(spData->GetMeshNode()->GetChildCount(), 0u);
}

TEST_F(NiMeshPSysDataTest, DataWithoutAMeshNodeMovesOnlyItsParticles) {
    NiPointer<NiMeshPSysData> spData = MakeMeshData(4);
    spData->SetMeshNode(nullptr);
    particle_test::AddLiveParticles(*spData, {{NiVec3(1, 0, 0)}, {NiVec3(2, 0, 0)}, {NiVec3(3, 0, 0)}});
    // The last particle, at x = 3, fills slot 0, and lowering the count then cuts the remaining
    // two to one. Both calls have to cope with the missing mesh node.
    spData->RemoveParticle(0);
    spData->SetActiveVertexCount(1);
    EXPECT_EQ(spData->GetVertices()[0], NiVec3(3, 0, 0));
    EXPECT_EQ(spData->GetActiveVertexCount(), 1);
}

// Pool fields and mesh node as the current layout stores them.
NiPointer<NiMeshPSysData> PooledData() {
    NiPointer<NiMeshPSysData> spData = MakeMeshData(3);
    spData->SetDefaultPoolSize(5);
    spData->SetFillPoolsOnLoad(true);
    spData->SetPoolCount(2);
    AddMeshParticles(*spData, {0, 1}, true);
    return spData;
}

TEST_F(NiMeshPSysDataTest, WritesItsPoolsAndMeshNodeAndReadsThemBack) {
    NiPointer<NiMeshPSysData> spData = PooledData();
    NiPointer<NiMeshPSysData> spCopy = test_support::RoundTrip(spData);
    ASSERT_NE(spCopy, nullptr);
    EXPECT_EQ(spCopy->GetDefaultPoolSize(), 5u);
    EXPECT_TRUE(spCopy->GetFillPoolsOnLoad());
    ASSERT_EQ(spCopy->GetPoolCount(), 2u);
    // A pool is stored as its capacity alone, as the layout in DataWithPools shows. The reloaded
    // pool 1 thus has room for 5 meshes and holds none; the meshes in use come back through the
    // mesh node's link.
    EXPECT_EQ(spCopy->GetPool(1)->GetCapacity(), 5u);
    EXPECT_EQ(spCopy->GetPool(1)->GetSize(), 0u);
    ASSERT_NE(spCopy->GetMeshNode(), nullptr);
    EXPECT_EQ(ChildNames(*spCopy->GetMeshNode()), (std::vector<std::string>{"m0", "m1"}));
    EXPECT_TRUE(spCopy->EqualsObject(spData));
}

// A mesh particle data at 20.0.0.4 ending with the given pool fields and no mesh node.
std::string DataWithPools(NiMeshPSysData& kData, std::uint32_t uiDefault, const std::vector<std::uint32_t>& kCapacities,
                          std::uint32_t uiStatedCount) {
    // Without the node its link is saved as none and the data is the single object in the file.
    // That gives the bytes after the particle fields a known length, which the cut below depends
    // on.
    kData.SetMeshNode(nullptr);
    std::string kBytes = test_support::SaveToBytes(&kData);
    // The writer put default size, fill flag, count (no pools), the link and the top-level
    // list (count 1, index 0) at the end; the pool fields are rewritten here.
    const std::size_t uiTail = 4 + 1 + 4 + 4 + 4 + 4;
    // The tail is 21 bytes: 4 for the default size, 1 for the flag, 4 for the pool count, 4 for
    // the link and 8 for the list. A change in the writer's order or field sizes has to be
    // followed here, or the cut falls inside another field.
    test_support::NifBytes kPools;
    // The stated count is written apart from the capacities, so a case can promise more pools than
    // it supplies: 0x40000000 with a single capacity behind it.
    kPools.U32(uiDefault).U8(0).U32(uiStatedCount);
    for (std::uint32_t uiCapacity : kCapacities) kPools.U32(uiCapacity);
    kPools.U32(nif::NONE).U32(1).U32(0);
    return kBytes.substr(0, kBytes.size() - uiTail) +
           std::string(reinterpret_cast<const char*>(kPools.Data()), kPools.Size());
}

TEST_F(NiMeshPSysDataTest, RefusesPoolFieldsAFileCannotBackOrParticleCountsNeverNeed) {
    struct Case {
        const char* pcName;
        std::uint32_t uiDefault;
        std::vector<std::uint32_t> kCapacities;
        std::uint32_t uiStatedCount;
        bool bLoads;
    };
    // Sizes are u32 in the file, yet 65535, the top of the 16-bit range, is accepted and 65536 is
    // refused, both for a pool and for the default.
    const Case akCases[] = {
        {"largest capacities", 65535, {65535, 0}, 2, true},
        {"capacity above 16 bits", 4, {65536}, 1, false},
        {"default size above 16 bits", 65536, {}, 0, false},
        {"count past the file's end", 4, {1}, 0x40000000, false},
    };
    for (const Case& kCase : akCases) {
        SCOPED_TRACE(kCase.pcName);
        // Made anew for the case, because DataWithPools takes the mesh node away from the object
        // it is given.
        NiPointer<NiMeshPSysData> spData = MakeMeshData(2);
        const std::string kBytes = DataWithPools(*spData, kCase.uiDefault, kCase.kCapacities, kCase.uiStatedCount);
        EXPECT_EQ(Load(kBytes), kCase.bLoads) << m_kStream.GetErrorText();
        if (kCase.bLoads) {
            auto* pkData = Top<NiMeshPSysData>();
            ASSERT_NE(pkData, nullptr);
            ASSERT_EQ(pkData->GetPoolCount(), 2u);
            EXPECT_EQ(pkData->GetPool(0)->GetCapacity(), 65535u);
            // A stored capacity of 0 leaves a null entry instead of an empty pool. It still counts
            // towards GetPoolCount(), so code that walks the pools has to check GetPool() for
            // null.
            EXPECT_EQ(pkData->GetPool(1), nullptr);
        } else {
            EXPECT_EQ(m_kStream.GetErrorCode(), NI_STREAM_DAMAGED);
        }
        m_kStream.ClearTopLevelObjects();
    }
}

TEST_F(NiMeshPSysDataTest, AFileUpTo10_1_0_0GetsOnePoolAsLargeAsTheCapacity) {
    test_support::NifFile kFile(0x0A010000, {"NiMeshPSysData", "NiNode"});
    // The trailing U32(1) is the mesh node link: it names object 1, the NiNode written next.
    particle_test::OldMeshDataParts(kFile, 0).U32(1);
    kFile.Begin(1);
    kFile.Named("meshes").U16(0).F32(0).F32(0).F32(0);
    kFile.Bytes().F32(1).F32(0).F32(0).F32(0).F32(1).F32(0).F32(0).F32(0).F32(1).F32(1);
    kFile.Bytes().U32(0).U32(nif::NONE).U32(0).U32(0);
    kFile.End();
    auto* pkData = LoadTop<NiMeshPSysData>(kFile.Bytes());
    ASSERT_NE(pkData, nullptr) << m_kStream.GetErrorText();
    EXPECT_EQ(pkData->GetActiveVertexCount(), 1);
    EXPECT_EQ(pkData->GetDefaultPoolSize(), 2u);
    ASSERT_EQ(pkData->GetPoolCount(), 1u);
    EXPECT_EQ(pkData->GetPool(0)->GetCapacity(), 2u);
    ASSERT_NE(pkData->GetMeshNode(), nullptr);
    EXPECT_STREQ(pkData->GetMeshNode()->GetName(), "meshes");
}

TEST_F(NiMeshPSysDataTest, ACloneCopiesTheMeshNodeAndStartsWithoutPools) {
    NiPointer<NiMeshPSysData> spData = PooledData();
    spData->ReturnToPool(0, MakeMesh("spare"));
    NiCloneContext kContext(NI_CLONE_NAME_COPY, '$');
    NiPointer<NiMeshPSysData> spClone = static_cast<NiMeshPSysData*>(spData->MakeClone(kContext));
    // Cloning runs in two passes over the source with one shared context: MakeClone creates the
    // copy and FinishClone completes it, so the clone is inspected after the second.
    spData->FinishClone(kContext);
    ASSERT_NE(spClone->GetMeshNode(), nullptr);
    EXPECT_NE(spClone->GetMeshNode(), spData->GetMeshNode());
    EXPECT_NE(spClone->GetMeshNode()->GetAt(1), spData->GetMeshNode()->GetAt(1));
    EXPECT_EQ(ChildNames(*spClone->GetMeshNode()), (std::vector<std::string>{"m0", "m1"}));
    EXPECT_TRUE(spClone->GetFillPoolsOnLoad());
    EXPECT_EQ(spClone->GetPoolCount(), 0u);
    // The source has two pools, one of them holding a spare mesh, and the clone has none, yet they
    // compare equal: pools take no part in the comparison.
    EXPECT_TRUE(spClone->EqualsObject(spData));

    // The comparison does reach into the mesh node, so a single moved mesh is enough to make the
    // two differ. A node on just one side does so too.
    spClone->GetMeshNode()->GetAt(1)->SetTranslate(NiVec3(0, 9, 0));
    EXPECT_FALSE(spClone->EqualsObject(spData));
    spClone->SetMeshNode(nullptr);
    EXPECT_FALSE(spClone->EqualsObject(spData));
    EXPECT_EQ(particle_test::DescribeFrom(*spData, "NiMeshPSysData"), std::vector<std::string>{"--- NiMeshPSysData ---"});
}

// --- System ----------------------------------------------------------------------------------

// Logs the mesh node's world translation when the system steps.
class NodeProbe : public NiPSysModifier {
public:
    // Both pointers are borrowed: the node and the log have to outlive the probe.
    NodeProbe(NiNode* pkNode, CallLog* pkLog) : NiPSysModifier("probe", 0), m_pkNode(pkNode), m_pkLog(pkLog) {}
    void Advance(float, NiPSysData*) override {
        m_pkLog->push_back("Step node x=" + std::to_string(static_cast<int>(m_pkNode->GetWorldTranslate().x)));
    }

private:
    NiNode* m_pkNode;
    CallLog* m_pkLog;
};

TEST_F(NiMeshParticleSystemTest, TheUpdateControllerStepsAfterTheOtherControllersAndTheWorldTransform) {
    NiPointer<NiMeshParticleSystem> spSystem = MakeMeshSystem(4);
    CallLog kLog;
    spSystem->AddModifier(new NodeProbe(spSystem->GetMeshPSysData()->GetMeshNode(), &kLog));
    NiPointer<NiMaterialProperty> spMaterial = new NiMaterialProperty();
    (new LoggingController("property", &kLog))->AttachTo(spMaterial);
    spSystem->AttachProperty(spMaterial);
    (new LoggingController("first", &kLog))->AttachTo(spSystem);
    (new NiPSysUpdateCtlr())->AttachTo(spSystem);
    (new LoggingController("second", &kLog))->AttachTo(spSystem);

    spSystem->SetTranslate(NiVec3(3, 0, 0));
    // An attached controller goes to the front of the chain, so "second" runs before "first",
    // while the update controller keeps the end. The property's controller comes before them. x=3
    // shows that the mesh node already had this update's placement when the particles stepped;
    // stepping first would log the old position.
    spSystem->PropagateUpdate(1.0f, true);
    EXPECT_EQ(kLog, (CallLog{"Ctlr property", "Ctlr second", "Ctlr first", "Step node x=3"}));
    EXPECT_EQ(spSystem->GetLastUpdate(), 1.0f);
    EXPECT_TRUE(spSystem->GetUpdateControllers());

    kLog.clear();
    spSystem->SetTranslate(NiVec3(4, 0, 0));
    // With controllers switched off nothing steps and the log stays empty, but the mesh node still
    // moves to x = 4, and the time and the flag are still recorded.
    spSystem->PropagateUpdate(2.0f, false);
    EXPECT_TRUE(kLog.empty());
    EXPECT_EQ(spSystem->GetMeshPSysData()->GetMeshNode()->GetWorldTranslate(), NiVec3(4, 0, 0));
    EXPECT_EQ(spSystem->GetLastUpdate(), 2.0f);
    EXPECT_FALSE(spSystem->GetUpdateControllers());
}

TEST_F(NiMeshParticleSystemTest, TheMeshNodeTakesTheWorldTransformWithAPositiveScale) {
    NiPointer<NiNode> spParent = new NiNode();
    spParent->SetTranslate(NiVec3(0, 10, 0));
    spParent->SetScale(-2.0f);
    NiPointer<NiMeshParticleSystem> spSystem = MakeMeshSystem(2);
    NiMat33 kTurn;
    kTurn.MakeRotation(0.5f, 0, 0, 1);
    spSystem->SetRotate(kTurn);
    spSystem->SetTranslate(NiVec3(1, 0, 0));
    spParent->AddChild(spSystem);
    spParent->RefreshWorld(0.0f, false);

    const NiNode* pkNode = spSystem->GetMeshPSysData()->GetMeshNode();
    // The world position is (0, 10, 0) + -2 * (1, 0, 0) = (-2, 10, 0), so the negative scale still
    // applies to the position, while the node's own scale turns from -2 into 2. The node takes the
    // system's world transform as its local one, so no parent transform may come on top.
    EXPECT_EQ(pkNode->GetTranslate(), NiVec3(-2, 10, 0));
    EXPECT_EQ(pkNode->GetRotate(), kTurn);
    EXPECT_EQ(pkNode->GetScale(), 2.0f);
    EXPECT_EQ(pkNode->GetWorldTranslate(), NiVec3(-2, 10, 0));
    EXPECT_EQ(pkNode->GetWorldScale(), 2.0f);
}

// Accepts every object it is handed and records the geometry that would be drawn.
class RecordingCuller : public NiCuller {
public:
    RecordingCuller() { SetCustomReceiver(true); }
    // Passes the object straight on without a visibility test, so m_kDrawn depends on how the
    // scene is walked and not on a camera.
    void Process(NiAVObject* pkObject) override { pkObject->AcceptVisible(*this); }
    void ReceiveVisible(NiGeometry* pkGeometry) override { m_kDrawn.push_back(pkGeometry); }
    std::vector<NiAVObject*> m_kDrawn;
};

TEST_F(NiMeshParticleSystemTest, IsCulledAndDrawnThroughItsMeshesWithTheMeshNodesBound) {
    NiPointer<NiMeshParticleSystem> spSystem = MakeMeshSystem(8);
    spSystem->SetName("system");
    NiPointer<NiPSysMeshUpdateModifier> spMeshes = new NiPSysMeshUpdateModifier("meshes", 6500);
    spMeshes->SetMeshAt(0, MakeMesh("mesh", 0.5f));
    spSystem->AddModifier(spMeshes);
    // Order 7000 puts this modifier after the mesh modifier's 6500, so the bound is worked out
    // once the meshes have been updated.
    NiPointer<NiPSysBoundUpdateModifier> spBound = new NiPSysBoundUpdateModifier("bound", 7000);
    spBound->SetUpdateSkip(1);
    spSystem->AddModifier(spBound);
    (new NiPSysUpdateCtlr())->AttachTo(spSystem);
    NiMeshPSysData* pkData = spSystem->GetMeshPSysData();
    // Particles at x = 0 and x = 4 with meshes of radius 0.5 give a sphere around x = 2 that
    // reaches 2 + 0.5 = 2.5. InitializeNewParticle lets the mesh modifier fill the slot; the
    // update afterwards makes both particles live.
    for (float fX : {0.0f, 4.0f}) {
        const std::uint16_t usSlot = particle_test::AddParticle(*pkData, {NiVec3(fX, 0, 0)});
        spSystem->InitializeNewParticle(usSlot);
    }
    spSystem->PropagateUpdate(1.0f, true);

    const NiSphereBound& kNodeBound = pkData->GetMeshNode()->GetWorldBound();
    EXPECT_EQ(kNodeBound.m_kCenter, NiVec3(2, 0, 0));
    EXPECT_EQ(kNodeBound.m_fRadius, 2.5f);
    EXPECT_EQ(spSystem->GetWorldBound().m_kCenter, kNodeBound.m_kCenter);
    EXPECT_EQ(spSystem->GetWorldBound().m_fRadius, kNodeBound.m_fRadius);

    RecordingCuller kCuller;
    spSystem->AcceptVisible(kCuller);
    const NiNode* pkNode = pkData->GetMeshNode();
    EXPECT_EQ(kCuller.m_kDrawn, (std::vector<NiAVObject*>{pkNode->GetAt(0), pkNode->GetAt(1)}));
    // A mesh still waiting for its batch is not drawn.
    spSystem->InitializeNewParticle(particle_test::AddParticle(*pkData, {}));
    // Cleared so that the count of 2 belongs to the second pass alone. No step has resolved the
    // third particle's batch yet.
    kCuller.m_kDrawn.clear();
    spSystem->AcceptVisible(kCuller);
    EXPECT_EQ(kCuller.m_kDrawn.size(), 2u);
}

TEST_F(NiMeshParticleSystemTest, IsNeverRigidAndLeavesItsMeshNodeNotRigid) {
    NiPointer<NiMeshParticleSystem> spSystem = MakeMeshSystem(2);
    NiNode* pkNode = spSystem->GetMeshPSysData()->GetMeshNode();
    AddMeshParticles(*spSystem->GetMeshPSysData(), {0});
    EXPECT_TRUE(pkNode->GetSelectiveUpdateRigid());
    // Both flags start at the opposite of what is expected, so the checks prove that the call
    // wrote them.
    bool bSelective = false;
    bool bRigid = true;
    spSystem->ComputeUpdateFlags(bSelective, false, bRigid);
    EXPECT_TRUE(bSelective);
    EXPECT_FALSE(bRigid);
    EXPECT_FALSE(pkNode->GetSelectiveUpdateRigid());
    EXPECT_FALSE(spSystem->GetSelectiveUpdateRigid());
}

TEST_F(NiMeshParticleSystemTest, HandsItsPropertyStateToItsMeshes) {
    NiPointer<NiMeshParticleSystem> spSystem = MakeMeshSystem(2);
    std::vector<NiAVObject*> kMeshes = AddMeshParticles(*spSystem->GetMeshPSysData(), {0});
    NiPointer<NiMaterialProperty> spMaterial = new NiMaterialProperty();
    spSystem->AttachProperty(spMaterial);
    // The material sits on the system. This call has to carry the state down through the mesh node
    // to the mesh, where the check picks it up.
    spSystem->RefreshProperties();
    const auto* pkMesh = static_cast<NiGeometry*>(kMeshes[0]);
    ASSERT_NE(pkMesh->GetActiveProperties(), nullptr);
    EXPECT_EQ(pkMesh->GetActiveProperties()->GetMaterial(), spMaterial);
}

TEST_F(NiMeshParticleSystemTest, ACloneKeepsTheLastUpdateAndItsOwnMeshes) {
    NiPointer<NiMeshParticleSystem> spSystem = MakeMeshSystem(2);
    AddMeshParticles(*spSystem->GetMeshPSysData(), {0});
    spSystem->PropagateUpdate(3.0f, false);
    NiPointer<NiMeshParticleSystem> spClone = static_cast<NiMeshParticleSystem*>(spSystem->Duplicate());
    EXPECT_EQ(spClone->GetLastUpdate(), 3.0f);
    EXPECT_FALSE(spClone->GetUpdateControllers());
    ASSERT_NE(spClone->GetMeshPSysData(), nullptr);
    EXPECT_NE(spClone->GetMeshPSysData(), spSystem->GetMeshPSysData());
    // A shared mesh would be placed by two systems at once, so the clone needs its own.
    EXPECT_NE(spClone->GetMeshPSysData()->GetMeshNode()->GetAt(0), spSystem->GetMeshPSysData()->GetMeshNode()->GetAt(0));
    EXPECT_EQ(particle_test::DescribeFrom(*spSystem, "NiMeshParticleSystem").size(), 1u);
}

TEST_F(NiMeshParticleSystemTest, ALoadFailsWhenTheDataIsNotMeshParticleData) {
    NiPointer<NiMeshParticleSystem> spSystem = new NiMeshParticleSystem();
    // Plain particle data is put where mesh data belongs. Saving lets it pass; the type is checked
    // when the file is loaded, which then reports damage.
    spSystem->SetModelData(particle_test::MakeSystem(2)->GetPSysData());
    EXPECT_FALSE(Load(test_support::SaveToBytes(spSystem)));
    EXPECT_EQ(m_kStream.GetErrorCode(), NI_STREAM_DAMAGED);
}

}  // namespace
