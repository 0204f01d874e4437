/*
 * Tests geometry data read from hand-written file bytes and built from arrays: layouts by version,
 * shared memory groups, equality, ids, array replacement and vertex sorting. The byte helpers
 * append one two-vertex sample and ExpectSampleArrays checks the same numbers, so they have to be
 * changed together. A file lists its fields in a strict order that depends on its version, and a
 * test must write them in just that order. Loaded objects are held by the fixture's stream until
 * ClearTopLevelObjects; a test that needs them longer takes an NiPointer first.
 */
#include "engine/core/geometry/NiAdditionalGeometryData.h"
#include "engine/core/geometry/NiDynamicLinesData.h"
#include "engine/core/geometry/NiGeometryData.h"
#include "engine/core/geometry/NiParticleMeshesData.h"
#include "engine/core/geometry/NiParticlesData.h"
#include "engine/core/geometry/NiTriShapeDynamicData.h"
#include "engine/core/library/NiStaticData.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/scene/NiNode.h"
#include "engine/core/stream/NiObjectStream.h"
#include "engine/core/stream/NiStreamGroup.h"

#include "tests/engine/core/geometry/GeometryTestObjects.h"
#include "tests/support/NifBytes.h"
#include "tests/support/engine/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace test_support::nif;
using geometry_test::NifFile;
using geometry_test::TestGeometryData;
using test_support::NifBytes;

class NiGeometryDataTest : public test_support::EngineStreamTest {
protected:
    void SetUp() override {
        EngineStreamTest::SetUp();
        // The creator has to be known before a load, since the stream makes its objects from the
        // type names in the file.
        geometry_test::RegisterCreators();
    }

    TestGeometryData* Top() { return EngineStreamTest::Top<TestGeometryData>(); }
};

// Two vertices with every array: positions, normals, colours and one texture set.
NifBytes& Positions(NifBytes& kBytes) {
    return kBytes.F32(1).F32(2).F32(3).F32(4).F32(5).F32(6);
}
NifBytes& Normals(NifBytes& kBytes) {
    return kBytes.F32(0).F32(0).F32(1).F32(0).F32(1).F32(0);
}
NifBytes& Bound(NifBytes& kBytes) {
    // The centre is the midpoint of (1,2,3) and (4,5,6), but the radius is not the fitted one,
    // which would be about 2.6. A bound refitted on loading instead of read would therefore be
    // noticed.
    return kBytes.F32(2.5f).F32(3.5f).F32(4.5f).F32(2.75f);
}
NifBytes& Colors(NifBytes& kBytes) {
    return kBytes.F32(1).F32(0).F32(0).F32(1).F32(0).F32(0.5f).F32(1).F32(0.25f);
}
NifBytes& UVs(NifBytes& kBytes) {
    return kBytes.F32(0.5f).F32(0.25f).F32(0.75f).F32(1);
}

void ExpectSampleArrays(const NiGeometryData& kData) {
    // A failed ASSERT leaves this helper alone; the calling test goes on.
    ASSERT_EQ(kData.GetVertexCount(), 2);
    ASSERT_NE(kData.GetVertices(), nullptr);
    // The second entry is checked because it also shows that the first one had the right size.
    EXPECT_EQ(kData.GetVertices()[1], NiVec3(4, 5, 6));
    ASSERT_NE(kData.GetNormals(), nullptr);
    EXPECT_EQ(kData.GetNormals()[0], NiVec3(0, 0, 1));
    ASSERT_NE(kData.GetColors(), nullptr);
    EXPECT_EQ(kData.GetColors()[1], NiRgba(0, 0.5f, 1, 0.25f));
    ASSERT_NE(kData.GetUVSet(0), nullptr);
    EXPECT_EQ(kData.GetUVSet(0)[1], NiVec2(0.75f, 1));
    EXPECT_TRUE(kData.GetBound().Equals(NiSphereBound(NiVec3(2.5f, 3.5f, 4.5f), 2.75f)));
}

// The current layout, as the writer produces it, with the given dirty word.
NifBytes CurrentFile(std::uint16_t usDirtyWord) {
    NifFile kFile(V20_0_0_4, {"TestGeometryData"}, {}, true);
    NifBytes& kBytes = kFile.Bytes();
    // Group index 0 for no group, two vertices, then the keep flags 0x13 and the compress flags
    // 0x07.
    kBytes.U32(0).U16(2).U8(0x13).U8(0x07);
    Positions(kBytes.U8(1));
    // The layout word: one texture set and no binormals or tangents.
    kBytes.U16(0x0001);
    Normals(kBytes.U8(1));
    Bound(kBytes);
    Colors(kBytes.U8(1));
    UVs(kBytes);
    // The link comes last; NONE means there is no additional geometry data.
    kBytes.U16(usDirtyWord).U32(NONE);
    kFile.End();
    // kBytes refers into the local kFile, so the bytes are returned as a copy.
    return kBytes;
}

