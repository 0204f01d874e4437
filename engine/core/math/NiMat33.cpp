#include "engine/core/math/NiMat33.h"

#include "engine/core/math/NiFloatLanes.h"
#include "engine/core/math/NiMath.h"
#include "engine/core/math/NiWideLanes.h"
#include "platform/PlatformCpu.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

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

// The matrix whose entry (r, c) is kEntryAt(r, c).
template <class EntryAt>
NiMat33 MakeEntryWise(EntryAt kEntryAt) {
    NiMat33 kResult;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) kResult.SetEntry(r, c, kEntryAt(r, c));
    }
    return kResult;
}

// The last row of the block that starts at iStart and is still coupled by sub-diagonal
// entries too large to ignore; iStart itself once that row's eigenvalue has split off.
int UnreducedBlockEnd(const float* afDiag, const float* afSub, int iStart) {
    int iEnd = iStart;
    for (; iEnd <= 1; ++iEnd) {
        const float fSum = std::fabs(afDiag[iEnd]) + std::fabs(afDiag[iEnd + 1]);
        if (std::fabs(afSub[iEnd]) + fSum == fSum) break;
    }
    return iEnd;
}

// One implicit-shift QL step on the block iStart..iEnd of the tridiagonal matrix; its
// rotations accumulate into the columns of w.
void ReduceBlock(float* afDiag, float* afSub, int iStart, int iEnd, float (&w)[3][3]) {
    float g = (afDiag[iStart + 1] - afDiag[iStart]) / (2.0f * afSub[iStart]);
    float r = std::sqrt(g * g + 1.0f);
    g = afDiag[iEnd] - afDiag[iStart] + afSub[iStart] / (g < 0.0f ? g - r : g + r);
    float fSin = 1.0f;
    float fCos = 1.0f;
    float p = 0.0f;
    for (int i = iEnd - 1; i >= iStart; --i) {
        float fF = fSin * afSub[i];
        const float fB = fCos * afSub[i];
        if (std::fabs(fF) >= std::fabs(g)) {
            fCos = g / fF;
            r = std::sqrt(fCos * fCos + 1.0f);
            afSub[i + 1] = fF * r;
            fSin = 1.0f / r;
            fCos *= fSin;
        } else {
            fSin = fF / g;
            r = std::sqrt(fSin * fSin + 1.0f);
            afSub[i + 1] = g * r;
            fCos = 1.0f / r;
            fSin *= fCos;
        }
        g = afDiag[i + 1] - p;
        r = (afDiag[i] - g) * fSin + 2.0f * fB * fCos;
        p = fSin * r;
        afDiag[i + 1] = g + p;
        g = fCos * r - fB;
        for (int iRow = 0; iRow < 3; ++iRow) {
            fF = w[iRow][i + 1];
            w[iRow][i + 1] = fSin * w[iRow][i] + fCos * fF;
            w[iRow][i] = fCos * w[iRow][i] - fSin * fF;
        }
    }
    afDiag[iStart] -= p;
    afSub[iStart] = g;
    afSub[iEnd] = 0.0f;
}

// Implicit-shift QL on the tridiagonal matrix until each eigenvalue's block splits off (or
// the sweeps run out), leaving the eigenvalues in afDiag and the eigenvectors in the
// columns of w.
void DiagonaliseTridiagonal(float* afDiag, float* afSub, float (&w)[3][3]) {
    for (int iStart = 0; iStart < 3; ++iStart) {
        for (int iSweep = 0; iSweep < kMaxEigenSweeps; ++iSweep) {
            const int iEnd = UnreducedBlockEnd(afDiag, afSub, iStart);
            if (iEnd == iStart) break;
            ReduceBlock(afDiag, afSub, iStart, iEnd, w);
        }
    }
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
    return MakeEntryWise([&](int r, int c) { return m_afEntry[r][c] + kOther.m_afEntry[r][c]; });
}

NiMat33 NiMat33::Subtract(const NiMat33& kOther) const {
    return MakeEntryWise([&](int r, int c) { return m_afEntry[r][c] - kOther.m_afEntry[r][c]; });
}

