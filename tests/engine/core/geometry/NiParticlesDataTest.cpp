/*
 * Checks the particle, line and particle-mesh data classes: removal from every per-particle array,
 * defaults and layouts of several file versions, comparison, and active counts. The removal tests
 * give each slot its own values and then look for the last active particle in the freed slot. The
 * loading test appends particle fields to GeometryPart's two-vertex geometry and loads the result
 * through the fixture's stream. The last test adds a scene leaf on top, so that a particle's
 * position, size and radius can be followed into the transform of its mesh.
 */
#include "engine/core/geometry/NiDynamicLinesData.h"
#include "engine/core/geometry/NiLinesData.h"
#include "engine/core/geometry/NiPSysData.h"
#include "engine/core/geometry/NiParticleMeshes.h"
#include "engine/core/geometry/NiParticleMeshesData.h"
#include "engine/core/scene/NiNode.h"
#include "engine/core/geometry/NiParticlesData.h"
#include "engine/core/library/NiStaticData.h"
#include "engine/core/stream/NiObjectStream.h"

#include "tests/engine/core/geometry/GeometryTestObjects.h"
#include "tests/support/NifBytes.h"
#include "tests/support/engine/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace test_support::nif;
using geometry_test::GeometryPart;
using geometry_test::NifFile;
using test_support::NifBytes;

using NiParticlesDataTest = test_support::EngineStreamTest;

// Returns a new[] array that the data object it is passed to takes over, so callers do not delete
// it.
float* Floats(std::initializer_list<float> kValues) {
    auto* pf = new float[kValues.size()];
    std::copy(kValues.begin(), kValues.end(), pf);
    return pf;
}

TEST_F(NiParticlesDataTest, RemovingAParticleMovesTheLastActiveOneIntoItsPlace) {
    auto* pkVertex = new NiVec3[6];
    for (int i = 0; i < 6; ++i) pkVertex[i] = NiVec3(static_cast<float>(i), 0, 0);
    auto* pkNormal = new NiVec3[6];
    auto* pkColor = new NiRgba[6];
    auto* pkRotation = new NiQuat[6];
    // Each array gets its own range or component (radii from 10, angles from 20, ages from 30,
    // speeds from 40), so a value copied from the wrong array cannot pass for the right one.
    for (int i = 0; i < 6; ++i) {
        pkNormal[i] = NiVec3(0, static_cast<float>(i), 0);
        pkColor[i] = NiRgba(static_cast<float>(i), 0, 0, 1);
        pkRotation[i] = NiQuat(1, static_cast<float>(i), 0, 0);
    }
    NiPointer<NiPSysData> spData = new NiPSysData();
    spData->ReplaceArrays(6, pkVertex, pkNormal, pkColor, nullptr, 0, 0);
    spData->SetRotations(pkRotation);
    spData->SetRadii(Floats({10, 11, 12, 13, 14, 15}));
    spData->SetRotationAngles(Floats({20, 21, 22, 23, 24, 25}));
    auto* pkInfo = new NiParticleInfo[6];
    for (int i = 0; i < 6; ++i) pkInfo[i].m_fAge = static_cast<float>(30 + i);
    spData->SetParticleInfo(pkInfo);
    spData->SetRotationSpeeds(Floats({40, 41, 42, 43, 44, 45}));
    // Five of six slots are active, so the last active one is slot 4, not slot 5. The removal
    // below must therefore bring the values of slot 4, such as radius 14, into slot 2.
    spData->SetActiveVertexCount(5);

    spData->RemoveParticle(2);
    EXPECT_EQ(spData->GetActiveVertexCount(), 4);
    EXPECT_EQ(spData->GetVertices()[2].x, 4.0f);
    EXPECT_EQ(spData->GetNormals()[2].y, 4.0f);
    EXPECT_EQ(spData->GetColors()[2].r, 4.0f);
    EXPECT_EQ(spData->GetRotations()[2].x, 4.0f);
    EXPECT_EQ(spData->GetRadii()[2], 14.0f);
    EXPECT_EQ(spData->GetRotationAngles()[2], 24.0f);
    EXPECT_EQ(spData->GetParticleInfo()[2].m_fAge, 34.0f);
    EXPECT_EQ(spData->GetRotationSpeeds()[2], 44.0f);
    EXPECT_EQ(spData->GetVertices()[5].x, 5.0f);  // beyond the active ones, untouched

    spData->RemoveParticle(3);  // the last active one: only the count drops
    EXPECT_EQ(spData->GetActiveVertexCount(), 3);
    EXPECT_EQ(spData->GetVertices()[3].x, 3.0f);
    spData->RemoveParticle(3);  // not active: nothing
    EXPECT_EQ(spData->GetActiveVertexCount(), 3);

    // The request is cut to the six vertices the arrays have room for.
    spData->SetActiveVertexCount(60);
    EXPECT_EQ(spData->GetActiveVertexCount(), 6);
}

