#include "engine/core/skin/NiSkinPartition.h"

#include "engine/core/geometry/NiTriShapeData.h"
#include "engine/core/library/NiStaticData.h"
#include "engine/core/skin/NiSkinData.h"

#include "tests/support/engine/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <vector>

namespace {

struct Weight {
    std::uint16_t usVertex;
    std::uint16_t usBone;
    float fWeight;
};

// A triangle list over the given positions.
NiPointer<NiTriShapeData> Mesh(const std::vector<NiVec3>& kPositions,
                               const std::vector<std::array<std::uint16_t, 3>>& kTriangles) {
    auto* pkVertex = new NiVec3[kPositions.size()];
    std::copy(kPositions.begin(), kPositions.end(), pkVertex);
    auto* pusList = new std::uint16_t[3 * kTriangles.size()];
    for (std::size_t t = 0; t < kTriangles.size(); ++t) std::copy(kTriangles[t].begin(), kTriangles[t].end(), pusList + 3 * t);
    return new NiTriShapeData(static_cast<std::uint16_t>(kPositions.size()), pkVertex, nullptr, nullptr, nullptr, 0,
                              0, static_cast<std::uint16_t>(kTriangles.size()), pusList);
}

// Vertices spread along x so none coincide unless a test places them together.
std::vector<NiVec3> Spread(std::uint16_t usCount) {
    std::vector<NiVec3> kPositions;
    for (std::uint16_t i = 0; i < usCount; ++i) kPositions.emplace_back(float(i), 0.0f, 0.0f);
    return kPositions;
}

NiPointer<NiSkinData> Skin(std::uint32_t uiBones, const std::vector<Weight>& kWeights) {
    NiPointer<NiSkinData> spData = new NiSkinData();
    spData->SetBoneCount(uiBones);
    for (std::uint32_t b = 0; b < uiBones; ++b) {
        std::vector<NiSkinData::BoneVertData> kBone;
        for (const Weight& kWeight : kWeights) {
            if (kWeight.usBone == b) kBone.push_back({kWeight.usVertex, kWeight.fWeight});
        }
        spData->SetBoneWeights(b, kBone.data(), static_cast<std::uint16_t>(kBone.size()));
    }
    return spData;
}

// The weights a partition gives a mesh vertex, by skin data bone.
std::map<std::uint16_t, float> WeightsOf(const NiSkinPartition::Partition& kPartition, std::uint16_t usMeshVertex) {
    std::map<std::uint16_t, float> kResult;
    for (std::uint16_t v = 0; v < kPartition.m_usVertices; ++v) {
        if (kPartition.m_pusVertexMap[v] != usMeshVertex) continue;
        for (std::uint16_t k = 0; k < kPartition.m_usBonesPerVertex; ++k) {
            const float fWeight = kPartition.m_pfWeights[v * kPartition.m_usBonesPerVertex + k];
            const std::uint16_t usPalette =
                kPartition.m_pucBonePalette ? kPartition.m_pucBonePalette[v * kPartition.m_usBonesPerVertex + k] : k;
            if (fWeight != 0.0f) kResult[kPartition.m_pusBones[usPalette]] = fWeight;
        }
    }
    return kResult;
}

std::vector<std::uint16_t> BonesOf(const NiSkinPartition::Partition& kPartition) {
    return std::vector<std::uint16_t>(kPartition.m_pusBones, kPartition.m_pusBones + kPartition.m_usBones);
}

using NiSkinPartitionTest = test_support::EngineStreamTest;

TEST_F(NiSkinPartitionTest, BonesWithinTheLimitMakeOnePartitionWithoutTheDegenerateTriangle) {
    NiPointer<NiTriShapeData> spMesh = Mesh(Spread(4), {{0, 1, 2}, {1, 1, 3}, {2, 1, 3}});
    NiPointer<NiSkinData> spSkin = Skin(3, {{0, 0, 0.5f}, {0, 1, 0.5f}, {1, 1, 1.0f}, {2, 2, 2.0f}, {3, 0, 0.2f}, {3, 2, 0.6f}});
    NiPointer<NiSkinPartition> spPartition = new NiSkinPartition();
    ASSERT_TRUE(spPartition->BuildPartitions(spMesh, spSkin, 4, 4, false));
    ASSERT_EQ(spPartition->GetPartitionCount(), 1u);
    const NiSkinPartition::Partition& kPartition = spPartition->GetPartitions()[0];
    EXPECT_EQ(kPartition.m_usTriangles, 2);
    EXPECT_EQ(kPartition.m_usVertices, 4);
    EXPECT_EQ(kPartition.m_usStrips, 0);
    EXPECT_EQ(std::vector<std::uint16_t>(kPartition.m_pusVertexMap, kPartition.m_pusVertexMap + 4),
              (std::vector<std::uint16_t>{0, 1, 2, 3}));
    EXPECT_EQ(std::vector<std::uint16_t>(kPartition.m_pusTriList, kPartition.m_pusTriList + 6),
              (std::vector<std::uint16_t>{0, 1, 2, 2, 1, 3}));
    // Equal limits: the palette padded to four, one weight per palette entry, no indices.
    EXPECT_EQ(BonesOf(kPartition), (std::vector<std::uint16_t>{0, 1, 2, 0}));
    EXPECT_EQ(kPartition.m_usBonesPerVertex, 4);
    EXPECT_EQ(kPartition.m_pucBonePalette, nullptr);
    const float* pfVertex3 = kPartition.m_pfWeights + 3 * 4;
    EXPECT_FLOAT_EQ(pfVertex3[0], 0.25f);
    EXPECT_EQ(pfVertex3[1], 0.0f);
    EXPECT_FLOAT_EQ(pfVertex3[2], 0.75f);
    EXPECT_EQ(pfVertex3[3], 0.0f);
    // Vertex 2's single weight of 2 is normalised.
    EXPECT_EQ(kPartition.m_pfWeights[2 * 4 + 2], 1.0f);

    ASSERT_TRUE(spPartition->BuildPartitions(spMesh, spSkin, 4, 4, true));
    const NiSkinPartition::Partition& kIndexed = spPartition->GetPartitions()[0];
    ASSERT_NE(kIndexed.m_pucBonePalette, nullptr);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(kIndexed.m_pucBonePalette[i], i % 4);
}

TEST_F(NiSkinPartitionTest, ATriangleWithAnyRepeatedCornerIsLeftOut) {
    const std::array<std::uint16_t, 3> akDegenerate[] = {{3, 3, 1}, {1, 3, 3}, {3, 1, 3}};
    NiPointer<NiSkinData> spSkin = Skin(1, {{0, 0, 1}, {1, 0, 1}, {2, 0, 1}, {3, 0, 1}});
    for (const std::array<std::uint16_t, 3>& kDegenerate : akDegenerate) {
        SCOPED_TRACE(testing::Message() << kDegenerate[0] << kDegenerate[1] << kDegenerate[2]);
        NiPointer<NiTriShapeData> spMesh = Mesh(Spread(4), {{0, 1, 2}, kDegenerate});
        NiPointer<NiSkinPartition> spPartition = new NiSkinPartition();
        ASSERT_TRUE(spPartition->BuildPartitions(spMesh, spSkin, 4, 4, false));
        ASSERT_EQ(spPartition->GetPartitionCount(), 1u);
        EXPECT_EQ(spPartition->GetPartitions()[0].m_usTriangles, 1);
        const NiSkinPartition::Partition& kPartition = spPartition->GetPartitions()[0];
        const std::uint16_t* pusMap = kPartition.m_pusVertexMap;
        EXPECT_EQ(std::vector<std::uint16_t>(pusMap, pusMap + kPartition.m_usVertices),
                  (std::vector<std::uint16_t>{0, 1, 2}));
    }
}

// Two bones of a triangle share the smallest weight and one must go. The buckets (bone
// mod 37) are visited in order, each from the bone put in last, and the first bone met
// with the smallest weight goes.
TEST_F(NiSkinPartitionTest, OfEquallyWeakBonesTheFirstMetInBucketOrderGoes) {
    struct Case {
        const char* pcWhat;
        std::uint16_t usFirst;   // met first in weight-list order
        std::uint16_t usSecond;  // met second
        std::vector<std::uint16_t> kKept;
    };
    const Case akCases[] = {
        {"different buckets: the lower bucket's bone goes", 1, 2, {0, 2}},
        {"one bucket: the bone put in last goes", 1, 38, {0, 1}},
    };
    for (const Case& kCase : akCases) {
        SCOPED_TRACE(kCase.pcWhat);
        // Bone 0 at 0.75 with each of the two at 0.25; vertex 2 on bone 0 alone.
        NiPointer<NiTriShapeData> spMesh = Mesh(Spread(3), {{0, 1, 2}});
        NiPointer<NiSkinData> spSkin = Skin(static_cast<std::uint32_t>(kCase.usSecond + 1),
                                            {{0, 0, 0.75f}, {0, kCase.usFirst, 0.25f}, {1, 0, 0.75f},
                                             {1, kCase.usSecond, 0.25f}, {2, 0, 1.0f}});
        NiPointer<NiSkinPartition> spPartition = new NiSkinPartition();
        ASSERT_TRUE(spPartition->BuildPartitions(spMesh, spSkin, 2, 2, false));
        ASSERT_EQ(spPartition->GetPartitionCount(), 1u);
        EXPECT_EQ(BonesOf(spPartition->GetPartitions()[0]), kCase.kKept);
    }
}

TEST_F(NiSkinPartitionTest, PaletteIndexingStoresWeightsLargestFirst) {
    NiPointer<NiTriShapeData> spMesh = Mesh(Spread(3), {{0, 1, 2}});
    NiPointer<NiSkinData> spSkin = Skin(12, {{0, 3, 0.2f}, {0, 9, 0.5f}, {0, 11, 0.3f}, {1, 3, 1.0f}, {2, 5, 0.5f}, {2, 9, 0.5f}});
    NiPointer<NiSkinPartition> spPartition = new NiSkinPartition();
    ASSERT_TRUE(spPartition->BuildPartitions(spMesh, spSkin, 20, 4, false));
    ASSERT_EQ(spPartition->GetPartitionCount(), 1u);
    const NiSkinPartition::Partition& kPartition = spPartition->GetPartitions()[0];
    EXPECT_EQ(BonesOf(kPartition), (std::vector<std::uint16_t>{3, 5, 9, 11}));
    EXPECT_EQ(kPartition.m_usBonesPerVertex, 4);
    ASSERT_NE(kPartition.m_pucBonePalette, nullptr);
    const std::vector<float> kWeights(kPartition.m_pfWeights, kPartition.m_pfWeights + 12);
    const std::vector<std::uint8_t> kPalette(kPartition.m_pucBonePalette, kPartition.m_pucBonePalette + 12);
    EXPECT_EQ(kWeights, (std::vector<float>{0.5f, 0.3f, 0.2f, 0, 1.0f, 0, 0, 0, 0.5f, 0.5f, 0, 0}));
    // Of the equal weights of vertex 2 the earlier (bone 5) comes first.
    EXPECT_EQ(kPalette, (std::vector<std::uint8_t>{2, 3, 0, 0, 0, 0, 0, 0, 1, 2, 0, 0}));
}

TEST_F(NiSkinPartitionTest, ATriangleOverTheBoneLimitLosesItsWeakestBoneEverywhereAtItsPlace) {
    // Vertex 3 lies on vertex 0 with the same bones; vertex 4 too, but with other bones.
    // Either of vertices 0 and 3 is the one in the triangle over the limit, so the other
    // is found whether it comes before or after it in the position order.
    std::vector<NiVec3> kPositions = Spread(7);
    kPositions[3] = kPositions[0];
    kPositions[4] = kPositions[0];
    for (std::uint16_t usInTriangle : {0, 3}) {
        SCOPED_TRACE(usInTriangle);
        const auto usOther = static_cast<std::uint16_t>(3 - usInTriangle);
        NiPointer<NiTriShapeData> spMesh = Mesh(kPositions, {{usInTriangle, 1, 2}, {usOther, 5, 6}, {4, 5, 6}});
        NiPointer<NiSkinData> spSkin = Skin(6, {{0, 1, 0.6f}, {0, 2, 0.4f}, {1, 3, 0.5f}, {1, 4, 0.5f}, {2, 5, 0.9f},
                                                {2, 1, 0.1f}, {3, 1, 0.6f}, {3, 2, 0.4f}, {4, 2, 0.4f}, {4, 0, 0.6f},
                                                {5, 1, 1.0f}, {6, 1, 1.0f}});
        NiPointer<NiSkinPartition> spPartition = new NiSkinPartition();
        ASSERT_TRUE(spPartition->BuildPartitions(spMesh, spSkin, 4, 4, false));
        std::map<std::uint16_t, std::map<std::uint16_t, float>> kWeights;
        for (std::uint32_t p = 0; p < spPartition->GetPartitionCount(); ++p) {
            const NiSkinPartition::Partition& kPartition = spPartition->GetPartitions()[p];
            EXPECT_LE(BonesOf(kPartition).size(), 4u);
            for (std::uint16_t v = 0; v < kPartition.m_usVertices; ++v) {
                kWeights[kPartition.m_pusVertexMap[v]] = WeightsOf(kPartition, kPartition.m_pusVertexMap[v]);
            }
        }
        // Bone 2 (0.4) was the weakest of {1, 2, 3, 4, 5}.
        EXPECT_EQ(kWeights[0], (std::map<std::uint16_t, float>{{1, 1.0f}}));
        EXPECT_EQ(kWeights[3], (std::map<std::uint16_t, float>{{1, 1.0f}}));
        EXPECT_EQ(kWeights[4], (std::map<std::uint16_t, float>{{0, 0.6f}, {2, 0.4f}}));
        EXPECT_EQ(kWeights[1], (std::map<std::uint16_t, float>{{3, 0.5f}, {4, 0.5f}}));
        EXPECT_NEAR(kWeights[2][1] + kWeights[2][5], 1.0f, 1e-6f);
    }
}

TEST_F(NiSkinPartitionTest, AVertexWithSixWeightsKeepsItsFourLargestRenormalised) {
    NiPointer<NiTriShapeData> spMesh = Mesh(Spread(3), {{0, 1, 2}});
    NiPointer<NiSkinData> spSkin = Skin(6, {{0, 0, 0.04f}, {0, 1, 0.3f}, {0, 2, 0.06f}, {0, 3, 0.25f}, {0, 4, 0.2f},
                                            {0, 5, 0.15f}, {1, 1, 1.0f}, {2, 1, 1.0f}});
    NiPointer<NiSkinPartition> spPartition = new NiSkinPartition();
    ASSERT_TRUE(spPartition->BuildPartitions(spMesh, spSkin, 20, 4, false));
    const std::map<std::uint16_t, float> kWeights = WeightsOf(spPartition->GetPartitions()[0], 0);
    ASSERT_EQ(kWeights.size(), 4u);
    EXPECT_NEAR(kWeights.at(1), 0.3f / 0.9f, 1e-6f);
    EXPECT_NEAR(kWeights.at(3), 0.25f / 0.9f, 1e-6f);
    EXPECT_NEAR(kWeights.at(4), 0.2f / 0.9f, 1e-6f);
    EXPECT_NEAR(kWeights.at(5), 0.15f / 0.9f, 1e-6f);
}

TEST_F(NiSkinPartitionTest, BoneSetsMergeWhileTheyFitTheLimit) {
    // Triangle bone sets {1, 2}, {2, 3} and {7}.
    NiPointer<NiTriShapeData> spMesh = Mesh(Spread(9), {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}});
    NiPointer<NiSkinData> spSkin = Skin(8, {{0, 1, 1}, {1, 2, 1}, {2, 1, 1}, {3, 2, 1}, {4, 3, 1}, {5, 3, 1},
                                            {6, 7, 1}, {7, 7, 1}, {8, 7, 1}});
    NiPointer<NiSkinPartition> spPartition = new NiSkinPartition();
    ASSERT_TRUE(spPartition->BuildPartitions(spMesh, spSkin, 3, 1, false));
    ASSERT_EQ(spPartition->GetPartitionCount(), 2u);
    EXPECT_EQ(BonesOf(spPartition->GetPartitions()[0]), (std::vector<std::uint16_t>{1, 2, 3}));
    EXPECT_EQ(spPartition->GetPartitions()[0].m_usTriangles, 2);
    EXPECT_EQ(BonesOf(spPartition->GetPartitions()[1]), (std::vector<std::uint16_t>{7}));

