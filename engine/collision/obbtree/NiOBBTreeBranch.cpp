#include "engine/collision/obbtree/NiOBBTreeBranch.h"

#include "engine/collision/obbtree/NiOBBTreeLeaf.h"
#include "engine/collision/obbtree/NiOBBTreeNodeStore.h"
#include "engine/core/math/NiFloatLanes.h"
#include "engine/core/math/NiMat33.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace {

using Record = NiOBBTreeBranch::BuildData::Record;

enum SecondMoment { XX, XY, XZ, YY, YZ, ZZ, SECOND_MOMENT_COUNT };
// Where the record keeps the weight, the weighted centroid and the weighted moments.
enum WeightedEntry { WEIGHT = 0, WEIGHTED_CENTROID = 1, WEIGHTED_MOMENT = 4 };

void AddOuterProduct(float* pfMoment, const NiVec3& kV) {
    pfMoment[XX] += kV.x * kV.x;
    pfMoment[XY] += kV.x * kV.y;
    pfMoment[XZ] += kV.x * kV.z;
    pfMoment[YY] += kV.y * kV.y;
    pfMoment[YZ] += kV.y * kV.z;
    pfMoment[ZZ] += kV.z * kV.z;
}

// c c^T + v0 v0^T + v1 v1^T + v2 v2^T of one triangle, before weighting.
void ComputeSecondMoment(const NiVec3& kCentroid, const NiVec3* pkCorner, float* pfMoment) {
    std::fill(pfMoment, pfMoment + SECOND_MOMENT_COUNT, 0.0f);
    AddOuterProduct(pfMoment, kCentroid);
    for (int k = 0; k < 3; ++k) AddOuterProduct(pfMoment, pkCorner[k]);
}

NiFloatLanes LoadLanes(const float* pfEntries) {
    NiFloatLanes kLanes;
    std::memcpy(&kLanes, pfEntries, sizeof(kLanes));
    return kLanes;
}

// The record of triangle i from its corners and its area and centroid as kData holds them.
Record MakeRecord(const NiOBBTreeBranch::BuildData& kData, unsigned int i) {
    const std::uint16_t* pusCorner = kData.m_pusTriangles + 3 * i;
    const NiOBBTreeBranch::BuildData::Triangle& kTriangle = kData.m_akTriangle[i];
    Record kRecord;
    for (int k = 0; k < 3; ++k) kRecord.m_akCorner[k] = kData.m_pkModelVertices[pusCorner[k]];
    kRecord.m_kCentroid = kTriangle.m_kCentroid;
    // The products the covariance would otherwise form for this triangle at every level.
    const float fArea = kTriangle.m_fArea;
    float afMoment[SECOND_MOMENT_COUNT];
    ComputeSecondMoment(kRecord.m_kCentroid, kRecord.m_akCorner, afMoment);
    float* pfWeighted = kRecord.m_afWeighted;
    pfWeighted[WEIGHT] = fArea;
    pfWeighted[WEIGHTED_CENTROID + 0] = kRecord.m_kCentroid.x * fArea;
    pfWeighted[WEIGHTED_CENTROID + 1] = kRecord.m_kCentroid.y * fArea;
    pfWeighted[WEIGHTED_CENTROID + 2] = kRecord.m_kCentroid.z * fArea;
    for (int k = 0; k < SECOND_MOMENT_COUNT; ++k) pfWeighted[WEIGHTED_MOMENT + k] = fArea * afMoment[k];
    pfWeighted[10] = 0.0f;
    pfWeighted[11] = 0.0f;
    return kRecord;
}

// The records of pusList[iFirst..iLast], at the same positions of an array as long as the list.
std::vector<Record> GatherRecords(const NiOBBTreeBranch::BuildData& kData, const std::uint16_t* pusList, int iFirst,
                                  int iLast) {
    std::vector<Record> kRecords(static_cast<std::size_t>(iLast) + 1);
    for (int j = iFirst; j <= iLast; ++j) kRecords[j] = MakeRecord(kData, pusList[j]);
    return kRecords;
}

