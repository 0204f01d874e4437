#include "engine/collision/obbtree/NiOBBTreeBranch.h"

#include "engine/collision/obbtree/NiOBBTreeLeaf.h"
#include "engine/core/math/NiMat33.h"

#include <algorithm>
#include <numeric>

namespace {

// The single-precision value nearest one third; stored trees depend on it.
constexpr float kThird = 0.33333334f;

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
      m_afArea(usTriangleCount), m_akCentroid(usTriangleCount),
      m_afSecondMoment(static_cast<std::size_t>(usTriangleCount) * SECOND_MOMENT_COUNT, 0.0f),
      m_akCorner(static_cast<std::size_t>(usTriangleCount) * 3) {
    for (unsigned int i = 0; i < usTriangleCount; ++i) {
        const std::uint16_t* pusCorner = pusTriangles + 3 * i;
        const NiVec3& kV0 = pkModelVertices[pusCorner[0]];
        const NiVec3& kV1 = pkModelVertices[pusCorner[1]];
        const NiVec3& kV2 = pkModelVertices[pusCorner[2]];
        m_afArea[i] = 0.5f * (kV1 - kV0).Cross(kV2 - kV0).Length();
        const NiVec3 kCentroid = (kV2 + (kV0 + kV1)) * kThird;
        m_akCentroid[i] = kCentroid;
        float* pfMoment = &m_afSecondMoment[i * SECOND_MOMENT_COUNT];
        AddOuterProduct(pfMoment, kCentroid);
        AddOuterProduct(pfMoment, kV0);
        AddOuterProduct(pfMoment, kV1);
        AddOuterProduct(pfMoment, kV2);
        m_akCorner[3 * i] = kV0;
        m_akCorner[3 * i + 1] = kV1;
        m_akCorner[3 * i + 2] = kV2;
    }
    for (std::vector<std::uint16_t>& kList : m_ausList) kList.resize(usTriangleCount);
    std::iota(m_ausList[0].begin(), m_ausList[0].end(), std::uint16_t{0});
}

NiOBBTreeBranch::NiOBBTreeBranch(NiOBBTree* pkTree, std::uint16_t usTriangleCount,
                                 const std::uint16_t* pusTriangles, const NiVec3* pkModelVertices,
                                 const NiVec3* pkWorldVertices, int iSplitThreshold)
    : NiOBBTreeNode(pkTree) {
    BuildData kData(usTriangleCount, pusTriangles, pkModelVertices, pkWorldVertices);
    BuildChildren(kData, iSplitThreshold);
}

NiMat33 NiOBBTreeBranch::ComputeCovariance(const BuildData& kData, const std::uint16_t* pusList, int iFirst,
                                           int iLast, NiVec3& kMean) {
    float fWeight = 0.0f;
    NiVec3 kSum = NiVec3::ZERO;
    for (int j = iFirst; j <= iLast; ++j) {
        const std::uint16_t i = pusList[j];
        fWeight += kData.m_afArea[i];
        kSum += kData.m_akCentroid[i] * kData.m_afArea[i];
    }
    // Triangles without area would give 0 / 0; they all count alike instead.
    const bool bEqualWeights = fWeight == 0.0f;
    if (bEqualWeights) {
        fWeight = static_cast<float>(iLast - iFirst + 1);
        kSum = NiVec3::ZERO;
        for (int j = iFirst; j <= iLast; ++j) kSum += kData.m_akCentroid[pusList[j]];
    }
    kMean = NiVec3(kSum.x / fWeight, kSum.y / fWeight, kSum.z / fWeight);

    float afSum[SECOND_MOMENT_COUNT] = {};
    for (int j = iFirst; j <= iLast; ++j) {
        const std::uint16_t i = pusList[j];
        const float* pfMoment = &kData.m_afSecondMoment[static_cast<std::size_t>(i) * SECOND_MOMENT_COUNT];
        const float fArea = bEqualWeights ? 1.0f : kData.m_afArea[i];
        for (int k = 0; k < SECOND_MOMENT_COUNT; ++k) afSum[k] += fArea * pfMoment[k];
    }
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

    NiOrientedBox kBox;
    for (int k = 0; k < 3; ++k) kBox.m_akAxis[k] = kVectors.GetRow(k);
    if (kBox.m_akAxis[0].Cross(kBox.m_akAxis[1]).Dot(kBox.m_akAxis[2]) < 0.0f) {
        kBox.m_akAxis[2] = -kBox.m_akAxis[2];
    }

    float afLow[3] = {0.0f, 0.0f, 0.0f};
    float afHigh[3] = {0.0f, 0.0f, 0.0f};
    for (int j = iFirst; j <= iLast; ++j) {
        const NiVec3* pkCorner = &kData.m_akCorner[3 * static_cast<std::size_t>(pusList[j])];
        for (int c = 0; c < 3; ++c) {
            const NiVec3 kOffset = pkCorner[c] - kMean;
            for (int k = 0; k < 3; ++k) {
                const float fProjection = kOffset.Dot(kBox.m_akAxis[k]);
                afLow[k] = std::min(afLow[k], fProjection);
                afHigh[k] = std::max(afHigh[k], fProjection);
            }
        }
    }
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
            const float fSide = (kData.m_akCentroid[i] - kBox.m_kCenter).Dot(kAxis);
            // A centroid on the centre plane (or a NaN) goes by its place in the range.
            const bool bLow = fSide > 0.0f || (!(fSide < 0.0f) && j <= iMid);
            if (bLow) {
                pusScratch[++iLowEnd] = i;
            } else {
                pusScratch[--iHighStart] = i;
            }
        }
        if (iLowEnd >= iFirst && iHighStart <= iLast) return;
    }
    std::copy(pusCurrent + iFirst, pusCurrent + iLast + 1, pusScratch + iFirst);
    iLowEnd = iMid;
    iHighStart = iMid + 1;
}

