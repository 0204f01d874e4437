/*
 * Checks the controller that flips through a list of textures: a computed float is turned into an
 * index, and that texture is put into one map of a texturing property. The Flip fixture wires
 * property, interpolator, controller and textures together, and its Show sets the value and runs
 * one update. The stream tests build files by hand for the older layout, which stores a start and
 * a duration, and for later ones, which link an interpolator. Loaded controllers belong to the
 * stream, so tests that attach one to a local property detach it again before they end.
 */
#include "engine/animation/blend/NiBlendFloatInterpolator.h"
#include "engine/animation/controllers/NiFlipController.h"
#include "engine/animation/interpolators/NiFloatInterpolator.h"
#include "engine/core/object/NiCloneContext.h"
#include "engine/core/properties/NiTexturingProperty.h"
#include "engine/core/scene/NiNode.h"

#include "tests/support/NifFile.h"
#include "tests/support/engine/NifControllerHead.h"
#include "tests/support/engine/StreamTestSupport.h"
#include "tests/support/engine/TestTexture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace {

using test_support::NifControllerHead;
using test_support::NifFile;
using test_support::TestTexture;
namespace nif = test_support::nif;
using Map = NiTexturingProperty::Map;

// A property with a base map, decal 7 (slot 13) and two shader maps.
NiPointer<NiTexturingProperty> MakeProperty() {
    // The maps start without a texture, so any texture found in one later was put there by the
    // test or the controller.
    NiPointer<NiTexturingProperty> spProperty = new NiTexturingProperty();
    spProperty->SetBaseMap(new Map(nullptr, 0));
    spProperty->SetDecalMap(7, new Map(nullptr, 0));
    spProperty->SetShaderMap(0, new NiTexturingProperty::ShaderMap(nullptr, 0));
    spProperty->SetShaderMap(1, new NiTexturingProperty::ShaderMap(nullptr, 0));
    return spProperty;
}

// A controller attached to its own property, ready to update. kTextures keeps the textures in list
// order, so tests can compare a map's texture by position.
struct Flip {
    std::vector<NiPointer<NiTexture>> kTextures;
    NiPointer<NiTexturingProperty> spProperty = MakeProperty();
    NiPointer<NiFloatInterpolator> spInterpolator = new NiFloatInterpolator(0.0f);
    NiPointer<NiFlipController> spController = new NiFlipController();

    explicit Flip(std::uint32_t uiTextures, std::uint32_t uiAffectedMap = 0) {
        for (std::uint32_t i = 0; i < uiTextures; ++i) {
            kTextures.emplace_back(new TestTexture());
            spController->SetTexture(kTextures.back(), i);
        }
        spController->SetAffectedMap(uiAffectedMap);
        spController->SetInterpolator(spInterpolator);
        // Wide enough for Show, which moves on by 1 per call, to stay within the range.
        spController->SetKeyRange(0.0f, 100.0f);
        spController->AttachTo(spProperty);
    }
    // Detaches while the property still exists: members are released only after this body has run.
    ~Flip() { spController->AttachTo(nullptr); }

    // The controller updated with a computed value (a new time each call).
    void Show(float fValue) {
        // The controller holds this same interpolator, so changing its pose changes the value the
        // next update computes. The time is raised before it is passed, so the first call updates
        // at 1.
        spInterpolator->SetPoseValue(fValue);
        spController->AdvanceTo(m_fTime += 1.0f);
    }
    float m_fTime = 0.0f;
};