// The covariance of the triangles of records iFirst..iLast and their weighted mean.
NiMat33 SumCovariance(const Record* pkRecord, int iFirst, int iLast, NiVec3& kMean) {
    // One pass sums the weight, the weighted centroids and the weighted second moments, all
    // twelve entries of a record at once (each entry still summed in list order).
    NiFloatLanes akTotal[3] = {};
    for (int j = iFirst; j <= iLast; ++j) {
        const float* pfWeighted = pkRecord[j].m_afWeighted;
        for (int k = 0; k < 3; ++k) akTotal[k] += LoadLanes(pfWeighted + 4 * k);
    }
    float fWeight = akTotal[0][WEIGHT];
    NiVec3 kSum(akTotal[0][WEIGHTED_CENTROID], akTotal[0][WEIGHTED_CENTROID + 1], akTotal[0][WEIGHTED_CENTROID + 2]);
    float afSum[SECOND_MOMENT_COUNT];
    for (int k = 0; k < SECOND_MOMENT_COUNT; ++k) {
        afSum[k] = akTotal[(WEIGHTED_MOMENT + k) / 4][(WEIGHTED_MOMENT + k) % 4];
    }
    if (fWeight == 0.0f) {
        // Triangles without area would give 0 / 0; they all count alike instead.
        fWeight = static_cast<float>(iLast - iFirst + 1);
        kSum = NiVec3::ZERO;
        std::fill(afSum, afSum + SECOND_MOMENT_COUNT, 0.0f);
        for (int j = iFirst; j <= iLast; ++j) {
            const Record& kRecord = pkRecord[j];
            float afMoment[SECOND_MOMENT_COUNT];
            ComputeSecondMoment(kRecord.m_kCentroid, kRecord.m_akCorner, afMoment);
            kSum += kRecord.m_kCentroid;
            for (int k = 0; k < SECOND_MOMENT_COUNT; ++k) afSum[k] += afMoment[k];
        }
    }
    kMean = NiVec3(kSum.x / fWeight, kSum.y / fWeight, kSum.z / fWeight);

    const float fFactor = 0.25f / fWeight;
    const float fXY = afSum[XY] * fFactor - kMean.x * kMean.y;
    const float fXZ = afSum[XZ] * fFactor - kMean.x * kMean.z;
    const float fYZ = afSum[YZ] * fFactor - kMean.y * kMean.z;
    return NiMat33(afSum[XX] * fFactor - kMean.x * kMean.x, fXY, fXZ,
                   fXY, afSum[YY] * fFactor - kMean.y * kMean.y, fYZ,
                   fXZ, fYZ, afSum[ZZ] * fFactor - kMean.z * kMean.z);
}

// The box of records iFirst..iLast with the eigenvectors (the rows of kVectors) as axes.
NiOrientedBox SpanRecords(const Record* pkRecord, int iFirst, int iLast, const NiVec3& kMean,
                          const NiMat33& kVectors) {
    NiOrientedBox kBox;
    for (int k = 0; k < 3; ++k) kBox.m_akAxis[k] = kVectors.GetRow(k);
    if (kBox.m_akAxis[0].Cross(kBox.m_akAxis[1]).Dot(kBox.m_akAxis[2]) < 0.0f) {
        kBox.m_akAxis[2] = -kBox.m_akAxis[2];
    }

    // Lane k follows axis k: each corner's three projections at once, and the smallest and
    // largest of each triangle into the running minimum and maximum, which start at 0.
    const NiVec3* pkAxis = kBox.m_akAxis;
    const NiFloatLanes kAxisX{pkAxis[0].x, pkAxis[1].x, pkAxis[2].x, 0.0f};
    const NiFloatLanes kAxisY{pkAxis[0].y, pkAxis[1].y, pkAxis[2].y, 0.0f};
    const NiFloatLanes kAxisZ{pkAxis[0].z, pkAxis[1].z, pkAxis[2].z, 0.0f};
    NiFloatLanes kLow{};
    NiFloatLanes kHigh{};
    for (int j = iFirst; j <= iLast; ++j) {
        const NiVec3* pkCorner = pkRecord[j].m_akCorner;
        NiFloatLanes akProjection[3];
        for (int c = 0; c < 3; ++c) {
            const NiVec3 kOffset = pkCorner[c] - kMean;
            akProjection[c] = kAxisX * kOffset.x + kAxisY * kOffset.y + kAxisZ * kOffset.z;
        }
        kLow = NiMinLanes(kLow, NiMinLanes(akProjection[0], NiMinLanes(akProjection[1], akProjection[2])));
        kHigh = NiMaxLanes(kHigh, NiMaxLanes(akProjection[0], NiMaxLanes(akProjection[1], akProjection[2])));
    }
    kBox.m_kCenter = kMean;
    for (int k = 0; k < 3; ++k) {
        kBox.m_afExtent[k] = (kHigh[k] - kLow[k]) * 0.5f;
        kBox.m_kCenter += kBox.m_akAxis[k] * ((kHigh[k] + kLow[k]) * 0.5f);
    }
    return kBox;
}