TEST_F(NiGeometryDataTest, ReadsTheCurrentLayoutAndWritesItBackWithoutDirtyBits) {
    // 0x4003 is the consistency STATIC, 0x4000, with two dirty bits, 0x0003.
    ASSERT_TRUE(Load(CurrentFile(0x4003))) << m_kStream.GetErrorText();
    TestGeometryData* pkData = Top();
    ASSERT_NE(pkData, nullptr);
    ExpectSampleArrays(*pkData);
    EXPECT_EQ(pkData->GetKeepFlags(), 0x13);
    EXPECT_EQ(pkData->GetCompressFlags(), 0x07);
    EXPECT_EQ(pkData->GetTextureSets(), 1);
    EXPECT_EQ(pkData->GetDirtyFlags(), 0x4003);
    EXPECT_EQ(pkData->GetConsistency(), NiGeometryData::STATIC);

    // The dirty bits are left out of the saved word and the consistency is kept: 0x4003 in, 0x4000
    // out.
    EXPECT_EQ(test_support::SaveToBytes(pkData), CurrentFile(0x4000).Bytes());
}

// Old layouts: per-object group index, a texture-set word after the colours instead of a
// layout word after the positions, no keep flags, no dirty word, no additional-data link.
TEST_F(NiGeometryDataTest, ReadsEveryOlderLayout) {
    struct Case {
        std::uint32_t uiVersion;
        const char* pcName;
    };
    for (const Case& kCase : {Case{V4_2_1_0, "4.2.1.0"}, Case{V5_0_0_6, "5.0.0.6"}, Case{0x0500000A, "5.0.0.10"},
                              Case{V10_0_1_16, "10.0.1.16"}, Case{V10_1_0_114, "10.1.0.114"},
                              Case{0x0A030006, "10.3.0.6"}}) {
        SCOPED_TRACE(kCase.pcName);
        const std::uint32_t v = kCase.uiVersion;
        NifFile kFile(v, {"TestGeometryData"});
        NifBytes& kBytes = kFile.Begin(0);
        if (v >= V10_1_0_114) kBytes.U32(0);
        kBytes.U16(2);
        if (v >= V10_0_1_16) kBytes.U8(0x01).U8(0x00);
        Positions(kBytes.U8(1));
        if (v >= 0x0A000002) kBytes.U16(0x0041);  // one set, and a kept bit of the layout word
        Normals(kBytes.U8(1));
        Bound(kBytes);
        Colors(kBytes.U8(1));
        // Older files have the word here, newer ones after the positions; the two conditions
        // exclude each other, so it is written once.
        if (v < 0x0A000002) kBytes.U16(0x0041);
        UVs(kBytes);
        if (v >= 0x0500000A) kBytes.U16(0x8000);
        kFile.End();

        ASSERT_TRUE(Load(kBytes)) << m_kStream.GetErrorText();
        TestGeometryData* pkData = Top();
        ASSERT_NE(pkData, nullptr);
        ExpectSampleArrays(*pkData);
        EXPECT_EQ(pkData->GetKeepFlags(), v >= V10_0_1_16 ? 1 : 0);
        // Files before 5.0.0.10 give only the set count: the other layout bits stay.
        EXPECT_EQ(pkData->GetDataFlags(), v >= 0x0500000A ? 0x0041 : 0x0001);
        EXPECT_EQ(pkData->GetConsistency(), v >= 0x0500000A ? NiGeometryData::VOLATILE : NiGeometryData::MUTABLE);
        m_kStream.ClearTopLevelObjects();
    }
}

TEST_F(NiGeometryDataTest, BinormalsAndTangentsTripleTheNormalsReadAndTheGroupSize) {
    NifFile kFile(V20_0_0_4, {"TestGeometryData"});
    NifBytes& kBytes = kFile.Begin(0);
    kBytes.U32(0).U16(2).U8(0).U8(0);
    Positions(kBytes.U8(1));
    // 0x1000 asks for binormals and tangents; the low bits are 0, so there are no texture sets.
    kBytes.U16(0x1000);
    kBytes.U8(1);
    // Three runs of two vectors follow: 2 vertices * 3 = 6 entries, of which index 5 is the last
    // vector of the third run.
    for (int i = 0; i < 3; ++i) Normals(kBytes);
    Bound(kBytes);
    kBytes.U8(0).U16(0).U32(NONE);
    kFile.End();

    ASSERT_TRUE(Load(kBytes)) << m_kStream.GetErrorText();
    TestGeometryData* pkData = Top();
    EXPECT_TRUE(pkData->HasBinormalsAndTangents());
    EXPECT_EQ(pkData->GetNormalEntryCount(), 6u);
    EXPECT_EQ(pkData->GetNormals()[5], NiVec3(0, 1, 0));
    // Positions take 12 bytes per vertex and the tripled normals 36, so the sum is 24 + 72 = 96.
    EXPECT_EQ(pkData->GetGroupBlockSize(), 12u * 2 + 36u * 2);
}

TEST_F(NiGeometryDataTest, GroupBlockSizeCountsEveryPresentArray) {
    auto* pkData = new TestGeometryData(3, new NiVec3[3], new NiVec3[3], new NiRgba[3], new NiVec2[6], 2, 0);
    NiPointer<NiObject> spHold(pkData);
    // The colours take 16 bytes per vertex and each of the two texture sets 8: 36 + 36 + 48 + 48 =
    // 168.
    EXPECT_EQ(pkData->GetGroupBlockSize(), 12u * 3 + 12u * 3 + 16u * 3 + 8u * 3 * 2);
    // After this the positions alone are left, and the size has to follow the arrays in use rather
    // than those the object was made with.
    pkData->ReplaceArrays(3, new NiVec3[3], nullptr, nullptr, nullptr, 0, 0);
    EXPECT_EQ(pkData->GetGroupBlockSize(), 12u * 3);
}

