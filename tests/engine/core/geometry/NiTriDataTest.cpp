/*
 * Checks triangle lists and triangle strips: how triangles are numbered and wound, how normals are
 * built from them, and which files load or are refused. Grid and MakeStrips build meshes in
 * memory, and Tri reads one triangle through the interface that both kinds share. The local
 * GeometryPart writes the common start of a geometry object, after which each test appends the
 * words of its own class. Later tests cover the dynamic variant, where active counts limit the
 * bound, the triangle list and the normals while the full counts stay as they were.
 */
#include "engine/core/geometry/NiTriShapeData.h"
#include "engine/core/geometry/NiTriShapeDynamicData.h"
#include "engine/core/geometry/NiTriStripsData.h"
#include "engine/core/library/NiStaticData.h"
#include "engine/core/stream/NiObjectStream.h"

#include "tests/engine/core/geometry/GeometryTestObjects.h"
#include "tests/support/NifBytes.h"
#include "tests/support/engine/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <array>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace test_support::nif;
using geometry_test::NifFile;
using test_support::NifBytes;
using Triangle = std::array<std::uint16_t, 3>;

using NiTriDataTest = test_support::EngineStreamTest;

// Lays the vertices out in rows of four in the z = 0 plane; vertex 5, for example, is at (1, 1,
// 0). The array passes to the data object it is given to.
NiVec3* Grid(std::uint16_t usCount) {
    auto* pkVertex = new NiVec3[usCount];
    for (std::uint16_t i = 0; i < usCount; ++i) pkVertex[i] = NiVec3(static_cast<float>(i % 4), static_cast<float>(i / 4), 0);
    return pkVertex;
}

// Joins the strips into one index array with a separate array of lengths. A strip of n entries
// gives n - 2 triangles, degenerate ones included, so lengths 4, 4 and 3 make 11 entries and 5
// triangles. Each strip needs at least two entries for that count to hold.
NiPointer<NiTriStripsData> MakeStrips(std::uint16_t usVertices, const std::vector<std::vector<std::uint16_t>>& kStrips) {
    std::vector<std::uint16_t> kEntries;
    auto* pusLengths = new std::uint16_t[kStrips.size()];
    std::uint16_t usTriangles = 0;
    for (std::size_t s = 0; s < kStrips.size(); ++s) {
        pusLengths[s] = static_cast<std::uint16_t>(kStrips[s].size());
        usTriangles = static_cast<std::uint16_t>(usTriangles + kStrips[s].size() - 2);
        kEntries.insert(kEntries.end(), kStrips[s].begin(), kStrips[s].end());
    }
    auto* pusLists = new std::uint16_t[kEntries.size()];
    std::copy(kEntries.begin(), kEntries.end(), pusLists);
    return new NiTriStripsData(usVertices, Grid(usVertices), nullptr, nullptr, nullptr, 0, 0, usTriangles,
                               static_cast<std::uint16_t>(kStrips.size()), pusLengths, pusLists);
}

Triangle Tri(const NiTriBasedGeomData& kData, std::uint16_t usTriangle) {
    // If the lookup fails, the result keeps 0xFFFF in each place, which matches no triangle the
    // tests expect.
    Triangle kTri{0xFFFF, 0xFFFF, 0xFFFF};
    EXPECT_TRUE(kData.GetTriangleIndices(usTriangle, kTri[0], kTri[1], kTri[2])) << usTriangle;
    return kTri;
}

