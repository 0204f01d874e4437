/*
 * Takes a small block of vertex bytes with three streams laid in it through saving, loading,
 * comparing and editing. SampleData makes the object in memory and SampleFile the bytes that
 * saving it should give, so types, sizes, offsets and flags must be changed in both together. Most
 * tests start from SampleData, alter one thing and send it through a save and a load. The damaged
 * files are written by hand instead, since they hold values the setters refuse or would not
 * produce.
 */
#include "engine/core/geometry/NiAdditionalGeometryData.h"
#include "engine/core/library/NiStaticData.h"
#include "engine/core/stream/NiObjectStream.h"

#include "tests/engine/core/geometry/GeometryTestObjects.h"
#include "tests/support/NifBytes.h"
#include "tests/support/engine/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace test_support::nif;
using AGD = NiAdditionalGeometryData;
using geometry_test::NifFile;
using test_support::NifBytes;

using NiAdditionalGeometryDataTest = test_support::EngineStreamTest;

// Two vertices in one 48-byte block: a float pair per vertex at 0, a short pair per vertex
// starting right where the first stream ends (so in its group), four bytes per vertex at
// 40 (a group of its own).
NiPointer<AGD> SampleData() {
    NiPointer<AGD> spData = new AGD();
    spData->SetVertexCount(2);
    spData->SetDataStreamCount(3);
    // The arguments after the index are type, bytes per vertex, total bytes, stride, block, offset
    // and flags. Two vertices of 8 bytes fill 0 to 15, so the next stream starts at 16 and ends at
    // 24; bytes 24 to 39 belong to no stream.
    EXPECT_TRUE(spData->SetDataStream(0, AGD::AGD_NITYPE_FLOAT1 + 1, 8, 16, 8, 0, 0, AGD::AGD_MUTABLE));
    EXPECT_TRUE(spData->SetDataStream(1, AGD::AGD_NITYPE_SHORT1 + 1, 4, 8, 4, 0, 16, AGD::AGD_KEEP));
    EXPECT_TRUE(spData->SetDataStream(2, AGD::AGD_NITYPE_UBYTE1 + 3, 4, 8, 4, 0, 40, AGD::AGD_VOLATILE));
    unsigned char aucBytes[48];
    // Each byte holds its own offset, so a byte that lands in the wrong place shows at once.
    for (int i = 0; i < 48; ++i) aucBytes[i] = static_cast<unsigned char>(i);
    // The array is a local that ends with this function, so the block has to take a copy of it.
    spData->SetDataBlock(0, 48, aucBytes);
    return spData;
}

// Appends one stream entry of 25 bytes, six words and a flag byte, in the same order as the
// arguments of SetDataStream.
NifBytes& Stream(NifBytes& kBytes, std::uint32_t uiType, std::uint32_t uiUnit, std::uint32_t uiTotal,
                 std::uint32_t uiStride, std::uint32_t uiBlock, std::uint32_t uiOffset, std::uint8_t ucFlags) {
    return kBytes.U32(uiType).U32(uiUnit).U32(uiTotal).U32(uiStride).U32(uiBlock).U32(uiOffset).U8(ucFlags);
}

