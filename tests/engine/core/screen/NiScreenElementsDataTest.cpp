/*
 * Polygons are added to screen element data, and the cases check the handles, vertices, triangles
 * and capacities that result. A handle picks a slot, the slot names a polygon record, and the
 * record says which vertices and triangles belong to the polygon. Adding appends to shared arrays
 * and may replace them with longer ones, so pointers into the arrays are fetched again after an
 * add. Several cases save the data to bytes, read or alter single u16 words counted back from the
 * end, and load the result, which reaches states the public calls do not produce.
 */
#include "engine/core/screen/NiScreenElements.h"
#include "engine/core/screen/NiScreenElementsData.h"

#include "engine/core/library/NiStaticData.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/stream/NiObjectStream.h"

#include "tests/support/engine/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Triangle = std::array<std::uint16_t, 3>;

using NiScreenElementsDataTest = test_support::EngineStreamTest;

// One texture set, normals and colours, the way the user interface builds its data.
NiPointer<NiScreenElementsData> MakeData(int iMaxP, int iPGrow, int iMaxV, int iVGrow, int iMaxT, int iTGrow,
                                         std::uint16_t usSets = 1) {
    // The two leading flags ask for normals and colours. The numbers go in pairs of starting room
    // and growth step, for polygons, vertices and triangles; the data keeps the triangle pair as
    // list entries, three to a triangle.
    return new NiScreenElementsData(true, true, usSets, iMaxP, iPGrow, iMaxV, iVGrow, iMaxT, iTGrow);
}

// The indices start at 0xFFFF, so a refused triangle cannot pass for a real one in the comparison
// that follows. The failed expectation names the triangle and lets the test go on.
Triangle Tri(const NiScreenElementsData& kData, std::uint16_t usTriangle) {
    Triangle kTri{0xFFFF, 0xFFFF, 0xFFFF};
    EXPECT_TRUE(kData.GetTriangleIndices(usTriangle, kTri[0], kTri[1], kTri[2])) << usTriangle;
    return kTri;
}

// Copying the bytes avoids reading a u16 through a pointer that may not be aligned. The caller
// must leave two bytes after the offset.
std::uint16_t U16At(const std::string& kBytes, std::size_t uiOffset) {
    std::uint16_t usValue = 0;
    std::memcpy(&usValue, kBytes.data() + uiOffset, 2);
    return usValue;
}

// Overwrites two bytes in place, so the length and all other offsets in the file stay as they
// were.
void PutU16(std::string& kBytes, std::size_t uiOffset, std::uint16_t usValue) {
    std::memcpy(kBytes.data() + uiOffset, &usValue, 2);
}

// A triangle count of 0 with no list asks for a fan around the polygon's first vertex: n vertices
// give n - 2 triangles. The second quad starts at vertex 4, so its fan is 4, 5, 6 and 4, 6, 7.
TEST_F(NiScreenElementsDataTest, FansTakeConsecutiveHandlesVerticesAndTriangles) {
    NiPointer<NiScreenElementsData> spData = MakeData(4, 4, 16, 16, 8, 8);
    EXPECT_EQ(spData->AddPolygon(4, 0, nullptr), 0);
    EXPECT_EQ(Tri(*spData, 0), (Triangle{0, 1, 2}));
    EXPECT_EQ(Tri(*spData, 1), (Triangle{0, 2, 3}));

    EXPECT_EQ(spData->AddPolygon(4, 0, nullptr), 1);
    EXPECT_EQ(Tri(*spData, 2), (Triangle{4, 5, 6}));
    EXPECT_EQ(Tri(*spData, 3), (Triangle{4, 6, 7}));

    EXPECT_EQ(spData->GetVertexCount(), 8);
    EXPECT_EQ(spData->GetTriangleCount(), 4);
    EXPECT_EQ(spData->GetTriListLength(), 12u);
    EXPECT_EQ(spData->GetNumPolygons(), 2);
    EXPECT_EQ(spData->GetPolygonVertices(1), spData->GetVertices() + 4);
    // Adding leaves the dirty bits to the caller.
    EXPECT_EQ(spData->GetDirtyFlags(), 0);
}

TEST_F(NiScreenElementsDataTest, ExplicitTriangleListsAreCopiedUnchanged) {
    NiPointer<NiScreenElementsData> spData = MakeData(4, 4, 16, 16, 8, 8);
    ASSERT_EQ(spData->AddPolygon(3), 0);
    // List entries count from the start of the data and not from the polygon. The first polygon
    // holds vertices 0 to 2, so the new quad's are 3 to 6.
    const std::uint16_t ausList[] = {3, 5, 4, 5, 6, 4};
    EXPECT_EQ(spData->AddPolygon(4, 2, ausList), 1);
    EXPECT_EQ(Tri(*spData, 1), (Triangle{3, 5, 4}));
    EXPECT_EQ(Tri(*spData, 2), (Triangle{5, 6, 4}));
}

// A polygon may take its triangles from the data's own list, as when one repeats another's;
// the list is read before the growth that makes room replaces it.
TEST_F(NiScreenElementsDataTest, AListTakenFromTheDataItselfIsCopiedUnchangedWhenTheListGrows) {
    NiPointer<NiScreenElementsData> spData = MakeData(4, 4, 16, 16, 2, 1);
    ASSERT_EQ(spData->AddPolygon(4), 0);
    ASSERT_EQ(spData->GetMaxIQuantity(), 6);
    // Room for 2 triangles is 6 entries and the first quad fills them, so this call must grow the
    // very array its list points into. The entries name the first quad's vertices, which is
    // allowed, and come out as they went in.
    EXPECT_EQ(spData->AddPolygon(4, 2, spData->GetTriList()), 1);
    EXPECT_GT(spData->GetMaxIQuantity(), 6);
    EXPECT_EQ(Tri(*spData, 2), (Triangle{0, 1, 2}));
    EXPECT_EQ(Tri(*spData, 3), (Triangle{0, 2, 3}));
}

