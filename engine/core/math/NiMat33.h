#pragma once
// 3x3 rotation matrix, row-major. Vectors are columns multiplied on the right (M v).
//
// The elementary rotations are the transposes of the textbook right-handed ones:
// about Z by a, the rows are (c, s, 0), (-s, c, 0), (0, 0, 1). Stored models and
// animations depend on this convention.

#include "engine/core/math/NiVec3.h"

class NiByteStream;

class NiMat33 {
public:
    static const NiMat33 IDENTITY;

    // The zero matrix.
    constexpr NiMat33() = default;
    // Entries row by row.
    constexpr NiMat33(float f00, float f01, float f02, float f10, float f11, float f12, float f20,
                      float f21, float f22)
        : m_afEntry{{f00, f01, f02}, {f10, f11, f12}, {f20, f21, f22}} {}

    float GetEntry(int iRow, int iCol) const { return m_afEntry[iRow][iCol]; }
    void SetEntry(int iRow, int iCol, float fValue) { m_afEntry[iRow][iCol] = fValue; }
    NiVec3 GetRow(int iRow) const {
        return NiVec3(m_afEntry[iRow][0], m_afEntry[iRow][1], m_afEntry[iRow][2]);
    }
    NiVec3 GetColumn(int iCol) const {
        return NiVec3(m_afEntry[0][iCol], m_afEntry[1][iCol], m_afEntry[2][iCol]);
    }
    // The matrix whose columns are the three vectors.
    void SetColumns(const NiVec3& kCol0, const NiVec3& kCol1, const NiVec3& kCol2);
    void SetColumn(int iCol, const NiVec3& kColumn);

    void MakeIdentity() { *this = IDENTITY; }
    // All nine entries exactly equal.
    bool Equals(const NiMat33& kOther) const;

    NiMat33 Add(const NiMat33& kOther) const;
    NiMat33 Subtract(const NiMat33& kOther) const;
    NiMat33 Scale(float fScale) const;
    // this * other.
    NiMat33 Multiply(const NiMat33& kOther) const;
    // transpose(this) * other.
    NiMat33 TransposeMultiply(const NiMat33& kOther) const;
    // M v: the rows dotted with v.
    NiVec3 MulVec(const NiVec3& kVector) const {
        return NiVec3(GetRow(0).Dot(kVector), GetRow(1).Dot(kVector), GetRow(2).Dot(kVector));
    }
    // transpose(M) v: the columns dotted with v.
    NiVec3 TransposeMulVec(const NiVec3& kVector) const {
        return NiVec3(GetColumn(0).Dot(kVector), GetColumn(1).Dot(kVector),
                      GetColumn(2).Dot(kVector));
    }
    NiMat33 Transpose() const;

    void MakeXRotation(float fAngle);
    void MakeYRotation(float fAngle);
    void MakeZRotation(float fAngle);
    // Rotation about the axis (x, y, z), taken as it is given (not normalised).
    void MakeRotation(float fAngle, float fX, float fY, float fZ);

    // Rx(ax) Ry(ay) Rz(az).
    void FromEulerXYZ(float fAngleX, float fAngleY, float fAngleZ);
    // Ry(ay) Rx(ax) Rz(az).
    void FromEulerYXZ(float fAngleY, float fAngleX, float fAngleZ);
    // The angles of FromEulerYXZ back. False at the poles (ax at +-pi/2), where az is
    // set to 0 and ay takes the whole turn.
    bool ToEulerYXZ(float& fAngleY, float& fAngleX, float& fAngleZ) const;

    // The inverse through the adjugate. With |det| <= 1e-6 the result is false and the
    // output holds the unscaled adjugate.
    bool Invert(NiMat33& kInverse) const;
    // The inverse, or the zero matrix when there is none.
    NiMat33 Inverse() const;

    // Gram-Schmidt on the columns, first to last. A column shorter than 1e-5 before its
    // normalisation stops it with false; the columns done by then stay changed.
    bool Orthonormalize();

    // For a symmetric matrix: the eigenvalues, and the eigenvectors as the rows of the
    // output (row i belongs to eigenvalue i), forming a rotation.
    void SymmetricEigenDecompose(NiVec3& kValues, NiMat33& kVectors) const;
    // The same for uiCount matrices, result i of matrix i, each bit for bit what the call
    // above gives (a NaN's sign aside); independent matrices are solved side by side, so
    // many at once are much quicker than one by one.
    static void SymmetricEigenDecompose(const NiMat33* pkMatrices, unsigned int uiCount, NiVec3* pkValues,
                                        NiMat33* pkVectors);
    // The call above's two ways, with the same results: matrices four to a lane group, or
    // eight, which only works (and answers true) where the processor has AVX. The call above
    // takes eight where it can.
    static void SymmetricEigenDecomposeByFour(const NiMat33* pkMatrices, unsigned int uiCount, NiVec3* pkValues,
                                              NiMat33* pkVectors);
    static bool SymmetricEigenDecomposeByEight(const NiMat33* pkMatrices, unsigned int uiCount, NiVec3* pkValues,
                                               NiMat33* pkVectors);

    // Entries with 0 < |x| <= 1e-8 become 0.
    void FlushTiny();

    NiMat33 operator*(const NiMat33& kOther) const { return Multiply(kOther); }
    NiVec3 operator*(const NiVec3& kVector) const { return MulVec(kVector); }
    bool operator==(const NiMat33& kOther) const { return Equals(kOther); }

    // Text "%s = ((%g,%g,%g),(%g,%g,%g),(%g,%g,%g))" of the rows; the caller frees it
    // with delete[].
    char* Describe(const char* pcLabel) const;

    // Nine floats row by row. Writing first flushes tiny entries in place.
    bool ReadFromStream(NiByteStream& kStream);
    bool WriteToStream(NiByteStream& kStream);

private:
    float m_afEntry[3][3] = {};
};

inline constexpr NiMat33 NiMat33::IDENTITY(1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f);