// The sample as the writer lays it out; `bBigEndian` writes the multi-byte fields and the
// block's components most significant byte first.
NifBytes SampleFile(bool bBigEndian) {
    NifBytes kBytes;
    kBytes.Header(V20_0_0_4, 1, bBigEndian ? 0 : 1);
    kBytes.BigEndian(bBigEndian);
    kBytes.U16(1).Name("NiAdditionalGeometryData").U16(0).U32(0);
    kBytes.U16(2).U32(3);
    // Types 2, 14 and 28 are the two-float, two-short and four-byte types of SampleData; the flags
    // 2, 1 and 4 are its MUTABLE, KEEP and VOLATILE.
    Stream(kBytes, 2, 8, 16, 8, 0, 0, 2);
    Stream(kBytes, 14, 4, 8, 4, 0, 16, 1);
    Stream(kBytes, 28, 4, 8, 4, 0, 40, 4);
    // One block, marked present by the 1, of 48 bytes; the next line gives its two groups and
    // their offsets 0 and 40.
    kBytes.U32(1).U8(1).U32(48);
    kBytes.U32(2).U32(0).U32(40);
    // Group 0: float, float, short, short per vertex: 24 bytes from offset 0.
    kBytes.U32(4).U32(4).U32(4).U32(2).U32(2);
    // The group's bytes are numbered straight through and cut per vertex by the component sizes:
    // vertex 0 takes bytes 0 to 11, vertex 1 bytes 12 to 23.
    std::uint8_t ucByte = 0;
    for (int v = 0; v < 2; ++v) {
        for (int iSize : {4, 4, 2, 2}) {
            std::uint32_t uiValue = 0;
            // The lowest byte comes first in the value, so the first float is 0x03020100. Written
            // little-endian it gives 0, 1, 2, 3; written big-endian the same four bytes are turned
            // round.
            for (int b = 0; b < iSize; ++b) uiValue |= static_cast<std::uint32_t>(ucByte++) << (8 * b);
            if (iSize == 4) kBytes.U32(uiValue);
            else kBytes.U16(static_cast<std::uint16_t>(uiValue));
        }
    }
    // Group 1: four single bytes per vertex from offset 40.
    kBytes.U32(4).U32(1).U32(1).U32(1).U32(1);
    for (int i = 40; i < 48; ++i) kBytes.U8(static_cast<std::uint8_t>(i));
    // One top-level object, which is object 0.
    kBytes.U32(1).U32(0);
    return kBytes;
}

TEST_F(NiAdditionalGeometryDataTest, WritesNeighbouringStreamsAsGroupsWithTheirComponentSizes) {
    NiPointer<AGD> spData = SampleData();
    std::string kExpected = SampleFile(false).Bytes();
    // The writer's header line names its version.
    const std::string kLine = "Tessivar File Format, Version 20.0.0.4\n";
    // The length cut out is that of the helper's own header line, not of kLine: the two differ in
    // length, and a wrong count would shift everything behind them.
    kExpected.replace(0, std::strlen("Tessivar File Format, Version test\n"), kLine);
    // Bytes 24..39 lie in no group and are not written: they read back as zeros.
    EXPECT_EQ(test_support::SaveToBytes(spData), kExpected);
}

TEST_F(NiAdditionalGeometryDataTest, ReadsGroupsIntoPlaceInEitherByteOrder) {
    for (bool bBigEndian : {false, true}) {
        SCOPED_TRACE(bBigEndian ? "big-endian" : "little-endian");
        AGD* pkData = LoadTop<AGD>(SampleFile(bBigEndian));
        ASSERT_NE(pkData, nullptr) << m_kStream.GetErrorText();
        ASSERT_EQ(pkData->GetDataStreamCount(), 3u);
        EXPECT_EQ(pkData->GetDataStream(1)->m_uiBlockOffset, 16u);
        EXPECT_EQ(pkData->GetDataStream(2)->m_ucFlags, AGD::AGD_VOLATILE);
        ASSERT_NE(pkData->GetDataBlock(0), nullptr);
        EXPECT_EQ(pkData->GetDataBlock(0)->m_uiDataBlockSize, 48u);
        const unsigned char* pucBytes = pkData->GetDataBlockBytes(0);
        // The expected bytes are the same for both files: a big-endian one has to be turned round
        // component by component, by the sizes stored with the group.
        for (int i = 0; i < 24; ++i) EXPECT_EQ(pucBytes[i], i) << i;
        for (int i = 24; i < 40; ++i) EXPECT_EQ(pucBytes[i], 0) << i;
        for (int i = 40; i < 48; ++i) EXPECT_EQ(pucBytes[i], i) << i;
        m_kStream.ClearTopLevelObjects();
    }
}

