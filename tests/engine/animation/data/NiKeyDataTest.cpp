/*
 * Tests the data objects that own an array of animation keys, and the key holder, through loading,
 * saving, replacing, cloning, comparing and cutting out a time range. Two helpers build arrays
 * with the key operation table's makers and hand them to a data object or holder, which then owns
 * them. The file tests write an input file and an expected file by hand, load the first and
 * compare the saved bytes with the second. Some failures, such as an axis array left behind, show
 * only as leaks.
 */
#include "engine/animation/data/NiBoolData.h"
#include "engine/animation/data/NiKeyArrayHolder.h"
#include "engine/animation/data/NiColorData.h"
#include "engine/animation/data/NiFloatData.h"
#include "engine/animation/data/NiPosData.h"
#include "engine/animation/data/NiRotData.h"
#include "engine/animation/data/NiTransformData.h"
#include "engine/animation/interpolators/KeyOperationTable.h"
#include "engine/animation/interpolators/NiEulerRotationKey.h"
#include "engine/animation/interpolators/NiFloatKey.h"
#include "engine/animation/interpolators/NiPositionKey.h"

#include "tests/support/NifFile.h"
#include "tests/support/engine/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using test_support::NifBytes;
using test_support::NifFile;
namespace nif = test_support::nif;

// Float keys of kind linear at the times with the values.
NiAnimKey* FloatKeys(std::initializer_list<std::pair<float, float>> kKeys) {
    // The maker for this content and kind returns NiFloatKey elements, which is what makes the
    // downcast and the indexing below valid. The caller owns the array until an object adopts it.
    auto* pkKeys = static_cast<NiFloatKey*>(NiGetKeyOperations(ContentFloat, KeyLinear).m_pfnNewArray(
        static_cast<std::uint32_t>(kKeys.size())));
    std::uint32_t i = 0;
    // Keys are stored in list order and not sorted, so callers list them by ascending time.
    for (const auto& [fTime, fValue] : kKeys) {
        pkKeys[i].m_fTime = fTime;
        pkKeys[i].m_fValue = fValue;
        ++i;
    }
    return pkKeys;
}

// One Euler rotation key whose x axis has two linear keys.
NiAnimKey* EulerKeys() {
    NiAnimKey* pkKeys = NiGetKeyOperations(ContentRotation, KeyEuler).m_pfnNewArray(1);
    auto* pkEuler = static_cast<NiEulerRotationKey*>(pkKeys);
    // The x axis has an array of its own beside the outer one. Its count, kind and key size must
    // describe that same array; the y and z entries stay as the maker left them.
    pkEuler->m_apkKeys[0] = FloatKeys({{0.0f, 0.0f}, {1.0f, 1.0f}});
    pkEuler->m_auiNumKeys[0] = 2;
    pkEuler->m_aeKeyKind[0] = KeyLinear;
    pkEuler->m_aucKeySize[0] = NiGetKeySize(ContentFloat, KeyLinear);
    return pkKeys;
}

class NiKeyDataTest : public test_support::EngineStreamTest {};

TEST_F(NiKeyDataTest, EveryStreamNameCreatesItsClassAndAnEmptyObjectWritesOneZeroCount) {
    // NiVisData is the one name that differs from its class: it loads as NiBoolData and is
    // therefore expected under that name when saved.
    const std::pair<const char*, const char*> kNames[] = {
        {"NiFloatData", "NiFloatData"}, {"NiPosData", "NiPosData"},     {"NiRotData", "NiRotData"},
        {"NiColorData", "NiColorData"}, {"NiBoolData", "NiBoolData"},   {"NiVisData", "NiBoolData"},
    };
    for (const auto& [pcName, pcClass] : kNames) {
        SCOPED_TRACE(pcName);
        NifFile kFile(nif::V20_0_0_4, {pcName});
        // The zero is the key count. No key kind follows an empty array.
        kFile.Begin(0).U32(0);
        NifFile kWritten(nif::V20_0_0_4, {pcClass}, {}, true);
        kWritten.Begin(0).U32(0);
        NiSingleKeyData* pkData = LoadTop<NiSingleKeyData>(kFile.End());
        ASSERT_NE(pkData, nullptr);
        EXPECT_STREQ(pkData->GetTypeObject()->GetName(), pcClass);
        EXPECT_EQ(pkData->GetNumKeys(), 0u);
        EXPECT_EQ(test_support::SaveToBytes(pkData), kWritten.End().Bytes());
    }
}