// Partition on records: each index moves with its record, so the next level reads both in
// order.
void SplitRecords(const NiOrientedBox& kBox, const std::uint16_t* pusCurrent, const Record* pkCurrent,
                  std::uint16_t* pusScratch, Record* pkScratch, int iFirst, int iLast, int& iLowEnd,
                  int& iHighStart) {
    const int iMid = (iFirst + iLast) / 2;
    // Locals, so the stores into the lists cannot be taken to change them.
    const NiVec3 kCenter = kBox.m_kCenter;
    for (const NiVec3 kAxis : kBox.m_akAxis) {
        int iLow = iFirst - 1;
        int iHigh = iLast + 1;
        for (int j = iFirst; j <= iLast; ++j) {
            const Record& kRecord = pkCurrent[j];
            const float fSide = (kRecord.m_kCentroid - kCenter).Dot(kAxis);
            // A centroid on the centre plane (or a NaN) goes by its place in the range. No
            // branches: the side is as good as random.
            const int iToLow = static_cast<int>(fSide > 0.0f) |
                               (static_cast<int>(!(fSide < 0.0f)) & static_cast<int>(j <= iMid));
            iLow += iToLow;
            iHigh -= 1 - iToLow;
            // Chosen by arithmetic: a conditional here becomes a branch around the copy.
            const int iTo = iHigh ^ ((iLow ^ iHigh) & -iToLow);
            pusScratch[iTo] = pusCurrent[j];
            pkScratch[iTo] = kRecord;
        }
        iLowEnd = iLow;
        iHighStart = iHigh;
        if (iLow >= iFirst && iHigh <= iLast) return;
    }
    std::copy(pusCurrent + iFirst, pusCurrent + iLast + 1, pusScratch + iFirst);
    std::copy(pkCurrent + iFirst, pkCurrent + iLast + 1, pkScratch + iFirst);
    iLowEnd = iMid;
    iHighStart = iMid + 1;
}

// A range of the build still to do: the branch to fit over it and the list that holds it.
struct PendingRange {
    NiOBBTreeBranch* m_pkBranch;
    int m_iFirst;
    int m_iLast;
    int m_iList;
};

// A leaf of the build still to fit: the child slot it goes into, its triangle and corners.
struct PendingLeaf {
    NiOBBTreeNode** m_ppkSlot;
    std::uint16_t m_usTriangle;
    const NiVec3* m_pkCorners;
};

}  // namespace