TEST_F(NiAdditionalGeometryDataTest, FixedListsRefuseMoreEntriesThanTheirSize) {
    NiPointer<AGD> spData = new AGD();
    spData->SetVertexCount(1);
    spData->SetDataStreamCount(27);
    // 25 single-float streams fill a block's stream list; the 26th in that block is refused.
    for (std::uint32_t i = 0; i < 25; ++i) {
        // The offsets step by 8 while a stream is 4 bytes long, so no two streams touch and each
        // is a group of its own. What runs out is the block's stream list, not a group's component
        // sizes.
        EXPECT_TRUE(spData->SetDataStream(i, AGD::AGD_NITYPE_FLOAT1, 4, 4, 4, 0, 8 * i, 0));
    }
    EXPECT_FALSE(spData->SetDataStream(25, AGD::AGD_NITYPE_FLOAT1, 4, 4, 4, 0, 400, 0));
    // A refused stream leaves its entry unset. The next call puts the same entry into block 1,
    // which shows that the limit counts per block.
    EXPECT_EQ(spData->GetDataStream(25)->m_uiType, 0u);
    EXPECT_TRUE(spData->SetDataStream(25, AGD::AGD_NITYPE_FLOAT1, 4, 4, 4, 1, 0, 0));

    // Seven interleaved four-float streams would need 28 component sizes in one group.
    NiPointer<AGD> spWide = new AGD();
    spWide->SetDataStreamCount(7);
    for (std::uint32_t i = 0; i < 6; ++i) {
        // The stride of 112 is seven streams of 16 bytes. Six of them need 6 * 4 = 24 component
        // sizes and still fit.
        EXPECT_TRUE(spWide->SetDataStream(i, AGD::AGD_NITYPE_FLOAT1 + 3, 16, 112, 112, 0, 16 * i, 0));
    }
    EXPECT_FALSE(spWide->SetDataStream(6, AGD::AGD_NITYPE_FLOAT1 + 3, 16, 112, 112, 0, 96, 0));
}

TEST_F(NiAdditionalGeometryDataTest, FilesBeyondTheFormatsListsOrTheirBlocksAreRefused) {
    struct Case {
        const char* pcName;
        std::uint32_t uiGroups;
        std::uint32_t uiPattern;
        std::uint32_t uiComponent;
        std::uint32_t uiOffset;
    };
    // Each case puts one value out of range and keeps the others valid. In the last one a 4-byte
    // group starts at offset 6 of an 8-byte block and would end at 10.
    for (const Case& kCase : {Case{"26 groups", 26, 1, 4, 0}, Case{"26 component sizes", 1, 26, 1, 0},
                              Case{"a component of 3 bytes", 1, 1, 3, 0},
                              Case{"a group past its block", 1, 1, 4, 6}}) {
        SCOPED_TRACE(kCase.pcName);
        NifFile kFile(V20_0_0_4, {"NiAdditionalGeometryData"});
        NifBytes& kBytes = kFile.Bytes();
        // One vertex, no streams, and one present block of 8 bytes followed by its group count.
        kBytes.U16(1).U32(0).U32(1).U8(1).U32(8).U32(kCase.uiGroups);
        for (std::uint32_t g = 0; g < kCase.uiGroups; ++g) kBytes.U32(kCase.uiOffset);
        kBytes.U32(kCase.uiPattern);
        for (std::uint32_t c = 0; c < kCase.uiPattern; ++c) kBytes.U32(kCase.uiComponent);
        // Zero bytes stand where the group data would be, so the file does not stop right behind
        // the pattern.
        for (int i = 0; i < 64; ++i) kBytes.U8(0);
        kFile.End();
        EXPECT_EQ(LoadTop<AGD>(kBytes), nullptr);
        EXPECT_EQ(m_kStream.GetErrorCode(), NI_STREAM_DAMAGED);
    }
}

TEST_F(NiAdditionalGeometryDataTest, SaveAndLoadGiveAnEqualObject) {
    NiPointer<AGD> spData = SampleData();
    // What the file cannot carry (bytes between the groups) is made zero beforehand.
    std::memset(spData->GetDataBlockBytes(0) + 24, 0, 16);
    const std::string kBytes = test_support::SaveToBytes(spData);
    NiObjectStream kIn;
    ASSERT_TRUE(kIn.LoadFromBuffer(kBytes.data(), static_cast<std::uint32_t>(kBytes.size())));
    EXPECT_TRUE(kIn.GetTopLevelObjectAt(0)->EqualsObject(spData));
    // Byte 3 was 3 until now. One changed byte is enough to end the equality, so the contents of
    // the block are compared and not just its layout.
    spData->GetDataBlockBytes(0)[3] = 99;
    EXPECT_FALSE(kIn.GetTopLevelObjectAt(0)->EqualsObject(spData));
}

