/*
 * Checks the modifier that measures a particle system's bound and the one that gives mesh
 * particles their meshes. The bound tests place particles, call Advance and read back the bound,
 * the current slice and the sphere kept for each slice; a slice is every n-th slot, and one is
 * measured per step while the spheres of the others are merged in. The mesh tests follow a mesh
 * from its template or a pool into the slot of a new particle, then through a step that places it.
 * Both groups also cover files, copies and descriptions.
 */
#include "engine/particles/modifiers/NiPSysBoundUpdateModifier.h"
#include "engine/particles/modifiers/NiPSysMeshUpdateModifier.h"

#include "engine/core/geometry/NiGeometry.h"
#include "engine/core/object/NiCloneContext.h"
#include "engine/core/object/NiTimeController.h"
#include "engine/core/properties/NiActiveProperties.h"
#include "engine/core/properties/NiMaterialProperty.h"
#include "engine/core/scene/NiNode.h"
#include "engine/core/stream/NiObjectStream.h"
#include "engine/particles/emitters/NiPSysMeshEmitter.h"
#include "engine/particles/system/NiMeshPSysData.h"
#include "engine/particles/system/NiMeshParticleSystem.h"

#include "tests/engine/particles/MeshParticleTestObjects.h"
#include "tests/engine/particles/ParticleTestObjects.h"
#include "tests/support/NifFile.h"
#include "tests/support/engine/RecordingRenderer.h"
#include "tests/support/engine/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using particle_test::AddLiveParticles;
using particle_test::AddMeshParticles;
using particle_test::MakeMesh;
using particle_test::MakeMeshData;
using particle_test::MakeMeshSystem;
using particle_test::MakeSystem;
using particle_test::ParticleSpec;
using NiPSysBoundUpdateModifierTest = particle_test::ParticleTest;
using NiPSysMeshUpdateModifierTest = particle_test::ParticleTest;
namespace nif = test_support::nif;

// --- Bound update ----------------------------------------------------------------------------

NiPointer<NiPSysBoundUpdateModifier> BoundModifier(NiParticleSystem& kSystem, std::int16_t sSkip) {
    NiPointer<NiPSysBoundUpdateModifier> spBound = new NiPSysBoundUpdateModifier("bound", 7000);
    // The setter takes an unsigned value, so a skip of -1 goes in as 65535; the getter gives it
    // back as -1.
    spBound->SetUpdateSkip(static_cast<std::uint16_t>(sSkip));
    kSystem.AddModifier(spBound);
    return spBound;
}

// n live particles at (i, 0, 0).
void AddRow(NiPSysData& kData, std::uint16_t usCount) {
    std::vector<ParticleSpec> kSpecs(usCount);
    // With radius and size 1, a row of n particles spans x from -1 to n.
    for (std::uint16_t i = 0; i < usCount; ++i) kSpecs[i].kPosition = NiVec3(static_cast<float>(i), 0, 0);
    AddLiveParticles(kData, kSpecs);
}

TEST_F(NiPSysBoundUpdateModifierTest, NoLiveParticlesGiveAnEmptyBoundAndRestartTheSlices) {
    NiPointer<NiParticleSystem> spSystem = MakeSystem(200);
    NiPSysData* pkData = spSystem->GetPSysData();
    NiPointer<NiPSysBoundUpdateModifier> spBound = BoundModifier(*spSystem, 3);
    AddRow(*pkData, 150);
    spBound->Advance(0.0f, pkData);
    // With 150 live particles and a skip of 3 the work is split, so one step moves on to slice 1.
    // Without this the reset to 0 below would prove nothing.
    ASSERT_EQ(spBound->GetCurrentSlice(), 1);

    // Sets the live count to zero while the arrays and the spheres of the earlier step stay in
    // place, so the empty bound has to come from the count.
    pkData->SetActiveVertexCount(0);
    spBound->Advance(0.0f, pkData);
    EXPECT_EQ(pkData->GetBound().m_kCenter, NiVec3(0, 0, 0));
    EXPECT_EQ(pkData->GetBound().m_fRadius, 0.0f);
    EXPECT_EQ(spBound->GetCurrentSlice(), 0);
}

TEST_F(NiPSysBoundUpdateModifierTest, ASkipOfOneOrZeroMeasuresTheWholeSystemEveryStep) {
    for (std::int16_t sSkip : {1, 0}) {
        SCOPED_TRACE(sSkip);
        NiPointer<NiParticleSystem> spSystem = MakeSystem(200);
        NiPSysData* pkData = spSystem->GetPSysData();
        NiPointer<NiPSysBoundUpdateModifier> spBound = BoundModifier(*spSystem, sSkip);
        AddLiveParticles(*pkData, {{NiVec3(0, 0, 0)}, {NiVec3(10, 0, 0)}, {NiVec3(0, 4, 0)}});
        // Two steps are taken so that a slice counter that wrongly moved on would show up in the
        // second one.
        for (int iStep = 0; iStep < 2; ++iStep) {
            spBound->Advance(0.0f, pkData);
            // The box from (-1, -1, -1) to (11, 5, 1).
            EXPECT_EQ(pkData->GetBound().m_kCenter, NiVec3(5, 2, 0));
            // The sides of the box are 12, 6 and 2, and 144 + 36 + 4 = 184. The radius is half the
            // diagonal, about 6.78.
            EXPECT_FLOAT_EQ(pkData->GetBound().m_fRadius, std::sqrt(184.0f) / 2);
            EXPECT_EQ(spBound->GetCurrentSlice(), 0);
        }
        // A skip of 0 counts as one slice, so there is still a sphere to measure into.
        EXPECT_EQ(spBound->GetSliceSpheres().size(), 1u);
    }
}

