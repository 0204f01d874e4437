/*
 * Checks the table of functions and key sizes that serves each pair of key content and key kind.
 * Each row of kRows gives one pair's file bytes, stride and expected values, and a single test
 * takes the rows through empty arrays, loading, interpolation, saving, copying, comparing and
 * inserting. Pairs of kind none leave that loop early because they have no keys, and Euler
 * rotations branch off where one key stands for three axis arrays. The other tests cover the extra
 * word in older Euler files, registration into fresh tables, and codes without operations.
 */
#include "engine/animation/interpolators/KeyOperationTable.h"
#include "engine/animation/interpolators/NiEulerRotationKey.h"

#include "tests/engine/animation/interpolators/KeyTestSupport.h"
#include "tests/engine/animation/interpolators/KeyValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

using key_test::KeyArray;
using key_test::KeyArrayFile;
using key_test::KeyArrayObject;
using key_test::Values;
using test_support::NifBytes;

// Builds the quaternion (w, x, y, z) for a turn about axis 0, 1 or 2. It uses half the angle: 1
// radian about x gives w = cos 0.5, about 0.878, and x = sin 0.5, about 0.479.
NiQuat AxisRotation(int iAxis, float fAngle) {
    const float c = std::cos(fAngle / 2.0f);
    const float s = std::sin(fAngle / 2.0f);
    return NiQuat(c, iAxis == 0 ? s : 0.0f, iAxis == 1 ? s : 0.0f, iAxis == 2 ? s : 0.0f);
}

// x first, then y, then z.
Values EulerRotation(float fX, float fY, float fZ) {
    // The rightmost factor acts first, so the x rotation stands last. Changing the order changes
    // the result as soon as two angles are non-zero, as they are in the Euler row.
    const NiQuat q = AxisRotation(2, fZ).Multiply(AxisRotation(1, fY)).Multiply(AxisRotation(0, fX));
    return {q.w, q.x, q.y, q.z};
}

// One row per content/kind pair: the file bytes of its array (count, kind, keys at times
// 0 and 2; Euler: one key whose axes reach from 0 to 2) and the values at both times.
struct PairRow {
    const char* pcName;
    KeyContent eContent;
    KeyKind eKind;
    // Size of a key in memory, which can differ from its size in the file: a bool step key takes
    // five bytes there but eight in memory.
    std::size_t uiStride;
    // Writes count, kind and keys. The content byte in front of them is added by the test.
    void (*pfnArrayBytes)(NifBytes& kBytes);
    // Left empty in rows of kind none, because the test moves on to the next row before it reads
    // either value.
    Values kAt0;
    Values kAt2;
    // Largest difference allowed for each value; zero asks for an exact match.
    float fTolerance;
};

// Three axes of three different kinds, so mixing them up shows. The x axis runs linearly from 0 to
// 1, y holds 0.25 through a single Bezier key, and z steps from 0.5 to -0.5. The angles are
// therefore (0, 0.25, 0.5) at time 0 and (1, 0.25, -0.5) at time 2.
void EulerAxes(NifBytes& b) {
    b.U32(2).U32(KeyLinear).F32(0.0f).F32(0.0f).F32(2.0f).F32(1.0f);
    b.U32(1).U32(KeyBezier).F32(0.0f).F32(0.25f).F32(0.0f).F32(0.0f);
    b.U32(2).U32(KeyStep).F32(0.0f).F32(0.5f).F32(2.0f).F32(-0.5f);
}