TEST(NiFlipControllerTest, ValuePlusAHundredthTruncatedAndClampedChoosesTheTexture) {
    struct Case {
        float fValue;
        std::uint32_t uiTexture;
    };
    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    const float fInfinity = std::numeric_limits<float>::infinity();
    // With four textures 2.995 becomes 3.005 and picks 3, 1.98 becomes 1.99 and picks 1, and 7 is
    // clamped to 3. Truncation goes towards zero, so -0.5 gives -0.49 and picks 0. But -3 gives
    // -2.99, then -2, which as an unsigned number is huge and clamps to the last texture. NaN,
    // minus infinity and -1e30 pick 0; plus infinity and 1e30 pick the last.
    const Case akCases[] = {
        {2.995f, 3}, {7.0f, 3},   {-0.5f, 0},       {0.0f, 0},       {0.99f, 1},        {1.98f, 1},
        // A negative index kept in 32 bits is past every list.
        {-3.0f, 3},  {fNaN, 0},   {1e30f, 3},       {fInfinity, 3},  {-fInfinity, 0},   {-1e30f, 0},
    };
    for (const Case& kCase : akCases) {
        SCOPED_TRACE(kCase.fValue);
        Flip kFlip(4);
        // Another texture sits in the map beforehand, so the cases that pick index 0 also have to
        // show a real write.
        kFlip.spProperty->GetBaseMap()->SetTexture(new TestTexture());
        kFlip.Show(kCase.fValue);
        EXPECT_EQ(kFlip.spController->GetCurrentIndex(), kCase.uiTexture);
        EXPECT_EQ(kFlip.spProperty->GetBaseMap()->GetTexture(), kFlip.kTextures[kCase.uiTexture].Get());
        // The target value is the index after truncation and clamping, not the interpolator's
        // value: 7 reads back as 3.
        float fCurrent = -1.0f;
        kFlip.spController->GetTargetValue(fCurrent);
        EXPECT_EQ(fCurrent, static_cast<float>(kCase.uiTexture));
    }
}

TEST(NiFlipControllerTest, AffectedMapNamesASlotOrAShaderMap) {
    struct Case {
        std::uint32_t uiAffectedMap;
        // Finds the map in a given property, since each case builds its own. Null means that no
        // map may change.
        Map* (*pfnMap)(const NiTexturingProperty&);
    };
    // Low numbers are slots, with 13 for decal 7; from 1024 on, the number minus 1024 is the
    // shader map's index, so 1025 is shader map 1.
    const Case akCases[] = {
        {0, [](const NiTexturingProperty& kProperty) -> Map* { return kProperty.GetBaseMap(); }},
        {13, [](const NiTexturingProperty& kProperty) -> Map* { return kProperty.GetDecalMap(7); }},
        {1024, [](const NiTexturingProperty& kProperty) -> Map* { return kProperty.GetShaderMap(0); }},
        {1025, [](const NiTexturingProperty& kProperty) -> Map* { return kProperty.GetShaderMap(1); }},
        // An empty slot, one past the slots, one past the shader maps, below the shader base.
        {2, nullptr},
        {14, nullptr},
        {1026, nullptr},
        {1023, nullptr},
    };
    for (const Case& kCase : akCases) {
        SCOPED_TRACE(kCase.uiAffectedMap);
        Flip kFlip(2, kCase.uiAffectedMap);
        // 1 plus a hundredth truncates to index 1, so the driven map must get the second texture.
        kFlip.Show(1.0f);
        Map* pkDriven = kCase.pfnMap ? kCase.pfnMap(*kFlip.spProperty) : nullptr;
        std::vector<Map*> kMaps = {kFlip.spProperty->GetBaseMap(), kFlip.spProperty->GetDecalMap(7),
                                   kFlip.spProperty->GetShaderMap(0), kFlip.spProperty->GetShaderMap(1)};
        // Looks at each of the four maps, so a write to the wrong one is caught too. When no map
        // is driven, pkDriven is null and matches none of them, and all four must still be empty.
        for (Map* pkMap : kMaps) {
            EXPECT_EQ(pkMap->GetTexture(), pkMap == pkDriven ? kFlip.kTextures[1].Get() : nullptr);
        }
    }
}

