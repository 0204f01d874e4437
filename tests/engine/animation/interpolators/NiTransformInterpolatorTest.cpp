/*
 * Checks the arithmetic of NiQuatTransform and the way NiTransformInterpolator combines keyed
 * channels with a stored pose. The helpers allocate key arrays through the key operation table,
 * fill them and hand them to an NiTransformData; an interpolator is then built on that data and
 * sampled with ComputeTransform. Translation, rotation and scale each have their own validity, so
 * a part with neither keys nor a pose value stays unset in the result instead of taking a default.
 * The loading tests bypass the key helpers and write the file bytes by hand, in the order the
 * loader reads them.
 */
#include "engine/animation/interpolators/NiTransformInterpolator.h"
#include "engine/animation/interpolators/KeyOperationTable.h"
#include "engine/animation/interpolators/NiEulerRotationKey.h"
#include "engine/animation/interpolators/NiFloatKey.h"
#include "engine/animation/interpolators/NiPositionKey.h"
#include "engine/animation/interpolators/NiRotationKey.h"
#include "engine/core/object/NiDescribe.h"

#include "tests/support/NifFile.h"
#include "tests/support/engine/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

using test_support::NifBytes;
using test_support::NifFile;
namespace nif = test_support::nif;

constexpr std::uint32_t V10_1_0_106 = 0x0A01006A;
constexpr std::uint32_t V10_1_0_110 = 0x0A01006E;

// Allocates through the table entry for the content and kind, the same route the engine's key
// types use. Key must be the element type that entry creates, because the callers index the
// returned pointer and so step by sizeof(Key). The array is not freed here: each caller passes it
// on to a key data object or to an Euler key.
template <class Key>
Key* NewKeys(KeyContent eContent, KeyKind eKind, std::uint32_t uiCount) {
    return static_cast<Key*>(NiGetKeyOperations(eContent, eKind).m_pfnNewArray(uiCount));
}

// Linear keys at times 0, 1, 2, ...
void SetScaleKeys(NiTransformData& kData, const std::vector<float>& kValues) {
    // The kind given to the allocator has to match the one given to ReplaceScaleKeys below, since
    // the data is told the kind and does not get it from the array's type.
    auto* pkKeys = NewKeys<NiFloatKey>(ContentFloat, KeyLinear, static_cast<std::uint32_t>(kValues.size()));
    for (std::size_t i = 0; i < kValues.size(); ++i) {
        pkKeys[i].m_fTime = static_cast<float>(i);
        pkKeys[i].m_fValue = kValues[i];
    }
    kData.ReplaceScaleKeys(pkKeys, static_cast<std::uint32_t>(kValues.size()), KeyLinear);
}

// Same layout as the scale helper: the index is the key time, so two values span times 0 to 1 and
// a sample at 0.5 lies halfway between them.
void SetTranslationKeys(NiTransformData& kData, const std::vector<NiVec3>& kValues) {
    auto* pkKeys = NewKeys<NiPositionKey>(ContentPosition, KeyLinear, static_cast<std::uint32_t>(kValues.size()));
    for (std::size_t i = 0; i < kValues.size(); ++i) {
        pkKeys[i].m_fTime = static_cast<float>(i);
        pkKeys[i].m_kValue = kValues[i];
    }
    kData.ReplaceTranslationKeys(pkKeys, static_cast<std::uint32_t>(kValues.size()), KeyLinear);
}

// Unlike the float and position helpers, this one has a step between filling the keys and handing
// them over, so the values must all be written before that step runs.
void SetRotationKeys(NiTransformData& kData, const std::vector<NiQuat>& kValues) {
    auto* pkKeys = NewKeys<NiRotationKey>(ContentRotation, KeyLinear, static_cast<std::uint32_t>(kValues.size()));
    for (std::size_t i = 0; i < kValues.size(); ++i) {
        pkKeys[i].m_fTime = static_cast<float>(i);
        pkKeys[i].m_kValue = kValues[i];
    }
    // Rotation keys carry data derived from the whole array, so it is filled once every time and
    // quaternion is in place. The stride is the size of one key, which lets the function walk the
    // array without knowing its type.
    NiGetKeyOperations(ContentRotation, KeyLinear)
        .m_pfnFillDerived(pkKeys, static_cast<std::uint32_t>(kValues.size()), sizeof(NiRotationKey));
    kData.ReplaceRotationKeys(pkKeys, static_cast<std::uint32_t>(kValues.size()), KeyLinear);
}