TEST_F(NiTriDataTest, StripsEnumerateTrianglesWithOneWindingAndNumberDegenerateOnes) {
    // Triangle k of a strip uses entries k to k + 2, and odd ones swap the first two to keep the
    // winding, so entries 1, 2, 3 come out as 2, 1, 3. The swap starts anew with each strip. The
    // repeated 2 in the second strip gives a degenerate triangle that still takes number 3, so
    // numbers agree with the triangle count.
    NiPointer<NiTriStripsData> spData = MakeStrips(8, {{0, 1, 2, 3}, {0, 1, 2, 2}, {5, 6, 7}});
    ASSERT_EQ(spData->GetTriangleCount(), 5);
    EXPECT_EQ(Tri(*spData, 0), (Triangle{0, 1, 2}));
    EXPECT_EQ(Tri(*spData, 1), (Triangle{2, 1, 3}));
    EXPECT_EQ(Tri(*spData, 2), (Triangle{0, 1, 2}));
    EXPECT_EQ(Tri(*spData, 3), (Triangle{2, 1, 2}));
    EXPECT_EQ(Tri(*spData, 4), (Triangle{5, 6, 7}));
    std::uint16_t a = 9, b = 9, c = 9;
    // An index past the end returns false and leaves the output as it was.
    EXPECT_FALSE(spData->GetTriangleIndices(5, a, b, c));
    EXPECT_EQ(a, 9);

    std::uint16_t usPrimitives = 0;
    const std::uint16_t* pusLengths = nullptr;
    const std::uint16_t* pusIndices = nullptr;
    std::uint32_t uiCount = 0;
    spData->GetTriangleList(usPrimitives, pusLengths, pusIndices, uiCount);
    EXPECT_EQ(usPrimitives, 3);
    // The count is that of strip entries, 4 + 4 + 3, not of triangles.
    EXPECT_EQ(uiCount, 11u);
    // The caller gets a pointer to the data's own array, not a copy.
    EXPECT_EQ(pusLengths, spData->GetStripLengths());
}

TEST_F(NiTriDataTest, TheStripCursorGivesTheSameAnswersInAnyOrder) {
    NiPointer<NiTriStripsData> spData = MakeStrips(12, {{0, 1, 2, 3, 4, 5, 6}, {7, 8, 9}, {9, 10, 11, 8, 7}});
    // Reference answers come from a fresh object per triangle, so no earlier lookup can have
    // influenced them.
    std::vector<Triangle> kAlone;
    for (std::uint16_t t = 0; t < spData->GetTriangleCount(); ++t) {
        NiPointer<NiTriStripsData> spFresh = MakeStrips(12, {{0, 1, 2, 3, 4, 5, 6}, {7, 8, 9}, {9, 10, 11, 8, 7}});
        kAlone.push_back(Tri(*spFresh, t));
    }
    // The strips hold triangles 0 to 4, 5, and 6 to 8. This order steps across strip ends, jumps
    // back into earlier strips and asks for 7 twice, so a position remembered from the last call
    // must not leak into the next answer. The pass after it starts with the cursor wherever this
    // one left it.
    for (std::uint16_t t : {5, 6, 2, 8, 0, 7, 7, 1, 4, 3}) EXPECT_EQ(Tri(*spData, t), kAlone[t]) << t;
    for (std::uint16_t t = 0; t < spData->GetTriangleCount(); ++t) EXPECT_EQ(Tri(*spData, t), kAlone[t]) << t;
}

TEST_F(NiTriDataTest, StripNormalsSkipDegenerateTrianglesAndMarkNormalsDirty) {
    // A flat strip in the z = 0 plane with a degenerate joint: every normal is +z or -z
    // by the strip's winding, and the degenerate triangles add nothing.
    NiPointer<NiTriStripsData> spData = MakeStrips(9, {{0, 4, 1, 5, 5, 2, 2, 6, 3, 7}});
    // With the flags set to STATIC first, the comparison below shows that recomputing adds the
    // normals bit and keeps what was there.
    spData->SetDirtyFlags(NiGeometryData::STATIC);
    spData->RecomputeNormals();
    EXPECT_EQ(spData->GetDirtyFlags(), NiGeometryData::STATIC | NiGeometryData::DIRTY_NORMALS);
    const NiVec3* pkNormal = spData->GetNormals();
    for (std::uint16_t v = 0; v < 8; ++v) {
        EXPECT_NEAR(pkNormal[v].x, 0.0f, 1e-3f) << v;
        EXPECT_NEAR(std::abs(pkNormal[v].z), 1.0f, 1e-2f) << v;
        // The sign is compared with vertex 0 instead of a fixed one. The joint adds four
        // degenerate triangles, an even number, so the winding after it continues as before and
        // both halves face the same way.
        EXPECT_EQ(pkNormal[v].z > 0, pkNormal[0].z > 0) << v;
    }
    // No strip entry names vertex 8, so its sum is zero and must stay zero instead of being
    // divided by a zero length.
    EXPECT_EQ(pkNormal[8], NiVec3::ZERO);
}

