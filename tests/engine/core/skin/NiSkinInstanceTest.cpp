/*
 * Checks how a skin instance deforms vertices, computes bounds, clones, describes itself and takes
 * new bones and weights. The fixture poses a root and two bones by hand and binds three vertices
 * to them through skin data that the tests and the skin instance share, so a test can edit the
 * data and see the skin react. Expected positions and directions are recomputed bone by bone from
 * the same transforms, which makes the helpers a slow reference for SkinVertices. Bone counts are
 * set before weights or bone arrays, because those calls rely on the count already being there.
 */
#include "engine/core/skin/NiSkinInstance.h"

#include "engine/core/geometry/NiTriShape.h"
#include "engine/core/geometry/NiTriShapeData.h"
#include "engine/core/library/NiStaticData.h"
#include "engine/core/math/NiSphereBound.h"
#include "engine/core/object/NiCloneContext.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/scene/NiNode.h"

#include "tests/support/engine/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using BoneVertData = NiSkinData::BoneVertData;

// Compares component by component with an absolute tolerance. The checks are non-fatal, so one
// failure still reports the other two components.
void ExpectNear(const NiVec3& kActual, const NiVec3& kExpected, float fTolerance = 1e-5f) {
    EXPECT_NEAR(kActual.x, kExpected.x, fTolerance);
    EXPECT_NEAR(kActual.y, kExpected.y, fTolerance);
    EXPECT_NEAR(kActual.z, kExpected.z, fTolerance);
}

// Builds a transform from a rotation about z in radians, with the scale kept separate from the
// matrix. That separation lets the direction helper use m_kRotate without picking up any scale.
NiXform Turn(float fAngle, const NiVec3& kTranslate, float fScale) {
    NiMat33 kR;
    kR.MakeZRotation(fAngle);
    return NiXform(kR, kTranslate, fScale);
}

// A root with two bones in a posed world, and skin data binding three vertices to them.
class NiSkinInstanceTest : public test_support::EngineStreamTest {
protected:
    // World transforms are assigned directly and the bones are not attached to the root, so no
    // scene update is needed to make the pose valid.
    void SetUp() override {
        EngineStreamTest::SetUp();
        m_spRoot = new NiNode();
        m_spRoot->SetWorldTransform(NiXform(NiMat33::IDENTITY, NiVec3(10.0f, 0.0f, 0.0f), 1.0f));
        for (int i = 0; i < 2; ++i) m_aspBones[i] = new NiNode();
        m_aspBones[0]->SetWorldTransform(Turn(0.5f, NiVec3(11.0f, 2.0f, 0.0f), 2.0f));
        m_aspBones[1]->SetWorldTransform(Turn(-1.0f, NiVec3(9.0f, -1.0f, 3.0f), 1.0f));

        m_spData = new NiSkinData();
        m_spData->SetRootParentToSkin(NiXform(NiMat33::IDENTITY, NiVec3(0.0f, 0.0f, 1.0f), 1.0f));
        // The count comes first because the lines below index the bone data and set weights for
        // bones 0 and 1.
        m_spData->SetBoneCount(2);
        m_spData->GetBoneData()[0].m_kSkinToBone = Turn(0.25f, NiVec3(-1.0f, 0.0f, 0.0f), 0.5f);
        m_spData->GetBoneData()[1].m_kSkinToBone = Turn(0.0f, NiVec3(0.0f, 1.0f, 0.0f), 1.0f);
        m_spData->GetBoneData()[0].m_kBound.Set(NiVec3(1.0f, 0.0f, 0.0f), 1.0f);
        m_spData->GetBoneData()[1].m_kBound.Set(NiVec3(0.0f, 2.0f, 0.0f), 0.5f);
        // Vertex 0 follows bone 0 alone, vertex 1 is split 0.25 to 0.75 between the bones, and
        // vertex 2 follows bone 1 alone. Each vertex's weights sum to 1.
        const BoneVertData akBone0[] = {{0, 1.0f}, {1, 0.25f}};
        const BoneVertData akBone1[] = {{1, 0.75f}, {2, 1.0f}};
        m_spData->SetBoneWeights(0, akBone0, 2);
        m_spData->SetBoneWeights(1, akBone1, 2);
        // The constructor receives no length, so this array must hold one entry per bone of the
        // skin data, in the same order as the bone data.
        NiAVObject* apkBones[2] = {m_aspBones[0], m_aspBones[1]};
        m_spSkin = new NiSkinInstance(m_spData, m_spRoot, apkBones);
    }
    // The skin is released before the base class tears down; the nodes and the skin data stay
    // referenced by their members until the fixture object is destroyed.
    void TearDown() override {
        m_spSkin = nullptr;
        EngineStreamTest::TearDown();
    }

