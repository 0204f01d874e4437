// The batch eigen solver's lane code, for one lane width. NiMat33.cpp includes it once per
// width, each time inside its own namespace that first declares:
//   EigenLanes, EigenMask  one float (mask) per lane, as GCC vectors of kEigenLanes entries;
//   kEigenLanes            the lanes in one vector;
//   kEigenGroups           lane groups solved side by side;
//   SqrtLanes, AnyLane     the root per lane, and whether any lane of a mask is set;
//   SelectLanes            per lane, the second argument where the mask (whole lanes of
//                          ones or zeros) is set, else the third;
//   LoadFullGroup,         a group of kEigenLanes matrices read or written by transposes,
//   StoreFullGroup         answering false where the width reads them one float at a time.
// Compiled for a wider instruction set, the same source gives the same float operations in
// every lane, so both widths give the same bits.
//
// One quantity of kEigenLanes matrices is held a lane each, with lane masks choosing between
// results. Every lane does exactly the float operations the one-matrix solver does on its
// matrix, in the same order, so the results match it bit for bit (a NaN's sign aside).

inline EigenLanes AbsLanes(EigenLanes kLanes) {
    return __builtin_bit_cast(EigenLanes, __builtin_bit_cast(EigenMask, kLanes) & 0x7fffffff);
}

// The QL state of up to kEigenLanes matrices. A lane's i0 (the eigenvalue being settled) is
// 0, 1 or past both (done, or an unused lane); a 3 x 3 tridiagonal matrix needs no more.
struct EigenLaneGroup {
    EigenLanes m_kDiag[3];
    // Sub-diagonal 0 and 1; the third entry is only ever written and then cleared.
    EigenLanes m_kSub[2];
    // The accumulated transform, entry [row][column].
    EigenLanes m_kWork[3][3];
    EigenMask m_kAt0;
    EigenMask m_kAt1;
    // Sweeps at the current i0, counted in floats: eight-lane integer compares and
    // subtractions would need AVX2, and without it run one lane at a time.
    EigenLanes m_kSweeps;
    // Sub-diagonal 1 counts as zero (as of the last settling).
    EigenMask m_kSub1Zero;
};

// The one-matrix solver's Householder step (Tridiagonalise) on up to kEigenLanes matrices,
// matrix i in lane i, which starts at i0 = 0; the other lanes stay done. The lanes that used
// a reflection.
EigenMask LoadLanes(EigenLaneGroup& kGroup, const NiMat33* pkMatrices, unsigned int uiCount) {
    // a, b, c, d, e, f: the entries 00, 01, 02, 11, 12, 22 of each matrix.
    EigenLanes akEntry[6];
    EigenMask kUsed{};
    if (uiCount == kEigenLanes && LoadFullGroup(pkMatrices, akEntry)) {
        kUsed = ~kUsed;
    } else {
        float afEntry[6][kEigenLanes] = {};
        for (unsigned int i = 0; i < uiCount; ++i) {
            const NiMat33& kMatrix = pkMatrices[i];
            afEntry[0][i] = kMatrix.GetEntry(0, 0);
            afEntry[1][i] = kMatrix.GetEntry(0, 1);
            afEntry[2][i] = kMatrix.GetEntry(0, 2);
            afEntry[3][i] = kMatrix.GetEntry(1, 1);
            afEntry[4][i] = kMatrix.GetEntry(1, 2);
            afEntry[5][i] = kMatrix.GetEntry(2, 2);
            kUsed[i] = -1;
        }
        std::memcpy(akEntry, afEntry, sizeof(akEntry));
    }
    const EigenLanes a = akEntry[0];
    const EigenLanes b = akEntry[1];
    const EigenLanes c = akEntry[2];
    const EigenLanes d = akEntry[3];
    const EigenLanes e = akEntry[4];
    const EigenLanes f = akEntry[5];
    const EigenMask kReflected = AbsLanes(c) >= kTinyEntry;
    const EigenLanes kLength = SqrtLanes(b * b + c * c);
    const EigenLanes kB = b / kLength;
    const EigenLanes kC = c / kLength;
    const EigenLanes q = 2.0f * kB * e + kC * (f - d);
    const EigenLanes kZero{};
    const EigenLanes kOne = kZero + 1.0f;
    kGroup.m_kDiag[0] = a;
    kGroup.m_kDiag[1] = SelectLanes(kReflected, d + kC * q, d);
    kGroup.m_kDiag[2] = SelectLanes(kReflected, f - kC * q, f);
    kGroup.m_kSub[0] = SelectLanes(kReflected, kLength, b);
    kGroup.m_kSub[1] = SelectLanes(kReflected, e - kB * q, e);
    kGroup.m_kWork[0][0] = kOne;
    kGroup.m_kWork[0][1] = kZero;
    kGroup.m_kWork[0][2] = kZero;
    kGroup.m_kWork[1][0] = kZero;
    kGroup.m_kWork[1][1] = SelectLanes(kReflected, kB, kOne);
    kGroup.m_kWork[1][2] = SelectLanes(kReflected, kC, kZero);
    kGroup.m_kWork[2][0] = kZero;
    kGroup.m_kWork[2][1] = SelectLanes(kReflected, kC, kZero);
    kGroup.m_kWork[2][2] = SelectLanes(kReflected, -kB, kOne);
    kGroup.m_kAt0 = kUsed;
    return kReflected;
}

