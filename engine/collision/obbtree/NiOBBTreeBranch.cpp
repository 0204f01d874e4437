#include "engine/collision/obbtree/NiOBBTreeBranch.h"

#include "engine/collision/obbtree/NiOBBTreeLeaf.h"
#include "engine/collision/obbtree/NiOBBTreeNodeStore.h"
#include "engine/core/math/NiFloatLanes.h"
#include "engine/core/math/NiMat33.h"
#include "engine/core/math/NiVec3Lanes.h"
#include "engine/core/math/NiWideLanes.h"
#include "platform/PlatformCpu.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <numeric>

namespace {

using Record = NiOBBTreeBranch::BuildData::Record;

// The most records the few-record steps take: the split keeps four bits a record in one word.
constexpr int MAX_FEW_TRIANGLES = 8;

enum SecondMoment { XX, XY, XZ, YY, YZ, ZZ, SECOND_MOMENT_COUNT };
// Where the record keeps the weight, the weighted centroid, the weighted moments and the
// triangle's index, and where its points (v0, v1, v2, then the centroid) start, counted in
// floats from the record's start.
enum RecordEntry {
    WEIGHT = 0,
    WEIGHTED_CENTROID = 1,
    WEIGHTED_MOMENT = 4,
    TRIANGLE_INDEX = 10,
    UNUSED_ENTRY = 11,
    POINTS = 12,
    CENTROID_POINT = POINTS + 9,
    RECORD_ENTRY_COUNT = 24
};

// The triangle of a record, which it carries (exactly, as a float) so that the build moves
// no index lists.
inline std::uint16_t TriangleOf(const Record& kRecord) {
    return static_cast<std::uint16_t>(kRecord.m_afWeighted[TRIANGLE_INDEX]);
}

// v v^T added to the six moments; one form for a float and for lanes of floats, so the lane
// steps keep the scalar step's order.
template <class Value, class Vec>
[[gnu::always_inline]] inline void AddOuterProduct(Value* pMoment, const Vec& kV) {
    pMoment[XX] += kV.x * kV.x;
    pMoment[XY] += kV.x * kV.y;
    pMoment[XZ] += kV.x * kV.z;
    pMoment[YY] += kV.y * kV.y;
    pMoment[YZ] += kV.y * kV.z;
    pMoment[ZZ] += kV.z * kV.z;
}

// c c^T + v0 v0^T + v1 v1^T + v2 v2^T of one triangle, before weighting.
void ComputeSecondMoment(const Record& kRecord, float* pfMoment) {
    std::fill(pfMoment, pfMoment + SECOND_MOMENT_COUNT, 0.0f);
    AddOuterProduct(pfMoment, kRecord.GetCentroid());
    for (int k = 0; k < 3; ++k) AddOuterProduct(pfMoment, kRecord.GetCorner(k));
}

NiFloatLanes LoadLanes(const float* pfEntries) {
    NiFloatLanes kLanes;
    std::memcpy(&kLanes, pfEntries, sizeof(kLanes));
    return kLanes;
}

// The 4 x 4 transpose: entry i of row r becomes entry r of row i.
void TransposeLanes(NiFloatLanes (&akRow)[4]) {
    const NiFloatLanes kLow01 = __builtin_shufflevector(akRow[0], akRow[1], 0, 4, 1, 5);
    const NiFloatLanes kLow23 = __builtin_shufflevector(akRow[2], akRow[3], 0, 4, 1, 5);
    const NiFloatLanes kHigh01 = __builtin_shufflevector(akRow[0], akRow[1], 2, 6, 3, 7);
    const NiFloatLanes kHigh23 = __builtin_shufflevector(akRow[2], akRow[3], 2, 6, 3, 7);
    akRow[0] = __builtin_shufflevector(kLow01, kLow23, 0, 1, 4, 5);
    akRow[1] = __builtin_shufflevector(kLow01, kLow23, 2, 3, 6, 7);
    akRow[2] = __builtin_shufflevector(kHigh01, kHigh23, 0, 1, 4, 5);
    akRow[3] = __builtin_shufflevector(kHigh01, kHigh23, 2, 3, 6, 7);
}

// Blocks of four floats from four records, transposed so that pkEntry[4 b + k] holds entry
// 4 b + k of record i in lane i; StoreRecordLanes writes them back the same way.
void LoadRecordLanes(const float* const* apfRow, int iBlocks, NiFloatLanes* pkEntry) {
    for (int b = 0; b < iBlocks; ++b) {
        NiFloatLanes akRow[4];
        for (int i = 0; i < 4; ++i) akRow[i] = LoadLanes(apfRow[i] + 4 * b);
        TransposeLanes(akRow);
        for (int k = 0; k < 4; ++k) pkEntry[4 * b + k] = akRow[k];
    }
}

void StoreRecordLanes(const NiFloatLanes* pkEntry, int iBlocks, float* const* apfRow) {
    for (int b = 0; b < iBlocks; ++b) {
        NiFloatLanes akRow[4] = {pkEntry[4 * b], pkEntry[4 * b + 1], pkEntry[4 * b + 2], pkEntry[4 * b + 3]};
        TransposeLanes(akRow);
        for (int i = 0; i < 4; ++i) std::memcpy(apfRow[i] + 4 * b, &akRow[i], sizeof(NiFloatLanes));
    }
}

// The records of four triangles, triangle i in lane i, from their corners, areas and
// centroids: every entry as the scalar steps would form it (the moments summed from 0 in
// the order centroid, v0, v1, v2). Lanes that repeat a triangle write its record again.
[[gnu::always_inline]] inline void MakeRecordLanes(const NiVec3Lanes (&akCorner)[3], NiFloatLanes kArea,
                                                   const NiVec3Lanes& kCentroid, NiFloatLanes kIndex,
                                                   Record* const* apkRecord) {
    NiFloatLanes akMoment[SECOND_MOMENT_COUNT] = {};
    for (const NiVec3Lanes* pkPoint : {&kCentroid, &akCorner[0], &akCorner[1], &akCorner[2]}) {
        AddOuterProduct(akMoment, *pkPoint);
    }
    // The products the covariance would otherwise form for the triangle at every level,
    // then the points.
    static_assert(sizeof(Record) == RECORD_ENTRY_COUNT * sizeof(float));
    NiFloatLanes akEntry[RECORD_ENTRY_COUNT];
    akEntry[WEIGHT] = kArea;
    akEntry[WEIGHTED_CENTROID] = kCentroid.x * kArea;
    akEntry[WEIGHTED_CENTROID + 1] = kCentroid.y * kArea;
    akEntry[WEIGHTED_CENTROID + 2] = kCentroid.z * kArea;
    for (int k = 0; k < SECOND_MOMENT_COUNT; ++k) akEntry[WEIGHTED_MOMENT + k] = kArea * akMoment[k];
    akEntry[TRIANGLE_INDEX] = kIndex;
    akEntry[UNUSED_ENTRY] = NiFloatLanes{};
    for (int c = 0; c < 3; ++c) {
        akEntry[POINTS + 3 * c] = akCorner[c].x;
        akEntry[POINTS + 3 * c + 1] = akCorner[c].y;
        akEntry[POINTS + 3 * c + 2] = akCorner[c].z;
    }
    akEntry[CENTROID_POINT] = kCentroid.x;
    akEntry[CENTROID_POINT + 1] = kCentroid.y;
    akEntry[CENTROID_POINT + 2] = kCentroid.z;
    float* apfRow[4];
    for (int i = 0; i < 4; ++i) apfRow[i] = apkRecord[i]->m_afWeighted;
    StoreRecordLanes(akEntry, 6, apfRow);
}

// The corners of up to four triangles, triangle i in lane i (the last again in the lanes past
// iCount): triangles TriangleAt(0..3) of the mesh's list.
template <typename TriangleAt>
[[gnu::always_inline]] inline void LoadCornerLanes(const NiOBBTreeBranch::BuildData& kData, TriangleAt&& kTriangleAt,
                                                   int iCount, NiVec3Lanes (&akCorner)[3]) {
    const NiVec3* apkCorner[4][3];
    for (int i = 0; i < 4; ++i) {
        const std::uint16_t* pusCorner = kData.m_pusTriangles + 3 * kTriangleAt(std::min(i, iCount - 1));
        for (int k = 0; k < 3; ++k) apkCorner[i][k] = kData.m_pkModelVertices + pusCorner[k];
    }
    for (int k = 0; k < 3; ++k) {
        akCorner[k] = NiVec3Lanes::FromVectors(*apkCorner[0][k], *apkCorner[1][k], *apkCorner[2][k], *apkCorner[3][k]);
    }
}

// The records of pusList[iFirst..iLast], at the same positions of an array as long as the
// list, with the areas and centroids kData holds.
std::vector<Record> GatherRecords(const NiOBBTreeBranch::BuildData& kData, const std::uint16_t* pusList, int iFirst,
                                  int iLast) {
    std::vector<Record> kRecords(static_cast<std::size_t>(iLast) + 1);
    for (int j = iFirst; j <= iLast; j += 4) {
        const int iCount = std::min(4, iLast - j + 1);
        NiVec3Lanes akCorner[3];
        LoadCornerLanes(kData, [&](int i) { return pusList[j + i]; }, iCount, akCorner);
        const NiOBBTreeBranch::BuildData::Triangle* apkTriangle[4];
        Record* apkRecord[4];
        for (int i = 0; i < 4; ++i) {
            apkTriangle[i] = &kData.m_akTriangle[pusList[j + std::min(i, iCount - 1)]];
            apkRecord[i] = &kRecords[j + std::min(i, iCount - 1)];
        }
        const NiFloatLanes kArea{apkTriangle[0]->m_fArea, apkTriangle[1]->m_fArea, apkTriangle[2]->m_fArea,
                                 apkTriangle[3]->m_fArea};
        const NiVec3Lanes kCentroid = NiVec3Lanes::FromVectors(apkTriangle[0]->m_kCentroid, apkTriangle[1]->m_kCentroid,
                                                               apkTriangle[2]->m_kCentroid, apkTriangle[3]->m_kCentroid);
        NiFloatLanes kIndex;
        for (int i = 0; i < 4; ++i) kIndex[i] = static_cast<float>(pusList[j + std::min(i, iCount - 1)]);
        MakeRecordLanes(akCorner, kArea, kCentroid, kIndex, apkRecord);
    }
    return kRecords;
}

// The twelve weighted entries of records iFirst..iLast, each summed in list order from 0.
[[gnu::always_inline]] inline void SumWeightedByFour(const Record* pkRecord, int iFirst, int iLast,
                                                     NiFloatLanes (&akTotal)[3]) {
    for (int j = iFirst; j <= iLast; ++j) {
        const float* pfWeighted = pkRecord[j].m_afWeighted;
        for (int k = 0; k < 3; ++k) akTotal[k] += LoadLanes(pfWeighted + 4 * k);
    }
}

#if NI_EIGHT_LANES
// The twelve weighted entries of one record added to the sums, eight and four.
__attribute__((target("avx"), always_inline)) inline void AddWeighted(const Record& kRecord, __m256& kLow,
                                                                      __m128& kHigh) {
    kLow = _mm256_add_ps(kLow, _mm256_load_ps(kRecord.m_afWeighted));
    kHigh = _mm_add_ps(kHigh, _mm_load_ps(kRecord.m_afWeighted + 8));
}

// The same sums in one eight-lane and one four-lane step a record where the processor has AVX.
__attribute__((target("avx"))) inline void SumWeightedByEight(const Record* pkRecord, int iFirst, int iLast,
                                                              NiFloatLanes (&akTotal)[3]) {
    __m256 kLow = _mm256_insertf128_ps(_mm256_castps128_ps256(akTotal[0]), akTotal[1], 1);
    __m128 kHigh = akTotal[2];
    // Walked by a pointer, four records to one test of the end: the loop's own steps were
    // more than half of it.
    const Record* pkAt = pkRecord + iFirst;
    const Record* pkEnd = pkRecord + iLast + 1;
    for (; pkEnd - pkAt >= 4; pkAt += 4) {
        for (int i = 0; i < 4; ++i) AddWeighted(pkAt[i], kLow, kHigh);
    }
    for (; pkAt < pkEnd; ++pkAt) AddWeighted(*pkAt, kLow, kHigh);
    akTotal[0] = _mm256_castps256_ps128(kLow);
    akTotal[1] = _mm256_extractf128_ps(kLow, 1);
    akTotal[2] = kHigh;
}
#endif

// The weight, weighted centroid and weighted moments of triangles without area, which
// all count alike: 1, the centroid and the unweighted moments, summed in list order from 0.
// Laid out as the weighted sums are.
[[gnu::noinline]] void SumUnweighted(const Record* pkRecord, int iFirst, int iLast, NiFloatLanes (&akTotal)[3]) {
    NiVec3 kSum = NiVec3::ZERO;
    float afSum[SECOND_MOMENT_COUNT] = {};
    for (int j = iFirst; j <= iLast; ++j) {
        const Record& kRecord = pkRecord[j];
        float afMoment[SECOND_MOMENT_COUNT];
        ComputeSecondMoment(kRecord, afMoment);
        kSum += kRecord.GetCentroid();
        for (int k = 0; k < SECOND_MOMENT_COUNT; ++k) afSum[k] += afMoment[k];
    }
    akTotal[0] = NiFloatLanes{static_cast<float>(iLast - iFirst + 1), kSum.x, kSum.y, kSum.z};
    akTotal[1] = NiFloatLanes{afSum[XX], afSum[XY], afSum[XZ], afSum[YY]};
    akTotal[2] = NiFloatLanes{afSum[YZ], afSum[ZZ], 0.0f, 0.0f};
}

// The mean and the covariance from the sums of records iFirst..iLast, formed side by side,
// each entry as alone.
[[gnu::always_inline]] inline void FinishCovariance(NiFloatLanes (&akTotal)[3], const Record* pkRecord, int iFirst,
                                                    int iLast, NiVec3& kMean, NiMat33& kCovariance) {
    static_assert(WEIGHT == 0 && WEIGHTED_CENTROID == 1 && WEIGHTED_MOMENT == 4 && XX == 0 && YY == 3 && ZZ == 5);
    // Triangles without area would give 0 / 0.
    if (akTotal[0][0] == 0.0f) {
        // Through a copy, so that the sums stay out of memory on the usual path.
        NiFloatLanes akUnweighted[3];
        SumUnweighted(pkRecord, iFirst, iLast, akUnweighted);
        for (int k = 0; k < 3; ++k) akTotal[k] = akUnweighted[k];
    }
    const float fWeight = akTotal[0][0];
    // Lanes 1..3: the mean.
    const NiFloatLanes kMeanLanes = akTotal[0] / NiFillLanes(fWeight);
    kMean = NiVec3(kMeanLanes[1], kMeanLanes[2], kMeanLanes[3]);
    const NiFloatLanes kFactor = NiFillLanes(0.25f / fWeight);
    // xx xy xz yy, then yz zz.
    const NiFloatLanes kFirst = akTotal[1] * kFactor - __builtin_shufflevector(kMeanLanes, kMeanLanes, 1, 1, 1, 2) *
                                                           __builtin_shufflevector(kMeanLanes, kMeanLanes, 1, 2, 3, 2);
    const NiFloatLanes kSecond = akTotal[2] * kFactor - __builtin_shufflevector(kMeanLanes, kMeanLanes, 2, 3, 3, 3) *
                                                            __builtin_shufflevector(kMeanLanes, kMeanLanes, 3, 3, 3, 3);
    kCovariance = NiMat33(kFirst[0], kFirst[1], kFirst[2],
                          kFirst[1], kFirst[3], kSecond[0],
                          kFirst[2], kSecond[0], kSecond[1]);
}

// The covariance of the triangles of records iFirst..iLast and their weighted mean. One
// pass sums the weight, the weighted centroids and the weighted second moments, all twelve
// entries of a record at once (each entry still summed in list order from 0).
template <bool bEightLanes>
[[gnu::always_inline]] inline void SumCovarianceWith(const Record* pkRecord, int iFirst, int iLast, NiVec3& kMean,
                                                   NiMat33& kCovariance) {
    NiFloatLanes akTotal[3] = {};
#if NI_EIGHT_LANES
    if constexpr (bEightLanes) {
        SumWeightedByEight(pkRecord, iFirst, iLast, akTotal);
    } else {
        SumWeightedByFour(pkRecord, iFirst, iLast, akTotal);
    }
#else
    SumWeightedByFour(pkRecord, iFirst, iLast, akTotal);
#endif
    FinishCovariance(akTotal, pkRecord, iFirst, iLast, kMean, kCovariance);
}

// The same from sums already made (twelve floats, as the records' weighted entries). Once a
// build, and out of line so that the build's loop keeps its registers.
[[gnu::noinline]] void CovarianceFromSums(const float* pfSums, const Record* pkRecord, int iFirst, int iLast,
                                          NiVec3& kMean, NiMat33& kCovariance) {
    NiFloatLanes akTotal[3] = {LoadLanes(pfSums), LoadLanes(pfSums + 4), LoadLanes(pfSums + 8)};
    FinishCovariance(akTotal, pkRecord, iFirst, iLast, kMean, kCovariance);
}

void SumCovarianceByFour(const Record* pkRecord, int iFirst, int iLast, NiVec3& kMean, NiMat33& kCovariance) {
    SumCovarianceWith<false>(pkRecord, iFirst, iLast, kMean, kCovariance);
}

#if NI_EIGHT_LANES
__attribute__((target("avx"))) void SumCovarianceByEight(const Record* pkRecord, int iFirst, int iLast,
                                                         NiVec3& kMean, NiMat33& kCovariance) {
    SumCovarianceWith<true>(pkRecord, iFirst, iLast, kMean, kCovariance);
}
#endif

// The covariance is written where it goes rather than returned through a copy.
[[gnu::always_inline]] inline void SumCovariance(const Record* pkRecord, int iFirst, int iLast, NiVec3& kMean,
                                                 NiMat33& kCovariance, bool bEightLanes) {
#if NI_EIGHT_LANES
    if (bEightLanes) {
        SumCovarianceByEight(pkRecord, iFirst, iLast, kMean, kCovariance);
        return;
    }
#else
    (void)bEightLanes;
#endif
    SumCovarianceByFour(pkRecord, iFirst, iLast, kMean, kCovariance);
}

// The corners and centroid of four records, record i in lane i: akPoint[3 c + d] holds
// component d of corner c, and c = 3 is the centroid.
void LoadPointLanes(const Record* const* apkRecord, NiFloatLanes (&akPoint)[12]) {
    const float* apfRow[4];
    for (int i = 0; i < 4; ++i) apfRow[i] = apkRecord[i]->m_afPoint;
    LoadRecordLanes(apfRow, 3, akPoint);
}

// The smallest and largest projection on each axis (axis k in lane k) of the corners'
// offsets from the mean over records iFirst..iLast, both starting at 0; four triangles at a
// time, one per lane: the smallest and largest projection of each triangle's corners go into
// its lane's running minimum and maximum. A running value only takes values strictly beyond
// it, so a NaN never enters and -0 never replaces 0: each lane ends at 0 or at the one most
// extreme value it saw, and the extreme of the lanes is what one chain through all triangles
// gives, however many lanes there are.
void SpanByFour(const Record* pkRecord, int iFirst, int iLast, const NiVec3& kMean, const NiVec3 (&akBoxAxis)[3],
                NiFloatLanes& kLow, NiFloatLanes& kHigh) {
    const NiFloatLanes akMean[3] = {NiFillLanes(kMean.x), NiFillLanes(kMean.y), NiFillLanes(kMean.z)};
    NiFloatLanes akAxis[3][3];
    for (int k = 0; k < 3; ++k) {
        akAxis[k][0] = NiFillLanes(akBoxAxis[k].x);
        akAxis[k][1] = NiFillLanes(akBoxAxis[k].y);
        akAxis[k][2] = NiFillLanes(akBoxAxis[k].z);
    }
    NiFloatLanes akLow[3] = {};
    NiFloatLanes akHigh[3] = {};
    const auto SpanFour = [&](const Record* const* apkRecord) {
        NiFloatLanes akPoint[12];
        LoadPointLanes(apkRecord, akPoint);
        NiFloatLanes akOffset[9];
        for (int e = 0; e < 9; ++e) akOffset[e] = akPoint[e] - akMean[e % 3];
        for (int k = 0; k < 3; ++k) {
            NiFloatLanes akProjection[3];
            for (int c = 0; c < 3; ++c) {
                akProjection[c] = akOffset[3 * c] * akAxis[k][0] + akOffset[3 * c + 1] * akAxis[k][1] +
                                  akOffset[3 * c + 2] * akAxis[k][2];
            }
            akLow[k] = NiMinLanes(akLow[k], NiMinLanes(akProjection[0], NiMinLanes(akProjection[1], akProjection[2])));
            akHigh[k] =
                NiMaxLanes(akHigh[k], NiMaxLanes(akProjection[0], NiMaxLanes(akProjection[1], akProjection[2])));
        }
    };
    int j = iFirst;
    for (; j + 3 <= iLast; j += 4) {
        const Record* apkRecord[4] = {pkRecord + j, pkRecord + j + 1, pkRecord + j + 2, pkRecord + j + 3};
        SpanFour(apkRecord);
    }
    if (j <= iLast) {
        // The last record again in the lanes past the end: a repeated triangle changes no
        // extreme.
        const Record* apkRecord[4];
        for (int i = 0; i < 4; ++i) apkRecord[i] = pkRecord + std::min(j + i, iLast);
        SpanFour(apkRecord);
    }
    // After the transposes row i holds lane i of every axis's running value, axis k in lane k.
    NiFloatLanes akLowOf[4] = {akLow[0], akLow[1], akLow[2], NiFloatLanes{}};
    NiFloatLanes akHighOf[4] = {akHigh[0], akHigh[1], akHigh[2], NiFloatLanes{}};
    TransposeLanes(akLowOf);
    TransposeLanes(akHighOf);
    kLow = NiMinLanes(NiMinLanes(akLowOf[0], akLowOf[1]), NiMinLanes(akLowOf[2], akLowOf[3]));
    kHigh = NiMaxLanes(NiMaxLanes(akHighOf[0], akHighOf[1]), NiMaxLanes(akHighOf[2], akHighOf[3]));
}

#if NI_EIGHT_LANES
// Eight triangles at a time in AVX lanes, as SpanByFour does with four: the same extremes.
__attribute__((target("avx"))) inline void SpanEight(const Record* const* apkRecord, const __m256 (&akMean)[3],
                                                     const __m256 (&akAxis)[3][3], __m256 (&akLow)[3],
                                                     __m256 (&akHigh)[3]) {
    // Entry e of the corners of record i in lane i: blocks of four entries, records i and
    // i + 4 side by side, transposed within each half.
    __m256 akOffset[9];
    for (int b = 0; b < 3; ++b) {
        __m256 akRow[4];
        for (int i = 0; i < 4; ++i) {
            akRow[i] = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(apkRecord[i]->m_afPoint + 4 * b)),
                                            _mm_loadu_ps(apkRecord[i + 4]->m_afPoint + 4 * b), 1);
        }
        const __m256 kLow01 = _mm256_unpacklo_ps(akRow[0], akRow[1]);
        const __m256 kLow23 = _mm256_unpacklo_ps(akRow[2], akRow[3]);
        akOffset[4 * b] = _mm256_shuffle_ps(kLow01, kLow23, _MM_SHUFFLE(1, 0, 1, 0));
        if (b == 2) break;
        const __m256 kHigh01 = _mm256_unpackhi_ps(akRow[0], akRow[1]);
        const __m256 kHigh23 = _mm256_unpackhi_ps(akRow[2], akRow[3]);
        akOffset[4 * b + 1] = _mm256_shuffle_ps(kLow01, kLow23, _MM_SHUFFLE(3, 2, 3, 2));
        akOffset[4 * b + 2] = _mm256_shuffle_ps(kHigh01, kHigh23, _MM_SHUFFLE(1, 0, 1, 0));
        akOffset[4 * b + 3] = _mm256_shuffle_ps(kHigh01, kHigh23, _MM_SHUFFLE(3, 2, 3, 2));
    }
    for (int e = 0; e < 9; ++e) akOffset[e] = _mm256_sub_ps(akOffset[e], akMean[e % 3]);
    for (int k = 0; k < 3; ++k) {
        __m256 akProjection[3];
        for (int c = 0; c < 3; ++c) {
            akProjection[c] = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(akOffset[3 * c], akAxis[k][0]),
                                                          _mm256_mul_ps(akOffset[3 * c + 1], akAxis[k][1])),
                                            _mm256_mul_ps(akOffset[3 * c + 2], akAxis[k][2]));
        }
        // The operand order of NiMinLanes / NiMaxLanes.
        akLow[k] = _mm256_min_ps(
            _mm256_min_ps(_mm256_min_ps(akProjection[2], akProjection[1]), akProjection[0]), akLow[k]);
        akHigh[k] = _mm256_max_ps(
            _mm256_max_ps(_mm256_max_ps(akProjection[2], akProjection[1]), akProjection[0]), akHigh[k]);
    }
}