    // The blend the skin describes for one vertex: each bone's full transform (skin to bone,
    // the bone's world, then back into the skin) handed to `kMove`, weighted.
    template <typename Move>
    NiVec3 Blend(std::uint16_t usVertex, Move kMove) const {
        // Compose applies its right-hand transform first, so this goes from world to root space
        // and then to the skin. With the SetUp values, world point (11, 2, 0) loses 10 in x and
        // gains 1 in z, giving (1, 2, 1).
        const NiXform kToSkin =
            NiXform::Compose(m_spData->GetRootParentToSkin(), m_spRoot->GetWorldTransform().Invert());
        NiVec3 kSum = NiVec3::ZERO;
        for (std::uint32_t b = 0; b < 2; ++b) {
            const NiSkinData::BoneData& kBone = m_spData->GetBoneData()[b];
            for (std::uint16_t w = 0; w < kBone.m_usVerts; ++w) {
                // Weights are listed per bone, not per vertex, so each bone's list is searched. A
                // vertex that no bone lists keeps the zero sum, and one listed twice would be
                // added twice.
                if (kBone.m_pkBoneVertData[w].m_usVert != usVertex) continue;
                // Read from the right: skin to bone, bone to world, world back to skin. Swapping
                // any two would give a different result once rotation, scale and translation are
                // mixed.
                const NiXform kM = NiXform::Compose(
                    NiXform::Compose(kToSkin, m_aspBones[b]->GetWorldTransform()), kBone.m_kSkinToBone);
                kSum += kMove(kM) * kBone.m_pkBoneVertData[w].m_fWeight;
            }
        }
        return kSum;
    }

    // Points take the whole transform, so translation and scale count here, unlike for directions.
    NiVec3 ExpectedPosition(const NiVec3& kPoint, std::uint16_t usVertex) const {
        return Blend(usVertex, [&](const NiXform& kM) { return kM.Apply(kPoint); });
    }

    // A normal, binormal or tangent: turned by each bone's rotation alone, blended by the
    // weights and made unit.
    NiVec3 ExpectedDirection(const NiVec3& kDirection, std::uint16_t usVertex) const {
        const NiVec3 kSum = Blend(usVertex, [&](const NiXform& kM) { return kM.m_kRotate.MulVec(kDirection); });
        // Blending unit vectors turned by different angles gives a vector shorter than 1, hence
        // the division. The sum must not be zero, so the vertex needs at least one weight.
        return kSum * (1.0f / kSum.Length());
    }

    NiPointer<NiNode> m_spRoot;
    // Slot i pairs with entry i of the bone data; Blend depends on that pairing.
    NiPointer<NiNode> m_aspBones[2];
    NiPointer<NiSkinData> m_spData;
    NiPointer<NiSkinInstance> m_spSkin;
};

TEST_F(NiSkinInstanceTest, BlendsPositionsByBoneWeightsAndUnitizesNormals) {
    const NiVec3 akPositions[3] = {NiVec3(1.0f, 2.0f, 3.0f), NiVec3(-1.0f, 0.5f, 0.0f), NiVec3(0.0f, 0.0f, 2.0f)};
    const NiVec3 akNormals[3] = {NiVec3(0.0f, 0.0f, 1.0f), NiVec3(1.0f, 0.0f, 0.0f), NiVec3(0.0f, 1.0f, 0.0f)};
    NiVec3 akOut[3], akNormalOut[3];
    // The last argument is the byte step between output elements; 12 is the size of a packed
    // NiVec3. With no binormal or tangent outputs, the direction input needs only its block of
    // three normals.
    m_spSkin->SkinVertices(akPositions, akNormals, 3, akOut, akNormalOut, nullptr, nullptr, 12);
    for (std::uint16_t v = 0; v < 3; ++v) {
        ExpectNear(akOut[v], ExpectedPosition(akPositions[v], v), 1e-4f);
        // The fast unitizing is good to a few parts in a thousand.
        EXPECT_NEAR(akNormalOut[v].Length(), 1.0f, 5e-3f);
    }
    // Vertex 2 follows bone 1 alone, whose rotations are about z: the normal only turns.
    NiMat33 kExpectedTurn;
    // Bone 1 turns by -1 radian and its skin-to-bone rotation is 0, while the root and the root
    // parent do not rotate, so -1 is the whole turn.
    kExpectedTurn.MakeZRotation(-1.0f);
    ExpectNear(akNormalOut[2], kExpectedTurn.MulVec(akNormals[2]), 2e-3f);
}