// The eigenvalues and eigenvectors of the first uiCount lanes.
void StoreLanes(const EigenLaneGroup& kGroup, EigenMask kReflected, unsigned int uiCount, NiVec3* pkValues,
                NiMat33* pkVectors) {
    // The eigenvectors are the transform's columns; they become the rows. The reflection
    // turned the frame inside out; flipping the last vector makes it a rotation.
    // Vector entries 00 .. 22, then the three values.
    EigenLanes akOut[12];
    for (int r = 0; r < 3; ++r) {
        for (int k = 0; k < 3; ++k) {
            EigenLanes kEntry = kGroup.m_kWork[k][r];
            if (r == 2) kEntry = SelectLanes(kReflected, -kEntry, kEntry);
            akOut[3 * r + k] = kEntry;
        }
    }
    for (int k = 0; k < 3; ++k) akOut[9 + k] = kGroup.m_kDiag[k];
    if (uiCount == kEigenLanes && StoreFullGroup(akOut, pkValues, pkVectors)) return;
    float afOut[12][kEigenLanes];
    std::memcpy(afOut, akOut, sizeof(afOut));
    for (unsigned int i = 0; i < uiCount; ++i) {
        pkVectors[i] = NiMat33(afOut[0][i], afOut[1][i], afOut[2][i], afOut[3][i], afOut[4][i], afOut[5][i],
                               afOut[6][i], afOut[7][i], afOut[8][i]);
        pkValues[i] = NiVec3(afOut[9][i], afOut[10][i], afOut[11][i]);
    }
}