__attribute__((target("avx"))) inline __m256 InBothHalves(NiFloatLanes kLanes) {
    const __m128 kHalf = std::bit_cast<__m128>(kLanes);
    return _mm256_insertf128_ps(_mm256_castps128_ps256(kHalf), kHalf, 1);
}

// One corner of two records, each in its half, projected on the three axes as SpanFewWith
// projects it, into the running extremes.
__attribute__((target("avx"))) inline void ProjectPair(__m256 kPointX, __m256 kPointY, __m256 kPointZ,
                                                       const __m256 (&akAxis)[3], __m256& kRunLow,
                                                       __m256& kRunHigh) {
    const __m256 kProjection =
        _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(kPointX, akAxis[0]), _mm256_mul_ps(kPointY, akAxis[1])),
                      _mm256_mul_ps(kPointZ, akAxis[2]));
    // The operand order of NiMinLanes / NiMaxLanes.
    kRunLow = _mm256_min_ps(kProjection, kRunLow);
    kRunHigh = _mm256_max_ps(kProjection, kRunHigh);
}

// SpanFewWith two records at a time, one in each half of the AVX lanes (an odd last record
// in both halves: a repeated triangle changes no extreme). The same projections, and the
// same extremes once the halves are folded.
__attribute__((target("avx"))) inline void SpanFewByEight(const Record* pkRecord, int iFirst, int iLast,
                                                          NiFloatLanes kMean, NiFloatLanes kAxisX,
                                                          NiFloatLanes kAxisY, NiFloatLanes kAxisZ,
                                                          NiFloatLanes& kLow, NiFloatLanes& kHigh) {
    // The mean under the points' entries: x y z x, y z x y, z x y z.
    const __m256 akMean[3] = {InBothHalves(__builtin_shufflevector(kMean, kMean, 0, 1, 2, 0)),
                              InBothHalves(__builtin_shufflevector(kMean, kMean, 1, 2, 0, 1)),
                              InBothHalves(__builtin_shufflevector(kMean, kMean, 2, 0, 1, 2))};
    const __m256 akAxis[3] = {InBothHalves(kAxisX), InBothHalves(kAxisY), InBothHalves(kAxisZ)};
    __m256 kRunLow = _mm256_setzero_ps();
    __m256 kRunHigh = _mm256_setzero_ps();
    for (int j = iFirst; j <= iLast; j += 2) {
        const float* pfFirst = pkRecord[j].m_afPoint;
        const float* pfSecond = pkRecord[std::min(j + 1, iLast)].m_afPoint;
        __m256 akOffset[3];
        for (int b = 0; b < 3; ++b) {
            const __m256 kPoints = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(pfFirst + 4 * b)),
                                                        _mm_loadu_ps(pfSecond + 4 * b), 1);
            akOffset[b] = _mm256_sub_ps(kPoints, akMean[b]);
        }
        ProjectPair(_mm256_permute_ps(akOffset[0], 0x00), _mm256_permute_ps(akOffset[0], 0x55),
                    _mm256_permute_ps(akOffset[0], 0xaa), akAxis, kRunLow, kRunHigh);
        ProjectPair(_mm256_permute_ps(akOffset[0], 0xff), _mm256_permute_ps(akOffset[1], 0x00),
                    _mm256_permute_ps(akOffset[1], 0x55), akAxis, kRunLow, kRunHigh);
        ProjectPair(_mm256_permute_ps(akOffset[1], 0xaa), _mm256_permute_ps(akOffset[1], 0xff),
                    _mm256_permute_ps(akOffset[2], 0x00), akAxis, kRunLow, kRunHigh);
    }
    // Either half's order gives the same extreme.
    kLow = std::bit_cast<NiFloatLanes>(_mm_min_ps(_mm256_castps256_ps128(kRunLow), _mm256_extractf128_ps(kRunLow, 1)));
    kHigh =
        std::bit_cast<NiFloatLanes>(_mm_max_ps(_mm256_castps256_ps128(kRunHigh), _mm256_extractf128_ps(kRunHigh, 1)));
}