TEST_F(NiSkinInstanceTest, InterleavedOutputAtStride32MatchesPackedOutput) {
    // The direction input holds three consecutive blocks of three: normals, then binormals, then
    // tangents.
    NiVec3 akPositions[3], akNormals[9];
    for (int i = 0; i < 3; ++i) akPositions[i] = NiVec3(0.5f * i, 1.0f - i, 2.0f);
    for (int i = 0; i < 9; ++i) akNormals[i] = NiVec3(i % 3 == 0 ? 1.0f : 0.0f, i % 3 == 1 ? 1.0f : 0.0f, 0.5f);
    NiVec3 akPacked[4][3];
    m_spSkin->SkinVertices(akPositions, akNormals, 3, akPacked[0], akPacked[1], akPacked[2], akPacked[3], 12);

    struct Interleaved {
        NiVec3 kPosition, kNormal;
        float afPad[2];
    };
    static_assert(sizeof(Interleaved) == 32);
    Interleaved akLaid[3];
    // This sets each float to about 3.4e38, so a position or normal that the call fails to write
    // cannot pass for a skinned one. The cast to void* avoids a compiler warning about writing raw
    // bytes over a class type.
    std::memset(static_cast<void*>(akLaid), 0x7f, sizeof(akLaid));
    // The one stride applies to all four outputs, so binormals and tangents also need room for
    // 32-byte steps. They use the kPosition slot of their own arrays.
    Interleaved akBinormal[3], akTangent[3];
    m_spSkin->SkinVertices(akPositions, akNormals, 3, &akLaid[0].kPosition, &akLaid[0].kNormal,
                           &akBinormal[0].kPosition, &akTangent[0].kPosition, 32);
    for (int v = 0; v < 3; ++v) {
        EXPECT_EQ(akLaid[v].kPosition, akPacked[0][v]);
        EXPECT_EQ(akLaid[v].kNormal, akPacked[1][v]);
        EXPECT_EQ(akBinormal[v].kPosition, akPacked[2][v]);
        EXPECT_EQ(akTangent[v].kPosition, akPacked[3][v]);
    }
}

// The root parent and the skin transform are turned and scaled, so the order they compose
// in shows, and the bones' scales differ, so a scale let into the normals would change
// their blend.
TEST_F(NiSkinInstanceTest, PositionsGoThroughTheRootAndBoneScalesWhileDirectionsOnlyTurn) {
    // The root and skin data change after the instance was built, so the test also relies on
    // SkinVertices using the transforms current at the call.
    m_spRoot->SetWorldTransform(Turn(0.3f, NiVec3(10.0f, -2.0f, 1.0f), 1.5f));
    m_spData->SetRootParentToSkin(Turn(-0.2f, NiVec3(0.0f, 0.0f, 1.0f), 0.8f));
    // In SetUp the scales of bone 0 multiply to 2.0 * 0.5 = 1, the same as bone 1, which would
    // hide a scale leaking into the normals. With 0.7 the product is 1.4, so a leak would shift
    // vertex 1's blend from 0.25 : 0.75 to 0.35 : 0.75.
    m_spData->GetBoneData()[0].m_kSkinToBone = Turn(0.25f, NiVec3(-1.0f, 0.0f, 0.0f), 0.7f);
    const NiVec3 akPositions[3] = {NiVec3(1.0f, 2.0f, 3.0f), NiVec3(-1.0f, 0.5f, 0.0f), NiVec3(0.0f, 0.0f, 2.0f)};
    // Normals, binormals and tangents, one block each.
    const NiVec3 akDirections[9] = {NiVec3(0, 0, 1), NiVec3(1, 0, 0), NiVec3(0, 1, 0),
                                    NiVec3(1, 0, 0), NiVec3(0, 1, 0), NiVec3(0, 0, 1),
                                    NiVec3(0, 1, 0), NiVec3(0.6f, 0.8f, 0), NiVec3(1, 0, 0)};
    NiVec3 akOut[4][3];
    m_spSkin->SkinVertices(akPositions, akDirections, 3, akOut[0], akOut[1], akOut[2], akOut[3], 12);
    for (std::uint16_t v = 0; v < 3; ++v) {
        SCOPED_TRACE(v);
        ExpectNear(akOut[0][v], ExpectedPosition(akPositions[v], v), 1e-4f);
        // Block 0 is normals, 1 binormals and 2 tangents. The tangent of vertex 1 is input 3 * 2 +
        // 1 = 7, (0.6, 0.8, 0), and lands in akOut[3][1].
        for (int iBlock = 0; iBlock < 3; ++iBlock) {
            SCOPED_TRACE(iBlock);
            // The fast unitizing is good to a few parts in a thousand.
            ExpectNear(akOut[1 + iBlock][v], ExpectedDirection(akDirections[3 * iBlock + v], v), 5e-3f);
        }
    }
}

