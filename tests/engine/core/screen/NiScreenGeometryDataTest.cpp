/*
 * Tests how screen geometry data is loaded, saved, compared and described, and how the pool that
 * supplies its polygon records hands them out and takes them back. Polygon and OldScreenData turn
 * a few counts and seeds into file bytes; a stream reads those bytes, and ExpectRecordHolds
 * recomputes the same values from the seeds to check the resulting records. Damaged and shortened
 * files must fail to load and leave no record taken from the shared pool. The pool tests use
 * private pools for block growth and hand-out order, and NiStaticData's startup and shutdown for
 * the lifetime of the shared one.
 */
#include "engine/core/screen/NiScreenGeometryData.h"

#include "engine/core/library/NiStaticData.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/screen/NiScreenGeometry.h"
#include "engine/core/stream/NiObjectStream.h"

#include "tests/support/NifFile.h"
#include "tests/support/NifBytes.h"
#include "tests/support/engine/OldVersionStream.h"
#include "tests/support/engine/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace test_support::nif;
using test_support::NifFile;
using test_support::NifBytes;
using PolygonRecord = NiScreenGeometryData::PolygonRecord;
using RecordPool = NiScreenGeometryData::RecordPool;

// One polygon as files hold it; values follow from the polygon's seed so that a reader's
// result can be checked against them.
struct Polygon {
    std::uint16_t usVertices = 0;
    // On by default, so the short form {3} used in later tests means three vertices with
    // positions, no colours and no texture sets.
    bool bVertices = true;
    bool bColors = false;
    // Each set holds one coordinate per vertex, so 5 vertices with 2 sets make 10 coordinates in
    // the file.
    std::uint16_t usSets = 0;
    float fSeed = 0.0f;

    // The two components move differently with the index, so swapped components or shifted
    // elements show up. With seed 3, vertex 1 is (4, 1) and vertex 2 is (5, -1).
    NiVec2 Vertex(std::uint32_t i) const { return NiVec2(fSeed + i, fSeed - 2.0f * i); }
    NiRgba Color(std::uint32_t i) const { return NiRgba(0.1f * i, 0.2f, fSeed, 1.0f); }
    // The index runs on through all sets rather than restarting for each: with 4 vertices, the
    // first coordinate of the second set has index 4.
    NiVec2 Texture(std::uint32_t i) const { return NiVec2(0.25f * i, fSeed + 0.5f); }

    // Files before 4.1.0.0 mark an array present with a u32 instead of a byte.
    void Write(NifBytes& kBytes, bool bWordPresence = false) const {
        const auto Presence = [&](bool bPresent) {
            if (bWordPresence) {
                kBytes.U32(bPresent ? 1 : 0);
            } else {
                kBytes.U8(bPresent ? 1 : 0);
            }
        };
        kBytes.U16(usVertices);
        // An empty polygon is just its zero count. No presence marks and no set count follow, so
        // the next polygon starts right after these two bytes.
        if (usVertices == 0) return;
        Presence(bVertices);
        for (std::uint32_t i = 0; bVertices && i < usVertices; ++i) kBytes.F32(Vertex(i).x).F32(Vertex(i).y);
        Presence(bColors);
        for (std::uint32_t i = 0; bColors && i < usVertices; ++i) {
            kBytes.F32(Color(i).r).F32(Color(i).g).F32(Color(i).b).F32(Color(i).a);
        }
        kBytes.U16(usSets);
        // The cast makes the product unsigned 32-bit. Two 16-bit values would otherwise be
        // multiplied as int, which 0xFFFF times 0xFFFF overflows.
        for (std::uint32_t i = 0; i < std::uint32_t(usVertices) * usSets; ++i) kBytes.F32(Texture(i).x).F32(Texture(i).y);
    }
};