NiMat33 NiMat33::Scale(float fScale) const {
    return MakeEntryWise([&](int r, int c) { return m_afEntry[r][c] * fScale; });
}

NiMat33 NiMat33::Multiply(const NiMat33& kOther) const {
    return MakeEntryWise([&](int r, int c) {
        return m_afEntry[r][0] * kOther.m_afEntry[0][c] + m_afEntry[r][1] * kOther.m_afEntry[1][c] +
               m_afEntry[r][2] * kOther.m_afEntry[2][c];
    });
}

NiMat33 NiMat33::TransposeMultiply(const NiMat33& kOther) const {
    return MakeEntryWise([&](int r, int c) {
        return m_afEntry[0][r] * kOther.m_afEntry[0][c] + m_afEntry[1][r] * kOther.m_afEntry[1][c] +
               m_afEntry[2][r] * kOther.m_afEntry[2][c];
    });
}

NiMat33 NiMat33::Transpose() const {
    return MakeEntryWise([&](int r, int c) { return m_afEntry[c][r]; });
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
    NiVec3 akDone[3];
    for (int iCol = 0; iCol < 3; ++iCol) {
        // Each projection is of the column as it was, not as the earlier ones left it.
        const NiVec3 kOriginal = GetColumn(iCol);
        NiVec3 kColumn = kOriginal;
        for (int iEarlier = 0; iEarlier < iCol; ++iEarlier) {
            kColumn = kColumn - akDone[iEarlier] * akDone[iEarlier].Dot(kOriginal);
        }
        if (!NormaliseColumn(kColumn)) return false;
        SetColumn(iCol, kColumn);
        akDone[iCol] = kColumn;
    }
    return true;
}

namespace {

// The batch solver, four matrices to a lane group of SSE width.
namespace by_four {
using EigenLanes = NiFloatLanes;
using EigenMask = NiLaneMask;
constexpr int kEigenLanes = NI_FLOAT_LANES;
// Lane groups solved together: many independent chains of divisions and square roots keep
// the divider busy instead of waiting on one chain.
constexpr int kEigenGroups = 8;
inline EigenLanes SqrtLanes(EigenLanes kLanes) { return NiSqrtLanes(kLanes); }
inline bool AnyLane(EigenMask kMask) { return NiAnyLane(kMask); }
inline EigenLanes SelectLanes(EigenMask kMask, EigenLanes kIfSet, EigenLanes kIfClear) {
    return __builtin_bit_cast(EigenLanes, (kMask & __builtin_bit_cast(EigenMask, kIfSet)) |
                                              (~kMask & __builtin_bit_cast(EigenMask, kIfClear)));
}
inline bool LoadFullGroup(const NiMat33*, EigenLanes (&)[6]) { return false; }
inline bool StoreFullGroup(const EigenLanes (&)[12], NiVec3*, NiMat33*) { return false; }
#include "engine/core/math/NiMat33EigenLanes.inl"
}  // namespace by_four

#if NI_EIGHT_LANES
// The same, eight matrices to a lane group of AVX width; only called where the processor
// has AVX.
NI_BEGIN_AVX_CODE
namespace by_eight {
using EigenLanes = float __attribute__((vector_size(32)));
using EigenMask = std::int32_t __attribute__((vector_size(32)));
constexpr int kEigenLanes = 8;
constexpr int kEigenGroups = 4;
inline EigenLanes SqrtLanes(EigenLanes kLanes) { return _mm256_sqrt_ps(kLanes); }
inline bool AnyLane(EigenMask kMask) { return _mm256_movemask_ps(__builtin_bit_cast(__m256, kMask)) != 0; }
// The masks are whole lanes of ones or zeros, so one blend by the sign bit chooses. Written
// out because GCC turns the blend intrinsic into a sign test of eight integers, which AVX
// has no instruction for.
inline EigenLanes SelectLanes(EigenMask kMask, EigenLanes kIfSet, EigenLanes kIfClear) {
    EigenLanes kResult;
    asm("vblendvps %3, %2, %1, %0" : "=x"(kResult) : "x"(kIfClear), "x"(kIfSet), "x"(kMask));
    return kResult;
}

static_assert(sizeof(NiMat33) == 9 * sizeof(float), "a matrix is its nine entries, row by row");

// A full group's first eight entries of each matrix come by one transpose; entry 22 one by one.
inline bool LoadFullGroup(const NiMat33* pkMatrices, EigenLanes (&akEntry)[6]) {
    const float* pfEntries = reinterpret_cast<const float*>(pkMatrices);
    __m256 akRow[8];
    for (int i = 0; i < 8; ++i) akRow[i] = _mm256_loadu_ps(pfEntries + 9 * i);
    NiTransposeEight(akRow);
    akEntry[0] = akRow[0];
    akEntry[1] = akRow[1];
    akEntry[2] = akRow[2];
    akEntry[3] = akRow[4];
    akEntry[4] = akRow[5];
    const float* pf = pfEntries + 8;
    akEntry[5] = EigenLanes{pf[0], pf[9], pf[18], pf[27], pf[36], pf[45], pf[54], pf[63]};
    return true;
}

// The same way back: vector entries 00 .. 21 by one transpose, the rest one by one.
inline bool StoreFullGroup(const EigenLanes (&akOut)[12], NiVec3* pkValues, NiMat33* pkVectors) {
    __m256 akColumn[8];
    for (int i = 0; i < 8; ++i) akColumn[i] = akOut[i];
    NiTransposeEight(akColumn);
    float* pfEntries = reinterpret_cast<float*>(pkVectors);
    for (int i = 0; i < 8; ++i) {
        _mm256_storeu_ps(pfEntries + 9 * i, akColumn[i]);
        pfEntries[9 * i + 8] = akOut[8][i];
        pkValues[i] = NiVec3(akOut[9][i], akOut[10][i], akOut[11][i]);
    }
    return true;
}

#include "engine/core/math/NiMat33EigenLanes.inl"
}  // namespace by_eight
NI_END_WIDE_CODE

const bool g_bHasAvx = platform::CanRunAvx();
#endif

}  // namespace