// A block too short for the streams laid in it (its vertices grew, or it was cut) is
// saved padded with zeros and loads back with every byte it had.
TEST_F(NiAdditionalGeometryDataTest, ABlockShorterThanItsStreamsSavesAFileThatLoads) {
    struct Case {
        const char* pcName;
        std::uint16_t usVertices;
        std::uint32_t uiBlockSize;
        std::uint32_t uiLoadedSize;
    };
    // The last stream sets the loaded size: it starts at 40 with 4 bytes per vertex, so three
    // vertices need 40 + 12 = 52 bytes and two need 48, however short the block was cut.
    for (const Case& kCase : {Case{"a third vertex", 3, 48, 52}, Case{"a block cut to 40 bytes", 2, 40, 48},
                              Case{"a block cut to 20 bytes", 2, 20, 48}}) {
        SCOPED_TRACE(kCase.pcName);
        NiPointer<AGD> spData = SampleData();
        spData->SetVertexCount(kCase.usVertices);
        // The source is the block being replaced; the count is the new size, so the first two cuts
        // drop bytes from its tail and the first case keeps all 48.
        spData->SetDataBlock(0, kCase.uiBlockSize, spData->GetDataBlockBytes(0));
        // Bytes between the groups are not in the file.
        if (kCase.uiBlockSize > 24) std::memset(spData->GetDataBlockBytes(0) + 24, 0, std::min(kCase.uiBlockSize, 40u) - 24);
        const std::string kBytes = test_support::SaveToBytes(spData);
        const AGD* pkLoaded = LoadTop<AGD>(kBytes);
        ASSERT_NE(pkLoaded, nullptr) << m_kStream.GetErrorText();
        ASSERT_NE(pkLoaded->GetDataBlock(0), nullptr);
        // This has to be an ASSERT, because the loop below reads uiLoadedSize bytes and would run
        // past a smaller block.
        ASSERT_EQ(pkLoaded->GetDataBlock(0)->m_uiDataBlockSize, kCase.uiLoadedSize);
        const unsigned char* pucLoaded = pkLoaded->GetDataBlockBytes(0);
        for (std::uint32_t i = 0; i < kCase.uiLoadedSize; ++i) {
            // Past the saved size a zero is expected, and the test keeps the read inside the short
            // block: for a cut to 20, bytes 20 to 47 must load as 0.
            const unsigned char ucSaved = i < kCase.uiBlockSize ? spData->GetDataBlockBytes(0)[i] : 0;
            EXPECT_EQ(pucLoaded[i], ucSaved) << i;
        }
    }
}

// Empty entries of the block array are saved as absent blocks and keep their places.
TEST_F(NiAdditionalGeometryDataTest, EmptyBlockEntriesLoadBackAsEntries) {
    struct Case {
        const char* pcName;
        std::uint32_t uiBlocks;
        std::uint32_t uiRemoved;
    };
    // The two numbers are the length of the block array and the entry that is emptied. Only the
    // middle case is left with no block at all.
    for (const Case& kCase : {Case{"an empty entry after the block", 2, 1}, Case{"a single empty entry", 1, 0},
                              Case{"an empty entry before the block", 2, 0}}) {
        SCOPED_TRACE(kCase.pcName);
        NiPointer<AGD> spData = SampleData();
        std::memset(spData->GetDataBlockBytes(0) + 24, 0, 16);
        if (kCase.uiBlocks > 1) spData->SetDataBlock(1, 4, nullptr);
        // Removal empties the entry but does not shorten the array; the count checked after
        // loading is still uiBlocks.
        ASSERT_TRUE(spData->RemoveDataBlock(kCase.uiRemoved, false));
        const std::string kBytes = test_support::SaveToBytes(spData);
        const AGD* pkLoaded = LoadTop<AGD>(kBytes);
        ASSERT_NE(pkLoaded, nullptr) << m_kStream.GetErrorText();
        EXPECT_EQ(pkLoaded->GetDataBlockCount(), kCase.uiBlocks);
        EXPECT_EQ(pkLoaded->GetDataBlock(kCase.uiRemoved), nullptr);
        EXPECT_TRUE(pkLoaded->EqualsObject(spData));
        // Saving the loaded object must give the same bytes again, so the empty entry is neither
        // lost nor moved by a round trip. The cast is there because SaveToBytes is given a
        // non-const object.
        EXPECT_EQ(test_support::SaveToBytes(const_cast<AGD*>(pkLoaded)), kBytes);
    }
}

