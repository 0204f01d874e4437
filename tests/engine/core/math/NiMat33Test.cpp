/*
 * Pins down the conventions and numeric limits of NiMat33: the sign of rotations, the order of
 * Euler products, the thresholds for inverting, orthonormalizing and flushing, and the eigenvector
 * layout. Exact comparison is used where two routes must give the same floats, and the ExpectNear
 * helpers where rounding is allowed. The eigen solver is first checked against the definition of
 * an eigenpair. The batch solvers are then compared bit for bit with it through
 * ExpectBatchesSolveAsOneByOne, so its results are the reference for the others.
 */
#include "engine/core/math/NiMat33.h"
#include "engine/core/math/NiMath.h"
#include "tests/engine/core/math/MathTestText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// The tolerance is absolute and applies to each entry by itself, so it suits matrices with entries
// of about 1, not large ones.
void ExpectNear(const NiMat33& kActual, const NiMat33& kExpected, float fTolerance) {
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(kActual.GetEntry(r, c), kExpected.GetEntry(r, c), fTolerance)
                << "entry " << r << c;
        }
    }
}

void ExpectNear(const NiVec3& kActual, const NiVec3& kExpected, float fTolerance) {
    EXPECT_NEAR(kActual.x, kExpected.x, fTolerance);
    EXPECT_NEAR(kActual.y, kExpected.y, fTolerance);
    EXPECT_NEAR(kActual.z, kExpected.z, fTolerance);
}

// Triple product of the rows: +1 for a rotation and -1 for an orthonormal matrix that mirrors.
// Orthonormality alone cannot tell the two apart.
float Determinant(const NiMat33& m) {
    return m.GetRow(0).Dot(m.GetRow(1).Cross(m.GetRow(2)));
}

// MulVec treats the vector as a column, so the x axis picks out the matrix's first column, (cos,
// -sin, 0). The tolerance covers the float cosine of half pi, which is not exactly zero.
TEST(NiMat33, ZRotationByHalfPiTurnsXIntoMinusY) {
    NiMat33 kRotation;
    kRotation.MakeZRotation(NiHalfPi);
    ExpectNear(kRotation.MulVec(NiVec3(1.0f, 0.0f, 0.0f)), NiVec3(0.0f, -1.0f, 0.0f), 1e-7f);
    // The transpose rotates the other way.
    ExpectNear(kRotation.TransposeMulVec(NiVec3(1.0f, 0.0f, 0.0f)), NiVec3(0.0f, 1.0f, 0.0f), 1e-7f);
}

TEST(NiMat33, ElementaryRotationsHaveTheEnginesSignConvention) {
    const float c = std::cos(0.4f);
    const float s = std::sin(0.4f);
    NiMat33 kX, kY, kZ;
    kX.MakeXRotation(0.4f);
    kY.MakeYRotation(0.4f);
    kZ.MakeZRotation(0.4f);
    // Positive sine stands above the diagonal for X and Z and below it for Y. The comparison is
    // exact, so the matrices must hold the very floats that std::cos and std::sin give here.
    EXPECT_EQ(kX, NiMat33(1, 0, 0, 0, c, s, 0, -s, c));
    EXPECT_EQ(kY, NiMat33(c, 0, -s, 0, 1, 0, s, 0, c));
    EXPECT_EQ(kZ, NiMat33(c, s, 0, -s, c, 0, 0, 0, 1));
}

TEST(NiMat33, AxisRotationAboutEachPrincipalAxisIsTheElementaryRotation) {
    NiMat33 kAxis, kElementary;
    kAxis.MakeRotation(0.7f, 1.0f, 0.0f, 0.0f);
    kElementary.MakeXRotation(0.7f);
    EXPECT_EQ(kAxis, kElementary);
    kAxis.MakeRotation(0.7f, 0.0f, 1.0f, 0.0f);
    kElementary.MakeYRotation(0.7f);
    EXPECT_EQ(kAxis, kElementary);
    kAxis.MakeRotation(0.7f, 0.0f, 0.0f, 1.0f);
    kElementary.MakeZRotation(0.7f);
    EXPECT_EQ(kAxis, kElementary);
}

