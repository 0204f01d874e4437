#include "engine/core/math/NiMat33.h"

#include "engine/core/math/NiFloatLanes.h"
#include "engine/core/math/NiMath.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kSingularDeterminant = 1e-6f;
constexpr float kShortestColumn = 1e-5f;
constexpr float kTinyEntry = 1e-8f;
constexpr int kMaxEigenSweeps = 32;

// Divides by the length when the column is long enough to have a direction.
bool NormaliseColumn(NiVec3& kColumn) {
    const float fLength = kColumn.Length();
    if (fLength < kShortestColumn) return false;
    kColumn = NiVec3(kColumn.x / fLength, kColumn.y / fLength, kColumn.z / fLength);
    return true;
}

// Householder step: one reflection in the (1, 2) plane clears m02 and leaves a tridiagonal
// matrix (diagonal afDiag, sub-diagonal afSub, afSub[2] = 0) and the transform in kWork. True
// when the reflection was used (|m02| >= 1e-8).
bool Tridiagonalise(const NiMat33& kMatrix, float* afDiag, float* afSub, NiMat33& kWork) {
    const float a = kMatrix.GetEntry(0, 0);
    const float d = kMatrix.GetEntry(1, 1);
    const float e = kMatrix.GetEntry(1, 2);
    const float f = kMatrix.GetEntry(2, 2);
    float b = kMatrix.GetEntry(0, 1);
    float c = kMatrix.GetEntry(0, 2);
    afDiag[0] = a;
    afSub[2] = 0.0f;
    const bool bReflected = std::fabs(c) >= kTinyEntry;
    if (bReflected) {
        const float fLength = std::sqrt(b * b + c * c);
        b /= fLength;
        c /= fLength;
        const float q = 2.0f * b * e + c * (f - d);
        afDiag[1] = d + c * q;
        afDiag[2] = f - c * q;
        afSub[0] = fLength;
        afSub[1] = e - b * q;
        kWork = NiMat33(1.0f, 0.0f, 0.0f, 0.0f, b, c, 0.0f, c, -b);
    } else {
        afDiag[1] = d;
        afDiag[2] = f;
        afSub[0] = b;
        afSub[1] = e;
        kWork = NiMat33::IDENTITY;
    }
    return bReflected;
}

}  // namespace

void NiMat33::SetColumns(const NiVec3& kCol0, const NiVec3& kCol1, const NiVec3& kCol2) {
    SetColumn(0, kCol0);
    SetColumn(1, kCol1);
    SetColumn(2, kCol2);
}

void NiMat33::SetColumn(int iCol, const NiVec3& kColumn) {
    m_afEntry[0][iCol] = kColumn.x;
    m_afEntry[1][iCol] = kColumn.y;
    m_afEntry[2][iCol] = kColumn.z;
}

bool NiMat33::Equals(const NiMat33& kOther) const {
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            if (m_afEntry[r][c] != kOther.m_afEntry[r][c]) return false;
        }
    }
    return true;
}

NiMat33 NiMat33::Add(const NiMat33& kOther) const {
    NiMat33 kResult;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) kResult.m_afEntry[r][c] = m_afEntry[r][c] + kOther.m_afEntry[r][c];
    }
    return kResult;
}

NiMat33 NiMat33::Subtract(const NiMat33& kOther) const {
    NiMat33 kResult;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) kResult.m_afEntry[r][c] = m_afEntry[r][c] - kOther.m_afEntry[r][c];
    }
    return kResult;
}

NiMat33 NiMat33::Scale(float fScale) const {
    NiMat33 kResult;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) kResult.m_afEntry[r][c] = m_afEntry[r][c] * fScale;
    }
    return kResult;
}

NiMat33 NiMat33::Multiply(const NiMat33& kOther) const {
    NiMat33 kResult;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            kResult.m_afEntry[r][c] = m_afEntry[r][0] * kOther.m_afEntry[0][c] +
                                      m_afEntry[r][1] * kOther.m_afEntry[1][c] +
                                      m_afEntry[r][2] * kOther.m_afEntry[2][c];
        }
    }
    return kResult;
}