// The quarter turns are built from a rounded square root of one half, so results that went through
// a rotation are compared with a tolerance. Results of plain sums and products of small numbers
// are compared exactly elsewhere.
void ExpectNear(const NiVec3& kActual, const NiVec3& kExpected) {
    EXPECT_NEAR(kActual.x, kExpected.x, 1e-5f);
    EXPECT_NEAR(kActual.y, kExpected.y, 1e-5f);
    EXPECT_NEAR(kActual.z, kExpected.z, 1e-5f);
}

// Compose gives 1 + 2 * 3 * 1 = 7 for x: the other translation is multiplied by the product of
// both scales, not by this scale alone, which would give 3. The second transform never had its
// rotation set, so the result's rotation is unset too, even though the first one has the identity.
TEST(NiQuatTransform, ComposeScalesTheOtherTranslationByBothScales) {
    const NiQuatTransform kA(NiVec3(1.0f, 0.0f, 0.0f), NiQuat::IDENTITY, 2.0f);
    NiQuatTransform kB;
    kB.SetTranslate(NiVec3(1.0f, 0.0f, 0.0f));
    kB.SetScale(3.0f);
    NiQuatTransform kResult;
    kA.Compose(kB, kResult);
    EXPECT_EQ(kResult.GetTranslate(), NiVec3(7.0f, 0.0f, 0.0f));
    EXPECT_EQ(kResult.GetScale(), 6.0f);
    EXPECT_FALSE(kResult.IsRotateValid());

    // ComposeParts treats each part by itself: translations add to 1 + 1 = 2 with no scaling,
    // while scales still multiply to 6. It writes over the result of the Compose call above.
    kA.ComposeParts(kB, kResult);
    EXPECT_EQ(kResult.GetTranslate(), NiVec3(2.0f, 0.0f, 0.0f));
    EXPECT_EQ(kResult.GetScale(), 6.0f);
}

// A quarter turn about x composed with a quarter turn about z: the product qA qB (this
// rotation, then the other's), which differs from qB qA, and for Compose the other
// translation turned by this rotation.
TEST(NiQuatTransform, ComposedRotationsAreThisRotationTimesTheOther) {
    const float fHalf = std::sqrt(0.5f);
    NiQuatTransform kA;
    kA.SetTranslate(NiVec3(1.0f, 0.0f, 0.0f));
    kA.SetRotate(NiQuat(fHalf, fHalf, 0.0f, 0.0f));
    NiQuatTransform kB;
    kB.SetTranslate(NiVec3(0.0f, 1.0f, 0.0f));
    kB.SetRotate(NiQuat(fHalf, 0.0f, 0.0f, fHalf));
    NiQuatTransform kComposed;
    kA.Compose(kB, kComposed);
    // The quarter turn about x takes (0,1,0) to (0,0,1), and adding this translation (1,0,0) gives
    // (1,0,1). Neither scale was set, so the result's scale stays unset and does not affect the
    // translation.
    ExpectNear(kComposed.GetTranslate(), NiVec3(1.0f, 0.0f, 1.0f));
    EXPECT_FALSE(kComposed.IsScaleValid());
    NiQuatTransform kParts;
    kA.ComposeParts(kB, kParts);
    // ComposeParts adds the translations without turning the second one, hence (1,1,0) where
    // Compose gives (1,0,1).
    EXPECT_EQ(kParts.GetTranslate(), NiVec3(1.0f, 1.0f, 0.0f));
    // With both halves at the square root of one half, each component of the product is plus or
    // minus 0.5. The sign of y tells the order: qA qB gives -0.5 and qB qA would give +0.5.
    const NiQuat kProduct(0.5f, 0.5f, -0.5f, 0.5f);
    for (const NiQuat& kRotate : {kComposed.GetRotate(), kParts.GetRotate()}) {
        EXPECT_NEAR(kRotate.w, kProduct.w, 1e-6f);
        EXPECT_NEAR(kRotate.x, kProduct.x, 1e-6f);
        EXPECT_NEAR(kRotate.y, kProduct.y, 1e-6f);
        EXPECT_NEAR(kRotate.z, kProduct.z, 1e-6f);
    }
}