// Moves each lane past the eigenvalues whose sub-diagonal entry counts as zero or that
// used up their sweeps, as the one-matrix solver's loops do. The lanes still at work.
inline EigenMask SettleLanes(EigenLaneGroup& kGroup) {
    const EigenLanes(&d)[3] = kGroup.m_kDiag;
    const EigenLanes kSum0 = AbsLanes(d[0]) + AbsLanes(d[1]);
    const EigenLanes kSum1 = AbsLanes(d[1]) + AbsLanes(d[2]);
    const EigenMask kZero0 = AbsLanes(kGroup.m_kSub[0]) + kSum0 == kSum0;
    const EigenMask kZero1 = AbsLanes(kGroup.m_kSub[1]) + kSum1 == kSum1;
    constexpr float fMaxSweeps = kMaxEigenSweeps;
    const EigenMask kPast0 = kGroup.m_kAt0 & (kZero0 | (kGroup.m_kSweeps == fMaxSweeps));
    kGroup.m_kAt0 &= ~kPast0;
    kGroup.m_kAt1 |= kPast0;
    kGroup.m_kSweeps = SelectLanes(kPast0, EigenLanes{}, kGroup.m_kSweeps);
    const EigenMask kPast1 = kGroup.m_kAt1 & (kZero1 | (kGroup.m_kSweeps == fMaxSweeps));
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
    const EigenMask kBig = AbsLanes(kF) >= AbsLanes(kRotation.m_kG);
    const EigenLanes kDivisor = SelectLanes(kBig, kF, kRotation.m_kG);
    const EigenLanes kRatio = SelectLanes(kBig, kRotation.m_kG, kF) / kDivisor;
    const EigenLanes kRoot = SqrtLanes(kRatio * kRatio + 1.0f);
    kSubOut = SelectLanes(kOn, kDivisor * kRoot, kSubOut);
    const EigenLanes kInverse = 1.0f / kRoot;
    const EigenLanes kScaled = kRatio * kInverse;
    const EigenLanes kSin = SelectLanes(kBig, kInverse, kScaled);
    const EigenLanes kCos = SelectLanes(kBig, kScaled, kInverse);

    EigenLanes& kDiagHigh = kGroup.m_kDiag[i3 + 1];
    const EigenLanes kG = kDiagHigh - kRotation.m_kP;
    const EigenLanes kR = (kGroup.m_kDiag[i3] - kG) * kSin + 2.0f * kB * kCos;
    const EigenLanes kP = kSin * kR;
    kDiagHigh = SelectLanes(kOn, kG + kP, kDiagHigh);
    kRotation.m_kG = SelectLanes(kOn, kCos * kR - kB, kRotation.m_kG);
    kRotation.m_kP = SelectLanes(kOn, kP, kRotation.m_kP);
    kRotation.m_kSin = SelectLanes(kOn, kSin, kRotation.m_kSin);
    kRotation.m_kCos = SelectLanes(kOn, kCos, kRotation.m_kCos);
    for (EigenLanes(&kRow)[3] : kGroup.m_kWork) {
        const EigenLanes kLow = kRow[i3];
        const EigenLanes kHigh = kRow[i3 + 1];
        kRow[i3 + 1] = SelectLanes(kOn, kSin * kLow + kCos * kHigh, kHigh);
        kRow[i3] = SelectLanes(kOn, kCos * kLow - kSin * kHigh, kLow);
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

    const EigenLanes kDiagI0 = SelectLanes(kAt0, d[0], d[1]);
    const EigenLanes kSubI0 = SelectLanes(kAt0, s[0], s[1]);
    EigenLanes g = (SelectLanes(kAt0, d[1], d[2]) - kDiagI0) / (2.0f * kSubI0);
    const EigenLanes r = SqrtLanes(g * g + 1.0f);
    g = SelectLanes(kTo1, d[1], d[2]) - kDiagI0 + kSubI0 / SelectLanes(g < 0.0f, g - r, g + r);
    EigenRotation kRotation{EigenLanes{} + 1.0f, EigenLanes{} + 1.0f, EigenLanes{}, g};
    EigenLanes kUnusedSub2{};
    Rotate(kGroup, kTo2, 1, kRotation, kUnusedSub2);
    Rotate(kGroup, kAt0, 0, kRotation, s[1]);

    d[0] = SelectLanes(kAt0, d[0] - kRotation.m_kP, d[0]);
    d[1] = SelectLanes(kAt1, d[1] - kRotation.m_kP, d[1]);
    s[0] = SelectLanes(kAt0, kRotation.m_kG, s[0]);
    s[1] = SelectLanes(kAt1, kRotation.m_kG, SelectLanes(kTo1, EigenLanes{}, s[1]));
    kGroup.m_kSweeps += SelectLanes(kAt0 | kAt1, EigenLanes{} + 1.0f, EigenLanes{});
}

// Up to kEigenGroups x kEigenLanes matrices, every lane sweeping until all are done.
void SolveBlock(const NiMat33* pkMatrices, unsigned int uiCount, NiVec3* pkValues, NiMat33* pkVectors) {
    EigenLaneGroup akGroup[kEigenGroups];
    EigenMask akReflected[kEigenGroups];
    const unsigned int uiGroups = (uiCount + kEigenLanes - 1) / kEigenLanes;
    for (unsigned int g = 0; g < uiGroups; ++g) {
        akGroup[g].m_kAt1 = EigenMask{};
        akGroup[g].m_kSweeps = EigenLanes{};
        akGroup[g].m_kSub1Zero = EigenMask{};
        akReflected[g] = LoadLanes(akGroup[g], pkMatrices + g * kEigenLanes,
                                   std::min<unsigned int>(kEigenLanes, uiCount - g * kEigenLanes));
    }
    // A group whose lanes are all done stops sweeping.
    for (bool bWorking = true; bWorking;) {
        bWorking = false;
        for (unsigned int g = 0; g < uiGroups; ++g) {
            if (!AnyLane(SettleLanes(akGroup[g]))) continue;
            SweepLanes(akGroup[g]);
            bWorking = true;
        }
    }
    for (unsigned int g = 0; g < uiGroups; ++g) {
        StoreLanes(akGroup[g], akReflected[g], std::min<unsigned int>(kEigenLanes, uiCount - g * kEigenLanes),
                   pkValues + g * kEigenLanes, pkVectors + g * kEigenLanes);
    }
}

// Matrices in blocks of kEigenGroups x kEigenLanes.
void SolveBlocks(const NiMat33* pkMatrices, unsigned int uiCount, NiVec3* pkValues, NiMat33* pkVectors) {
    constexpr unsigned int kBlock = kEigenGroups * kEigenLanes;
    for (unsigned int i = 0; i < uiCount; i += kBlock) {
        SolveBlock(pkMatrices + i, std::min(kBlock, uiCount - i), pkValues + i, pkVectors + i);
    }
}