// Each face counts once whatever its size: a vertex's normal is the unit sum of the unit
// normals of its faces, over every strip.
TEST_F(NiTriDataTest, StripNormalsSumUnitFaceNormalsOverEveryStrip) {
    auto* pkVertex = new NiVec3[7]{NiVec3(0, 0, 0), NiVec3(4, 0, 0), NiVec3(0, 4, 0), NiVec3(1, 1, 1),
                                   NiVec3(0, 0, 5), NiVec3(0, 2, 5), NiVec3(0, 0, 7)};
    NiPointer<NiTriStripsData> spData = new NiTriStripsData(
        7, pkVertex, nullptr, nullptr, nullptr, 0, 0, 3, 2, new std::uint16_t[2]{4, 3},
        new std::uint16_t[7]{0, 1, 2, 3, 4, 5, 6});
    // Reads the positions through the raw pointer, which stays valid because spData holds the
    // array until the test ends.
    const auto Face = [pkVertex](std::uint16_t a, std::uint16_t b, std::uint16_t c) {
        const NiVec3 kCross = (pkVertex[b] - pkVertex[a]).Cross(pkVertex[c] - pkVertex[b]);
        return kCross * (1.0f / kCross.Length());
    };
    const auto Unit = [](const NiVec3& kVector) { return kVector * (1.0f / kVector.Length()); };
    // The first strip's second triangle is wound (1, 3, 2); it is larger than the first and
    // turned away from it.
    const NiVec3 kFirst = Face(0, 1, 2);
    const NiVec3 kSecond = Face(1, 3, 2);
    // Vertices 1 and 2 lie in both triangles of the first strip, 0 and 3 in one each. The second
    // strip's edges (0, 2, 0) and (0, -2, 2) give a cross product of (4, 0, 0), hence +x for
    // vertices 4 to 6.
    const NiVec3 akExpected[7] = {kFirst, Unit(kFirst + kSecond), Unit(kFirst + kSecond), kSecond,
                                  NiVec3(1, 0, 0), NiVec3(1, 0, 0), NiVec3(1, 0, 0)};
    spData->RecomputeNormals();
    for (std::uint16_t v = 0; v < 7; ++v) {
        SCOPED_TRACE(v);
        EXPECT_NEAR(spData->GetNormals()[v].x, akExpected[v].x, 5e-3f);
        EXPECT_NEAR(spData->GetNormals()[v].y, akExpected[v].y, 5e-3f);
        EXPECT_NEAR(spData->GetNormals()[v].z, akExpected[v].z, 5e-3f);
    }
}

// The face normal is (p1 - p0) x (p2 - p1), made unit before it is added: a larger face
// weighs no more than a smaller one.
TEST_F(NiTriDataTest, ShapeNormalsSumUnitFaceNormalsInTheListsWinding) {
    auto* pkVertex = new NiVec3[4]{NiVec3(0, 0, 0), NiVec3(4, 0, 0), NiVec3(0, 4, 0), NiVec3(1, 1, 1)};
    NiPointer<NiTriShapeData> spData =
        new NiTriShapeData(4, pkVertex, nullptr, nullptr, nullptr, 0, 0, 2, new std::uint16_t[6]{0, 1, 2, 1, 3, 2});
    // (4, 0, 0) x (-4, 4, 0) is +z; (-3, 1, 1) x (-1, 3, -1) is (-4, -4, -8).
    const NiVec3 kFirst(0, 0, 1);
    const NiVec3 kSecond = NiVec3(-1, -1, -2) * (1.0f / std::sqrt(6.0f));
    // The raw cross products have lengths 16 and about 9.8. Adding them unscaled would give the
    // direction (-0.41, -0.41, 0.82), while the sum of unit normals points to about (-0.67, -0.67,
    // 0.30), far outside the tolerance used here.
    const NiVec3 kShared = (kFirst + kSecond) * (1.0f / (kFirst + kSecond).Length());
    const NiVec3 akExpected[4] = {kFirst, kShared, kShared, kSecond};
    spData->RecomputeNormals();
    for (std::uint16_t v = 0; v < 4; ++v) {
        SCOPED_TRACE(v);
        EXPECT_NEAR(spData->GetNormals()[v].x, akExpected[v].x, 5e-3f);
        EXPECT_NEAR(spData->GetNormals()[v].y, akExpected[v].y, 5e-3f);
        EXPECT_NEAR(spData->GetNormals()[v].z, akExpected[v].z, 5e-3f);
    }
}