// The layout below 10.0.1.15: the geometry fields (positions of a unit square and
// nothing else), then pixel accurate, the screen vertex count, the triangle list and the
// polygons.
struct OldScreenData {
    // Kept apart from usVertices so that a test can make the screen vertex count disagree with the
    // number of positions actually stored.
    std::uint16_t usArrayVertices = 4;
    std::uint16_t usVertices = 4;
    std::uint16_t usTriangles = 2;
    std::vector<std::uint16_t> kIndices = {0, 1, 2, 0, 2, 3};
    // A signed 32-bit field leaves room for -1 as the "not set" mark while every 16-bit count,
    // zero included, can still be forced.
    std::int32_t iIndexCount = -1;  // the number of indices given, unless set
    // The all-ones value is the "not set" mark, so it can't itself be forced as a count; the
    // damage test uses 0xFFFFFFF0 instead.
    std::uint32_t uiPolygonCount = 0xFFFFFFFF;  // the number of polygons given, unless set
    std::vector<Polygon> kPolygons;
    // Written after the polygons, for files that lie about their counts.
    std::function<void(NifBytes&)> fnTail;

    NifBytes Build() const {
        NifFile kFile(V10_0_1_14, {"NiScreenGeometryData"});
        NifBytes& kBytes = kFile.Begin(0);
        kBytes.U16(usArrayVertices).U8(1);
        // Bit 0 of the index gives x and the rest gives y, so four vertices become (0,0), (1,0),
        // (0,1) and (1,1), all with z 0.
        for (std::uint32_t i = 0; i < usArrayVertices; ++i) kBytes.F32(float(i & 1)).F32(float(i >> 1)).F32(0.0f);
        kBytes.U16(0).U8(0);
        // The bound: centre (0.5, 0.5, 0) and radius 0.75, enough to cover the corners of the
        // square at a distance of about 0.707.
        kBytes.F32(0.5f).F32(0.5f).F32(0.0f).F32(0.75f);
        kBytes.U8(0).U16(0);

        // The index count is written separately from the indices themselves, so a forced count
        // leaves the data that follows unchanged.
        kBytes.U8(1).U16(usVertices).U16(usTriangles).U16(static_cast<std::uint16_t>(iIndexCount >= 0 ? iIndexCount : std::int32_t(kIndices.size())));
        for (std::uint16_t usIndex : kIndices) kBytes.U16(usIndex);
        kBytes.U32(uiPolygonCount != 0xFFFFFFFF ? uiPolygonCount : static_cast<std::uint32_t>(kPolygons.size()));
        for (const Polygon& kPolygon : kPolygons) kPolygon.Write(kBytes);
        if (fnTail) fnTail(kBytes);
        kFile.End();
        return kFile.Bytes();
    }
};

// A failed ASSERT here returns from this helper alone; the calling test carries on with its next
// statement.
void ExpectRecordHolds(const PolygonRecord* pkRecord, const Polygon& kPolygon) {
    ASSERT_NE(pkRecord, nullptr);
    EXPECT_EQ(pkRecord->m_usVertices, kPolygon.usVertices);
    EXPECT_EQ(pkRecord->m_usTextureSets, kPolygon.usSets);
    EXPECT_EQ(pkRecord->m_kVertex.GetData() != nullptr, kPolygon.bVertices);
    EXPECT_EQ(pkRecord->m_kColor.GetData() != nullptr, kPolygon.bColors);
    EXPECT_EQ(pkRecord->m_kTexture.GetData() != nullptr, kPolygon.usSets != 0);
    // Elements are compared under a check of the record's own pointer, so an array that is wrongly
    // missing is reported by the presence checks above rather than read through null.
    for (std::uint32_t i = 0; i < kPolygon.usVertices; ++i) {
        if (pkRecord->m_kVertex.GetData()) {
            EXPECT_EQ(pkRecord->m_kVertex[i], kPolygon.Vertex(i)) << i;
        }
        if (pkRecord->m_kColor.GetData()) {
            EXPECT_EQ(pkRecord->m_kColor[i], kPolygon.Color(i)) << i;
        }
    }
    for (std::uint32_t i = 0; pkRecord->m_kTexture.GetData() && i < std::uint32_t(kPolygon.usVertices) * kPolygon.usSets; ++i) {
        EXPECT_EQ(pkRecord->m_kTexture[i], kPolygon.Texture(i)) << i;
    }
}