NiMat33 NiMat33::TransposeMultiply(const NiMat33& kOther) const {
    NiMat33 kResult;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            kResult.m_afEntry[r][c] = m_afEntry[0][r] * kOther.m_afEntry[0][c] +
                                      m_afEntry[1][r] * kOther.m_afEntry[1][c] +
                                      m_afEntry[2][r] * kOther.m_afEntry[2][c];
        }
    }
    return kResult;
}

NiMat33 NiMat33::Transpose() const {
    NiMat33 kResult;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) kResult.m_afEntry[r][c] = m_afEntry[c][r];
    }
    return kResult;
}

void NiMat33::MakeXRotation(float fAngle) {
    const float c = std::cos(fAngle);
    const float s = std::sin(fAngle);
    *this = NiMat33(1.0f, 0.0f, 0.0f, 0.0f, c, s, 0.0f, -s, c);
}

void NiMat33::MakeYRotation(float fAngle) {
    const float c = std::cos(fAngle);
    const float s = std::sin(fAngle);
    *this = NiMat33(c, 0.0f, -s, 0.0f, 1.0f, 0.0f, s, 0.0f, c);
}

void NiMat33::MakeZRotation(float fAngle) {
    const float c = std::cos(fAngle);
    const float s = std::sin(fAngle);
    *this = NiMat33(c, s, 0.0f, -s, c, 0.0f, 0.0f, 0.0f, 1.0f);
}

void NiMat33::MakeRotation(float fAngle, float x, float y, float z) {
    const float c = std::cos(fAngle);
    const float s = std::sin(fAngle);
    const float d = 1.0f - c;
    *this = NiMat33(c + d * x * x, z * s + d * x * y, d * x * z - y * s,
                    d * x * y - z * s, c + d * y * y, x * s + d * y * z,
                    d * x * z + y * s, d * y * z - x * s, c + d * z * z);
}

void NiMat33::FromEulerXYZ(float fAngleX, float fAngleY, float fAngleZ) {
    NiMat33 kX, kY, kZ;
    kX.MakeXRotation(fAngleX);
    kY.MakeYRotation(fAngleY);
    kZ.MakeZRotation(fAngleZ);
    *this = kX.Multiply(kY).Multiply(kZ);
}

void NiMat33::FromEulerYXZ(float fAngleY, float fAngleX, float fAngleZ) {
    NiMat33 kX, kY, kZ;
    kY.MakeYRotation(fAngleY);
    kX.MakeXRotation(fAngleX);
    kZ.MakeZRotation(fAngleZ);
    *this = kY.Multiply(kX).Multiply(kZ);
}

bool NiMat33::ToEulerYXZ(float& fAngleY, float& fAngleX, float& fAngleZ) const {
    // m12 is sin(ax); m02, m22 carry ay and m10, m11 carry az, each scaled by cos(ax).
    const float fSinX = m_afEntry[1][2];
    if (fSinX <= -1.0f) {
        fAngleX = -NiHalfPi;
    } else if (fSinX >= 1.0f) {
        fAngleX = NiHalfPi;
    } else {
        fAngleX = std::asin(fSinX);
    }

    if (fAngleX > -NiHalfPi && fAngleX < NiHalfPi) {
        fAngleY = -NiATan2Approx(m_afEntry[0][2], m_afEntry[2][2]);
        fAngleZ = -NiATan2Approx(m_afEntry[1][0], m_afEntry[1][1]);
        return true;
    }
    if (fAngleX <= -NiHalfPi) {
        fAngleY = NiATan2Approx(-m_afEntry[0][1], m_afEntry[0][0]);
    } else {
        fAngleY = -NiATan2Approx(-m_afEntry[0][1], m_afEntry[0][0]);
    }
    fAngleZ = 0.0f;
    return false;
}