// Fixes the convention that the matrix multiplies column vectors: a quarter turn about z takes x
// to y, so row 0 is (0,-1,0). A transposed matrix would fail both checks.
TEST(NiQuatTransform, RotationMatrixAndInverseUndoTheTransform) {
    const float fHalf = std::sqrt(0.5f);
    const NiQuat kQuarterTurnZ(fHalf, 0.0f, 0.0f, fHalf);
    const NiMat33 kRotation = NiQuatTransform::RotationMatrix(kQuarterTurnZ);
    ExpectNear(kRotation * NiVec3(1.0f, 0.0f, 0.0f), NiVec3(0.0f, 1.0f, 0.0f));
    ExpectNear(kRotation.GetRow(0), NiVec3(0.0f, -1.0f, 0.0f));

    // Compose scales the other translation by both scales, so only an unscaled transform
    // composes with its inverse to the identity.
    NiQuatTransform kInverse;
    // The inverse translation is the negated one, turned back and divided by the scale: (-1,-2,-3)
    // turned by minus a quarter about z is (-2,1,-3), and times 0.5 that is (-1,0.5,-1.5).
    NiQuatTransform(NiVec3(1.0f, 2.0f, 3.0f), kQuarterTurnZ, 2.0f).Invert(kInverse);
    EXPECT_EQ(kInverse.GetScale(), 0.5f);
    ExpectNear(kInverse.GetTranslate(), NiVec3(-1.0f, 0.5f, -1.5f));
    // With scale 2 the product of the scales would be 1, so the turned inverse translation would
    // enter as (-0.5,-1,-1.5) and leave (0.5,1,1.5) instead of zero. Scale 1 avoids that.
    const NiQuatTransform kTransform(NiVec3(1.0f, 2.0f, 3.0f), kQuarterTurnZ, 1.0f);
    kTransform.Invert(kInverse);
    NiQuatTransform kIdentity;
    kTransform.Compose(kInverse, kIdentity);
    ExpectNear(kIdentity.GetTranslate(), NiVec3(0.0f, 0.0f, 0.0f));
    EXPECT_NEAR(kIdentity.GetScale(), 1.0f, 1e-6f);
    EXPECT_NEAR(kIdentity.GetRotate().w, 1.0f, 1e-6f);

    // InvertParts on a transform with only a translation negates it and leaves the other parts
    // unset. kInverse still holds a full inverse from above, so this also shows that stale parts
    // of the output are cleared.
    NiQuatTransform kTranslateOnly;
    kTranslateOnly.SetTranslate(NiVec3(1.0f, 2.0f, 3.0f));
    kTranslateOnly.InvertParts(kInverse);
    EXPECT_EQ(kInverse.GetTranslate(), NiVec3(-1.0f, -2.0f, -3.0f));
    EXPECT_FALSE(kInverse.IsRotateValid());
    EXPECT_FALSE(kInverse.IsScaleValid());
    EXPECT_TRUE(NiQuatTransform().IsInvalid());
}