TEST_F(NiPSysBoundUpdateModifierTest, ASkipOfMinusOneIsChosenFromTheCapacityOnTheFirstStep) {
    struct Case {
        bool bMeshes;
        std::int16_t sExpected;
    };
    // 120 / 50 + 1 and 120 / 20 + 1.
    for (const Case& kCase : {Case{false, 3}, Case{true, 7}}) {
        SCOPED_TRACE(kCase.bMeshes);
        // MakeSystem and MakeMeshSystem return different pointer types, so one branch is converted
        // to give the conditional a single type.
        NiPointer<NiParticleSystem> spSystem = kCase.bMeshes ? NiPointer<NiParticleSystem>(MakeMeshSystem(120))
                                                             : MakeSystem(120);
        NiPointer<NiPSysBoundUpdateModifier> spBound = BoundModifier(*spSystem, -1);
        // Attaching the modifier does not settle the skip; it stays at -1 until the first Advance.
        EXPECT_EQ(spBound->GetUpdateSkip(), -1);
        // A single live particle is enough, because the skip follows the capacity of 120 and not
        // the live count. The divisions drop the remainder: 120 / 50 is 2, giving 3, and 120 / 20
        // is 6, giving 7.
        AddRow(*spSystem->GetPSysData(), 1);
        spBound->Advance(0.0f, spSystem->GetPSysData());
        EXPECT_EQ(spBound->GetUpdateSkip(), kCase.sExpected);
        EXPECT_EQ(spBound->GetSliceSpheres().size(), static_cast<std::size_t>(kCase.sExpected));
    }
}

TEST_F(NiPSysBoundUpdateModifierTest, ThirtyLiveParticlesWithSkipFourMeasureEverythingInOneSlice) {
    NiPointer<NiParticleSystem> spSystem = MakeSystem(200);
    NiPSysData* pkData = spSystem->GetPSysData();
    NiPointer<NiPSysBoundUpdateModifier> spBound = BoundModifier(*spSystem, 4);
    AddRow(*pkData, 30);
    for (int iStep = 0; iStep < 3; ++iStep) {
        spBound->Advance(0.0f, pkData);
        // With so few live particles the step covers every slot at once, so the slice never leaves
        // 0 although the skip is 4.
        EXPECT_EQ(spBound->GetCurrentSlice(), 0);
        // x from -1 to 30.
        EXPECT_EQ(pkData->GetBound().m_kCenter, NiVec3(14.5f, 0, 0));
    }
    // The number of spheres follows the skip, not the slices in use. The unused ones must have
    // radius 0 so that they add nothing to the merged bound.
    ASSERT_EQ(spBound->GetSliceSpheres().size(), 4u);
    EXPECT_EQ(spBound->GetSliceSpheres()[3].m_fRadius, 0.0f);
}

TEST_F(NiPSysBoundUpdateModifierTest, EachStepMeasuresOneSliceAndMergesTheOthers) {
    NiPointer<NiParticleSystem> spSystem = MakeSystem(200);
    NiPSysData* pkData = spSystem->GetPSysData();
    NiPointer<NiPSysBoundUpdateModifier> spBound = BoundModifier(*spSystem, 2);
    AddRow(*pkData, 100);
    // Radius 0.5 with size 1 gives each particle an extent of 0.5.
    std::fill_n(pkData->GetRadii(), 100, 0.5f);
    // Only slice 1 (odd slots) reaches it.
    pkData->GetVertices()[99] = NiVec3(1000, 0, 0);

    spBound->Advance(0.0f, pkData);
    // Taken by value, because the next Advance overwrites the bound in the data.
    const NiSphereBound kFirst = pkData->GetBound();
    // Slice 0 holds the even slots 0 to 98, so x runs from -0.5 to 98.5 and the centre is 49. The
    // particle at 1000 is in slot 99 and has not been seen yet.
    EXPECT_EQ(kFirst.m_kCenter, NiVec3(49, 0, 0));
    EXPECT_LT(kFirst.m_kCenter.x + kFirst.m_fRadius, 1000.0f);
    EXPECT_EQ(spBound->GetCurrentSlice(), 1);

    spBound->Advance(0.0f, pkData);
    const NiSphereBound& kBoth = pkData->GetBound();
    // After the second step the bound must reach the far particle's edge at 1000 + 0.5 and still
    // cover slice 0 down to -0.5. The small margin allows for rounding when spheres are merged.
    EXPECT_GE(kBoth.m_kCenter.x + kBoth.m_fRadius, 1000.5f - 1e-3f);
    EXPECT_LE(kBoth.m_kCenter.x - kBoth.m_fRadius, -0.5f + 1e-3f);
    EXPECT_EQ(spBound->GetCurrentSlice(), 0);
    // Slice 1's box starts at particle 0's position, without its extent.
    EXPECT_EQ(spBound->GetSliceSpheres()[1].m_kCenter, NiVec3(500.25f, 0, 0));
}