// Rows of kind none announce two keys but write none: the kind alone ends the array, and loading
// must still succeed. A row may be added only together with the pair count checked at the end of
// the test.
const PairRow kRows[] = {
    {"float none", ContentFloat, KeyNone, 8, [](NifBytes& b) { b.U32(2).U32(KeyNone); }, {}, {}, 0.0f},
    {"float linear", ContentFloat, KeyLinear, 8,
     [](NifBytes& b) { b.U32(2).U32(KeyLinear).F32(0.0f).F32(1.0f).F32(2.0f).F32(5.0f); }, {1.0f}, {5.0f}, 0.0f},
    {"float step", ContentFloat, KeyStep, 8,
     [](NifBytes& b) { b.U32(2).U32(KeyStep).F32(0.0f).F32(1.0f).F32(2.0f).F32(5.0f); }, {1.0f}, {5.0f}, 0.0f},
    {"float Bezier", ContentFloat, KeyBezier, 12,
     [](NifBytes& b) {
         b.U32(2).U32(KeyBezier).F32(0.0f).F32(1.0f).F32(0.5f).F32(-0.25f);
         b.F32(2.0f).F32(5.0f).F32(1.5f).F32(2.0f);
     },
     {1.0f}, {5.0f}, 0.0f},
    {"float TCB", ContentFloat, KeyTcb, 28,
     [](NifBytes& b) {
         // Five floats a key are in the file: time, value and three curve parameters. The stride
         // of 28 bytes has room for seven, so the other two exist only in memory.
         b.U32(2).U32(KeyTcb).F32(0.0f).F32(1.0f).F32(0.5f).F32(0.0f).F32(-0.5f);
         b.F32(2.0f).F32(5.0f).F32(0.0f).F32(0.0f).F32(0.0f);
     },
     {1.0f}, {5.0f}, 1e-6f},
    {"position none", ContentPosition, KeyNone, 16, [](NifBytes& b) { b.U32(2).U32(KeyNone); }, {}, {}, 0.0f},
    {"position linear", ContentPosition, KeyLinear, 16,
     [](NifBytes& b) {
         b.U32(2).U32(KeyLinear).F32(0.0f).F32(1.0f).F32(2.0f).F32(3.0f);
         b.F32(2.0f).F32(4.0f).F32(5.0f).F32(6.0f);
     },
     {1.0f, 2.0f, 3.0f}, {4.0f, 5.0f, 6.0f}, 0.0f},
    {"position step", ContentPosition, KeyStep, 16,
     [](NifBytes& b) {
         b.U32(2).U32(KeyStep).F32(0.0f).F32(1.0f).F32(2.0f).F32(3.0f);
         b.F32(2.0f).F32(4.0f).F32(5.0f).F32(6.0f);
     },
     {1.0f, 2.0f, 3.0f}, {4.0f, 5.0f, 6.0f}, 0.0f},
    {"position Bezier", ContentPosition, KeyBezier, 64,
     [](NifBytes& b) {
         // Ten floats a key, 40 bytes, are in the file: time, position and two tangents. The other
         // 24 bytes of the stride are not stored there.
         b.U32(2).U32(KeyBezier).F32(0.0f).F32(1.0f).F32(2.0f).F32(3.0f);
         b.F32(0.5f).F32(0.0f).F32(0.0f).F32(1.0f).F32(1.0f).F32(1.0f);
         b.F32(2.0f).F32(4.0f).F32(5.0f).F32(6.0f);
         b.F32(0.0f).F32(0.5f).F32(0.0f).F32(0.0f).F32(0.0f).F32(0.0f);
     },
     {1.0f, 2.0f, 3.0f}, {4.0f, 5.0f, 6.0f}, 1e-5f},
    {"position TCB", ContentPosition, KeyTcb, 76,
     [](NifBytes& b) {
         b.U32(2).U32(KeyTcb).F32(0.0f).F32(1.0f).F32(2.0f).F32(3.0f).F32(0.5f).F32(0.0f).F32(-0.5f);
         b.F32(2.0f).F32(4.0f).F32(5.0f).F32(6.0f).F32(0.0f).F32(0.0f).F32(0.0f);
     },
     {1.0f, 2.0f, 3.0f}, {4.0f, 5.0f, 6.0f}, 1e-5f},
    {"rotation none", ContentRotation, KeyNone, 20, [](NifBytes& b) { b.U32(2).U32(KeyNone); }, {}, {}, 0.0f},
    {"rotation linear", ContentRotation, KeyLinear, 20,
     [](NifBytes& b) {
         // Quaternions are written w first. The second is of unit length, as 0.36 + 0.64 = 1, and
         // turns about the x axis.
         b.U32(2).U32(KeyLinear).F32(0.0f).F32(1.0f).F32(0.0f).F32(0.0f).F32(0.0f);
         b.F32(2.0f).F32(0.6f).F32(0.8f).F32(0.0f).F32(0.0f);
     },
     {1.0f, 0.0f, 0.0f, 0.0f}, {0.6f, 0.8f, 0.0f, 0.0f}, 2e-3f},
    {"rotation step", ContentRotation, KeyStep, 20,
     [](NifBytes& b) {
         b.U32(2).U32(KeyStep).F32(0.0f).F32(1.0f).F32(0.0f).F32(0.0f).F32(0.0f);
         b.F32(2.0f).F32(0.6f).F32(0.8f).F32(0.0f).F32(0.0f);
     },
     {1.0f, 0.0f, 0.0f, 0.0f}, {0.6f, 0.8f, 0.0f, 0.0f}, 0.0f},
    {"rotation Bezier", ContentRotation, KeyBezier, 36,
     [](NifBytes& b) {
         // The file has the same five floats a key as the linear kind. The 16 further bytes of the
         // stride are not stored, so no tangents appear here.
         b.U32(2).U32(KeyBezier).F32(0.0f).F32(1.0f).F32(0.0f).F32(0.0f).F32(0.0f);
         b.F32(2.0f).F32(0.6f).F32(0.8f).F32(0.0f).F32(0.0f);
     },
     {1.0f, 0.0f, 0.0f, 0.0f}, {0.6f, 0.8f, 0.0f, 0.0f}, 2e-3f},
    {"rotation TCB", ContentRotation, KeyTcb, 64,
     [](NifBytes& b) {
         b.U32(2).U32(KeyTcb).F32(0.0f).F32(1.0f).F32(0.0f).F32(0.0f).F32(0.0f).F32(0.5f).F32(0.0f).F32(0.0f);
         b.F32(2.0f).F32(0.6f).F32(0.8f).F32(0.0f).F32(0.0f).F32(0.0f).F32(0.25f).F32(0.0f);
     },
     {1.0f, 0.0f, 0.0f, 0.0f}, {0.6f, 0.8f, 0.0f, 0.0f}, 2e-3f},
    {"rotation Euler", ContentRotation, KeyEuler, sizeof(void*) == 8 ? 88 : 72,
     [](NifBytes& b) {
         // The count is one because a single Euler key holds the whole rotation. Neither a time
         // nor a quaternion is written for it; the three axis arrays follow at once.
         b.U32(1).U32(KeyEuler);
         EulerAxes(b);
     },
     EulerRotation(0.0f, 0.25f, 0.5f), EulerRotation(1.0f, 0.25f, -0.5f), 1e-6f},
    {"colour none", ContentColor, KeyNone, 20, [](NifBytes& b) { b.U32(2).U32(KeyNone); }, {}, {}, 0.0f},
    {"colour linear", ContentColor, KeyLinear, 20,
     [](NifBytes& b) {
         b.U32(2).U32(KeyLinear).F32(0.0f).F32(0.25f).F32(0.5f).F32(0.75f).F32(1.0f);
         b.F32(2.0f).F32(1.0f).F32(0.0f).F32(0.5f).F32(0.25f);
     },
     {0.25f, 0.5f, 0.75f, 1.0f}, {1.0f, 0.0f, 0.5f, 0.25f}, 0.0f},
    {"colour step", ContentColor, KeyStep, 20,
     [](NifBytes& b) {
         b.U32(2).U32(KeyStep).F32(0.0f).F32(0.25f).F32(0.5f).F32(0.75f).F32(1.0f);
         b.F32(2.0f).F32(1.0f).F32(0.0f).F32(0.5f).F32(0.25f);
     },
     {0.25f, 0.5f, 0.75f, 1.0f}, {1.0f, 0.0f, 0.5f, 0.25f}, 0.0f},
    {"bool none", ContentBool, KeyNone, 8, [](NifBytes& b) { b.U32(2).U32(KeyNone); }, {}, {}, 0.0f},
    {"bool step", ContentBool, KeyStep, 8,
     [](NifBytes& b) { b.U32(2).U32(KeyStep).F32(0.0f).U8(1).F32(2.0f).U8(0); }, {1.0f}, {0.0f}, 0.0f},
};