TEST_F(NiScreenElementsDataTest, RefusedPolygonsChangeNothing) {
    // With 4 vertices in use, a polygon of 3 would take 4 to 6, so the entry 7 lies one past its
    // last vertex.
    const std::uint16_t ausPastTheVertices[] = {4, 5, 7};
    struct Case {
        const char* pcWhat;
        std::uint16_t usVertices;
        std::uint16_t usTriangles;
        const std::uint16_t* pusList;
    };
    const Case akCases[] = {
        {"two vertices", 2, 0, nullptr},
        {"triangles without a list", 5, 2, nullptr},
        {"a list entry past the polygon's vertices", 3, 1, ausPastTheVertices},
    };
    for (const Case& kCase : akCases) {
        SCOPED_TRACE(kCase.pcWhat);
        // The first quad fills the room for polygons, vertices and triangles exactly. A refusal
        // that came after some array had already grown would therefore show in one of the
        // capacities below.
        NiPointer<NiScreenElementsData> spData = MakeData(1, 1, 4, 4, 2, 2);
        ASSERT_EQ(spData->AddPolygon(4), 0);
        EXPECT_EQ(spData->AddPolygon(kCase.usVertices, kCase.usTriangles, kCase.pusList), -1);
        EXPECT_EQ(spData->GetNumPolygons(), 1);
        EXPECT_EQ(spData->GetMaxPQuantity(), 1);
        EXPECT_EQ(spData->GetVertexCount(), 4);
        EXPECT_EQ(spData->GetMaxVQuantity(), 4);
        EXPECT_EQ(spData->GetTriangleCount(), 2);
        EXPECT_EQ(spData->GetMaxIQuantity(), 6);
    }
}

TEST_F(NiScreenElementsDataTest, VertexAndIndexCapacitiesGrowByRoundedSteps) {
    struct Case {
        int iMaxV, iVGrow;
        std::uint16_t usInUse, usAdded;
        std::uint16_t usExpected;
    };
    // C + G * (trunc((needed - C) / G + 0.5) + 1).
    const Case akCases[] = {
        {600, 600, 600, 4, 1200},
        {10, 4, 8, 6, 18},
        {10, 4, 10, 7, 22},
        {5, 1, 5, 3, 9},
    };
    for (const Case& kCase : akCases) {
        SCOPED_TRACE(kCase.iMaxV);
        // Room for 700 triangles is enough for both fans, the longest being 598 triangles for 600
        // vertices, so the vertex arrays are the ones that have to grow.
        NiPointer<NiScreenElementsData> spData = MakeData(2, 2, kCase.iMaxV, kCase.iVGrow, 700, 700);
        ASSERT_EQ(spData->AddPolygon(kCase.usInUse), 0);
        // Marks one vertex and its colour before the growth, to be looked for in the new arrays
        // afterwards.
        spData->GetPolygonVertices(0)[2] = NiVec3(7, 8, 9);
        spData->GetPolygonColors(0)[2] = NiRgba(1, 1, 1, 1);
        ASSERT_EQ(spData->GetMaxVQuantity(), kCase.iMaxV);

        ASSERT_EQ(spData->AddPolygon(kCase.usAdded), 1);
        EXPECT_EQ(spData->GetMaxVQuantity(), kCase.usExpected);
        EXPECT_EQ(spData->GetVertexCount(), kCase.usInUse + kCase.usAdded);
        // The vertices in use move along; the new ones start as the constructor makes them.
        EXPECT_EQ(spData->GetPolygonVertices(0)[2], NiVec3(7, 8, 9));
        EXPECT_EQ(spData->GetPolygonColors(0)[2], NiRgba(1, 1, 1, 1));
        // Normals are indexed over the whole data, so the first new vertex is the number that was
        // in use, while the colour below is reached through the new polygon's handle.
        EXPECT_EQ(spData->GetNormals()[kCase.usInUse], NiVec3(0, 0, -1));
        EXPECT_EQ(spData->GetPolygonColors(1)[0], NiRgba(0, 0, 0, 0));
    }

    // Triangle capacity 2 holds 6 entries; a second quad needs 12: 6 + 3 * (trunc(6 / 3 + 0.5) + 1).
    NiPointer<NiScreenElementsData> spData = MakeData(2, 2, 8, 8, 2, 1);
    ASSERT_EQ(spData->AddPolygon(4), 0);
    EXPECT_EQ(spData->GetMaxIQuantity(), 6);
    ASSERT_EQ(spData->AddPolygon(4), 1);
    // The step of 1 triangle counts as 3 entries, and the capacity passes the 12 that are needed,
    // so it stays a multiple of 3.
    EXPECT_EQ(spData->GetMaxIQuantity(), 15);
    EXPECT_EQ(Tri(*spData, 1), (Triangle{0, 2, 3}));
    EXPECT_EQ(Tri(*spData, 3), (Triangle{4, 6, 7}));
}

TEST_F(NiScreenElementsDataTest, PolygonCapacityGrowsByItsStepWithFreshHandleSlots) {
    NiPointer<NiScreenElementsData> spData = MakeData(1, 3, 64, 64, 64, 64);
    EXPECT_EQ(spData->AddPolygon(3), 0);
    // The second polygon finds the single slot taken, and one step of 3 brings the capacity to 4.
    EXPECT_EQ(spData->AddPolygon(3), 1);
    EXPECT_EQ(spData->GetMaxPQuantity(), 4);
    EXPECT_EQ(spData->GetPolygonVertices(0), spData->GetVertices());
    EXPECT_EQ(spData->GetPolygonVertices(2), nullptr);
    // The slots the growth added are free: the file keeps them as 0xFFFF. The four slots
    // come before six u16 counts and a one-object file's 8 last bytes.
    const std::string kBytes = test_support::SaveToBytes(spData);
    // Counting back from the end skips the 8 closing bytes, the 12 bytes of counts and the four
    // slots of 2 bytes, which lands on slot 0.
    const std::size_t uiFirstSlot = kBytes.size() - 8 - 12 - 4 * 2;
    EXPECT_EQ(U16At(kBytes, uiFirstSlot), 0);
    EXPECT_EQ(U16At(kBytes, uiFirstSlot + 2), 1);
    EXPECT_EQ(U16At(kBytes, uiFirstSlot + 4), NiScreenElementsData::FREE_HANDLE);
    EXPECT_EQ(U16At(kBytes, uiFirstSlot + 6), NiScreenElementsData::FREE_HANDLE);
    // The next polygon takes the first free slot, so its handle continues the row without a gap.
    EXPECT_EQ(spData->AddPolygon(3), 2);
}

