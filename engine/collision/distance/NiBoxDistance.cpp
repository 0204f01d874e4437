#include "engine/collision/distance/NiBoxDistance.h"

#include "engine/collision/shapes/NiLineSegment.h"
#include "engine/collision/shapes/NiOrientedBox.h"
#include "engine/core/math/NiVec3.h"

#include <cmath>
#include <limits>

namespace {

// Clamps one box coordinate to [-extent, extent] and returns its squared excess.
float ClampToExtent(float& fQ, float fExtent) {
    float fDelta = 0.0f;
    if (fQ < -fExtent) {
        fDelta = fQ + fExtent;
        fQ = -fExtent;
    } else if (fQ > fExtent) {
        fDelta = fQ - fExtent;
        fQ = fExtent;
    }
    return fDelta * fDelta;
}

// The line in box coordinates, reflected so that every direction component is >= 0. The
// cases move m_afPoint onto the box and accumulate the squared distance.
struct LineBoxState {
    const float* m_pfExtent;
    float m_afPoint[3];
    float m_afDirection[3];
    float m_fSqrDistance;
    float m_fParameter;

    // Clamps one coordinate to the box, adding its squared excess.
    void ClampAxis(int i) { m_fSqrDistance += ClampToExtent(m_afPoint[i], m_pfExtent[i]); }

    // The line against the edge of face i0 = +e that runs along i1, at i2 = -e (the edge
    // point is (e0, t - e1, -e2) with t clamped to the edge when fTmp passes its end).
    void EdgeAlong(int i0, int i1, int i2, const float* pfPmE, const float* pfPpE, float fLSqr, float fTmp) {
        const float* pfD = m_afDirection;
        const float* pfE = m_pfExtent;
        const float fFullLSqr = fLSqr + pfD[i1] * pfD[i1];
        if (fTmp <= 2.0f * fLSqr * pfE[i1]) {
            const float fT = fTmp / fLSqr;
            SettleOnEdge(i0, i1, i2, pfPmE, pfPpE, fFullLSqr, pfPpE[i1] - fT, fT - pfE[i1]);
        } else {
            SettleOnEdge(i0, i1, i2, pfPmE, pfPpE, fFullLSqr, pfPmE[i1], pfE[i1]);
        }
    }

    // Ends on the point (e0, fAlong, -e2) of that edge, whose offset from the line's point
    // along i1 is fOffset; fFullLSqr is the squared length of the direction.
    void SettleOnEdge(int i0, int i1, int i2, const float* pfPmE, const float* pfPpE, float fFullLSqr,
                      float fOffset, float fAlong) {
        const float* pfD = m_afDirection;
        const float fDelta = pfD[i0] * pfPmE[i0] + pfD[i1] * fOffset + pfD[i2] * pfPpE[i2];
        const float fParam = -fDelta / fFullLSqr;
        m_fSqrDistance += pfPmE[i0] * pfPmE[i0] + fOffset * fOffset + pfPpE[i2] * pfPpE[i2] + fDelta * fParam;
        m_fParameter = fParam;
        m_afPoint[i0] = m_pfExtent[i0];
        m_afPoint[i1] = fAlong;
        m_afPoint[i2] = -m_pfExtent[i2];
    }

