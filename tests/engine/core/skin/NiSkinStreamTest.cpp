/*
 * Builds small skin files byte by byte, or skin objects in memory that are saved to bytes, then
 * loads them through an object stream and checks what comes out. The helpers at the top append
 * fixed records to a byte buffer and return that buffer, so calls chain in the order the fields
 * lie in the file. Links between objects are plain indices into the class list given to NifFile,
 * so the number passed to Begin must agree with the links that name that object. Loads that should
 * succeed go through the fixture's m_kStream, which also supplies the error text; refused files
 * get a local stream.
 */
#include "engine/core/library/NiStaticData.h"
#include "engine/core/scene/NiNode.h"
#include "engine/core/skin/NiSkinData.h"
#include "engine/core/skin/NiSkinInstance.h"
#include "engine/core/skin/NiSkinPartition.h"
#include "engine/core/stream/NiObjectStream.h"

#include "tests/engine/core/geometry/GeometryTestObjects.h"
#include "tests/support/NifBytes.h"
#include "tests/support/engine/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace test_support::nif;
using geometry_test::NifFile;
using test_support::NifBytes;

// An identity skin transform: rotation row by row, translation, scale.
NifBytes& Identity(NifBytes& kBytes) {
    // Nine rotation floats, three translation floats and one scale make 13 floats, or 52 bytes.
    // The last 1 is the scale and must stay apart from the three zeros before it.
    return kBytes.F32(1).F32(0).F32(0).F32(0).F32(1).F32(0).F32(0).F32(0).F32(1).F32(0).F32(0).F32(0).F32(1);
}

// Transform, bound, weight count and weights of one bone.
NifBytes& Bone(NifBytes& kBytes, std::uint16_t usVertex, float fWeight, bool bWeights = true) {
    // The bound is a centre at the origin with radius 2, and the weight count is 1 even when
    // bWeights is false. That lets a test write a count with no entries behind it.
    Identity(kBytes).F32(0).F32(0).F32(0).F32(2).U16(1);
    if (bWeights) kBytes.U16(usVertex).F32(fWeight);
    return kBytes;
}

// One partition of three vertices, one triangle and two bones, two weights per vertex;
// `bFlags` lays the presence flags of later files before the optional arrays.
NifBytes& Partition(NifBytes& kBytes, bool bFlags, std::uint16_t usCorner = 2, std::uint8_t ucPalette = 1) {
    // After the partition count come five u16 counts in this order: vertices 3, triangles 1, bones
    // 2, strips 0, bones per vertex 2. The array lengths below follow from them, so changing one
    // means changing its array too.
    kBytes.U32(1).U16(3).U16(1).U16(2).U16(0).U16(2);
    // Both local bones name bone 0 of the skin, so the record needs skin data with at least one
    // bone.
    kBytes.U16(0).U16(0);
    if (bFlags) kBytes.U8(1);
    kBytes.U16(0).U16(1).U16(2);
    if (bFlags) kBytes.U8(1);
    // Three vertices times two bones give six weights, and each vertex's pair of 0.5 adds up to 1.
    for (int i = 0; i < 6; ++i) kBytes.F32(0.5f);
    if (bFlags) kBytes.U8(1);
    // With no strips there are no strip lengths to write, and the three corners of the one
    // triangle follow directly. Corner 2 is the highest valid one for three vertices; a caller
    // passes 3 to step just past the end.
    kBytes.U16(0).U16(1).U16(usCorner);
    // The bone index flag is written in both layouts, which is why it does not depend on bFlags.
    kBytes.U8(1);
    // Each vertex gets the pair 0, ucPalette. With two bones the valid values are 0 and 1, so 2 is
    // the first bad one.
    for (int i = 0; i < 6; ++i) kBytes.U8(i % 2 ? ucPalette : 0);
    return kBytes;
}

// A partition record with no vertices, triangles or bones.
NifBytes& EmptyPartition(NifBytes& kBytes) {
    // The first three presence flags are set although no array bytes follow, since arrays sized by
    // zero counts take no space. The last flag, for the bone indices, is clear.
    return kBytes.U32(1).U16(0).U16(0).U16(0).U16(0).U16(0).U8(1).U8(1).U8(1).U8(0);
}

using NiSkinStreamTest = test_support::EngineStreamTest;