// Each case withholds one argument. Binormals and tangents are written only if normals go in and
// come out and both of their own outputs are given; positions are skinned regardless.
TEST_F(NiSkinInstanceTest, BinormalsAndTangentsAreSkinnedOnlyAlongWithTheNormals) {
    const NiVec3 akPositions[3] = {NiVec3(1.0f, 2.0f, 3.0f), NiVec3(-1.0f, 0.5f, 0.0f), NiVec3(0.0f, 0.0f, 2.0f)};
    NiVec3 akDirections[9];
    for (int i = 0; i < 9; ++i) akDirections[i] = NiVec3(i % 3 == 0 ? 1.0f : 0.0f, i % 3 == 0 ? 0.0f : 1.0f, 0.0f);
    // No component of a unit vector can reach 7, so a written direction cannot be mistaken for
    // this marker.
    const NiVec3 kUntouched(7.0f, 7.0f, 7.0f);
    struct Case {
        const char* pcWhat;
        bool bNormalsIn;
        bool bNormalsOut;
        bool bTangentsOut;
    };
    const Case akCases[] = {
        {"no normal input", false, true, true},
        {"no normal output", true, false, true},
        {"no tangent output", true, true, false},
    };
    for (const Case& kCase : akCases) {
        SCOPED_TRACE(kCase.pcWhat);
        NiVec3 akOut[3], akNormalOut[3], akBinormalOut[3], akTangentOut[3];
        for (int v = 0; v < 3; ++v) akNormalOut[v] = akBinormalOut[v] = akTangentOut[v] = kUntouched;
        m_spSkin->SkinVertices(akPositions, kCase.bNormalsIn ? akDirections : nullptr, 3, akOut,
                               kCase.bNormalsOut ? akNormalOut : nullptr, akBinormalOut,
                               kCase.bTangentsOut ? akTangentOut : nullptr, 12);
        for (std::uint16_t v = 0; v < 3; ++v) {
            ExpectNear(akOut[v], ExpectedPosition(akPositions[v], v), 1e-4f);
            EXPECT_EQ(akBinormalOut[v], kUntouched) << v;
            EXPECT_EQ(akTangentOut[v], kUntouched) << v;
            // Only the case without a tangent output still has both normal arrays, so there the
            // normals must be skinned even though the binormals are skipped.
            if (kCase.bNormalsIn && kCase.bNormalsOut) {
                ExpectNear(akNormalOut[v], ExpectedDirection(akDirections[v], v), 5e-3f);
            } else {
                EXPECT_EQ(akNormalOut[v], kUntouched) << v;
            }
        }
    }
}