TEST_F(NiScreenElementsDataTest, ConstructionRaisesCapacitiesToOneAndStartsNormalsFacingTheViewer) {
    struct Case {
        int iMax;
        int iGrow;
    };
    // Zero and negative sizes are both raised to 1, for the room as well as for the step.
    // Triangles are kept as list entries, so their minimum reads 3.
    for (const Case& kCase : {Case{0, 0}, Case{-5, -1}}) {
        SCOPED_TRACE(kCase.iMax);
        NiPointer<NiScreenElementsData> spData = new NiScreenElementsData(
            true, true, 1, kCase.iMax, kCase.iGrow, kCase.iMax, kCase.iGrow, kCase.iMax, kCase.iGrow);
        EXPECT_EQ(spData->GetMaxPQuantity(), 1);
        EXPECT_EQ(spData->GetPGrowBy(), 1);
        EXPECT_EQ(spData->GetMaxVQuantity(), 1);
        EXPECT_EQ(spData->GetVGrowBy(), 1);
        EXPECT_EQ(spData->GetMaxIQuantity(), 3);
        EXPECT_EQ(spData->GetIGrowBy(), 3);
        EXPECT_EQ(spData->GetNumPolygons(), 0);
        EXPECT_EQ(spData->GetVertexCount(), 0);
        EXPECT_FALSE(spData->BoundNeedsUpdate());
    }

    // Within the room the constructor gave, a polygon's normals face the viewer and its
    // colours and coordinates are zero until the caller fills them.
    NiPointer<NiScreenElementsData> spData = MakeData(2, 2, 8, 8, 4, 4);
    ASSERT_EQ(spData->AddPolygon(4), 0);
    // The capacity has not changed, so the values below come from the constructor and not from the
    // filling of new room during a growth.
    ASSERT_EQ(spData->GetMaxVQuantity(), 8);
    for (int v = 0; v < 4; ++v) {
        SCOPED_TRACE(v);
        EXPECT_EQ(spData->GetNormals()[v], NiVec3(0, 0, -1));
        EXPECT_EQ(spData->GetPolygonColors(0)[v], NiRgba(0, 0, 0, 0));
        EXPECT_EQ(spData->GetPolygonUVs(0, 0)[v], NiVec2(0, 0));
    }
}

TEST_F(NiScreenElementsDataTest, NothingCountsPast16Bits) {
    // An explicit list is needed for the huge polygon: a fan over 65,000 vertices would take
    // 64,998 triangles, far more than a 16-bit count of entries can hold.
    std::vector<std::uint16_t> kOneTriangle = {0, 1, 2};

    // Vertices: 65,000 in use; 600 more would wrap, 535 more fill the last place and the
    // capacity step stops at 65,535.
    NiPointer<NiScreenElementsData> spData = MakeData(4, 4, 65000, 1000, 4, 4);
    ASSERT_EQ(spData->AddPolygon(65000, 1, kOneTriangle.data()), 0);
    // The total would be 65,600. The refusal must leave both the count and the capacity as they
    // were.
    EXPECT_EQ(spData->AddPolygon(600, 1, kOneTriangle.data()), -1);
    EXPECT_EQ(spData->GetVertexCount(), 65000);
    EXPECT_EQ(spData->GetMaxVQuantity(), 65000);
    // 535 / 1000 + 0.5 truncates to 1, so two steps would lead to 67,000, and the capacity is held
    // at 65,535 instead.
    EXPECT_EQ(spData->AddPolygon(535, 1, kOneTriangle.data()), 1);
    EXPECT_EQ(spData->GetVertexCount(), 65535);
    EXPECT_EQ(spData->GetMaxVQuantity(), 65535);
    EXPECT_EQ(spData->AddPolygon(3), -1);

    // Triangle-list entries: 21,845 triangles fill 65,535 entries.
    std::vector<std::uint16_t> kTriangles(3 * 21845, 0);
    spData = MakeData(4, 4, 8, 8, 21845, 21845);
    // The zero entries are valid because they name vertex 0. The list is now full, and one more
    // triangle would need entry 65,538.
    ASSERT_EQ(spData->AddPolygon(3, 21845, kTriangles.data()), 0);
    EXPECT_EQ(spData->GetMaxIQuantity(), 65535);
    EXPECT_EQ(spData->AddPolygon(3, 1, kOneTriangle.data()), -1);
    EXPECT_EQ(spData->GetTriangleCount(), 21845);

    // A polygon step past 65,535 stops there.
    spData = MakeData(1, 65535, 8, 8, 4, 4);
    ASSERT_EQ(spData->AddPolygon(3), 0);
    // One polygon plus a step of 65,535 would be 65,536, which a u16 would turn into 0.
    ASSERT_EQ(spData->AddPolygon(3), 1);
    EXPECT_EQ(spData->GetMaxPQuantity(), 65535);
}

TEST_F(NiScreenElementsDataTest, RemovingAllPolygonsStartsOverAtHandleAndVertexZero) {
    NiPointer<NiScreenElementsData> spData = MakeData(4, 4, 16, 16, 8, 8);
    // Without polygons there is nothing to remove and nothing becomes dirty.
    spData->RemoveAllPolygons();
    EXPECT_EQ(spData->GetDirtyFlags(), 0);
    EXPECT_FALSE(spData->BoundNeedsUpdate());
    ASSERT_EQ(spData->AddPolygon(4), 0);
    ASSERT_EQ(spData->AddPolygon(4), 1);
    spData->RemoveAllPolygons();
    EXPECT_EQ(spData->GetNumPolygons(), 0);
    EXPECT_EQ(spData->GetVertexCount(), 0);
    EXPECT_EQ(spData->GetTriangleCount(), 0);
    // Emptying marks all parts of the data as changed and the bound as out of date, unlike adding,
    // which sets no dirty bit.
    EXPECT_EQ(spData->GetDirtyFlags(), NiGeometryData::DIRTY_MASK);
    EXPECT_TRUE(spData->BoundNeedsUpdate());
    // Slot 1 still names its old record at this point, so the handle has to be turned down for
    // want of a polygon and not for want of a slot entry.
    EXPECT_EQ(spData->GetPolygonVertices(1), nullptr);
    // The records are cleared and the handle slots kept, as the file shows: four records
    // of 8 bytes and four slots of 2 come before six u16 counts and 8 closing bytes.
    const std::string kBytes = test_support::SaveToBytes(spData);
    const std::size_t uiFirstSlot = kBytes.size() - 8 - 12 - 4 * 2;
    // Eight words are two records of four words, the two that had been in use.
    for (std::size_t uiWord = 0; uiWord < 2 * 4; ++uiWord) {
        EXPECT_EQ(U16At(kBytes, uiFirstSlot - 4 * 8 + 2 * uiWord), 0) << uiWord;
    }
    EXPECT_EQ(U16At(kBytes, uiFirstSlot), 0);
    EXPECT_EQ(U16At(kBytes, uiFirstSlot + 2), 1);
    EXPECT_EQ(U16At(kBytes, uiFirstSlot + 4), NiScreenElementsData::FREE_HANDLE);

    EXPECT_EQ(spData->AddPolygon(4), 0);
    // The new quad starts again at vertex 0, and its second triangle is 0, 2, 3 as in fresh data.
    EXPECT_EQ(spData->GetPolygon(0)->m_usVOffset, 0);
    EXPECT_EQ(Tri(*spData, 1), (Triangle{0, 2, 3}));
    // One polygon exists, so handle 1 stays without a target until the next add gives it out
    // again.
    EXPECT_EQ(spData->GetPolygonVertices(1), nullptr);
    EXPECT_EQ(spData->AddPolygon(3), 1);
}