TEST_F(NiSkinStreamTest, SkinDataDifferingInAnyTransformBoundOrWeightAreNotEqual) {
    // Each call builds a new object with the same values, so a case can alter its copy without
    // touching spSame. The two bones get different transforms and bounds, which keeps them
    // distinguishable.
    const auto Make = [] {
        NiPointer<NiSkinData> spData = new NiSkinData();
        spData->SetRootParentToSkin(NiXform(NiMat33::IDENTITY, NiVec3(0.0f, 0.0f, 1.0f), 1.0f));
        spData->SetBoneCount(2);
        for (std::uint32_t b = 0; b < 2; ++b) {
            spData->GetBoneData()[b].m_kSkinToBone = NiXform(NiMat33::IDENTITY, NiVec3(float(b), 0.0f, 0.0f), 1.0f);
            spData->GetBoneData()[b].m_kBound.Set(NiVec3(0.0f, float(b), 0.0f), 1.0f);
            const NiSkinData::BoneVertData akWeights[] = {{0, 0.5f}, {1, 1.0f}};
            spData->SetBoneWeights(b, akWeights, 2);
        }
        return spData;
    };
    NiPointer<NiSkinData> spSame = Make();
    // The control for the cases below: two separately built objects must be equal, or the
    // inequalities would prove nothing.
    ASSERT_TRUE(Make()->EqualsObject(spSame));
    struct Case {
        const char* pcWhat;
        void (*pfnChange)(NiSkinData&);
    };
    // Each change touches one value and leaves the counts alone, for example the last weight of
    // bone 1 from 1.0 to 0.75, or the first vertex of bone 0 from 0 to 2. A failing case therefore
    // names the field the comparison overlooks.
    const Case akCases[] = {
        {"skin transform",
         [](NiSkinData& kData) {
             kData.SetRootParentToSkin(NiXform(NiMat33::IDENTITY, NiVec3(0.0f, 0.0f, 2.0f), 1.0f));
         }},
        {"bone transform", [](NiSkinData& kData) { kData.GetBoneData()[1].m_kSkinToBone.m_fScale = 2.0f; }},
        {"bone bound", [](NiSkinData& kData) { kData.GetBoneData()[1].m_kBound.m_fRadius = 2.0f; }},
        {"bone bound centre", [](NiSkinData& kData) { kData.GetBoneData()[0].m_kBound.m_kCenter.z = 1.0f; }},
        {"weight", [](NiSkinData& kData) { kData.GetBoneData()[1].m_pkBoneVertData[1].m_fWeight = 0.75f; }},
        {"weight vertex", [](NiSkinData& kData) { kData.GetBoneData()[0].m_pkBoneVertData[0].m_usVert = 2; }},
    };
    for (const Case& kCase : akCases) {
        SCOPED_TRACE(kCase.pcWhat);
        NiPointer<NiSkinData> spChanged = Make();
        kCase.pfnChange(*spChanged);
        EXPECT_FALSE(spChanged->EqualsObject(spSame));
        // Asked from both sides, because a comparison could notice a difference from one object
        // and miss it from the other.
        EXPECT_FALSE(spSame->EqualsObject(spChanged));
    }
}

TEST_F(NiSkinStreamTest, AnOldFileMovesThePartitionFromTheSkinDataToTheInstance) {
    NifFile kFile(V10_1_0_100, {"NiSkinInstance", "NiSkinData", "NiSkinPartition"});
    // In this layout the instance holds the skin data link 1, no root parent and a bone count of
    // 0. It has no field for the partition.
    kFile.Begin(0).U32(1).U32(NONE).U32(0);
    // The link to object 2 sits between the bone count 0 and the has-weights byte. Loading has to
    // carry it over to the instance.
    Identity(kFile.Begin(1)).U32(0).U32(2).U8(1);
    EmptyPartition(kFile.Begin(2));
    kFile.End();
    NiSkinInstance* pkSkin = LoadTop<NiSkinInstance>(kFile.Bytes());
    ASSERT_NE(pkSkin, nullptr) << m_kStream.GetErrorText();
    ASSERT_NE(pkSkin->GetSkinPartition(), nullptr);
    EXPECT_EQ(pkSkin->GetSkinPartition()->GetPartitionCount(), 1u);
    // The skin data gives up its link once the instance has taken the partition.
    EXPECT_EQ(pkSkin->GetSkinData()->GetOldSkinPartition(), nullptr);
}