class NiScreenGeometryDataTest : public test_support::EngineStreamTest {
protected:
    NiScreenGeometryData* Load(const NifBytes& kBytes) { return LoadTop<NiScreenGeometryData>(kBytes); }
};

TEST_F(NiScreenGeometryDataTest, OldLayoutReadsOneTexturedColouredPolygonIntoOneRecord) {
    OldScreenData kData;
    const Polygon kPolygon{4, true, true, 1, 3.0f};
    kData.kPolygons = {kPolygon};
    NiScreenGeometryData* pkData = Load(kData.Build());
    ASSERT_NE(pkData, nullptr) << m_kStream.GetErrorText();

    EXPECT_TRUE(pkData->GetPixelAccurate());
    EXPECT_EQ(pkData->GetVertexCount(), 4);
    EXPECT_EQ(pkData->GetTriangleCount(), 2);
    std::uint16_t a = 0, b = 0, c = 0;
    // Triangle 1 takes entries 3 to 5 of the index list, which are 0, 2, 3.
    ASSERT_TRUE(pkData->GetTriangleIndices(1, a, b, c));
    EXPECT_EQ((std::vector<std::uint16_t>{a, b, c}), (std::vector<std::uint16_t>{0, 2, 3}));
    ASSERT_EQ(pkData->GetPolygonCount(), 1u);
    ExpectRecordHolds(pkData->GetPolygon(0), kPolygon);

    // Written in the newest layout, it reads back equal.
    NiPointer<NiObject> spCopy = test_support::RoundTrip<NiObject>(pkData);
    ASSERT_NE(spCopy, nullptr);
    EXPECT_TRUE(spCopy->HasExactType(NiScreenGeometryData::ms_kTypeObject));
    EXPECT_TRUE(pkData->EqualsObject(spCopy));
    ExpectRecordHolds(static_cast<NiScreenGeometryData*>(spCopy.Get())->GetPolygon(0), kPolygon);
}

TEST_F(NiScreenGeometryDataTest, FilesBefore410MarkPolygonArraysWithAWord) {
    // The second polygon has colours but no positions, so a zero presence word is read as well as
    // a set one.
    const std::vector<Polygon> kPolygons = {{3, true, true, 1, 2.0f}, {2, false, true, 0, 5.0f}};
    NifFile kFile(V4_2_1_0, {"NiScreenGeometryData"});
    NifBytes& kBytes = kFile.Begin(0);
    // The geometry fields of a unit square: a presence word for positions, normals and
    // colours, the bound, no texture sets and the old texture word.
    kBytes.U16(4).U32(1);
    for (std::uint32_t i = 0; i < 4; ++i) kBytes.F32(float(i & 1)).F32(float(i >> 1)).F32(0.0f);
    kBytes.U32(0).F32(0.5f).F32(0.5f).F32(0.0f).F32(0.75f).U32(0).U16(0).U32(0);
    kBytes.U8(0).U16(4).U16(2).U16(6);
    for (std::uint16_t usIndex : {0, 1, 2, 0, 2, 3}) kBytes.U16(usIndex);
    kBytes.U32(static_cast<std::uint32_t>(kPolygons.size()));
    for (const Polygon& kPolygon : kPolygons) kPolygon.Write(kBytes, true);
    kFile.End();
    const NifBytes& kFull = kFile.Bytes();

    test_support::OldVersionStream kReader(V4_0_0_2);
    ASSERT_TRUE(kReader.LoadFromBuffer(kFull.Data(), kFull.Size())) << kReader.GetErrorText();
    auto* pkData = NiDynamicCast<NiScreenGeometryData>(kReader.GetTopLevelObjectAt(0));
    ASSERT_NE(pkData, nullptr);
    EXPECT_FALSE(pkData->GetPixelAccurate());
    ASSERT_EQ(pkData->GetPolygonCount(), kPolygons.size());
    for (std::uint32_t i = 0; i < kPolygons.size(); ++i) ExpectRecordHolds(pkData->GetPolygon(i), kPolygons[i]);
}