TEST_F(NiPSysBoundUpdateModifierTest, MeasuresEachParticleAsSizeTimesRadiusWithMissingArraysAsZeroAndOne) {
    struct Case {
        const char* pcName;
        bool bRadii;
        bool bSizes;
        float fRadius;
    };
    // The extent is size times radius on each axis, and the bound's radius is half the diagonal of
    // the resulting box. Size 2 with radius 1 gives |(2, 2, 2)|. Missing radii count as 0, so the
    // bound shrinks to a point. Missing sizes count as 1, which gives |(1, 1, 1)|.
    const Case akCases[] = {
        {"radius 1, size 2", true, true, std::sqrt(12.0f)},  // |(2, 2, 2)| = 3.4641
        {"no radii", false, true, 0.0f},
        {"no sizes", true, false, std::sqrt(3.0f)},
    };
    for (const Case& kCase : akCases) {
        SCOPED_TRACE(kCase.pcName);
        NiPointer<NiParticleSystem> spSystem = MakeSystem(4);
        NiPSysData* pkData = spSystem->GetPSysData();
        NiPointer<NiPSysBoundUpdateModifier> spBound = BoundModifier(*spSystem, 1);
        AddLiveParticles(*pkData, {{NiVec3(5, 0, 0)}});
        // The size is written before the arrays are dropped, because afterwards there may be no
        // size array to write to.
        pkData->GetSizes()[0] = 2.0f;
        if (!kCase.bRadii) pkData->SetRadii(nullptr);
        if (!kCase.bSizes) pkData->SetSizes(nullptr);
        spBound->Advance(0.0f, pkData);
        EXPECT_EQ(pkData->GetBound().m_kCenter, NiVec3(5, 0, 0));
        EXPECT_FLOAT_EQ(pkData->GetBound().m_fRadius, kCase.fRadius);
    }
}

TEST_F(NiPSysBoundUpdateModifierTest, ANegativeSizeTimesRadiusIsMeasuredByItsMagnitude) {
    // Emitters with a radius variation above the radius give negative radii; such a
    // particle is drawn as large as its magnitude.
    struct Case {
        const char* pcName;
        std::vector<ParticleSpec> kParticles;
        std::vector<float> kRadii;
        NiVec3 kCentre;
        float fRadius;
    };
    // In the second case the far particle covers x from 8 to 12 and the near one from -1 to 1. The
    // sides are 13, 4 and 4, and 169 + 16 + 16 = 201.
    const Case akCases[] = {
        {"one particle, radius -2", {{NiVec3(5, 0, 0)}}, {-2.0f}, NiVec3(5, 0, 0), std::sqrt(12.0f)},
        {"two particles, the far one -2", {{NiVec3(0, 0, 0)}, {NiVec3(10, 0, 0)}}, {1.0f, -2.0f}, NiVec3(5.5f, 0, 0),
         std::sqrt(201.0f) * 0.5f},  // the box from (-1, -2, -2) to (12, 2, 2)
    };
    for (const Case& kCase : akCases) {
        SCOPED_TRACE(kCase.pcName);
        NiPointer<NiParticleSystem> spSystem = MakeSystem(4);
        NiPSysData* pkData = spSystem->GetPSysData();
        NiPointer<NiPSysBoundUpdateModifier> spBound = BoundModifier(*spSystem, 1);
        AddLiveParticles(*pkData, kCase.kParticles);
        // The radii are written after the particles are added, so that Advance reads the values of
        // the case.
        std::copy(kCase.kRadii.begin(), kCase.kRadii.end(), pkData->GetRadii());
        spBound->Advance(0.0f, pkData);
        EXPECT_EQ(pkData->GetBound().m_kCenter, kCase.kCentre);
        EXPECT_FLOAT_EQ(pkData->GetBound().m_fRadius, kCase.fRadius);
    }
}

TEST_F(NiPSysBoundUpdateModifierTest, TheCurrentSliceStaysInsideTheSpheresWhenSlicesBecomeFewer) {
    NiPointer<NiParticleSystem> spSystem = MakeSystem(200);
    NiPSysData* pkData = spSystem->GetPSysData();
    NiPointer<NiPSysBoundUpdateModifier> spBound = BoundModifier(*spSystem, 4);
    AddRow(*pkData, 200);
    for (int iStep = 0; iStep < 3; ++iStep) spBound->Advance(0.0f, pkData);
    // Three of the four slices have been measured, so the next step would take slice 3.
    ASSERT_EQ(spBound->GetCurrentSlice(), 3);

    // Fewer live particles: two slices this step.
    pkData->SetActiveVertexCount(60);
    // With two slices there is no slice 3, so the step starts again at slice 0 and then moves on
    // to 1.
    spBound->Advance(0.0f, pkData);
    EXPECT_EQ(spBound->GetCurrentSlice(), 1);
    // Slice 0 (even slots, x from -1 to 59) was measured; the older sphere of slice 1 is merged in.
    EXPECT_EQ(spBound->GetSliceSpheres()[0].m_kCenter, NiVec3(29, 0, 0));
    // Slice 2 is no longer in use, so its old sphere has to be cleared; otherwise its stale extent
    // would still be merged into the bound.
    EXPECT_EQ(spBound->GetSliceSpheres()[2].m_fRadius, 0.0f);

    // A smaller skip.
    pkData->SetActiveVertexCount(200);
    // With 200 live particles there are four slices again, and two steps lead from slice 1 to
    // slice 3.
    for (int iStep = 0; iStep < 2; ++iStep) spBound->Advance(0.0f, pkData);
    ASSERT_EQ(spBound->GetCurrentSlice(), 3);
    // Setting the skip resizes the spheres and restarts at slice 0 at once, without waiting for a
    // step. Keeping slice 3 would index past the two spheres left.
    spBound->SetUpdateSkip(2);
    EXPECT_EQ(spBound->GetCurrentSlice(), 0);
    EXPECT_EQ(spBound->GetSliceSpheres().size(), 2u);
    spBound->Advance(0.0f, pkData);
    EXPECT_EQ(spBound->GetCurrentSlice(), 1);
}