TEST_F(NiSkinStreamTest, FromVersion10_1_0_101TheInstanceLinksThePartitionItself) {
    NifFile kFile(V10_1_0_101, {"NiSkinInstance", "NiSkinData", "NiSkinPartition"});
    // The partition link 2 now lies between the skin data link and the root parent, one field more
    // than in the older layout.
    kFile.Begin(0).U32(1).U32(2).U32(NONE).U32(0);
    // The skin data goes straight from its bone count to the has-weights byte. A partition link
    // left here would shift the bytes after it.
    Identity(kFile.Begin(1)).U32(0).U8(1);
    EmptyPartition(kFile.Begin(2));
    kFile.End();
    NiSkinInstance* pkSkin = LoadTop<NiSkinInstance>(kFile.Bytes());
    ASSERT_NE(pkSkin, nullptr) << m_kStream.GetErrorText();
    ASSERT_NE(pkSkin->GetSkinPartition(), nullptr);
    EXPECT_EQ(pkSkin->GetSkinPartition()->GetPartitionCount(), 1u);
}

// Files older than 4.2.1.0 (the 4.1 layouts without the has-weights byte or with a
// trailing byte) are refused by the stream before any object reads.
TEST_F(NiSkinStreamTest, SkinDataWithoutWeightsKeepsItsCounts) {
    // has-weights false: the counts stay, no weights are read.
    NifFile kNoWeights(V20_0_0_4, {"NiSkinData"});
    // One bone with the has-weights byte 0. The vertex and weight arguments are not written,
    // because the last argument is false.
    Bone(Identity(kNoWeights.Begin(0)).U32(1).U8(0), 0, 0.0f, false);
    kNoWeights.End();
    NiSkinData* pkData = LoadTop<NiSkinData>(kNoWeights.Bytes());
    ASSERT_NE(pkData, nullptr) << m_kStream.GetErrorText();
    EXPECT_EQ(pkData->GetBoneData()[0].m_usVerts, 1);
    // A bone may thus have a weight count of 1 and a null array, so code that walks weights has to
    // test the pointer and not just the count.
    EXPECT_EQ(pkData->GetBoneData()[0].m_pkBoneVertData, nullptr);
}

// A bone that moves no vertices holds no weights; the other bones' weights are still saved.
TEST_F(NiSkinStreamTest, WeightsRoundTripWhateverBonesMoveNoVertices) {
    struct Case {
        const char* pcName;
        std::vector<std::uint16_t> kWeightCounts;  // per bone
    };
    // The last bone has weights in all four cases, so the check on it below can rely on finding
    // some. The empty bones come before it, where they could disturb what is saved after them.
    const Case akCases[] = {
        {"every bone has weights", {2, 1}},
        {"the first bone has none", {0, 2}},
        {"the first two bones have none", {0, 0, 1}},
        {"only a middle bone has none", {1, 0, 2}},
    };
    const NiSkinData::BoneVertData akWeights[] = {{0, 0.25f}, {3, 0.75f}};
    for (const Case& kCase : akCases) {
        SCOPED_TRACE(kCase.pcName);
        NiPointer<NiSkinData> spData = new NiSkinData();
        spData->SetBoneCount(static_cast<std::uint32_t>(kCase.kWeightCounts.size()));
        for (std::uint32_t i = 0; i < kCase.kWeightCounts.size(); ++i) {
            // The count picks how much of akWeights is used: 1 takes only the entry for vertex 0,
            // 2 takes both, and 0 leaves the bone without weights.
            spData->SetBoneWeights(i, akWeights, kCase.kWeightCounts[i]);
        }
        NiSkinData* pkLoaded = LoadTop<NiSkinData>(test_support::SaveToBytes({spData}));
        ASSERT_NE(pkLoaded, nullptr) << m_kStream.GetErrorText();
        EXPECT_TRUE(spData->EqualsObject(pkLoaded));
        // For counts 0, 0, 1 this is bone 2. Its first weight must still be 0.25, which shows that
        // the empty bones did not shift or drop the weights behind them.
        const std::uint32_t uiLast = static_cast<std::uint32_t>(kCase.kWeightCounts.size()) - 1;
        const NiSkinData::BoneVertData* pkLastWeights = pkLoaded->GetBoneData()[uiLast].m_pkBoneVertData;
        EXPECT_NE(pkLastWeights, nullptr);
        if (pkLastWeights) {
            EXPECT_EQ(pkLastWeights[0].m_fWeight, 0.25f);
        }
    }
}

