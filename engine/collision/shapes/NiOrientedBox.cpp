/*
 * Fits an oriented box to a set of points, compares boxes and moves them through a stream. The fit
 * gathers the mean and the world-axis range first; that range decides between a box on the world
 * axes and one on the eigenvectors of the covariance. Reading and writing must keep the same field
 * order.
 */
#include "engine/collision/shapes/NiOrientedBox.h"

#include "engine/core/math/NiMat33.h"
#include "engine/core/stream/NiObjectStream.h"
#include "engine/core/stream/NiStreamMath.h"

#include <algorithm>

namespace {

constexpr unsigned int kFloatSize = sizeof(float);

float Component(const NiVec3& kVector, int iAxis) {
    return iAxis == 0 ? kVector.x : (iAxis == 1 ? kVector.y : kVector.z);
}

}  // namespace

void NiOrientedBox::FitPoints(std::uint16_t usCount, const NiVec3* pkPoints) {
    // With no points the mean would divide by 0, and the seeding from pkPoints[0] would read
    // outside the array.
    if (usCount == 0 || !pkPoints) return;

    NiVec3 kSum = NiVec3::ZERO;
    NiVec3 kMin = pkPoints[0];
    NiVec3 kMax = pkPoints[0];
    for (std::uint16_t i = 0; i < usCount; ++i) {
        const NiVec3& kPoint = pkPoints[i];
        kSum += kPoint;
        kMin = NiVec3(std::min(kMin.x, kPoint.x), std::min(kMin.y, kPoint.y), std::min(kMin.z, kPoint.z));
        kMax = NiVec3(std::max(kMax.x, kPoint.x), std::max(kMax.y, kPoint.y), std::max(kMax.z, kPoint.z));
    }
    const NiVec3 kMean = kSum.DivideBy(static_cast<float>(usCount));

    // The test is exact, and a single point or a set of identical points also takes this branch.
    if (kMin.x == kMax.x || kMin.y == kMax.y || kMin.z == kMax.z) {
        // Flat along a world axis: the covariance would have a zero eigenvalue and no
        // well-defined frame, so the box stays on the world axes. The centre is the mean,
        // not the middle of the range.
        m_kCenter = kMean;
        for (int k = 0; k < 3; ++k) {
            m_akAxis[k] = NiMat33::IDENTITY.GetRow(k);
            const float fExtent = (Component(kMax, k) - Component(kMin, k)) * 0.5f;
            // Points with x from 0 to 4 and z fixed at 5 get an x extent of 2 and a z extent of
            // FLAT_EXTENT.
            m_afExtent[k] = fExtent > 0.0f ? fExtent : FLAT_EXTENT;
        }
        return;
    }

    float afCovariance[3][3] = {};
    for (std::uint16_t i = 0; i < usCount; ++i) {
        const NiVec3 kOffset = pkPoints[i] - kMean;
        for (int r = 0; r < 3; ++r) {
            // The matrix is symmetric, so only the entries with c >= r are summed; the constructor
            // call below mirrors them.
            for (int c = r; c < 3; ++c) afCovariance[r][c] += Component(kOffset, r) * Component(kOffset, c);
        }
    }
    const float fInverseCount = 1.0f / static_cast<float>(usCount);
    const NiMat33 kCovariance(afCovariance[0][0] * fInverseCount, afCovariance[0][1] * fInverseCount,
                              afCovariance[0][2] * fInverseCount, afCovariance[0][1] * fInverseCount,
                              afCovariance[1][1] * fInverseCount, afCovariance[1][2] * fInverseCount,
                              afCovariance[0][2] * fInverseCount, afCovariance[1][2] * fInverseCount,
                              afCovariance[2][2] * fInverseCount);
    NiVec3 kValues;
    NiMat33 kVectors;
    kCovariance.SymmetricEigenDecompose(kValues, kVectors);
    // The eigenvectors are taken from the rows of the result, one row for each box axis.
    for (int k = 0; k < 3; ++k) m_akAxis[k] = kVectors.GetRow(k);

    float afLow[3];
    float afHigh[3];
    // The range starts from the first point's projection, not from 0, so it holds only values the
    // points really reach.
    for (int k = 0; k < 3; ++k) afLow[k] = afHigh[k] = (pkPoints[0] - kMean).Dot(m_akAxis[k]);
    for (std::uint16_t i = 1; i < usCount; ++i) {
        const NiVec3 kOffset = pkPoints[i] - kMean;
        for (int k = 0; k < 3; ++k) {
            const float fProjection = kOffset.Dot(m_akAxis[k]);
            afLow[k] = std::min(afLow[k], fProjection);
            afHigh[k] = std::max(afHigh[k], fProjection);
        }
    }
    m_kCenter = kMean;
    for (int k = 0; k < 3; ++k) {
        m_afExtent[k] = (afHigh[k] - afLow[k]) * 0.5f;
        // The mean need not lie midway between the extremes: projections from -1 to 3 give an
        // extent of 2 and shift the centre by 1 along the axis.
        m_kCenter += m_akAxis[k] * ((afHigh[k] + afLow[k]) * 0.5f);
    }
}

bool NiOrientedBox::Equals(const NiOrientedBox& kOther) const {
    if (!m_kCenter.Equals(kOther.m_kCenter)) return false;
    for (int k = 0; k < 3; ++k) {
        if (!m_akAxis[k].Equals(kOther.m_akAxis[k]) || m_afExtent[k] != kOther.m_afExtent[k]) return false;
    }
    return true;
}

bool NiOrientedBox::ReadFromStream(NiObjectStream& kStream) {
    bool bRead = NiStreamLoad(kStream, m_kCenter);
    // The load stands before bRead in the && so that it still runs after an earlier failure and
    // each axis is attempted in turn.
    for (NiVec3& kAxis : m_akAxis) bRead = NiStreamLoad(kStream, kAxis) && bRead;
    // The extents are likewise read whatever happened before. The box is filled in place, so after
    // a false result its values should not be relied on.
    return kStream.Read(m_afExtent, sizeof(m_afExtent), &kFloatSize, 1) && bRead;
}

void NiOrientedBox::WriteToStream(NiObjectStream& kStream) const {
    // This order of centre, axes and extents is what ReadFromStream expects; changing one side
    // alone would make stored boxes load with mixed-up values.
    NiStreamSave(kStream, m_kCenter);
    for (const NiVec3& kAxis : m_akAxis) NiStreamSave(kStream, kAxis);
    kStream.Write(m_afExtent, sizeof(m_afExtent), &kFloatSize, 1);
}