// VOLATILE is the starting consistency of particle-system data, while the arrays stay null until
// they are set.
TEST_F(NiParticlesDataTest, ANewParticleSystemDataIsEmptyAndVolatile) {
    NiPointer<NiPSysData> spData = new NiPSysData();
    EXPECT_EQ(spData->GetParticleInfo(), nullptr);
    EXPECT_EQ(spData->GetRotationSpeeds(), nullptr);
    EXPECT_EQ(spData->GetAddedParticleCount(), 0);
    EXPECT_EQ(spData->GetAddedParticlesBase(), 0);
    EXPECT_EQ(spData->GetActiveVertexCount(), 0);
    EXPECT_EQ(spData->GetConsistency(), NiGeometryData::VOLATILE);
}

TEST_F(NiParticlesDataTest, ReadsRadiiSizesAndRotationsAsEachVersionStoresThem) {
    {
        SCOPED_TRACE("10.0.1.0: one radius for all, old consistency, rotations dropped");
        NifFile kFile(0x0A000100, {"NiParticlesData"});
        // One radius, two active, no sizes, then a rotation flag with two quaternions behind it.
        GeometryPart(kFile, 0x0A000100).F32(0.5f).U16(2).U8(0).U8(1);
        for (int i = 0; i < 8; ++i) kFile.Bytes().F32(1);
        kFile.End();
        NiParticlesData* pkData = LoadTop<NiParticlesData>(kFile.Bytes());
        ASSERT_NE(pkData, nullptr) << m_kStream.GetErrorText();
        // Looking at the second particle shows that the single stored radius was spread over both.
        // Sizes that are absent from the file become 1.
        EXPECT_EQ(pkData->GetRadii()[1], 0.5f);
        EXPECT_EQ(pkData->GetSizes()[0], 1.0f);
        EXPECT_EQ(pkData->GetConsistency(), NiGeometryData::VOLATILE);
        EXPECT_EQ(pkData->GetRotations(), nullptr);
        m_kStream.ClearTopLevelObjects();
    }
    {
        SCOPED_TRACE("10.0.1.13: a has-radii byte; rotations kept");
        NifFile kFile(0x0A00010D, {"NiParticlesData"});
        // No radii, one active, two sizes, then two quaternions. The arrays cover both vertices
        // even though one particle is active, which is why size and rotation are looked up at
        // index 1.
        GeometryPart(kFile, 0x0A00010D).U8(0).U16(1).U8(1).F32(3).F32(4).U8(1);
        for (int i = 0; i < 8; ++i) kFile.Bytes().F32(1);
        kFile.End();
        NiParticlesData* pkData = LoadTop<NiParticlesData>(kFile.Bytes());
        ASSERT_NE(pkData, nullptr) << m_kStream.GetErrorText();
        EXPECT_EQ(pkData->GetRadii()[0], 1.0f);
        EXPECT_EQ(pkData->GetSizes()[1], 4.0f);
        EXPECT_EQ(pkData->GetActiveVertexCount(), 1);
        ASSERT_NE(pkData->GetRotations(), nullptr);
        EXPECT_EQ(pkData->GetRotations()[1], NiQuat(1, 1, 1, 1));
        m_kStream.ClearTopLevelObjects();
    }
    {
        SCOPED_TRACE("rotating data of 4.2.1.0: identity rotations when absent");
        NifFile kFile(0x04020100, {"NiRotatingParticlesData"});
        // One radius of 2, two active, no sizes and no rotations.
        GeometryPart(kFile, 0x04020100).F32(2).U16(2).U8(0).U8(0);
        kFile.End();
        NiParticlesData* pkData = LoadTop<NiParticlesData>(kFile.Bytes());
        ASSERT_NE(pkData, nullptr) << m_kStream.GetErrorText();
        ASSERT_NE(pkData->GetRotations(), nullptr);
        // The scalar part comes first, so (1, 0, 0, 0) is the identity. This class fills in
        // rotations where the file has none, so callers find an array either way.
        EXPECT_EQ(pkData->GetRotations()[1], NiQuat(1, 0, 0, 0));
        m_kStream.ClearTopLevelObjects();
    }
    {
        SCOPED_TRACE("20.0.0.4: stored consistency, angles and axes");
        NifFile kFile(0x14000004, {"NiParticlesData"});
        // Radii 7 and 8, two active, no sizes, no quaternions, angles 0.5 and 0.25, no axes.
        GeometryPart(kFile, 0x14000004).U8(1).F32(7).F32(8).U16(2).U8(0).U8(0).U8(1).F32(0.5f).F32(0.25f).U8(0);
        kFile.End();
        NiParticlesData* pkData = LoadTop<NiParticlesData>(kFile.Bytes());
        ASSERT_NE(pkData, nullptr) << m_kStream.GetErrorText();
        EXPECT_EQ(pkData->GetRadii()[1], 8.0f);
        EXPECT_EQ(pkData->GetRotationAngles()[1], 0.25f);
        EXPECT_EQ(pkData->GetRotationAxes(), nullptr);
        EXPECT_EQ(pkData->GetConsistency(), NiGeometryData::STATIC);

        // pkData must stay loaded until the copy has been compared with it, hence the clearing
        // comes last.
        NiPointer<NiParticlesData> spCopy = test_support::RoundTrip(pkData);
        ASSERT_NE(spCopy, nullptr);
        EXPECT_TRUE(spCopy->EqualsObject(pkData));
        m_kStream.ClearTopLevelObjects();
    }
    {
        SCOPED_TRACE("more active particles than particles");
        NifFile kFile(0x14000004, {"NiParticlesData"});
        // Three active particles over two vertices would reach past the arrays, so the load must
        // fail instead of cutting the count.
        GeometryPart(kFile, 0x14000004).U8(0).U16(3).U8(0).U8(0).U8(0).U8(0);
        kFile.End();
        EXPECT_EQ(LoadTop<NiParticlesData>(kFile.Bytes()), nullptr);
    }
}