// The extreme of each of the three axes' eight lanes, axis k in lane k and 0 in lane 3:
// halves, then pairs of axes side by side, then the two pairs.
template <bool bMax>
__attribute__((target("avx"))) inline NiFloatLanes FoldAxisLanes(const __m256 (&akLanes)[3]) {
    const auto Extreme = [](__m128 kA, __m128 kB) { return bMax ? _mm_max_ps(kA, kB) : _mm_min_ps(kA, kB); };
    __m128 akHalf[3];
    for (int k = 0; k < 3; ++k) {
        akHalf[k] = Extreme(_mm256_castps256_ps128(akLanes[k]), _mm256_extractf128_ps(akLanes[k], 1));
    }
    const __m128 kZero = _mm_setzero_ps();
    // Axes 0 and 1: lanes 0 and 2 from axis 0, 1 and 3 from axis 1; axis 2 beside zeros.
    const __m128 k01 = Extreme(_mm_unpacklo_ps(akHalf[0], akHalf[1]), _mm_unpackhi_ps(akHalf[0], akHalf[1]));
    const __m128 k2z = Extreme(_mm_unpacklo_ps(akHalf[2], kZero), _mm_unpackhi_ps(akHalf[2], kZero));
    const __m128 kFolded = Extreme(_mm_movelh_ps(k01, k2z), _mm_movehl_ps(k2z, k01));
    return std::bit_cast<NiFloatLanes>(kFolded);
}

__attribute__((target("avx"))) void SpanByEight(const Record* pkRecord, int iFirst, int iLast, const NiVec3& kMean,
                                                const NiVec3 (&akBoxAxis)[3], NiFloatLanes& kLow,
                                                NiFloatLanes& kHigh) {
    // Each value broadcast from memory in one step.
    const __m256 akMean[3] = {_mm256_broadcast_ss(&kMean.x), _mm256_broadcast_ss(&kMean.y),
                              _mm256_broadcast_ss(&kMean.z)};
    __m256 akAxis[3][3];
    for (int k = 0; k < 3; ++k) {
        akAxis[k][0] = _mm256_broadcast_ss(&akBoxAxis[k].x);
        akAxis[k][1] = _mm256_broadcast_ss(&akBoxAxis[k].y);
        akAxis[k][2] = _mm256_broadcast_ss(&akBoxAxis[k].z);
    }
    __m256 akLow[3] = {_mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_ps()};
    __m256 akHigh[3] = {_mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_ps()};
    const Record* apkRecord[8];
    int j = iFirst;
    for (; j + 7 <= iLast; j += 8) {
        for (int i = 0; i < 8; ++i) apkRecord[i] = pkRecord + j + i;
        SpanEight(apkRecord, akMean, akAxis, akLow, akHigh);
    }
    // Each axis's lanes folded together, axis k into lane k (lane 3 stays 0); any order
    // gives the same extreme.
    kLow = FoldAxisLanes<false>(akLow);
    kHigh = FoldAxisLanes<true>(akHigh);
    if (j <= iLast) {
        // The last few records two at a time, the three axes side by side, as in a range
        // of a few triangles.
        const NiFloatLanes kMeanLanes{kMean.x, kMean.y, kMean.z, 0.0f};
        const NiFloatLanes kAxisX{akBoxAxis[0].x, akBoxAxis[1].x, akBoxAxis[2].x, 0.0f};
        const NiFloatLanes kAxisY{akBoxAxis[0].y, akBoxAxis[1].y, akBoxAxis[2].y, 0.0f};
        const NiFloatLanes kAxisZ{akBoxAxis[0].z, akBoxAxis[1].z, akBoxAxis[2].z, 0.0f};
        NiFloatLanes kLastLow;
        NiFloatLanes kLastHigh;
        SpanFewByEight(pkRecord, j, iLast, kMeanLanes, kAxisX, kAxisY, kAxisZ, kLastLow, kLastHigh);
        kLow = NiMinLanes(kLow, kLastLow);
        kHigh = NiMaxLanes(kHigh, kLastHigh);
    }
}