TEST(NiFlipControllerTest, EmptyListOrATargetOfAnotherClassWritesNothing) {
    Flip kEmpty(0);
    NiPointer<TestTexture> spKept = new TestTexture();
    // With no textures there is nothing to choose, and the update must leave this one in place
    // instead of clearing the map.
    kEmpty.spProperty->GetBaseMap()->SetTexture(spKept);
    kEmpty.Show(2.0f);
    EXPECT_EQ(kEmpty.spProperty->GetBaseMap()->GetTexture(), spKept.Get());
    EXPECT_EQ(kEmpty.spController->GetCurrentIndex(), 0u);

    NiPointer<NiNode> spNode = new NiNode();
    Flip kOnNode(2);
    // The constructor attached the controller to the property; this moves it to a node. The update
    // below would pick texture 1, so an empty base map shows that the property is no longer
    // driven.
    kOnNode.spController->AttachTo(spNode);
    EXPECT_FALSE(kOnNode.spController->AcceptsTarget(spNode));
    EXPECT_TRUE(kOnNode.spController->AcceptsTarget(kOnNode.spProperty));
    kOnNode.Show(1.0f);
    EXPECT_EQ(kOnNode.spProperty->GetBaseMap()->GetTexture(), nullptr);
}

TEST(NiFlipControllerTest, KeyIsTheAffectedMapAndTheBlendTakesTheHighestWeightAlone) {
    Flip kFlip(1, 1025);
    EXPECT_STREQ(kFlip.spController->GetTargetKey(), "1025");
    // The key was already asked for with 1025, so it has to follow the change to 4.
    kFlip.spController->SetAffectedMap(4);
    EXPECT_STREQ(kFlip.spController->GetTargetKey(), "4");

    // Indices cannot be averaged: equal parts of 0 and 2 would show texture 1, which neither
    // source asked for. Hence the blend uses the highest weight alone.
    NiPointer<NiBlendInterpolator> spBlend = kFlip.spController->MakeBlendInterpolator(0, true, false, 0.25f, 3);
    ASSERT_NE(NiDynamicCast<NiBlendFloatInterpolator>(spBlend.Get()), nullptr);
    EXPECT_TRUE(spBlend->GetOnlyUseHighestWeight());
    EXPECT_TRUE(spBlend->GetManagerControlled());
    EXPECT_EQ(spBlend->GetArraySize(), 3);
}

TEST(NiFlipControllerTest, SetTextureGrowsTheListAndKeepsPositions) {
    NiPointer<NiFlipController> spController = new NiFlipController();
    NiPointer<TestTexture> spFirst = new TestTexture();
    NiPointer<TestTexture> spThird = new TestTexture();
    // Setting position 2 of an empty list makes it three long; the positions not yet set hold
    // null.
    spController->SetTexture(spThird, 2);
    spController->SetTexture(spFirst, 0);
    EXPECT_EQ(spController->GetTextureCount(), 3u);
    EXPECT_EQ(spController->GetTextureAt(0), spFirst.Get());
    EXPECT_EQ(spController->GetTextureAt(1), nullptr);
    EXPECT_EQ(spController->GetTextureAt(2), spThird.Get());
    // The size needed here, the largest index plus one, does not fit in 32 bits and would wrap to
    // 0. The call must leave the list as it is.
    spController->SetTexture(spFirst, std::numeric_limits<std::uint32_t>::max());
    EXPECT_EQ(spController->GetTextureCount(), 3u);
}