// A renderer that skins in hardware frees the weights but keeps their counts: a bone
// without its weights moves nothing.
TEST_F(NiSkinInstanceTest, BonesWhoseWeightsWereFreedMoveNothing) {
    // The count stays at 2 after this call, so skinning has to notice the absent weight array
    // itself; trusting the count would read weights that are gone.
    m_spData->FreeWeights();
    ASSERT_EQ(m_spData->GetBoneData()[0].m_usVerts, 2);
    const NiVec3 akPositions[3] = {NiVec3(1.0f, 2.0f, 3.0f), NiVec3(-1.0f, 0.5f, 0.0f), NiVec3(0.0f, 0.0f, 2.0f)};
    const NiVec3 akNormals[3] = {NiVec3(0.0f, 0.0f, 1.0f), NiVec3(1.0f, 0.0f, 0.0f), NiVec3(0.0f, 1.0f, 0.0f)};
    NiVec3 akOut[3], akNormalOut[3];
    // The non-zero start shows that the positions are actually set to zero rather than left alone.
    for (int v = 0; v < 3; ++v) akOut[v] = akNormalOut[v] = NiVec3(7.0f, 7.0f, 7.0f);
    m_spSkin->SkinVertices(akPositions, akNormals, 3, akOut, akNormalOut, nullptr, nullptr, 12);
    for (int v = 0; v < 3; ++v) EXPECT_EQ(akOut[v], NiVec3::ZERO) << v;
}

TEST(NiSkinVertices, WeightsAreUsedAsStoredWithoutRenormalising) {
    // This test does not use the fixture, so it starts and stops the static data itself. The inner
    // scope releases the engine objects before Shutdown runs.
    NiStaticData::Startup();
    {
        NiPointer<NiNode> spRoot = new NiNode();
        NiPointer<NiNode> spA = new NiNode(), spB = new NiNode();
        // Both bones share one pose, so each sends (1, 1, 1) to (5, 6, 7) and only the weight sum
        // matters. Vertex 1 sums to 0.8, giving (4, 4.8, 5.6); renormalising would give (5, 6, 7)
        // again.
        const NiXform kPose(NiMat33::IDENTITY, NiVec3(4.0f, 5.0f, 6.0f), 1.0f);
        spA->SetWorldTransform(kPose);
        spB->SetWorldTransform(kPose);
        NiPointer<NiSkinData> spData = new NiSkinData();
        spData->SetBoneCount(2);
        // Vertex 0: 0.5 + 0.5; vertex 1: 0.5 + 0.3; vertex 2 a weight for a vertex the mesh lacks.
        const BoneVertData akA[] = {{0, 0.5f}, {1, 0.5f}, {7, 1.0f}};
        const BoneVertData akB[] = {{0, 0.5f}, {1, 0.3f}};
        spData->SetBoneWeights(0, akA, 3);
        spData->SetBoneWeights(1, akB, 2);
        NiAVObject* apkBones[2] = {spA, spB};
        NiPointer<NiSkinInstance> spSkin = new NiSkinInstance(spData, spRoot, apkBones);
        const NiVec3 akIn[2] = {NiVec3(1.0f, 1.0f, 1.0f), NiVec3(1.0f, 1.0f, 1.0f)};
        NiVec3 akOut[2];
        // The vertex count is 2 and akOut has two slots, so the entry for vertex 7 must be skipped
        // rather than added past the end.
        spSkin->SkinVertices(akIn, nullptr, 2, akOut, nullptr, nullptr, nullptr, 12);
        ExpectNear(akOut[0], NiVec3(5.0f, 6.0f, 7.0f));
        ExpectNear(akOut[1], NiVec3(4.0f, 4.8f, 5.6f));
    }
    NiStaticData::Shutdown();
}

TEST_F(NiSkinInstanceTest, BoundMergesBoneBoundsAndMovesThemIntoModelSpace) {
    NiSphereBound kBound;
    m_spSkin->ComputeSkinBound(kBound);
    NiSphereBound kWorld, kSecond;
    // Bone bounds are stored in bone space, so the bone's world transform alone places them;
    // skin-to-bone plays no part. Bone 0's scale of 2 turns its radius of 1 into 2.
    kWorld.Transform(m_spData->GetBoneData()[0].m_kBound, m_aspBones[0]->GetWorldTransform());
    kSecond.Transform(m_spData->GetBoneData()[1].m_kBound, m_aspBones[1]->GetWorldTransform());
    kWorld.Merge(kSecond);
    NiSphereBound kExpected;
    // The merge happens in world space, and the single merged sphere is then moved into the skin
    // by the same path that Blend uses for points.
    kExpected.Transform(kWorld, NiXform::Compose(m_spData->GetRootParentToSkin(),
                                                 m_spRoot->GetWorldTransform().Invert()));
    ExpectNear(kBound.m_kCenter, kExpected.m_kCenter);
    EXPECT_NEAR(kBound.m_fRadius, kExpected.m_fRadius, 1e-5f);
}