void NiOBBTreeBranch::BuildChildren(BuildData& kData, int iSplitThreshold) {
    std::vector<PendingRange> kPending;
    kPending.reserve(64);
    kPending.push_back({this, 0, static_cast<int>(kData.GetTriangleCount()) - 1, 0});
    while (!kPending.empty()) {
        const PendingRange kRange = kPending.back();
        kPending.pop_back();
        const std::uint16_t* pusCurrent = kData.m_ausList[kRange.m_iList].data();
        std::uint16_t* pusScratch = kData.m_ausList[1 - kRange.m_iList].data();
        NiOBBTreeBranch& kBranch = *kRange.m_pkBranch;
        kBranch.m_kBox.SetModel(FitBox(kData, pusCurrent, kRange.m_iFirst, kRange.m_iLast));
        if (kRange.m_iLast - kRange.m_iFirst < iSplitThreshold) continue;

        int iLowEnd = 0;
        int iHighStart = 0;
        Partition(kData, kBranch.m_kBox.m_kModel, pusCurrent, pusScratch, kRange.m_iFirst, kRange.m_iLast, iLowEnd,
                  iHighStart);
        const PendingRange akPart[2] = {{nullptr, kRange.m_iFirst, iLowEnd, 1 - kRange.m_iList},
                                        {nullptr, iHighStart, kRange.m_iLast, 1 - kRange.m_iList}};
        // The high part is pushed first so that the low part is built first.
        for (int c = 1; c >= 0; --c) {
            const PendingRange& kPart = akPart[c];
            if (kPart.m_iFirst == kPart.m_iLast) {
                kBranch.m_apkChild[c] = new NiOBBTreeLeaf(m_pkTree, kData.m_pusTriangles, kData.m_pkModelVertices,
                                                          kData.m_pkWorldVertices, pusScratch[kPart.m_iFirst]);
            } else {
                auto* pkChild = new NiOBBTreeBranch(m_pkTree);
                kBranch.m_apkChild[c] = pkChild;
                kPending.push_back({pkChild, kPart.m_iFirst, kPart.m_iLast, kPart.m_iList});
            }
        }
    }
}