TEST_F(NiPSysBoundUpdateModifierTest, MeshParticlesAreMeasuredByTheirMeshesIntoTheMeshNode) {
    NiPointer<NiMeshParticleSystem> spSystem = MakeMeshSystem(4);
    NiMeshPSysData* pkData = spSystem->GetMeshPSysData();
    NiPointer<NiPSysBoundUpdateModifier> spBound = BoundModifier(*spSystem, 1);
    std::vector<NiAVObject*> kMeshes = AddMeshParticles(*pkData, {0, 0, 0});
    // The world bounds are set by hand, since nothing updates the meshes in this test and the
    // modifier reads these bounds directly.
    kMeshes[0]->SetWorldBound(NiSphereBound(NiVec3(0, 0, 0), 1.0f));
    kMeshes[2]->SetWorldBound(NiSphereBound(NiVec3(10, 0, 0), 1.0f));
    // A slot without a mesh is passed over.
    pkData->GetMeshNode()->RemoveChildAt(1);
    // An unlikely bound that shows below whether the data's own bound was written.
    const NiSphereBound kSentinel(NiVec3(7, 7, 7), 7.0f);
    pkData->SetBound(kSentinel);

    spBound->Advance(0.0f, pkData);
    const NiSphereBound& kNodeBound = pkData->GetMeshNode()->GetWorldBound();
    EXPECT_EQ(kNodeBound.m_kCenter, NiVec3(5, 0, 0));
    // The two spheres span x from -1 to 11, so the centre is 5 and the radius 6. For mesh
    // particles the result goes to the mesh node and the data's bound is left alone.
    EXPECT_EQ(kNodeBound.m_fRadius, 6.0f);
    EXPECT_TRUE(pkData->GetBound().Equals(kSentinel));
}

TEST_F(NiPSysBoundUpdateModifierTest, ReadsWritesCopiesAndDescribesItsSkip) {
    test_support::NifFile kFile(0x0A010000, {"NiPSysBoundUpdateModifier"});
    // The last field is the skip; 0xFFFF must read back as -1.
    kFile.Begin(0).Name("bound").U32(7000).U32(nif::NONE).U8(1).U16(0xFFFF);
    kFile.End();
    auto* pkRead = LoadTop<NiPSysBoundUpdateModifier>(kFile.Bytes());
    ASSERT_NE(pkRead, nullptr) << m_kStream.GetErrorText();
    EXPECT_EQ(pkRead->GetUpdateSkip(), -1);
    // With the skip still unsettled there is one sphere, until the first step picks a number of
    // slices.
    EXPECT_EQ(pkRead->GetSliceSpheres().size(), 1u);
    EXPECT_EQ(particle_test::DescribeFrom(*pkRead, "NiPSysBoundUpdateModifier"),
              (std::vector<std::string>{"--- NiPSysBoundUpdateModifier ---", "Update Skip = -1"}));

    NiPointer<NiParticleSystem> spSystem = MakeSystem(200);
    NiPointer<NiPSysBoundUpdateModifier> spBound = BoundModifier(*spSystem, 3);
    AddRow(*spSystem->GetPSysData(), 150);
    spBound->Advance(0.0f, spSystem->GetPSysData());
    NiPointer<NiPSysBoundUpdateModifier> spCopy = test_support::RoundTrip(spBound);
    ASSERT_NE(spCopy, nullptr);
    EXPECT_EQ(spCopy->GetUpdateSkip(), 3);
    // The original has taken a step and stands at slice 1 while the loaded copy has not, so
    // equality depends on the stored fields and not on the progress of the measuring.
    EXPECT_TRUE(spCopy->EqualsObject(spBound));

    NiPointer<NiPSysBoundUpdateModifier> spClone = static_cast<NiPSysBoundUpdateModifier*>(spBound->Duplicate());
    EXPECT_EQ(spClone->GetUpdateSkip(), 3);
    // A clone keeps the skip but starts its measuring afresh: slice 0, and one empty sphere for
    // each of its three slices.
    EXPECT_EQ(spClone->GetCurrentSlice(), 0);
    ASSERT_EQ(spClone->GetSliceSpheres().size(), 3u);
    EXPECT_EQ(spClone->GetSliceSpheres()[0].m_fRadius, 0.0f);
    spClone->SetUpdateSkip(4);
    EXPECT_FALSE(spClone->EqualsObject(spBound));
}

// --- Mesh update -----------------------------------------------------------------------------

// Records the times of its updates.
class TimeProbe : public NiTimeController {
public:
    // Keeps each time it is given, in order, so a test can check both how often a mesh was updated
    // and at what time.
    void AdvanceTo(float fTime) override { m_kTimes.push_back(fTime); }
    // Lets the probe be attached to whatever object a test picks.
    bool HasValidTarget() const override { return true; }
    std::vector<float> m_kTimes;
};