TEST_F(NiTriDataTest, ShapeNormalsUseSharedGroupsOnlyWithOnePerVertex) {
    // Two triangles meeting at a seam: vertices 2 and 3 sit at one place.
    auto* pkVertex = new NiVec3[5]{NiVec3(0, 0, 0), NiVec3(1, 0, 0), NiVec3(0, 1, 0), NiVec3(0, 1, 0), NiVec3(0, 1, 1)};
    auto* pusList = new std::uint16_t[6]{0, 1, 2, 0, 3, 4};
    NiPointer<NiTriShapeData> spData = new NiTriShapeData(5, pkVertex, nullptr, nullptr, nullptr, 0, 0, 2, pusList);
    EXPECT_EQ(spData->GetTriListLength(), 6u);

    spData->RecomputeNormals();
    // Without groups, vertex 2 takes only its own triangle's normal, +z. Vertex 3 sits at the same
    // point but belongs to the other triangle, which faces +x.
    const NiVec3 kAlone = spData->GetNormals()[2];

    // A group lists the other vertices at the same place: vertex 2 names 3 and vertex 3 names 2.
    // Vertices with a count of 0 have a null list.
    const std::uint16_t ausCounts[5] = {0, 0, 1, 1, 0};
    const std::uint16_t usTo3 = 3;
    const std::uint16_t usTo2 = 2;
    const std::uint16_t* apusIndices[5] = {nullptr, nullptr, &usTo3, &usTo2, nullptr};
    spData->SetSharedNormalGroups(5, ausCounts, apusIndices);
    spData->RecomputeNormals();
    // Both sides of the seam must now agree, and vertex 2 must have moved away from the value it
    // had alone.
    EXPECT_TRUE(spData->GetNormals()[2].Differs(kAlone));
    EXPECT_NEAR(spData->GetNormals()[2].x, spData->GetNormals()[3].x, 1e-3f);
    EXPECT_NEAR(spData->GetNormals()[2].z, spData->GetNormals()[3].z, 1e-3f);

    // Four groups for five vertices: ignored.
    spData->SetSharedNormalGroups(4, ausCounts, apusIndices);
    spData->RecomputeNormals();
    // The normal is back to its ungrouped value, so the five groups set before are no longer in
    // force either.
    EXPECT_TRUE(spData->GetNormals()[2].Equals(kAlone));
}

// The geometry part of a file of version v (from 10.0.1.16 on) with positions only.
NifBytes& GeometryPart(NifBytes& kBytes, std::uint16_t usVertices, std::uint32_t v = V20_0_0_4) {
    // Two fields depend on the version: this leading word and the closing NONE. Both must match
    // what the reader expects, or all that follows is read from the wrong place.
    if (v >= 0x0A010072) kBytes.U32(0);
    // The last byte says that positions follow. It is 1 even for zero vertices, in which case the
    // loop writes nothing.
    kBytes.U16(usVertices).U8(0).U8(0).U8(1);
    for (std::uint16_t i = 0; i < usVertices; ++i) kBytes.F32(i).F32(0).F32(0);
    kBytes.U16(0).U8(0).F32(0).F32(0).F32(0).F32(1).U8(0).U16(0);
    if (v >= 0x0A030007) kBytes.U32(NONE);
    // Returns the same buffer, so a caller can chain its class's own words straight after this
    // part.
    return kBytes;
}