// The name gives the product from left to right, and the arguments follow the name: FromEulerYXZ
// takes Y first. On a column vector the rightmost factor, Z, acts first. Equality is exact, so a
// rewritten composition may not round differently from the products.
TEST(NiMat33, EulerAnglesComposeTheElementaryRotationsInTheirOrder) {
    NiMat33 kX, kY, kZ;
    kX.MakeXRotation(0.2f);
    kY.MakeYRotation(-0.9f);
    kZ.MakeZRotation(1.3f);
    NiMat33 kXYZ, kYXZ;
    kXYZ.FromEulerXYZ(0.2f, -0.9f, 1.3f);
    kYXZ.FromEulerYXZ(-0.9f, 0.2f, 1.3f);
    EXPECT_EQ(kXYZ, kX * kY * kZ);
    EXPECT_EQ(kYXZ, kY * kX * kZ);
    EXPECT_FALSE(kXYZ == kYXZ);
}

TEST(NiMat33, EulerYXZRoundTripsWithinTheArcTangentsAccuracy) {
    // The middle angle, X, stays strictly between minus and plus half pi and the others within a
    // half turn. Outside these ranges another triple describes the same rotation and the angles
    // would not come back as given.
    const float aafCases[][3] = {{0.3f, -0.5f, 0.7f}, {-2.5f, 1.2f, -3.0f}, {3.0f, 0.0f, 0.1f}};
    for (const auto& afAngles : aafCases) {
        NiMat33 kRotation;
        kRotation.FromEulerYXZ(afAngles[0], afAngles[1], afAngles[2]);
        float fY = 0, fX = 0, fZ = 0;
        EXPECT_TRUE(kRotation.ToEulerYXZ(fY, fX, fZ));
        EXPECT_NEAR(fY, afAngles[0], 2e-5f);
        EXPECT_NEAR(fX, afAngles[1], 2e-5f);
        EXPECT_NEAR(fZ, afAngles[2], 2e-5f);
    }
}

TEST(NiMat33, EulerYXZAtThePolesPutsTheWholeTurnIntoY) {
    for (const float fPole : {NiHalfPi, -NiHalfPi}) {
        NiMat33 kRotation;
        // With X at a pole, the Y and Z turns act about the same line and cannot be told apart.
        kRotation.FromEulerYXZ(0.4f, fPole, 0.0f);
        // Force the exact pole, which rounding of sin(pi/2) might miss.
        kRotation.SetEntry(1, 2, fPole > 0 ? 1.0f : -1.0f);
        // The 9s would show up if the method returned false without writing its angles; the angles
        // must be filled in even then.
        float fY = 9, fX = 9, fZ = 9;
        EXPECT_FALSE(kRotation.ToEulerYXZ(fY, fX, fZ));
        EXPECT_EQ(fX, fPole);
        EXPECT_EQ(fZ, 0.0f);
        NiMat33 kBack;
        kBack.FromEulerYXZ(fY, fX, fZ);
        ExpectNear(kBack, kRotation, 1e-4f);
    }
}

TEST(NiMat33, InverseUndoesTheMatrix) {
    // The determinant is 2 * 12 + 1 * 1 = 25, far above the limit for inverting.
    const NiMat33 kMatrix(2, 1, 0, 0, 3, 1, 1, 0, 4);
    NiMat33 kInverse;
    EXPECT_TRUE(kMatrix.Invert(kInverse));
    ExpectNear(kMatrix * kInverse, NiMat33::IDENTITY, 1e-6f);
    EXPECT_EQ(kMatrix.Inverse(), kInverse);
}

TEST(NiMat33, NearlySingularMatrixGivesTheAdjugateAndNoInverse) {
    const NiMat33 kMatrix(1e-7f, 0, 0, 0, 1, 0, 0, 0, 1);  // determinant 1e-7
    NiMat33 kOut;
    // On failure the output is still written, with the adjugate not divided by the determinant.
    // Inverse() does not pass that on but gives a default-constructed matrix, so a caller who
    // needs to know must use Invert and its result.
    EXPECT_FALSE(kMatrix.Invert(kOut));
    EXPECT_EQ(kOut, NiMat33(1, 0, 0, 0, 1e-7f, 0, 0, 0, 1e-7f));
    EXPECT_EQ(kMatrix.Inverse(), NiMat33());

    // A determinant of exactly a millionth is still too small.
    const NiMat33 kBorder(1e-6f, 0, 0, 0, 1, 0, 0, 0, 1);
    EXPECT_FALSE(kBorder.Invert(kOut));
    EXPECT_EQ(kOut, NiMat33(1, 0, 0, 0, 1e-6f, 0, 0, 0, 1e-6f));
}