TEST_F(NiKeyDataTest, FloatKeysRoundTripAndCompareKeyByKey) {
    NiPointer<NiFloatData> spData = new NiFloatData();
    spData->ReplaceKeys(FloatKeys({{0.0f, 1.0f}, {1.0f, 2.0f}}), 2, KeyLinear);
    // Replacing frees the old array (the sanitiser reports a leak otherwise).
    spData->ReplaceKeys(FloatKeys({{0.0f, 1.0f}, {2.0f, 5.0f}}), 2, KeyLinear);
    const NiPointer<NiFloatData> spLoaded = test_support::RoundTrip(spData);
    ASSERT_NE(spLoaded, nullptr);
    EXPECT_TRUE(spData->EqualsObject(spLoaded));

    NiPointer<NiFloatData> spOther = new NiFloatData();
    // Only the value of the last key differs (6 instead of 5), so a comparison of counts, times or
    // first keys alone would not notice.
    spOther->ReplaceKeys(FloatKeys({{0.0f, 1.0f}, {2.0f, 6.0f}}), 2, KeyLinear);
    EXPECT_FALSE(spData->EqualsObject(spOther));

    const NiPointer<NiFloatData> spClone = static_cast<NiFloatData*>(spData->Duplicate());
    EXPECT_TRUE(spData->EqualsObject(spClone));
    // The clone needs its own array, since each object frees the one it holds.
    EXPECT_NE(spClone->GetArray().GetKeys(), spData->GetArray().GetKeys());
}

TEST_F(NiKeyDataTest, RangeCopyKeepsTheKeysInsideTheRangeMovedToBeginAtZero) {
    NiPointer<NiFloatData> spData = new NiFloatData();
    spData->ReplaceKeys(FloatKeys({{0.0f, 10.0f}, {1.0f, 11.0f}, {2.0f, 12.0f}, {3.0f, 13.0f}}), 4, KeyLinear);
    // Both ends of the range count as inside: the keys at 1 and 2 stay and their times drop by 1
    // to 0 and 1, while the values 11 and 12 are unchanged.
    const NiPointer<NiFloatData> spCopy = spData->MakeRangeCopy(1.0f, 2.0f);
    std::uint32_t uiCount = 0;
    KeyKind eKind = KeyNone;
    std::uint8_t ucStride = 0;
    const auto* pkKeys = static_cast<const NiFloatKey*>(spCopy->GetKeys(uiCount, eKind, ucStride));
    ASSERT_EQ(uiCount, 2u);
    EXPECT_EQ(eKind, KeyLinear);
    // Eight bytes: a four-byte time and a four-byte value.
    EXPECT_EQ(ucStride, 8u);
    EXPECT_EQ(pkKeys[0].m_fTime, 0.0f);
    EXPECT_EQ(pkKeys[0].m_fValue, 11.0f);
    EXPECT_EQ(pkKeys[1].m_fTime, 1.0f);
    EXPECT_EQ(pkKeys[1].m_fValue, 12.0f);
}

TEST_F(NiKeyDataTest, SetKeysAdoptsOnlyArraysItCanUse) {
    NiPointer<NiFloatData> spData = new NiFloatData();
    NiAnimKey* pkKeys = FloatKeys({{0.0f, 1.0f}});
    // There are no keys of kind none, so the array is refused and still belongs to the test. That
    // is why the same pointer can be offered again below.
    spData->SetKeys(pkKeys, 1, KeyNone);
    EXPECT_EQ(spData->GetNumKeys(), 0u);
    spData->SetKeys(pkKeys, 1, KeyLinear);
    EXPECT_EQ(spData->GetNumKeys(), 1u);
    EXPECT_EQ(spData->GetArray().GetStride(), 8u);
}

TEST_F(NiKeyDataTest, RotDataFreesTheAxesOfAnEulerArrayOnReplacementAndDestruction) {
    // Leaks show in the sanitiser build.
    NiPointer<NiRotData> spData = new NiRotData();
    // The second call covers replacement, and the end of the test covers destruction. Freeing only
    // the outer array would leak the x axis keys.
    spData->ReplaceKeys(EulerKeys(), 1, KeyEuler);
    spData->ReplaceKeys(EulerKeys(), 1, KeyEuler);
    float fStart = -1.0f;
    float fEnd = -1.0f;
    // The range has to come from the axis keys at 0 and 1, because a single outer key has no
    // second time to give.
    ASSERT_TRUE(spData->GetArray().GetTimeRange(fStart, fEnd));
    EXPECT_EQ(fStart, 0.0f);
    EXPECT_EQ(fEnd, 1.0f);
}