TEST_F(NiSkinStreamTest, APartitionBefore10_0_1_18HasOnlyTheBoneIndexFlag) {
    NifFile kFile(V10_0_1_17, {"NiSkinPartition"});
    // Without the flags the vertex map, weights and triangle follow one another directly. A reader
    // that expected a flag byte here would be one byte off from the vertex map on.
    Partition(kFile.Begin(0), false);
    kFile.End();
    NiSkinPartition* pkPartition = LoadTop<NiSkinPartition>(kFile.Bytes());
    ASSERT_NE(pkPartition, nullptr) << m_kStream.GetErrorText();
    const NiSkinPartition::Partition& kPartition = pkPartition->GetPartitions()[0];
    EXPECT_NE(kPartition.m_pusVertexMap, nullptr);
    // The last of the six weights; reading it right shows the array had the expected start and
    // length.
    EXPECT_EQ(kPartition.m_pfWeights[5], 0.5f);
    EXPECT_EQ(kPartition.m_pusTriList[1], 1);
    ASSERT_NE(kPartition.m_pucBonePalette, nullptr);
}

// Links, counts and indices a skin takes from a file are checked before anything uses them.
TEST_F(NiSkinStreamTest, DamagedSkinsAreRefusedOnLoad) {
    struct Case {
        const char* pcWhat;
        NifBytes kBytes;
    };
    std::vector<Case> kCases;
    {
        // A bone link naming the skin data, which is no scene object.
        NifFile kFile(V20_0_0_4, {"NiSkinInstance", "NiSkinData"});
        // Skin data 1, no partition, no root parent, one bone, and that bone's link is 1. The
        // index is in range, so only the kind of object it names is wrong.
        kFile.Begin(0).U32(1).U32(NONE).U32(NONE).U32(1).U32(1);
        Bone(Identity(kFile.Begin(1)).U32(1).U8(1), 0, 1.0f);
        kFile.End();
        kCases.push_back({"bone link to a non-scene object", kFile.Bytes()});
    }
    {
        NifFile kFile(V20_0_0_4, {"NiSkinInstance", "NiSkinData"});
        // The instance lists 0 bones while its skin data describes 1. Each object is well formed
        // alone, so the fault shows only when the two are compared.
        kFile.Begin(0).U32(1).U32(NONE).U32(NONE).U32(0);
        Bone(Identity(kFile.Begin(1)).U32(1).U8(1), 0, 1.0f);
        kFile.End();
        kCases.push_back({"fewer bone links than bones", kFile.Bytes()});
    }
    {
        NifFile kFile(V20_0_0_4, {"NiSkinData"});
        // The count asks for 268,435,456 bones and no bone bytes follow, so the load has to fail.
        Identity(kFile.Begin(0)).U32(0x10000000).U8(1);
        kFile.End();
        kCases.push_back({"bone count past the file", kFile.Bytes()});
    }
    {
        NifFile kFile(V20_0_0_4, {"NiSkinData"});
        Identity(kFile.Begin(0)).U32(1).U8(1).F32(0);
        kFile.Bytes().U16(40000);
        kFile.End();
        kCases.push_back({"weight count past the file", kFile.Bytes()});
    }
    {
        NifFile kFile(V20_0_0_4, {"NiSkinPartition"});
        // Corner 3 with vertices 0 to 2.
        Partition(kFile.Begin(0), true, 3);
        kFile.End();
        kCases.push_back({"triangle corner past the partition's vertices", kFile.Bytes()});
    }
    {
        NifFile kFile(V20_0_0_4, {"NiSkinPartition"});
        // Palette index 2 with local bones 0 and 1; the corner stays at its valid value 2.
        Partition(kFile.Begin(0), true, 2, 2);
        kFile.End();
        kCases.push_back({"palette index past the partition's bones", kFile.Bytes()});
    }
    {
        // One strip of three entries for two triangles: a renderer would read four.
        NifFile kFile(V20_0_0_4, {"NiSkinPartition"});
        NifBytes& kBytes = kFile.Begin(0);
        // Three vertices, two triangles, one bone, one strip and one bone per vertex. A strip of n
        // entries yields n - 2 triangles, so two triangles need four entries.
        kBytes.U32(1).U16(3).U16(2).U16(1).U16(1).U16(1);
        kBytes.U16(0);
        kBytes.U8(1).U16(0).U16(1).U16(2);
        kBytes.U8(1).F32(1).F32(1).F32(1);
        // The strip length comes before the presence flag of the strip's entries. Length 3 gives
        // only one triangle.
        kBytes.U16(3);
        kBytes.U8(1).U16(0).U16(1).U16(2);
        kBytes.U8(0);
        kFile.End();
        kCases.push_back({"strip lengths short of the partition's triangles", kFile.Bytes()});
    }
    {
        // The partition names bone 0 of a skin without bones.
        NifFile kFile(V20_0_0_4, {"NiSkinInstance", "NiSkinData", "NiSkinPartition"});
        kFile.Begin(0).U32(1).U32(2).U32(NONE).U32(0);
        Identity(kFile.Begin(1)).U32(0).U8(1);
        // The same record loads when it stands alone within its limits; here the skin data has 0
        // bones, so even bone 0 is out of range.
        Partition(kFile.Begin(2), true);
        kFile.End();
        kCases.push_back({"partition bone past the skin data's bones", kFile.Bytes()});
    }
    for (const Case& kCase : kCases) {
        NiObjectStream kStream;
        EXPECT_FALSE(kStream.LoadFromBuffer(kCase.kBytes.Data(), kCase.kBytes.Size())) << kCase.pcWhat;
    }
}