NiOBBTreeBranch::BuildData::BuildData(std::uint16_t usTriangleCount, const std::uint16_t* pusTriangles,
                                      const NiVec3* pkModelVertices, const NiVec3* pkWorldVertices)
    : m_pusTriangles(pusTriangles), m_pkModelVertices(pkModelVertices), m_pkWorldVertices(pkWorldVertices),
      m_akTriangle(usTriangleCount) {
    for (unsigned int i = 0; i < usTriangleCount; ++i) {
        const std::uint16_t* pusCorner = pusTriangles + 3 * i;
        const NiVec3& kV0 = pkModelVertices[pusCorner[0]];
        const NiVec3& kV1 = pkModelVertices[pusCorner[1]];
        const NiVec3& kV2 = pkModelVertices[pusCorner[2]];
        Triangle& kTriangle = m_akTriangle[i];
        kTriangle.m_fArea = 0.5f * (kV1 - kV0).Cross(kV2 - kV0).Length();
        kTriangle.m_kCentroid = (kV2 + (kV0 + kV1)) * ONE_THIRD;
    }
    for (int l = 0; l < 2; ++l) {
        m_ausList[l].resize(usTriangleCount);
        // Every record is written before it is read; no need to clear them.
        m_apkRecord[l].reset(new Record[usTriangleCount]);
    }
    std::iota(m_ausList[0].begin(), m_ausList[0].end(), std::uint16_t{0});
    for (unsigned int i = 0; i < usTriangleCount; ++i) m_apkRecord[0][i] = MakeRecord(*this, i);
}

NiOBBTreeBranch::NiOBBTreeBranch(NiOBBTree* pkTree, std::uint16_t usTriangleCount,
                                 const std::uint16_t* pusTriangles, const NiVec3* pkModelVertices,
                                 const NiVec3* pkWorldVertices, int iSplitThreshold)
    : NiOBBTreeNode(pkTree) {
    // Nothing to fit: the box stays the unit box and the branch childless.
    if (usTriangleCount == 0) return;
    BuildData kData(usTriangleCount, pusTriangles, pkModelVertices, pkWorldVertices);
    BuildChildren(kData, iSplitThreshold);
}

NiOBBTreeBranch::NiOBBTreeBranch(NiOBBTree* pkTree) : NiOBBTreeNode(pkTree) {}

NiOBBTreeBranch::~NiOBBTreeBranch() = default;

NiMat33 NiOBBTreeBranch::ComputeCovariance(const BuildData& kData, const std::uint16_t* pusList, int iFirst,
                                           int iLast, NiVec3& kMean) {
    const std::vector<Record> kRecords = GatherRecords(kData, pusList, iFirst, iLast);
    return SumCovariance(kRecords.data(), iFirst, iLast, kMean);
}

NiOrientedBox NiOBBTreeBranch::FitBox(const BuildData& kData, const std::uint16_t* pusList, int iFirst, int iLast) {
    const std::vector<Record> kRecords = GatherRecords(kData, pusList, iFirst, iLast);
    NiVec3 kMean;
    const NiMat33 kCovariance = SumCovariance(kRecords.data(), iFirst, iLast, kMean);
    NiVec3 kValues;
    NiMat33 kVectors;
    kCovariance.SymmetricEigenDecompose(kValues, kVectors);
    return SpanRecords(kRecords.data(), iFirst, iLast, kMean, kVectors);
}

void NiOBBTreeBranch::Partition(const BuildData& kData, const NiOrientedBox& kBox, const std::uint16_t* pusCurrent,
                                std::uint16_t* pusScratch, int iFirst, int iLast, int& iLowEnd, int& iHighStart) {
    const std::vector<Record> kCurrent = GatherRecords(kData, pusCurrent, iFirst, iLast);
    std::vector<Record> kScratch(kCurrent.size());
    SplitRecords(kBox, pusCurrent, kCurrent.data(), pusScratch, kScratch.data(), iFirst, iLast, iLowEnd, iHighStart);
}