TEST_F(NiScreenGeometryDataTest, AnEmptyPolygonKeepsItsPlaceAndIsWrittenBackAsAZeroCount) {
    OldScreenData kData;
    // The middle entry has no vertices; the last has no positions but two texture sets, so its 5
    // vertices carry 10 coordinates.
    const std::vector<Polygon> kPolygons = {{3, true, false, 0, 1.0f}, {0}, {5, false, true, 2, 7.0f}};
    kData.kPolygons = kPolygons;
    NiScreenGeometryData* pkData = Load(kData.Build());
    ASSERT_NE(pkData, nullptr) << m_kStream.GetErrorText();

    ASSERT_EQ(pkData->GetPolygonCount(), 3u);
    ExpectRecordHolds(pkData->GetPolygon(0), kPolygons[0]);
    EXPECT_EQ(pkData->GetPolygon(1), nullptr);
    ExpectRecordHolds(pkData->GetPolygon(2), kPolygons[2]);

    // The file ends with pixel accurate, the polygons and the one top-level link.
    NifBytes kTail;
    kTail.U8(1).U32(3);
    // The polygons take 30, 2 and 166 bytes. With 5 bytes ahead of them and 8 after, the expected
    // tail is 211 bytes long.
    for (const Polygon& kPolygon : kPolygons) kPolygon.Write(kTail);
    kTail.U32(1).U32(0);
    const std::string kSaved = test_support::SaveToBytes(pkData);
    // Without this check a shorter save would make the subtraction below wrap around, and substr
    // would throw instead of the test reporting a failure.
    ASSERT_GE(kSaved.size(), kTail.Bytes().size());
    EXPECT_EQ(kSaved.substr(kSaved.size() - kTail.Bytes().size()), kTail.Bytes());
}

TEST_F(NiScreenGeometryDataTest, EqualityLooksAtEveryPolygonArray) {
    OldScreenData kData;
    kData.kPolygons = {{3, true, true, 1, 1.0f}, {0}, {2, true, false, 0, 2.0f}};
    const NifBytes kBytes = kData.Build();
    NiPointer<NiScreenGeometryData> spData = Load(kBytes);
    ASSERT_NE(spData, nullptr);
    NiObjectStream kOther;
    // Loading the same bytes through a second stream gives a separate object with equal contents,
    // so equality can't succeed through identity.
    ASSERT_TRUE(kOther.LoadFromBuffer(kBytes.Data(), kBytes.Size()));
    EXPECT_TRUE(spData->EqualsObject(kOther.GetTopLevelObjectAt(0)));

    const std::vector<std::vector<Polygon>> kDifferent = {
        {{3, true, true, 1, 1.5f}, {0}, {2, true, false, 0, 2.0f}},    // a vertex value
        {{3, true, false, 1, 1.0f}, {0}, {2, true, false, 0, 2.0f}},   // colours absent
        {{3, true, true, 2, 1.0f}, {0}, {2, true, false, 0, 2.0f}},    // set count
        {{0}, {3, true, true, 1, 1.0f}, {2, true, false, 0, 2.0f}},    // which entry is empty
        {{3, true, true, 1, 1.0f}, {0}, {0}, {2, true, false, 0, 2.0f}},  // array size
    };
    for (std::size_t i = 0; i < kDifferent.size(); ++i) {
        OldScreenData kChanged;
        kChanged.kPolygons = kDifferent[i];
        const NifBytes kChangedBytes = kChanged.Build();
        NiObjectStream kReader;
        ASSERT_TRUE(kReader.LoadFromBuffer(kChangedBytes.Data(), kChangedBytes.Size())) << i;
        EXPECT_FALSE(spData->EqualsObject(kReader.GetTopLevelObjectAt(0))) << i;
        // Asked in the other direction too, since a comparison that looked just at the arrays its
        // own side has would miss extra ones on the other side.
        EXPECT_FALSE(kReader.GetTopLevelObjectAt(0)->EqualsObject(spData)) << i;
    }
}

