#include "engine/collision/obbtree/NiOBBTreeBranch.h"

#include "engine/collision/obbtree/NiOBBTreeLeaf.h"
#include "engine/collision/obbtree/NiOBBTreeNodeStore.h"
#include "engine/core/math/NiMat33.h"

#include <algorithm>
#include <numeric>

namespace {

enum SecondMoment { XX, XY, XZ, YY, YZ, ZZ, SECOND_MOMENT_COUNT };

void AddOuterProduct(float* pfMoment, const NiVec3& kV) {
    pfMoment[XX] += kV.x * kV.x;
    pfMoment[XY] += kV.x * kV.y;
    pfMoment[XZ] += kV.x * kV.z;
    pfMoment[YY] += kV.y * kV.y;
    pfMoment[YZ] += kV.y * kV.z;
    pfMoment[ZZ] += kV.z * kV.z;
}

// A range of the build still to do: the branch to fit over it and the list that holds it.
struct PendingRange {
    NiOBBTreeBranch* m_pkBranch;
    int m_iFirst;
    int m_iLast;
    int m_iList;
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
        float* pfMoment = kTriangle.m_afSecondMoment;
        std::fill(pfMoment, pfMoment + SECOND_MOMENT_COUNT, 0.0f);
        AddOuterProduct(pfMoment, kTriangle.m_kCentroid);
        AddOuterProduct(pfMoment, kV0);
        AddOuterProduct(pfMoment, kV1);
        AddOuterProduct(pfMoment, kV2);
        kTriangle.m_akCorner[0] = kV0;
        kTriangle.m_akCorner[1] = kV1;
        kTriangle.m_akCorner[2] = kV2;
    }
    for (std::vector<std::uint16_t>& kList : m_ausList) kList.resize(usTriangleCount);
    std::iota(m_ausList[0].begin(), m_ausList[0].end(), std::uint16_t{0});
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
    // One pass gathers the weight, the weighted centroids and the weighted second moments.
    float fWeight = 0.0f;
    NiVec3 kSum = NiVec3::ZERO;
    float afSum[SECOND_MOMENT_COUNT] = {};
    for (int j = iFirst; j <= iLast; ++j) {
        const BuildData::Triangle& kTriangle = kData.m_akTriangle[pusList[j]];
        const float fArea = kTriangle.m_fArea;
        fWeight += fArea;
        kSum += kTriangle.m_kCentroid * fArea;
        for (int k = 0; k < SECOND_MOMENT_COUNT; ++k) afSum[k] += fArea * kTriangle.m_afSecondMoment[k];
    }
    if (fWeight == 0.0f) {
        // Triangles without area would give 0 / 0; they all count alike instead.
        fWeight = static_cast<float>(iLast - iFirst + 1);
        kSum = NiVec3::ZERO;
        std::fill(afSum, afSum + SECOND_MOMENT_COUNT, 0.0f);
        for (int j = iFirst; j <= iLast; ++j) {
            const BuildData::Triangle& kTriangle = kData.m_akTriangle[pusList[j]];
            kSum += kTriangle.m_kCentroid;
            for (int k = 0; k < SECOND_MOMENT_COUNT; ++k) afSum[k] += kTriangle.m_afSecondMoment[k];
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

NiOrientedBox NiOBBTreeBranch::FitBox(const BuildData& kData, const std::uint16_t* pusList, int iFirst, int iLast) {
    NiVec3 kMean;
    const NiMat33 kCovariance = ComputeCovariance(kData, pusList, iFirst, iLast, kMean);
    NiVec3 kValues;
    NiMat33 kVectors;
    kCovariance.SymmetricEigenDecompose(kValues, kVectors);
    return SpanBox(kData, pusList, iFirst, iLast, kMean, kVectors);
}

NiOrientedBox NiOBBTreeBranch::SpanBox(const BuildData& kData, const std::uint16_t* pusList, int iFirst, int iLast,
                                       const NiVec3& kMean, const NiMat33& kVectors) {
    NiOrientedBox kBox;
    for (int k = 0; k < 3; ++k) kBox.m_akAxis[k] = kVectors.GetRow(k);
    if (kBox.m_akAxis[0].Cross(kBox.m_akAxis[1]).Dot(kBox.m_akAxis[2]) < 0.0f) {
        kBox.m_akAxis[2] = -kBox.m_akAxis[2];
    }

    // The smallest and largest projection of each triangle go into the running minimum and
    // maximum at once, so each of the six is one short chain per triangle. Both start at 0.
    const NiVec3 kAxis0 = kBox.m_akAxis[0];
    const NiVec3 kAxis1 = kBox.m_akAxis[1];
    const NiVec3 kAxis2 = kBox.m_akAxis[2];
    float fLow0 = 0.0f;
    float fLow1 = 0.0f;
    float fLow2 = 0.0f;
    float fHigh0 = 0.0f;
    float fHigh1 = 0.0f;
    float fHigh2 = 0.0f;
    for (int j = iFirst; j <= iLast; ++j) {
        const NiVec3* pkCorner = kData.m_akTriangle[pusList[j]].m_akCorner;
        const NiVec3 kOffsetA = pkCorner[0] - kMean;
        const NiVec3 kOffsetB = pkCorner[1] - kMean;
        const NiVec3 kOffsetC = pkCorner[2] - kMean;
        const float fA0 = kOffsetA.Dot(kAxis0);
        const float fB0 = kOffsetB.Dot(kAxis0);
        const float fC0 = kOffsetC.Dot(kAxis0);
        const float fA1 = kOffsetA.Dot(kAxis1);
        const float fB1 = kOffsetB.Dot(kAxis1);
        const float fC1 = kOffsetC.Dot(kAxis1);
        const float fA2 = kOffsetA.Dot(kAxis2);
        const float fB2 = kOffsetB.Dot(kAxis2);
        const float fC2 = kOffsetC.Dot(kAxis2);
        fLow0 = std::min(fLow0, std::min(fA0, std::min(fB0, fC0)));
        fLow1 = std::min(fLow1, std::min(fA1, std::min(fB1, fC1)));
        fLow2 = std::min(fLow2, std::min(fA2, std::min(fB2, fC2)));
        fHigh0 = std::max(fHigh0, std::max(fA0, std::max(fB0, fC0)));
        fHigh1 = std::max(fHigh1, std::max(fA1, std::max(fB1, fC1)));
        fHigh2 = std::max(fHigh2, std::max(fA2, std::max(fB2, fC2)));
    }
    const float afLow[3] = {fLow0, fLow1, fLow2};
    const float afHigh[3] = {fHigh0, fHigh1, fHigh2};
    kBox.m_kCenter = kMean;
    for (int k = 0; k < 3; ++k) {
        kBox.m_afExtent[k] = (afHigh[k] - afLow[k]) * 0.5f;
        kBox.m_kCenter += kBox.m_akAxis[k] * ((afHigh[k] + afLow[k]) * 0.5f);
    }
    return kBox;
}

void NiOBBTreeBranch::Partition(const BuildData& kData, const NiOrientedBox& kBox, const std::uint16_t* pusCurrent,
                                std::uint16_t* pusScratch, int iFirst, int iLast, int& iLowEnd, int& iHighStart) {
    const int iMid = (iFirst + iLast) / 2;
    for (const NiVec3& kAxis : kBox.m_akAxis) {
        iLowEnd = iFirst - 1;
        iHighStart = iLast + 1;
        for (int j = iFirst; j <= iLast; ++j) {
            const std::uint16_t i = pusCurrent[j];
            const float fSide = (kData.m_akTriangle[i].m_kCentroid - kBox.m_kCenter).Dot(kAxis);
            // A centroid on the centre plane (or a NaN) goes by its place in the range. No
            // branches: the side is as good as random.
            const int iLow = static_cast<int>(fSide > 0.0f) |
                             (static_cast<int>(!(fSide < 0.0f)) & static_cast<int>(j <= iMid));
            iLowEnd += iLow;
            iHighStart -= 1 - iLow;
            pusScratch[iLow ? iLowEnd : iHighStart] = i;
        }
        if (iLowEnd >= iFirst && iHighStart <= iLast) return;
    }
    std::copy(pusCurrent + iFirst, pusCurrent + iLast + 1, pusScratch + iFirst);
    iLowEnd = iMid;
    iHighStart = iMid + 1;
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
    while (!kPending.empty()) {
        const std::size_t uiCount = std::min(kBatch, kPending.size());
        std::copy(kPending.end() - static_cast<std::ptrdiff_t>(uiCount), kPending.end(), akRange);
        kPending.resize(kPending.size() - uiCount);
        for (std::size_t b = 0; b < uiCount; ++b) {
            const PendingRange& kRange = akRange[b];
            akCovariance[b] = ComputeCovariance(kData, kData.m_ausList[kRange.m_iList].data(), kRange.m_iFirst,
                                                kRange.m_iLast, akMean[b]);
        }
        NiMat33::SymmetricEigenDecompose(akCovariance, static_cast<unsigned int>(uiCount), akValues, akVectors);
        for (std::size_t b = 0; b < uiCount; ++b) {
            const PendingRange& kRange = akRange[b];
            const std::uint16_t* pusCurrent = kData.m_ausList[kRange.m_iList].data();
            std::uint16_t* pusScratch = kData.m_ausList[1 - kRange.m_iList].data();
            NiOBBTreeBranch& kBranch = *kRange.m_pkBranch;
            kBranch.m_kBox.SetModel(
                SpanBox(kData, pusCurrent, kRange.m_iFirst, kRange.m_iLast, akMean[b], akVectors[b]));
            // A single triangle is never split, whatever the threshold: it has no two parts.
            if (kRange.m_iLast - kRange.m_iFirst < iMinSpan) continue;

            int iLowEnd = 0;
            int iHighStart = 0;
            Partition(kData, kBranch.m_kBox.m_kModel, pusCurrent, pusScratch, kRange.m_iFirst, kRange.m_iLast,
                      iLowEnd, iHighStart);
            const PendingRange akPart[2] = {{nullptr, kRange.m_iFirst, iLowEnd, 1 - kRange.m_iList},
                                            {nullptr, iHighStart, kRange.m_iLast, 1 - kRange.m_iList}};
            for (int c = 1; c >= 0; --c) {
                const PendingRange& kPart = akPart[c];
                if (kPart.m_iFirst == kPart.m_iLast) {
                    kBranch.m_apkChild[c] = m_pkStore->AddLeaf(m_pkTree, kData.m_pusTriangles,
                                                               kData.m_pkModelVertices, kData.m_pkWorldVertices,
                                                               pusScratch[kPart.m_iFirst]);
                } else {
                    NiOBBTreeBranch* pkChild = m_pkStore->AddBranch(m_pkTree);
                    kBranch.m_apkChild[c] = pkChild;
                    kPending.push_back({pkChild, kPart.m_iFirst, kPart.m_iLast, kPart.m_iList});
                }
            }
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