// Each operation may write over one of its own inputs (an inverse in place, a running
// transform composed with the next step): the result is the one a separate output gets.
TEST(NiQuatTransform, AResultWrittenOverAnInputEqualsTheResultOfASeparateOutput) {
    const float fHalf = std::sqrt(0.5f);
    const NiQuatTransform kA(NiVec3(1.0f, 2.0f, 3.0f), NiQuat(fHalf, 0.0f, 0.0f, fHalf), 2.0f);
    const NiQuatTransform kB(NiVec3(-4.0f, 0.5f, 1.0f), NiQuat(fHalf, fHalf, 0.0f, 0.0f), 3.0f);
    using Unary = void (NiQuatTransform::*)(NiQuatTransform&) const;
    using Binary = void (NiQuatTransform::*)(const NiQuatTransform&, NiQuatTransform&) const;
    // The operations are held as member pointers so that one loop body covers both, and the name
    // goes into the trace to tell which one failed.
    const std::pair<const char*, Unary> kUnary[] = {{"Invert", &NiQuatTransform::Invert},
                                                    {"InvertParts", &NiQuatTransform::InvertParts}};
    for (const auto& [pcName, pfnOperation] : kUnary) {
        SCOPED_TRACE(pcName);
        NiQuatTransform kExpected;
        (kA.*pfnOperation)(kExpected);
        // Input and output are the same object here, so an operation that stored its new scale or
        // rotation before computing the translation from the old one would differ from kExpected.
        NiQuatTransform kInPlace = kA;
        (kInPlace.*pfnOperation)(kInPlace);
        EXPECT_TRUE(kInPlace.Equals(kExpected));
    }
    const std::pair<const char*, Binary> kBinary[] = {{"Compose", &NiQuatTransform::Compose},
                                                      {"ComposeParts", &NiQuatTransform::ComposeParts}};
    for (const auto& [pcName, pfnOperation] : kBinary) {
        SCOPED_TRACE(pcName);
        NiQuatTransform kExpected;
        (kA.*pfnOperation)(kB, kExpected);
        NiQuatTransform kOverThis = kA;
        (kOverThis.*pfnOperation)(kB, kOverThis);
        EXPECT_TRUE(kOverThis.Equals(kExpected));
        // The const reference and the output name one object. If Compose stored the scale 2 * 3 =
        // 6 first and then read the other scale again, it would scale the translation by 12
        // instead of 6.
        NiQuatTransform kOverOther = kB;
        (kA.*pfnOperation)(kOverOther, kOverOther);
        EXPECT_TRUE(kOverOther.Equals(kExpected));
    }
}

// Shared fixture of the interpolator tests; the transform tests above are pure arithmetic and use
// plain TEST.
class NiTransformInterpolatorTest : public test_support::EngineStreamTest {};

// Only translation has keys, so at 0.5 it is the midpoint of (0,0,0) and (2,4,6), while rotation
// and scale have no pose value to fall back on and stay unset. A successful call records its time
// as the last time.
TEST_F(NiTransformInterpolatorTest, ChannelsWithoutKeysKeepTheirUnsetPoseParts) {
    NiPointer<NiTransformData> spData = new NiTransformData();
    SetTranslationKeys(*spData, {NiVec3(0.0f, 0.0f, 0.0f), NiVec3(2.0f, 4.0f, 6.0f)});
    NiPointer<NiTransformInterpolator> spInterpolator = new NiTransformInterpolator(spData.Get());
    NiQuatTransform kValue;
    ASSERT_TRUE(spInterpolator->ComputeTransform(0.5f, nullptr, kValue));
    EXPECT_EQ(kValue.GetTranslate(), NiVec3(1.0f, 2.0f, 3.0f));
    EXPECT_FALSE(kValue.IsRotateValid());
    EXPECT_FALSE(kValue.IsScaleValid());
    EXPECT_EQ(spInterpolator->GetLastTime(), 0.5f);

    // With no data and no pose value there is nothing to compute, so the call fails and does not
    // record its time. Time 1 is asked twice to show that a repeated time fails as well.
    NiPointer<NiTransformInterpolator> spUnset = new NiTransformInterpolator(NiQuatTransform());
    for (const float fTime : {0.0f, 1.0f, 1.0f}) EXPECT_FALSE(spUnset->ComputeTransform(fTime, nullptr, kValue));
    EXPECT_EQ(spUnset->GetLastTime(), NiInterpolator::INVALID_TIME);
}