const bool g_bHasAvx = platform::CanRunAvx();
#endif

// The same extremes for a few records, one record at a time with the three axes side by
// side (axis k in lane k of kAxisX, kAxisY, kAxisZ): nothing to fill or fold, so a range of
// a few triangles costs what its corners do. Each projection is summed as in the lanes
// above.
[[gnu::always_inline]] inline void SpanFewWith(const Record* pkRecord, int iFirst, int iLast, NiFloatLanes kMean,
                                               NiFloatLanes kAxisX, NiFloatLanes kAxisY, NiFloatLanes kAxisZ,
                                               NiFloatLanes& kLow, NiFloatLanes& kHigh) {
    // The mean under the points' entries: x y z x, y z x y, z x y z.
    const NiFloatLanes akMean[3] = {__builtin_shufflevector(kMean, kMean, 0, 1, 2, 0),
                                    __builtin_shufflevector(kMean, kMean, 1, 2, 0, 1),
                                    __builtin_shufflevector(kMean, kMean, 2, 0, 1, 2)};
    NiFloatLanes kRunLow{};
    NiFloatLanes kRunHigh{};
    const auto Project = [&](NiFloatLanes kX, NiFloatLanes kY, NiFloatLanes kZ) {
        const NiFloatLanes kProjection = kX * kAxisX + kY * kAxisY + kZ * kAxisZ;
        kRunLow = NiMinLanes(kRunLow, kProjection);
        kRunHigh = NiMaxLanes(kRunHigh, kProjection);
    };
    for (int j = iFirst; j <= iLast; ++j) {
        const float* pfPoint = pkRecord[j].m_afPoint;
        const NiFloatLanes kOffset0 = LoadLanes(pfPoint) - akMean[0];
        const NiFloatLanes kOffset1 = LoadLanes(pfPoint + 4) - akMean[1];
        const NiFloatLanes kOffset2 = LoadLanes(pfPoint + 8) - akMean[2];
        Project(NiSplatLane<0>(kOffset0), NiSplatLane<1>(kOffset0), NiSplatLane<2>(kOffset0));
        Project(NiSplatLane<3>(kOffset0), NiSplatLane<0>(kOffset1), NiSplatLane<1>(kOffset1));
        Project(NiSplatLane<2>(kOffset1), NiSplatLane<3>(kOffset1), NiSplatLane<0>(kOffset2));
    }
    kLow = kRunLow;
    kHigh = kRunHigh;
}

// The box of records iFirst..iLast: the eigenvectors as a right-handed frame around the mean,
// spanning every corner. Built once for each lane width, so that the whole fit of a small
// range is one call. The frame and the centre are worked as lanes x, y, z, each lane as
// NiVec3 works it.
template <bool bEightLanes>
[[gnu::always_inline]] inline NiOrientedBox SpanRecordsWith(const Record* pkRecord, int iFirst, int iLast,
                                                          const NiVec3& kMean, const NiMat33& kVectors, int iFew) {
    static_assert(sizeof(NiMat33) == 9 * sizeof(float) && sizeof(NiOrientedBox) == 15 * sizeof(float));
    // The rows straight from the matrix (the last from one entry early, so as not to read
    // past it), lane 3 cleared.
    const auto* pfRows = reinterpret_cast<const float*>(&kVectors);
    const NiLaneMask kXyz{-1, -1, -1, 0};
    const NiFloatLanes kAxis0 = std::bit_cast<NiFloatLanes>(std::bit_cast<NiLaneMask>(LoadLanes(pfRows)) & kXyz);
    const NiFloatLanes kAxis1 =
        std::bit_cast<NiFloatLanes>(std::bit_cast<NiLaneMask>(LoadLanes(pfRows + 3)) & kXyz);
    const NiFloatLanes kRow2 = LoadLanes(pfRows + 5);
    NiFloatLanes kAxis2 = std::bit_cast<NiFloatLanes>(
        std::bit_cast<NiLaneMask>(__builtin_shufflevector(kRow2, kRow2, 1, 2, 3, 0)) & kXyz);
    // (axis 0 x axis 1) . axis 2 < 0: axis 2 turns round, without a branch (its sign is as
    // good as random).
    const NiFloatLanes kCross = __builtin_shufflevector(kAxis0, kAxis0, 1, 2, 0, 3) *
                                    __builtin_shufflevector(kAxis1, kAxis1, 2, 0, 1, 3) -
                                __builtin_shufflevector(kAxis0, kAxis0, 2, 0, 1, 3) *
                                    __builtin_shufflevector(kAxis1, kAxis1, 1, 2, 0, 3);
    const NiFloatLanes kTerms = kCross * kAxis2;
    const float fHanded = kTerms[0] + kTerms[1] + kTerms[2];
    const std::int32_t iTurn = fHanded < 0.0f ? std::int32_t(0x80000000u) : 0;
    kAxis2 = std::bit_cast<NiFloatLanes>(std::bit_cast<NiLaneMask>(kAxis2) ^ iTurn);
    const NiFloatLanes kMeanLanes{kMean.x, kMean.y, kMean.z, 0.0f};
    NiFloatLanes kLow;
    NiFloatLanes kHigh;
    if (iLast - iFirst < iFew) {
        // The axes' x, y and z, axis k in lane k.
        const NiFloatLanes kLow01 = __builtin_shufflevector(kAxis0, kAxis1, 0, 4, 1, 5);
        const NiFloatLanes kHigh01 = __builtin_shufflevector(kAxis0, kAxis1, 2, 6, 3, 7);
        const NiFloatLanes kAxisX = __builtin_shufflevector(kLow01, kAxis2, 0, 1, 4, 7);
        const NiFloatLanes kAxisY = __builtin_shufflevector(kLow01, kAxis2, 2, 3, 5, 7);
        const NiFloatLanes kAxisZ = __builtin_shufflevector(kHigh01, kAxis2, 0, 1, 6, 7);
#if NI_EIGHT_LANES
        if constexpr (bEightLanes) {
            SpanFewByEight(pkRecord, iFirst, iLast, kMeanLanes, kAxisX, kAxisY, kAxisZ, kLow, kHigh);
        } else {
            SpanFewWith(pkRecord, iFirst, iLast, kMeanLanes, kAxisX, kAxisY, kAxisZ, kLow, kHigh);
        }
#else
        SpanFewWith(pkRecord, iFirst, iLast, kMeanLanes, kAxisX, kAxisY, kAxisZ, kLow, kHigh);
#endif
    } else {
        // A copy of the axes for the wide span, so that the box itself is written only once.
        const NiVec3 akAxis[3] = {NiVec3(kAxis0[0], kAxis0[1], kAxis0[2]), NiVec3(kAxis1[0], kAxis1[1], kAxis1[2]),
                                  NiVec3(kAxis2[0], kAxis2[1], kAxis2[2])};
#if NI_EIGHT_LANES
        if constexpr (bEightLanes) {
            SpanByEight(pkRecord, iFirst, iLast, kMean, akAxis, kLow, kHigh);
        } else {
            SpanByFour(pkRecord, iFirst, iLast, kMean, akAxis, kLow, kHigh);
        }
#else
        SpanByFour(pkRecord, iFirst, iLast, kMean, akAxis, kLow, kHigh);
#endif
    }
    const NiFloatLanes kHalf = NiFillLanes(0.5f);
    const NiFloatLanes kExtent = (kHigh - kLow) * kHalf;
    const NiFloatLanes kShift = (kHigh + kLow) * kHalf;
    NiFloatLanes kCenter = kMeanLanes + kAxis0 * NiSplatLane<0>(kShift);
    kCenter = kCenter + kAxis1 * NiSplatLane<1>(kShift);
    kCenter = kCenter + kAxis2 * NiSplatLane<2>(kShift);
    // Centre, axes and extents in the box's order; each store's fourth lane is overwritten
    // by the next but the last, which stores three. The box is made only now, after every
    // read of the records, so that its unit values are never written.
    NiOrientedBox kBox;
    auto* pcBox = reinterpret_cast<unsigned char*>(&kBox);
    std::memcpy(pcBox, &kCenter, sizeof(kCenter));
    std::memcpy(pcBox + 3 * sizeof(float), &kAxis0, sizeof(kAxis0));
    std::memcpy(pcBox + 6 * sizeof(float), &kAxis1, sizeof(kAxis1));
    std::memcpy(pcBox + 9 * sizeof(float), &kAxis2, sizeof(kAxis2));
    std::memcpy(pcBox + 12 * sizeof(float), &kExtent, 3 * sizeof(float));
    return kBox;
}

NiOrientedBox SpanRecordsByFour(const Record* pkRecord, int iFirst, int iLast, const NiVec3& kMean,
                                const NiMat33& kVectors, int iFew) {
    return SpanRecordsWith<false>(pkRecord, iFirst, iLast, kMean, kVectors, iFew);
}

#if NI_EIGHT_LANES
__attribute__((target("avx"))) NiOrientedBox SpanRecordsByEight(const Record* pkRecord, int iFirst, int iLast,
                                                                const NiVec3& kMean, const NiMat33& kVectors,
                                                                int iFew) {
    return SpanRecordsWith<true>(pkRecord, iFirst, iLast, kMean, kVectors, iFew);
}
#endif

[[gnu::always_inline]] inline NiOrientedBox SpanRecords(const Record* pkRecord, int iFirst, int iLast,
                                                      const NiVec3& kMean, const NiMat33& kVectors, bool bEightLanes,
                                                      int iFew) {
#if NI_EIGHT_LANES
    if (bEightLanes) return SpanRecordsByEight(pkRecord, iFirst, iLast, kMean, kVectors, iFew);
#else
    (void)bEightLanes;
#endif
    return SpanRecordsByFour(pkRecord, iFirst, iLast, kMean, kVectors, iFew);
}

// Moves a record in blocks of eight floats: three moves each way where the processor moves
// eight floats at once.
template <bool bByBlocks>
[[gnu::always_inline]] inline void MoveRecord(Record& kTo, const Record& kFrom) {
    if constexpr (!bByBlocks) {
        kTo = kFrom;
        return;
    }
    using Block = float __attribute__((vector_size(32), may_alias));
    static_assert(sizeof(Record) == 3 * sizeof(Block) && alignof(Record) == sizeof(Block));
    const Block* pkFrom = reinterpret_cast<const Block*>(&kFrom);
    Block* pkTo = reinterpret_cast<Block*>(&kTo);
    const Block k0 = pkFrom[0];
    const Block k1 = pkFrom[1];
    const Block k2 = pkFrom[2];
    pkTo[0] = k0;
    pkTo[1] = k1;
    pkTo[2] = k2;
}

