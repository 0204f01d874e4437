/*
 * Fits an oriented box round a triangle, singly or side by side in vector lanes, and answers the
 * overlap, contact and ray queries for a node over one triangle. The lane code is one .inl text
 * included twice, in by_four and by_eight, and works through the loading, storing and arithmetic
 * names each defines before the include. In a two-tree query the leaf stays put while the other
 * tree is descended, and each step refreshes and tests the world boxes first. A contact is then
 * sought on triangles or on boxes, as the budgets decide, and goes to the callbacks.
 */
#include "engine/collision/obbtree/NiOBBTreeLeaf.h"

#include "engine/collision/NiRayPickHit.h"
#include "engine/collision/NiRayPicker.h"
#include "engine/collision/obbtree/NiCollisionReport.h"
#include "engine/collision/obbtree/NiMovingTriangleContact.h"
#include "engine/core/math/NiVec3Lanes.h"
#include "engine/core/math/NiWideLanes.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace {

// Corner k of a triangle's three corners, kept as vectors or as nine floats.
inline NiVec3 CornerOf(const NiVec3* pkCorners, int k) { return pkCorners[k]; }
inline NiVec3 CornerOf(const float* pfCorners, int k) {
    return NiVec3(pfCorners[3 * k], pfCorners[3 * k + 1], pfCorners[3 * k + 2]);
}

// The corners of uiLanes triangles, triangle i in lane i and the last again in the lanes
// past them, one float at a time.
template <typename Vec3L, typename Corners>
void LoadCornersByFloat(const Corners* const* ppkCorners, unsigned int uiLanes, Vec3L (&akCorner)[3]) {
    constexpr unsigned int kLanes = sizeof(akCorner[0].x) / sizeof(float);
    for (unsigned int iLane = 0; iLane < kLanes; ++iLane) {
        // Three triangles in four lanes are read as 0, 1, 2, 2, so no pointer past the list is
        // followed. uiLanes must be at least 1, as 0 - 1 wraps round in unsigned arithmetic.
        const Corners* pkCorners = ppkCorners[std::min(iLane, uiLanes - 1)];
        for (int k = 0; k < 3; ++k) {
            const NiVec3 kCorner = CornerOf(pkCorners, k);
            akCorner[k].x[iLane] = kCorner.x;
            akCorner[k].y[iLane] = kCorner.y;
            akCorner[k].z[iLane] = kCorner.z;
        }
    }
}

// The boxes of the first uiLanes lanes, one float at a time.
template <typename Lanes>
void StoreBoxesByFloat(const Lanes (&akEntry)[15], unsigned int uiLanes, NiOrientedBox* pkBoxes) {
    // Stopping at uiLanes keeps the repeated triangles of a part-filled group from being written
    // past the caller's boxes.
    for (unsigned int iLane = 0; iLane < uiLanes; ++iLane) {
        NiOrientedBox& kBox = pkBoxes[iLane];
        kBox.m_kCenter = NiVec3(akEntry[0][iLane], akEntry[1][iLane], akEntry[2][iLane]);
        for (int k = 0; k < 3; ++k) {
            // Entries 0..2 are the centre, 3..11 the axes and 12..14 the extents: axis 1 comes
            // from entries 6, 7, 8 and its extent from entry 13.
            kBox.m_akAxis[k] = NiVec3(akEntry[3 + 3 * k][iLane], akEntry[4 + 3 * k][iLane], akEntry[5 + 3 * k][iLane]);
            kBox.m_afExtent[k] = akEntry[12 + k][iLane];
        }
    }
}

namespace by_four {
// by_eight defines these same names for its own width, so a name the .inl newly needs has to be
// added in both namespaces.
constexpr unsigned int kLanes = NI_FLOAT_LANES;
using Lanes = NiFloatLanes;
using Vec3L = NiVec3Lanes;
inline void NormaliseLanes(NiVec3Lanes& kVectors) { NiNormaliseLanes(kVectors); }
inline NiFloatLanes MinLanes(NiFloatLanes kA, NiFloatLanes kB) { return NiMinLanes(kA, kB); }
inline NiFloatLanes MaxLanes(NiFloatLanes kA, NiFloatLanes kB) { return NiMaxLanes(kA, kB); }
template <typename Corners>
void LoadCornerLanes(const Corners* const* ppkCorners, unsigned int uiLanes, Vec3L (&akCorner)[3]) {
    LoadCornersByFloat(ppkCorners, uiLanes, akCorner);
}
inline void StoreBoxLanes(const Lanes (&akEntry)[15], unsigned int uiLanes, NiOrientedBox* pkBoxes) {
    StoreBoxesByFloat(akEntry, uiLanes, pkBoxes);
}
#include "engine/collision/obbtree/NiOBBTreeLeafLanes.inl"
}  // namespace by_four