TEST_F(NiTransformInterpolatorTest, EulerRotationsSearchWithTheInterpolatorsOwnIndicesOnlyDuringTheCall) {
    NiPointer<NiTransformData> spData = new NiTransformData();
    // A single Euler key stands for the whole channel: it holds a separate float key array for
    // each axis, so the count is 1 however many keys the axes have.
    NiAnimKey* pkKeys = NiGetKeyOperations(ContentRotation, KeyEuler).m_pfnNewArray(1);
    auto* pkEuler = static_cast<NiEulerRotationKey*>(pkKeys);
    auto* pkZ = NewKeys<NiFloatKey>(ContentFloat, KeyLinear, 2);
    // Key 0 is left as the allocator made it. The expected angle and the start of the time range
    // below rely on its time and value being 0.
    pkZ[1].m_fTime = 1.0f;
    pkZ[1].m_fValue = 2.0f;
    // Index 2 is the z axis. Its array, count, kind and key size must agree, as the axis is
    // searched from these fields; the x and y axes get no keys and contribute angle 0.
    pkEuler->m_apkKeys[2] = pkZ;
    pkEuler->m_auiNumKeys[2] = 2;
    pkEuler->m_aeKeyKind[2] = KeyLinear;
    pkEuler->m_aucKeySize[2] = NiGetKeySize(ContentFloat, KeyLinear);
    spData->ReplaceRotationKeys(pkKeys, 1, KeyEuler);
    NiPointer<NiTransformInterpolator> spInterpolator = new NiTransformInterpolator(spData.Get());
    NiQuatTransform kValue;
    ASSERT_TRUE(spInterpolator->ComputeTransform(0.5f, nullptr, kValue));
    // The index triple used for the search is reachable through a global only while the call runs.
    // Left set, it would point other Euler evaluations at this interpolator's indices.
    EXPECT_EQ(NiGetEulerIndexTriple(), nullptr);
    // Halfway between 0 and 2 the z angle is 1.
    const NiQuat kExpected = NiEulerAnglesToQuat(0.0f, 0.0f, 1.0f);
    EXPECT_NEAR(kValue.GetRotate().w, kExpected.w, 1e-6f);
    EXPECT_NEAR(kValue.GetRotate().z, kExpected.z, 1e-6f);
    // Starting from -1 shows that both ends are written. The range 0 to 1 comes from the keys of
    // the z axis, not from the one Euler key.
    float fStart = -1.0f;
    float fEnd = -1.0f;
    spInterpolator->GetKeyTimeRange(fStart, fEnd);
    EXPECT_EQ(fStart, 0.0f);
    EXPECT_EQ(fEnd, 1.0f);
}

TEST_F(NiTransformInterpolatorTest, CollapsingRemovesOnlyTheConstantChannel) {
    NiPointer<NiTransformData> spData = new NiTransformData();
    // Three equal values make the scale channel constant, while the translation and rotation
    // values differ from key to key. Collapsing therefore moves 1 into the pose and drops only the
    // scale keys; the data stays attached for the other two channels.
    SetScaleKeys(*spData, {1.0f, 1.0f, 1.0f});
    SetTranslationKeys(*spData, {NiVec3(0.0f, 0.0f, 0.0f), NiVec3(1.0f, 0.0f, 0.0f)});
    SetRotationKeys(*spData, {NiQuat::IDENTITY, NiQuat(0.0f, 1.0f, 0.0f, 0.0f)});
    NiPointer<NiTransformInterpolator> spInterpolator = new NiTransformInterpolator(spData.Get());
    spInterpolator->CollapseConstantKeys();
    ASSERT_EQ(spInterpolator->GetKeyData(), spData.Get());
    EXPECT_EQ(spInterpolator->GetPoseTransform().GetScale(), 1.0f);
    EXPECT_EQ(spInterpolator->GetKeyCount(NiTransformInterpolator::SCALE), 0u);
    EXPECT_EQ(spInterpolator->GetKeyCount(NiTransformInterpolator::POSITION), 2u);
    EXPECT_EQ(spInterpolator->GetKeyCount(NiTransformInterpolator::ROTATION), 2u);
    EXPECT_TRUE(spInterpolator->IsChannelPosed(NiTransformInterpolator::SCALE));
    EXPECT_FALSE(spInterpolator->IsChannelPosed(NiTransformInterpolator::POSITION));

    // Once every channel is constant the data goes.
    SetTranslationKeys(*spData, {NiVec3(1.0f, 0.0f, 0.0f)});
    // The interpolator still points at spData, so keys replaced here are what the second collapse
    // sees. A lone translation key counts as constant, as do two equal rotations, and the scale of
    // 1 is already in the pose from the first collapse.
    SetRotationKeys(*spData, {NiQuat::IDENTITY, NiQuat::IDENTITY});
    spInterpolator->CollapseConstantKeys();
    EXPECT_EQ(spInterpolator->GetKeyData(), nullptr);
    EXPECT_TRUE(spInterpolator->GetPoseTransform().Equals(NiQuatTransform(NiVec3(1.0f, 0.0f, 0.0f), NiQuat::IDENTITY, 1.0f)));
}