#if NI_EIGHT_LANES
// Which of records pkRecord[0..7] go low on one axis (bit i for record i): the split's
// Side and its rule for the two halves (see SplitRecordsWith), eight records at once;
// iFirstHalf of them, from the first, are in the first half.
__attribute__((target("avx"))) inline unsigned int SidesOfEight(const Record* pkRecord, const NiVec3& kCenter,
                                                                const NiVec3& kAxis, int iFirstHalf) {
    const __m256 akCenter[3] = {_mm256_set1_ps(kCenter.x), _mm256_set1_ps(kCenter.y), _mm256_set1_ps(kCenter.z)};
    const __m256 akAxis[3] = {_mm256_set1_ps(kAxis.x), _mm256_set1_ps(kAxis.y), _mm256_set1_ps(kAxis.z)};
    // Entries 8..11 of the points (v2.z and the centroid) of records i and i + 4 side by
    // side, transposed within each half.
    __m256 akRow[4];
    for (int i = 0; i < 4; ++i) {
        akRow[i] = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_load_ps(pkRecord[i].m_afPoint + 8)),
                                        _mm_load_ps(pkRecord[i + 4].m_afPoint + 8), 1);
    }
    const __m256 kLow01 = _mm256_unpacklo_ps(akRow[0], akRow[1]);
    const __m256 kLow23 = _mm256_unpacklo_ps(akRow[2], akRow[3]);
    const __m256 kHigh01 = _mm256_unpackhi_ps(akRow[0], akRow[1]);
    const __m256 kHigh23 = _mm256_unpackhi_ps(akRow[2], akRow[3]);
    const __m256 kX = _mm256_shuffle_ps(kLow01, kLow23, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 kY = _mm256_shuffle_ps(kHigh01, kHigh23, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 kZ = _mm256_shuffle_ps(kHigh01, kHigh23, _MM_SHUFFLE(3, 2, 3, 2));
    // (c - centre) . axis, summed as NiVec3::Dot sums.
    const __m256 kSide = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(kX, akCenter[0]), akAxis[0]),
                                                     _mm256_mul_ps(_mm256_sub_ps(kY, akCenter[1]), akAxis[1])),
                                       _mm256_mul_ps(_mm256_sub_ps(kZ, akCenter[2]), akAxis[2]));
    const __m256 kZero = _mm256_setzero_ps();
    const auto uiNotBelow = static_cast<unsigned int>(_mm256_movemask_ps(_mm256_cmp_ps(kSide, kZero, _CMP_NLT_UQ)));
    const auto uiAbove = static_cast<unsigned int>(_mm256_movemask_ps(_mm256_cmp_ps(kSide, kZero, _CMP_GT_OQ)));
    const unsigned int uiFirstHalf = (1u << iFirstHalf) - 1;
    return (uiNotBelow & uiFirstHalf) | (uiAbove & ~uiFirstHalf);
}
#endif

#if NI_EIGHT_LANES
// For each pattern of eight sides (bit i set where record i goes low): how many of the
// records before record i go low.
constexpr std::array<std::array<std::uint8_t, 8>, 256> MakeLowsBefore() {
    std::array<std::array<std::uint8_t, 8>, 256> aaucLows{};
    for (unsigned int uiPattern = 0; uiPattern < 256; ++uiPattern) {
        unsigned int uiLows = 0;
        for (unsigned int i = 0; i < 8; ++i) {
            aaucLows[uiPattern][i] = static_cast<std::uint8_t>(uiLows);
            uiLows += (uiPattern >> i) & 1;
        }
    }
    return aaucLows;
}

constexpr std::array<std::array<std::uint8_t, 8>, 256> LOWS_BEFORE = MakeLowsBefore();

// The places of eight records placed one by one (bit i of uiLow set where record i goes
// low), found at once: a low record goes after the last low place and the lows before it,
// a high one before the last high place and the highs before it. iLow and iHigh move past
// the group.
// The places are unsigned (never negative) so that they index without a widening step, and
// come as multiples of uiScale (a record's size gives the records' byte offsets, which
// address them without a multiply each).
__attribute__((target("avx"))) inline void PlacesOfEight(unsigned int uiLow, int& iLow, int& iHigh,
                                                         unsigned int (&aiTo)[8], unsigned int uiScale) {
    const std::uint8_t* pucLowsBefore = LOWS_BEFORE[uiLow].data();
    const __m128i kLowsBefore = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pucLowsBefore));
    const __m128i kPattern = _mm_set1_epi32(static_cast<int>(uiLow));
    const __m128i kNextLow = _mm_set1_epi32(iLow + 1);
    const __m128i kNextHigh = _mm_set1_epi32(iHigh - 1);
    for (int h = 0; h < 2; ++h) {
        const __m128i kBit = h == 0 ? _mm_setr_epi32(1, 2, 4, 8) : _mm_setr_epi32(16, 32, 64, 128);
        const __m128i kIndex = h == 0 ? _mm_setr_epi32(0, 1, 2, 3) : _mm_setr_epi32(4, 5, 6, 7);
        const __m128i kGoesLow = _mm_cmpeq_epi32(_mm_and_si128(kPattern, kBit), kBit);
        const __m128i kLows = _mm_cvtepu8_epi32(h == 0 ? kLowsBefore : _mm_srli_si128(kLowsBefore, 4));
        // The highs before record i are i less the lows before it.
        const __m128i kFrom = _mm_blendv_epi8(_mm_sub_epi32(kNextHigh, kIndex), kNextLow, kGoesLow);
        const __m128i kPlaces = _mm_add_epi32(kFrom, kLows);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(aiTo + 4 * h),
                         uiScale == 1 ? kPlaces : _mm_mullo_epi32(kPlaces, _mm_set1_epi32(static_cast<int>(uiScale))));
    }
    const int iLows = pucLowsBefore[7] + static_cast<int>(uiLow >> 7);
    iLow += iLows;
    iHigh -= 8 - iLows;
}
#endif

// When no axis parts the records: they keep their order, first..mid low and mid+1..last high.
template <bool bLists>
inline void SplitAtMiddle(const std::uint16_t* pusCurrent, const Record* pkCurrent, std::uint16_t* pusScratch,
                          Record* pkScratch, int iFirst, int iLast, int& iLowEnd, int& iHighStart) {
    if constexpr (bLists) std::copy(pusCurrent + iFirst, pusCurrent + iLast + 1, pusScratch + iFirst);
    std::copy(pkCurrent + iFirst, pkCurrent + iLast + 1, pkScratch + iFirst);
    iLowEnd = (iFirst + iLast) / 2;
    iHighStart = iLowEnd + 1;
}

// Partition on records: each index moves with its record, so the next level reads both in
// order.
template <bool bByBlocks, bool bLists>
[[gnu::always_inline]] inline void SplitRecordsWith(const NiOrientedBox& kBox, const std::uint16_t* pusCurrent,
                                                  const Record* pkCurrent, std::uint16_t* pusScratch,
                                                  Record* pkScratch, int iFirst, int iLast, int& iLowEnd,
                                                  int& iHighStart) {
    const int iMid = (iFirst + iLast) / 2;
    // Locals, so the stores into the lists cannot be taken to change them.
    const NiVec3 kCenter = kBox.m_kCenter;
    for (const NiVec3 kAxis : kBox.m_akAxis) {
        int iLow = iFirst - 1;
        int iHigh = iLast + 1;
        // A centroid on the centre plane (or a NaN) goes by its place in the range: low in
        // the first half (up to iMid), high in the second. So the first half sends low what
        // is not below the plane, the second what is above it. No branches: the side is as
        // good as random.
        const auto Place = [&](int j, int iToLow) {
            iLow += iToLow;
            iHigh -= 1 - iToLow;
            // Chosen by arithmetic: a conditional here becomes a branch around the copy.
            const int iTo = iHigh ^ ((iLow ^ iHigh) & -iToLow);
            if constexpr (bLists) pusScratch[iTo] = pusCurrent[j];
            MoveRecord<bByBlocks>(pkScratch[iTo], pkCurrent[j]);
        };
        const auto Side = [&](int j) { return (pkCurrent[j].GetCentroid() - kCenter).Dot(kAxis); };
        int j = iFirst;
#if NI_EIGHT_LANES
        if constexpr (bByBlocks) {
            // Whole groups of eight find their sides at once; the rest one by one.
            for (; j + 7 <= iLast; j += 8) {
                const unsigned int uiLow =
                    SidesOfEight(pkCurrent + j, kCenter, kAxis, std::clamp(iMid - j + 1, 0, 8));
                unsigned int aiTo[8];
                if constexpr (bLists) {
                    PlacesOfEight(uiLow, iLow, iHigh, aiTo, 1);
                    for (int i = 0; i < 8; ++i) {
                        pusScratch[aiTo[i]] = pusCurrent[j + i];
                        MoveRecord<true>(pkScratch[aiTo[i]], pkCurrent[j + i]);
                    }
                } else {
                    PlacesOfEight(uiLow, iLow, iHigh, aiTo, sizeof(Record));
                    char* pcScratch = reinterpret_cast<char*>(pkScratch);
                    for (int i = 0; i < 8; ++i) {
                        MoveRecord<true>(*reinterpret_cast<Record*>(pcScratch + aiTo[i]), pkCurrent[j + i]);
                    }
                }
            }
        }
#endif
        for (; j <= iMid; ++j) Place(j, static_cast<int>(!(Side(j) < 0.0f)));
        for (; j <= iLast; ++j) Place(j, static_cast<int>(Side(j) > 0.0f));
        iLowEnd = iLow;
        iHighStart = iHigh;
        if (iLow >= iFirst && iHigh <= iLast) return;
    }
    SplitAtMiddle<bLists>(pusCurrent, pkCurrent, pusScratch, pkScratch, iFirst, iLast, iLowEnd, iHighStart);
}

#if NI_EIGHT_LANES
// The same split where the processor has AVX, which finds sides eight records at a time and
// moves records in fewer steps.
template <bool bLists>
__attribute__((target("avx"))) void SplitRecordsAvx(const NiOrientedBox& kBox, const std::uint16_t* pusCurrent,
                                                    const Record* pkCurrent, std::uint16_t* pusScratch,
                                                    Record* pkScratch, int iFirst, int iLast, int& iLowEnd,
                                                    int& iHighStart) {
    SplitRecordsWith<true, bLists>(kBox, pusCurrent, pkCurrent, pusScratch, pkScratch, iFirst, iLast, iLowEnd,
                                   iHighStart);
}
#endif

// Bit i set where lane i of the mask is.
inline unsigned int LaneBits(NiLaneMask kMask) {
#if defined(__SSE__)
    return static_cast<unsigned int>(_mm_movemask_ps(std::bit_cast<__m128>(kMask)));
#else
    unsigned int uiBits = 0;
    for (int i = 0; i < NI_FLOAT_LANES; ++i) uiBits |= (kMask[i] != 0 ? 1u : 0u) << i;
    return uiBits;
#endif
}