TEST_F(NiParticlesDataTest, ParticleDataDifferingOnlyInRotationAnglesCompareUnequal) {
    // One side has no angle array at all, so the comparison has to look at presence before
    // contents. It is asked in both directions because either side may be the one with the null
    // array.
    auto Make = [](bool bAngles) {
        NiPointer<NiParticlesData> spData = new NiParticlesData(2, new NiVec3[2], nullptr, nullptr, nullptr, 0, 0,
                                                                Floats({1, 1}), nullptr, nullptr,
                                                                bAngles ? Floats({0, 1}) : nullptr, nullptr);
        return spData;
    };
    EXPECT_TRUE(Make(true)->EqualsObject(Make(true)));
    EXPECT_FALSE(Make(true)->EqualsObject(Make(false)));
    EXPECT_FALSE(Make(false)->EqualsObject(Make(true)));
}

TEST_F(NiParticlesDataTest, LinesWithoutFlagsJoinSeparatePairsAndDynamicLinesKeepTheirActiveCount) {
    NiPointer<NiLinesData> spLines = new NiLinesData(6, new NiVec3[6], nullptr, nullptr, 0, 0, nullptr);
    const std::uint8_t* pucFlags = spLines->GetFlags();
    // A flag of 1 joins a vertex to the next one, so six vertices give the segments 0-1, 2-3 and
    // 4-5.
    EXPECT_EQ(std::vector<std::uint8_t>(pucFlags, pucFlags + 6), (std::vector<std::uint8_t>{1, 0, 1, 0, 1, 0}));

    NiPointer<NiDynamicLinesData> spDynamic =
        new NiDynamicLinesData(4, new NiVec3[4], nullptr, nullptr, 0, 0, nullptr, 2);
    EXPECT_EQ(spDynamic->GetActiveVertexCount(), 2);
    // Unlike the particle count, this one is not cut to the vertex count: 10 is kept although
    // there are 4 vertices.
    spDynamic->SetActiveVertexCount(10);
    EXPECT_EQ(spDynamic->GetActiveVertexCount(), 10);
    // A dynamic object reports the type of NiLinesData itself, not one of its own, so a type check
    // cannot tell the two apart.
    EXPECT_TRUE(spDynamic->HasExactType(NiLinesData::ms_kTypeObject));
}