// A file whose group table sizes one block for both data objects: their arrays are
// carved from it, and the block is freed with the last of them.
TEST_F(NiGeometryDataTest, ArraysOfAGroupedFileShareOneBlockFreedWithTheLastHolder) {
    // One object needs 24 + 24 + 32 + 16 = 96 bytes, so the shared block is 192 and both fit with
    // nothing left over.
    const std::uint32_t uiBlock = 2 * (12 * 2 + 12 * 2 + 16 * 2 + 8 * 2);
    NifFile kFile(V20_0_0_4, {"TestGeometryData", "TestGeometryData"}, {uiBlock});
    NifBytes& kBytes = kFile.Bytes();
    for (int i = 0; i < 2; ++i) {
        // Group indices count from 1, as 0 stands for no group; both objects name the single entry
        // of the table.
        kBytes.U32(1).U16(2).U8(0).U8(0);
        Positions(kBytes.U8(1));
        kBytes.U16(1);
        Normals(kBytes.U8(1));
        Bound(kBytes);
        Colors(kBytes.U8(1));
        UVs(kBytes);
        kBytes.U16(0).U32(NONE);
    }
    kBytes.U32(2).U32(0).U32(1);

    ASSERT_TRUE(Load(kBytes)) << m_kStream.GetErrorText();
    // Both objects are taken into pointers before the stream's list is cleared, or they would be
    // destroyed with it.
    NiPointer<NiGeometryData> spFirst(static_cast<NiGeometryData*>(m_kStream.GetTopLevelObjectAt(0)));
    NiPointer<NiGeometryData> spSecond(static_cast<NiGeometryData*>(m_kStream.GetTopLevelObjectAt(1)));
    m_kStream.ClearTopLevelObjects();
    NiStreamGroup* pkGroup = spFirst->GetGroup();
    ASSERT_NE(pkGroup, nullptr);
    EXPECT_EQ(spSecond->GetGroup(), pkGroup);
    // Each array carved from the block counts as one use: four arrays in each of two objects.
    EXPECT_EQ(pkGroup->GetUseCount(), 8u);
    EXPECT_EQ(pkGroup->GetBytesFree(), 0u);
    ExpectSampleArrays(*spSecond);

    // Replacing an array gives one use back; the data keeps its other arrays.
    spFirst->ReplaceArrays(2, spFirst->GetVertices(), nullptr, spFirst->GetColors(), spFirst->GetTextures(), 1, 0);
    // The normals were passed as null, so their use is gone; the three other arrays were given
    // back to their own slots.
    EXPECT_EQ(pkGroup->GetUseCount(), 7u);

    // Saving names the group again with what its holders still want.
    const std::string kSaved = test_support::SaveToBytes({spFirst, spSecond});
    NiObjectStream kIn;
    ASSERT_TRUE(kIn.LoadFromBuffer(kSaved.data(), static_cast<std::uint32_t>(kSaved.size()))) << kIn.GetErrorText();
    EXPECT_TRUE(kIn.GetTopLevelObjectAt(1)->EqualsObject(spSecond));
    // The saved block is sized anew: 72 bytes for the first object without its normals and 96 for
    // the second, 168 in place of the old 192.
    EXPECT_EQ(static_cast<NiGeometryData*>(kIn.GetTopLevelObjectAt(0))->GetGroup()->GetBlockSize(),
              spFirst->GetGroupBlockSize() + spSecond->GetGroupBlockSize());

    // The first release must leave the block alone, because the arrays of spSecond still lie in
    // it.
    spFirst.Release();
    spSecond.Release();  // the group goes with the last array; the leak checker sees any other end
}

// Two vertices with positions and normals, for a file whose load group holds 28 bytes: the
// positions fit in it, the normals do not.
void WriteGroupTooSmallForTheNormals(NifFile& kFile) {
    // The positions use 24 of the 28 bytes; the normals need 24 more and find 4.
    NifBytes& kBytes = kFile.Bytes();
    kBytes.U32(1).U16(2).U8(0).U8(0);
    Positions(kBytes.U8(1));
    kBytes.U16(0);
    Normals(kBytes.U8(1));
    Bound(kBytes);
    kBytes.U8(0).U16(0).U32(NONE);
    kFile.End();
}

TEST_F(NiGeometryDataTest, AGroupTooSmallForAnArrayLeavesThatArrayOnTheHeap) {
    NifFile kFile(V20_0_0_4, {"TestGeometryData"}, {12 * 2 + 4});
    WriteGroupTooSmallForTheNormals(kFile);

    ASSERT_TRUE(Load(kFile.Bytes())) << m_kStream.GetErrorText();
    TestGeometryData* pkData = Top();
    ASSERT_NE(pkData->GetGroup(), nullptr);
    // Just the positions count as a use. The normals are read all the same, from memory outside
    // the group.
    EXPECT_EQ(pkData->GetGroup()->GetUseCount(), 1u);
    EXPECT_EQ(pkData->GetNormals()[1], NiVec3(0, 1, 0));
}