#if NI_EIGHT_LANES
// FitTriangle's steps on eight triangles at a time in AVX lanes, each lane doing what
// NiVec3Lanes and NiNormaliseLanes do in theirs: the same boxes as four at a time.
NI_BEGIN_AVX_CODE
namespace by_eight {
using EightLanes = float __attribute__((vector_size(32)));
using EightMask = std::int32_t __attribute__((vector_size(32)));

struct Vec3Eight {
    EightLanes x;
    EightLanes y;
    EightLanes z;

    Vec3Eight operator+(const Vec3Eight& kOther) const { return {x + kOther.x, y + kOther.y, z + kOther.z}; }
    Vec3Eight operator-(const Vec3Eight& kOther) const { return {x - kOther.x, y - kOther.y, z - kOther.z}; }
    Vec3Eight operator*(EightLanes kScale) const { return {x * kScale, y * kScale, z * kScale}; }
    // The products are summed x, y, z from the left. Float addition is not associative, so another
    // grouping could change the last bits and the boxes would no longer match those of the other
    // widths.
    EightLanes Dot(const Vec3Eight& kOther) const { return x * kOther.x + y * kOther.y + z * kOther.z; }
    Vec3Eight Cross(const Vec3Eight& kOther) const {
        return {y * kOther.z - z * kOther.y, z * kOther.x - x * kOther.z, x * kOther.y - y * kOther.x};
    }
};

// A vector comparison gives all ones or all zeros in a lane, so the bitwise mix takes each lane
// whole from one side or the other.
EightLanes SelectEight(EightMask kMask, EightLanes kIfSet, EightLanes kIfClear) {
    return __builtin_bit_cast(EightLanes, (kMask & __builtin_bit_cast(EightMask, kIfSet)) |
                                              (~kMask & __builtin_bit_cast(EightMask, kIfClear)));
}

void NormaliseLanes(Vec3Eight& kVectors) {
    const EightLanes kLength = _mm256_sqrt_ps(kVectors.Dot(kVectors));
    // The divisions below run in every lane, even where the length is zero and gives NaN; the mask
    // then drops those quotients and leaves a zero vector. A NaN length also fails the comparison
    // and ends as zero.
    const EightMask kLong = kLength > NI_NORMALISE_EPSILON;
    const EightLanes kZero{};
    kVectors.x = SelectEight(kLong, kVectors.x / kLength, kZero);
    kVectors.y = SelectEight(kLong, kVectors.y / kLength, kZero);
    kVectors.z = SelectEight(kLong, kVectors.z / kLength, kZero);
}

constexpr unsigned int kLanes = 8;
using Lanes = EightLanes;
using Vec3L = Vec3Eight;
// The operand order of NiMinLanes / NiMaxLanes.
inline EightLanes MinLanes(EightLanes kA, EightLanes kB) { return _mm256_min_ps(kB, kA); }
// When the comparison fails, as with a NaN or with +0 against -0, the instruction returns its
// second operand, here kA. std::min and std::max in FitTriangle likewise keep their first
// argument.
inline EightLanes MaxLanes(EightLanes kA, EightLanes kB) { return _mm256_max_ps(kB, kA); }

// The transpose serves a full group given as floats. NiVec3 corners and a part-filled last group
// go float by float, which also repeats the last triangle in the spare lanes.
template <typename Corners>
void LoadCornerLanes(const Corners* const* ppkCorners, unsigned int uiLanes, Vec3L (&akCorner)[3]) {
    if constexpr (std::is_same_v<Corners, float>) {
        if (uiLanes == kLanes) {
            // Eight groups of nine floats: the first eight of each by one transpose, the
            // ninth one by one.
            __m256 akRow[8];
            // Eight floats reach from v0.x to v2.y, inside the nine each pointer guarantees. The
            // unaligned load asks nothing of the caller's addresses.
            for (int i = 0; i < 8; ++i) akRow[i] = _mm256_loadu_ps(ppkCorners[i]);
            // Row r now holds float r of all eight triangles: v1.y of triangle 5 is lane 5 of
            // akRow[4].
            NiTransposeEight(akRow);
            akCorner[0] = {akRow[0], akRow[1], akRow[2]};
            akCorner[1] = {akRow[3], akRow[4], akRow[5]};
            akCorner[2].x = akRow[6];
            akCorner[2].y = akRow[7];
            akCorner[2].z = _mm256_setr_ps(ppkCorners[0][8], ppkCorners[1][8], ppkCorners[2][8], ppkCorners[3][8],
                                           ppkCorners[4][8], ppkCorners[5][8], ppkCorners[6][8], ppkCorners[7][8]);
            return;
        }
    }
    LoadCornersByFloat(ppkCorners, uiLanes, akCorner);
}

// Each box's fifteen floats by one transpose of entries 0..7 and one of 8..14: a store of
// eight, one of four and one of three floats a box.
inline void StoreBoxLanes(const Lanes (&akEntry)[15], unsigned int uiLanes, NiOrientedBox* pkBoxes) {
    __m256 akLow[8];
    __m256 akHigh[8];
    for (int e = 0; e < 8; ++e) {
        akLow[e] = akEntry[e];
        // Fifteen entries leave one row of the second transpose over; the zeros fill it and are
        // never stored.
        akHigh[e] = e < 7 ? akEntry[8 + e] : _mm256_setzero_ps();
    }
    NiTransposeEight(akLow);
    NiTransposeEight(akHigh);
    for (unsigned int i = 0; i < uiLanes; ++i) {
        // From here a box is fifteen floats in a row: centre, three axes, extents. Moving or
        // adding a member of NiOrientedBox would break this path, while StoreBoxesByFloat goes by
        // member name.
        float* pfBox = reinterpret_cast<float*>(pkBoxes + i);
        _mm256_storeu_ps(pfBox, akLow[i]);
        _mm_storeu_ps(pfBox + 8, _mm256_castps256_ps128(akHigh[i]));
        const __m128 kLast = _mm256_extractf128_ps(akHigh[i], 1);
        // kLast holds entries 12, 13, 14 and the filler. Storing all four would write one float
        // past the box, into the next one or beyond the array, so two go here and the third is
        // shifted down and stored alone.
        _mm_storel_pi(reinterpret_cast<__m64*>(pfBox + 12), kLast);
        _mm_store_ss(pfBox + 14, _mm_movehl_ps(kLast, kLast));
    }
}
#include "engine/collision/obbtree/NiOBBTreeLeafLanes.inl"
}  // namespace by_eight
NI_END_WIDE_CODE
#endif

}  // namespace