// The value expected where there is no key: zero for numbers and positions, the identity rotation
// with w first, and black with a last component of 1 for colours. Bool falls under the default
// branch.
Values DefaultOf(KeyContent eContent) {
    switch (eContent) {
        case ContentFloat: return {0.0f};
        case ContentPosition: return {0.0f, 0.0f, 0.0f};
        case ContentRotation: return {1.0f, 0.0f, 0.0f, 0.0f};
        case ContentColor: return {0.0f, 0.0f, 0.0f, 1.0f};
        default: return {0.0f};
    }
}

class KeyPairTableTest : public key_test::KeyStreamTest {};

TEST_F(KeyPairTableTest, EveryPairHasItsStrideOperationsFileLayoutAndValues) {
    std::size_t uiPairs = 0;
    for (const PairRow& kRow : kRows) {
        SCOPED_TRACE(kRow.pcName);
        ++uiPairs;
        const KeyContent eContent = kRow.eContent;
        const KeyKind eKind = kRow.eKind;
        const KeyOperations& kOps = NiGetKeyOperations(eContent, eKind);
        EXPECT_EQ(NiGetKeySize(eContent, eKind), kRow.uiStride);

        // Only position segments have derivatives and curvature, Euler rotations excepted;
        // only position and bool kind none lack insertion.
        const bool bPosition = eContent == ContentPosition;
        // Comparing two truth values checks both directions: the function must be there for
        // positions and missing for everything else.
        EXPECT_EQ(kOps.m_pfnFirstDerivative != nullptr, bPosition);
        EXPECT_EQ(kOps.m_pfnSecondDerivative != nullptr, bPosition);
        EXPECT_EQ(kOps.m_pfnMaxCurvature != nullptr, bPosition);
        EXPECT_EQ(kOps.m_pfnInsertKeyAt == nullptr,
                  eKind == KeyNone && (eContent == ContentPosition || eContent == ContentBool));
        // The pointers have different function types, so they are cast to void* to fit into one
        // list.
        for (auto pfn : {(void*)kOps.m_pfnFillDerived, (void*)kOps.m_pfnDeleteArray, (void*)kOps.m_pfnNewArray,
                         (void*)kOps.m_pfnCopyKey, (void*)kOps.m_pfnWriteKeys, (void*)kOps.m_pfnKeysEqual,
                         (void*)kOps.m_pfnInterpolate, (void*)kOps.m_pfnReadKeys}) {
            EXPECT_NE(pfn, nullptr);
        }
        // Deleting a null array must be harmless for each pair, kind none included.
        kOps.m_pfnDeleteArray(nullptr);

        // The empty array's value.
        key_test::ExpectValuesNear(key_test::ValueAt(eContent, eKind, 1.0f, nullptr, 0, kRow.uiStride),
                                   DefaultOf(eContent), 0.0f);
        // The clamped lookup must give the same default for an empty array as the plain one.
        key_test::ExpectValuesNear(key_test::ClampedValueAt(eContent, eKind, 1.0f, nullptr, 0, kRow.uiStride),
                                   DefaultOf(eContent), 0.0f);

        const NifBytes kFile = KeyArrayFile(test_support::nif::V20_0_0_4, [&](NifBytes& b) {
            // The content comes first because count and kind alone do not tell a reader which key
            // layout follows.
            b.U8(eContent);
            kRow.pfnArrayBytes(b);
        });
        KeyArrayObject* pkLoaded = LoadKeys(kFile);
        ASSERT_NE(pkLoaded, nullptr) << m_kStream.GetErrorText();
        ASSERT_TRUE(pkLoaded->m_bReadOk);

        if (eKind == KeyNone) {
            // No keys exist of kind none: nothing is made, read or written.
            EXPECT_EQ(kOps.m_pfnNewArray(3), nullptr);
            EXPECT_EQ(pkLoaded->m_uiCount, 0u);
            EXPECT_EQ(pkLoaded->m_pkKeys, nullptr);
            // The expected file is not the loaded one: that announced two keys of kind none, while
            // an empty array is saved as a zero count with no kind.
            const NifBytes kEmpty = KeyArrayFile(test_support::nif::V20_0_0_4, [&](NifBytes& b) { b.U8(eContent).U32(0); });
            EXPECT_EQ(test_support::SaveToBytes(pkLoaded), kEmpty.Bytes());
            // Float leaves the output alone; the others give their none value.
            const Values kNone = key_test::Interpolated(eContent, eKind, 0.5f, nullptr, nullptr, 7.0f);
            // The 7 is placed in the output beforehand. It equals none of the defaults, so an
            // output left untouched can be told from one that was set.
            key_test::ExpectValuesNear(kNone, eContent == ContentFloat ? Values{7.0f} : DefaultOf(eContent), 0.0f);
            if (kOps.m_pfnInsertKeyAt) {
                NiAnimKey* pkKeys = nullptr;
                std::uint32_t uiCount = 0;
                EXPECT_FALSE(kOps.m_pfnInsertKeyAt(1.0f, pkKeys, uiCount));
                EXPECT_EQ(pkKeys, nullptr);
                EXPECT_EQ(uiCount, 0u);
            }
            continue;
        }

        const bool bEuler = eKind == KeyEuler;
        const std::uint32_t uiKeys = bEuler ? 1 : 2;
        ASSERT_EQ(pkLoaded->m_uiCount, uiKeys);
        EXPECT_EQ(pkLoaded->m_eKind, eKind);
        EXPECT_EQ(pkLoaded->m_ucStride, kRow.uiStride);
        const NiAnimKey* pkKey0 = pkLoaded->m_pkKeys;
        // Keys are reached by stride in bytes. Ordinary indexing through the base class pointer
        // would step by the size of NiAnimKey and land inside the first key. Euler has no second
        // key, hence the null.
        const NiAnimKey* pkKey1 = bEuler ? nullptr : NiAnimKey::GetKeyAt(pkKey0, 1, kRow.uiStride);

        // Interpolate gives the two keys at the segment's ends (Euler: at the two times).
        key_test::ExpectValuesNear(key_test::Interpolated(eContent, eKind, 0.0f, pkKey0, pkKey1), kRow.kAt0,
                                   kRow.fTolerance);
        // Two-key kinds take the position within the segment, from 0 to 1, so 1 means the key at
        // time 2. Euler has no outer segment and takes the time itself, 2.
        key_test::ExpectValuesNear(key_test::Interpolated(eContent, eKind, bEuler ? 2.0f : 1.0f, pkKey0, pkKey1),
                                   kRow.kAt2, kRow.fTolerance);

        // The writer gives the file's bytes back.
        EXPECT_EQ(test_support::SaveToBytes(pkLoaded), kFile.Bytes());

        // Copies compare equal to their source and not to another key.
        KeyArray kCopy(eContent, eKind, uiKeys);
        ASSERT_NE(kCopy.m_pkKeys, nullptr);
        kOps.m_pfnCopyKey(kCopy.Key(0), pkKey0);
        EXPECT_TRUE(kOps.m_pfnKeysEqual(*kCopy.Key(0), *pkKey0));
        if (bEuler) {
            KeyArray kEmpty(eContent, eKind, 1);
            // A newly made Euler key has no axis keys, so it must differ from the loaded one.
            EXPECT_FALSE(kOps.m_pfnKeysEqual(*kEmpty.m_pkKeys, *pkKey0));
            // The copy needs axis arrays of its own. With shared ones, the insertion below would
            // also change the loaded key, and two owners would hold the same memory.
            EXPECT_NE(static_cast<NiEulerRotationKey*>(kCopy.m_pkKeys)->m_apkKeys[0],
                      static_cast<const NiEulerRotationKey*>(pkKey0)->m_apkKeys[0]);
        } else {
            kOps.m_pfnCopyKey(kCopy.Key(1), pkKey1);
            EXPECT_TRUE(kOps.m_pfnKeysEqual(*kCopy.Key(1), *pkKey1));
            // The two keys differ in time in each row, and in value as well.
            EXPECT_FALSE(kOps.m_pfnKeysEqual(*pkKey0, *pkKey1));
            // One key is the array's value at every time.
            for (float fTime : {-1.0f, 0.0f, 3.0f}) {
                // Times before, at and after the key are tried. The tolerance is zero even for the
                // curved kinds, as a single key needs no interpolation.
                key_test::ExpectValuesNear(key_test::ValueAt(eContent, eKind, fTime, pkKey0, 1, kRow.uiStride),
                                           kRow.kAt0, 0.0f);
            }
        }

        // A key between the two is inserted once; a second time at that time is refused.
        const std::uint32_t uiBefore = kCopy.m_uiCount;
        // Insertion works on the copy, so the loaded array keeps its keys. The copy's keys at 0
        // and 2 become 0, 1 and 2.
        EXPECT_TRUE(kCopy.Insert(1.0f));
        EXPECT_FALSE(kCopy.Insert(1.0f));
        if (!bEuler) {
            ASSERT_EQ(kCopy.m_uiCount, uiBefore + 1);
            EXPECT_EQ(kCopy.Key(1)->m_fTime, 1.0f);
            EXPECT_EQ(kCopy.Key(2)->m_fTime, 2.0f);
        } else {
            for (int i = 0; i < 3; ++i) {
                // For Euler the new key goes into each axis instead of the outer array: x and z
                // grow from two keys to three, and y from one to two.
                EXPECT_EQ(kCopy.At<NiEulerRotationKey>(0).m_auiNumKeys[i], i == 1 ? 2u : 3u) << "axis " << i;
            }
        }
    }
    // Five float, five position, six rotation, three colour and two bool pairs. Without this check
    // a row that was dropped would go unnoticed.
    EXPECT_EQ(uiPairs, 21u);
}