TEST_F(NiTriDataTest, TriangleListsAndSharedGroupsRoundTrip) {
    auto* pusList = new std::uint16_t[6]{0, 1, 2, 2, 1, 3};
    NiPointer<NiTriShapeData> spData = new NiTriShapeData(4, Grid(4), nullptr, nullptr, nullptr, 0, 0, 2, pusList);
    // The counts cover an empty group, a single entry, a pair, and 300 entries, which is more than
    // one byte can count. The indices need only be below the vertex count; the big group repeats
    // index 1 throughout.
    const std::uint16_t ausCounts[4] = {2, 0, 1, 300};
    std::vector<std::uint16_t> kBig(300, 1);
    const std::uint16_t aus0[2] = {1, 2};
    const std::uint16_t us2 = 3;
    const std::uint16_t* apusIndices[4] = {aus0, nullptr, &us2, kBig.data()};
    // The lists are local to this test, so the data has to keep copies of its own.
    spData->SetSharedNormalGroups(4, ausCounts, apusIndices);
    ASSERT_EQ(spData->GetSharedNormalGroup(3)->m_usCount, 300);
    EXPECT_EQ(spData->GetSharedNormalGroup(3)->m_pusIndices[299], 1);

    auto* pkRead = LoadTop<NiTriShapeData>(test_support::SaveToBytes(spData));
    ASSERT_NE(pkRead, nullptr) << m_kStream.GetErrorText();
    EXPECT_TRUE(pkRead->EqualsObject(spData));
    ASSERT_EQ(pkRead->GetSharedNormalGroupCount(), 4);
    EXPECT_EQ(pkRead->GetSharedNormalGroup(0)->m_pusIndices[1], 2);
    // An empty group comes back with a null list, so its count must be looked at before its
    // indices.
    EXPECT_EQ(pkRead->GetSharedNormalGroup(1)->m_pusIndices, nullptr);
    EXPECT_EQ(pkRead->GetSharedNormalGroup(3)->m_usCount, 300);
}

// Groups set again from the data's own lists (to change one and keep the rest) keep their
// indices: the old lists go only once copied.
TEST_F(NiTriDataTest, SharedGroupsCanBeSetAgainFromTheDataItself) {
    NiPointer<NiTriShapeData> spData = new NiTriShapeData(3, Grid(3), nullptr, nullptr, nullptr, 0, 0, 0, nullptr);
    const std::uint16_t ausCounts[3] = {2, 1, 0};
    const std::uint16_t aus0[2] = {1, 2};
    const std::uint16_t us1 = 0;
    const std::uint16_t* apusIndices[3] = {aus0, &us1, nullptr};
    spData->SetSharedNormalGroups(3, ausCounts, apusIndices);

    // These pointers lead into lists that the next call replaces. The checks after it therefore
    // fetch the groups again instead of using the pointers.
    const std::uint16_t* apusOwn[3] = {spData->GetSharedNormalGroup(0)->m_pusIndices,
                                       spData->GetSharedNormalGroup(1)->m_pusIndices, nullptr};
    spData->SetSharedNormalGroups(3, ausCounts, apusOwn);
    ASSERT_EQ(spData->GetSharedNormalGroupCount(), 3);
    EXPECT_EQ(spData->GetSharedNormalGroup(0)->m_pusIndices[0], 1);
    EXPECT_EQ(spData->GetSharedNormalGroup(0)->m_pusIndices[1], 2);
    EXPECT_EQ(spData->GetSharedNormalGroup(1)->m_pusIndices[0], 0);
    EXPECT_EQ(spData->GetSharedNormalGroup(2)->m_usCount, 0);
}

// A list with no entries in use (room kept for later, as screen elements keep it) loads back
// as no list: with nothing to compare, the two are the same mesh.
TEST_F(NiTriDataTest, ShapesWithoutTrianglesEqualWhetherOrNotTheyHoldAList) {
    // Zero triangles mean a list length of zero, whatever room the array has, so there is no entry
    // to compare or to save.
    NiPointer<NiTriShapeData> spWithList =
        new NiTriShapeData(3, Grid(3), nullptr, nullptr, nullptr, 0, 0, 0, new std::uint16_t[6]());
    NiPointer<NiTriShapeData> spWithout = new NiTriShapeData(3, Grid(3), nullptr, nullptr, nullptr, 0, 0, 0, nullptr);
    EXPECT_TRUE(spWithList->EqualsObject(spWithout));
    EXPECT_TRUE(spWithout->EqualsObject(spWithList));

    auto* pkRead = LoadTop<NiTriShapeData>(test_support::SaveToBytes(spWithList));
    ASSERT_NE(pkRead, nullptr) << m_kStream.GetErrorText();
    EXPECT_EQ(pkRead->GetTriList(), nullptr);
    EXPECT_TRUE(pkRead->EqualsObject(spWithList));
}