// Files from 5.0.0.10 to before 10.0.0.2 give the whole layout word after the normals:
// its normal-layout bits cannot add binormals and tangents to normals already read.
TEST_F(NiGeometryDataTest, AnOldLayoutWordAfterTheNormalsLeavesTheirCount) {
    // 0x1041 has the bit for binormals and tangents plus one set and a further bit; 0xF001 has the
    // four top bits and one set.
    for (const std::uint16_t usWord : {std::uint16_t{0x1041}, std::uint16_t{0xF001}}) {
        SCOPED_TRACE(usWord);
        NifFile kFile(0x0500000A, {"TestGeometryData"});
        NifBytes& kBytes = kFile.Begin(0);
        kBytes.U16(2);
        Positions(kBytes.U8(1));
        Normals(kBytes.U8(1));
        Bound(kBytes);
        Colors(kBytes.U8(1));
        kBytes.U16(usWord);
        UVs(kBytes);
        kBytes.U16(0);
        kFile.End();

        ASSERT_TRUE(Load(kBytes)) << m_kStream.GetErrorText();
        TestGeometryData* pkData = Top();
        ASSERT_NE(pkData, nullptr);
        EXPECT_FALSE(pkData->HasBinormalsAndTangents());
        // Two normals were stored. A count of 6, as the word asks for, would let readers run past
        // the end of that array.
        EXPECT_EQ(pkData->GetNormalEntryCount(), 2u);
        // Just the normal-layout bits are taken out of the word; the set count and the other bits
        // stay.
        EXPECT_EQ(pkData->GetDataFlags(), usWord & ~NiGeometryData::NORMAL_LAYOUT_MASK);
        m_kStream.ClearTopLevelObjects();
    }
}

TEST_F(NiGeometryDataTest, DamagedDataFailsTheLoad) {
    struct Case {
        const char* pcName;
        std::uint16_t usVertices;
        std::uint32_t uiGroup;
        bool bTruncate;
    };
    // Each case breaks one thing. 60000 vertices would need 720000 bytes of positions alone, and
    // group 5 is named in a file with an empty group table.
    for (const Case& kCase : {Case{"more vertices than bytes", 60000, 0, false},
                              Case{"group index past the table", 2, 5, false},
                              Case{"file cut inside the normals", 2, 0, true}}) {
        SCOPED_TRACE(kCase.pcName);
        NifFile kFile(V20_0_0_4, {"TestGeometryData"});
        NifBytes& kBytes = kFile.Begin(0);
        kBytes.U32(kCase.uiGroup).U16(kCase.usVertices).U8(0).U8(0);
        Positions(kBytes.U8(1));
        // The first float of the normals is written in every case; the cut file ends right after
        // it, without End, while the others get the remaining five.
        kBytes.U16(0).U8(1).F32(0);
        if (!kCase.bTruncate) {
            kBytes.F32(0).F32(1).F32(0).F32(1).F32(0);
            Bound(kBytes);
            kBytes.U8(0).U16(0).U32(NONE);
            kFile.End();
        }
        EXPECT_FALSE(Load(kBytes));
        EXPECT_EQ(m_kStream.GetErrorCode(), NI_STREAM_DAMAGED);
    }
}

TEST_F(NiGeometryDataTest, EqualityIgnoresTheDirtyWordButNotAnArray) {
    auto MakeData = [](bool bColors, std::uint16_t usDirty) {
        auto* pkVertex = new NiVec3[2]{NiVec3(1, 2, 3), NiVec3(4, 5, 6)};
        auto* pkColor = bColors ? new NiRgba[2]{NiRgba(1, 0, 0, 1), NiRgba(0, 1, 0, 1)} : nullptr;
        auto* pkData = new TestGeometryData(2, pkVertex, nullptr, pkColor, nullptr, 0, 0);
        pkData->SetDirtyFlags(usDirty);
        return NiPointer<TestGeometryData>(pkData);
    };
    // The two words differ in dirty bits and in consistency, and neither counts.
    EXPECT_TRUE(MakeData(true, 0x4003)->EqualsObject(MakeData(true, 0x8001)));
    // Asked both ways round, because the array may be missing on either side.
    EXPECT_FALSE(MakeData(true, 0)->EqualsObject(MakeData(false, 0)));
    EXPECT_FALSE(MakeData(false, 0)->EqualsObject(MakeData(true, 0)));

    NiPointer<TestGeometryData> spA = MakeData(false, 0);
    NiPointer<TestGeometryData> spB = MakeData(false, 0);
    spB->SetAdditionalGeometryData(new NiAdditionalGeometryData());
    // A link on one side alone makes the data differ.
    EXPECT_FALSE(spA->EqualsObject(spB));
    spA->SetAdditionalGeometryData(new NiAdditionalGeometryData());
    // The two linked objects are separate but have the same contents, so the link is compared by
    // what it points to and not by address.
    EXPECT_TRUE(spA->EqualsObject(spB));
}