NiOBBTreeLeaf::NiOBBTreeLeaf(NiOBBTree* pkTree, const std::uint16_t* pusTriangles, const NiVec3* pkModelVertices,
                             const NiVec3* pkWorldVertices, unsigned int uiTriangle)
    : NiOBBTreeNode(pkTree) {
    const std::uint16_t* pusCorner = pusTriangles + 3 * uiTriangle;
    // The box is fitted to the model vertices but the pointers go into the world array, so the
    // same index must mean the same vertex in both. The world array has to stay where it is while
    // the leaf lives.
    for (int k = 0; k < 3; ++k) m_apkVertex[k] = pkWorldVertices + pusCorner[k];
    m_kBox.SetModel(FitTriangle(pkModelVertices[pusCorner[0]], pkModelVertices[pusCorner[1]],
                                pkModelVertices[pusCorner[2]]));
}

// For (0,0,0), (3,0,0), (0,3,0) the centroid is (1,1,0) and the axes are x, y, z. Along x the
// offsets project to -1, 2, -1, giving extent 1.5 and a shift of 0.5; y does the same and z is
// flat. The box has centre (1.5,1.5,0) and extents (1.5,1.5,0).
NiOrientedBox NiOBBTreeLeaf::FitTriangle(const NiVec3& kV0, const NiVec3& kV1, const NiVec3& kV2) {
    const NiVec3 kCentroid = (kV0 + kV1 + kV2) * ONE_THIRD;

    NiOrientedBox kBox;
    NiVec3 kAxis0 = kV1 - kV0;
    Vector3Normalise(kAxis0);
    const NiVec3 kEdge = kV2 - kV0;
    // Taking away the part along the first edge leaves what lies across it: with axis (1,0,0), the
    // edge (2,3,0) becomes (0,3,0).
    NiVec3 kAxis1 = kEdge - kAxis0 * kEdge.Dot(kAxis0);
    Vector3Normalise(kAxis1);
    // For a sliver the part across is mostly rounding, partly along the first edge; a
    // second pass keeps the frame orthonormal, so the box still holds the triangle.
    kAxis1 = kAxis1 - kAxis0 * kAxis1.Dot(kAxis0);
    Vector3Normalise(kAxis1);
    kBox.m_akAxis[0] = kAxis0;
    kBox.m_akAxis[1] = kAxis1;
    // The cross product of two perpendicular unit vectors already has unit length. If either is
    // zero, so is this axis, and its extent comes out as 0.
    kBox.m_akAxis[2] = kAxis0.Cross(kAxis1);

    const NiVec3 akOffset[3] = {kV0 - kCentroid, kV1 - kCentroid, kV2 - kCentroid};
    kBox.m_kCenter = kCentroid;
    for (int k = 0; k < 3; ++k) {
        // Starting from 0 does not widen the box, since the centroid lies inside the triangle and
        // its own projection is 0.
        float fLow = 0.0f;
        float fHigh = 0.0f;
        for (const NiVec3& kOffset : akOffset) {
            const float fProjection = kOffset.Dot(kBox.m_akAxis[k]);
            fLow = std::min(fLow, fProjection);
            fHigh = std::max(fHigh, fProjection);
        }
        kBox.m_afExtent[k] = (fHigh - fLow) * 0.5f;
        // The centroid is seldom midway between the extremes, so the centre moves along each axis
        // to the middle of the range.
        kBox.m_kCenter += kBox.m_akAxis[k] * ((fHigh + fLow) * 0.5f);
    }
    return kBox;
}