bool NiMat33::Invert(NiMat33& kInverse) const {
    const float(&m)[3][3] = m_afEntry;
    NiMat33 kAdjugate(m[1][1] * m[2][2] - m[1][2] * m[2][1], m[0][2] * m[2][1] - m[0][1] * m[2][2],
                      m[0][1] * m[1][2] - m[0][2] * m[1][1], m[1][2] * m[2][0] - m[1][0] * m[2][2],
                      m[0][0] * m[2][2] - m[0][2] * m[2][0], m[0][2] * m[1][0] - m[0][0] * m[1][2],
                      m[1][0] * m[2][1] - m[1][1] * m[2][0], m[0][1] * m[2][0] - m[0][0] * m[2][1],
                      m[0][0] * m[1][1] - m[0][1] * m[1][0]);
    const float fDet = m[0][0] * kAdjugate.m_afEntry[0][0] + m[0][1] * kAdjugate.m_afEntry[1][0] +
                       m[0][2] * kAdjugate.m_afEntry[2][0];
    if (std::fabs(fDet) <= kSingularDeterminant) {
        kInverse = kAdjugate;
        return false;
    }
    kInverse = kAdjugate.Scale(1.0f / fDet);
    return true;
}

NiMat33 NiMat33::Inverse() const {
    NiMat33 kInverse;
    return Invert(kInverse) ? kInverse : NiMat33();
}

bool NiMat33::Orthonormalize() {
    NiVec3 kCol0 = GetColumn(0);
    if (!NormaliseColumn(kCol0)) return false;
    SetColumn(0, kCol0);

    NiVec3 kCol1 = GetColumn(1);
    kCol1 = kCol1 - kCol0 * kCol0.Dot(kCol1);
    if (!NormaliseColumn(kCol1)) return false;
    SetColumn(1, kCol1);

    NiVec3 kCol2 = GetColumn(2);
    kCol2 = kCol2 - kCol0 * kCol0.Dot(kCol2) - kCol1 * kCol1.Dot(kCol2);
    if (!NormaliseColumn(kCol2)) return false;
    SetColumn(2, kCol2);
    return true;
}