// A file may name texture sets with no vertices to carry them, or a normal layout with no
// normals; both are saved, so data differing in them is not equal.
TEST_F(NiGeometryDataTest, EqualityComparesTheSetCountAndNormalLayoutWithoutTheirArrays) {
    struct Case {
        std::uint16_t usVertices;
        std::uint16_t usSetsA, usLayoutA;
        std::uint16_t usSetsB, usLayoutB;
        bool bEqual;
    };
    // The rows come in equal and unequal variants. With 0 vertices there is no positions array, so
    // the set count or the layout is the one thing that can differ.
    const Case akCases[] = {
        {0, 1, 0, 1, 0, true},
        {0, 1, 0, 0, 0, false},
        {0, 0, 0, 2, 0, false},
        {2, 0, NiGeometryData::NBT_LAYOUT, 0, NiGeometryData::NBT_LAYOUT, true},
        {2, 0, NiGeometryData::NBT_LAYOUT, 0, 0, false},
        {0, 0, 0, 0, NiGeometryData::NBT_LAYOUT, false},
    };
    for (const Case& kCase : akCases) {
        SCOPED_TRACE(testing::Message() << kCase.usVertices << " vertices, sets " << kCase.usSetsA << "/"
                                        << kCase.usSetsB << ", layout " << kCase.usLayoutA << "/"
                                        << kCase.usLayoutB);
        auto MakeData = [&](std::uint16_t usSets, std::uint16_t usLayout) {
            NiVec3* pkVertex = kCase.usVertices ? new NiVec3[kCase.usVertices]() : nullptr;
            return NiPointer<TestGeometryData>(
                new TestGeometryData(kCase.usVertices, pkVertex, nullptr, nullptr, nullptr, usSets, usLayout));
        };
        NiPointer<TestGeometryData> spA = MakeData(kCase.usSetsA, kCase.usLayoutA);
        NiPointer<TestGeometryData> spB = MakeData(kCase.usSetsB, kCase.usLayoutB);
        // Both directions must agree, so the result cannot depend on which object does the
        // comparing.
        EXPECT_EQ(spA->EqualsObject(spB), kCase.bEqual);
        EXPECT_EQ(spB->EqualsObject(spA), kCase.bEqual);
    }
}

TEST_F(NiGeometryDataTest, DataIdsCountUpAndWrapAt65536) {
    // The counter is shared by all geometry data and earlier tests have moved it, so its value is
    // read first and not assumed.
    const std::uint16_t usFirst = NiGeometryData::PeekNextID();
    NiPointer<TestGeometryData> spData = new TestGeometryData();
    EXPECT_EQ(spData->GetID(), usFirst);
    // The cast wraps the sum to 16 bits: after 65535 the next id is 0, not 65536.
    EXPECT_EQ(NiGeometryData::PeekNextID(), static_cast<std::uint16_t>(usFirst + 1));
    while (NiGeometryData::PeekNextID() != 0xFFFF) delete new TestGeometryData();
    // The loop has used up ids until 65535 is next. Deleting an object does not give its id back,
    // or the loop would not end.
    NiPointer<TestGeometryData> spLast = new TestGeometryData();
    NiPointer<TestGeometryData> spWrapped = new TestGeometryData();
    EXPECT_EQ(spLast->GetID(), 0xFFFF);
    EXPECT_EQ(spWrapped->GetID(), 0);
    EXPECT_EQ(NiGeometryData::PeekNextID(), 1);
}

TEST_F(NiGeometryDataTest, ConstructionFitsTheBoundAndDirtyWordKeepsItsParts) {
    auto* pkVertex = new NiVec3[3]{NiVec3(-1, 0, 0), NiVec3(1, 0, 0), NiVec3(0, 4, 0)};
    NiPointer<TestGeometryData> spData = new TestGeometryData(3, pkVertex, nullptr, nullptr, nullptr, 3, 0x1000);
    // The points span x from -1 to 1 and y from 0 to 4, so the centre is (0,2,0). The farthest
    // ones are (-1,0,0) and (1,0,0), at the root of 1 + 4.
    EXPECT_TRUE(spData->GetBound().Equals(NiSphereBound(NiVec3(0, 2, 0), std::sqrt(5.0f))));
    // The set count 3 and the layout bit 0x1000 share one word; the count is kept although no
    // texture array was given.
    EXPECT_EQ(spData->GetDataFlags(), 0x1003);
    EXPECT_EQ(spData->GetDirtyFlags(), NiGeometryData::MUTABLE);

    // The dirty bits here are 0x1 for positions and 0x4 for colours. Changing the consistency
    // replaces the top bits and leaves these: 0x4005, then 0x8005.
    spData->MarkDirty(NiGeometryData::DIRTY_VERTICES | NiGeometryData::DIRTY_COLORS);
    spData->SetConsistency(NiGeometryData::STATIC);
    EXPECT_EQ(spData->GetDirtyFlags(), 0x4005);
    spData->SetConsistency(NiGeometryData::VOLATILE);
    EXPECT_EQ(spData->GetDirtyFlags(), 0x8005);
    // The renderer clears the dirty bits; the consistency stays.
    spData->ClearDirty();
    EXPECT_EQ(spData->GetDirtyFlags(), NiGeometryData::VOLATILE);
}