TEST_F(NiScreenElementsDataTest, RectanglesAreWoundFromTheTopLeftCorner) {
    NiPointer<NiScreenElementsData> spData = MakeData(4, 4, 16, 16, 8, 8);
    ASSERT_EQ(spData->AddPolygon(3), 0);
    ASSERT_EQ(spData->AddPolygon(4), 1);
    spData->GetPolygonVertices(0)[0] = NiVec3(1, 2, 3);

    // Polygon 0 is a triangle, and a rectangle needs four vertices. The refused call writes no
    // vertex, sets no dirty bit and leaves the bound alone.
    EXPECT_FALSE(spData->SetRectangle(0, 10, 20, 30, 40));
    EXPECT_EQ(spData->GetPolygonVertices(0)[0], NiVec3(1, 2, 3));
    EXPECT_EQ(spData->GetDirtyFlags(), 0);
    EXPECT_FALSE(spData->BoundNeedsUpdate());

    // The arguments are left, top, width and height: 10 + 30 gives the right edge 40 and 20 + 40
    // the bottom edge 60. The corners run top left, bottom left, bottom right, top right, with Y
    // growing downwards and Z at 0.
    ASSERT_TRUE(spData->SetRectangle(1, 10, 20, 30, 40));
    const NiVec3* pkCorner = spData->GetPolygonVertices(1);
    EXPECT_EQ(pkCorner[0], NiVec3(10, 20, 0));
    EXPECT_EQ(pkCorner[1], NiVec3(10, 60, 0));
    EXPECT_EQ(pkCorner[2], NiVec3(40, 60, 0));
    EXPECT_EQ(pkCorner[3], NiVec3(40, 20, 0));
    EXPECT_EQ(spData->GetDirtyFlags(), NiGeometryData::DIRTY_VERTICES);
    EXPECT_TRUE(spData->BoundNeedsUpdate());

    // Recomputing the bound from the vertices clears the request that SetRectangle raised.
    spData->RefreshBound();
    EXPECT_FALSE(spData->BoundNeedsUpdate());
    EXPECT_GT(spData->GetBound().m_fRadius, 0.0f);
}

TEST_F(NiScreenElementsDataTest, FillingARectangleInOneGoLeavesWhatTheSeparateCallsLeave) {
    const NiRgba kColour(0.25f, 0.5f, 0.75f, 1.0f);
    const NiVec2 akUVs[4] = {NiVec2(0.1f, 0.2f), NiVec2(0.1f, 0.4f), NiVec2(0.3f, 0.4f), NiVec2(0.3f, 0.2f)};
    for (const bool bWithUVs : {true, false}) {
        SCOPED_TRACE(bWithUVs);
        NiPointer<NiScreenElementsData> spSeparate = MakeData(4, 4, 16, 16, 8, 8);
        NiPointer<NiScreenElementsData> spFilled = MakeData(4, 4, 16, 16, 8, 8);
        // The triangle comes first so that the quad starts at vertex 3. A fill that ignored the
        // polygon's offset would then land in the wrong vertices.
        for (NiScreenElementsData* pkData : {spSeparate.Get(), spFilled.Get()}) {
            ASSERT_EQ(pkData->AddPolygon(3), 0);
            ASSERT_EQ(pkData->AddPolygon(4), 1);
        }
        ASSERT_TRUE(spSeparate->SetRectangle(1, 10, 20, 30, 40));
        if (bWithUVs) {
            ASSERT_TRUE(spSeparate->SetRectangleUVs(1, 0, akUVs[0], akUVs[1], akUVs[2], akUVs[3]));
        }
        // Colours have no setter in this path and are written straight through the pointer, which
        // sets no dirty bit.
        for (int i = 0; i < 4; ++i) spSeparate->GetPolygonColors(1)[i] = kColour;

        EXPECT_FALSE(spFilled->FillRectangle(0, 10, 20, 30, 40, kColour, akUVs));
        EXPECT_EQ(spFilled->GetDirtyFlags(), 0);
        EXPECT_FALSE(spFilled->BoundNeedsUpdate());
        // With a null coordinate array the fill leaves the coordinates as they were, which is what
        // leaving out SetRectangleUVs does on the other side.
        ASSERT_TRUE(spFilled->FillRectangle(1, 10, 20, 30, 40, kColour, bWithUVs ? akUVs : nullptr));

        EXPECT_TRUE(spFilled->EqualsObject(spSeparate));
        // Seven entries cover the triangle's three vertices as well as the quad's four, so a write
        // outside the rectangle would also show.
        EXPECT_EQ(std::memcmp(spFilled->GetVertices(), spSeparate->GetVertices(), 7 * sizeof(NiVec3)), 0);
        EXPECT_EQ(std::memcmp(spFilled->GetColors(), spSeparate->GetColors(), 7 * sizeof(NiRgba)), 0);
        EXPECT_EQ(std::memcmp(spFilled->GetTextures(), spSeparate->GetTextures(), 7 * sizeof(NiVec2)), 0);
        // The fill marks the vertices alone, though it wrote colours and perhaps coordinates too.
        // A caller who needs those marked has to do it.
        EXPECT_EQ(spFilled->GetDirtyFlags(), NiGeometryData::DIRTY_VERTICES);
        EXPECT_TRUE(spFilled->BoundNeedsUpdate());
    }
}