// Gives the system a mesh update modifier with one template per name, in slot order. A null name
// makes an empty slot, which still counts as a slot. The mesh made in the loop lives until the end
// of its statement, so the modifier has to take its own reference within SetMeshAt.
NiPointer<NiPSysMeshUpdateModifier> MeshModifier(NiParticleSystem& kSystem, std::initializer_list<const char*> kTemplates) {
    NiPointer<NiPSysMeshUpdateModifier> spMeshes = new NiPSysMeshUpdateModifier("meshes", 6500);
    std::uint32_t i = 0;
    for (const char* pcName : kTemplates) spMeshes->SetMeshAt(i++, pcName ? MakeMesh(pcName).Get() : nullptr);
    kSystem.AddModifier(spMeshes);
    return spMeshes;
}

// A new particle of the generation in the data's next slot, prepared by the system.
std::uint16_t NewParticle(NiParticleSystem& kSystem, std::uint16_t usGeneration) {
    ParticleSpec kSpec;
    kSpec.usGeneration = usGeneration;
    const std::uint16_t usSlot = particle_test::AddParticle(*kSystem.GetPSysData(), kSpec);
    // Adding the particle just fills its slot in the data. This call is what lets the system's
    // modifiers prepare it, and so what gives it a mesh.
    kSystem.InitializeNewParticle(usSlot);
    return usSlot;
}

TEST_F(NiPSysMeshUpdateModifierTest, ANewParticleGetsACopyOfItsGenerationsTemplateOrTheLastOne) {
    NiPointer<NiMeshParticleSystem> spSystem = MakeMeshSystem(4);
    NiPointer<NiPSysMeshUpdateModifier> spMeshes = MeshModifier(*spSystem, {"t0", "t1"});
    NiNode* pkNode = spSystem->GetMeshPSysData()->GetMeshNode();
    const struct {
        std::uint16_t usGeneration;
        std::uint32_t uiTemplate;
    } akCases[] = {{5, 1}, {0, 0}, {1, 1}};
    for (const auto& kCase : akCases) {
        SCOPED_TRACE(kCase.usGeneration);
        const std::uint16_t usSlot = NewParticle(*spSystem, kCase.usGeneration);
        // A particle's mesh sits in the mesh node at the same index as the particle's slot.
        auto* pkCopy = NiDynamicCast<NiGeometry>(pkNode->GetAt(usSlot));
        ASSERT_NE(pkCopy, nullptr);
        const auto* pkTemplate = static_cast<NiGeometry*>(spMeshes->GetMeshAt(kCase.uiTemplate));
        EXPECT_NE(pkCopy, pkTemplate);
        // The copy is an object of its own but shares the template's model data, so a new particle
        // does not duplicate the geometry.
        EXPECT_EQ(pkCopy->GetModelData(), pkTemplate->GetModelData());
        // The copy starts out culled, since no step has placed it at its particle yet.
        EXPECT_TRUE(pkCopy->GetAppCulled());
        EXPECT_EQ(pkCopy->GetParent(), pkNode);
    }
}

TEST_F(NiPSysMeshUpdateModifierTest, APooledMeshIsReusedWithItsAnimationsRestartedAndTheSystemsProperties) {
    NiPointer<NiMeshParticleSystem> spSystem = MakeMeshSystem(4);
    MeshModifier(*spSystem, {"t0", "t1"});
    NiMeshPSysData* pkData = spSystem->GetMeshPSysData();
    pkData->SetDefaultPoolSize(2);
    pkData->SetPoolCount(2);
    NiPointer<NiMaterialProperty> spMaterial = new NiMaterialProperty();
    spSystem->AttachProperty(spMaterial);
    // The system's active properties must hold the material before a particle is made, because
    // they are what the mesh takes over.
    spSystem->RefreshProperties();

    // A node mesh whose child is animated.
    NiPointer<NiNode> spPooled = new NiNode();
    NiPointer<NiAVObject> spPart = MakeMesh("part");
    spPooled->AddChild(spPart);
    NiPointer<TimeProbe> spProbe = new TimeProbe();
    spProbe->AttachTo(spPart);
    // The probe is switched off so that finding it active later shows that taking the mesh from
    // the pool restarted it.
    spProbe->SetActive(false);
    // Pool 1 belongs to the last template. The particle made below is of generation 3, which falls
    // back to that template and so draws from this pool.
    pkData->ReturnToPool(1, spPooled.Get());
    // What a slot held before is let go.
    NiPointer<NiAVObject> spStale = MakeMesh("stale");
    pkData->GetMeshNode()->ReplaceChildAt(0, spStale);

    const std::uint16_t usSlot = NewParticle(*spSystem, 3);
    ASSERT_EQ(usSlot, 0);
    // The pooled object itself is used and not a copy, which is also why the pool is empty on the
    // next line.
    EXPECT_EQ(pkData->GetMeshNode()->GetAt(0), spPooled);
    EXPECT_EQ(pkData->GetPool(1)->GetSize(), 0u);
    // The single reference left is spStale's own, so the mesh node has released it.
    EXPECT_EQ(spStale->GetReferenceCount(), 1u);
    EXPECT_TRUE(spPooled->GetAppCulled());
    EXPECT_TRUE(spProbe->GetActive());
    const auto* pkPart = static_cast<NiGeometry*>(spPart.Get());
    ASSERT_NE(pkPart->GetActiveProperties(), nullptr);
    // The material was attached to the system alone, so it must have been passed down through the
    // pooled node to its child.
    EXPECT_EQ(pkPart->GetActiveProperties()->GetMaterial(), spMaterial);
}