TEST_F(NiAdditionalGeometryDataTest, ABlockOnlyOneSideHasMakesTheObjectsDifferEitherWayRound) {
    struct Case {
        const char* pcName;
        bool bRemoveExtraBlock;
        bool bEqual;
    };
    // A block on one side makes the objects differ; an entry that is empty does not, although the
    // array is still one longer.
    for (const Case& kCase : {Case{"an extra block", false, false}, Case{"an extra empty entry", true, true}}) {
        SCOPED_TRACE(kCase.pcName);
        NiPointer<AGD> spData = SampleData();
        NiPointer<AGD> spLonger = SampleData();
        spLonger->SetDataBlock(1, 4, nullptr);
        if (kCase.bRemoveExtraBlock) spLonger->RemoveDataBlock(1, false);
        // Both directions are asked, because a comparison that walks just its own blocks would
        // miss one that the other object has in addition.
        EXPECT_EQ(spData->EqualsObject(spLonger), kCase.bEqual);
        EXPECT_EQ(spLonger->EqualsObject(spData), kCase.bEqual);
    }
}

TEST_F(NiAdditionalGeometryDataTest, RemovingABlockClearsTheStreamsThatNamedIt) {
    NiPointer<AGD> spData = SampleData();
    // There is no block 1, so there is nothing to remove and the call returns false.
    EXPECT_FALSE(spData->RemoveDataBlock(1, true));
    EXPECT_TRUE(spData->RemoveDataBlock(0, true));
    EXPECT_EQ(spData->GetDataBlock(0), nullptr);
    const AGD::DataStream* pkStream = spData->GetDataStream(2);
    // Type, total size and offset go back to 0 while the flags stay as they were set.
    EXPECT_EQ(pkStream->m_uiType, 0u);
    EXPECT_EQ(pkStream->m_uiTotalSize, 0u);
    EXPECT_EQ(pkStream->m_uiBlockOffset, 0u);
    EXPECT_EQ(pkStream->m_ucFlags, AGD::AGD_VOLATILE);
    // The entry is already empty, so a second removal reports false.
    EXPECT_FALSE(spData->RemoveDataBlock(0, true));
}

// A block set again from its own bytes (cut to its first 40 here) keeps them: the old
// block goes only once they are copied.
TEST_F(NiAdditionalGeometryDataTest, ABlockCanBeSetAgainFromItsOwnBytes) {
    NiPointer<AGD> spData = SampleData();
    spData->SetDataBlock(0, 40, spData->GetDataBlockBytes(0));
    ASSERT_EQ(spData->GetDataBlock(0)->m_uiDataBlockSize, 40u);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(spData->GetDataBlockBytes(0)[i], i) << i;
}

TEST_F(NiAdditionalGeometryDataTest, NamesTypesAndConsistencies) {
    EXPECT_STREQ(AGD::GetConsistencyName(4), "VOLATILE");
    EXPECT_STREQ(AGD::GetConsistencyName(2), "MUTABLE");
    EXPECT_STREQ(AGD::GetConsistencyName(0), "STATIC");
    // 6 has both the MUTABLE bit 2 and the VOLATILE bit 4 set; such a mix is named STATIC, as 0
    // is.
    EXPECT_STREQ(AGD::GetConsistencyName(6), "STATIC");
    EXPECT_STREQ(AGD::GetTypeName(0), "AGD_NITYPE_INVALID");
    EXPECT_STREQ(AGD::GetTypeName(20), "AGD_NITYPE_USHORT4");
    // The count value 33 still has a name of its own; 34 is the first number past the table.
    EXPECT_STREQ(AGD::GetTypeName(33), "AGD_NITYPE_COUNT");
    EXPECT_STREQ(AGD::GetTypeName(34), "UNKNOWN!!!");

    // GetComponentPattern returns the number of components and writes their byte sizes into the
    // caller's array, which must have room for MAX_COMPONENTS of them.
    std::uint32_t auiSizes[AGD::MAX_COMPONENTS];
    EXPECT_EQ(AGD::GetComponentPattern(16, auiSizes), 4u);
    EXPECT_EQ(auiSizes[3], 2u);
    EXPECT_EQ(AGD::GetComponentPattern(31, auiSizes), 3u);
    EXPECT_EQ(auiSizes[0], 1u);
    // Type 0 and the count value 33 describe no data, so they have no components.
    EXPECT_EQ(AGD::GetComponentPattern(0, auiSizes), 0u);
    EXPECT_EQ(AGD::GetComponentPattern(33, auiSizes), 0u);
}

}  // namespace