TEST_F(NiScreenGeometryDataTest, ViewerShowsPixelAccurateAndTheRecordArraySize) {
    OldScreenData kData;
    kData.kPolygons = {{3}, {0}, {2}};
    NiScreenGeometryData* pkData = Load(kData.Build());
    ASSERT_NE(pkData, nullptr);
    NiDescription kLines;
    pkData->DescribeFields(kLines);
    ASSERT_GE(kLines.GetSize(), 3u);
    // Lines are counted back from the end, so the test doesn't depend on how many lines come
    // before this type's heading.
    const std::uint32_t n = kLines.GetSize();
    EXPECT_STREQ(kLines.GetAt(n - 3), "--- NiScreenGeometryData ---");
    EXPECT_STREQ(kLines.GetAt(n - 2), "m_bPixelAccurate = true");
    // The empty entry counts as well: the number is the size of the array, not the two records in
    // use.
    EXPECT_STREQ(kLines.GetAt(n - 1), "Num Elements = 3");
    NiFreeDescription(kLines);
}

// Every count is held against the bytes left before anything is made for it.
TEST_F(NiScreenGeometryDataTest, DamagedFilesFailCleanly) {
    struct Case {
        const char* pcWhat;
        std::function<void(OldScreenData&)> fnDamage;
    };
    // Cases that use fnTail also force a polygon count of 1, so the reader takes the tail bytes
    // for that polygon.
    const std::vector<Case> kCases = {
        {"polygon count", [](OldScreenData& k) { k.uiPolygonCount = 0xFFFFFFF0; }},
        {"vertex count",
         [](OldScreenData& k) { k.fnTail = [](NifBytes& b) { b.U16(0xFFFF).U8(1).F32(1.0f); }; k.uiPolygonCount = 1; }},
        {"colour count",
         [](OldScreenData& k) {
             // 0x4000 colours of 16 bytes would need 262144 bytes, while the tail supplies a
             // single float after the presence mark.
             k.fnTail = [](NifBytes& b) { b.U16(0x4000).U8(0).U8(1).F32(1.0f); };
             k.uiPolygonCount = 1;
         }},
        {"set count",
         [](OldScreenData& k) {
             // With both arrays absent, reading gets as far as the set count. 65535 times 65535
             // coordinates still fits in 32 bits, but their size at 8 bytes each doesn't.
             k.fnTail = [](NifBytes& b) { b.U16(0xFFFF).U8(0).U8(0).U16(0xFFFF).F32(1.0f); };
             k.uiPolygonCount = 1;
         }},
        {"index count", [](OldScreenData& k) { k.iIndexCount = 0xFFFF; }},
        {"screen vertex count past the arrays", [](OldScreenData& k) { k.usVertices = 9; }},
        {"index past the vertices", [](OldScreenData& k) { k.kIndices = {0, 1, 2, 0, 2, 4}; }},
        {"list shorter than its triangles", [](OldScreenData& k) { k.usTriangles = 3; }},
    };
    for (const Case& kCase : kCases) {
        OldScreenData kData;
        kData.kPolygons = {{2, true, false, 0, 1.0f}};
        kCase.fnDamage(kData);
        // A forced count replaces the default polygon, so the bytes from fnTail, if there are any,
        // stand directly after the count.
        if (kData.uiPolygonCount != 0xFFFFFFFF) kData.kPolygons.clear();
        const NifBytes kBytes = kData.Build();
        NiObjectStream kReader;
        EXPECT_FALSE(kReader.LoadFromBuffer(kBytes.Data(), kBytes.Size())) << kCase.pcWhat;
        EXPECT_EQ(kReader.GetErrorCode(), NI_STREAM_DAMAGED) << kCase.pcWhat;
    }
    // Records taken before a load failed must be back in the shared pool by now.
    EXPECT_EQ(NiScreenGeometryData::GetRecordPool()->GetTakenCount(), 0u);
}