TEST(NiFlipControllerTest, CloneSharesTheTexturesAndStartsAtIndex0) {
    Flip kFlip(3, 1024);
    // Moves the original to index 2, so the 0 found in the clone is a fresh start and not a copied
    // state.
    kFlip.Show(2.0f);
    NiCloneContext kContext;
    NiPointer<NiFlipController> spClone = static_cast<NiFlipController*>(kFlip.spController->MakeClone(kContext));
    EXPECT_EQ(spClone->GetAffectedMap(), 1024u);
    EXPECT_EQ(spClone->GetCurrentIndex(), 0u);
    ASSERT_EQ(spClone->GetTextureCount(), 3u);
    // The clone must refer to the same texture objects, not to copies of them.
    for (std::uint32_t i = 0; i < 3; ++i) EXPECT_EQ(spClone->GetTextureAt(i), kFlip.kTextures[i].Get());
    EXPECT_STREQ(spClone->GetTargetKey(), "1024");

    // Equality compares the affected map, not the textures.
    kFlip.spController->AttachTo(nullptr);
    EXPECT_TRUE(spClone->EqualsObject(kFlip.spController));
    // Gives the clone a texture the original does not have; the two must still be equal, until the
    // affected map differs.
    spClone->SetTexture(new TestTexture(), 0);
    EXPECT_TRUE(spClone->EqualsObject(kFlip.spController));
    spClone->SetAffectedMap(1025);
    EXPECT_FALSE(spClone->EqualsObject(kFlip.spController));
}

class NiFlipControllerStreamTest : public test_support::EngineStreamTest {
protected:
    // The loader creates objects by class name, so the test texture must be registered before a
    // file that names it is loaded.
    void SetUp() override {
        EngineStreamTest::SetUp();
        NiObjectStream::RegisterCreator("TestTexture", &TestTexture::CreateObject);
    }
    // Releases the loaded objects first, then undoes SetUp in reverse. The registration is made
    // through a static function and not on this fixture's stream, so it would outlast the test if
    // it stayed.
    void TearDown() override {
        m_kStream.ClearTopLevelObjects();
        NiObjectStream::UnregisterCreator("TestTexture");
        EngineStreamTest::TearDown();
    }
    // A 10.1.0.103 flip controller on map 0 with the old timing and `uiTextures` textures,
    // objects 1 and up.
    static NifFile OldFlip(float fStart, float fDuration, std::uint32_t uiTextures) {
        std::vector<std::string> kClasses = {"NiFlipController"};
        for (std::uint32_t i = 0; i < uiTextures; ++i) kClasses.emplace_back("TestTexture");
        NifFile kFile(nif::V10_1_0_103, kClasses);
        NifControllerHead kHead;
        // Unlike the times that result from the old timing in these tests, so a test can tell
        // which pair the loaded controller uses.
        kHead.fLoKeyTime = 7.0f;
        kHead.fHiKeyTime = 9.0f;
        // In this layout the map number is followed by start, duration, texture count and then the
        // texture links.
        test_support::NifBytes& kBytes = kHead.Write(kFile, 0).U32(0).F32(fStart).F32(fDuration).U32(uiTextures);
        // Object 0 is the controller, so texture i is object i + 1.
        for (std::uint32_t i = 0; i < uiTextures; ++i) kBytes.U32(i + 1);
        for (std::uint32_t i = 0; i < uiTextures; ++i) {
            kFile.Begin(i + 1);
            kFile.Named("");
        }
        return kFile;
    }
};

