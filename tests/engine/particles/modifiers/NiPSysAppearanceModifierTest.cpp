/*
 * Checks two modifiers that set how a particle looks from its age: one writes colours from keyed
 * colour data, the other writes sizes that grow after birth and shrink before death. The value
 * tests build a small system, put particles of chosen ages in its data, call Advance on that data
 * directly and read the arrays back. The time step passed is 0, so the results come from the
 * stored ages and life spans. The other tests take a modifier through duplication, a stream round
 * trip and its text description, and compare the results with EqualsObject.
 */
#include "engine/particles/modifiers/NiPSysColorModifier.h"
#include "engine/particles/modifiers/NiPSysGrowFadeModifier.h"

#include "engine/animation/data/NiColorData.h"
#include "engine/animation/interpolators/KeyOperationTable.h"
#include "engine/animation/interpolators/NiColorKey.h"
#include "engine/core/geometry/NiPSysData.h"

#include "tests/engine/particles/ParticleTestObjects.h"
#include "tests/support/engine/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

using particle_test::AddLiveParticles;
using particle_test::Describe;
using particle_test::DescribeFrom;
using particle_test::MakeSystem;
using particle_test::ParticleSpec;
using NiPSysAppearanceModifierTest = particle_test::ParticleTest;

// Linear colour keys (time, colour).
NiColorData* ColorKeys(const std::vector<std::pair<float, NiRgba>>& kKeys) {
    // The key array is allocated through the operations table for linear colour keys, then handed
    // over with its count and key type in ReplaceKeys. It is not freed here.
    const KeyOperations& kOps = NiGetKeyOperations(ContentColor, KeyLinear);
    auto* pkKeys = static_cast<NiColorKey*>(kOps.m_pfnNewArray(static_cast<std::uint32_t>(kKeys.size())));
    for (std::size_t i = 0; i < kKeys.size(); ++i) {
        pkKeys[i].m_fTime = kKeys[i].first;
        pkKeys[i].m_kValue = kKeys[i].second;
    }
    auto* pkData = new NiColorData();
    pkData->ReplaceKeys(pkKeys, static_cast<std::uint32_t>(kKeys.size()), KeyLinear);
    return pkData;
}

// Compares channel by channel within 1e-5, because interpolated colours need not come out as the
// exact decimal written in a test.
void ExpectColor(const NiRgba& kActual, const NiRgba& kExpected) {
    EXPECT_NEAR(kActual.r, kExpected.r, 1e-5f);
    EXPECT_NEAR(kActual.g, kExpected.g, 1e-5f);
    EXPECT_NEAR(kActual.b, kExpected.b, 1e-5f);
    EXPECT_NEAR(kActual.a, kExpected.a, 1e-5f);
}

// A system with a colour array and particles of the given ages and life spans.
NiPointer<NiParticleSystem> AgedSystem(const std::vector<std::pair<float, float>>& kAgeSpans,
                                       std::uint16_t usCapacity = 8) {
    NiPointer<NiParticleSystem> spSystem = MakeSystem(usCapacity);
    NiPSysData& kData = *spSystem->GetPSysData();
    // The arrays are replaced before any particle is added, so that the particles are written into
    // the new ones. The colour array is the one these tests need, since Advance writes its result
    // there.
    kData.ReplaceArrays(usCapacity, new NiVec3[usCapacity], nullptr, new NiRgba[usCapacity], nullptr, 0, 0);
    std::vector<ParticleSpec> kSpecs;
    for (const auto& [fAge, fSpan] : kAgeSpans) kSpecs.push_back({{}, {}, fAge, fSpan, 0.0f});
    AddLiveParticles(kData, kSpecs);
    return spSystem;
}

const NiRgba kRed(1, 0, 0, 1);
const NiRgba kBlue(0, 0, 1, 1);
// Grey has an alpha of 0.5 where red and blue have 1, so a test against grey also notices an alpha
// that was not written.
const NiRgba kGrey(0.5f, 0.5f, 0.5f, 0.5f);