TEST_F(NiSkinInstanceTest, ASkinnedLeafsWorldBoundFollowsItsBones) {
    // The mesh sits near x = 100, far from the bones, so a bound taken from the vertices instead
    // of the skin would not match. The arrays are handed to the mesh data, and nothing here frees
    // them.
    auto* pkVertex = new NiVec3[3]{NiVec3(100.0f, 0.0f, 0.0f), NiVec3(101.0f, 0.0f, 0.0f), NiVec3(100.0f, 1.0f, 0.0f)};
    NiPointer<NiTriShapeData> spMesh =
        new NiTriShapeData(3, pkVertex, nullptr, nullptr, nullptr, 0, 0, 1, new std::uint16_t[3]{0, 1, 2});
    NiPointer<NiTriShape> spLeaf = new NiTriShape(spMesh);
    const NiXform kLeafWorld(NiMat33::IDENTITY, NiVec3(0.0f, 0.0f, 5.0f), 2.0f);
    spLeaf->SetWorldTransform(kLeafWorld);
    spLeaf->SetSkinInstance(m_spSkin);
    spLeaf->ComputeWorldBound();
    NiSphereBound kSkinBound, kExpected;
    m_spSkin->ComputeSkinBound(kSkinBound);
    // The skin's bound is in model space, so the leaf's own world transform still has to be
    // applied.
    kExpected.Transform(kSkinBound, kLeafWorld);
    EXPECT_TRUE(spLeaf->GetWorldBound().Equals(kExpected));
}

TEST_F(NiSkinInstanceTest, ASkinWithoutBonesHasTheZeroBound) {
    NiPointer<NiSkinData> spEmpty = new NiSkinData();
    // A null bone array is acceptable here because the new skin data has no bones to fill from it.
    NiPointer<NiSkinInstance> spSkin = new NiSkinInstance(spEmpty, m_spRoot, nullptr);
    // Starting from a non-zero sphere shows that the call resets the result instead of returning
    // early with the old value.
    NiSphereBound kBound(NiVec3(1.0f, 2.0f, 3.0f), 4.0f);
    spSkin->ComputeSkinBound(kBound);
    EXPECT_TRUE(kBound.Equals(NiSphereBound()));
    NiPointer<NiSkinInstance> spBare = new NiSkinInstance();
    spBare->ComputeSkinBound(kBound);
    EXPECT_TRUE(kBound.Equals(NiSphereBound()));
}

TEST_F(NiSkinInstanceTest, CloningTheSkeletonBindsANewInstanceToTheCopiedBones) {
    NiPointer<NiSkinPartition> spPartition = new NiSkinPartition();
    m_spSkin->SetSkinPartition(spPartition);
    {
        NiCloneContext kContext;
        // Bone 1 is copied first so that the context already knows its copy when the skin is
        // cloned. Bone 0 and the root are not copied, so the new instance keeps pointing at the
        // originals.
        NiPointer<NiObject> spBoneCopy = m_aspBones[1]->CloneIfNew(kContext);
        NiPointer<NiObject> spCopy = m_spSkin->MakeClone(kContext);
        auto* pkCopy = NiDynamicCast<NiSkinInstance>(spCopy.operator NiObject*());
        ASSERT_NE(pkCopy, nullptr);
        EXPECT_NE(pkCopy, m_spSkin);
        EXPECT_EQ(pkCopy->GetSkinData(), m_spData);
        EXPECT_EQ(pkCopy->GetSkinPartition(), spPartition);
        EXPECT_EQ(pkCopy->GetRootParent(), m_spRoot);
        EXPECT_EQ(pkCopy->GetBones()[0], m_aspBones[0]);
        EXPECT_EQ(pkCopy->GetBones()[1], spBoneCopy);
        // The clone is recorded in the context, so a later lookup for the same skin finds this
        // copy.
        EXPECT_EQ(kContext.FindClone(m_spSkin), pkCopy);
    }
    {
        // With a fresh context no bone has a copy, so cloning returns the same instance instead of
        // making a new one.
        NiCloneContext kContext;
        EXPECT_EQ(m_spSkin->MakeClone(kContext), m_spSkin);
    }
}