TEST_F(NiScreenGeometryDataTest, EveryTruncationFailsAndGivesItsRecordsBack) {
    OldScreenData kData;
    kData.kPolygons = {{4, true, true, 2, 3.0f}, {0}, {3, false, true, 1, 1.0f}};
    const NifBytes kBytes = kData.Build();
    // The loop stops one byte short of the full size, because the complete file is valid. The cuts
    // fall inside every kind of array, and in between records as well.
    for (std::uint32_t uiSize = 0; uiSize < kBytes.Size(); ++uiSize) {
        NiObjectStream kReader;
        EXPECT_FALSE(kReader.LoadFromBuffer(kBytes.Data(), uiSize)) << uiSize;
    }
    EXPECT_EQ(NiScreenGeometryData::GetRecordPool()->GetTakenCount(), 0u);
}

// --- The record pool ------------------------------------------------------------------------

TEST(NiScreenGeometryRecordPoolTest, BlocksStartAtTheBlockSizeAndDouble) {
    RecordPool kPool;
    std::vector<PolygonRecord*> kTaken;
    // The default first block holds 8 records, so these takes use it up exactly.
    for (int i = 0; i < 8; ++i) kTaken.push_back(kPool.Take());
    EXPECT_EQ(kPool.GetBlockCount(), 1u);
    EXPECT_EQ(kPool.GetRecordCount(), 8u);
    EXPECT_EQ(kPool.GetFreeCount(), 0u);

    // The ninth take finds nothing free and adds a block of 16. The size reported afterwards, 32,
    // is that of the next block, not of the one just made.
    kTaken.push_back(kPool.Take());
    EXPECT_EQ(kPool.GetBlockCount(), 2u);
    EXPECT_EQ(kPool.GetRecordCount(), 8u + 16u);
    EXPECT_EQ(kPool.GetBlockSize(), 32u);
    EXPECT_EQ(kPool.GetTakenCount(), 9u);
    for (PolygonRecord* pkRecord : kTaken) {
        EXPECT_EQ(pkRecord->m_usVertices, 0);
        EXPECT_EQ(pkRecord->m_kVertex.GetData(), nullptr);
    }
}

TEST(NiScreenGeometryRecordPoolTest, TakesTheFirstFreeRecordAndMovesTheLastIntoItsPlace) {
    RecordPool kPool(4);
    // Taking record 0 of four moves record 3 into its slot, leaving 3, 1, 2. The next take gives 3
    // and moves 2 to the front, so the order is 0, 3, 2.
    PolygonRecord* pkFirst = kPool.Take();
    // The block's last record now stands first.
    EXPECT_EQ(kPool.Take(), pkFirst + 3);
    EXPECT_EQ(kPool.Take(), pkFirst + 2);

    // A returned record loses its arrays and counts.
    pkFirst->m_usVertices = 2;
    pkFirst->m_usTextureSets = 1;
    pkFirst->m_kVertex.Allocate(2);
    pkFirst->m_kTexture.Allocate(2);
    pkFirst->m_kColor.Allocate(2);
    kPool.Return(pkFirst);
    EXPECT_EQ(pkFirst->m_usVertices, 0);
    EXPECT_EQ(pkFirst->m_usTextureSets, 0);
    EXPECT_EQ(pkFirst->m_kVertex.GetData(), nullptr);
    EXPECT_EQ(pkFirst->m_kTexture.GetData(), nullptr);
    EXPECT_EQ(pkFirst->m_kColor.GetData(), nullptr);
    // Three records were taken and one came back.
    EXPECT_EQ(kPool.GetTakenCount(), 2u);
}