TEST_F(NiPSysAppearanceModifierTest, ColoursFollowTheKeysAtTheRelativeAgeAndHoldOutsideThem) {
    // Age over life span gives relative ages of 0.5, 1.5, 0 and 0.25 for slots 0 to 3.
    NiPointer<NiParticleSystem> spSystem = AgedSystem({{1, 2}, {3, 2}, {0, 2}, {0.5f, 2}});
    NiPSysData& kData = *spSystem->GetPSysData();
    NiPointer<NiPSysColorModifier> spColor =
        new NiPSysColorModifier("Tint", 0, ColorKeys({{0.2f, kRed}, {0.5f, kRed}, {1.0f, kBlue}}));
    spSystem->AddModifier(spColor);
    EXPECT_EQ(spColor->GetFirstKeyTime(), 0.2f);
    EXPECT_EQ(spColor->GetLastKeyTime(), 1.0f);
    spColor->Advance(0.0f, &kData);
    // Relative age 0.5 sits on a red key; past the last key blue; before the first key the
    // first key's red.
    ExpectColor(kData.GetColors()[0], kRed);
    ExpectColor(kData.GetColors()[1], kBlue);
    ExpectColor(kData.GetColors()[2], kRed);
    // Relative age 0.25 lies between the keys at 0.2 and 0.5, which are both red, so interpolating
    // gives red again.
    ExpectColor(kData.GetColors()[3], kRed);

    // Keys at 0 (red) and 1 (blue): half life gives the colour half-way between.
    spColor->SetColorData(ColorKeys({{0.0f, kRed}, {1.0f, kBlue}}));
    EXPECT_EQ(spColor->GetFirstKeyTime(), 0.0f);
    spColor->Advance(0.0f, &kData);
    // Slot 0 is at 1 / 2 = 0.5, an equal mix of red and blue.
    ExpectColor(kData.GetColors()[0], NiRgba(0.5f, 0, 0.5f, 1));
    // Slot 3 is at 0.5 / 2 = 0.25, so it keeps 0.75 of the red and takes 0.25 of the blue.
    ExpectColor(kData.GetColors()[3], NiRgba(0.75f, 0, 0.25f, 1));

    // A single key colours everything.
    spColor->SetColorData(ColorKeys({{0.3f, kGrey}}));
    spColor->Advance(0.0f, &kData);
    for (std::uint16_t i = 0; i < 4; ++i) ExpectColor(kData.GetColors()[i], kGrey);

    // No data or no keys: the colours are left as they are.
    spColor->SetColorData(nullptr);
    // Without data the key times read as 0 instead of keeping those of the data set before.
    EXPECT_EQ(spColor->GetLastKeyTime(), 0.0f);
    // Slot 0 still holds grey from the single key. Writing blue by hand gives the two steps below
    // a colour that neither of them could have produced earlier.
    kData.GetColors()[0] = kBlue;
    spColor->Advance(0.0f, &kData);
    spColor->SetColorData(new NiColorData());
    spColor->Advance(0.0f, &kData);
    ExpectColor(kData.GetColors()[0], kBlue);
}

// More particles than one batch of life fractions: each gets the colour it gets alone.
TEST_F(NiPSysAppearanceModifierTest, EachOfManyParticlesGetsTheColourItGetsAlone) {
    std::vector<std::pair<float, float>> kAgeSpans;
    for (int i = 0; i < 300; ++i) {
        // The spans cycle through 2, 2.25, 2.5, 2.75 and 3, so neighbouring particles differ in
        // both age and span. Relative ages run from 0 for particle 0 to 3.835 / 2 = 1.92 for
        // particle 295, which covers the stretch before the first key, both intervals and the
        // stretch past the last key.
        kAgeSpans.push_back({0.013f * static_cast<float>(i), 2.0f + 0.25f * static_cast<float>(i % 5)});
    }
    NiPointer<NiColorData> spKeys = ColorKeys({{0.1f, kRed}, {0.4f, kGrey}, {0.9f, kBlue}});
    // Builds a system exactly as large as the group, colours it once and returns it. Each call
    // gets its own modifier, while the key data is shared by all of them.
    const auto Colour = [&spKeys](const std::vector<std::pair<float, float>>& kGroup) {
        NiPointer<NiParticleSystem> spSystem = AgedSystem(kGroup, static_cast<std::uint16_t>(kGroup.size()));
        NiPointer<NiPSysColorModifier> spColor = new NiPSysColorModifier("Tint", 0, spKeys);
        spSystem->AddModifier(spColor);
        spColor->Advance(0.0f, spSystem->GetPSysData());
        return spSystem;
    };
    NiPointer<NiParticleSystem> spMany = Colour(kAgeSpans);
    for (std::size_t i = 0; i < kAgeSpans.size(); ++i) {
        NiPointer<NiParticleSystem> spAlone = Colour({kAgeSpans[i]});
        // Compared with equality rather than ExpectColor's tolerance: a particle's place in a
        // batch must not change its colour even slightly.
        EXPECT_EQ(spMany->GetPSysData()->GetColors()[i], spAlone->GetPSysData()->GetColors()[0]) << "particle " << i;
    }
}