namespace {

template <typename Corners>
void FitTrianglesOfWidth(unsigned int uiCount, const Corners* const* ppkCorners, NiOrientedBox* pkBoxes,
                         bool bEightLanes) {
#if NI_EIGHT_LANES
    // Without NI_EIGHT_LANES the flag is ignored and the four-lane code gives the same boxes.
    if (bEightLanes) {
        by_eight::FitTrianglesInLanes(uiCount, ppkCorners, pkBoxes);
        return;
    }
#else
    (void)bEightLanes;
#endif
    by_four::FitTrianglesInLanes(uiCount, ppkCorners, pkBoxes);
}

}  // namespace

void NiOBBTreeLeaf::FitTriangles(unsigned int uiCount, const NiVec3* const* ppkCorners, NiOrientedBox* pkBoxes,
                                 bool bEightLanes) {
    FitTrianglesOfWidth(uiCount, ppkCorners, pkBoxes, bEightLanes);
}

void NiOBBTreeLeaf::FitTriangles(unsigned int uiCount, const float* const* ppfCorners, NiOrientedBox* pkBoxes,
                                 bool bEightLanes) {
    FitTrianglesOfWidth(uiCount, ppfCorners, pkBoxes, bEightLanes);
}

// --- Queries -------------------------------------------------------------------------------

bool NiOBBTreeLeaf::TestCollision(NiOBBTreeNode* pkOther, NiAVObject* pkOwner0, NiAVObject* pkOwner1, int iBudget0,
                                  int iBudget1, int iStamp0, int iStamp1) {
    // Two leaves count as colliding once their swept boxes overlap; no triangles are compared
    // here. The null test comes first because the descent passes on missing children.
    if (!pkOther || !RefreshAndOverlap(*pkOther, pkOwner0, pkOwner1, iStamp0, iStamp1)) return false;
    // iBudget1 is the number of levels still allowed: from 2, the grandchildren are reached with 0
    // and their box overlap is the answer. A negative budget moves away from 0 and so sets no
    // limit.
    if (pkOther->IsLeaf() || iBudget1 == 0 || !pkOther->HasChildren()) return true;
    for (int i = 0; i < 2; ++i) {
        // A branch may have one child: the missing one is null and meets nothing.
        if (TestCollision(pkOther->GetChild(i), pkOwner0, pkOwner1, iBudget0, iBudget1 - 1, iStamp0, iStamp1)) {
            return true;
        }
    }
    return false;
}