TEST_F(NiTriDataTest, OlderFilesHaveNoListPresenceByte) {
    NifFile kTriFile(V10_0_1_16, {"NiTriShapeData"});
    // One triangle, a list length of 3 as a 32-bit word, then the indices at once and a group
    // count of 0. A reader that expected a presence byte would take the low byte of index 2 for it
    // and shift the rest.
    GeometryPart(kTriFile.Begin(0), 3, V10_0_1_16).U16(1).U32(3).U16(2).U16(1).U16(0).U16(0);
    kTriFile.End();
    NiTriShapeData* pkShape = LoadTop<NiTriShapeData>(kTriFile.Bytes());
    ASSERT_NE(pkShape, nullptr) << m_kStream.GetErrorText();
    EXPECT_EQ(Tri(*pkShape, 0), (Triangle{2, 1, 0}));
    m_kStream.ClearTopLevelObjects();

    NifFile kStripFile(V10_0_1_16, {"NiTriStripsData"});
    // Two triangles, one strip of length 4, then its entries at once. Triangle 1 is odd, so it
    // reads back as 2, 1, 3.
    GeometryPart(kStripFile.Begin(0), 4, V10_0_1_16).U16(2).U16(1).U16(4).U16(0).U16(1).U16(2).U16(3);
    kStripFile.End();
    NiTriStripsData* pkStrips = LoadTop<NiTriStripsData>(kStripFile.Bytes());
    ASSERT_NE(pkStrips, nullptr) << m_kStream.GetErrorText();
    EXPECT_EQ(Tri(*pkStrips, 1), (Triangle{2, 1, 3}));
}

TEST_F(NiTriDataTest, AStripDataWithoutStripsWritesOneWord) {
    NiPointer<NiTriStripsData> spData = new NiTriStripsData();
    NifFile kFile(V20_0_0_4, {"NiTriStripsData"});
    // Zero triangles and zero strips. With no strips, neither lengths nor a presence byte follow,
    // and both arrays stay null after loading.
    GeometryPart(kFile.Bytes(), 0).U16(0).U16(0);
    kFile.End();
    NiTriStripsData* pkRead = LoadTop<NiTriStripsData>(kFile.Bytes());
    ASSERT_NE(pkRead, nullptr) << m_kStream.GetErrorText();
    EXPECT_EQ(pkRead->GetStripLengths(), nullptr);
    EXPECT_EQ(pkRead->GetStripLists(), nullptr);
}