    ASSERT_TRUE(spPartition->BuildPartitions(spMesh, spSkin, 4, 1, false));
    ASSERT_EQ(spPartition->GetPartitionCount(), 1u);
    EXPECT_EQ(BonesOf(spPartition->GetPartitions()[0]), (std::vector<std::uint16_t>{1, 2, 3, 7}));
    EXPECT_EQ(spPartition->GetPartitions()[0].m_usTriangles, 3);
}

// A triangle per bone list: vertex 0 carries the first two bones when the list has four,
// the others one bone each; all weights equal. Vertices are never shared.
struct BoneTriangles {
    NiPointer<NiTriShapeData> spMesh;
    NiPointer<NiSkinData> spSkin;
};

BoneTriangles TrianglesWithBones(const std::vector<std::vector<std::uint16_t>>& kBoneLists) {
    std::vector<std::array<std::uint16_t, 3>> kTriangles;
    std::vector<Weight> kWeights;
    std::uint16_t usBones = 0;
    for (const std::vector<std::uint16_t>& kBones : kBoneLists) {
        const auto usFirst = static_cast<std::uint16_t>(3 * kTriangles.size());
        kTriangles.push_back({usFirst, static_cast<std::uint16_t>(usFirst + 1), static_cast<std::uint16_t>(usFirst + 2)});
        // Corner c takes bone c (the last bone repeated); with four bones corner 0 takes two.
        for (std::size_t k = 0; k < kBones.size(); ++k) {
            const std::size_t uiCorner = kBones.size() == 4 ? (k == 0 ? 0 : k - 1) : std::min<std::size_t>(k, 2);
            kWeights.push_back({static_cast<std::uint16_t>(usFirst + uiCorner), kBones[k], 1.0f});
            usBones = std::max<std::uint16_t>(usBones, static_cast<std::uint16_t>(kBones[k] + 1));
        }
        for (std::size_t uiCorner = kBones.size(); uiCorner < 3; ++uiCorner) {
            kWeights.push_back({static_cast<std::uint16_t>(usFirst + uiCorner), kBones.back(), 1.0f});
        }
    }
    return {Mesh(Spread(static_cast<std::uint16_t>(3 * kTriangles.size())), kTriangles), Skin(usBones, kWeights)};
}