TEST_F(NiFlipControllerStreamTest, OldTimingBecomesStepKeysOneDurationApart) {
    NifFile kFile = OldFlip(1.0f, 0.5f, 4);
    auto* pkController = LoadTop<NiFlipController>(kFile.End());
    ASSERT_NE(pkController, nullptr) << m_kStream.GetErrorText();
    // The range comes from the old timing and replaces the 7 and 9 in the file: it starts at 1 and
    // ends at 1 + 4 * 0.5 = 3.
    EXPECT_EQ(pkController->GetLoKeyTime(), 1.0f);
    EXPECT_EQ(pkController->GetHiKeyTime(), 3.0f);
    ASSERT_EQ(pkController->GetTextureCount(), 4u);

    auto* pkInterpolator = NiDynamicCast<NiFloatInterpolator>(pkController->GetInterpolator());
    ASSERT_NE(pkInterpolator, nullptr);
    ASSERT_NE(pkInterpolator->GetKeyData(), nullptr);
    std::uint32_t uiCount = 0;
    KeyKind eKind = KeyNone;
    std::uint8_t ucStride = 0;
    const auto* pkKeys = static_cast<const NiFloatKey*>(pkInterpolator->GetKeyData()->GetKeys(uiCount, eKind, ucStride));
    ASSERT_EQ(uiCount, 5u);
    EXPECT_EQ(eKind, KeyStep);
    // Four textures need five keys: key i lies at 1 + 0.5 * i with value i, and the last one
    // repeats 3 at the end time, so the fourth texture also lasts one duration. These times are
    // exact in binary, which allows the plain comparison.
    const float afTimes[] = {1.0f, 1.5f, 2.0f, 2.5f, 3.0f};
    const float afValues[] = {0.0f, 1.0f, 2.0f, 3.0f, 3.0f};
    for (std::uint32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(pkKeys[i].m_fTime, afTimes[i]);
        EXPECT_EQ(pkKeys[i].m_fValue, afValues[i]);
    }

    NiPointer<NiTexturingProperty> spProperty = MakeProperty();
    pkController->AttachTo(spProperty);
    // 2.1 lies between the step keys at 2.0 and 2.5, so the value stays 2 with no blending towards
    // 3.
    pkController->AdvanceTo(2.1f);
    EXPECT_EQ(pkController->GetCurrentIndex(), 2u);
    EXPECT_EQ(spProperty->GetBaseMap()->GetTexture(), pkController->GetTextureAt(2));
    EXPECT_NE(NiDynamicCast<TestTexture>(pkController->GetTextureAt(2)), nullptr);
    // The stream keeps the controller until TearDown, but the property is local to this test and
    // goes first.
    pkController->AttachTo(nullptr);
}

TEST_F(NiFlipControllerStreamTest, OldLayoutWithoutTexturesKeepsTheKeyTimesAndHasNoKeys) {
    NifFile kFile = OldFlip(1.0f, 0.5f, 0);
    auto* pkController = LoadTop<NiFlipController>(kFile.End());
    ASSERT_NE(pkController, nullptr) << m_kStream.GetErrorText();
    // Without textures the start and duration are not used, and the range stays as the file gives
    // it.
    EXPECT_EQ(pkController->GetLoKeyTime(), 7.0f);
    EXPECT_EQ(pkController->GetHiKeyTime(), 9.0f);
    EXPECT_EQ(pkController->GetTextureCount(), 0u);
    auto* pkInterpolator = NiDynamicCast<NiFloatInterpolator>(pkController->GetInterpolator());
    ASSERT_NE(pkInterpolator, nullptr);
    float fValue = 0.0f;
    // There is an interpolator, but it has neither keys nor a usable pose, so it yields no value
    // even at 8, inside the range.
    EXPECT_FALSE(pkInterpolator->ComputeFloat(8.0f, nullptr, fValue));
}

TEST_F(NiFlipControllerStreamTest, From10_1_0_104TheFileLinksTheInterpolatorAndHasNoTiming) {
    NifFile kFile(nif::V10_1_0_104, {"NiFlipController", "NiFloatInterpolator", "TestTexture", "TestTexture"});
    NifControllerHead kHead;
    kHead.uiInterpolator = 1;
    // Map 1025, two textures, then links to objects 2 and 3; no start or duration stands in
    // between.
    kHead.Write(kFile, 0).U32(1025).U32(2).U32(2).U32(3);
    // A constant 1 without key data, which picks the second texture at whatever time is asked for.
    kFile.Begin(1).F32(1.0f).U32(nif::NONE);
    for (std::uint32_t i = 2; i < 4; ++i) {
        kFile.Begin(i);
        kFile.Named("");
    }
    auto* pkController = LoadTop<NiFlipController>(kFile.End());
    ASSERT_NE(pkController, nullptr) << m_kStream.GetErrorText();
    EXPECT_EQ(pkController->GetAffectedMap(), 1025u);
    ASSERT_EQ(pkController->GetTextureCount(), 2u);
    EXPECT_EQ(pkController->GetLoKeyTime(), 0.0f);
    EXPECT_EQ(pkController->GetHiKeyTime(), 1.0f);
    NiPointer<NiTexturingProperty> spProperty = MakeProperty();
    pkController->AttachTo(spProperty);
    pkController->AdvanceTo(0.5f);
    EXPECT_EQ(spProperty->GetShaderMap(1)->GetTexture(), pkController->GetTextureAt(1));
    // Rules out that the comparison above held just because both sides were null.
    EXPECT_NE(pkController->GetTextureAt(1), nullptr);
    pkController->AttachTo(nullptr);
}