// Meshes whose indices, counts or strip lengths do not fit their vertices or bytes are
// refused at load, never left for the renderer to read past.
TEST_F(NiTriDataTest, BadMeshesAreRefusedOnLoad) {
    struct Case {
        const char* pcName;
        const char* pcClass;
        std::vector<std::uint16_t> kBody;  // after the geometry part of 3 vertices
        bool bListLength32;
    };
    // Shape bodies run: triangles, list length low and high, presence flag, indices, group count,
    // groups. Strip bodies run: triangles, strips, lengths, flag, indices. In the case of lengths
    // 1 and 4 the total still works out, since 5 entries less 2 per strip is 1 triangle, so the
    // lengths must be looked at one by one. The dynamic case ends with 3 active vertices and 2
    // active triangles, one more than it has.
    const std::vector<Case> kCases = {
        {"triangle index past the vertices", "NiTriShapeData", {1, 3, 0, 1, 0, 1, 3, 0}, true},
        {"list shorter than the triangles", "NiTriShapeData", {2, 3, 0, 1, 0, 1, 2, 0}, true},
        {"list longer than the file", "NiTriShapeData", {1, 60000, 0, 1, 0, 1, 2}, true},
        {"shared group index past the vertices", "NiTriShapeData", {1, 3, 0, 1, 0, 1, 2, 3, 1, 7, 0, 0}, true},
        {"strip lengths over the triangles", "NiTriStripsData", {1, 1, 4, 0x100, 0, 1, 2, 0}, false},
        {"strip shorter than two", "NiTriStripsData", {1, 2, 1, 4, 0x100, 0, 1, 2, 0, 1}, false},
        {"strip index past the vertices", "NiTriStripsData", {1, 1, 3, 0x100, 0, 1, 5}, false},
        {"more active triangles than triangles", "NiTriShapeDynamicData", {1, 3, 0, 1, 0, 1, 2, 0, 3, 2}, true},
    };
    for (const Case& kCase : kCases) {
        SCOPED_TRACE(kCase.pcName);
        NifFile kFile(V20_0_0_4, {kCase.pcClass});
        NifBytes& kBytes = GeometryPart(kFile.Bytes(), 3);
        // Triangle count, then the kind's own words; a triangle list's length is a u32
        // (two words, low first) and its presence flag one byte.
        kBytes.U16(kCase.kBody[0]);
        std::size_t i = 1;
        if (kCase.bListLength32) {
            kBytes.U32(kCase.kBody[1] | std::uint32_t{kCase.kBody[2]} << 16)
                .U8(static_cast<std::uint8_t>(kCase.kBody[3]));
            // Words 1 to 3 have just been written as a u32 and a byte, so the loop goes on with
            // the indices.
            i = 4;
        }
        for (; i < kCase.kBody.size(); ++i) {
            // In strip bodies 0x100 marks the place of the one-byte presence flag, since the table
            // holds 16-bit words. No strip body uses that number as a real count or index.
            if (!kCase.bListLength32 && kCase.kBody[i] == 0x100) {
                kBytes.U8(1);
            } else {
                kBytes.U16(kCase.kBody[i]);
            }
        }
        kFile.End();
        EXPECT_EQ(LoadTop<NiObject>(kBytes), nullptr);
        // The error code shows that the mesh was refused as damaged, not that loading failed for
        // some other reason.
        EXPECT_EQ(m_kStream.GetErrorCode(), NI_STREAM_DAMAGED);
    }
}

TEST_F(NiTriDataTest, ATriangleListLoadsOnlyWhenItsHighestIndexIsBelowTheVertexCountWhereverItLies) {
    // The vertex count fixes the border: 39 is the last index that loads and 40 the first that
    // does not.
    constexpr std::uint16_t usVertices = 40;
    // Lists shorter than, equal to and across blocks of 32 indices, each with its highest
    // index at every position in turn.
    for (const std::uint16_t usTriangles : {1, 10, 11, 21, 32, 33, 100}) {
        // The lengths are 3, 30, 33, 63, 96, 99 and 300, so 96 fills whole blocks of 32 while the
        // others leave a remainder or do not fill one.
        const std::uint32_t uiLength = 3u * usTriangles;
        for (std::uint32_t uiAt = 0; uiAt < uiLength; ++uiAt) {
            // 0xFFFF is included because it is -1 as a signed 16-bit number; a signed comparison
            // would wrongly take it for a low index.
            for (const std::uint16_t usHighest : {std::uint16_t{39}, std::uint16_t{40}, std::uint16_t{0xFFFF}}) {
                SCOPED_TRACE(testing::Message() << uiLength << " indices, " << usHighest << " at " << uiAt);
                auto* pusList = new std::uint16_t[uiLength];
                // The filler stays between 0 and 6, so the index planted next is the sole highest
                // one and its position decides whether it is found.
                for (std::uint32_t i = 0; i < uiLength; ++i) pusList[i] = static_cast<std::uint16_t>(i % 7);
                pusList[uiAt] = usHighest;
                NiPointer<NiTriShapeData> spData =
                    new NiTriShapeData(usVertices, Grid(usVertices), nullptr, nullptr, nullptr, 0, 0, usTriangles, pusList);
                // Saving does not refuse the bad index; the refusal has to come from the load.
                auto* pkRead = LoadTop<NiTriShapeData>(test_support::SaveToBytes(spData));
                if (usHighest < usVertices) {
                    ASSERT_NE(pkRead, nullptr) << m_kStream.GetErrorText();
                    EXPECT_TRUE(pkRead->EqualsObject(spData));
                } else {
                    EXPECT_EQ(pkRead, nullptr);
                    EXPECT_EQ(m_kStream.GetErrorCode(), NI_STREAM_DAMAGED);
                }
            }
        }
    }
}