TEST_F(NiPSysMeshUpdateModifierTest, GivesNoMeshWithoutATemplateOrAMeshNode) {
    struct Case {
        const char* pcName;
        bool bTemplates;
        bool bNode;
    };
    for (const Case& kCase : {Case{"no templates", false, true}, Case{"no mesh node", true, false}}) {
        SCOPED_TRACE(kCase.pcName);
        NiPointer<NiMeshParticleSystem> spSystem = MakeMeshSystem(4);
        if (kCase.bTemplates) {
            MeshModifier(*spSystem, {"t0"});
        } else {
            MeshModifier(*spSystem, {});
        }
        NiMeshPSysData* pkData = spSystem->GetMeshPSysData();
        // Holds the node itself, so that its children can still be counted after the data lets go
        // of it.
        NiPointer<NiNode> spNode = pkData->GetMeshNode();
        if (!kCase.bNode) pkData->SetMeshNode(nullptr);
        NewParticle(*spSystem, 0);
        // The step runs the modifiers over a particle that has no mesh. The particle must stay
        // alive and must not be given a mesh late.
        spSystem->StepParticles(1.0f);
        EXPECT_EQ(pkData->GetActiveVertexCount(), 1);
        EXPECT_EQ(spNode->GetChildCount(), 0u);
    }
    // An empty template slot gives no mesh either.
    NiPointer<NiMeshParticleSystem> spSystem = MakeMeshSystem(4);
    // Generation 1 picks slot 1, which exists but is empty. There is no fallback to t0: the
    // last-template rule is for generations past the end.
    MeshModifier(*spSystem, {"t0", nullptr});
    NewParticle(*spSystem, 1);
    EXPECT_EQ(spSystem->GetMeshPSysData()->GetMeshNode()->GetChildCount(), 0u);
}

TEST_F(NiPSysMeshUpdateModifierTest, PlacesEachMeshAtItsParticleAndUpdatesItAtTheParticlesAge) {
    for (bool bRotations : {true, false}) {
        SCOPED_TRACE(bRotations);
        NiPointer<NiMeshParticleSystem> spSystem = MakeMeshSystem(4, bRotations);
        spSystem->SetTranslate(NiVec3(0, 100, 0));
        // Brings the system's world transform up to date, so that the offset of 100 is in place
        // when the step computes world positions.
        spSystem->PropagateUpdate(0.0f, false);
        // No templates are needed, because the meshes are put into the slots directly and Advance
        // just has to place them.
        NiPointer<NiPSysMeshUpdateModifier> spMeshes = MeshModifier(*spSystem, {});
        NiMeshPSysData* pkData = spSystem->GetMeshPSysData();
        std::vector<NiAVObject*> kMeshes = AddMeshParticles(*pkData, {0, 0, 0});
        // Leaves a gap before the mesh being checked, so the step has to pass over an empty slot
        // without shifting the later ones.
        pkData->GetMeshNode()->RemoveChildAt(1);
        pkData->GetVertices()[2] = NiVec3(1, 2, 3);
        pkData->GetRadii()[2] = 1.5f;
        pkData->GetSizes()[2] = -2.0f;
        pkData->GetParticleInfo()[2].m_fAge = 0.75f;
        if (bRotations) {
            pkData->GetRotationAngles()[2] = 0.5f;
            pkData->GetRotationAxes()[2] = NiVec3(0, 0, 1);
        }
        NiPointer<TimeProbe> spProbe = new TimeProbe();
        spProbe->AttachTo(kMeshes[2]);

        // The step's time is 2 while the particle's age is 0.75, which shows which of the two
        // reaches the mesh's controllers.
        spMeshes->Advance(2.0f, pkData);
        EXPECT_EQ(kMeshes[2]->GetTranslate(), NiVec3(1, 2, 3));
        // The scale is the magnitude of radius times size: |1.5 * -2| = 3.
        EXPECT_EQ(kMeshes[2]->GetScale(), 3.0f);
        // Without rotation arrays the mesh keeps the identity rotation.
        NiMat33 kExpected = NiMat33::IDENTITY;
        if (bRotations) kExpected.MakeRotation(0.5f, 0, 0, 1);
        EXPECT_EQ(kMeshes[2]->GetRotate(), kExpected);
        // A single entry means the mesh was updated once in the step, at the particle's age.
        EXPECT_EQ(spProbe->m_kTimes, std::vector<float>{0.75f});
        // The local position (1, 2, 3) under the system's offset of 100 in y gives 102, so the
        // world transform was refreshed within the same step.
        EXPECT_EQ(kMeshes[2]->GetWorldTranslate(), NiVec3(1, 102, 3));
    }
}