TEST_F(NiGeometryDataTest, ReplaceArraysKeepsHeldArraysGivenForTheOtherSlot) {
    // Vertices and normals swapped: both arrays stay held, in their new slots.
    auto* pkVertex = new NiVec3[2]{NiVec3(1, 2, 3), NiVec3(4, 5, 6)};
    auto* pkNormal = new NiVec3[2]{NiVec3(0, 0, 1), NiVec3(0, 1, 0)};
    NiPointer<TestGeometryData> spData = new TestGeometryData(2, pkVertex, pkNormal, nullptr, nullptr, 0, 0);
    // Both arrays are held already. Freeing the old one of each slot before storing the new would
    // delete an array that is still wanted in the other slot.
    spData->ReplaceArrays(2, pkNormal, pkVertex, nullptr, nullptr, 0, 0);
    ASSERT_EQ(spData->GetVertices(), pkNormal);
    ASSERT_EQ(spData->GetNormals(), pkVertex);
    EXPECT_EQ(spData->GetVertices()[1], NiVec3(0, 1, 0));
    EXPECT_EQ(spData->GetNormals()[1], NiVec3(4, 5, 6));
    // Given back again the other way round, and then one of them dropped.
    spData->ReplaceArrays(2, pkVertex, pkNormal, nullptr, nullptr, 0, 0);
    spData->ReplaceArrays(2, pkVertex, nullptr, nullptr, nullptr, 0, 0);
    // The normals were dropped and must be freed, while the positions given again have to stay
    // readable.
    EXPECT_EQ(spData->GetVertices()[0], NiVec3(1, 2, 3));
    EXPECT_EQ(spData->GetNormals(), nullptr);
}

TEST_F(NiGeometryDataTest, ReplaceArraysMovesAGroupArrayGivenForTheOtherSlotWithItsGroup) {
    // The vertices come from the group, the normals did not fit and are on the heap.
    NifFile kFile(V20_0_0_4, {"TestGeometryData"}, {12 * 2 + 4});
    WriteGroupTooSmallForTheNormals(kFile);
    ASSERT_TRUE(Load(kFile.Bytes())) << m_kStream.GetErrorText();
    NiPointer<TestGeometryData> spData(Top());
    m_kStream.ClearTopLevelObjects();
    NiStreamGroup* pkGroup = spData->GetGroup();
    ASSERT_NE(pkGroup, nullptr);
    ASSERT_EQ(pkGroup->GetUseCount(), 1u);

    NiVec3* pkVertex = spData->GetVertices();
    NiVec3* pkNormal = spData->GetNormals();
    // The heap array goes to the vertex slot and the group array to the normal slot. How an array
    // is freed has to move along with it: a fixed rule per slot would hand group memory to the
    // heap.
    spData->ReplaceArrays(2, pkNormal, pkVertex, nullptr, nullptr, 0, 0);
    EXPECT_EQ(spData->GetGroup(), pkGroup);
    // Still one use, as the array changed its slot and not its owner.
    EXPECT_EQ(pkGroup->GetUseCount(), 1u);
    EXPECT_EQ(spData->GetVertices()[1], NiVec3(0, 1, 0));
    EXPECT_EQ(spData->GetNormals()[1], NiVec3(4, 5, 6));

    // The group array goes back to its group, not to the heap, when its slot is emptied.
    spData->ReplaceArrays(2, pkNormal, nullptr, nullptr, nullptr, 0, 0);
    // That was the object's last array in the group, so it no longer refers to the group at all.
    EXPECT_EQ(spData->GetGroup(), nullptr);
    spData.Release();  // the leak checker sees a heap array or group left behind
}

TEST_F(NiGeometryDataTest, ReplaceArraysKeepsTheUninterpretedLayoutBitsAndRefitsTheBound) {
    NiPointer<TestGeometryData> spData = new TestGeometryData(1, new NiVec3[1], nullptr, nullptr, nullptr, 1, 0);
    // One texture set, and six further bits, 0x0FC0, outside the count and the normal layout.
    spData->SetDataFlags(0x0FC1);
    spData->SetDirtyFlags(0x4001);
    auto* pkVertex = new NiVec3[2]{NiVec3(0, 0, 0), NiVec3(0, 0, 2)};
    spData->ReplaceArrays(2, pkVertex, nullptr, nullptr, new NiVec2[4], 2, 0x1000);
    // 0x0FC0 is kept, the count becomes 2 and the new layout adds 0x1000, which gives 0x1FC2.
    EXPECT_EQ(spData->GetDataFlags(), 0x1FC2);
    // Replacing the arrays marks nothing dirty by itself; the word stays as it was set.
    EXPECT_EQ(spData->GetDirtyFlags(), 0x4001);
    EXPECT_TRUE(spData->GetBound().Equals(NiSphereBound(NiVec3(0, 0, 1), 1)));
    // The sets lie one after another, so set 1 starts two vertices in. Set 2 is past the count of
    // 2 and gives null.
    EXPECT_EQ(spData->GetUVSet(1), spData->GetTextures() + 2);
    EXPECT_EQ(spData->GetUVSet(2), nullptr);
}