TEST_F(NiTriDataTest, DynamicDataFitsItsBoundToTheActiveVerticesAndReportsActiveTriangles) {
    // The fourth vertex lies far out and is not active. The active three span x = 0 to 2, which
    // gives radius 1; with the fourth the radius would be 50.
    auto* pkVertex = new NiVec3[4]{NiVec3(0, 0, 0), NiVec3(2, 0, 0), NiVec3(0, 0, 0), NiVec3(100, 0, 0)};
    auto* pusList = new std::uint16_t[6]{0, 1, 2, 1, 2, 3};
    NiPointer<NiTriShapeDynamicData> spData =
        new NiTriShapeDynamicData(4, pkVertex, nullptr, nullptr, nullptr, 0, 0, 2, pusList, 3, 1);
    EXPECT_EQ(spData->GetVertexCount(), 4);
    EXPECT_EQ(spData->GetTriangleCount(), 2);
    // The list length still covers both triangles, as do the plain counts. Only the triangle list
    // handed out below is limited to the active triangle, with 3 entries.
    EXPECT_EQ(spData->GetTriListLength(), 6u);
    EXPECT_EQ(spData->GetActiveVertexCount(), 3);
    EXPECT_EQ(spData->GetBound().m_fRadius, 1.0f);
    std::uint16_t usPrimitives = 0;
    const std::uint16_t* pusLengths = nullptr;
    const std::uint16_t* pusIndices = nullptr;
    std::uint32_t uiCount = 0;
    spData->GetTriangleList(usPrimitives, pusLengths, pusIndices, uiCount);
    EXPECT_EQ(usPrimitives, 1);
    EXPECT_EQ(uiCount, 3u);
}

// Normals come from the active triangles alone, and only the active vertices' normals are
// made unit: vertex 4, past them, keeps the plain sum of its two faces.
TEST_F(NiTriDataTest, DynamicDataNormalsComeFromTheActiveTrianglesOverTheActiveVertices) {
    auto* pkVertex = new NiVec3[5]{NiVec3(0, 0, 0), NiVec3(1, 0, 0), NiVec3(1, 0, 1), NiVec3(5, 5, 5),
                                   NiVec3(0, 1, 0)};
    // Only the first two triangles are active. The third is the only one that uses vertex 3, so
    // that vertex must end with a zero normal.
    auto* pusList = new std::uint16_t[9]{0, 1, 4, 1, 2, 4, 0, 2, 3};
    NiPointer<NiTriShapeDynamicData> spData =
        new NiTriShapeDynamicData(5, pkVertex, nullptr, nullptr, nullptr, 0, 0, 3, pusList, 4, 2);
    spData->RecomputeNormals();
    const NiVec3* pkNormal = spData->GetNormals();
    ASSERT_NE(pkNormal, nullptr);
    const float fHalf = std::sqrt(0.5f);
    // The first face's normal is (0, 0, 1). The second has edges (0, 0, 1) and (-1, 1, -1), whose
    // cross product (-1, -1, 0) becomes (-0.71, -0.71, 0) as a unit vector. Vertices 1 and 4 share
    // both faces, but only vertex 1 is active, so it gets the sum at unit length, (-0.5, -0.5,
    // 0.71), and vertex 4 the sum itself.
    const NiVec3 kSum(-fHalf, -fHalf, 1.0f);
    const NiVec3 akExpected[5] = {NiVec3(0, 0, 1), kSum * (1.0f / kSum.Length()), NiVec3(-fHalf, -fHalf, 0),
                                  NiVec3::ZERO, kSum};
    for (std::uint16_t v = 0; v < 5; ++v) {
        SCOPED_TRACE(v);
        EXPECT_NEAR(pkNormal[v].x, akExpected[v].x, 5e-3f);
        EXPECT_NEAR(pkNormal[v].y, akExpected[v].y, 5e-3f);
        EXPECT_NEAR(pkNormal[v].z, akExpected[v].z, 5e-3f);
    }
    // The zero must be exact here, not merely within the tolerance: nothing may be added to this
    // vertex and no division may touch it.
    EXPECT_EQ(pkNormal[3], NiVec3::ZERO);
}

}  // namespace