// The mesh vertices a partition draws, in partition order of first use.
std::vector<std::uint16_t> MeshVerticesOf(const NiSkinPartition::Partition& kPartition) {
    return std::vector<std::uint16_t>(kPartition.m_pusVertexMap, kPartition.m_pusVertexMap + kPartition.m_usVertices);
}

// Bone sets {1, 2, 3, 7, 9}, {1, 2, 5, 7, 9}, {1, 4, 5, 7, 9} and {11} are left after merging
// with a limit of 5. The first and third take every triangle the second could, so the second
// takes none: the last set moves into its place with its triangle, giving three partitions.
TEST_F(NiSkinPartitionTest, ASetNoTriangleTakesIsReplacedByTheLastSet) {
    const BoneTriangles kMesh = TrianglesWithBones(
        {{1, 2, 3}, {2}, {1, 2, 7, 9}, {1, 4}, {11}, {4, 7}, {2, 3, 7, 9}, {1, 5, 7, 9}, {1, 4, 5, 9}});
    NiPointer<NiSkinPartition> spPartition = new NiSkinPartition();
    ASSERT_TRUE(spPartition->BuildPartitions(kMesh.spMesh, kMesh.spSkin, 5, 4, false));
    ASSERT_EQ(spPartition->GetPartitionCount(), 3u);
    const NiSkinPartition::Partition* pkPartitions = spPartition->GetPartitions();
    EXPECT_EQ(BonesOf(pkPartitions[0]), (std::vector<std::uint16_t>{1, 2, 3, 7, 9}));
    EXPECT_EQ(BonesOf(pkPartitions[1]), (std::vector<std::uint16_t>{11, 0, 0, 0}));  // padded to the 4 weights
    EXPECT_EQ(BonesOf(pkPartitions[2]), (std::vector<std::uint16_t>{1, 4, 5, 7, 9}));
    // Triangles 0, 1, 2, 6 | 4 | 3, 5, 7, 8, each by its three own vertices.
    EXPECT_EQ(MeshVerticesOf(pkPartitions[0]),
              (std::vector<std::uint16_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 18, 19, 20}));
    EXPECT_EQ(MeshVerticesOf(pkPartitions[1]), (std::vector<std::uint16_t>{12, 13, 14}));
    EXPECT_EQ(MeshVerticesOf(pkPartitions[2]),
              (std::vector<std::uint16_t>{9, 10, 11, 15, 16, 17, 21, 22, 23, 24, 25, 26}));
}