    // The temporary of the edge along i1 at i2 = -e: where along that edge the line passes.
    float EdgeTmp(int i0, int i1, int i2, const float* pfPmE, const float* pfPpE, float& fLSqr) const {
        const float* pfD = m_afDirection;
        fLSqr = pfD[i0] * pfD[i0] + pfD[i2] * pfD[i2];
        return fLSqr * pfPpE[i1] - pfD[i1] * (pfD[i0] * pfPmE[i0] + pfD[i2] * pfPpE[i2]);
    }
};

// The line reaches the plane of face i0 = +e before the other faces' planes: it passes
// through the face, or beside it, nearest one of the edges at i1 = -e or i2 = -e or their
// shared corner.
void LineBoxFaceCase(int i0, int i1, int i2, const float* pfPmE, LineBoxState& kState) {
    const float* pfD = kState.m_afDirection;
    const float* pfE = kState.m_pfExtent;
    float* pfP = kState.m_afPoint;
    float afPpE[3] = {0.0f, 0.0f, 0.0f};
    afPpE[i1] = pfP[i1] + pfE[i1];
    afPpE[i2] = pfP[i2] + pfE[i2];
    const bool bInsideAlongI1 = pfD[i0] * afPpE[i1] >= pfD[i1] * pfPmE[i0];
    const bool bInsideAlongI2 = pfD[i0] * afPpE[i2] >= pfD[i2] * pfPmE[i0];
    float fLSqr = 0.0f;

    if (bInsideAlongI1 && bInsideAlongI2) {
        // The line meets the face itself.
        const float fInverse = 1.0f / pfD[i0];
        pfP[i0] = pfE[i0];
        pfP[i1] -= pfD[i1] * pfPmE[i0] * fInverse;
        pfP[i2] -= pfD[i2] * pfPmE[i0] * fInverse;
        kState.m_fParameter = -pfPmE[i0] * fInverse;
        return;
    }
    if (bInsideAlongI1) {
        // Below the face along i2.
        const float fTmp = kState.EdgeTmp(i0, i1, i2, pfPmE, afPpE, fLSqr);
        kState.EdgeAlong(i0, i1, i2, pfPmE, afPpE, fLSqr, fTmp);
        return;
    }
    if (bInsideAlongI2) {
        // Below the face along i1.
        const float fTmp = kState.EdgeTmp(i0, i2, i1, pfPmE, afPpE, fLSqr);
        kState.EdgeAlong(i0, i2, i1, pfPmE, afPpE, fLSqr, fTmp);
        return;
    }
    // Below along both: the edge along i1, the edge along i2 or their shared corner.
    float fTmp = kState.EdgeTmp(i0, i1, i2, pfPmE, afPpE, fLSqr);
    if (fTmp >= 0.0f) {
        kState.EdgeAlong(i0, i1, i2, pfPmE, afPpE, fLSqr, fTmp);
        return;
    }
    fTmp = kState.EdgeTmp(i0, i2, i1, pfPmE, afPpE, fLSqr);
    if (fTmp >= 0.0f) {
        kState.EdgeAlong(i0, i2, i1, pfPmE, afPpE, fLSqr, fTmp);
        return;
    }
    fLSqr += pfD[i2] * pfD[i2];
    kState.SettleOnEdge(i0, i1, i2, pfPmE, afPpE, fLSqr, afPpE[i1], -pfE[i1]);
}

void LineBoxCaseNoZeros(LineBoxState& kState) {
    const float* pfD = kState.m_afDirection;
    const float* pfP = kState.m_afPoint;
    const float* pfE = kState.m_pfExtent;
    const float afPmE[3] = {pfP[0] - pfE[0], pfP[1] - pfE[1], pfP[2] - pfE[2]};
    // The face of the plane p_i = e_i the line meets first (the smallest -m_i / d_i).
    if (pfD[1] * afPmE[0] >= pfD[0] * afPmE[1]) {
        if (pfD[2] * afPmE[0] >= pfD[0] * afPmE[2]) {
            LineBoxFaceCase(0, 1, 2, afPmE, kState);
        } else {
            LineBoxFaceCase(2, 0, 1, afPmE, kState);
        }
    } else {
        if (pfD[2] * afPmE[1] >= pfD[1] * afPmE[2]) {
            LineBoxFaceCase(1, 2, 0, afPmE, kState);
        } else {
            LineBoxFaceCase(2, 0, 1, afPmE, kState);
        }
    }
}

// In the plane of axes i and j (the line parallel to the faces of the third axis), with
// the line meeting p_i = e_i before p_j = e_j: the line meets that face's edge range, or
// passes beside the corner (e_i, -e_j).
void LineBoxMeetFirstFace(int i, int j, LineBoxState& kState) {
    const float* pfD = kState.m_afDirection;
    const float* pfE = kState.m_pfExtent;
    float* pfP = kState.m_afPoint;
    const float fPmEi = pfP[i] - pfE[i];
    const float fProd = pfD[j] * fPmEi;
    pfP[i] = pfE[i];
    const float fPpEj = pfP[j] + pfE[j];
    const float fDelta = fProd - pfD[i] * fPpEj;
    if (fDelta >= 0.0f) {
        const float fInvLSqr = 1.0f / (pfD[i] * pfD[i] + pfD[j] * pfD[j]);
        kState.m_fSqrDistance += fDelta * fDelta * fInvLSqr;
        pfP[j] = -pfE[j];
        kState.m_fParameter = -(pfD[i] * fPmEi + pfD[j] * fPpEj) * fInvLSqr;
    } else {
        const float fInverse = 1.0f / pfD[i];
        pfP[j] -= fProd * fInverse;
        kState.m_fParameter = -fPmEi * fInverse;
    }
}

// The line is parallel to the faces of axis z; i and j carry positive components.
void LineBoxCaseOneZero(int i, int j, int z, LineBoxState& kState) {
    const float* pfD = kState.m_afDirection;
    const float* pfE = kState.m_pfExtent;
    const float* pfP = kState.m_afPoint;
    if (pfD[j] * (pfP[i] - pfE[i]) >= pfD[i] * (pfP[j] - pfE[j])) {
        LineBoxMeetFirstFace(i, j, kState);
    } else {
        LineBoxMeetFirstFace(j, i, kState);
    }
    kState.ClampAxis(z);
}

// Only axis k carries a positive component: the line meets the face p_k = e_k.
void LineBoxCaseTwoZeros(int k, int i, int j, LineBoxState& kState) {
    kState.m_fParameter = (kState.m_pfExtent[k] - kState.m_afPoint[k]) / kState.m_afDirection[k];
    kState.m_afPoint[k] = kState.m_pfExtent[k];
    kState.ClampAxis(i);
    kState.ClampAxis(j);
}

void LineBoxCaseAllZeros(LineBoxState& kState) {
    for (int i = 0; i < 3; ++i) kState.ClampAxis(i);
}

}  // namespace