TEST(NiMat33, ProductsTransposesAndEntrywiseArithmetic) {
    const NiMat33 kA(1, 2, 3, 4, 5, 6, 7, 8, 10);
    // Multiplying by this on the right swaps the first two columns and doubles the third: row (1,
    // 2, 3) becomes (2, 1, 6).
    const NiMat33 kB(0, 1, 0, 1, 0, 0, 0, 0, 2);
    EXPECT_EQ(kA * kB, NiMat33(2, 1, 6, 5, 4, 12, 8, 7, 20));
    EXPECT_EQ(kA.TransposeMultiply(kB), kA.Transpose() * kB);
    EXPECT_EQ(kA.MulVec(NiVec3(1, 0, -1)), NiVec3(-2, -2, -3));
    EXPECT_EQ(kA.TransposeMulVec(NiVec3(1, 0, -1)), NiVec3(-6, -6, -7));
    // Small whole numbers are exact in floats, so adding and subtracting again must give back
    // equal entries.
    EXPECT_EQ(kA.Add(kB).Subtract(kB), kA);
    EXPECT_EQ(kB.Scale(2.0f), NiMat33(0, 2, 0, 2, 0, 0, 0, 0, 4));
    NiMat33 kColumns;
    kColumns.SetColumns(NiVec3(1, 4, 7), NiVec3(2, 5, 8), NiVec3(3, 6, 10));
    EXPECT_EQ(kColumns, kA);
    // Equality looks at every entry.
    for (int iEntry = 0; iEntry < 9; ++iEntry) {
        NiMat33 kChanged = kA;
        kChanged.SetEntry(iEntry / 3, iEntry % 3, kA.GetEntry(iEntry / 3, iEntry % 3) + 0.5f);
        EXPECT_FALSE(kChanged.Equals(kA)) << "entry " << iEntry;
    }
}

TEST(NiMat33, OrthonormalizeMakesTheColumnsAnOrthonormalFrameKeepingColumnZerosDirection) {
    NiMat33 kMatrix;
    // Column 0 becomes (1,0,0). Taking its share out of column 1 leaves (0,3,0), and taking both
    // out of column 2 leaves (0,0,5); scaled to unit length, these are the identity's columns.
    kMatrix.SetColumns(NiVec3(2, 0, 0), NiVec3(1, 3, 0), NiVec3(1, 1, 5));
    EXPECT_TRUE(kMatrix.Orthonormalize());
    ExpectNear(kMatrix, NiMat33::IDENTITY, 1e-6f);

    NiMat33 kSkew;
    kSkew.FromEulerXYZ(0.3f, 0.2f, 0.1f);
    kSkew.SetEntry(0, 1, kSkew.GetEntry(0, 1) + 0.05f);
    EXPECT_TRUE(kSkew.Orthonormalize());
    ExpectNear(kSkew.TransposeMultiply(kSkew), NiMat33::IDENTITY, 1e-6f);

    // Short columns still have a direction down to a length of 1e-5.
    NiMat33 kShort;
    // The columns point along z, y and x, a mirrored frame with determinant -1. The result stays
    // mirrored: the method makes a frame orthonormal but does not turn it into a rotation.
    kShort.SetColumns(NiVec3(0, 0, 1e-4f), NiVec3(0, 2e-5f, 0), NiVec3(3e-5f, 0, 0));
    EXPECT_TRUE(kShort.Orthonormalize());
    ExpectNear(kShort, NiMat33(0, 0, 1, 0, 1, 0, 1, 0, 0), 1e-6f);
}

TEST(NiMat33, OrthonormalizeStopsAtADegenerateColumnKeepingTheFinishedOnes) {
    NiMat33 kMatrix;
    // Column 1 is parallel to column 0, so nothing is left of it once that direction is removed.
    // It keeps its original value, not the zero remainder, and column 2 is not touched.
    kMatrix.SetColumns(NiVec3(0, 3, 0), NiVec3(0, 2, 0), NiVec3(1, 1, 1));
    EXPECT_FALSE(kMatrix.Orthonormalize());
    EXPECT_EQ(kMatrix.GetColumn(0), NiVec3(0, 1, 0));
    EXPECT_EQ(kMatrix.GetColumn(1), NiVec3(0, 2, 0));
    EXPECT_EQ(kMatrix.GetColumn(2), NiVec3(1, 1, 1));
}