TEST_F(NiKeyDataTest, ACountOfZeroForTheArrayHeldLeavesTheHolderEmpty) {
    struct Case {
        const char* pcName;
        KeyContent eContent;
        // Plain function pointer, which EulerKeys and the captureless lambdas both convert to.
        // Each case makes a fresh array because the holder takes it over.
        NiAnimKey* (*pfnMakeKeys)();
        std::uint32_t uiCount;
        KeyKind eKind;
    };
    const Case kCases[] = {
        {"float linear", ContentFloat, [] { return FloatKeys({{0.0f, 1.0f}, {1.0f, 2.0f}}); }, 2, KeyLinear},
        {"float single", ContentFloat, [] { return FloatKeys({{0.5f, 3.0f}}); }, 1, KeyLinear},
        {"rotation Euler", ContentRotation, EulerKeys, 1, KeyEuler},
    };
    for (const Case& kCase : kCases) {
        SCOPED_TRACE(kCase.pcName);
        NiKeyArrayHolder kHolder(kCase.eContent);
        kHolder.Replace(kCase.pfnMakeKeys(), kCase.uiCount, kCase.eKind);
        ASSERT_TRUE(kHolder.HasKeys());
        // The array passed in is the one already held. It must be released once and forgotten, and
        // the kind must fall back to none although a real kind is passed.
        kHolder.Replace(kHolder.GetKeys(), 0, kCase.eKind);
        EXPECT_EQ(kHolder.GetKeys(), nullptr);
        EXPECT_EQ(kHolder.GetCount(), 0u);
        EXPECT_EQ(kHolder.GetKind(), KeyNone);
        EXPECT_EQ(kHolder.GetStride(), 0u);
        const NiKeyArrayHolder kEmpty(kCase.eContent);
        EXPECT_TRUE(kHolder.Equals(kEmpty));
        EXPECT_TRUE(kEmpty.Equals(kHolder));
    }
}

// Rotation keys of kind Euler (x: two linear keys), two linear translation keys, no scale.
void TransformContents(NifBytes& b, bool bOldEuler) {
    b.U32(1).U32(KeyEuler);
    // The value is arbitrary because the loader drops it. If it were not skipped, it would be read
    // as the key count of the x axis.
    if (bOldEuler) b.U32(0x12345678);
    b.U32(2).U32(KeyLinear).F32(0.0f).F32(0.0f).F32(1.0f).F32(0.5f);
    // The y and z axes: a zero count each, with no kind after it.
    b.U32(0).U32(0);
    b.U32(2).U32(KeyLinear).F32(0.0f).F32(1.0f).F32(2.0f).F32(3.0f).F32(1.0f).F32(4.0f).F32(5.0f).F32(6.0f);
    b.U32(0);
}

TEST_F(NiKeyDataTest, OldKeyframeDataWithEulerKeysLoadsAsTransformDataAndIsWrittenWithoutTheExtraWord) {
    NifFile kOld(nif::V10_1_0_103, {"NiKeyframeData"});
    TransformContents(kOld.Begin(0), true);
    NifFile kCurrent(nif::V20_0_0_4, {"NiTransformData"}, {}, true);
    TransformContents(kCurrent.Begin(0), false);

    NiTransformData* pkData = LoadTop<NiTransformData>(kOld.End());
    ASSERT_NE(pkData, nullptr);
    EXPECT_EQ(pkData->GetRotations().GetKind(), KeyEuler);
    EXPECT_EQ(pkData->GetTranslations().GetCount(), 2u);
    EXPECT_EQ(pkData->GetScales().GetCount(), 0u);
    const auto* pkPositions = static_cast<const NiPositionKey*>(pkData->GetTranslations().GetKeys());
    // A later field is checked because a wrongly sized Euler block would shift everything behind
    // it.
    EXPECT_EQ(pkPositions[1].m_kValue.y, 5.0f);
    EXPECT_EQ(test_support::SaveToBytes(pkData), kCurrent.End().Bytes());

    const NiPointer<NiTransformData> spClone = static_cast<NiTransformData*>(pkData->Duplicate());
    EXPECT_TRUE(pkData->EqualsObject(spClone));
    // Of the translation keys at 0 and 1 only the second lies between 1 and 2, so one remains.
    const NiPointer<NiTransformData> spRange = pkData->MakeRangeCopy(1.0f, 2.0f);
    EXPECT_EQ(spRange->GetTranslations().GetCount(), 1u);
    EXPECT_FALSE(pkData->EqualsObject(spRange));
}

}  // namespace