TEST_F(NiSkinInstanceTest, DescribesBonesSortedByNameWithUnnamedLast) {
    m_aspBones[0]->SetName("spine");
    NiPointer<NiNode> spExtra = new NiNode();
    spExtra->SetName("Arm");
    // SetBones takes no length, so the count must be 3 before the three-entry array is passed.
    m_spData->SetBoneCount(3);
    NiAVObject* apkThree[3] = {m_aspBones[1], spExtra, m_aspBones[0]};
    m_spSkin->SetBones(apkThree);
    m_spRoot->SetName("Bip01");
    NiDescription kLines;
    m_spSkin->DescribeFields(kLines);
    std::vector<std::string> kTexts;
    // The texts are copied into strings before NiFreeDescription releases the lines.
    for (std::uint32_t i = 0; i < kLines.GetSize(); ++i) kTexts.emplace_back(kLines.GetAt(i));
    NiFreeDescription(kLines);
    // Fatal on purpose: stepping back 7 from the end of a shorter list would be undefined. The
    // seven are a header, three fields and three bones.
    ASSERT_GE(kTexts.size(), 7u);
    const std::vector<std::string> kTail(kTexts.end() - 7, kTexts.end());
    EXPECT_EQ(kTail[0], "--- NiSkinInstance ---");
    // The number is the position after sorting, not the bone's slot: Arm was passed in slot 1 but
    // is listed as 0.
    EXPECT_EQ(kTail[4], "    0 = Arm");
    EXPECT_NE(kTail[1].find("Root Parent"), std::string::npos);
    EXPECT_NE(kTail[1].find("Bip01"), std::string::npos);
    EXPECT_NE(kTail[2].find("Hardware partitions"), std::string::npos);
    EXPECT_NE(kTail[3].find("Bone Count"), std::string::npos);
    EXPECT_NE(kTail[4].find("Arm"), std::string::npos);
    EXPECT_NE(kTail[5].find("spine"), std::string::npos);
    EXPECT_NE(kTail[6].find("<noname>"), std::string::npos);
}

TEST_F(NiSkinInstanceTest, BoneWeightsSetFromTheBonesOwnWeightsKeepTheChosenRun) {
    // Whole, the last entry alone, and the first entry alone, each from the bone's own list.
    struct Case {
        std::uint16_t usFirst;
        std::uint16_t usCount;
    };
    const Case akCases[] = {{0, 2}, {1, 1}, {0, 1}};
    for (const Case& kCase : akCases) {
        const BoneVertData akWeights[] = {{0, 1.0f}, {1, 0.25f}};
        // Restores the full list each round, since the previous case may have cut it to one entry.
        m_spData->SetBoneWeights(0, akWeights, 2);
        const NiSkinData::BoneData& kBone = m_spData->GetBoneData()[0];
        // The source points into the list being replaced, so it must be read before the old list
        // is released. Case {1, 1} passes the address of entry 1 and must leave just {1, 0.25}.
        m_spData->SetBoneWeights(0, kBone.m_pkBoneVertData + kCase.usFirst, kCase.usCount);
        ASSERT_EQ(kBone.m_usVerts, kCase.usCount);
        for (std::uint16_t w = 0; w < kCase.usCount; ++w) {
            EXPECT_EQ(kBone.m_pkBoneVertData[w].m_usVert, akWeights[kCase.usFirst + w].m_usVert);
            EXPECT_EQ(kBone.m_pkBoneVertData[w].m_fWeight, akWeights[kCase.usFirst + w].m_fWeight);
        }
    }
}

TEST_F(NiSkinInstanceTest, BonesSetFromTheInstancesOwnArrayStayBound) {
    // Source and destination are the same array, so clearing the slots before reading them would
    // lose both bones.
    m_spSkin->SetBones(m_spSkin->GetBones());
    EXPECT_EQ(m_spSkin->GetBone(0), m_aspBones[0].Get());
    EXPECT_EQ(m_spSkin->GetBone(1), m_aspBones[1].Get());

    // Skin data grown past the array: the array gives what it has, the new bone is unbound.
    m_spData->SetBoneCount(3);
    // The skin data now asks for 3 bones while the array passed in holds 2; reading a third would
    // run past its end.
    m_spSkin->SetBones(m_spSkin->GetBones());
    EXPECT_EQ(m_spSkin->GetBone(0), m_aspBones[0].Get());
    EXPECT_EQ(m_spSkin->GetBone(1), m_aspBones[1].Get());
    EXPECT_EQ(m_spSkin->GetBone(2), nullptr);
}

}  // namespace