namespace {

// One quantity of four matrices is held a lane each, with lane masks choosing between
// results. Every lane does exactly the float operations the one-matrix solver does on its
// matrix, in the same order, so the results match it bit for bit (a NaN's sign aside).
using EigenLanes = NiFloatLanes;
using EigenMask = NiLaneMask;
constexpr int kEigenLanes = NI_FLOAT_LANES;
// Lane groups solved together: many independent chains of divisions and square roots keep
// the divider busy instead of waiting on one chain.
constexpr int kEigenGroups = 8;

// The QL state of up to four matrices. A lane's i0 (the eigenvalue being settled) is 0, 1
// or past both (done, or an unused lane); a 3 x 3 tridiagonal matrix needs no more.
struct EigenLaneGroup {
    EigenLanes m_kDiag[3];
    // Sub-diagonal 0 and 1; the third entry is only ever written and then cleared.
    EigenLanes m_kSub[2];
    // The accumulated transform, entry [row][column].
    EigenLanes m_kWork[3][3];
    EigenMask m_kAt0;
    EigenMask m_kAt1;
    EigenMask m_kSweeps;
    // Sub-diagonal 1 counts as zero (as of the last settling).
    EigenMask m_kSub1Zero;
};

// The one-matrix solver's Householder step, into one lane, which starts at i0 = 0. True when
// the reduction used a reflection.
bool LoadLane(EigenLaneGroup& kGroup, int iLane, const NiMat33& kMatrix) {
    float afDiag[3];
    float afSub[3];
    NiMat33 kWork;
    const bool bReflected = Tridiagonalise(kMatrix, afDiag, afSub, kWork);
    for (int k = 0; k < 3; ++k) kGroup.m_kDiag[k][iLane] = afDiag[k];
    for (int k = 0; k < 2; ++k) kGroup.m_kSub[k][iLane] = afSub[k];
    for (int r = 0; r < 3; ++r) {
        for (int k = 0; k < 3; ++k) kGroup.m_kWork[r][k][iLane] = kWork.GetEntry(r, k);
    }
    kGroup.m_kAt0[iLane] = -1;
    return bReflected;
}

void StoreLane(const EigenLaneGroup& kGroup, int iLane, bool bReflected, NiVec3& kValues, NiMat33& kVectors) {
    kValues = NiVec3(kGroup.m_kDiag[0][iLane], kGroup.m_kDiag[1][iLane], kGroup.m_kDiag[2][iLane]);
    // The eigenvectors are the transform's columns; they become the rows.
    for (int r = 0; r < 3; ++r) {
        for (int k = 0; k < 3; ++k) kVectors.SetEntry(r, k, kGroup.m_kWork[k][r][iLane]);
    }
    if (bReflected) {
        for (int k = 0; k < 3; ++k) kVectors.SetEntry(2, k, -kVectors.GetEntry(2, k));
    }
}

// Moves each lane past the eigenvalues whose sub-diagonal entry counts as zero or that
// used up their sweeps, as the one-matrix solver's loops do. The lanes still at work.
inline EigenMask SettleLanes(EigenLaneGroup& kGroup) {
    const EigenLanes(&d)[3] = kGroup.m_kDiag;
    const EigenLanes kSum0 = NiAbsLanes(d[0]) + NiAbsLanes(d[1]);
    const EigenLanes kSum1 = NiAbsLanes(d[1]) + NiAbsLanes(d[2]);
    const EigenMask kZero0 = NiAbsLanes(kGroup.m_kSub[0]) + kSum0 == kSum0;
    const EigenMask kZero1 = NiAbsLanes(kGroup.m_kSub[1]) + kSum1 == kSum1;
    const EigenMask kPast0 = kGroup.m_kAt0 & (kZero0 | (kGroup.m_kSweeps == kMaxEigenSweeps));
    kGroup.m_kAt0 &= ~kPast0;
    kGroup.m_kAt1 |= kPast0;
    kGroup.m_kSweeps &= ~kPast0;
    const EigenMask kPast1 = kGroup.m_kAt1 & (kZero1 | (kGroup.m_kSweeps == kMaxEigenSweeps));
    kGroup.m_kAt1 &= ~kPast1;
    kGroup.m_kSub1Zero = kZero1;
    return kGroup.m_kAt0 | kGroup.m_kAt1;
}

// The rotation carried from one QL step to the next.
struct EigenRotation {
    EigenLanes m_kSin;
    EigenLanes m_kCos;
    EigenLanes m_kP;
    EigenLanes m_kG;
};

// One QL step at i3 (between entries i3 and i3 + 1) in the lanes of kOn.
inline void Rotate(EigenLaneGroup& kGroup, EigenMask kOn, int i3, EigenRotation& kRotation, EigenLanes& kSubOut) {
    const EigenLanes kSub = kGroup.m_kSub[i3];
    const EigenLanes kF = kRotation.m_kSin * kSub;
    const EigenLanes kB = kRotation.m_kCos * kSub;
    // The solver's two cases divide the smaller magnitude by the larger and swap the roles
    // of sine and cosine; one division picks its operands instead.
    const EigenMask kBig = NiAbsLanes(kF) >= NiAbsLanes(kRotation.m_kG);
    const EigenLanes kDivisor = NiSelectLanes(kBig, kF, kRotation.m_kG);
    const EigenLanes kRatio = NiSelectLanes(kBig, kRotation.m_kG, kF) / kDivisor;
    const EigenLanes kRoot = NiSqrtLanes(kRatio * kRatio + 1.0f);
    kSubOut = NiSelectLanes(kOn, kDivisor * kRoot, kSubOut);
    const EigenLanes kInverse = 1.0f / kRoot;
    const EigenLanes kScaled = kRatio * kInverse;
    const EigenLanes kSin = NiSelectLanes(kBig, kInverse, kScaled);
    const EigenLanes kCos = NiSelectLanes(kBig, kScaled, kInverse);

    EigenLanes& kDiagHigh = kGroup.m_kDiag[i3 + 1];
    const EigenLanes kG = kDiagHigh - kRotation.m_kP;
    const EigenLanes kR = (kGroup.m_kDiag[i3] - kG) * kSin + 2.0f * kB * kCos;
    const EigenLanes kP = kSin * kR;
    kDiagHigh = NiSelectLanes(kOn, kG + kP, kDiagHigh);
    kRotation.m_kG = NiSelectLanes(kOn, kCos * kR - kB, kRotation.m_kG);
    kRotation.m_kP = NiSelectLanes(kOn, kP, kRotation.m_kP);
    kRotation.m_kSin = NiSelectLanes(kOn, kSin, kRotation.m_kSin);
    kRotation.m_kCos = NiSelectLanes(kOn, kCos, kRotation.m_kCos);
    for (EigenLanes(&kRow)[3] : kGroup.m_kWork) {
        const EigenLanes kLow = kRow[i3];
        const EigenLanes kHigh = kRow[i3 + 1];
        kRow[i3 + 1] = NiSelectLanes(kOn, kSin * kLow + kCos * kHigh, kHigh);
        kRow[i3] = NiSelectLanes(kOn, kCos * kLow - kSin * kHigh, kLow);
    }
}

// One implicit-shift QL sweep in every lane still at work: over entries i0..i2 with
// (i0, i2) = (0, 1), (0, 2) or (1, 2), the steps running from i2 - 1 down to i0.
inline void SweepLanes(EigenLaneGroup& kGroup) {
    EigenLanes(&d)[3] = kGroup.m_kDiag;
    EigenLanes(&s)[2] = kGroup.m_kSub;
    const EigenMask kAt0 = kGroup.m_kAt0;
    const EigenMask kAt1 = kGroup.m_kAt1;
    const EigenMask kTo1 = kAt0 & kGroup.m_kSub1Zero;
    const EigenMask kTo2 = (kAt0 | kAt1) & ~kTo1;

    const EigenLanes kDiagI0 = NiSelectLanes(kAt0, d[0], d[1]);
    const EigenLanes kSubI0 = NiSelectLanes(kAt0, s[0], s[1]);
    EigenLanes g = (NiSelectLanes(kAt0, d[1], d[2]) - kDiagI0) / (2.0f * kSubI0);
    const EigenLanes r = NiSqrtLanes(g * g + 1.0f);
    g = NiSelectLanes(kTo1, d[1], d[2]) - kDiagI0 + kSubI0 / NiSelectLanes(g < 0.0f, g - r, g + r);
    EigenRotation kRotation{EigenLanes{} + 1.0f, EigenLanes{} + 1.0f, EigenLanes{}, g};
    EigenLanes kUnusedSub2{};
    Rotate(kGroup, kTo2, 1, kRotation, kUnusedSub2);
    Rotate(kGroup, kAt0, 0, kRotation, s[1]);

    d[0] = NiSelectLanes(kAt0, d[0] - kRotation.m_kP, d[0]);
    d[1] = NiSelectLanes(kAt1, d[1] - kRotation.m_kP, d[1]);
    s[0] = NiSelectLanes(kAt0, kRotation.m_kG, s[0]);
    s[1] = NiSelectLanes(kAt1, kRotation.m_kG, NiSelectLanes(kTo1, EigenLanes{}, s[1]));
    kGroup.m_kSweeps -= kAt0 | kAt1;
}

// Up to kEigenGroups x kEigenLanes matrices, every lane sweeping until all are done.
void SolveBlock(const NiMat33* pkMatrices, unsigned int uiCount, NiVec3* pkValues, NiMat33* pkVectors) {
    EigenLaneGroup akGroup[kEigenGroups] = {};
    bool abReflected[kEigenGroups * kEigenLanes];
    const unsigned int uiGroups = (uiCount + kEigenLanes - 1) / kEigenLanes;
    for (unsigned int i = 0; i < uiCount; ++i) {
        abReflected[i] = LoadLane(akGroup[i / kEigenLanes], static_cast<int>(i % kEigenLanes), pkMatrices[i]);
    }
    // A group whose lanes are all done stops sweeping.
    for (bool bWorking = true; bWorking;) {
        bWorking = false;
        for (unsigned int g = 0; g < uiGroups; ++g) {
            if (!NiAnyLane(SettleLanes(akGroup[g]))) continue;
            SweepLanes(akGroup[g]);
            bWorking = true;
        }
    }
    for (unsigned int i = 0; i < uiCount; ++i) {
        StoreLane(akGroup[i / kEigenLanes], static_cast<int>(i % kEigenLanes), abReflected[i], pkValues[i],
                  pkVectors[i]);
    }
}

}  // namespace