// The sides of centroids on a box's three axes at once, axis k in lane k, each by the same
// sum as Side.
class CentroidSides {
public:
    // Each lane vector is one shuffle of rows of four loaded from the box's 15 floats
    // (centre, axes, extents); the lanes nothing reads (3 of the axes, 0 of the centre) keep
    // whatever the shuffle puts there.
    explicit CentroidSides(const NiOrientedBox& kBox) {
        const auto* pfBox = reinterpret_cast<const float*>(&kBox);
        m_kAxisX = __builtin_shufflevector(LoadLanes(pfBox + 3), LoadLanes(pfBox + 7), 0, 3, 6, 7);
        m_kAxisY = __builtin_shufflevector(LoadLanes(pfBox + 4), LoadLanes(pfBox + 7), 0, 3, 7, 7);
        m_kAxisZ = __builtin_shufflevector(LoadLanes(pfBox + 5), LoadLanes(pfBox + 8), 0, 3, 7, 7);
        const NiFloatLanes kCentre = LoadLanes(pfBox);
        m_kCenter = __builtin_shufflevector(kCentre, kCentre, 3, 0, 1, 2);
    }

    // Bit k set where the record goes low on axis k: in the first half of a range what is
    // not below the centre, in the second what is above it.
    unsigned int GoesLow(const Record& kRecord, bool bFirstHalf) const {
        const NiFloatLanes kOffset = LoadLanes(kRecord.m_afPoint + 8) - m_kCenter;
        const NiFloatLanes kSide = NiSplatLane<1>(kOffset) * m_kAxisX + NiSplatLane<2>(kOffset) * m_kAxisY +
                                   NiSplatLane<3>(kOffset) * m_kAxisZ;
        const NiFloatLanes kZero{};
        return (bFirstHalf ? LaneBits(~(kSide < kZero)) : LaneBits(kSide > kZero)) & 7u;
    }

private:
    NiFloatLanes m_kAxisX;
    NiFloatLanes m_kAxisY;
    NiFloatLanes m_kAxisZ;
    // Under entries 8..11 of the points (v2.z and the centroid).
    NiFloatLanes m_kCenter;
};

// Whether the second of two records is the one that goes low when they split: where the
// first axis that parts them sends it low. Otherwise the first goes low (also when no axis
// parts them and the split falls in the middle).
inline bool SecondOfPairGoesLow(const NiOrientedBox& kBox, const Record& kFirst, const Record& kSecond) {
    const CentroidSides kSides(kBox);
    const unsigned int uiSecondLow = kSides.GoesLow(kSecond, false);
    const unsigned int uiParted = kSides.GoesLow(kFirst, true) ^ uiSecondLow;
    return (uiSecondLow & uiParted & (0u - uiParted)) != 0;
}

// The same split of a range of at most eight records: the sides on all three axes are found
// at once, and the records move only for the axis that gives two parts.
template <bool bByBlocks, bool bLists>
[[gnu::always_inline]] inline void SplitFewWith(const NiOrientedBox& kBox, const std::uint16_t* pusCurrent,
                                                const Record* pkCurrent, std::uint16_t* pusScratch,
                                                Record* pkScratch, int iFirst, int iLast, int& iLowEnd,
                                                int& iHighStart) {
    const int iMid = (iFirst + iLast) / 2;
    if (iLast == iFirst + 1) {
        const int iLowFrom = SecondOfPairGoesLow(kBox, pkCurrent[iFirst], pkCurrent[iLast]) ? iLast : iFirst;
        const int iHighFrom = iFirst + iLast - iLowFrom;
        if constexpr (bLists) pusScratch[iFirst] = pusCurrent[iLowFrom];
        MoveRecord<bByBlocks>(pkScratch[iFirst], pkCurrent[iLowFrom]);
        if constexpr (bLists) pusScratch[iLast] = pusCurrent[iHighFrom];
        MoveRecord<bByBlocks>(pkScratch[iLast], pkCurrent[iHighFrom]);
        iLowEnd = iFirst;
        iHighStart = iLast;
        return;
    }
    const CentroidSides kSides(kBox);
    // Four bits a record, from the first: bit k of record i is set where it goes low on axis k.
    unsigned int uiLow = 0;
    for (int j = iFirst; j <= iLast; ++j) uiLow |= kSides.GoesLow(pkCurrent[j], j <= iMid) << (4 * (j - iFirst));
    const unsigned int uiEvery = 0x11111111u >> (4 * (7 - (iLast - iFirst)));
    for (int k = 0; k < 3; ++k) {
        const unsigned int uiAxisLow = (uiLow >> k) & uiEvery;
        if (uiAxisLow == 0 || uiAxisLow == uiEvery) continue;
#if NI_EIGHT_LANES
        if constexpr (bByBlocks && !bLists) {
            // The sides as one bit a record, and the places from them as the wide split finds
            // them (byte offsets, all at once); the places after the last record go unused.
            unsigned int uiPattern = (uiAxisLow | (uiAxisLow >> 3)) & 0x03030303u;
            uiPattern = (uiPattern | (uiPattern >> 6)) & 0x000F000Fu;
            uiPattern = (uiPattern | (uiPattern >> 12)) & 0xFFu;
            int iLow = iFirst - 1;
            int iHigh = iLast + 1;
            unsigned int aiTo[8];
            PlacesOfEight(uiPattern, iLow, iHigh, aiTo, sizeof(Record));
            char* pcScratch = reinterpret_cast<char*>(pkScratch);
            for (int i = 0; i <= iLast - iFirst; ++i) {
                MoveRecord<true>(*reinterpret_cast<Record*>(pcScratch + aiTo[i]), pkCurrent[iFirst + i]);
            }
            iLowEnd = iLow;
            iHighStart = iLow + 1;
            return;
        }
#endif
        int iLow = iFirst - 1;
        int iHigh = iLast + 1;
        for (int j = iFirst; j <= iLast; ++j) {
            const int iToLow = static_cast<int>((uiAxisLow >> (4 * (j - iFirst))) & 1);
            iLow += iToLow;
            iHigh -= 1 - iToLow;
            const int iTo = iHigh ^ ((iLow ^ iHigh) & -iToLow);
            if constexpr (bLists) pusScratch[iTo] = pusCurrent[j];
            MoveRecord<bByBlocks>(pkScratch[iTo], pkCurrent[j]);
        }
        iLowEnd = iLow;
        iHighStart = iHigh;
        return;
    }
    SplitAtMiddle<bLists>(pusCurrent, pkCurrent, pusScratch, pkScratch, iFirst, iLast, iLowEnd, iHighStart);
}

#if NI_EIGHT_LANES
template <bool bLists>
__attribute__((target("avx"))) void SplitFewAvx(const NiOrientedBox& kBox, const std::uint16_t* pusCurrent,
                                                const Record* pkCurrent, std::uint16_t* pusScratch,
                                                Record* pkScratch, int iFirst, int iLast, int& iLowEnd,
                                                int& iHighStart) {
    SplitFewWith<true, bLists>(kBox, pusCurrent, pkCurrent, pusScratch, pkScratch, iFirst, iLast, iLowEnd,
                               iHighStart);
}
#endif

template <bool bLists>
[[gnu::always_inline]] inline void SplitRecords(const NiOBBTreeBranch::BuildData& kData, const NiOrientedBox& kBox,
                                                const std::uint16_t* pusCurrent, const Record* pkCurrent,
                                                std::uint16_t* pusScratch, Record* pkScratch, int iFirst, int iLast,
                                                int& iLowEnd, int& iHighStart) {
    const bool bFew = iLast - iFirst < std::min(kData.m_iFewTriangles, MAX_FEW_TRIANGLES);
#if NI_EIGHT_LANES
    if (kData.m_bEightLanes) {
        if (bFew) {
            SplitFewAvx<bLists>(kBox, pusCurrent, pkCurrent, pusScratch, pkScratch, iFirst, iLast, iLowEnd,
                                iHighStart);
        } else {
            SplitRecordsAvx<bLists>(kBox, pusCurrent, pkCurrent, pusScratch, pkScratch, iFirst, iLast, iLowEnd,
                                    iHighStart);
        }
        return;
    }
#endif
    if (bFew) {
        SplitFewWith<false, bLists>(kBox, pusCurrent, pkCurrent, pusScratch, pkScratch, iFirst, iLast, iLowEnd,
                                    iHighStart);
    } else {
        SplitRecordsWith<false, bLists>(kBox, pusCurrent, pkCurrent, pusScratch, pkScratch, iFirst, iLast, iLowEnd,
                                        iHighStart);
    }
}

// Each triangle's area and centroid, and its record from them, four triangles at a time,
// from triangle iFrom on.
[[gnu::always_inline]] inline void MakeRecordsWith(NiOBBTreeBranch::BuildData& kData, int iFrom) {
    const int iTriangleCount = static_cast<int>(kData.GetTriangleCount());
    const bool bTable = !kData.m_akTriangle.empty();
    Record* pkRecord = kData.m_apkRecord[0].get();
    const NiFloatLanes kThird = NiFillLanes(NiOBBTreeNode::ONE_THIRD);
    for (int j = iFrom; j < iTriangleCount; j += 4) {
        const int iCount = std::min(4, iTriangleCount - j);
        NiVec3Lanes akCorner[3];
        // The records start in the mesh's order, as list 0 does.
        LoadCornerLanes(kData, [j](int i) { return j + i; }, iCount, akCorner);
        const NiVec3Lanes kCross = (akCorner[1] - akCorner[0]).Cross(akCorner[2] - akCorner[0]);
        const NiFloatLanes kArea = 0.5f * NiSqrtLanes(kCross.Dot(kCross));
        const NiVec3Lanes kCentroid = (akCorner[2] + (akCorner[0] + akCorner[1])) * kThird;
        Record* apkRecord[4];
        for (int i = 0; i < 4; ++i) apkRecord[i] = &pkRecord[j + std::min(i, iCount - 1)];
        if (bTable) {
            for (int i = 0; i < iCount; ++i) kData.m_akTriangle[j + i] = {kArea[i], kCentroid.GetLane(i)};
        }
        NiFloatLanes kIndex;
        for (int i = 0; i < 4; ++i) kIndex[i] = static_cast<float>(j + std::min(i, iCount - 1));
        MakeRecordLanes(akCorner, kArea, kCentroid, kIndex, apkRecord);
    }
}

void MakeRecords(NiOBBTreeBranch::BuildData& kData) { MakeRecordsWith(kData, 0); }