// {1, 2} with {2, 3} and {2, 3} with {3, 4} both share one bone within a limit of 3: the
// first pair merges, and {3, 4} no longer fits with the result.
TEST_F(NiSkinPartitionTest, OfEquallyGoodMergesTheFirstPairWins) {
    const BoneTriangles kMesh = TrianglesWithBones({{1, 2}, {2, 3}, {3, 4}});
    NiPointer<NiSkinPartition> spPartition = new NiSkinPartition();
    ASSERT_TRUE(spPartition->BuildPartitions(kMesh.spMesh, kMesh.spSkin, 3, 3, false));
    ASSERT_EQ(spPartition->GetPartitionCount(), 2u);
    EXPECT_EQ(BonesOf(spPartition->GetPartitions()[0]), (std::vector<std::uint16_t>{1, 2, 3}));
    EXPECT_EQ(BonesOf(spPartition->GetPartitions()[1]), (std::vector<std::uint16_t>{3, 4, 0}));
}

TEST_F(NiSkinPartitionTest, RefusesWhatItCannotPartition) {
    NiPointer<NiTriShapeData> spMesh = Mesh(Spread(3), {{0, 1, 2}});
    NiPointer<NiSkinPartition> spPartition = new NiSkinPartition();
    NiPointer<NiSkinData> spSkin = Skin(2, {{0, 0, 1}, {1, 1, 1}, {2, 0, 1}});
    ASSERT_TRUE(spPartition->BuildPartitions(spMesh, spSkin, 4, 4, false));
    // No bone may stay: every vertex would lose its last weight.
    EXPECT_FALSE(spPartition->BuildPartitions(spMesh, spSkin, 0, 4, false));
    EXPECT_EQ(spPartition->GetPartitionCount(), 0u);
    // One bone per triangle, but every vertex carries only bones that must go.
    NiPointer<NiSkinData> spSplit = Skin(3, {{0, 0, 1}, {1, 1, 1}, {2, 2, 1}});
    EXPECT_FALSE(spPartition->BuildPartitions(spMesh, spSplit, 1, 1, false));
    // A weight for a vertex the mesh does not have.
    NiPointer<NiSkinData> spStray = Skin(1, {{0, 0, 1}, {3, 0, 1}});
    EXPECT_FALSE(spPartition->BuildPartitions(spMesh, spStray, 4, 4, false));
    EXPECT_EQ(spPartition->GetPartitionCount(), 0u);
}

}  // namespace