void NiMat33::SymmetricEigenDecompose(NiVec3& kValues, NiMat33& kVectors) const {
    float afDiag[3];
    float afSub[3];
    NiMat33 kWork;
    const bool bReflected = Tridiagonalise(*this, afDiag, afSub, kWork);

    // Implicit-shift QL on the tridiagonal matrix; the rotations accumulate into the
    // columns of kWork.
    float(&w)[3][3] = kWork.m_afEntry;
    for (int i0 = 0; i0 < 3; ++i0) {
        for (int iSweep = 0; iSweep < kMaxEigenSweeps; ++iSweep) {
            int i2 = i0;
            for (; i2 <= 1; ++i2) {
                const float fSum = std::fabs(afDiag[i2]) + std::fabs(afDiag[i2 + 1]);
                if (std::fabs(afSub[i2]) + fSum == fSum) break;
            }
            if (i2 == i0) break;

            float g = (afDiag[i0 + 1] - afDiag[i0]) / (2.0f * afSub[i0]);
            float r = std::sqrt(g * g + 1.0f);
            g = afDiag[i2] - afDiag[i0] + afSub[i0] / (g < 0.0f ? g - r : g + r);
            float fSin = 1.0f;
            float fCos = 1.0f;
            float p = 0.0f;
            for (int i3 = i2 - 1; i3 >= i0; --i3) {
                float fF = fSin * afSub[i3];
                const float fB = fCos * afSub[i3];
                if (std::fabs(fF) >= std::fabs(g)) {
                    fCos = g / fF;
                    r = std::sqrt(fCos * fCos + 1.0f);
                    afSub[i3 + 1] = fF * r;
                    fSin = 1.0f / r;
                    fCos *= fSin;
                } else {
                    fSin = fF / g;
                    r = std::sqrt(fSin * fSin + 1.0f);
                    afSub[i3 + 1] = g * r;
                    fCos = 1.0f / r;
                    fSin *= fCos;
                }
                g = afDiag[i3 + 1] - p;
                r = (afDiag[i3] - g) * fSin + 2.0f * fB * fCos;
                p = fSin * r;
                afDiag[i3 + 1] = g + p;
                g = fCos * r - fB;
                for (int i4 = 0; i4 < 3; ++i4) {
                    fF = w[i4][i3 + 1];
                    w[i4][i3 + 1] = fSin * w[i4][i3] + fCos * fF;
                    w[i4][i3] = fCos * w[i4][i3] - fSin * fF;
                }
            }
            afDiag[i0] -= p;
            afSub[i0] = g;
            afSub[i2] = 0.0f;
        }
    }

    kValues = NiVec3(afDiag[0], afDiag[1], afDiag[2]);
    kVectors = kWork.Transpose();
    // The reflection turned the frame inside out; flipping one vector makes it a rotation.
    if (bReflected) {
        for (float& fEntry : kVectors.m_afEntry[2]) fEntry = -fEntry;
    }
}