TEST_F(NiGeometryDataTest, ReplaceArraysWithFewerVerticesThanInUseLowersTheActiveCount) {
    // Ten vertices, all in use, replaced by four: every kind with an active count then uses
    // those four, and the bound is fitted over them.
    struct Case {
        const char* pcKind;
        std::function<NiGeometryData*()> kMake;
    };
    const Case akCases[] = {
        {"particles",
         [] {
             return new NiParticlesData(10, new NiVec3[10](), nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
         }},
        {"dynamic triangles",
         [] {
             return new NiTriShapeDynamicData(10, new NiVec3[10](), nullptr, nullptr, nullptr, 0, 0, 0, nullptr, 10, 0);
         }},
        {"dynamic lines",
         [] { return new NiDynamicLinesData(10, new NiVec3[10](), nullptr, nullptr, 0, 0, nullptr, 10); }},
        {"particle meshes",
         [] {
             auto* pkData = new NiParticleMeshesData();
             pkData->ReplaceArrays(10, new NiVec3[10](), nullptr, nullptr, nullptr, 0, 0);
             // This kind is filled through calls, so the active count is set by hand; the other
             // kinds reach 10 from their constructors.
             pkData->SetActiveVertexCount(10);
             // One child for each vertex, so that the test can see the node being shortened along
             // with the vertices.
             for (int i = 0; i < 10; ++i) pkData->GetContainerNode()->AddChild(new NiNode());
             return pkData;
         }},
    };
    for (const Case& kCase : akCases) {
        SCOPED_TRACE(kCase.pcKind);
        NiPointer<NiGeometryData> spData = kCase.kMake();
        ASSERT_EQ(spData->GetActiveVertexCount(), 10);
        // Left at 10, the active count would send later loops past the end of the four new
        // positions.
        spData->ReplaceArrays(4, new NiVec3[4]{NiVec3(1, 0, 0), NiVec3(-1, 0, 0), NiVec3(0, 1, 0), NiVec3(0, -1, 0)},
                              nullptr, nullptr, nullptr, 0, 0);
        EXPECT_EQ(spData->GetVertexCount(), 4);
        EXPECT_EQ(spData->GetActiveVertexCount(), 4);
        // The four points lie at distance 1 around the origin.
        EXPECT_TRUE(spData->GetBound().Equals(NiSphereBound(NiVec3(0, 0, 0), 1)));
        if (auto* pkMeshes = NiDynamicCast<NiParticleMeshesData>(spData.Get())) {
            // The six surplus children must go too, leaving one for each remaining vertex.
            EXPECT_EQ(pkMeshes->GetContainerNode()->GetChildCount(), 4u);
        }
    }
}

TEST_F(NiGeometryDataTest, ReplaceArraysFitsTheBoundOverTheActiveVerticesOnly) {
    struct Case {
        const char* pcKind;
        std::function<NiGeometryData*()> kMake;
    };
    const Case akCases[] = {
        {"particles",
         [] {
             auto* pkData = new NiParticlesData(4, new NiVec3[4](), nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr,
                                                nullptr, nullptr, nullptr);
             // Two of four vertices are made active here; the dynamic triangles get the same 2 as
             // a constructor argument.
             pkData->SetActiveVertexCount(2);
             return pkData;
         }},
        {"dynamic triangles",
         [] {
             return new NiTriShapeDynamicData(4, new NiVec3[4](), nullptr, nullptr, nullptr, 0, 0, 0, nullptr, 2, 0);
         }},
    };
    for (const Case& kCase : akCases) {
        SCOPED_TRACE(kCase.pcKind);
        NiPointer<NiGeometryData> spData = kCase.kMake();
        ASSERT_EQ(spData->GetActiveVertexCount(), 2);
        // The points at 50 and 70 are outside the active two. If the fit took them in, the bound
        // would be far larger than the unit sphere expected below.
        spData->ReplaceArrays(4, new NiVec3[4]{NiVec3(1, 0, 0), NiVec3(-1, 0, 0), NiVec3(50, 0, 0), NiVec3(0, 70, 0)},
                              nullptr, nullptr, nullptr, 0, 0);
        EXPECT_EQ(spData->GetActiveVertexCount(), 2);
        EXPECT_TRUE(spData->GetBound().Equals(NiSphereBound(NiVec3(0, 0, 0), 1)));
    }
}

TEST_F(NiGeometryDataTest, SortVerticesListsDuplicatesTogetherAndRanksInvertTheOrder) {
    auto* pkVertex = new NiVec3[6]{NiVec3(3, 0, 0), NiVec3(1, 0, 0), NiVec3(3, 0, 0),
                                   NiVec3(2, 5, 0), NiVec3(1, 0, 0), NiVec3(2, 1, 0)};
    NiPointer<TestGeometryData> spData = new TestGeometryData(6, pkVertex, nullptr, nullptr, nullptr, 0, 0);
    std::uint16_t* pusOrder = nullptr;
    std::uint16_t* pusRank = nullptr;
    // 0x1 selects the positions. The call sets both pointers to new arrays, which the caller has
    // to delete.
    spData->SortVertices(pusOrder, pusRank, 0x1);
    std::vector<float> kX;
    for (int k = 0; k < 6; ++k) kX.push_back(pkVertex[pusOrder[k]].x);
    EXPECT_EQ(kX, (std::vector<float>{1, 1, 2, 2, 3, 3}));
    // The two vertices with x = 2 are told apart by y, so 1 comes before 5.
    EXPECT_EQ(pkVertex[pusOrder[2]].y, 1);
    EXPECT_EQ(pkVertex[pusOrder[3]].y, 5);
    // The order gives the vertex at a place and the rank gives the place of a vertex, so going
    // through both returns k.
    for (int k = 0; k < 6; ++k) EXPECT_EQ(pusRank[pusOrder[k]], k);
    delete[] pusOrder;
    delete[] pusRank;

    EXPECT_EQ(spData->CompareVertices(1, 4, 0x1), 0);
    // Vertex 1 has x = 1 and vertex 0 has x = 3, so the first is the lower one and the result is
    // -1.
    EXPECT_EQ(spData->CompareVertices(1, 0, 0x1), -1);
    EXPECT_EQ(spData->CompareVertices(0, 1, 0x2), 0);  // no normals: nothing to tell them apart
}

// Positions, normals, colours and then every texture set, each only when the mask names it.
TEST_F(NiGeometryDataTest, CompareVerticesLooksAtEachSelectedPartInTurn) {
    auto* pkVertex = new NiVec3[2]{NiVec3(1, 0, 0), NiVec3(1, 0, 0)};
    auto* pkNormal = new NiVec3[2]{NiVec3(0, 0, 1), NiVec3(0, 0, 1)};
    // The colours differ in alpha alone, so the fourth component has to be compared as well.
    auto* pkColor = new NiRgba[2]{NiRgba(1, 1, 1, 0.5f), NiRgba(1, 1, 1, 0.25f)};
    // Set 0 alike, set 1 apart.
    auto* pkTexture = new NiVec2[4]{NiVec2(0, 0), NiVec2(0, 0), NiVec2(0.5f, 1), NiVec2(0.5f, 0)};
    NiPointer<TestGeometryData> spData = new TestGeometryData(2, pkVertex, pkNormal, pkColor, pkTexture, 2, 0);
    EXPECT_EQ(spData->CompareVertices(0, 1, 0x1 | 0x2), 0);
    EXPECT_EQ(spData->CompareVertices(0, 1, 0x4), 1);
    EXPECT_EQ(spData->CompareVertices(1, 0, 0x4), -1);
    // Set 0 is the same for both vertices, so the answer comes from set 1, where y is 1 against 0.
    EXPECT_EQ(spData->CompareVertices(0, 1, 0x8), 1);
    EXPECT_EQ(spData->CompareVertices(1, 0, 0x8), -1);
    pkNormal[1] = NiVec3(0, 0, 2);
    // The data still uses this array, so the change counts. The normals now put vertex 0 lower,
    // and they decide before the colours, which alone would give 1.
    EXPECT_EQ(spData->CompareVertices(0, 1, 0x2 | 0x4), -1);
}

TEST_F(NiGeometryDataTest, CreateNormalsMakesZeroedNormalsOnce) {
    NiPointer<TestGeometryData> spData = new TestGeometryData(2, new NiVec3[2], nullptr, nullptr, nullptr, 0, 0x1000);
    spData->CreateNormals(true);
    NiVec3* pkNormals = spData->GetNormals();
    ASSERT_NE(pkNormals, nullptr);
    // The layout 0x1000 asks for three vectors per vertex, so two vertices give six entries.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(pkNormals[i], NiVec3::ZERO);
    pkNormals[5] = NiVec3(1, 1, 1);
    // Normals exist by now, so this call must neither replace nor clear them; the value put into
    // entry 5 would show either.
    spData->CreateNormals(false);
    EXPECT_EQ(spData->GetNormals(), pkNormals);
    EXPECT_EQ(pkNormals[5], NiVec3(1, 1, 1));
}

TEST_F(NiGeometryDataTest, ClonesShareTheDataAndTheViewerListsEveryField) {
    NiPointer<TestGeometryData> spData = new TestGeometryData(1, new NiVec3[1], nullptr, nullptr, nullptr, 0, 0x1000);
    spData->SetDirtyFlags(0x4003);
    NiPointer<NiObject> spClone = spData->Duplicate();
    // Duplicating hands back the same object, not a copy, so a change made through one pointer is
    // seen through the other.
    EXPECT_EQ(spClone.Get(), spData.Get());

    NiDescription kLines;
    spData->DescribeFields(kLines);
    std::vector<std::string> kTexts;
    // The texts are copied into strings here because the next line frees the described lines.
    for (std::uint32_t i = 0; i < kLines.GetSize(); ++i) kTexts.emplace_back(kLines.GetAt(i));
    NiFreeDescription(kLines);
    // 16387 is 0x4003 in decimal, and the 1 for NormalBinormalTangent comes from the layout
    // 0x1000.
    const std::vector<std::string> kExpectedTail = {
        "--- NiGeometryData ---", "m_usVertices = 1", "NormalBinormalTangent = 1", "Num Texture Sets = 0",
        "m_usDirtyFlags = 16387", "m_ucKeepFlags = 0", "m_ucCompressFlags = 0", "m_spAdditionalGeomData = 0"};
    for (const std::string& kLine : kExpectedTail) {
        // The line may stand anywhere in the list; the order is not checked.
        EXPECT_NE(std::find(kTexts.begin(), kTexts.end(), kLine), kTexts.end()) << kLine;
    }
}

}  // namespace
