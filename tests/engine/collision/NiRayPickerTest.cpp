#include "engine/collision/NiRayPicker.h"

#include "engine/core/geometry/NiTriShape.h"
#include "engine/core/geometry/NiTriStrips.h"
#include "engine/core/geometry/NiTriStripsData.h"
#include "engine/core/scene/NiLODNode.h"
#include "engine/core/scene/NiNode.h"
#include "engine/core/scene/NiSwitchNode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <vector>

namespace {

// Rays in these tests run along +z from the origin unless said otherwise.
const NiVec3 kOrigin(0, 0, 0);
const NiVec3 kAlongZ(0, 0, 1);

template <class T>
T* CopyOf(std::initializer_list<T> kValues) {
    T* pkArray = new T[kValues.size()];
    std::copy(kValues.begin(), kValues.end(), pkArray);
    return pkArray;
}

// One triangle in the plane z = fZ around the z axis, facing a ray that travels along +z
// (A (-1, -1), B (-1, 3), C (3, -1)). Optional per-vertex normals, colours and uvs.
NiTriShape* FacingTriangle(float fZ, NiVec3* pkNormal = nullptr, NiRgba* pkColor = nullptr,
                           NiVec2* pkTexture = nullptr) {
    NiVec3* pkVertex = CopyOf({NiVec3(-1, -1, fZ), NiVec3(-1, 3, fZ), NiVec3(3, -1, fZ)});
    return new NiTriShape(3, pkVertex, pkNormal, pkColor, pkTexture, pkTexture ? 1 : 0, 0, 1,
                          CopyOf<std::uint16_t>({0, 1, 2}));
}

// The same triangle wound the other way: seen from behind by a ray along +z.
NiTriShape* TurnedAwayTriangle(float fZ) {
    NiVec3* pkVertex = CopyOf({NiVec3(-1, -1, fZ), NiVec3(3, -1, fZ), NiVec3(-1, 3, fZ)});
    return new NiTriShape(3, pkVertex, nullptr, nullptr, nullptr, 0, 0, 1, CopyOf<std::uint16_t>({0, 1, 2}));
}

NiPointer<NiNode> RootOf(std::initializer_list<NiAVObject*> kChildren) {
    NiPointer<NiNode> spRoot = new NiNode();
    for (NiAVObject* pkChild : kChildren) spRoot->AddChild(pkChild);
    spRoot->RefreshWorld(0.0f, false);
    return spRoot;
}

// The records of the results in slot order, empty slots left out.
std::vector<NiRayPickHit*> Records(const NiRayPicker& kPicker) {
    std::vector<NiRayPickHit*> kRecords;
    for (std::uint32_t i = 0; i < kPicker.m_kResults.GetSize(); ++i) {
        if (NiRayPickHit* pkHit = kPicker.m_kResults.GetAt(i)) kRecords.push_back(pkHit);
    }
    return kRecords;
}

std::vector<float> Distances(const NiRayPicker& kPicker) {
    std::vector<float> kDistances;
    for (NiRayPickHit* pkHit : Records(kPicker)) kDistances.push_back(pkHit->m_fDistance);
    return kDistances;
}

void ExpectNear(const NiVec3& kActual, const NiVec3& kExpected) {
    EXPECT_NEAR(kActual.x, kExpected.x, 1e-5f);
    EXPECT_NEAR(kActual.y, kExpected.y, 1e-5f);
    EXPECT_NEAR(kActual.z, kExpected.z, 1e-5f);
}

TEST(NiRayPickerTest, ANewPickerHasTheDocumentedDefaults) {
    NiRayPicker kPicker;
    EXPECT_EQ(kPicker.m_ePickMode, NiRayPicker::ALL_HITS);
    EXPECT_EQ(kPicker.m_eSortMode, NiRayPicker::SORTED);
    EXPECT_EQ(kPicker.m_eTestMode, NiRayPicker::TRIANGLE_TEST);
    EXPECT_EQ(kPicker.m_uiSpace, NiRayPicker::WORLD_SPACE);
    EXPECT_TRUE(kPicker.m_bFrontOnly);
    EXPECT_FALSE(kPicker.m_bSkipAppCulled);
    EXPECT_EQ(kPicker.m_spRoot, nullptr);
    EXPECT_EQ(kPicker.m_kResults.GetCapacity(), 0u);
    EXPECT_EQ(kPicker.m_kResults.GetGrowStep(), 1u);
    EXPECT_FALSE(kPicker.m_bWantTexture || kPicker.m_bWantNormal || kPicker.m_bInterpolateNormals ||
                 kPicker.m_bWantColor);
    EXPECT_EQ(static_cast<std::uint32_t>(NiRayPicker::MODEL_SPACE), 0u);
    EXPECT_EQ(static_cast<std::uint32_t>(NiRayPicker::FIRST_HIT), 1u);
    EXPECT_EQ(static_cast<std::uint32_t>(NiRayPicker::UNSORTED), 1u);
    EXPECT_EQ(static_cast<std::uint32_t>(NiRayPicker::BOUND_TEST), 0u);
}

TEST(NiRayPickerTest, TheBoundTestPassesFromInsideAndRejectsSpheresBehindOrBeside) {
    struct Case {
        NiVec3 kOrigin;
        NiVec3 kDirection;
        bool bMeets;
    };
    const NiVec3 kCenter(0, 0, 10);
    const Case akCases[] = {
        {NiVec3(0, 0, 9), NiVec3(0, 0, -1), true},   // inside, pointing away
        {NiVec3(0, 0, 12), NiVec3(0, 0, -1), true},  // on the surface
        {NiVec3(0, 0, 12), NiVec3(0, 0, 1), true},   // on the surface, pointing away
        {NiVec3(0, 0, 0), NiVec3(0, 0, 1), true},
        {NiVec3(0, 0, 0), NiVec3(0, 0, -1), false},  // sphere behind the origin
        {NiVec3(0, 2, 0), NiVec3(0, 0, 1), true},    // grazing the side
        {NiVec3(0, 2.01f, 0), NiVec3(0, 0, 1), false},
        {NiVec3(5, 0, 10), NiVec3(0, 1, 0), false},  // crossing the axis beside it
        {NiVec3(0, 0, 0), NiVec3(0, 0, 100), true},  // long directions are not a problem
        {NiVec3(0, 2.01f, 0), NiVec3(0, 0, 100), false},  // nor do they widen the sphere
    };
    for (const Case& kCase : akCases) {
        EXPECT_EQ(NiRayPicker::RayMeetsSphere(kCase.kOrigin, kCase.kDirection, kCenter, 2.0f), kCase.bMeets)
            << kCase.kOrigin.x << "," << kCase.kOrigin.y << "," << kCase.kOrigin.z;
    }
}

TEST(NiRayPickerTest, TheTriangleTestGivesTheRayParameterAndTheWeightsOfBAndC) {
    const NiVec3 kA(0, 0, 4);
    const NiVec3 kB(0, 4, 4);
    const NiVec3 kC(4, 0, 4);
    float fT = 0;
    float fU = 0;
    float fV = 0;
    // Direction of length 2: t counts in its multiples.
    ASSERT_TRUE(NiRayPicker::RayMeetsTriangle(NiVec3(1, 2, 0), NiVec3(0, 0, 2), kA, kB, kC, true, fT, fU, fV));
    EXPECT_FLOAT_EQ(fT, 2.0f);
    EXPECT_FLOAT_EQ(fU, 0.5f);   // weight of B: y / 4
    EXPECT_FLOAT_EQ(fV, 0.25f);  // weight of C: x / 4

    // Seen from behind: a hit only when back faces count, with the same values.
    ASSERT_FALSE(NiRayPicker::RayMeetsTriangle(NiVec3(1, 2, 0), NiVec3(0, 0, 2), kA, kC, kB, true, fT, fU, fV));
    ASSERT_TRUE(NiRayPicker::RayMeetsTriangle(NiVec3(1, 2, 0), NiVec3(0, 0, 2), kA, kC, kB, false, fT, fU, fV));
    EXPECT_FLOAT_EQ(fT, 2.0f);
    EXPECT_FLOAT_EQ(fU, 0.25f);
    EXPECT_FLOAT_EQ(fV, 0.5f);

    struct Miss {
        NiVec3 kOrigin;
        NiVec3 kDirection;
        bool bFrontOnly;
    };
    const Miss akMisses[] = {
        {NiVec3(3, 3, 0), NiVec3(0, 0, 1), false},    // beyond the hypotenuse
        {NiVec3(-1, 1, 0), NiVec3(0, 0, 1), false},   // beside edge AB
        {NiVec3(1, 1, 8), NiVec3(0, 0, 1), false},    // triangle behind the origin
        {NiVec3(1, 1, 4), NiVec3(1, 0, 0), false},    // edge-on: det 0
        {NiVec3(1, 1, 0), NiVec3(1, 0, 1e-7f), false},  // nearly edge-on: |det| < 1e-5
    };
    for (const Miss& kMiss : akMisses) {
        EXPECT_FALSE(NiRayPicker::RayMeetsTriangle(kMiss.kOrigin, kMiss.kDirection, kA, kB, kC, kMiss.bFrontOnly,
                                                   fT, fU, fV))
            << kMiss.kOrigin.x << "," << kMiss.kOrigin.y << "," << kMiss.kOrigin.z;
    }
    // Reaching the back face from the far side works only with back faces on.
    EXPECT_FALSE(NiRayPicker::RayMeetsTriangle(NiVec3(1, 1, 8), NiVec3(0, 0, -1), kA, kB, kC, true, fT, fU, fV));
    EXPECT_TRUE(NiRayPicker::RayMeetsTriangle(NiVec3(1, 1, 8), NiVec3(0, 0, -1), kA, kB, kC, false, fT, fU, fV));
    EXPECT_FLOAT_EQ(fT, 4.0f);

    // A back face is bounded by the same edges and lies ahead as a front face does.
    const Miss akBackMisses[] = {
        {NiVec3(3, 3, 0), NiVec3(0, 0, 1), false},   // beyond the hypotenuse
        {NiVec3(-1, 1, 0), NiVec3(0, 0, 1), false},  // beside edge AB
        {NiVec3(1, -1, 0), NiVec3(0, 0, 1), false},  // beside edge AC
        {NiVec3(1, 1, 8), NiVec3(0, 0, 1), false},   // triangle behind the origin
    };
    for (const Miss& kMiss : akBackMisses) {
        EXPECT_FALSE(NiRayPicker::RayMeetsTriangle(kMiss.kOrigin, kMiss.kDirection, kA, kC, kB, kMiss.bFrontOnly,
                                                   fT, fU, fV))
            << kMiss.kOrigin.x << "," << kMiss.kOrigin.y << "," << kMiss.kOrigin.z;
    }

    // A ray starting on the triangle meets it at t = 0, from either side.
    ASSERT_TRUE(NiRayPicker::RayMeetsTriangle(NiVec3(1, 2, 4), NiVec3(0, 0, 1), kA, kB, kC, true, fT, fU, fV));
    EXPECT_EQ(fT, 0.0f);
    ASSERT_TRUE(NiRayPicker::RayMeetsTriangle(NiVec3(1, 2, 4), NiVec3(0, 0, 1), kA, kC, kB, false, fT, fU, fV));
    EXPECT_EQ(fT, 0.0f);
    EXPECT_FLOAT_EQ(fU, 0.25f);
    EXPECT_FLOAT_EQ(fV, 0.5f);
}

TEST(NiRayPickerTest, AllHitsComeOutNearestFirstBySlotExchangesThatAreNotStable) {
    NiRayPicker kPicker;
    kPicker.m_spRoot = RootOf({FacingTriangle(5), FacingTriangle(2), FacingTriangle(7)});
    ASSERT_TRUE(kPicker.PickObjects(kOrigin, kAlongZ, false));
    EXPECT_EQ(Distances(kPicker), (std::vector<float>{2, 5, 7}));
    ExpectNear(kPicker.m_kResults.GetAt(0)->m_kPoint, NiVec3(0, 0, 2));

    NiTriShape* pkFirst = FacingTriangle(2);
    NiTriShape* pkSecond = FacingTriangle(2);
    NiTriShape* pkNearest = FacingTriangle(1);
    kPicker.m_spRoot = RootOf({pkFirst, pkSecond, pkNearest});
    ASSERT_TRUE(kPicker.PickObjects(kOrigin, kAlongZ, false));
    const std::vector<NiRayPickHit*> kRecords = Records(kPicker);
    ASSERT_EQ(kRecords.size(), 3u);
    EXPECT_EQ(kRecords[0]->m_spObject, pkNearest);
    EXPECT_EQ(kRecords[1]->m_spObject, pkSecond);
    EXPECT_EQ(kRecords[2]->m_spObject, pkFirst);

    // Two equally near hits with nothing nearer stay in the order found.
    NiTriShape* pkEarlier = FacingTriangle(2);
    NiTriShape* pkLater = FacingTriangle(2);
    kPicker.m_spRoot = RootOf({pkEarlier, pkLater});
    ASSERT_TRUE(kPicker.PickObjects(kOrigin, kAlongZ, false));
    const std::vector<NiRayPickHit*> kEqual = Records(kPicker);
    ASSERT_EQ(kEqual.size(), 2u);
    EXPECT_EQ(kEqual[0]->m_spObject, pkEarlier);
    EXPECT_EQ(kEqual[1]->m_spObject, pkLater);
}

TEST(NiRayPickerTest, NearestOnlyKeepsTheEarlierOfEquallyNearHitsInSlotZero) {
    NiRayPicker kPicker;
    kPicker.m_ePickMode = NiRayPicker::FIRST_HIT;
    NiTriShape* pkFirst = FacingTriangle(2);
    kPicker.m_spRoot = RootOf({FacingTriangle(5), pkFirst, FacingTriangle(2), FacingTriangle(7)});
    ASSERT_TRUE(kPicker.PickObjects(kOrigin, kAlongZ, false));
    const std::vector<NiRayPickHit*> kRecords = Records(kPicker);
    ASSERT_EQ(kRecords.size(), 1u);
    EXPECT_EQ(kPicker.m_kResults.GetAt(0), kRecords[0]);
    EXPECT_EQ(kRecords[0]->m_spObject, pkFirst);
}

TEST(NiRayPickerTest, FirstHitUnsortedStopsTheWalkAtTheFirstRecordedHit) {
    NiRayPicker kPicker;
    kPicker.m_ePickMode = NiRayPicker::FIRST_HIT;
    kPicker.m_eSortMode = NiRayPicker::UNSORTED;
    // Two triangles in one shape and another shape: only the first triangle is recorded,
    // though it is the farthest.
    NiVec3* pkVertex = CopyOf({NiVec3(-1, -1, 9), NiVec3(-1, 3, 9), NiVec3(3, -1, 9), NiVec3(-1, -1, 4),
                               NiVec3(-1, 3, 4), NiVec3(3, -1, 4)});
    NiPointer<NiTriShape> spShape =
        new NiTriShape(6, pkVertex, nullptr, nullptr, nullptr, 0, 0, 2, CopyOf<std::uint16_t>({0, 1, 2, 3, 4, 5}));
    kPicker.m_spRoot = RootOf({spShape, FacingTriangle(1)});
    ASSERT_TRUE(kPicker.PickObjects(kOrigin, kAlongZ, false));
    EXPECT_EQ(Distances(kPicker), (std::vector<float>{9}));
    EXPECT_EQ(kPicker.m_kResults.GetAt(0)->m_spObject, spShape);
}

TEST(NiRayPickerTest, BackFacingTrianglesAreHitOnlyWithFrontFacesOnlyOff) {
    NiRayPicker kPicker;
    kPicker.m_spRoot = RootOf({TurnedAwayTriangle(3)});
    EXPECT_FALSE(kPicker.PickObjects(kOrigin, kAlongZ, false));
    EXPECT_EQ(kPicker.m_kResults.GetNonEmptyCount(), 0u);

    kPicker.m_bFrontOnly = false;
    ASSERT_TRUE(kPicker.PickObjects(kOrigin, kAlongZ, false));
    EXPECT_EQ(Distances(kPicker), (std::vector<float>{3}));
}

TEST(NiRayPickerTest, AppCulledSubtreesAreSkippedOnlyWithTheOptionOn) {
    NiRayPicker kPicker;
    NiNode* pkCulled = new NiNode();
    pkCulled->AddChild(FacingTriangle(2));
    pkCulled->SetAppCulled(true);
    kPicker.m_spRoot = RootOf({pkCulled, FacingTriangle(4)});

    ASSERT_TRUE(kPicker.PickObjects(kOrigin, kAlongZ, false));
    EXPECT_EQ(Distances(kPicker), (std::vector<float>{2, 4}));

    kPicker.m_bSkipAppCulled = true;
    ASSERT_TRUE(kPicker.PickObjects(kOrigin, kAlongZ, false));
    EXPECT_EQ(Distances(kPicker), (std::vector<float>{4}));

    kPicker.m_spRoot->SetAppCulled(true);
    EXPECT_FALSE(kPicker.PickObjects(kOrigin, kAlongZ, false));
    EXPECT_EQ(kPicker.m_kResults.GetNonEmptyCount(), 0u);
}

// A switch of either kind over triangles at z = 2 and z = 3, showing the second.
template <class T>
NiPointer<T> SwitchOfTwo() {
    NiPointer<T> spSwitch = new T();
    spSwitch->AddChild(FacingTriangle(2));
    spSwitch->AddChild(FacingTriangle(3));
    spSwitch->SetIndex(1);
    return spSwitch;
}

TEST(NiRayPickerTest, ASwitchOfEitherKindPicksOnlyItsActiveChild) {
    NiRayPicker kPicker;
    kPicker.m_spRoot = RootOf({SwitchOfTwo<NiSwitchNode>(), SwitchOfTwo<NiLODNode>()});
    ASSERT_TRUE(kPicker.PickObjects(kOrigin, kAlongZ, false));
    EXPECT_EQ(Distances(kPicker), (std::vector<float>{3, 3}));
}

TEST(NiRayPickerTest, ASwitchWithoutAnActiveChildYieldsNothing) {
    NiRayPicker kPicker;
    NiPointer<NiSwitchNode> spSwitch = SwitchOfTwo<NiSwitchNode>();
    kPicker.m_spRoot = RootOf({spSwitch});
    ASSERT_TRUE(kPicker.PickObjects(kOrigin, kAlongZ, false));

    // The bounds still hold the old active child: only the switch can refuse.
    spSwitch->SetIndex(-1);
    EXPECT_FALSE(kPicker.PickObjects(kOrigin, kAlongZ, false));

    spSwitch->SetIndex(1);
    spSwitch->ReplaceChildAt(1, nullptr);  // index 1 is now one past the single child
    ASSERT_EQ(spSwitch->GetIndex(), 1);
    EXPECT_FALSE(kPicker.PickObjects(kOrigin, kAlongZ, false));
    EXPECT_EQ(kPicker.m_kResults.GetNonEmptyCount(), 0u);
}

TEST(NiRayPickerTest, AppendKeepsEarlierResultsAndFillsEmptySlotsFirst) {
    NiRayPicker kPicker;
    kPicker.m_ePickMode = NiRayPicker::FIRST_HIT;
    kPicker.m_spRoot = RootOf({FacingTriangle(5), FacingTriangle(2), FacingTriangle(7)});
    ASSERT_TRUE(kPicker.PickObjects(kOrigin, kAlongZ, false));
    // The reduction empties slots 1 and 2; taking the last one trims the size once.
    ASSERT_EQ(kPicker.m_kResults.GetSize(), 2u);
    ASSERT_EQ(kPicker.m_kResults.GetAt(1), nullptr);

    kPicker.m_ePickMode = NiRayPicker::ALL_HITS;
    kPicker.m_eSortMode = NiRayPicker::UNSORTED;
    kPicker.m_spRoot = RootOf({FacingTriangle(8), FacingTriangle(9)});
    ASSERT_TRUE(kPicker.PickObjects(kOrigin, kAlongZ, true));
    ASSERT_EQ(kPicker.m_kResults.GetSize(), 3u);
    EXPECT_EQ(kPicker.m_kResults.GetAt(0)->m_fDistance, 2.0f);
    EXPECT_EQ(kPicker.m_kResults.GetAt(1)->m_fDistance, 8.0f);
    EXPECT_EQ(kPicker.m_kResults.GetAt(2)->m_fDistance, 9.0f);

    // A miss with append leaves the results as they were.
    EXPECT_FALSE(kPicker.PickObjects(NiVec3(50, 0, 0), kAlongZ, true));
    EXPECT_EQ(kPicker.m_kResults.GetNonEmptyCount(), 3u);
}

// Records kept from an earlier pick do not stop a first-hit unsorted walk: the pick
// reports its own miss and records its own hit.
TEST(NiRayPickerTest, AnAppendingFirstHitPickAnswersForItsOwnRay) {
    NiRayPicker kPicker;
    kPicker.m_ePickMode = NiRayPicker::FIRST_HIT;
    kPicker.m_eSortMode = NiRayPicker::UNSORTED;
    kPicker.m_spRoot = RootOf({FacingTriangle(5)});
    ASSERT_TRUE(kPicker.PickObjects(kOrigin, kAlongZ, false));

    // Through the root's bound but beside the triangle.
    EXPECT_FALSE(kPicker.PickObjects(NiVec3(2, 2, 0), kAlongZ, true));
    EXPECT_EQ(Distances(kPicker), (std::vector<float>{5}));

    kPicker.m_spRoot = RootOf({FacingTriangle(7)});
    EXPECT_TRUE(kPicker.PickObjects(kOrigin, kAlongZ, true));
    EXPECT_EQ(Distances(kPicker), (std::vector<float>{5, 7}));
}

// A ray may start where the last pick hit: the new pick clears the records the ray is
// read from.
TEST(NiRayPickerTest, APickFromTheLastHitPointReadsTheRayBeforeClearingTheRecords) {
    NiRayPicker kPicker;
    kPicker.m_bWantNormal = true;
    kPicker.m_bInterpolateNormals = true;
    NiVec3* pkNormal = CopyOf({NiVec3(0, 0, 1), NiVec3(0, 0, 1), NiVec3(0, 0, 1)});
    kPicker.m_spRoot = RootOf({FacingTriangle(2, pkNormal)});
    ASSERT_TRUE(kPicker.PickObjects(kOrigin, kAlongZ, false));
    const NiRayPickHit* pkHit = kPicker.m_kResults.GetAt(0);
    ASSERT_NE(pkHit, nullptr);
    ExpectNear(pkHit->m_kNormal, kAlongZ);

    kPicker.m_spRoot = RootOf({FacingTriangle(5)});
    ASSERT_TRUE(kPicker.PickObjects(pkHit->m_kPoint, pkHit->m_kNormal, false));
    EXPECT_EQ(Distances(kPicker), (std::vector<float>{3}));
    ExpectNear(kPicker.m_kResults.GetAt(0)->m_kPoint, NiVec3(0, 0, 5));
}

TEST(NiRayPickerTest, ClearingEmptiesEverySlotAndLeavesTheSizeOneBelowItsOldValue) {
    NiRayPicker kPicker;
    kPicker.m_spRoot = RootOf({FacingTriangle(5), FacingTriangle(2), FacingTriangle(7)});
    ASSERT_TRUE(kPicker.PickObjects(kOrigin, kAlongZ, false));
    ASSERT_EQ(kPicker.m_kResults.GetSize(), 3u);

    kPicker.ClearResults();
    EXPECT_EQ(kPicker.m_kResults.GetSize(), 2u);
    EXPECT_EQ(kPicker.m_kResults.GetNonEmptyCount(), 0u);
    EXPECT_EQ(kPicker.m_kResults.GetAt(0), nullptr);
    EXPECT_EQ(kPicker.m_kResults.GetAt(1), nullptr);

    kPicker.m_spRoot = RootOf({FacingTriangle(4)});
    ASSERT_TRUE(kPicker.PickObjects(kOrigin, kAlongZ, true));
    ASSERT_NE(kPicker.m_kResults.GetAt(0), nullptr);
    EXPECT_EQ(kPicker.m_kResults.GetAt(0)->m_fDistance, 4.0f);
}

TEST(NiRayPickerTest, BoundModeFirstHitMakesTheNodeRootTheSingleResult) {
    NiRayPicker kPicker;
    kPicker.m_eTestMode = NiRayPicker::BOUND_TEST;
    kPicker.m_ePickMode = NiRayPicker::FIRST_HIT;
    NiTriShape* pkFar = FacingTriangle(5);
    kPicker.m_spRoot = RootOf({pkFar, FacingTriangle(2)});
    ASSERT_TRUE(kPicker.PickObjects(kOrigin, kAlongZ, false));
    const std::vector<NiRayPickHit*> kRecords = Records(kPicker);
    ASSERT_EQ(kRecords.size(), 1u);
    EXPECT_EQ(kRecords[0]->m_spObject, kPicker.m_spRoot);
    EXPECT_EQ(kRecords[0]->m_fDistance, 0.0f);

    // All hits in bound mode: every geometry whose bound is met, in the order found.
    kPicker.m_ePickMode = NiRayPicker::ALL_HITS;
    ASSERT_TRUE(kPicker.PickObjects(kOrigin, kAlongZ, false));
    EXPECT_EQ(Records(kPicker).size(), 2u);
    EXPECT_EQ(kPicker.m_kResults.GetAt(0)->m_spObject, pkFar);
}

TEST(NiRayPickerTest, ANullRootOrAMissedRootBoundGivesNothing) {
    NiRayPicker kPicker;
    EXPECT_FALSE(kPicker.PickObjects(kOrigin, kAlongZ, false));
    kPicker.m_spRoot = RootOf({FacingTriangle(5)});
    EXPECT_FALSE(kPicker.PickObjects(kOrigin, NiVec3(0, 0, -1), false));
    EXPECT_EQ(kPicker.m_kResults.GetNonEmptyCount(), 0u);
}

// A shape rotated a quarter turn about z, scaled and moved, whose triangle lies at model
// z = fModelZ; the ray along +z from (0, 0, 0) meets it at world z = 10 + fScale * fModelZ.
NiTriShape* PlacedTriangle(float fScale, float fModelZ) {
    NiTriShape* pkShape = FacingTriangle(fModelZ);
    NiMat33 kRotate;
    kRotate.MakeZRotation(1.5707963f);
    pkShape->SetRotate(kRotate);
    pkShape->SetScale(fScale);
    pkShape->SetTranslate(NiVec3(0, 0, 10));
    return pkShape;
}

TEST(NiRayPickerTest, WorldScaleIsUndoneExactly) {
    NiRayPicker kScaled;
    kScaled.m_spRoot = RootOf({PlacedTriangle(2.0f, 3.0f)});
    NiRayPicker kPlain;
    kPlain.m_spRoot = RootOf({PlacedTriangle(1.0f, 6.0f)});
    // A direction of length 2: t is half the distance in both.
    const NiVec3 kDirection(0, 0, 2);
    ASSERT_TRUE(kScaled.PickObjects(kOrigin, kDirection, false));
    ASSERT_TRUE(kPlain.PickObjects(kOrigin, kDirection, false));
    const NiRayPickHit* pkScaled = kScaled.m_kResults.GetAt(0);
    const NiRayPickHit* pkPlain = kPlain.m_kResults.GetAt(0);
    EXPECT_FLOAT_EQ(pkScaled->m_fDistance, 8.0f);
    EXPECT_FLOAT_EQ(pkPlain->m_fDistance, 8.0f);
    ExpectNear(pkScaled->m_kPoint, NiVec3(0, 0, 16));
    ExpectNear(pkPlain->m_kPoint, NiVec3(0, 0, 16));

    // Model space: the point on the scaled shape's own triangle.
    kScaled.m_uiSpace = NiRayPicker::MODEL_SPACE;
    ASSERT_TRUE(kScaled.PickObjects(kOrigin, kDirection, false));
    ExpectNear(kScaled.m_kResults.GetAt(0)->m_kPoint, NiVec3(0, 0, 3));
}

// A triangle at z = 2 with A (0, 0), B (0, 4), C (4, 0); the ray through (1, 2) weighs
// A 1/4, B 1/2 and C 1/4.
struct WeightedTriangle {
    NiPointer<NiTriShape> m_spShape;