#if NI_EIGHT_LANES
// The records of triangles j..j + 7, triangle i in lane i, with the steps of MakeRecordsWith
// and MakeRecordLanes in eight lanes (the same operations in the same order, so the same
// bits); each record is written by three stores of eight floats.
__attribute__((target("avx"))) inline void MakeEightRecords(NiOBBTreeBranch::BuildData& kData, int j, __m256& kSumLow,
                                                             __m128& kSumHigh) {
    using Lanes = float __attribute__((vector_size(32)));
    struct Vec3 {
        Lanes x;
        Lanes y;
        Lanes z;
    };
    const NiVec3* apkVertex[3][8];
    for (int i = 0; i < 8; ++i) {
        const std::uint16_t* pusCorner = kData.m_pusTriangles + 3 * (j + i);
        for (int k = 0; k < 3; ++k) apkVertex[k][i] = kData.m_pkModelVertices + pusCorner[k];
    }
    Vec3 akCorner[3];
    for (int k = 0; k < 3; ++k) {
        const NiVec3* const* ppkV = apkVertex[k];
        akCorner[k].x = _mm256_setr_ps(ppkV[0]->x, ppkV[1]->x, ppkV[2]->x, ppkV[3]->x, ppkV[4]->x, ppkV[5]->x,
                                       ppkV[6]->x, ppkV[7]->x);
        akCorner[k].y = _mm256_setr_ps(ppkV[0]->y, ppkV[1]->y, ppkV[2]->y, ppkV[3]->y, ppkV[4]->y, ppkV[5]->y,
                                       ppkV[6]->y, ppkV[7]->y);
        akCorner[k].z = _mm256_setr_ps(ppkV[0]->z, ppkV[1]->z, ppkV[2]->z, ppkV[3]->z, ppkV[4]->z, ppkV[5]->z,
                                       ppkV[6]->z, ppkV[7]->z);
    }
    // (v1 - v0) x (v2 - v0), its length, and (v2 + (v0 + v1)) / 3, as NiVec3 forms them.
    const Vec3 kEdge1{akCorner[1].x - akCorner[0].x, akCorner[1].y - akCorner[0].y, akCorner[1].z - akCorner[0].z};
    const Vec3 kEdge2{akCorner[2].x - akCorner[0].x, akCorner[2].y - akCorner[0].y, akCorner[2].z - akCorner[0].z};
    const Vec3 kCross{kEdge1.y * kEdge2.z - kEdge1.z * kEdge2.y, kEdge1.z * kEdge2.x - kEdge1.x * kEdge2.z,
                      kEdge1.x * kEdge2.y - kEdge1.y * kEdge2.x};
    const Lanes kArea = 0.5f * _mm256_sqrt_ps(kCross.x * kCross.x + kCross.y * kCross.y + kCross.z * kCross.z);
    const Lanes kThird = _mm256_set1_ps(NiOBBTreeNode::ONE_THIRD);
    const Vec3 kCentroid{(akCorner[2].x + (akCorner[0].x + akCorner[1].x)) * kThird,
                         (akCorner[2].y + (akCorner[0].y + akCorner[1].y)) * kThird,
                         (akCorner[2].z + (akCorner[0].z + akCorner[1].z)) * kThird};
    if (!kData.m_akTriangle.empty()) {
        for (int i = 0; i < 8; ++i) {
            kData.m_akTriangle[j + i] = {kArea[i], NiVec3(kCentroid.x[i], kCentroid.y[i], kCentroid.z[i])};
        }
    }
    Lanes akMoment[SECOND_MOMENT_COUNT] = {};
    const Vec3* const apkPoint[4] = {&kCentroid, &akCorner[0], &akCorner[1], &akCorner[2]};
    for (const Vec3* pkPoint : apkPoint) AddOuterProduct(akMoment, *pkPoint);
    static_assert(sizeof(Record) == 3 * sizeof(Lanes));
    __m256 akEntry[3][8];
    akEntry[0][WEIGHT] = kArea;
    akEntry[0][WEIGHTED_CENTROID] = kCentroid.x * kArea;
    akEntry[0][WEIGHTED_CENTROID + 1] = kCentroid.y * kArea;
    akEntry[0][WEIGHTED_CENTROID + 2] = kCentroid.z * kArea;
    for (int k = 0; k < 4; ++k) akEntry[0][WEIGHTED_MOMENT + k] = kArea * akMoment[k];
    for (int k = 4; k < SECOND_MOMENT_COUNT; ++k) akEntry[1][WEIGHTED_MOMENT + k - 8] = kArea * akMoment[k];
    akEntry[1][TRIANGLE_INDEX - 8] =
        _mm256_cvtepi32_ps(_mm256_setr_epi32(j, j + 1, j + 2, j + 3, j + 4, j + 5, j + 6, j + 7));
    akEntry[1][UNUSED_ENTRY - 8] = _mm256_setzero_ps();
    // The points: v0, v1, v2 and the centroid, x, y and z each.
    const Lanes akPoint[12] = {akCorner[0].x, akCorner[0].y, akCorner[0].z, akCorner[1].x, akCorner[1].y, akCorner[1].z,
                               akCorner[2].x, akCorner[2].y, akCorner[2].z, kCentroid.x,   kCentroid.y,   kCentroid.z};
    for (int e = 0; e < 12; ++e) akEntry[(POINTS + e) / 8][(POINTS + e) % 8] = akPoint[e];
    Record* pkRecord = kData.m_apkRecord[0].get() + j;
    for (int b = 0; b < 3; ++b) {
        NiTransposeEight(akEntry[b]);
        for (int i = 0; i < 8; ++i) _mm256_store_ps(reinterpret_cast<float*>(pkRecord + i) + 8 * b, akEntry[b][i]);
    }
    // The weighted entries summed in record order, as AddWeighted sums them.
    for (int i = 0; i < 8; ++i) {
        kSumLow = _mm256_add_ps(kSumLow, akEntry[0][i]);
        kSumHigh = _mm_add_ps(kSumHigh, _mm256_castps256_ps128(akEntry[1][i]));
    }
}

// Whole groups of eight triangles in eight lanes, the rest as four. The root's sums are
// taken on the way, so that the build need not read every record again for them.
__attribute__((target("avx"))) void MakeRecordsAvx(NiOBBTreeBranch::BuildData& kData) {
    const int iTriangleCount = static_cast<int>(kData.GetTriangleCount());
    __m256 kSumLow = _mm256_setzero_ps();
    __m128 kSumHigh = _mm_setzero_ps();
    int j = 0;
    for (; j + 8 <= iTriangleCount; j += 8) MakeEightRecords(kData, j, kSumLow, kSumHigh);
    MakeRecordsWith(kData, j);
    const Record* pkRecord = kData.m_apkRecord[0].get();
    for (; j < iTriangleCount; ++j) AddWeighted(pkRecord[j], kSumLow, kSumHigh);
    _mm256_storeu_ps(kData.m_afRecordSums, kSumLow);
    _mm_storeu_ps(kData.m_afRecordSums + 8, kSumHigh);
    kData.m_bRecordSums = true;
}
#endif

// A range of the build still to do: the child slot its branch goes into (none for the
// root, which is there already) and the list that holds it.
struct PendingRange {
    NiOBBTreeNode** m_ppkSlot;
    int m_iFirst;
    int m_iLast;
    int m_iList;
};

// A leaf of the build still to fit: the child slot it goes into and its triangle (the batch
// keeps its corners beside it).
struct PendingLeaf {
    NiOBBTreeNode** m_ppkSlot;
    std::uint16_t m_usTriangle;
};

}  // namespace

NiOBBTreeBranch::BuildData::BuildData(std::uint16_t usTriangleCount, const std::uint16_t* pusTriangles,
                                      const NiVec3* pkModelVertices, const NiVec3* pkWorldVertices,
                                      bool bRecordsOnly)
    : m_pusTriangles(pusTriangles), m_pkModelVertices(pkModelVertices), m_pkWorldVertices(pkWorldVertices),
#if NI_EIGHT_LANES
      m_bEightLanes(g_bHasAvx),
#endif
      m_uiTriangleCount(usTriangleCount) {
    for (int l = 0; l < 2; ++l) {
        // Every record is written before it is read; the arrays are not cleared.
        m_apkRecord[l].reset(new Record[usTriangleCount]);
    }
    if (!bRecordsOnly) {
        m_akTriangle.resize(usTriangleCount);
        for (int l = 0; l < 2; ++l) m_ausList[l].resize(usTriangleCount);
        std::iota(m_ausList[0].begin(), m_ausList[0].end(), std::uint16_t{0});
    }
#if NI_EIGHT_LANES
    if (m_bEightLanes) {
        MakeRecordsAvx(*this);
        return;
    }
#endif
    MakeRecords(*this);
}

NiOBBTreeBranch::NiOBBTreeBranch(NiOBBTree* pkTree, std::uint16_t usTriangleCount,
                                 const std::uint16_t* pusTriangles, const NiVec3* pkModelVertices,
                                 const NiVec3* pkWorldVertices, int iSplitThreshold)
    : NiOBBTreeNode(pkTree) {
    // Nothing to fit: the box stays the unit box and the branch childless.
    if (usTriangleCount == 0) return;
    BuildData kData(usTriangleCount, pusTriangles, pkModelVertices, pkWorldVertices, /*bRecordsOnly=*/true);
    BuildChildren(kData, iSplitThreshold);
}

NiOBBTreeBranch::NiOBBTreeBranch(NiOBBTree* pkTree, BuildData& kData, int iSplitThreshold) : NiOBBTreeNode(pkTree) {
    if (kData.GetTriangleCount() == 0) return;
    BuildChildren(kData, iSplitThreshold);
}

NiOBBTreeBranch::NiOBBTreeBranch(NiOBBTree* pkTree, const NiOrientedBox& kModel) : NiOBBTreeNode(pkTree, kModel) {}

NiOBBTreeBranch::~NiOBBTreeBranch() = default;

NiMat33 NiOBBTreeBranch::ComputeCovariance(const BuildData& kData, const std::uint16_t* pusList, int iFirst,
                                           int iLast, NiVec3& kMean) {
    const std::vector<Record> kRecords = GatherRecords(kData, pusList, iFirst, iLast);
    NiMat33 kCovariance;
    SumCovariance(kRecords.data(), iFirst, iLast, kMean, kCovariance, kData.m_bEightLanes);
    return kCovariance;
}

NiOrientedBox NiOBBTreeBranch::FitBox(const BuildData& kData, const std::uint16_t* pusList, int iFirst, int iLast) {
    const std::vector<Record> kRecords = GatherRecords(kData, pusList, iFirst, iLast);
    NiVec3 kMean;
    NiMat33 kCovariance;
    SumCovariance(kRecords.data(), iFirst, iLast, kMean, kCovariance, kData.m_bEightLanes);
    NiVec3 kValues;
    NiMat33 kVectors;
    kCovariance.SymmetricEigenDecompose(kValues, kVectors);
    return SpanRecords(kRecords.data(), iFirst, iLast, kMean, kVectors, kData.m_bEightLanes, kData.m_iFewTriangles);
}