TEST_F(NiTransformInterpolatorTest, KeyQueriesNameTheirChannelsAndNoOthers) {
    NiPointer<NiTransformData> spData = new NiTransformData();
    SetScaleKeys(*spData, {1.0f, 2.0f});
    NiPointer<NiTransformInterpolator> spInterpolator = new NiTransformInterpolator(spData.Get());
    // The count is of channels, not of channels that have keys: it is 3 though only scale is
    // keyed. Indices 0, 1 and 2 are position, rotation and scale, and index 3 is answered with
    // empty results instead of failing.
    EXPECT_EQ(spInterpolator->CountKeyChannels(), 3u);
    EXPECT_EQ(spInterpolator->GetKeyContent(0), ContentPosition);
    EXPECT_EQ(spInterpolator->GetKeyContent(1), ContentRotation);
    EXPECT_EQ(spInterpolator->GetKeyContent(2), ContentFloat);
    EXPECT_EQ(spInterpolator->GetKeyContent(3), 6);
    EXPECT_EQ(spInterpolator->GetKeyCount(3), 0u);
    EXPECT_EQ(spInterpolator->GetKeyArray(3), nullptr);
    EXPECT_FALSE(spInterpolator->IsChannelPosed(3));
    std::uint32_t uiCount = 0;
    KeyKind eKind = KeyNone;
    std::uint8_t ucStride = 0;
    EXPECT_NE(spInterpolator->GetScaleKeys(uiCount, eKind, ucStride), nullptr);
    EXPECT_EQ(uiCount, 2u);

    // Setting the pose's scale drops the scale keys; unset parts change nothing.
    NiQuatTransform kPose;
    kPose.SetScale(5.0f);
    spInterpolator->SetPoseTransform(kPose);
    // A pose value and keys for one channel would compete, so setting the value removes the keys.
    EXPECT_EQ(spInterpolator->GetKeyCount(2), 0u);
    EXPECT_EQ(spInterpolator->GetPoseTransform().GetScale(), 5.0f);
    EXPECT_FALSE(spInterpolator->GetPoseTransform().IsTranslateValid());
}

// A part is set by its own validity test: a pose whose rotation was unset leaves the
// rotation keys and the pose's rotation alone, though its quaternion's w still holds a value.
TEST_F(NiTransformInterpolatorTest, APoseWithItsRotationUnsetKeepsTheRotationKeys) {
    const float fHalf = std::sqrt(0.5f);
    NiPointer<NiTransformData> spData = new NiTransformData();
    SetRotationKeys(*spData, {NiQuat::IDENTITY, NiQuat(fHalf, 0.0f, 0.0f, fHalf)});
    NiPointer<NiTransformInterpolator> spInterpolator = new NiTransformInterpolator(spData.Get());

    // All three parts are set and rotation is then invalidated, so the object still contains a
    // usable-looking quaternion and only the validity test can tell that it is unset.
    NiQuatTransform kPose;
    kPose.SetTranslate(NiVec3(1.0f, 2.0f, 3.0f));
    kPose.SetRotate(NiQuat::IDENTITY);
    kPose.SetScale(2.0f);
    kPose.InvalidateRotate();
    spInterpolator->SetPoseTransform(kPose);

    EXPECT_EQ(spInterpolator->GetKeyCount(NiTransformInterpolator::ROTATION), 2u);
    NiQuatTransform kValue;
    // Time 1 is the last rotation key, so the quarter turn must come out of the keys; the identity
    // would mean the pose had won. Scale has no keys and comes from the pose.
    ASSERT_TRUE(spInterpolator->ComputeTransform(1.0f, nullptr, kValue));
    EXPECT_NEAR(kValue.GetRotate().w, fHalf, 1e-3f);
    EXPECT_NEAR(kValue.GetRotate().z, fHalf, 1e-3f);
    EXPECT_EQ(kValue.GetScale(), 2.0f);
}