TEST_F(NiScreenElementsDataTest, HandlesWithoutAPolygonReachNothing) {
    NiPointer<NiScreenElementsData> spData = MakeData(4, 4, 16, 16, 8, 8);
    ASSERT_EQ(spData->AddPolygon(4), 0);
    // The handles are a negative one, a free slot within the room, the first number past the four
    // slots, and a number too large for 16 bits.
    for (int iHandle : {-1, 1, 4, 70000}) {
        SCOPED_TRACE(iHandle);
        EXPECT_EQ(spData->GetPolygon(iHandle), nullptr);
        EXPECT_EQ(spData->GetPolygonVertices(iHandle), nullptr);
        EXPECT_EQ(spData->GetPolygonColors(iHandle), nullptr);
        EXPECT_EQ(spData->GetPolygonUVs(iHandle, 0), nullptr);
        EXPECT_FALSE(spData->SetRectangle(iHandle, 0, 0, 1, 1));
        EXPECT_FALSE(spData->SetPolygonUV(iHandle, 0, 0, NiVec2(1, 1)));
        EXPECT_FALSE(spData->SetRectangleUVs(iHandle, 0, NiVec2(), NiVec2(), NiVec2(), NiVec2()));
    }
    EXPECT_EQ(spData->GetDirtyFlags(), 0);

    // This data has no normals, colours or texture sets, so a valid handle still gets null for the
    // missing arrays and just the vertices are reachable.
    NiPointer<NiScreenElementsData> spBare = new NiScreenElementsData(false, false, 0, 1, 1, 4, 4, 2, 2);
    ASSERT_EQ(spBare->AddPolygon(4), 0);
    EXPECT_NE(spBare->GetPolygonVertices(0), nullptr);
    EXPECT_EQ(spBare->GetPolygonColors(0), nullptr);
    EXPECT_EQ(spBare->GetPolygonUVs(0, 0), nullptr);
    EXPECT_FALSE(spBare->SetPolygonUV(0, 0, 0, NiVec2(1, 1)));
}

TEST_F(NiScreenElementsDataTest, TextureCoordinatesAreSetPerVertexAndSet) {
    NiPointer<NiScreenElementsData> spData = MakeData(4, 4, 16, 16, 8, 8);
    ASSERT_EQ(spData->AddPolygon(4), 0);
    // Vertex 4 is one past the quad's last and set 1 is one past the single set. Neither refusal
    // marks the coordinates as changed.
    EXPECT_FALSE(spData->SetPolygonUV(0, 4, 0, NiVec2(1, 1)));
    EXPECT_FALSE(spData->SetPolygonUV(0, 0, 1, NiVec2(1, 1)));
    EXPECT_EQ(spData->GetDirtyFlags(), 0);

    ASSERT_TRUE(spData->SetPolygonUV(0, 3, 0, NiVec2(0.5f, 0.25f)));
    EXPECT_EQ(spData->GetPolygonUVs(0, 0)[3], NiVec2(0.5f, 0.25f));
    EXPECT_EQ(spData->GetDirtyFlags(), NiGeometryData::DIRTY_TEXTURES);

    // The flags are cleared first so the next check can tell that SetRectangleUVs sets no dirty
    // bit, while SetPolygonUV does.
    spData->SetDirtyFlags(0);
    ASSERT_TRUE(spData->SetRectangleUVs(0, 0, NiVec2(0, 0), NiVec2(0, 1), NiVec2(1, 1), NiVec2(1, 0)));
    EXPECT_EQ(spData->GetPolygonUVs(0, 0)[2], NiVec2(1, 1));
    EXPECT_EQ(spData->GetDirtyFlags(), 0);
    ASSERT_EQ(spData->AddPolygon(3), 1);
    // All four corners are set together, so a polygon of three vertices is turned down.
    EXPECT_FALSE(spData->SetRectangleUVs(1, 0, NiVec2(), NiVec2(), NiVec2(), NiVec2()));
}

// Each set is a block as long as the vertex count, so every added polygon moves the later
// sets; their coordinates must move with them, whether or not the arrays grow.
TEST_F(NiScreenElementsDataTest, LaterTextureSetsKeepTheirCoordinatesAsPolygonsAreAdded) {
    NiPointer<NiScreenElementsData> spData = MakeData(4, 4, 8, 8, 8, 8, 2);
    ASSERT_EQ(spData->AddPolygon(4), 0);
    ASSERT_TRUE(spData->SetRectangleUVs(0, 1, NiVec2(1, 2), NiVec2(3, 4), NiVec2(5, 6), NiVec2(7, 8)));
    // Two quads fill the room of 8 exactly, so this add moves the second set without any growth:
    // polygon 0's first entry there goes from index 4 to index 8.
    ASSERT_EQ(spData->AddPolygon(4), 1);
    ASSERT_EQ(spData->GetMaxVQuantity(), 8);
    ASSERT_TRUE(spData->SetRectangleUVs(1, 1, NiVec2(9, 9), NiVec2(9, 9), NiVec2(9, 9), NiVec2(9, 9)));
    // The third quad does not fit, so the arrays grow and the second set starts at index 12.
    ASSERT_EQ(spData->AddPolygon(4), 2);
    ASSERT_GT(spData->GetMaxVQuantity(), 8);

    EXPECT_EQ(spData->GetPolygonUVs(0, 1)[0], NiVec2(1, 2));
    EXPECT_EQ(spData->GetPolygonUVs(0, 1)[3], NiVec2(7, 8));
    EXPECT_EQ(spData->GetPolygonUVs(1, 1)[3], NiVec2(9, 9));
    // The new quad must start at zero in both sets. Its place in set 0 is index 8 onwards, where
    // the second set began while there were 8 vertices.
    EXPECT_EQ(spData->GetPolygonUVs(2, 1)[0], NiVec2(0, 0));
    EXPECT_EQ(spData->GetPolygonUVs(2, 0)[0], NiVec2(0, 0));
}