TEST_F(NiPSysAppearanceModifierTest, TheColourDataIsSharedByCopiesAndStreamedAsALink) {
    NiPointer<NiColorData> spKeys = ColorKeys({{0.0f, kRed}, {1.0f, kBlue}});
    NiPointer<NiParticleSystem> spSystem = MakeSystem(2);
    NiPointer<NiPSysColorModifier> spColor = new NiPSysColorModifier("Tint", 4, spKeys);
    spSystem->AddModifier(spColor);

    NiPointer<NiPSysColorModifier> spCopy = static_cast<NiPSysColorModifier*>(spColor->Duplicate());
    // Compares the pointers, so the duplicate must refer to the very same data object and not to
    // an equal one.
    EXPECT_EQ(spCopy->GetColorData(), spKeys);
    EXPECT_EQ(spCopy->GetLastKeyTime(), 1.0f);
    EXPECT_TRUE(spCopy->EqualsObject(spColor));
    spCopy->SetColorData(ColorKeys({{0.0f, kRed}, {1.0f, kGrey}}));
    // Both modifiers have data here, but the last key is grey in one and blue in the other, so
    // equality has to look into the keys.
    EXPECT_FALSE(spCopy->EqualsObject(spColor));
    spCopy->SetColorData(nullptr);
    EXPECT_FALSE(spCopy->EqualsObject(spColor));

    NiPointer<NiParticleSystem> spLoaded = test_support::RoundTrip(spSystem);
    ASSERT_NE(spLoaded, nullptr);
    auto* pkLoaded = NiDynamicCast<NiPSysColorModifier>(spLoaded->GetModifierByName("Tint"));
    ASSERT_NE(pkLoaded, nullptr);
    ASSERT_NE(pkLoaded->GetColorData(), nullptr);
    // Name, order and keys must all have survived the stream for this to hold.
    EXPECT_TRUE(pkLoaded->EqualsObject(spColor));
    EXPECT_EQ(pkLoaded->GetLastKeyTime(), 1.0f);

    // The description ends with the colour data's own lines.
    const std::vector<std::string> kLines = DescribeFrom(*spColor, "NiPSysColorModifier");
    // The first line is the class heading, so it is skipped before comparing with the description
    // of the data.
    EXPECT_EQ(std::vector<std::string>(kLines.begin() + 1, kLines.end()), Describe(*spKeys));
    // The copy's data was set to null above, which leaves the heading alone.
    EXPECT_EQ(DescribeFrom(*spCopy, "NiPSysColorModifier").size(), 1u);
}