TEST(NiMat33, SymmetricEigenDecomposeGivesEigenpairsAsTheRowsOfARotation) {
    const NiMat33 aMatrices[] = {
        NiMat33(2, 1, 0, 1, 2, 0, 0, 0, 3),            // already tridiagonal
        NiMat33(4, 1, 2, 1, 3, 0.5f, 2, 0.5f, 5),      // needs the reflection
        NiMat33(1, -2, 3, -2, 0, 4, 3, 4, -2),         // negative eigenvalues
        NiMat33(7, 0, 0, 0, 7, 0, 0, 0, 7),            // repeated eigenvalue
    };
    for (const NiMat33& kMatrix : aMatrices) {
        NiVec3 kValues;
        NiMat33 kVectors;
        kMatrix.SymmetricEigenDecompose(kValues, kVectors);
        const float afValues[3] = {kValues.x, kValues.y, kValues.z};
        for (int i = 0; i < 3; ++i) {
            const NiVec3 kVector = kVectors.GetRow(i);
            // Row i of the vectors belongs to component i of the values: the matrix must only
            // stretch that row by its value. No order of the values is required.
            ExpectNear(kMatrix.MulVec(kVector), kVector * afValues[i], 2e-5f);
        }
        ExpectNear(kVectors * kVectors.Transpose(), NiMat33::IDENTITY, 1e-5f);
        // An eigenvector may have either sign, so the solver has to choose signs that make the
        // three rows a proper rotation.
        EXPECT_NEAR(Determinant(kVectors), 1.0f, 1e-5f);
    }
}

// Bit for bit, except that any NaN matches any NaN.
bool SameFloats(const float* pfA, const float* pfB, int iCount) {
    for (int i = 0; i < iCount; ++i) {
        // The bits inside a NaN may differ between ways of computing it, so only its presence is
        // compared.
        if (std::isnan(pfA[i]) && std::isnan(pfB[i])) continue;
        // Comparing bytes tells 0 from -0, which == would take as equal.
        if (std::memcmp(pfA + i, pfB + i, sizeof(float)) != 0) return false;
    }
    return true;
}

// Special matrices mixed with ordinary ones of every size, over more than one batch of lanes.
std::vector<NiMat33> EigenBatchMatrices() {
    // These eleven matrices and the sixty generated ones make 71, which is also the largest batch
    // size used below.
    std::vector<NiMat33> kMatrices = {
        NiMat33(2, 1, 0, 1, 2, 0, 0, 0, 3),                      // already tridiagonal
        NiMat33(4, 1, 2, 1, 3, 0.5f, 2, 0.5f, 5),                // needs the reflection
        NiMat33(1, -2, 3, -2, 0, 4, 3, 4, -2),                   // negative eigenvalues
        NiMat33(7, 0, 0, 0, 7, 0, 0, 0, 7),                      // repeated eigenvalue
        NiMat33(),                                               // nothing to do
        NiMat33(1, 2, 1e-8f, 2, 3, 4, 1e-8f, 4, 5),              // smallest entry still reflected
        NiMat33(1, 2, 9e-9f, 2, 3, 4, 9e-9f, 4, 5),              // treated as zero
        NiMat33(0, 1, 0, 1, 0, 1, 0, 1, 0),                      // zero diagonal
        NiMat33(1e20f, 1e-20f, 3, 1e-20f, -1e20f, 2, 3, 2, 1),   // wide range of magnitudes
        NiMat33(1, NAN, 2, NAN, 1, 3, 2, 3, 1),                  // never settles: all sweeps used
        NiMat33(1, INFINITY, 2, INFINITY, 1, 3, 2, 3, 1),
    };
    std::uint32_t uiSeed = 99;
    auto Next = [&uiSeed]() {
        // The fixed seed and wrapping unsigned arithmetic give the same matrices in each run. The
        // upper 24 bits, which a float holds exactly, are scaled to the range from -0.5 up to but
        // not including 0.5.
        uiSeed = uiSeed * 1664525u + 1013904223u;
        return static_cast<float>(uiSeed >> 8) / 16777216.0f - 0.5f;
    };
    for (int i = 0; i < 60; ++i) {
        // The scale runs through the powers of two from 1/64 to 64, so neighbouring lanes hold
        // values of different size and may need different numbers of sweeps.
        const float fScale = std::ldexp(1.0f, i % 13 - 6);
        float af[6];
        for (float& f : af) f = Next() * fScale;
        // Six values fill both triangles, because the solver expects a symmetric matrix.
        kMatrices.push_back(NiMat33(af[0], af[1], af[2], af[1], af[3], af[4], af[2], af[4], af[5]));
    }
    // Moves the NaN matrix in among the ordinary ones, where a lane that never settles must not
    // disturb its neighbours.
    std::swap(kMatrices[9], kMatrices[40]);
    return kMatrices;
}

using EigenBatchSolver = void (*)(const NiMat33*, unsigned int, NiVec3*, NiMat33*);