void NiMat33::SymmetricEigenDecompose(NiVec3& kValues, NiMat33& kVectors) const {
    float afDiag[3];
    float afSub[3];
    NiMat33 kWork;
    const bool bReflected = Tridiagonalise(*this, afDiag, afSub, kWork);

    DiagonaliseTridiagonal(afDiag, afSub, kWork.m_afEntry);

    kValues = NiVec3(afDiag[0], afDiag[1], afDiag[2]);
    kVectors = kWork.Transpose();
    // The reflection turned the frame inside out; flipping one vector makes it a rotation.
    if (bReflected) {
        for (float& fEntry : kVectors.m_afEntry[2]) fEntry = -fEntry;
    }
}

void NiMat33::SymmetricEigenDecompose(const NiMat33* pkMatrices, unsigned int uiCount, NiVec3* pkValues,
                                      NiMat33* pkVectors) {
    if (!SymmetricEigenDecomposeByEight(pkMatrices, uiCount, pkValues, pkVectors)) {
        SymmetricEigenDecomposeByFour(pkMatrices, uiCount, pkValues, pkVectors);
    }
}

void NiMat33::SymmetricEigenDecomposeByFour(const NiMat33* pkMatrices, unsigned int uiCount, NiVec3* pkValues,
                                            NiMat33* pkVectors) {
    by_four::SolveBlocks(pkMatrices, uiCount, pkValues, pkVectors);
}

bool NiMat33::SymmetricEigenDecomposeByEight(const NiMat33* pkMatrices, unsigned int uiCount, NiVec3* pkValues,
                                             NiMat33* pkVectors) {
#if NI_EIGHT_LANES
    if (g_bHasAvx) {
        by_eight::SolveBlocks(pkMatrices, uiCount, pkValues, pkVectors);
        return true;
    }
#else
    (void)pkMatrices, (void)uiCount, (void)pkValues, (void)pkVectors;
#endif
    return false;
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