// The grow factor is age / grow time and the fade factor is (life span - age) / fade time. Each
// applies just to particles of its own generation, the smaller one wins, and a particle that
// neither applies to gets size 1.
TEST_F(NiPSysAppearanceModifierTest, GrowFadeScalesTheChosenGenerationsNearBirthAndDeath) {
    struct Case {
        const char* pcWhat;
        float fGrowTime;
        float fFadeTime;
        std::uint16_t usGeneration;
        float fAge;
        float fLifeSpan;
        float fSize;
        std::uint16_t usGrowGeneration;
        std::uint16_t usFadeGeneration;
    };
    // Growing is 0.5 / 2 = 0.25 and fading is (4 - 3.5) / 1 = 0.5. At death the fade factor is 0,
    // but the size stops at 0.0001. With both, 0.5 / 2 = 0.25 loses to (0.6 - 0.5) / 1 = 0.1. A
    // grow time of 0 gives full size at age 0 instead of dividing by zero. In the last two rows
    // the particle is of generation 1, so just the factor whose generation is 1 counts.
    const Case kCases[] = {
        {"growing", 2.0f, 0.0f, 0, 0.5f, 10.0f, 0.25f, 0, 0},
        {"grown", 2.0f, 0.0f, 0, 2.0f, 10.0f, 1.0f, 0, 0},
        {"fading", 0.0f, 1.0f, 0, 3.5f, 4.0f, 0.5f, 0, 0},
        {"faded at death", 0.0f, 1.0f, 0, 4.0f, 4.0f, 0.0001f, 0, 0},
        {"another generation", 2.0f, 1.0f, 1, 0.5f, 1.0f, 1.0f, 0, 0},
        {"both: the smaller", 2.0f, 1.0f, 0, 0.5f, 0.6f, 0.1f, 0, 0},
        {"grow time 0", 0.0f, 0.0f, 0, 0.0f, 10.0f, 1.0f, 0, 0},
        {"faded in the fade generation only", 2.0f, 1.0f, 1, 0.5f, 1.0f, 0.5f, 0, 1},
        {"grown in the grow generation only", 2.0f, 1.0f, 1, 0.5f, 1.0f, 0.25f, 1, 0},
    };
    for (const Case& kCase : kCases) {
        NiPointer<NiParticleSystem> spSystem = MakeSystem(2);
        NiPSysData& kData = *spSystem->GetPSysData();
        AddLiveParticles(kData, {{{}, {}, kCase.fAge, kCase.fLifeSpan, 0.0f, kCase.usGeneration}});
        NiPointer<NiPSysGrowFadeModifier> spGrowFade = new NiPSysGrowFadeModifier("Grow", 0);
        spGrowFade->SetGrowTime(kCase.fGrowTime);
        spGrowFade->SetFadeTime(kCase.fFadeTime);
        spGrowFade->SetGrowGeneration(kCase.usGrowGeneration);
        spGrowFade->SetFadeGeneration(kCase.usFadeGeneration);
        spGrowFade->Advance(0.0f, &kData);
        // The tolerance is a hundredth of the smallest expected size, so 0.0001 is still told
        // apart from 0.
        EXPECT_NEAR(kData.GetSizes()[0], kCase.fSize, 1e-6f) << kCase.pcWhat;
    }

    // Without a size array nothing is written.
    NiPointer<NiParticleSystem> spSystem = MakeSystem(2);
    spSystem->GetPSysData()->SetSizes(nullptr);
    AddLiveParticles(*spSystem->GetPSysData(), {{}});
    // There is no array to compare afterwards; the test is that the call returns normally with the
    // size array gone.
    NiPSysGrowFadeModifier().Advance(0.0f, spSystem->GetPSysData());
}

TEST_F(NiPSysAppearanceModifierTest, GrowFadeStreamsCopiesAndDescribesItsFields) {
    NiPointer<NiParticleSystem> spSystem = MakeSystem(2);
    NiPointer<NiPSysGrowFadeModifier> spGrowFade = new NiPSysGrowFadeModifier("Grow", 2);
    spGrowFade->SetGrowTime(1.5f);
    // The two times differ and so do the two generations, so a field read into the wrong place
    // would break the comparison. 65535, used below, is the largest value the generation field can
    // hold.
    spGrowFade->SetGrowGeneration(2);
    spGrowFade->SetFadeTime(0.5f);
    spGrowFade->SetFadeGeneration(65535);
    spSystem->AddModifier(spGrowFade);
    NiPointer<NiParticleSystem> spLoaded = test_support::RoundTrip(spSystem);
    ASSERT_NE(spLoaded, nullptr);
    NiPSysModifier* pkLoaded = spLoaded->GetModifierByName("Grow");
    ASSERT_NE(pkLoaded, nullptr);
    EXPECT_TRUE(pkLoaded->EqualsObject(spGrowFade));
    NiPointer<NiPSysGrowFadeModifier> spCopy = static_cast<NiPSysGrowFadeModifier*>(spGrowFade->Duplicate());
    EXPECT_TRUE(spCopy->EqualsObject(spGrowFade));
    // One changed field is enough to make the copies unequal.
    spCopy->SetFadeGeneration(0);
    EXPECT_FALSE(spCopy->EqualsObject(spGrowFade));
    EXPECT_EQ(DescribeFrom(*spGrowFade, "NiPSysGrowFadeModifier"),
              (std::vector<std::string>{"--- NiPSysGrowFadeModifier ---", "Grow Time = 1.5", "Grow Generation = 2",
                                        "Fade Time = 0.5", "Fade Generation = 65535"}));
}

}  // namespace