// Solves the matrices in batches of several sizes and expects each result bit for bit as
// the one-matrix solver gives it.
void ExpectBatchesSolveAsOneByOne(const std::vector<NiMat33>& kMatrices, EigenBatchSolver pfnSolve) {
    // Sizes 5 and 32 do not divide 71 and leave last batches of 1 and 7, so partly filled lane
    // groups are solved too.
    for (unsigned int uiBatch : {1u, 5u, 32u, 71u}) {
        std::vector<NiVec3> kValues(kMatrices.size());
        std::vector<NiMat33> kVectors(kMatrices.size());
        for (std::size_t i = 0; i < kMatrices.size(); i += uiBatch) {
            const auto uiCount = static_cast<unsigned int>(std::min<std::size_t>(uiBatch, kMatrices.size() - i));
            pfnSolve(&kMatrices[i], uiCount, &kValues[i], &kVectors[i]);
        }
        for (std::size_t i = 0; i < kMatrices.size(); ++i) {
            NiVec3 kValue;
            NiMat33 kVector;
            kMatrices[i].SymmetricEigenDecompose(kValue, kVector);
            // Nine vector entries followed by the three values, so that one call compares a whole
            // result.
            float afAlone[12];
            float afBatched[12];
            for (int r = 0; r < 3; ++r) {
                for (int c = 0; c < 3; ++c) {
                    afAlone[3 * r + c] = kVector.GetEntry(r, c);
                    afBatched[3 * r + c] = kVectors[i].GetEntry(r, c);
                }
            }
            afAlone[9] = kValue.x;
            afAlone[10] = kValue.y;
            afAlone[11] = kValue.z;
            afBatched[9] = kValues[i].x;
            afBatched[10] = kValues[i].y;
            afBatched[11] = kValues[i].z;
            EXPECT_TRUE(SameFloats(afAlone, afBatched, 12)) << "matrix " << i << " in batches of " << uiBatch;
        }
    }
}

TEST(NiMat33, SolvingManySymmetricMatricesAtOnceGivesEachTheResultOfSolvingItAlone) {
    ExpectBatchesSolveAsOneByOne(EigenBatchMatrices(), [](const NiMat33* pkMatrices, unsigned int uiCount,
                                                          NiVec3* pkValues, NiMat33* pkVectors) {
        NiMat33::SymmetricEigenDecompose(pkMatrices, uiCount, pkValues, pkVectors);
    });
}

TEST(NiMat33, SolvingManyMatricesFourOrEightToALaneGroupGivesTheSameBits) {
    const std::vector<NiMat33> kMatrices = EigenBatchMatrices();
    ExpectBatchesSolveAsOneByOne(kMatrices, &NiMat33::SymmetricEigenDecomposeByFour);
    NiVec3 kValue;
    NiMat33 kVector;
    // A trial call with one matrix: false means that the eight-lane solver cannot run here. The
    // four-lane check above has already been made by then, so the skip gives up only the rest.
    if (!NiMat33::SymmetricEigenDecomposeByEight(kMatrices.data(), 1, &kValue, &kVector)) {
        GTEST_SKIP() << "no AVX on this processor";
    }
    ExpectBatchesSolveAsOneByOne(kMatrices, [](const NiMat33* pkMatrices, unsigned int uiCount, NiVec3* pkValues,
                                               NiMat33* pkVectors) {
        EXPECT_TRUE(NiMat33::SymmetricEigenDecomposeByEight(pkMatrices, uiCount, pkValues, pkVectors));
    });
}

TEST(NiMat33, FlushTinyZeroesOnlyMagnitudesUpToOneHundredMillionth) {
    // The limit itself is flushed, with either sign, while 2e-8 stays. 5e-45 is a denormal and
    // goes to zero as well.
    NiMat33 kMatrix(1e-8f, -1e-8f, 2e-8f, -1e-9f, 0, 1, -0.0f, 5e-45f, 1e-7f);
    kMatrix.FlushTiny();
    EXPECT_EQ(kMatrix, NiMat33(0, 0, 2e-8f, 0, 0, 1, 0, 0, 1e-7f));
    // A negative zero is no tiny entry: it keeps its sign, and so its bits in a file.
    EXPECT_TRUE(std::signbit(kMatrix.GetEntry(2, 0)));
}

TEST(NiMat33, DescribesItsRows) {
    // Describe returns an array the caller has to free with delete[], which TakeText does after
    // copying the text.
    EXPECT_EQ(TakeText(NiMat33::IDENTITY.Describe("m_kRotate")),
              "m_kRotate = ((1,0,0),(0,1,0),(0,0,1))");
    EXPECT_EQ(TakeText(NiMat33(1.5f, -2, 3, 4, 5, 6, 7, 8, 1e-20f).Describe("m")),
              "m = ((1.5,-2,3),(4,5,6),(7,8,1e-20))");
}

}  // namespace