TEST_F(KeyPairTableTest, EulerKeysOfFilesBefore10_1_0_104CarryOneIgnoredWordAndAreWrittenWithoutIt) {
    const NifBytes kOld = KeyArrayFile(test_support::nif::V10_1_0_103, [](NifBytes& b) {
        // The ignored word sits between the kind and the x axis. Left unskipped, it would be taken
        // for that axis's key count and spoil the rest of the read.
        b.U8(ContentRotation).U32(1).U32(KeyEuler).U32(0xDEADBEEF);
        EulerAxes(b);
    });
    const NifBytes kCurrent = KeyArrayFile(test_support::nif::V20_0_0_4, [](NifBytes& b) {
        b.U8(ContentRotation).U32(1).U32(KeyEuler);
        EulerAxes(b);
    });
    const NiPointer<KeyArrayObject> spOld = test_support::Load<KeyArrayObject>(kOld);
    const NiPointer<KeyArrayObject> spCurrent = test_support::Load<KeyArrayObject>(kCurrent);
    ASSERT_NE(spOld, nullptr);
    ASSERT_NE(spCurrent, nullptr);
    ASSERT_EQ(spOld->m_uiCount, 1u);
    // Comparing the loaded keys, not just bytes, shows that the word left no trace in memory.
    // Saving the old object must then give the current layout.
    EXPECT_TRUE(NiGetKeyOperations(ContentRotation, KeyEuler).m_pfnKeysEqual(*spOld->m_pkKeys, *spCurrent->m_pkKeys));
    EXPECT_EQ(test_support::SaveToBytes(spOld), kCurrent.Bytes());
}