TEST_F(NiPSysMeshUpdateModifierTest, AlwaysRunsAtOrder6500WhateverTheFileStores) {
    NiPointer<NiMeshParticleSystem> spSystem = MakeMeshSystem(4);
    // An order of 3 is given here, and 12 is stored in the file below. Both must be replaced by
    // 6500 on loading.
    NiPointer<NiPSysMeshUpdateModifier> spMeshes = new NiPSysMeshUpdateModifier("meshes", 3);
    NiPointer<NiPSysMeshUpdateModifier> spCopy = test_support::RoundTrip(spMeshes);
    ASSERT_NE(spCopy, nullptr);
    EXPECT_EQ(spCopy->GetOrder(), 6500u);

    test_support::NifFile kFile(0x0A010000, {"NiPSysMeshUpdateModifier"});
    kFile.Begin(0).Name("meshes").U32(12).U32(nif::NONE).U8(1).U32(0);
    kFile.End();
    auto* pkOld = LoadTop<NiPSysMeshUpdateModifier>(kFile.Bytes());
    ASSERT_NE(pkOld, nullptr) << m_kStream.GetErrorText();
    EXPECT_EQ(pkOld->GetOrder(), 6500u);
}

// A 10.1.0.0 file: a mesh particle system, its data (capacity 2, no mesh node) and a mesh
// update modifier with two empty template slots.
const test_support::NifBytes& OldMeshSystemFile(test_support::NifFile& kFile) {
    test_support::NifBytes& kBytes = kFile.Begin(0);
    kFile.Named("system").U16(0).F32(0).F32(0).F32(0);
    // An identity rotation of nine floats, followed by a scale of 1.
    kBytes.F32(1).F32(0).F32(0).F32(0).F32(1).F32(0).F32(0).F32(0).F32(1).F32(1);
    // Properties, collision object, data, skin, shader flag, world space, the modifier.
    kBytes.U32(0).U32(nif::NONE).U32(1).U32(nif::NONE).U8(0).U8(1).U32(1).U32(2);
    // The link written after the data's own parts is the mesh node, left empty.
    particle_test::OldMeshDataParts(kFile, 1).U32(nif::NONE);
    // The order of 12 is there to be overruled on loading. The count of 2 is followed by two empty
    // links, so the slots exist without any template.
    kFile.Begin(2).Name("meshes").U32(12).U32(0).U8(1).U32(2).U32(nif::NONE).U32(nif::NONE);
    return kFile.End();
}

TEST_F(NiPSysMeshUpdateModifierTest, AnOldFileGetsAPoolPerTemplateSlotAsLargeAsTheCapacity) {
    test_support::NifFile kFile(0x0A010000, {"NiMeshParticleSystem", "NiMeshPSysData", "NiPSysMeshUpdateModifier"});
    auto* pkSystem = LoadTop<NiMeshParticleSystem>(OldMeshSystemFile(kFile));
    ASSERT_NE(pkSystem, nullptr) << m_kStream.GetErrorText();
    NiMeshPSysData* pkData = pkSystem->GetMeshPSysData();
    ASSERT_NE(pkData, nullptr);
    // The pool count follows the number of template slots, even though both are empty, and each
    // pool is as large as the data's capacity of 2.
    ASSERT_EQ(pkData->GetPoolCount(), 2u);
    EXPECT_EQ(pkData->GetPool(1)->GetCapacity(), 2u);
    auto* pkMeshes = NiDynamicCast<NiPSysMeshUpdateModifier>(pkSystem->GetModifierByName("meshes"));
    ASSERT_NE(pkMeshes, nullptr);
    EXPECT_EQ(pkMeshes->GetOrder(), 6500u);
    EXPECT_EQ(pkMeshes->GetMeshCount(), 2u);
}

TEST_F(NiPSysMeshUpdateModifierTest, ALaterFileFillsThePoolsWithTemplateCopiesWhenTheDataAsks) {
    for (bool bFill : {true, false}) {
        SCOPED_TRACE(bFill);
        NiPointer<NiMeshParticleSystem> spSystem = MakeMeshSystem(4);
        NiPointer<NiPSysMeshUpdateModifier> spMeshes = new NiPSysMeshUpdateModifier("meshes", 6500);
        spMeshes->SetMeshAt(0, new NiNode());
        spMeshes->SetMeshAt(1, new NiNode());
        spSystem->AddModifier(spMeshes);
        NiMeshPSysData* pkData = spSystem->GetMeshPSysData();
        // Each pool has room for two meshes, so a filled pool holds two copies of its template.
        pkData->SetDefaultPoolSize(2);
        pkData->SetFillPoolsOnLoad(bFill);
        // The third pool has no template.
        pkData->SetPoolCount(3);

        NiPointer<NiMeshParticleSystem> spCopy = test_support::RoundTrip(spSystem);
        ASSERT_NE(spCopy, nullptr);
        NiMeshPSysData* pkCopyData = spCopy->GetMeshPSysData();
        ASSERT_EQ(pkCopyData->GetPoolCount(), 3u);
        // Pools 0 and 1 each have a template to copy from; pool 2 stays empty even when filling is
        // asked for.
        EXPECT_EQ(pkCopyData->GetPool(0)->GetSize(), bFill ? 2u : 0u);
        EXPECT_EQ(pkCopyData->GetPool(1)->GetSize(), bFill ? 2u : 0u);
        EXPECT_EQ(pkCopyData->GetPool(2)->GetSize(), 0u);
        if (bFill) {
            // The template is looked up in the loaded system, because the pools there are filled
            // from the loaded templates and not from the original ones.
            const NiAVObject* pkTemplate = static_cast<NiPSysMeshUpdateModifier*>(spCopy->GetModifierByName("meshes"))->GetMeshAt(1);
            EXPECT_NE(pkCopyData->GetPool(1)->GetAt(0), pkTemplate);
            // The two entries must be separate copies, or two particles would end up sharing one
            // mesh.
            EXPECT_NE(pkCopyData->GetPool(1)->GetAt(0), pkCopyData->GetPool(1)->GetAt(1));
        }
    }
}