TEST(NiScreenGeometryRecordPoolTest, TheCoreLibraryOwnsTheSharedPool) {
    // Clears whatever earlier tests left running, so the second call really does run with nothing
    // started.
    NiStaticData::Shutdown();
    // Shutting down alone is harmless.
    NiStaticData::Shutdown();
    EXPECT_EQ(NiScreenGeometryData::GetRecordPool(), nullptr);

    NiStaticData::Startup();
    RecordPool* pkPool = NiScreenGeometryData::GetRecordPool();
    ASSERT_NE(pkPool, nullptr);
    EXPECT_EQ(pkPool->GetBlockSize(), RecordPool::INITIAL_BLOCK_SIZE);
    // Starting up again keeps the existing pool, so records already handed out stay with the pool
    // they came from.
    NiStaticData::Startup();
    EXPECT_EQ(NiScreenGeometryData::GetRecordPool(), pkPool);

    // One shutdown ends two startups: the calls aren't counted.
    NiStaticData::Shutdown();
    EXPECT_EQ(NiScreenGeometryData::GetRecordPool(), nullptr);
}

TEST(NiScreenGeometryRecordPoolTest, DataAliveAtShutDownKeepsThePoolUntilItIsGone) {
    NiStaticData::Startup();
    OldScreenData kData;
    kData.kPolygons = {{3}, {2}};
    const NifBytes kBytes = kData.Build();
    NiPointer<NiObject> spData;
    {
        NiObjectStream kReader;
        ASSERT_TRUE(kReader.LoadFromBuffer(kBytes.Data(), kBytes.Size()));
        // This reference keeps the data alive once the reader is destroyed at the end of the
        // block, with its two records still taken.
        spData = kReader.GetTopLevelObjectAt(0);
    }
    EXPECT_EQ(NiScreenGeometryData::GetRecordPool()->GetTakenCount(), 2u);

    // Two records are still out, so shutdown must leave the pool standing for the data to return
    // them to.
    NiStaticData::Shutdown();
    ASSERT_NE(NiScreenGeometryData::GetRecordPool(), nullptr);
    // Dropping the last reference destroys the data and returns its records, but the emptied pool
    // stays until a later shutdown.
    spData = nullptr;
    EXPECT_EQ(NiScreenGeometryData::GetRecordPool()->GetTakenCount(), 0u);
    // With no records out, this next shutdown removes the pool.
    NiStaticData::Startup();
    NiStaticData::Shutdown();
    EXPECT_EQ(NiScreenGeometryData::GetRecordPool(), nullptr);
}

// --- The leaf -------------------------------------------------------------------------------

TEST_F(NiScreenGeometryDataTest, ScreenGeometryClonesAsItselfSharingItsData) {
    OldScreenData kData;
    kData.kPolygons = {{3}};
    NiPointer<NiScreenGeometryData> spData = Load(kData.Build());
    ASSERT_NE(spData, nullptr);
    NiPointer<NiScreenGeometry> spLeaf = new NiScreenGeometry(spData);
    NiPointer<NiObject> spCopy = spLeaf->Duplicate();
    ASSERT_TRUE(spCopy->HasExactType(NiScreenGeometry::ms_kTypeObject));
    // Compares pointers, not contents: the copy is a new leaf that refers to the very same data
    // object.
    EXPECT_EQ(static_cast<NiScreenGeometry*>(spCopy.Get())->GetModelData(), spData);

    NiPointer<NiObject> spLoaded = test_support::RoundTrip<NiObject>(spLeaf);
    ASSERT_NE(spLoaded, nullptr);
    EXPECT_TRUE(spLoaded->HasExactType(NiScreenGeometry::ms_kTypeObject));
    // The loaded leaf was rebuilt from saved bytes, so here equality has to come from contents.
    EXPECT_TRUE(spLeaf->EqualsObject(spLoaded));

    NiDescription kLines;
    spLeaf->DescribeFields(kLines);
    ASSERT_GT(kLines.GetSize(), 0u);
    // The heading is the last line, so the leaf adds no field lines of its own.
    EXPECT_STREQ(kLines.GetAt(kLines.GetSize() - 1), "--- NiScreenGeometry ---");
    NiFreeDescription(kLines);
}

}  // namespace