TEST(KeyTypeRegistration, FillsEachPairOnceAndAnswersOneThenZero) {
    // Local tables start without entries, so the first registration of a pair can be observed. The
    // process-wide ones no longer allow that.
    KeyOperationTable kTable;
    KeySizeTable kSizes;
    for (std::uint32_t uiContent = 0; uiContent < KEY_CONTENT_COUNT; ++uiContent) {
        for (std::uint32_t uiKind = 0; uiKind < KEY_KIND_COUNT; ++uiKind) {
            const auto eContent = static_cast<KeyContent>(uiContent);
            const auto eKind = static_cast<KeyKind>(uiKind);
            SCOPED_TRACE(testing::Message() << uiContent << "/" << uiKind);
            // Static initialisation already filled the process-wide tables.
            EXPECT_EQ(NiRegisterKeyType(eContent, eKind), 0u);
            if (!NiIsKeyPair(uiContent, uiKind)) {
                // A combination that is not a pair is refused with 0 and must leave both tables
                // untouched, so its size stays 0 and its functions null.
                EXPECT_EQ(NiRegisterKeyType(eContent, eKind, kTable, kSizes), 0u);
                EXPECT_EQ(kSizes.GetKeySize(uiContent, uiKind), 0u);
                EXPECT_EQ(kTable.GetOperations(uiContent, uiKind).m_pfnInterpolate, nullptr);
                continue;
            }
            // The first call fills the entry and answers 1; the second finds it filled and answers
            // 0.
            EXPECT_EQ(NiRegisterKeyType(eContent, eKind, kTable, kSizes), 1u);
            EXPECT_EQ(NiRegisterKeyType(eContent, eKind, kTable, kSizes), 0u);
            EXPECT_EQ(kSizes.GetKeySize(uiContent, uiKind), NiGetKeySize(uiContent, uiKind));
            // Comparing the whole entry as bytes covers all its members at once, including ones
            // this test never names.
            EXPECT_EQ(std::memcmp(&kTable.GetOperations(uiContent, uiKind), &NiGetKeyOperations(uiContent, uiKind),
                                  sizeof(KeyOperations)),
                      0);
        }
    }
}