TEST_F(NiSkinStreamTest, ASkinnedSkeletonRoundTripsThroughTheWriter) {
    NiPointer<NiNode> spRoot = new NiNode();
    spRoot->SetName("root");
    NiPointer<NiNode> spBone = new NiNode();
    spBone->SetName("bone");
    spRoot->AddChild(spBone);

    NiPointer<NiSkinData> spData = new NiSkinData();
    spData->SetRootParentToSkin(NiXform(NiMat33::IDENTITY, NiVec3(1.0f, 2.0f, 3.0f), 0.5f));
    spData->SetBoneCount(1);
    const NiSkinData::BoneVertData akWeights[] = {{0, 0.25f}, {4, 0.75f}};
    spData->SetBoneWeights(0, akWeights, 2);
    spData->GetBoneData()[0].m_kBound.Set(NiVec3(1.0f, 0.0f, 0.0f), 3.0f);

    NiPointer<NiSkinPartition> spPartition = new NiSkinPartition();
    spPartition->SetPartitionCount(1);
    NiSkinPartition::Partition& kStrip = spPartition->GetPartitions()[0];
    // The counts must match the arrays set below: four vertices give four map entries and, at one
    // bone per vertex, four weights. One strip of length 4 gives 4 - 2 = 2 triangles.
    kStrip.m_usVertices = 4;
    kStrip.m_usTriangles = 2;
    kStrip.m_usBones = 1;
    kStrip.m_usStrips = 1;
    kStrip.m_usBonesPerVertex = 1;
    kStrip.m_pusBones = new std::uint16_t[1]{0};
    kStrip.m_pusVertexMap = new std::uint16_t[4]{0, 1, 2, 3};
    kStrip.m_pfWeights = new float[4]{1.0f, 1.0f, 1.0f, 1.0f};
    kStrip.m_pusStripLengths = new std::uint16_t[1]{4};
    kStrip.m_pusTriList = new std::uint16_t[4]{0, 1, 2, 3};

    NiAVObject* apkBones[1] = {spBone};
    NiPointer<NiSkinInstance> spSkin = new NiSkinInstance(spData, spRoot, apkBones);
    spSkin->SetSkinPartition(spPartition);

    // The skin is saved first, so it is top-level object 0 below. The root goes in as well to keep
    // the skeleton alive: it holds the bone as its child.
    ASSERT_TRUE(Load(test_support::SaveToBytes({spSkin, spRoot}))) << m_kStream.GetErrorText();

    auto* pkSkin = NiDynamicCast<NiSkinInstance>(m_kStream.GetTopLevelObjectAt(0));
    ASSERT_NE(pkSkin, nullptr);
    EXPECT_TRUE(spSkin->EqualsObject(pkSkin));
    ASSERT_NE(pkSkin->GetRootParent(), nullptr);
    EXPECT_STREQ(pkSkin->GetRootParent()->GetName(), "root");
    ASSERT_EQ(pkSkin->GetBoneCount(), 1u);
    EXPECT_STREQ(pkSkin->GetBones()[0]->GetName(), "bone");
    EXPECT_EQ(pkSkin->GetRendererMarker(), 0xFFFFFFFFu);
    EXPECT_EQ(pkSkin->GetSkinPartition()->GetPartitions()[0].m_pusTriList[3], 3);

    // Bones and the root are not held by the skin: saved without the skeleton among the
    // top-level objects, they would be freed as the load ends and leave the skin dangling.
    // Found by fuzzing; such a file is refused.
    const std::string kSkinAlone = test_support::SaveToBytes({spSkin});
    // A separate stream, because pkSkin points into what m_kStream loaded and is used again
    // further down.
    NiObjectStream kAlone;
    EXPECT_FALSE(kAlone.LoadFromBuffer(kSkinAlone.data(), static_cast<std::uint32_t>(kSkinAlone.size())));
    EXPECT_EQ(kAlone.GetErrorCode(), NI_STREAM_DAMAGED);

    // The comparison looks at the weights.
    const NiSkinData::BoneVertData akOther[] = {{0, 0.25f}, {4, 0.5f}};
    // Count and vertices stay the same and only the second weight goes from 0.75 to 0.5.
    pkSkin->GetSkinData()->SetBoneWeights(0, akOther, 2);
    EXPECT_FALSE(spSkin->EqualsObject(pkSkin));
}