void NiMat33::SymmetricEigenDecompose(const NiMat33* pkMatrices, unsigned int uiCount, NiVec3* pkValues,
                                      NiMat33* pkVectors) {
    constexpr unsigned int kBlock = kEigenGroups * kEigenLanes;
    for (unsigned int i = 0; i < uiCount; i += kBlock) {
        SolveBlock(pkMatrices + i, std::min(kBlock, uiCount - i), pkValues + i, pkVectors + i);
    }
}

void NiMat33::FlushTiny() {
    for (auto& afRow : m_afEntry) {
        for (float& fEntry : afRow) {
            const float fMagnitude = std::fabs(fEntry);
            if (fMagnitude > 0.0f && fMagnitude <= kTinyEntry) fEntry = 0.0f;
        }
    }
}

char* NiMat33::Describe(const char* pcLabel) const {
    const float(&m)[3][3] = m_afEntry;
    return NiFormatText(pcLabel, 20 + 9 * NI_G_FLOAT_ROOM, "%s = ((%g,%g,%g),(%g,%g,%g),(%g,%g,%g))",
                        NiTextOrEmpty(pcLabel), m[0][0], m[0][1], m[0][2], m[1][0], m[1][1], m[1][2],
                        m[2][0], m[2][1], m[2][2]);
}

bool NiMat33::ReadFromStream(NiByteStream& kStream) {
    return NiReadFloats(kStream, &m_afEntry[0][0], 9);
}

bool NiMat33::WriteToStream(NiByteStream& kStream) {
    FlushTiny();
    return NiWriteFloats(kStream, &m_afEntry[0][0], 9);
}