void NiOBBTreeBranch::BuildChildren(BuildData& kData, int iSplitThreshold) {
    // A range splits while it spans more than this many positions past its first.
    const int iMinSpan = std::max(iSplitThreshold, 1);
    const int iLastTriangle = static_cast<int>(kData.GetTriangleCount()) - 1;
    if (iLastTriangle >= iMinSpan) m_pkStore = std::make_unique<NiOBBTreeNodeStore>(kData.GetTriangleCount());
    std::vector<PendingRange> kPending;
    kPending.reserve(64);
    kPending.push_back({this, 0, iLastTriangle, 0});
    // Ranges are taken from the work left a batch at a time: they never overlap, and their
    // boxes' eigen solves run side by side.
    constexpr std::size_t kBatch = 32;
    PendingRange akRange[kBatch];
    NiVec3 akMean[kBatch];
    NiMat33 akCovariance[kBatch];
    NiVec3 akValues[kBatch];
    NiMat33 akVectors[kBatch];
    // Each range splits into at most two leaves.
    constexpr std::size_t kMaxLeaves = 2 * kBatch;
    PendingLeaf akLeaf[kMaxLeaves];
    while (!kPending.empty()) {
        unsigned int uiLeafCount = 0;
        const std::size_t uiCount = std::min(kBatch, kPending.size());
        std::copy(kPending.end() - static_cast<std::ptrdiff_t>(uiCount), kPending.end(), akRange);
        kPending.resize(kPending.size() - uiCount);
        for (std::size_t b = 0; b < uiCount; ++b) {
            const PendingRange& kRange = akRange[b];
            akCovariance[b] =
                SumCovariance(kData.m_apkRecord[kRange.m_iList].get(), kRange.m_iFirst, kRange.m_iLast, akMean[b]);
        }
        NiMat33::SymmetricEigenDecompose(akCovariance, static_cast<unsigned int>(uiCount), akValues, akVectors);
        for (std::size_t b = 0; b < uiCount; ++b) {
            const PendingRange& kRange = akRange[b];
            const std::uint16_t* pusCurrent = kData.m_ausList[kRange.m_iList].data();
            std::uint16_t* pusScratch = kData.m_ausList[1 - kRange.m_iList].data();
            const Record* pkCurrent = kData.m_apkRecord[kRange.m_iList].get();
            Record* pkScratch = kData.m_apkRecord[1 - kRange.m_iList].get();
            NiOBBTreeBranch& kBranch = *kRange.m_pkBranch;
            kBranch.m_kBox.SetModel(SpanRecords(pkCurrent, kRange.m_iFirst, kRange.m_iLast, akMean[b], akVectors[b]));
            // A single triangle is never split, whatever the threshold: it has no two parts.
            if (kRange.m_iLast - kRange.m_iFirst < iMinSpan) continue;

            int iLowEnd = 0;
            int iHighStart = 0;
            SplitRecords(kBranch.m_kBox.m_kModel, pusCurrent, pkCurrent, pusScratch, pkScratch, kRange.m_iFirst,
                         kRange.m_iLast, iLowEnd, iHighStart);
            const PendingRange akPart[2] = {{nullptr, kRange.m_iFirst, iLowEnd, 1 - kRange.m_iList},
                                            {nullptr, iHighStart, kRange.m_iLast, 1 - kRange.m_iList}};
            for (int c = 1; c >= 0; --c) {
                const PendingRange& kPart = akPart[c];
                if (kPart.m_iFirst == kPart.m_iLast) {
                    // The record stays where the split put it: no later range covers it.
                    akLeaf[uiLeafCount++] = {&kBranch.m_apkChild[c], pusScratch[kPart.m_iFirst],
                                             pkScratch[kPart.m_iFirst].m_akCorner};
                } else {
                    NiOBBTreeBranch* pkChild = m_pkStore->AddBranch(m_pkTree);
                    kBranch.m_apkChild[c] = pkChild;
                    kPending.push_back({pkChild, kPart.m_iFirst, kPart.m_iLast, kPart.m_iList});
                }
            }
        }
        // The batch's leaves are fitted together, and made in the order they were found.
        const NiVec3* apkCorners[kMaxLeaves];
        for (unsigned int i = 0; i < uiLeafCount; ++i) apkCorners[i] = akLeaf[i].m_pkCorners;
        NiOrientedBox akLeafBox[kMaxLeaves];
        NiOBBTreeLeaf::FitTriangles(uiLeafCount, apkCorners, akLeafBox);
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