TEST_F(NiScreenElementsDataTest, DataRoundTripsThroughTheStreamAndListsItsFields) {
    NiPointer<NiScreenElementsData> spData = MakeData(4, 2, 16, 8, 8, 4);
    ASSERT_EQ(spData->AddPolygon(4), 0);
    ASSERT_EQ(spData->AddPolygon(3), 1);
    spData->SetRectangle(0, 1, 2, 3, 4);
    NiPointer<NiScreenElementsData> spLoaded = test_support::RoundTrip(spData);
    ASSERT_NE(spLoaded, nullptr);
    NiScreenElementsData* pkLoaded = spLoaded;
    EXPECT_TRUE(spData->EqualsObject(pkLoaded));
    EXPECT_EQ(pkLoaded->GetMaxVQuantity(), 16);
    // Vertex 1 is the bottom left corner, so Y is the top 2 plus the height 4.
    EXPECT_EQ(pkLoaded->GetPolygonVertices(0)[1], NiVec3(1, 6, 0));

    spData->AddPolygon(3);
    EXPECT_FALSE(spData->EqualsObject(pkLoaded));

    NiDescription kLines;
    spData->DescribeFields(kLines);
    std::vector<std::string> kNames;
    bool bOwnLevel = false;
    for (std::uint32_t i = 0; i < kLines.GetSize(); ++i) {
        const std::string kLine = kLines.GetAt(i);
        // A line is collected before the heading is looked for, so the heading itself stays out
        // and the lines of the base levels above it are skipped.
        if (bOwnLevel) kNames.push_back(kLine.substr(0, kLine.find(" = ")));
        if (kLine == "--- NiScreenElementsData ---") bOwnLevel = true;
    }
    // The names were copied into strings, so the description's lines can be released before the
    // comparison.
    NiFreeDescription(kLines);
    EXPECT_EQ(kNames, (std::vector<std::string>{"m_akPolygon", "m_ausPIndexer", "m_usMaxPQuantity", "m_usPGrowBy",
                                                "m_usPQuantity", "m_usMaxVQuantity", "m_usVGrowBy",
                                                "m_usMaxIQuantity", "m_usIGrowBy"}));
}

// A file stores capacities, but its arrays come back only as long as the parts in use.
TEST_F(NiScreenElementsDataTest, LoadedDataGrowsFromTheArraysItReallyHas) {
    NiPointer<NiScreenElementsData> spData = MakeData(8, 8, 600, 600, 300, 300);
    ASSERT_EQ(spData->AddPolygon(4), 0);
    ASSERT_TRUE(spData->SetRectangle(0, 1, 2, 3, 4));
    NiPointer<NiScreenElementsData> spLoaded = test_support::RoundTrip(spData);
    ASSERT_NE(spLoaded, nullptr);
    NiScreenElementsData* pkLoaded = spLoaded;
    // The stored capacity of 600 comes back although the arrays hold 4 vertices. An add that
    // trusted that number would write past their end.
    ASSERT_EQ(pkLoaded->GetMaxVQuantity(), 600);

    // Seven more quads make 32 vertices and use all eight handle slots without going past the
    // polygon capacity.
    for (int i = 1; i < 8; ++i) {
        ASSERT_EQ(pkLoaded->AddPolygon(4), i);
        ASSERT_TRUE(pkLoaded->SetRectangle(i, 0, 0, 1, 1));
    }
    EXPECT_EQ(pkLoaded->GetVertexCount(), 32);
    EXPECT_EQ(pkLoaded->GetPolygonVertices(0)[2], NiVec3(4, 6, 0));
    EXPECT_EQ(Tri(*pkLoaded, 1), (Triangle{0, 2, 3}));
    // Quad 7 starts at vertex 28, and triangle 15 is the second one of its fan.
    EXPECT_EQ(Tri(*pkLoaded, 15), (Triangle{28, 30, 31}));
    EXPECT_EQ(pkLoaded->GetPolygonColors(7)[3], NiRgba(0, 0, 0, 0));
}

// Data read from a file may carry binormals and tangents after its normals, each a block
// as long as the vertex count; every change of count, past the room or within it, must
// keep each vertex's three entries at its place in their blocks.
TEST_F(NiScreenElementsDataTest, LoadedBinormalsAndTangentsFollowTheirVerticesAsTheDataGrows) {
    NiPointer<NiScreenElementsData> spData = MakeData(4, 4, 4, 4, 2, 2);
    ASSERT_EQ(spData->AddPolygon(4), 0);
    ASSERT_TRUE(spData->SetRectangle(0, 1, 2, 3, 4));
    // The X values keep the blocks apart: normals run from 0 to 3, binormals from 10 to 13 and
    // tangents from 20 to 23, so an entry that ends up in the wrong block or at the wrong vertex
    // is recognised.
    auto Normal = [](std::uint32_t v) { return NiVec3(static_cast<float>(v), 0.5f, 1.0f); };
    auto Binormal = [](std::uint32_t v) { return NiVec3(10.0f + static_cast<float>(v), 1.0f, 0.0f); };
    auto Tangent = [](std::uint32_t v) { return NiVec3(20.0f + static_cast<float>(v), 2.0f, 0.0f); };
    // Twelve entries are three blocks of four vertices, in the order normals, binormals, tangents.
    auto* pkNormals = new NiVec3[12];
    for (std::uint32_t v = 0; v < 4; ++v) {
        pkNormals[v] = Normal(v);
        pkNormals[4 + v] = Binormal(v);
        pkNormals[8 + v] = Tangent(v);
    }
    // The data's own vertices, colours and coordinates are passed back in, so the normals are the
    // one array that changes.
    spData->ReplaceArrays(4, spData->GetVertices(), pkNormals, spData->GetColors(), spData->GetTextures(), 1,
                          NiGeometryData::NBT_LAYOUT);
    NiPointer<NiScreenElementsData> spLoaded = test_support::RoundTrip(spData);
    ASSERT_NE(spLoaded, nullptr);
    ASSERT_TRUE(spLoaded->HasBinormalsAndTangents());
    ASSERT_EQ(spLoaded->GetVertexCount(), 4);

    // The first polygon added grows the arrays (the loaded ones have no spare room), the
    // second fits in the room that growth left.
    for (int iHandle = 1; iHandle <= 2; ++iHandle) {
        SCOPED_TRACE(iHandle);
        ASSERT_EQ(spLoaded->AddPolygon(4), iHandle);
        ASSERT_TRUE(spLoaded->SetRectangle(iHandle, 0, 0, 1, 1));
        // The blocks start at multiples of the count: with 8 vertices the binormals begin at 8 and
        // the tangents at 16, with 12 vertices at 12 and 24.
        const std::uint32_t uiCount = spLoaded->GetVertexCount();
        ASSERT_EQ(uiCount, 4u * static_cast<std::uint32_t>(iHandle + 1));
        const NiVec3* pkLoaded = spLoaded->GetNormals();
        ASSERT_NE(pkLoaded, nullptr);
        for (std::uint32_t v = 0; v < 4; ++v) {
            EXPECT_EQ(pkLoaded[v], Normal(v)) << v;
            EXPECT_EQ(pkLoaded[uiCount + v], Binormal(v)) << v;
            EXPECT_EQ(pkLoaded[2 * uiCount + v], Tangent(v)) << v;
        }
        // Vertices from the added quads get the viewer-facing normal, as in data that was built
        // without binormals and tangents.
        for (std::uint32_t v = 4; v < uiCount; ++v) {
            EXPECT_EQ(pkLoaded[v], NiVec3(0, 0, -1)) << v;
        }
        EXPECT_EQ(spLoaded->GetPolygonVertices(0)[2], NiVec3(4, 6, 0));
    }
    // The first add needs 8 vertices: 4 / 4 + 0.5 truncates to 1, so two steps of 4 lead from 4 to
    // 12. The second add needs exactly 12 and causes no growth.
    EXPECT_EQ(spLoaded->GetMaxVQuantity(), 12);
}