// The writer puts zeros in place of a missing bone or strip-length array, and the reader
// always makes those arrays: the loaded partition still equals the one saved.
TEST_F(NiSkinStreamTest, APartitionWithoutBoneOrStripArraysLoadsEqual) {
    struct Case {
        const char* pcName;
        std::uint16_t usBones;
        std::uint16_t usStrips;
    };
    const Case akCases[] = {
        {"an empty record", 0, 0},
        {"two bones and no bone array", 2, 0},
        {"a strip and no strip lengths", 0, 1},
    };
    for (const Case& kCase : akCases) {
        SCOPED_TRACE(kCase.pcName);
        NiPointer<NiSkinPartition> spPartition = new NiSkinPartition();
        spPartition->SetPartitionCount(1);
        // Only the counts are set and the arrays stay unset, which is the state the writer has to
        // fill with zeros.
        spPartition->GetPartitions()[0].m_usBones = kCase.usBones;
        spPartition->GetPartitions()[0].m_usStrips = kCase.usStrips;
        const std::string kBytes = test_support::SaveToBytes({spPartition});
        NiSkinPartition* pkLoaded = LoadTop<NiSkinPartition>(kBytes);
        ASSERT_NE(pkLoaded, nullptr) << m_kStream.GetErrorText();
        EXPECT_TRUE(spPartition->EqualsObject(pkLoaded));
        // The missing array is on the left in one comparison and on the right in the other, and
        // both must treat it as zeros.
        EXPECT_TRUE(pkLoaded->EqualsObject(spPartition));
        // Saving the loaded copy gives the same bytes, so filling in the arrays does not change
        // the file on a second pass.
        EXPECT_EQ(test_support::SaveToBytes({pkLoaded}), kBytes);
    }

    // A bone of the loaded copy set apart from the zeros still counts.
    NiPointer<NiSkinPartition> spBones = new NiSkinPartition();
    spBones->SetPartitionCount(1);
    spBones->GetPartitions()[0].m_usBones = 2;
    NiSkinPartition* pkLoaded = LoadTop<NiSkinPartition>(test_support::SaveToBytes({spBones}));
    ASSERT_NE(pkLoaded, nullptr) << m_kStream.GetErrorText();
    // The loaded array holds 0, 0 and becomes 0, 5. This guards against a comparison that skips
    // the array whenever one side has none.
    pkLoaded->GetPartitions()[0].m_pusBones[1] = 5;
    EXPECT_FALSE(spBones->EqualsObject(pkLoaded));
    EXPECT_FALSE(pkLoaded->EqualsObject(spBones));
}

}  // namespace