// Each set part of a pose replaces its channel's keys; the channels of unset parts keep
// theirs.
TEST_F(NiTransformInterpolatorTest, APoseDropsTheKeysOfEachPartItSets) {
    const float fHalf = std::sqrt(0.5f);
    NiPointer<NiTransformData> spData = new NiTransformData();
    SetTranslationKeys(*spData, {NiVec3(0.0f, 0.0f, 0.0f), NiVec3(4.0f, 0.0f, 0.0f)});
    SetRotationKeys(*spData, {NiQuat::IDENTITY, NiQuat(fHalf, 0.0f, 0.0f, fHalf)});
    SetScaleKeys(*spData, {1.0f, 3.0f});
    NiPointer<NiTransformInterpolator> spInterpolator = new NiTransformInterpolator(spData.Get());

    NiQuatTransform kPose;
    kPose.SetTranslate(NiVec3(1.0f, 2.0f, 3.0f));
    kPose.SetScale(2.0f);
    spInterpolator->SetPoseTransform(kPose);
    EXPECT_EQ(spInterpolator->GetKeyCount(NiTransformInterpolator::POSITION), 0u);
    EXPECT_EQ(spInterpolator->GetKeyCount(NiTransformInterpolator::ROTATION), 2u);
    EXPECT_EQ(spInterpolator->GetKeyCount(NiTransformInterpolator::SCALE), 0u);

    NiQuatTransform kValue;
    // One sample mixes both sources: translation and scale would be (4,0,0) and 3 from their last
    // keys but are the pose's values, while rotation still reaches its last key.
    ASSERT_TRUE(spInterpolator->ComputeTransform(1.0f, nullptr, kValue));
    EXPECT_EQ(kValue.GetTranslate(), NiVec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(kValue.GetScale(), 2.0f);
    EXPECT_NEAR(kValue.GetRotate().z, fHalf, 1e-3f);
}

TEST_F(NiTransformInterpolatorTest, RangeCopyCloneAndStreamKeepTheKeys) {
    NiPointer<NiTransformData> spData = new NiTransformData();
    SetScaleKeys(*spData, {1.0f, 2.0f, 3.0f, 4.0f});
    NiPointer<NiTransformInterpolator> spInterpolator = new NiTransformInterpolator(spData.Get());
    // The source has values 1 to 4 at times 0 to 3, so the range 1 to 2 covers the two keys with
    // values 2 and 3. At time 0 the copy gives 2, which the source has at time 1.
    NiPointer<NiInterpolator> spCopy = spInterpolator->MakeRangeCopy(1.0f, 2.0f);
    NiQuatTransform kValue;
    ASSERT_TRUE(spCopy->ComputeTransform(0.0f, nullptr, kValue));
    EXPECT_EQ(kValue.GetScale(), 2.0f);
    EXPECT_EQ(static_cast<NiTransformInterpolator*>(spCopy.Get())->GetKeyCount(2), 2u);

    // Writing and loading makes a separate object, so it is compared by content. The clone below
    // is compared by pointer instead, because cloning shares the key data and does not copy it.
    const NiPointer<NiTransformInterpolator> spLoaded = test_support::RoundTrip(spInterpolator);
    ASSERT_NE(spLoaded, nullptr);
    EXPECT_TRUE(spInterpolator->EqualsObject(spLoaded));
    const NiPointer<NiTransformInterpolator> spClone =
        static_cast<NiTransformInterpolator*>(spInterpolator->Duplicate());
    EXPECT_EQ(spClone->GetKeyData(), spData.Get());
}

// A pose (translate 1 2 3, identity, scale 4) with the flags of its version, no data.
NifBytes PoseFile(std::uint32_t uiVersion, std::initializer_list<std::uint8_t> kFlags) {
    // The order of the writes is the file layout: translation, quaternion with w first, scale,
    // then one byte per flag and finally the link to the data. A flag too many or too few would
    // shift the link.
    NifFile kFile(uiVersion, {"NiTransformInterpolator"});
    NifBytes& b = kFile.Begin(0);
    b.F32(1.0f).F32(2.0f).F32(3.0f).F32(1.0f).F32(0.0f).F32(0.0f).F32(0.0f).F32(4.0f);
    for (const std::uint8_t ucFlag : kFlags) b.U8(ucFlag);
    b.U32(nif::NONE);
    return kFile.End();
}

// In the first case the middle flag is 0, so rotation loads as unset though its bytes hold the
// identity. The second has all flags set. The third has no flag bytes, and its parts are judged by
// their values, which are all set.
TEST_F(NiTransformInterpolatorTest, PosesOfFilesUpTo10_1_0_109CarryValidityFlags) {
    struct Case {
        std::uint32_t uiVersion;
        NifBytes kBytes;
        bool bRotate;
    };
    const Case kCases[] = {
        {V10_1_0_106, PoseFile(V10_1_0_106, {1, 0, 1}), false},
        {nif::V10_1_0_109, PoseFile(nif::V10_1_0_109, {1, 1, 1}), true},
        {V10_1_0_110, PoseFile(V10_1_0_110, {}), true},
    };
    for (const Case& kCase : kCases) {
        SCOPED_TRACE(kCase.uiVersion);
        auto* pkInterpolator = LoadTop<NiTransformInterpolator>(kCase.kBytes);
        ASSERT_NE(pkInterpolator, nullptr);
        const NiQuatTransform& kPose = pkInterpolator->GetPoseTransform();
        EXPECT_EQ(kPose.IsRotateValid(), kCase.bRotate);
        EXPECT_EQ(kPose.GetTranslate(), NiVec3(1.0f, 2.0f, 3.0f));
        EXPECT_EQ(kPose.GetScale(), 4.0f);
    }
}

TEST_F(NiTransformInterpolatorTest, ALinkToAnythingButTransformDataIsALoadError) {
    // Object 0 links to index 1, which is a NiFloatData. This version is past the flagged ones, so
    // the link follows the scale directly.
    NifFile kFile(nif::V20_0_0_4, {"NiTransformInterpolator", "NiFloatData"});
    kFile.Begin(0).F32(0.0f).F32(0.0f).F32(0.0f).F32(1.0f).F32(0.0f).F32(0.0f).F32(0.0f).F32(1.0f).U32(1);
    kFile.Begin(1).U32(0);
    EXPECT_FALSE(Load(kFile.End()));
}

TEST_F(NiTransformInterpolatorTest, DescribesThePoseThenItsData) {
    NiPointer<NiTransformInterpolator> spInterpolator =
        new NiTransformInterpolator(NiQuatTransform(NiVec3(1.0f, 2.0f, 3.0f), NiQuat::IDENTITY, 0.5f));
    NiDescription kLines;
    spInterpolator->DescribeFields(kLines);
    std::vector<std::string> kTexts;
    // The texts are copied into strings first, since the lines are released right after the loop.
    for (std::uint32_t i = 0; i < kLines.GetSize(); ++i) kTexts.emplace_back(kLines.GetAt(i));
    NiFreeDescription(kLines);
    // Only the last lines are compared, so whatever is described ahead of the interpolator's own
    // section does not matter here.
    const std::vector<std::string> kTail = {"--- NiTransformInterpolator ---", "--- NiQuatTransform ---",
                                            "m_kTranslate = (1,2,3)", "m_kRotate: (w=1,x=0,y=0,z=0)",
                                            "m_fScale = 0.5"};
    // This has to be an ASSERT: with fewer lines than kTail, the subtraction below would form an
    // iterator before the start of kTexts.
    ASSERT_GE(kTexts.size(), kTail.size());
    EXPECT_EQ(std::vector<std::string>(kTexts.end() - static_cast<std::ptrdiff_t>(kTail.size()), kTexts.end()), kTail);
}

}  // namespace