// Empty data saves its arrays' presence but no entries; what it is refilled with after
// loading must still have the normals, colours and texture sets it had.
TEST_F(NiScreenElementsDataTest, EmptyDataLoadedBackStillFillsEveryArray) {
    struct Case {
        bool bNormals;
        bool bColors;
        std::uint16_t usSets;
        // Data can be empty because nothing was added yet or because its polygons were removed,
        // and both kinds are saved and loaded.
        bool bUsedFirst;
    };
    const Case akCases[] = {
        {true, true, 1, false},
        {true, true, 2, true},
        {false, true, 0, true},
        {true, false, 3, false},
    };
    for (const Case& kCase : akCases) {
        SCOPED_TRACE(testing::Message() << kCase.bNormals << kCase.bColors << kCase.usSets << kCase.bUsedFirst);
        NiPointer<NiScreenElementsData> spData =
            new NiScreenElementsData(kCase.bNormals, kCase.bColors, kCase.usSets, 2, 2, 8, 4, 4, 2);
        if (kCase.bUsedFirst) {
            ASSERT_EQ(spData->AddPolygon(4), 0);
            spData->RemoveAllPolygons();
        }
        NiPointer<NiScreenElementsData> spLoaded = test_support::RoundTrip(spData);
        ASSERT_NE(spLoaded, nullptr);
        ASSERT_EQ(spLoaded->AddPolygon(4), 0);
        // An array has to come back exactly when it was asked for: one that was left out must not
        // appear after loading either.
        EXPECT_EQ(spLoaded->GetNormals() != nullptr, kCase.bNormals);
        const NiRgba kColor(0.25f, 0.5f, 0.75f, 1.0f);
        const NiVec2 akUVs[] = {NiVec2(0, 0), NiVec2(0, 1), NiVec2(1, 1), NiVec2(1, 0)};
        // The fill succeeds even where the data has no colours or no texture set, and passes over
        // the missing part.
        ASSERT_TRUE(spLoaded->FillRectangle(0, 1, 2, 3, 4, kColor, akUVs));
        ASSERT_EQ(spLoaded->GetPolygonColors(0) != nullptr, kCase.bColors);
        if (kCase.bColors) {
            EXPECT_EQ(spLoaded->GetPolygonColors(0)[3], kColor);
        }
        for (std::uint16_t usSet = 0; usSet < kCase.usSets; ++usSet) {
            ASSERT_NE(spLoaded->GetPolygonUVs(0, usSet), nullptr) << usSet;
        }
        // FillRectangle puts the coordinates into the first set, so the later sets are checked for
        // presence alone.
        if (kCase.usSets) {
            EXPECT_EQ(spLoaded->GetPolygonUVs(0, 0)[2], NiVec2(1, 1));
        }
    }
}

TEST_F(NiScreenElementsDataTest, FilesWithPolygonsOutsideTheirDataAreRefused) {
    NiPointer<NiScreenElementsData> spData = MakeData(2, 2, 8, 8, 4, 4);
    ASSERT_EQ(spData->AddPolygon(4), 0);
    const std::string kBytes = test_support::SaveToBytes(spData);
    // The object ends with the records (8 bytes each), the handle slots (2 each), six u16
    // counts and capacities; a one-object file ends with 8 more bytes.
    const std::size_t uiCounts = kBytes.size() - 8 - 12;
    // The polygon count is the second of the six u16 values. Before them lie two slots of 2 bytes,
    // and before those two records of 8, as the data has room for two polygons.
    const std::size_t uiPolygonCount = uiCounts + 2;
    const std::size_t uiFirstRecord = uiCounts - 2 * 2 - 8 * 2;
    // These checks tie the computed offsets to known values, one polygon and four vertices, so a
    // change of the layout fails here and not in a misleading way below.
    ASSERT_EQ(U16At(kBytes, uiPolygonCount), 1);
    ASSERT_EQ(U16At(kBytes, uiFirstRecord), 4);

    struct Case {
        const char* pcWhat;
        std::size_t uiOffset;
        std::uint16_t usValue;
    };
    // The data has room for 2 polygons, holds 4 vertices and lists 2 triangles, and each value
    // goes beyond the limit it is tested against.
    const Case akCases[] = {
        {"more polygons than room", uiPolygonCount, 3},
        {"a polygon past the vertices", uiFirstRecord, 9},
        {"a polygon past the triangle list", uiFirstRecord + 4, 3},
    };
    for (const Case& kCase : akCases) {
        SCOPED_TRACE(kCase.pcWhat);
        // Each case damages a new copy of the intact bytes, so a refusal has one cause.
        std::string kDamaged = kBytes;
        PutU16(kDamaged, kCase.uiOffset, kCase.usValue);
        NiObjectStream kLoader;
        EXPECT_FALSE(kLoader.LoadFromBuffer(kDamaged.data(), static_cast<std::uint32_t>(kDamaged.size())));
    }
}