int NiOBBTreeLeaf::FindCollisions(NiOBBTreeNode* pkOther, NiAVObject* pkObject0, NiAVObject* pkObject1,
                                  NiAVObject* pkOwner0, NiAVObject* pkOwner1, int iBudget0, int iBudget1,
                                  int iStamp0, int iStamp1, bool& bCollided) {
    if (!pkOther || !RefreshAndOverlap(*pkOther, pkOwner0, pkOwner1, iStamp0, iStamp1)) return 0;
    if (pkOther->IsLeaf()) {
        // Triangles are compared when neither tree has a depth limit. A limited query settles for
        // boxes even if it reaches two leaves with budget to spare.
        if (iBudget0 < 0 && iBudget1 < 0) {
            return FindTriangleContact(static_cast<NiOBBTreeLeaf*>(pkOther), pkObject0, pkObject1, pkOwner0, pkOwner1,
                                       bCollided);
        }
        return FindBoxContact(pkOther, pkObject0, pkObject1, pkOwner0, pkOwner1, bCollided);
    }
    if (iBudget1 != 0 && pkOther->HasChildren()) {
        for (int i = 0; i < 2; ++i) {
            const int iResult = FindCollisions(pkOther->GetChild(i), pkObject0, pkObject1, pkOwner0, pkOwner1,
                                               iBudget0, iBudget1 - 1, iStamp0, iStamp1, bCollided);
            // A positive answer is a callback asking to stop. After 0 the second child is still
            // searched, so one call can report several contacts; bCollided, not the result, tells
            // whether there were any.
            if (iResult > 0) return iResult;
        }
        return 0;
    }
    return FindBoxContact(pkOther, pkObject0, pkObject1, pkOwner0, pkOwner1, bCollided);
}

int NiOBBTreeLeaf::FindTriangleContact(NiOBBTreeLeaf* pkOther, NiAVObject* pkObject0, NiAVObject* pkObject1,
                                       NiAVObject* pkOwner0, NiAVObject* pkOwner1, bool& bCollided) {
    NiCollisionReport kReport = StartReport(pkObject0, pkObject1, pkOwner0, pkOwner1);
    if (!FindMovingTrianglesContact(*this, *pkOther, kReport.m_fTime, kReport.m_kPoint)) return 0;
    // Set before the callbacks run, so the contact counts whatever they answer.
    bCollided = true;
    kReport.m_ppkTriangle0 = m_apkVertex;
    kReport.m_ppkTriangle1 = pkOther->m_apkVertex;
    kReport.m_kNormal0 = m_kBox.GetNormalAt(kReport.m_kPoint);
    kReport.m_kNormal1 = pkOther->m_kBox.GetNormalAt(kReport.m_kPoint);
    return ReportContact(kReport);
}

int NiOBBTreeLeaf::PickTriangles(const NiVec3& kOrigin, const NiVec3& kDirection, NiRayPicker& kPicker, bool& bHit,
                                 NiAVObject* pkOwner, int iStamp) {
    RefreshFromOwner(iStamp, pkOwner);
    float fT = 0.0f;
    float fU = 0.0f;
    float fV = 0.0f;
    const NiVec3& kV0 = *m_apkVertex[0];
    const NiVec3& kV1 = *m_apkVertex[1];
    const NiVec3& kV2 = *m_apkVertex[2];
    // Hit or miss, the result is 0, so a caller going by it carries on to further triangles; hits
    // show in bHit and the picker's results.
    if (!NiRayPicker::RayMeetsTriangle(kOrigin, kDirection, kV0, kV1, kV2, kPicker.m_bFrontOnly, fT, fU, fV)) return 0;
    // Any triangle hit counts, not only the last one tested.
    bHit = true;
    auto* pkHit = new NiRayPickHit(pkOwner);
    pkHit->m_kPoint = kOrigin + kDirection * fT;
    // fT counts lengths of kDirection, so it is a true distance when the direction has unit
    // length.
    pkHit->m_fDistance = fT;
    // The normal's side follows the vertex order: swapping v1 and v2 would turn it round.
    if (kPicker.m_bWantNormal) pkHit->m_kNormal = (kV1 - kV0).UnitCross(kV2 - kV0);
    kPicker.m_kResults.AddFirstEmpty(pkHit);
    return 0;
}