TEST_F(NiFlipControllerStreamTest, CurrentLayoutRoundTripKeepsTexturesByIndex) {
    Flip kFlip(3, 1025);
    // A gap in the middle: it has to be saved as an empty link, or the third texture would move to
    // position 1.
    kFlip.spController->SetTexture(nullptr, 1);
    kFlip.spController->AttachTo(nullptr);
    NiPointer<NiFlipController> spSaved = kFlip.spController;
    const std::string kBytes = test_support::SaveToBytes(spSaved);
    ASSERT_TRUE(Load(kBytes)) << m_kStream.GetErrorText();
    auto* pkLoaded = Top<NiFlipController>();
    ASSERT_NE(pkLoaded, nullptr);
    EXPECT_TRUE(pkLoaded->EqualsObject(spSaved));
    EXPECT_EQ(pkLoaded->GetAffectedMap(), 1025u);
    ASSERT_EQ(pkLoaded->GetTextureCount(), 3u);
    EXPECT_NE(NiDynamicCast<TestTexture>(pkLoaded->GetTextureAt(0)), nullptr);
    EXPECT_EQ(pkLoaded->GetTextureAt(1), nullptr);
    EXPECT_NE(NiDynamicCast<TestTexture>(pkLoaded->GetTextureAt(2)), nullptr);
    // The two textures have to come back as separate objects, not as one object linked twice.
    EXPECT_NE(pkLoaded->GetTextureAt(0), pkLoaded->GetTextureAt(2));
}

TEST_F(NiFlipControllerStreamTest, CountTheFileCannotHoldOrALinkToANonTextureIsALoadError) {
    NifFile kHuge(nif::V20_0_0_4, {"NiFlipController"});
    // At 4 bytes a link, 0x40000000 links take 2^32 bytes, which wraps to 0 in 32 bits. The file
    // has a single link, so the count has to be refused.
    NifControllerHead().Write(kHuge, 0).U32(0).U32(0x40000000).U32(nif::NONE);
    EXPECT_FALSE(Load(kHuge.End()));
    EXPECT_TRUE(m_kStream.IsDamaged());

    NifFile kOldHuge(nif::V10_1_0_103, {"NiFlipController"});
    // The same check in the old layout, with the largest count and no links after it. One key more
    // than there are textures would wrap to 0 here.
    NifControllerHead().Write(kOldHuge, 0).U32(0).F32(0.0f).F32(1.0f).U32(0xFFFFFFFF);
    EXPECT_FALSE(Load(kOldHuge.End()));

    NifFile kNotTexture(nif::V20_0_0_4, {"NiFlipController", "NiFloatInterpolator"});
    // The count is right and object 1 exists and is well formed; the load fails because it is an
    // interpolator and not a texture.
    NifControllerHead().Write(kNotTexture, 0).U32(0).U32(1).U32(1);
    kNotTexture.Begin(1).F32(1.0f).U32(nif::NONE);
    EXPECT_FALSE(Load(kNotTexture.End()));
    EXPECT_TRUE(m_kStream.IsDamaged());
}

}  // namespace