TEST_F(NiParticlesDataTest, ParticleMeshesFollowTheirParticlesThroughRemovalAndUpdates) {
    NiPointer<NiParticleMeshesData> spData = new NiParticleMeshesData();
    auto* pkVertex = new NiVec3[4]{NiVec3(1, 0, 0), NiVec3(2, 0, 0), NiVec3(3, 0, 0), NiVec3(4, 0, 0)};
    spData->ReplaceArrays(4, pkVertex, nullptr, nullptr, nullptr, 0, 0);
    spData->SetSizes(Floats({1, 2, 3, -4}));
    spData->SetRadii(Floats({0.5f, 0.5f, 0.5f, 0.5f}));
    spData->SetActiveVertexCount(4);
    // These raw pointers serve to identify the meshes. The test afterwards follows only the one
    // that stays attached.
    std::vector<NiAVObject*> kMeshes;
    for (int i = 0; i < 4; ++i) {
        kMeshes.push_back(new NiNode());
        // The child index is the particle index: mesh i belongs to particle i.
        spData->GetContainerNode()->AddChild(kMeshes.back());
    }

    // Particle 3 moves into slot 1, and its mesh must move with it. Child slot 3 is left empty, so
    // the remaining children keep matching their particles.
    spData->RemoveParticle(1);
    NiNode* pkNode = spData->GetContainerNode();
    EXPECT_EQ(pkNode->GetAt(1), kMeshes[3]);
    EXPECT_EQ(pkNode->GetAt(3), nullptr);
    EXPECT_EQ(spData->GetVertices()[1].x, 4.0f);
    // Lowering the count also detaches the meshes beyond it, which leaves the meshes first added
    // for particles 0 and 3.
    spData->SetActiveVertexCount(2);
    EXPECT_EQ(pkNode->GetAt(2), nullptr);
    EXPECT_EQ(pkNode->GetChildCount(), 2u);

    NiPointer<NiParticleMeshes> spLeaf = new NiParticleMeshes(spData);
    spLeaf->SetTranslate(NiVec3(0, 10, 0));
    // The update writes each particle's position and scale into its mesh. Mesh 3 has size -4 and
    // radius 0.5, whose product -2 gives scale 2, and its world position is (4, 0, 0) plus the
    // leaf's (0, 10, 0).
    spLeaf->RefreshWorld(0.0f, false);
    EXPECT_EQ(kMeshes[3]->GetTranslate(), NiVec3(4, 0, 0));
    EXPECT_EQ(kMeshes[3]->GetScale(), 2.0f);  // |size x radius|
    EXPECT_EQ(kMeshes[3]->GetWorldTranslate(), NiVec3(4, 10, 0));
}

}  // namespace