// Records past the polygon count are not checked on load; a handle naming one that lies
// past the vertices must reach nothing rather than write beyond them.
TEST_F(NiScreenElementsDataTest, AHandleToAnUnusedRecordPastTheVerticesReachesNothing) {
    NiPointer<NiScreenElementsData> spData = MakeData(2, 2, 8, 8, 4, 4);
    ASSERT_EQ(spData->AddPolygon(4), 0);
    ASSERT_EQ(spData->AddPolygon(4), 1);
    std::string kBytes = test_support::SaveToBytes(spData);
    // Two records of 8 bytes and two slots of 2 come before six u16 counts (the polygon
    // count second) and a one-object file's 8 last bytes.
    const std::size_t uiCounts = kBytes.size() - 8 - 12;
    const std::size_t uiSecondRecord = uiCounts - 2 * 2 - 8;
    // A record opens with its vertex count and then its vertex offset: the second quad has 4
    // vertices and starts at vertex 4.
    ASSERT_EQ(U16At(kBytes, uiSecondRecord), 4);
    ASSERT_EQ(U16At(kBytes, uiSecondRecord + 2), 4);
    // Lowering the count to 1 turns the second record into an unused one, which lets the file
    // load. Its offset of 100 then lies far past the 8 vertices, while slot 1 still names it.
    PutU16(kBytes, uiCounts + 2, 1);
    PutU16(kBytes, uiSecondRecord + 2, 100);

    NiPointer<NiScreenElementsData> spLoaded = test_support::Load<NiScreenElementsData>(kBytes);
    ASSERT_NE(spLoaded, nullptr);
    EXPECT_EQ(spLoaded->GetNumPolygons(), 1);
    EXPECT_NE(spLoaded->GetPolygon(0), nullptr);
    EXPECT_EQ(spLoaded->GetPolygon(1), nullptr);
    // The record cannot be reached, so no pointer is handed out and the two rectangle calls below
    // refuse before they write.
    EXPECT_EQ(spLoaded->GetPolygonVertices(1), nullptr);
    EXPECT_FALSE(spLoaded->SetRectangle(1, 0, 0, 1, 1));
    const NiVec2 akUVs[] = {NiVec2(0, 0), NiVec2(0, 1), NiVec2(1, 1), NiVec2(1, 0)};
    EXPECT_FALSE(spLoaded->FillRectangle(1, 0, 0, 1, 1, NiRgba(1, 1, 1, 1), akUVs));
}

// A file keeps its handle slots as they were saved, whichever polygons they named; once
// the data is emptied, each polygon added is reached by the handle it is given.
TEST_F(NiScreenElementsDataTest, HandlesGivenAfterEmptyingLoadedDataReachTheirPolygons) {
    NiPointer<NiScreenElementsData> spData = MakeData(2, 2, 8, 8, 4, 4);
    ASSERT_EQ(spData->AddPolygon(4), 0);
    ASSERT_EQ(spData->AddPolygon(3), 1);
    const std::string kBytes = test_support::SaveToBytes(spData);
    // The two handle slots come before six u16 counts and a one-object file's 8 last bytes.
    const std::size_t uiFirstSlot = kBytes.size() - 8 - 12 - 2 * 2;
    ASSERT_EQ(U16At(kBytes, uiFirstSlot), 0);
    ASSERT_EQ(U16At(kBytes, uiFirstSlot + 2), 1);

    struct Case {
        const char* pcWhat;
        std::uint16_t ausSlots[2];
    };
    // The first case swaps the two slots. The second leaves slot 0 free and lets slot 1 name
    // polygon 0, so the free slots are not simply the ones at the end.
    const Case akCases[] = {
        {"handles naming the polygons in reverse", {1, 0}},
        {"the first polygon under the second handle", {NiScreenElementsData::FREE_HANDLE, 0}},
    };
    for (const Case& kCase : akCases) {
        SCOPED_TRACE(kCase.pcWhat);
        std::string kSaved = kBytes;
        PutU16(kSaved, uiFirstSlot, kCase.ausSlots[0]);
        PutU16(kSaved, uiFirstSlot + 2, kCase.ausSlots[1]);
        NiPointer<NiScreenElementsData> spLoaded = test_support::Load<NiScreenElementsData>(kSaved);
        ASSERT_NE(spLoaded, nullptr);
        spLoaded->RemoveAllPolygons();
        // The handles are taken as returned, not assumed to be 0 and 1, since the contract is that
        // a returned handle reaches the polygon just added.
        const int iQuad = spLoaded->AddPolygon(4);
        const int iTriangle = spLoaded->AddPolygon(3);
        ASSERT_NE(spLoaded->GetPolygon(iQuad), nullptr);
        ASSERT_NE(spLoaded->GetPolygon(iTriangle), nullptr);
        // The polygons differ in vertex count, so two handles that were mixed up would be noticed.
        EXPECT_EQ(spLoaded->GetPolygon(iQuad)->m_usNumVertices, 4);
        EXPECT_EQ(spLoaded->GetPolygon(iTriangle)->m_usNumVertices, 3);
    }
}

TEST_F(NiScreenElementsDataTest, ScreenElementsCloneAsTheirOwnClassSharingTheData) {
    NiPointer<NiScreenElementsData> spData = MakeData(1, 1, 4, 4, 2, 2);
    NiPointer<NiScreenElements> spElements = new NiScreenElements(spData);
    NiPointer<NiObject> spClone = spElements->Duplicate();
    auto* pkClone = NiDynamicCast<NiScreenElements>(spClone.Get());
    ASSERT_NE(pkClone, nullptr);
    // The exact type is compared because a cast alone would also accept a class derived from it.
    EXPECT_TRUE(pkClone->HasExactType(NiScreenElements::ms_kTypeObject));
    // The clone points to the same data object and not to a copy, so a change made through one is
    // seen by the other.
    EXPECT_EQ(pkClone->GetModelData(), spData.Get());
}

}  // namespace