TEST_F(NiPSysMeshUpdateModifierTest, WritesCopiesAndComparesItsTemplatesSlotBySlot) {
    NiPointer<NiPSysMeshUpdateModifier> spMeshes = new NiPSysMeshUpdateModifier("meshes", 6500);
    NiPointer<NiNode> spFirst = new NiNode();
    spFirst->SetName("t0");
    spMeshes->SetMeshAt(0, spFirst);
    // Setting slot 2 grows the list to three even though the value is null, and slot 1, which was
    // never set, is empty too.
    spMeshes->SetMeshAt(2, nullptr);
    EXPECT_EQ(spMeshes->GetMeshCount(), 3u);

    NiPointer<NiPSysMeshUpdateModifier> spRead = test_support::RoundTrip(spMeshes);
    ASSERT_NE(spRead, nullptr);
    EXPECT_EQ(spRead->GetMeshCount(), 3u);
    ASSERT_NE(spRead->GetMeshAt(0), nullptr);
    EXPECT_STREQ(spRead->GetMeshAt(0)->GetName(), "t0");
    // Empty slots are written as well; dropping them would move later templates to other
    // generations.
    EXPECT_EQ(spRead->GetMeshAt(1), nullptr);
    EXPECT_TRUE(spRead->EqualsObject(spMeshes));

    NiCloneContext kContext(NI_CLONE_NAME_COPY, '$');
    NiPointer<NiPSysMeshUpdateModifier> spClone = static_cast<NiPSysMeshUpdateModifier*>(spMeshes->MakeClone(kContext));
    // Cloning has two stages, and the second is called on the source with the same context, not on
    // the clone.
    spMeshes->FinishClone(kContext);
    EXPECT_EQ(spClone->GetMeshCount(), 3u);
    // The templates are copied along with the modifier, so changing the clone's mesh leaves the
    // original's alone.
    EXPECT_NE(spClone->GetMeshAt(0), spFirst);
    EXPECT_TRUE(spClone->EqualsObject(spMeshes));

    // Scaling the copied template makes the modifiers unequal, so the comparison goes into the
    // templates themselves.
    spClone->GetMeshAt(0)->SetScale(2.0f);
    EXPECT_FALSE(spClone->EqualsObject(spMeshes));
    spClone->SetMeshAt(0, nullptr);
    EXPECT_FALSE(spClone->EqualsObject(spMeshes));
    spClone->SetMeshAt(0, spFirst);
    // Slot 0 has a matching template again, so the difference left is the number of slots, four
    // against three. An extra empty slot still counts.
    spClone->SetMeshAt(3, nullptr);
    EXPECT_FALSE(spClone->EqualsObject(spMeshes));
    // The description consists of the class heading; the templates are not listed.
    EXPECT_EQ(particle_test::DescribeFrom(*spMeshes, "NiPSysMeshUpdateModifier"),
              std::vector<std::string>{"--- NiPSysMeshUpdateModifier ---"});
}

TEST_F(NiPSysMeshUpdateModifierTest, ReleasingRendererDataReachesTheTemplatesAndEmitterMeshes) {
    NiPointer<NiMeshParticleSystem> spSystem = MakeMeshSystem(4);
    MeshModifier(*spSystem, {"t0"});
    NiPointer<NiPSysMeshEmitter> spEmitter = new NiPSysMeshEmitter("emitter", 1000);
    NiPointer<NiAVObject> spSource = MakeMesh("source");
    spEmitter->AddEmitterMesh(static_cast<NiGeometry*>(spSource.Get()));
    spSystem->AddModifier(spEmitter);
    // Puts a mesh in a live particle's slot, so the release has three kinds of mesh to reach: a
    // template, an emitter's source and a particle's own.
    std::vector<NiAVObject*> kMeshes = AddMeshParticles(*spSystem->GetMeshPSysData(), {0});
    auto* pkTemplate = static_cast<NiGeometry*>(
        static_cast<NiPSysMeshUpdateModifier*>(spSystem->GetModifierByName("meshes"))->GetMeshAt(0));
    test_support::RecordingRenderer kRenderer;
    spSystem->ReleaseRendererData(&kRenderer);
    // The renderer notes the model data it is told to drop. Each search below asks whether one
    // mesh's data is among them, whatever the order and whatever else was dropped.
    const std::vector<const void*>& kDropped = kRenderer.m_kDropped;
    EXPECT_NE(std::find(kDropped.begin(), kDropped.end(), pkTemplate->GetModelData()), kDropped.end());
    EXPECT_NE(std::find(kDropped.begin(), kDropped.end(), static_cast<NiGeometry*>(kMeshes[0])->GetModelData()),
              kDropped.end());
    // The source mesh was given to the emitter and not added as a child of the system, so the
    // release has to reach it through the modifier.
    EXPECT_NE(std::find(kDropped.begin(), kDropped.end(), static_cast<NiGeometry*>(spSource.Get())->GetModelData()),
              kDropped.end());
}

}  // namespace