TEST(KeyTypeRegistration, CodesOutsideTheTableGiveNoOperations) {
    // The kind is a full 32-bit word in the file, so values far beyond the known kinds can turn
    // up. The largest would wrap round in index arithmetic, which is why the range has to be
    // checked before the lookup.
    for (std::uint32_t uiKind : {6u, 255u, 0xFFFFFFFFu}) {
        EXPECT_EQ(NiGetKeyOperations(ContentFloat, uiKind).m_pfnReadKeys, nullptr);
        EXPECT_EQ(NiGetKeySize(ContentFloat, uiKind), 0u);
    }
    EXPECT_EQ(NiGetKeyOperations(4, KeyLinear).m_pfnReadKeys, nullptr);
    EXPECT_EQ(NiGetKeyOperations(ContentNone, KeyLinear).m_pfnReadKeys, nullptr);
    // In this line and the two below, content and kind are each valid alone but do not form a
    // pair. The lookup still returns an entry, one without a reader, so callers can test the
    // pointer.
    EXPECT_EQ(NiGetKeyOperations(ContentColor, KeyBezier).m_pfnReadKeys, nullptr);
    EXPECT_EQ(NiGetKeyOperations(ContentBool, KeyLinear).m_pfnReadKeys, nullptr);
    EXPECT_EQ(NiGetKeyOperations(ContentFloat, KeyEuler).m_pfnReadKeys, nullptr);
}

}  // namespace