void NiOBBTreeBranch::Partition(const BuildData& kData, const NiOrientedBox& kBox, const std::uint16_t* pusCurrent,
                                std::uint16_t* pusScratch, int iFirst, int iLast, int& iLowEnd, int& iHighStart) {
    const std::vector<Record> kCurrent = GatherRecords(kData, pusCurrent, iFirst, iLast);
    std::vector<Record> kScratch(kCurrent.size());
    SplitRecords<true>(kData, kBox, pusCurrent, kCurrent.data(), pusScratch, kScratch.data(), iFirst, iLast,
                       iLowEnd, iHighStart);
}

void NiOBBTreeBranch::BuildChildren(BuildData& kData, int iSplitThreshold) {
    // A range splits while it spans more than this many positions past its first.
    const int iMinSpan = std::max(iSplitThreshold, 1);
    const int iLastTriangle = static_cast<int>(kData.GetTriangleCount()) - 1;
    if (iLastTriangle >= iMinSpan) m_pkStore = std::make_unique<NiOBBTreeNodeStore>(kData.GetTriangleCount());
    std::vector<PendingRange> kPending;
    kPending.reserve(64);
    kPending.push_back({nullptr, 0, iLastTriangle, 0});
    // Ranges are taken from the work left a batch at a time: they never overlap, and their
    // boxes' eigen solves run side by side. A batch of more than one range holds at most
    // kBatchRecords records (two such record ranges, read and written, fit well in a core's
    // cache): a range is then still cached when it is spanned and split after the batch's
    // sums, and its parts when the next batch sums them. The large ranges near the root go
    // one at a time.
    constexpr std::size_t kBatch = 32;
    constexpr int kBatchRecords = 2048;
    PendingRange akRange[kBatch];
    NiVec3 akMean[kBatch];
    NiMat33 akCovariance[kBatch];
    NiVec3 akValues[kBatch];
    NiMat33 akVectors[kBatch];
    // Each range splits into at most two leaves.
    constexpr std::size_t kMaxLeaves = 2 * kBatch;
    PendingLeaf akLeaf[kMaxLeaves];
    // The corners of each leaf's triangle, in its record.
    const float* apfLeafCorners[kMaxLeaves];
    NiOrientedBox akLeafBox[kMaxLeaves];
    while (!kPending.empty()) {
        unsigned int uiLeafCount = 0;
        // The first range, then as many more as keep the batch within its records.
        const std::size_t uiMost = std::min(kBatch, kPending.size());
        const PendingRange* pkTop = kPending.data() + kPending.size() - 1;
        std::size_t uiCount = 1;
        for (int iRecords = pkTop->m_iLast - pkTop->m_iFirst + 1; uiCount < uiMost; ++uiCount) {
            const PendingRange& kNext = pkTop[-static_cast<std::ptrdiff_t>(uiCount)];
            iRecords += kNext.m_iLast - kNext.m_iFirst + 1;
            if (iRecords > kBatchRecords) break;
        }
        const PendingRange* pkTaken = kPending.data() + (kPending.size() - uiCount);
        // A full batch (the usual one) is copied as a block of known size.
        if (uiCount == kBatch) {
            std::copy_n(pkTaken, kBatch, akRange);
        } else {
            std::copy_n(pkTaken, uiCount, akRange);
        }
        kPending.resize(kPending.size() - uiCount);
        // Summed last range first: the ranges last made (by the batch before) are then read
        // while still in the cache, and the first ranges of this batch, spanned and split
        // next, are the last read.
        // The root (the first batch's one range) may have had its sums taken with its records.
        const std::size_t uiFromSums = !akRange[0].m_ppkSlot && kData.m_bRecordSums ? 1 : 0;
        if (uiFromSums) {
            CovarianceFromSums(kData.m_afRecordSums, kData.m_apkRecord[0].get(), akRange[0].m_iFirst,
                               akRange[0].m_iLast, akMean[0], akCovariance[0]);
        }
        for (std::size_t b = uiCount; b-- > uiFromSums;) {
            const PendingRange& kRange = akRange[b];
            SumCovariance(kData.m_apkRecord[kRange.m_iList].get(), kRange.m_iFirst, kRange.m_iLast, akMean[b],
                          akCovariance[b], kData.m_bEightLanes);
        }
        NiMat33::SymmetricEigenDecompose(akCovariance, static_cast<unsigned int>(uiCount), akValues, akVectors);
        for (std::size_t b = 0; b < uiCount; ++b) {
            const PendingRange& kRange = akRange[b];
            const Record* pkCurrent = kData.m_apkRecord[kRange.m_iList].get();
            Record* pkScratch = kData.m_apkRecord[1 - kRange.m_iList].get();
            const NiOrientedBox kBox =
                SpanRecords(pkCurrent, kRange.m_iFirst, kRange.m_iLast, akMean[b], akVectors[b], kData.m_bEightLanes,
                            kData.m_iFewTriangles);
            // Branches below the root are made once their box is known, so their memory is
            // written once.
            NiOBBTreeBranch* pkBranch = this;
            if (kRange.m_ppkSlot) {
                pkBranch = m_pkStore->AddBranch(m_pkTree, kBox);
                *kRange.m_ppkSlot = pkBranch;
            } else {
                m_kBox.SetModel(kBox);
            }
            NiOBBTreeBranch& kBranch = *pkBranch;
            // A single triangle is never split, whatever the threshold: it has no two parts.
            if (kRange.m_iLast - kRange.m_iFirst < iMinSpan) continue;

            if (kRange.m_iLast == kRange.m_iFirst + 1 && kData.m_iFewTriangles >= 2) {
                // Two triangles part into two leaves, read where they are: neither moves.
                const int iLowAt = SecondOfPairGoesLow(kBox, pkCurrent[kRange.m_iFirst], pkCurrent[kRange.m_iLast])
                                       ? kRange.m_iLast
                                       : kRange.m_iFirst;
                const int iAt[2] = {iLowAt, kRange.m_iFirst + kRange.m_iLast - iLowAt};
                for (int c = 1; c >= 0; --c) {
                    apfLeafCorners[uiLeafCount] = pkCurrent[iAt[c]].m_afPoint;
                    akLeaf[uiLeafCount++] = {&kBranch.m_apkChild[c], TriangleOf(pkCurrent[iAt[c]])};
                }
                continue;
            }
            int iLowEnd = 0;
            int iHighStart = 0;
            SplitRecords<false>(kData, kBox, nullptr, pkCurrent, nullptr, pkScratch, kRange.m_iFirst,
                                kRange.m_iLast, iLowEnd, iHighStart);
            const int aiFirst[2] = {kRange.m_iFirst, iHighStart};
            const int aiLast[2] = {iLowEnd, kRange.m_iLast};
            for (int c = 1; c >= 0; --c) {
                if (aiFirst[c] == aiLast[c]) {
                    // The record stays where the split put it: no later range covers it.
                    apfLeafCorners[uiLeafCount] = pkScratch[aiFirst[c]].m_afPoint;
                    akLeaf[uiLeafCount++] = {&kBranch.m_apkChild[c], TriangleOf(pkScratch[aiFirst[c]])};
                } else {
                    kPending.push_back({&kBranch.m_apkChild[c], aiFirst[c], aiLast[c], 1 - kRange.m_iList});
                }
            }
        }
        // The batch's leaves are fitted together, and made in the order they were found.
        NiOBBTreeLeaf::FitTriangles(uiLeafCount, apfLeafCorners, akLeafBox, kData.m_bEightLanes);
        for (unsigned int i = 0; i < uiLeafCount; ++i) {
            *akLeaf[i].m_ppkSlot = m_pkStore->AddLeaf(m_pkTree, kData.m_pusTriangles, kData.m_pkWorldVertices,
                                                      akLeaf[i].m_usTriangle, akLeafBox[i]);
        }
    }
}

// --- Queries -------------------------------------------------------------------------------

bool NiOBBTreeBranch::TestCollision(NiOBBTreeNode* pkOther, NiAVObject* pkOwner0, NiAVObject* pkOwner1, int iBudget0,
                                    int iBudget1, int iStamp0, int iStamp1) {
    if (!pkOther || !RefreshAndOverlap(*pkOther, pkOwner0, pkOwner1, iStamp0, iStamp1)) return false;
    if (iBudget0 == 0 || iBudget1 == 0) return true;
    if (!m_apkChild[0] || !m_apkChild[1]) return true;
    // A childless branch on the other side stands for all its triangles, as a leaf does.
    if (pkOther->IsLeaf() || !pkOther->HasChildren()) {
        if (m_apkChild[0]->TestCollision(pkOther, pkOwner0, pkOwner1, iBudget0 - 1, iBudget1, iStamp0, iStamp1)) {
            return true;
        }
        return m_apkChild[1]->TestCollision(pkOther, pkOwner0, pkOwner1, iBudget0 - 1, iBudget1, iStamp0, iStamp1);
    }
    for (NiOBBTreeNode* pkMine : m_apkChild) {
        for (int i = 0; i < 2; ++i) {
            if (pkMine->TestCollision(pkOther->GetChild(i), pkOwner0, pkOwner1, iBudget0 - 1, iBudget1 - 1, iStamp0,
                                      iStamp1)) {
                return true;
            }
        }
    }
    return false;
}

int NiOBBTreeBranch::FindCollisions(NiOBBTreeNode* pkOther, NiAVObject* pkObject0, NiAVObject* pkObject1,
                                    NiAVObject* pkOwner0, NiAVObject* pkOwner1, int iBudget0, int iBudget1,
                                    int iStamp0, int iStamp1, bool& bCollided) {
    if (!pkOther || !RefreshAndOverlap(*pkOther, pkOwner0, pkOwner1, iStamp0, iStamp1)) return 0;
    if (iBudget0 == 0 || iBudget1 == 0 || !m_apkChild[0] || !m_apkChild[1]) {
        return FindBoxContact(pkOther, pkObject0, pkObject1, pkOwner0, pkOwner1, bCollided);
    }
    // Tree 0 descends to its leaves before tree 1 descends at all.
    for (NiOBBTreeNode* pkMine : m_apkChild) {
        const int iResult = pkMine->FindCollisions(pkOther, pkObject0, pkObject1, pkOwner0, pkOwner1, iBudget0 - 1,
                                                   iBudget1, iStamp0, iStamp1, bCollided);
        if (iResult > 0) return iResult;
    }
    return 0;
}

int NiOBBTreeBranch::PickTriangles(const NiVec3& kOrigin, const NiVec3& kDirection, NiRayPicker& kPicker, bool& bHit,
                                   NiAVObject* pkOwner, int iStamp) {
    RefreshFromOwner(iStamp, pkOwner);
    if (!m_kBox.IntersectsRay(kOrigin, kDirection)) return 0;
    for (NiOBBTreeNode* pkChild : m_apkChild) {
        if (!pkChild) continue;
        const int iResult = pkChild->PickTriangles(kOrigin, kDirection, kPicker, bHit, pkOwner, iStamp);
        if (iResult > 0) return iResult;
    }
    return 0;
}