    explicit WeightedTriangle(bool bAttributes) {
        NiVec3* pkVertex = CopyOf({NiVec3(0, 0, 2), NiVec3(0, 4, 2), NiVec3(4, 0, 2)});
        NiVec3* pkNormal = nullptr;
        NiRgba* pkColor = nullptr;
        NiVec2* pkTexture = nullptr;
        if (bAttributes) {
            pkNormal = CopyOf({NiVec3(0, 0, -1), NiVec3(0, 0, -1), NiVec3(1, 0, 0)});
            pkColor = CopyOf({NiRgba(1, 0, 0, 1), NiRgba(0, 1, 0, 1), NiRgba(0, 0, 1, 0)});
            pkTexture = CopyOf({NiVec2(0, 0), NiVec2(1, 0), NiVec2(0, 1)});
        }
        m_spShape = new NiTriShape(3, pkVertex, pkNormal, pkColor, pkTexture, pkTexture ? 1 : 0, 0, 1,
                                   CopyOf<std::uint16_t>({0, 1, 2}));
    }
};

TEST(NiRayPickerTest, TextureCoordinateNormalAndColourUseTheWeightsOfTheHit) {
    WeightedTriangle kTriangle(true);
    NiRayPicker kPicker;
    kPicker.m_bWantTexture = true;
    kPicker.m_bWantNormal = true;
    kPicker.m_bInterpolateNormals = true;
    kPicker.m_bWantColor = true;
    kPicker.m_spRoot = RootOf({kTriangle.m_spShape});
    ASSERT_TRUE(kPicker.PickObjects(NiVec3(1, 2, 0), kAlongZ, false));
    const NiRayPickHit* pkHit = kPicker.m_kResults.GetAt(0);
    EXPECT_EQ(pkHit->m_usTriangle, 0u);
    EXPECT_EQ(pkHit->m_ausVertex[0], 0u);
    EXPECT_EQ(pkHit->m_ausVertex[1], 1u);
    EXPECT_EQ(pkHit->m_ausVertex[2], 2u);
    EXPECT_FLOAT_EQ(pkHit->m_kTexture.x, 0.5f);
    EXPECT_FLOAT_EQ(pkHit->m_kTexture.y, 0.25f);
    EXPECT_FLOAT_EQ(pkHit->m_kColor.r, 0.25f);
    EXPECT_FLOAT_EQ(pkHit->m_kColor.g, 0.5f);
    EXPECT_FLOAT_EQ(pkHit->m_kColor.b, 0.25f);
    EXPECT_FLOAT_EQ(pkHit->m_kColor.a, 0.75f);
    // (0.25, 0, -0.75) made unit length.
    const float fLength = std::sqrt(0.25f * 0.25f + 0.75f * 0.75f);
    ExpectNear(pkHit->m_kNormal, NiVec3(0.25f / fLength, 0, -0.75f / fLength));

    // Without interpolation: the face normal (B - A) x (C - A), made unit length.
    kPicker.m_bInterpolateNormals = false;
    ASSERT_TRUE(kPicker.PickObjects(NiVec3(1, 2, 0), kAlongZ, false));
    ExpectNear(kPicker.m_kResults.GetAt(0)->m_kNormal, NiVec3(0, 0, -1));
}

TEST(NiRayPickerTest, UnwantedOrMissingAttributesGiveTheDefaults) {
    struct Case {
        bool bAttributes;
        bool bWanted;
    };
    for (const Case& kCase : {Case{true, false}, Case{false, true}}) {
        WeightedTriangle kTriangle(kCase.bAttributes);
        NiRayPicker kPicker;
        kPicker.m_bWantTexture = kCase.bWanted;
        kPicker.m_bWantColor = kCase.bWanted;
        kPicker.m_spRoot = RootOf({kTriangle.m_spShape});
        ASSERT_TRUE(kPicker.PickObjects(NiVec3(1, 2, 0), kAlongZ, false));
        const NiRayPickHit* pkHit = kPicker.m_kResults.GetAt(0);
        EXPECT_EQ(pkHit->m_kTexture, NiVec2(0, 0));
        EXPECT_EQ(pkHit->m_kNormal, NiVec3(0, 0, 0));
        EXPECT_FLOAT_EQ(pkHit->m_kColor.r, 1.0f);
        EXPECT_FLOAT_EQ(pkHit->m_kColor.g, 1.0f);
        EXPECT_FLOAT_EQ(pkHit->m_kColor.b, 1.0f);
        EXPECT_FLOAT_EQ(pkHit->m_kColor.a, 1.0f);
    }
}

TEST(NiRayPickerTest, WorldNormalsAreRotatedButNotScaled) {
    NiRayPicker kPicker;
    kPicker.m_bWantNormal = true;
    // The model normal (B - A) x (C - A) is -z; a quarter turn about x takes it to +y.
    NiTriShape* pkShape = FacingTriangle(0);
    NiMat33 kRotate;
    kRotate.MakeXRotation(1.5707963f);
    pkShape->SetRotate(kRotate);
    pkShape->SetScale(3.0f);
    pkShape->SetTranslate(NiVec3(0, 0, 5));
    kPicker.m_spRoot = RootOf({pkShape});
    kPicker.m_bFrontOnly = false;
    // The rotated triangle stands in the plane y = 0: a ray along y meets it.
    ASSERT_TRUE(kPicker.PickObjects(NiVec3(0, -5, 5), NiVec3(0, 1, 0), false));
    const NiVec3 kExpected = kRotate.MulVec(NiVec3(0, 0, -1));
    ExpectNear(kPicker.m_kResults.GetAt(0)->m_kNormal, kExpected);
    EXPECT_NEAR(kPicker.m_kResults.GetAt(0)->m_kNormal.Length(), 1.0f, 1e-5f);

    kPicker.m_uiSpace = NiRayPicker::MODEL_SPACE;
    ASSERT_TRUE(kPicker.PickObjects(NiVec3(0, -5, 5), NiVec3(0, 1, 0), false));
    ExpectNear(kPicker.m_kResults.GetAt(0)->m_kNormal, NiVec3(0, 0, -1));
}

TEST(NiRayPickerTest, TriangleStripsArePickedThroughTheirTriangleIndices) {
    // One strip of two triangles: (0, 1, 2) at z = 3 and the next, wound the other way
    // by the strip, sharing the edge 1-2.
    NiVec3* pkVertex = CopyOf({NiVec3(-1, -1, 3), NiVec3(-1, 3, 3), NiVec3(3, -1, 3), NiVec3(3, 3, 3)});
    NiPointer<NiTriStripsData> spData = new NiTriStripsData(
        4, pkVertex, nullptr, nullptr, nullptr, 0, 0, 2, 1, CopyOf<std::uint16_t>({4}),
        CopyOf<std::uint16_t>({0, 1, 2, 3}));
    NiRayPicker kPicker;
    kPicker.m_spRoot = RootOf({new NiTriStrips(spData)});
    ASSERT_TRUE(kPicker.PickObjects(NiVec3(2, 2, 0), kAlongZ, false));
    const NiRayPickHit* pkHit = kPicker.m_kResults.GetAt(0);
    EXPECT_EQ(pkHit->m_usTriangle, 1u);
    EXPECT_FLOAT_EQ(pkHit->m_fDistance, 3.0f);
    std::uint16_t ausExpected[3];
    spData->GetTriangleIndices(1, ausExpected[0], ausExpected[1], ausExpected[2]);
    EXPECT_EQ(pkHit->m_ausVertex[0], ausExpected[0]);
    EXPECT_EQ(pkHit->m_ausVertex[1], ausExpected[1]);
    EXPECT_EQ(pkHit->m_ausVertex[2], ausExpected[2]);
}

TEST(NiRayPickerTest, AGeometryOfWorldScaleZeroIsSkipped) {
    NiTriShape* pkFlat = FacingTriangle(2);
    pkFlat->SetScale(0.0f);
    pkFlat->SetTranslate(NiVec3(0, 0, 5));
    NiRayPicker kPicker;
    kPicker.m_bFrontOnly = false;
    kPicker.m_spRoot = RootOf({pkFlat, FacingTriangle(7)});
    // The ray runs through the collapsed shape's bound centre.
    ASSERT_TRUE(kPicker.PickObjects(kOrigin, kAlongZ, false));
    EXPECT_EQ(Distances(kPicker), (std::vector<float>{7}));
}

TEST(NiRayPickerTest, ATriangleNamingAVertexPastTheDataIsSkipped) {
    // Vertex 3 is one past the three vertices, in each corner in turn.
    const std::vector<std::uint16_t> akIndices[] = {
        {0, 1, 3, 0, 1, 2},
        {3, 1, 2, 0, 1, 2},
        {0, 3, 2, 0, 1, 2},
    };
    for (const std::vector<std::uint16_t>& kIndices : akIndices) {
        NiVec3* pkVertex = CopyOf({NiVec3(-1, -1, 4), NiVec3(-1, 3, 4), NiVec3(3, -1, 4)});
        std::uint16_t* pusIndex = new std::uint16_t[kIndices.size()];
        std::copy(kIndices.begin(), kIndices.end(), pusIndex);
        NiPointer<NiTriShape> spShape = new NiTriShape(3, pkVertex, nullptr, nullptr, nullptr, 0, 0, 2, pusIndex);
        NiRayPicker kPicker;
        kPicker.m_spRoot = RootOf({spShape});
        ASSERT_TRUE(kPicker.PickObjects(kOrigin, kAlongZ, false));
        const std::vector<NiRayPickHit*> kRecords = Records(kPicker);
        ASSERT_EQ(kRecords.size(), 1u) << kIndices[0] << kIndices[1] << kIndices[2];
        EXPECT_EQ(kRecords[0]->m_usTriangle, 1u);
    }
}

TEST(NiRayPickerTest, RecordsKeepTheirObjectsAliveUntilTheNextPick) {
    NiRayPicker kPicker;
    NiTriShape* pkShape = FacingTriangle(2);
    kPicker.m_spRoot = RootOf({pkShape});
    ASSERT_TRUE(kPicker.PickObjects(kOrigin, kAlongZ, false));
    kPicker.m_spRoot = nullptr;
    EXPECT_EQ(kPicker.m_kResults.GetAt(0)->m_spObject, pkShape);
    EXPECT_EQ(pkShape->GetReferenceCount(), 1u);
}

}  // namespace