float SquaredDistancePointBox(const NiVec3& kPoint, const NiOrientedBox& kBox, float& fQ0, float& fQ1, float& fQ2) {
    const NiVec3 kDiff = kPoint - kBox.m_kCenter;
    float afQ[3] = {kDiff.Dot(kBox.m_akAxis[0]), kDiff.Dot(kBox.m_akAxis[1]), kDiff.Dot(kBox.m_akAxis[2])};
    float fSqrDistance = 0.0f;
    for (int i = 0; i < 3; ++i) fSqrDistance += ClampToExtent(afQ[i], kBox.m_afExtent[i]);
    fQ0 = afQ[0];
    fQ1 = afQ[1];
    fQ2 = afQ[2];
    return fSqrDistance;
}

float SquaredDistanceLineBox(const NiLineSegment& kLine, const NiOrientedBox& kBox, float& fR, float& fQ0, float& fQ1,
                             float& fQ2) {
    const NiVec3 kDiff = kLine.m_kOrigin - kBox.m_kCenter;
    LineBoxState kState{kBox.m_afExtent, {}, {}, 0.0f, 0.0f};
    bool abReflected[3] = {false, false, false};
    for (int i = 0; i < 3; ++i) {
        kState.m_afPoint[i] = kDiff.Dot(kBox.m_akAxis[i]);
        kState.m_afDirection[i] = kLine.m_kDirection.Dot(kBox.m_akAxis[i]);
        // A subnormal component has too few bits for the products the cases compare, which
        // underflow with it: the line counts as running along those faces.
        if (std::fabs(kState.m_afDirection[i]) < std::numeric_limits<float>::min()) kState.m_afDirection[i] = 0.0f;
        if (kState.m_afDirection[i] < 0.0f) {
            kState.m_afPoint[i] = -kState.m_afPoint[i];
            kState.m_afDirection[i] = -kState.m_afDirection[i];
            abReflected[i] = true;
        }
    }

    const float* pfD = kState.m_afDirection;
    if (pfD[0] > 0.0f) {
        if (pfD[1] > 0.0f) {
            if (pfD[2] > 0.0f) {
                LineBoxCaseNoZeros(kState);
            } else {
                LineBoxCaseOneZero(0, 1, 2, kState);
            }
        } else if (pfD[2] > 0.0f) {
            LineBoxCaseOneZero(0, 2, 1, kState);
        } else {
            LineBoxCaseTwoZeros(0, 1, 2, kState);
        }
    } else if (pfD[1] > 0.0f) {
        if (pfD[2] > 0.0f) {
            LineBoxCaseOneZero(1, 2, 0, kState);
        } else {
            LineBoxCaseTwoZeros(1, 0, 2, kState);
        }
    } else if (pfD[2] > 0.0f) {
        LineBoxCaseTwoZeros(2, 0, 1, kState);
    } else {
        LineBoxCaseAllZeros(kState);
    }

    for (int i = 0; i < 3; ++i) {
        if (abReflected[i]) kState.m_afPoint[i] = -kState.m_afPoint[i];
    }
    fR = kState.m_fParameter;
    fQ0 = kState.m_afPoint[0];
    fQ1 = kState.m_afPoint[1];
    fQ2 = kState.m_afPoint[2];
    return kState.m_fSqrDistance;
}

float SquaredDistanceSegmentBox(const NiLineSegment& kSegment, const NiOrientedBox& kBox, float& fR, float& fQ0,
                                float& fQ1, float& fQ2) {
    const float fSqrDistance = SquaredDistanceLineBox(kSegment, kBox, fR, fQ0, fQ1, fQ2);
    if (fR >= 0.0f && fR <= 1.0f) return fSqrDistance;
    if (fR > 1.0f) {
        fR = 1.0f;
        return SquaredDistancePointBox(kSegment.m_kOrigin + kSegment.m_kDirection, kBox, fQ0, fQ1, fQ2);
    }
    fR = 0.0f;
    return SquaredDistancePointBox(kSegment.m_kOrigin, kBox, fQ0, fQ1, fQ2);
}
