/*
 * Drives a light manager against a recording device and reads the outcome back from three places:
 * the device's enabled lights and call log, the render states held in the cache, and the manager's
 * own index, count and record queries. Lights go into an effect state, SetState turns that state
 * into device lights and an ambient colour, and the tests then vary what happens between draws.
 * BeginFrame switches the lights off but keeps their records, Reset puts the lighting states back
 * and forgets the last draw, and ReleaseAll takes the indices away from the lights. Because a
 * repeated effect state is skipped, a test that wants the same state set up again has to call one
 * of these first.
 */
#include "engine/render/NiDX9LightManager.h"

#include "engine/core/effects/NiAmbientLight.h"
#include "engine/core/effects/NiDirectionalLight.h"
#include "engine/core/effects/NiEffectState.h"
#include "engine/core/effects/NiPointLight.h"
#include "engine/core/effects/NiSpotLight.h"
#include "engine/core/math/NiMat33.h"
#include "engine/core/object/NiPointer.h"
#include "engine/core/pixels/NiPixelData.h"
#include "engine/core/properties/NiTexturingProperty.h"
#include "engine/core/properties/NiVertexColorProperty.h"
#include "engine/core/texture/NiSourceTexture.h"
#include "engine/render/NiD3DStateCache.h"
#include "platform/gfx/GfxCodes.h"
#include "tests/support/gfx/RecordingDevice.h"
#include "tests/support/gfx/RecordingDeviceTest.h"
#include "tests/support/gfx/RecordingSystem.h"

#include <gtest/gtest.h>

#include <limits>
#include <numbers>
#include <string>
#include <vector>

using namespace gfx;
using test_support::RecordingDevice;
using test_support::RecordingSystem;

namespace {

using Log = std::vector<std::string>;

// Holds one manager with the cache it writes to, plus the effect state under test. The lights are
// held a second time in m_kLights, so the raw pointers the tests keep stay valid even after
// m_spEffects is replaced by a new state.
class NiDX9LightManagerTest : public test_support::RecordingDeviceTest {
protected:
    void SetUp() override {
        RecordingDeviceTest::SetUp();
        m_spCache = new NiD3DStateCache(m_pkDevice, false);
        // The manager is built on the cache and the device, so the cache has to exist before this
        // line.
        m_spManager = new NiDX9LightManager(m_spCache, m_pkDevice);
        m_spEffects = new NiEffectState;
        // Whatever setting up the cache and manager sent to the device is dropped here, so a
        // test's log starts with its own calls.
        m_pkDevice->Log().clear();
    }
    void TearDown() override {
        // The manager goes first, while the lights, the cache and the device it worked with are
        // still there. The base class tears down last, once nothing built on m_pkDevice is held
        // here any more.
        m_spManager = nullptr;
        m_spEffects = nullptr;
        m_kLights.clear();
        m_spCache = nullptr;
        RecordingDeviceTest::TearDown();
    }
    template <typename T>
    T* AddLight(float fDimmer = 1.0f) {
        // The smart pointer owns the light until the effect state and m_kLights have taken their
        // references. Returning a plain pointer is fine after that, because m_kLights keeps the
        // light until TearDown.
        NiPointer<T> spLight = new T;
        spLight->SetDimmer(fDimmer);
        // Three different channel values make a swapped channel visible. Expected diffuse colours
        // further down start from these: a dimmer of 0.5 gives 0.25, 0.125 and 0.5.
        spLight->SetDiffuseColor(NiRgb(0.5f, 0.25f, 1.0f));
        m_spEffects->AddEffect(spLight);
        m_kLights.push_back(NiPointer<NiLight>(spLight.Get()));
        return spLight;
    }
    // Counts the log lines that begin with the prefix. Calling rfind with position 0 can only
    // match at the very start, so "LightEnable(1, 0)" counts for "LightEnable" but not for
    // "SetLight".
    std::uint32_t Count(const Log& kLog, const std::string& kPrefix) const {
        std::uint32_t uiCount = 0;
        for (const std::string& kLine : kLog) uiCount += kLine.rfind(kPrefix, 0) == 0 ? 1 : 0;
        return uiCount;
    }
    NiPointer<NiD3DStateCache> m_spCache;
    NiPointer<NiDX9LightManager> m_spManager;
    NiPointer<NiEffectState> m_spEffects;
    std::vector<NiPointer<NiLight>> m_kLights;
};

// Eleven lights go in. The ambient one has no place among the device lights, the point light is
// below the 0.01 dimmer threshold and one of the nine directional lights is switched off, which
// leaves exactly eight. If any of those three used up a place, the last light, kLit[8], would find
// none.
TEST_F(NiDX9LightManagerTest, OnlyTheFirstEightBrightLightsAreEnabledAndAmbientsDoNotCount) {
    AddLight<NiAmbientLight>();
    NiPointLight* pkDim = AddLight<NiPointLight>(0.005f);
    std::vector<NiLight*> kLit;
    for (std::uint32_t i = 0; i < 9; ++i) kLit.push_back(AddLight<NiDirectionalLight>());
    kLit[3]->SetSwitch(false);
    m_spManager->SetState(m_spEffects, nullptr, nullptr);
    EXPECT_EQ(m_spManager->GetEnabledCount(), 8u);
    EXPECT_EQ(m_spManager->GetLightIndex(pkDim), NiDX9LightManager::kNoIndex);
    EXPECT_EQ(m_spManager->GetLightIndex(kLit[3]), NiDX9LightManager::kNoIndex);
    EXPECT_NE(m_spManager->GetLightIndex(kLit[8]), NiDX9LightManager::kNoIndex);
    EXPECT_TRUE(m_pkDevice->IsLightEnabled(m_spManager->GetLightIndex(kLit[0])));
    EXPECT_EQ(m_spCache->GetRenderState(kRsLighting), 1u);

    // The same effect state again touches no light.
    TakeLog();
    m_spManager->SetState(m_spEffects, nullptr, nullptr);
    const Log kLog = TakeLog();
    EXPECT_EQ(Count(kLog, "SetLight"), 0u);
    EXPECT_EQ(Count(kLog, "LightEnable"), 0u);
}

// The limit applies to the finished sum and not to each light. In the last case -0.6 + 0.2 gives
// -0.4, which becomes 0; limiting each light first would have left 0.2, or 0x33.
TEST_F(NiDX9LightManagerTest, AmbientLightsSumIntoTheAmbientStateLimitedPerChannel) {
    struct Case {
        float m_fFirst, m_fSecond;
        std::uint32_t m_uiExpected;
    };
    // Worked per channel: 0.6 + 0.6 = 1.2 is cut to 1 and gives 0xFF, while 0.2 + 0.2 = 0.4 gives
    // 0.4 * 255 = 102, or 0x66. Alpha stays 0xFF whatever the sum.
    const Case akCases[] = {{0.6f, 0.6f, 0xFFFFFFFF}, {0.2f, 0.2f, 0xFF666666}, {-0.6f, 0.2f, 0xFF000000}};
    for (const Case& kCase : akCases) {
        // A new state for each case, or the ambient lights of the case before would be summed as
        // well.
        m_spEffects = new NiEffectState;
        AddLight<NiAmbientLight>()->SetAmbientColor(NiRgb(kCase.m_fFirst, kCase.m_fFirst, kCase.m_fFirst));
        AddLight<NiAmbientLight>()->SetAmbientColor(NiRgb(kCase.m_fSecond, kCase.m_fSecond, kCase.m_fSecond));
        AddLight<NiAmbientLight>(0.005f)->SetAmbientColor(NiRgb(1.0f, 1.0f, 1.0f));  // too dim to add
        m_spManager->UpdateLights(m_spEffects);  // lighting is off: nothing is summed
        // Opaque black is a written value, not a leftover: from the second case on, the Reset at
        // the end of the loop has left this state at 0.
        EXPECT_EQ(m_spCache->GetRenderState(kRsAmbient), 0xFF000000u);
        // The effect state has just been through UpdateLights, and a repeated state is skipped
        // within a frame, so a new frame begins before the draw that has to sum it.
        m_spManager->BeginFrame();
        m_spManager->SetState(m_spEffects, nullptr, nullptr);
        EXPECT_EQ(m_spCache->GetRenderState(kRsAmbient), kCase.m_uiExpected) << kCase.m_fFirst;
        // Switches lighting off again, which the UpdateLights check at the top of the next pass
        // depends on.
        m_spManager->Reset();
    }
}

// Only a dimmer of at least 0.01 lets a light shine; one that is not a number is no such
// dimmer, and must neither reach the device nor blank the ambient sum of the others.
TEST_F(NiDX9LightManagerTest, OnlyLightsDimmedToAtLeastTheThresholdShine) {
    struct Case {
        float m_fDimmer;
        bool m_bLit;
        std::uint32_t m_uiAmbient;
    };
    // The undimmed light alone gives 0.2 * 255 = 51, or 0x33. At a dimmer of 0.01 the second adds
    // 0.004, and 0.204 * 255 = 52.02 becomes 0x34; at 1.0 the sum 0.6 gives 153, or 0x99. The
    // third row sits right on the threshold, so the comparison has to include it. A NaN compares
    // false with everything, so a check written as "skip when below" would let it through.
    const Case akCases[] = {
        {std::numeric_limits<float>::quiet_NaN(), false, 0xFF333333},
        {0.005f, false, 0xFF333333},
        {0.01f, true, 0xFF343434},
        {1.0f, true, 0xFF999999},
    };
    for (const Case& kCase : akCases) {
        m_spEffects = new NiEffectState;
        AddLight<NiAmbientLight>()->SetAmbientColor(NiRgb(0.2f, 0.2f, 0.2f));
        AddLight<NiAmbientLight>(kCase.m_fDimmer)->SetAmbientColor(NiRgb(0.4f, 0.4f, 0.4f));
        // The same dimmer goes to an ambient and a directional light, since the threshold has to
        // hold on both paths: the ambient sum and the device lights.
        NiLight* pkLight = AddLight<NiDirectionalLight>(kCase.m_fDimmer);
        m_spManager->BeginFrame();
        m_spManager->SetState(m_spEffects, nullptr, nullptr);
        EXPECT_EQ(m_spManager->GetLightIndex(pkLight) != NiDX9LightManager::kNoIndex, kCase.m_bLit) << kCase.m_fDimmer;
        EXPECT_EQ(m_spManager->GetEnabledCount(), kCase.m_bLit ? 1u : 0u) << kCase.m_fDimmer;
        EXPECT_EQ(m_spCache->GetRenderState(kRsAmbient), kCase.m_uiAmbient) << kCase.m_fDimmer;
    }
}

// The light's angle is measured from the axis to the edge, while the record's phi spans the whole
// cone: 30 degrees becomes 60 degrees, or pi / 3. Theta stays 0, and the exponent is passed on as
// the falloff. The dimmer of 0.5 halves the colours but leaves alpha at 1.
TEST_F(NiDX9LightManagerTest, RecordsCarryTypeColoursTimesDimmerAndTheSpotCone) {
    NiSpotLight* pkSpot = AddLight<NiSpotLight>(0.5f);
    pkSpot->SetSpotAngle(30.0f);
    pkSpot->SetSpotExponent(2.0f);
    m_spManager->SetState(m_spEffects, nullptr, nullptr);
    const std::uint32_t uiIndex = m_spManager->GetLightIndex(pkSpot);
    ASSERT_NE(uiIndex, NiDX9LightManager::kNoIndex);
    ASSERT_NE(m_spManager->GetLightRecord(pkSpot), nullptr);
    const GfxLight kRecord = *m_spManager->GetLightRecord(pkSpot);
    EXPECT_EQ(kRecord.m_uiType, std::uint32_t{kLightSpot});
    EXPECT_FLOAT_EQ(kRecord.m_fPhi, std::numbers::pi_v<float> / 3.0f);
    EXPECT_FLOAT_EQ(kRecord.m_fTheta, 0.0f);
    EXPECT_FLOAT_EQ(kRecord.m_fFalloff, 2.0f);
    EXPECT_FLOAT_EQ(kRecord.m_kDiffuse.m_fR, 0.25f);
    EXPECT_FLOAT_EQ(kRecord.m_kDiffuse.m_fB, 0.5f);
    EXPECT_FLOAT_EQ(kRecord.m_kDiffuse.m_fA, 1.0f);
    EXPECT_FLOAT_EQ(kRecord.m_fRange, 1.8446743e19f);
}

// Follows two lights through a release. They first get 0 and 1; after the release the search for a
// free index goes on from where it stopped, so they get 2 and 3 although 0 and 1 are free again.
TEST_F(NiDX9LightManagerTest, ReleasedLightsGetNewIndicesAndFreedOnesAreReused) {
    NiLight* pkFirst = AddLight<NiPointLight>();
    NiLight* pkSecond = AddLight<NiPointLight>();
    m_spManager->SetState(m_spEffects, nullptr, nullptr);
    const std::uint32_t uiFirst = m_spManager->GetLightIndex(pkFirst);
    const std::uint32_t uiSecond = m_spManager->GetLightIndex(pkSecond);
    EXPECT_EQ(uiFirst, 0u);
    EXPECT_EQ(uiSecond, 1u);
    m_spManager->ReleaseAll();
    // A release also detaches the manager's data from the light itself, not only the light from
    // the device.
    EXPECT_EQ(pkFirst->GetRendererData(), nullptr);
    EXPECT_FALSE(m_pkDevice->IsLightEnabled(uiFirst));
    // Without the reset the manager would still take this effect state for the one last drawn and
    // would not set its lights up again.
    m_spManager->Reset();
    m_spManager->SetState(m_spEffects, nullptr, nullptr);
    // The cursor moved on: new indices.
    EXPECT_EQ(m_spManager->GetLightIndex(pkFirst), 2u);
    EXPECT_EQ(m_spManager->GetLightIndex(pkSecond), 3u);
    m_spManager->RemoveLight(pkFirst);
    EXPECT_EQ(m_spManager->GetEnabledCount(), 1u);
}

// Indices move on with every release; they must stay among the lights the device keeps, or a
// light given one past them is never set up nor enabled.
TEST_F(NiDX9LightManagerTest, IndicesStayAmongTheLightsTheDeviceKeeps) {
    NiLight* pkLight = AddLight<NiPointLight>();
    // The bound is inclusive on purpose: one light moves the index on by one per release, so
    // kMaxLights passes can use up indices 0 to kMaxLights - 1, and the extra pass is the one that
    // must come back to a low index.
    for (std::uint32_t i = 0; i <= kMaxLights; ++i) {
        m_spManager->SetState(m_spEffects, nullptr, nullptr);
        const std::uint32_t uiIndex = m_spManager->GetLightIndex(pkLight);
        ASSERT_TRUE(m_pkDevice->IsLightEnabled(uiIndex)) << "after " << i << " releases, index " << uiIndex;
        m_spManager->ReleaseAll();
        m_spManager->Reset();
    }
}

// Each state takes eight indices and keeps them, because its lights stay alive. With 16 indices,
// for example, two states would use them up and the third would get none. The search has to notice
// that it has tried everything and give up; otherwise this test would hang instead of failing.
TEST_F(NiDX9LightManagerTest, IndicesRunOutWithoutLooping) {
    std::vector<NiPointer<NiEffectState>> kStates;
    for (std::uint32_t i = 0; i < NiDX9LightManager::kMaxIndices / 8 + 1; ++i) {
        m_spEffects = new NiEffectState;
        for (std::uint32_t l = 0; l < 8; ++l) AddLight<NiDirectionalLight>();
        m_spManager->SetState(m_spEffects, nullptr, nullptr);
        kStates.push_back(m_spEffects);
    }
    // The last state's lights found no index and were left out.
    EXPECT_EQ(m_spManager->GetEnabledCount(), 0u);
    // The local kStates is destroyed when the test returns, before TearDown runs, so the manager
    // is let go ahead of the states it has seen.
    m_spManager = nullptr;
}

// Each record is filled from its light's kind: the place and attenuation of point and spot
// lights, the direction of directional and spot lights, and every colour times the dimmer.
TEST_F(NiDX9LightManagerTest, RecordsCarryEachKindsPlaceDirectionAttenuationAndDimmedColours) {
    NiMat33 kRotate;
    // Turning about a slanted axis gives the direction several components that are not zero, so a
    // mixed-up axis in the record would show.
    kRotate.MakeRotation(0.7f, 0.3f, -0.5f, 0.8f);
    NiLight* apkLights[] = {AddLight<NiDirectionalLight>(0.5f), AddLight<NiPointLight>(0.5f),
                            AddLight<NiSpotLight>(0.5f)};
    for (NiLight* pkLight : apkLights) {
        pkLight->SetSpecularColor(NiRgb(0.25f, 0.75f, 0.5f));
        pkLight->SetAmbientColor(NiRgb(1.0f, 0.5f, 0.125f));
        pkLight->SetTranslate(NiVec3(1.0f, -2.0f, 3.0f));
        pkLight->SetRotate(kRotate);
        // The translation and rotation set above are local. RefreshWorld carries them into the
        // world transform, and without it GetWorldDirection would not reflect the rotation.
        pkLight->RefreshWorld(0.0f, false);
    }
    for (NiLight* pkLight : {apkLights[1], apkLights[2]}) {
        // The cast holds for both because a spot light is also a point light. The directional
        // light is left out, having no attenuation to set.
        auto* pkPoint = static_cast<NiPointLight*>(pkLight);
        pkPoint->SetConstantAttenuation(0.5f);
        pkPoint->SetLinearAttenuation(0.25f);
        pkPoint->SetQuadraticAttenuation(0.125f);
    }
    const NiVec3 kDirection = static_cast<NiDirectionalLight*>(apkLights[0])->GetWorldDirection();
    // Guards the comparisons below: an aim that was simply the x axis would say little about
    // whether the rotation reached the record.
    ASSERT_NE(kDirection, NiVec3(1.0f, 0.0f, 0.0f));
    ASSERT_EQ(static_cast<NiSpotLight*>(apkLights[2])->GetWorldDirection(), kDirection);
    m_spManager->SetState(m_spEffects, nullptr, nullptr);

    // m_bPlaced says whether position, attenuation and range are filled in, m_bAimed whether the
    // direction is. Where a flag is false, the matching fields are expected to be zero, so values
    // left behind from another kind of light would be caught.
    struct Case {
        const char* m_pcName;
        NiLight* m_pkLight;
        std::uint32_t m_uiType;
        bool m_bPlaced;
        bool m_bAimed;
    };
    // The types are written as bare numbers, so the test also fails if the constants themselves
    // change.
    const Case akCases[] = {
        {"directional", apkLights[0], 3, false, true},
        {"point", apkLights[1], 1, true, false},
        {"spot", apkLights[2], 2, true, true},
    };
    const auto ExpectColour = [](const GfxColorValue& kColour, float fR, float fG, float fB, const char* pcWhat) {
        EXPECT_FLOAT_EQ(kColour.m_fR, fR) << pcWhat;
        EXPECT_FLOAT_EQ(kColour.m_fG, fG) << pcWhat;
        EXPECT_FLOAT_EQ(kColour.m_fB, fB) << pcWhat;
        EXPECT_FLOAT_EQ(kColour.m_fA, 1.0f) << pcWhat;
    };
    for (const Case& kCase : akCases) {
        SCOPED_TRACE(kCase.m_pcName);
        const GfxLight* pkRecord = m_spManager->GetLightRecord(kCase.m_pkLight);
        ASSERT_NE(pkRecord, nullptr);
        EXPECT_EQ(pkRecord->m_uiType, kCase.m_uiType);
        // AddLight's diffuse colour and the specular and ambient ones set above, each times 0.5.
        // Specular, for instance, goes from (0.25, 0.75, 0.5) to (0.125, 0.375, 0.25).
        ExpectColour(pkRecord->m_kDiffuse, 0.25f, 0.125f, 0.5f, "diffuse");
        ExpectColour(pkRecord->m_kSpecular, 0.125f, 0.375f, 0.25f, "specular");
        ExpectColour(pkRecord->m_kAmbient, 0.5f, 0.25f, 0.0625f, "ambient");
        const NiVec3 kPlace = kCase.m_bPlaced ? NiVec3(1.0f, -2.0f, 3.0f) : NiVec3(0.0f, 0.0f, 0.0f);
        EXPECT_FLOAT_EQ(pkRecord->m_kPosition.m_fX, kPlace.x);
        EXPECT_FLOAT_EQ(pkRecord->m_kPosition.m_fY, kPlace.y);
        EXPECT_FLOAT_EQ(pkRecord->m_kPosition.m_fZ, kPlace.z);
        const NiVec3 kAim = kCase.m_bAimed ? kDirection : NiVec3(0.0f, 0.0f, 0.0f);
        EXPECT_FLOAT_EQ(pkRecord->m_kDirection.m_fX, kAim.x);
        EXPECT_FLOAT_EQ(pkRecord->m_kDirection.m_fY, kAim.y);
        EXPECT_FLOAT_EQ(pkRecord->m_kDirection.m_fZ, kAim.z);
        EXPECT_FLOAT_EQ(pkRecord->m_fAttenuation0, kCase.m_bPlaced ? 0.5f : 0.0f);
        EXPECT_FLOAT_EQ(pkRecord->m_fAttenuation1, kCase.m_bPlaced ? 0.25f : 0.0f);
        EXPECT_FLOAT_EQ(pkRecord->m_fAttenuation2, kCase.m_bPlaced ? 0.125f : 0.0f);
        EXPECT_FLOAT_EQ(pkRecord->m_fRange, kCase.m_bPlaced ? 1.8446743e19f : 0.0f);
    }
}

// A light's record goes to the device when it is first used and again only after the light
// changed; a new frame re-enables the lights without resending them.
TEST_F(NiDX9LightManagerTest, ARecordIsResentOnlyAfterItsLightChanged) {
    NiLight* pkLight = AddLight<NiPointLight>();
    m_spManager->SetState(m_spEffects, nullptr, nullptr);
    EXPECT_EQ(Count(TakeLog(), "SetLight"), 1u);
    const std::uint32_t uiIndex = m_spManager->GetLightIndex(pkLight);

    // Starting a frame switches the light off on the device at once, not at the next draw. Its
    // index and record stay, which is why the draw below only needs to enable it.
    m_spManager->BeginFrame();
    EXPECT_FALSE(m_pkDevice->IsLightEnabled(uiIndex));
    m_spManager->SetState(m_spEffects, nullptr, nullptr);
    EXPECT_EQ(Count(TakeLog(), "SetLight"), 0u);
    EXPECT_TRUE(m_pkDevice->IsLightEnabled(uiIndex));

    pkLight->SetDiffuseColor(NiRgb(1.0f, 1.0f, 1.0f));
    // The revision ID tells the manager that the record it sent is out of date. The new colour is
    // then sent with the next draw that uses the light.
    pkLight->IncrementRevisionID();
    m_spManager->BeginFrame();
    m_spManager->SetState(m_spEffects, nullptr, nullptr);
    EXPECT_EQ(Count(TakeLog(), "SetLight"), 1u);
    EXPECT_FLOAT_EQ(m_spManager->GetLightRecord(pkLight)->m_kDiffuse.m_fG, 1.0f);
}

// A draw whose effect state leaves out a light enabled for the previous draw switches it off
// and leaves the shared one as it was; emissive-only lighting of the same state sets up no
// light at all.
TEST_F(NiDX9LightManagerTest, LightsTheNextDrawDoesNotNameGoOff) {
    NiLight* pkKept = AddLight<NiPointLight>();
    NiLight* pkDropped = AddLight<NiPointLight>();
    m_spManager->SetState(m_spEffects, nullptr, nullptr);
    const std::uint32_t uiKept = m_spManager->GetLightIndex(pkKept);
    const std::uint32_t uiDropped = m_spManager->GetLightIndex(pkDropped);
    NiPointer<NiEffectState> spOther = new NiEffectState;
    spOther->AddEffect(pkKept);
    TakeLog();
    m_spManager->SetState(spOther, nullptr, nullptr);
    // Comparing the whole log, not just a count, proves that nothing else was sent: no record, and
    // no second enable for the kept light.
    EXPECT_EQ(TakeLog(), (Log{"LightEnable(" + std::to_string(uiDropped) + ", 0)"}));
    EXPECT_TRUE(m_pkDevice->IsLightEnabled(uiKept));
    EXPECT_FALSE(m_pkDevice->IsLightEnabled(uiDropped));
    EXPECT_EQ(m_spManager->GetEnabledCount(), 1u);

    NiDX9LightManager::StateInputs kEmissive;
    kEmissive.m_uiLighting = NiVertexColorProperty::LIGHTING_E;
    kEmissive.m_uiSource = NiVertexColorProperty::SOURCE_IGNORE;
    m_spManager->SetState(spOther, kEmissive);
    EXPECT_FALSE(m_pkDevice->IsLightEnabled(uiKept));
    EXPECT_EQ(m_spManager->GetEnabledCount(), 0u);
    // Lighting itself stays on although no light is enabled, since the material's emissive colour
    // only reaches the picture through the lighting calculation.
    EXPECT_EQ(m_spCache->GetRenderState(kRsLighting), 1u);
}

// Lighting and material sources follow the vertex-colour modes; the sources set for
// emissive vertex colours go back to the material once emissive-only lighting takes over.
TEST_F(NiDX9LightManagerTest, VertexColourModesChooseLightingAndMaterialSources) {
    using Inputs = NiDX9LightManager::StateInputs;
    // The sources are the numbers used in the case names: 0 for no vertex colours, 1 for emissive,
    // 2 for ambient and diffuse. The texturing fields keep their defaults.
    const auto Make = [](std::uint32_t uiLighting, std::uint32_t uiSource) {
        Inputs kInputs;
        kInputs.m_uiLighting = uiLighting;
        kInputs.m_uiSource = uiSource;
        return kInputs;
    };
    constexpr std::uint32_t kEad = NiVertexColorProperty::LIGHTING_E_A_D;
    constexpr std::uint32_t kE = NiVertexColorProperty::LIGHTING_E;
    Inputs kReplaced;
    kReplaced.m_bTexturing = true;
    kReplaced.m_bReplaced = true;
    // The inputs are played in order on one manager and the states are checked only after the last
    // of them, so a case can show what one draw leaves behind for the next. In the expected
    // sources, 0 reads the material and 1 the vertex colour.
    struct Case {
        const char* m_pcName;
        std::vector<Inputs> m_kInputs;
        std::uint32_t m_uiLighting, m_uiEmissive, m_uiAmbient, m_uiDiffuse;
    };
    // Emissive-only lighting puts back just the emissive source. After ambient and diffuse vertex
    // colours those two sources stay at 1, and asking for them during emissive-only lighting does
    // not set them either. Unlit draws leave the sources as they were, because nothing reads them
    // while lighting is off.
    const Case akCases[] = {
        {"lit, no vertex colours", {Make(kEad, 0)}, 1, 0, 0, 0},
        {"lit, emissive vertex colours", {Make(kEad, 1)}, 1, 1, 0, 0},
        {"lit, ambient and diffuse vertex colours", {Make(kEad, 2)}, 1, 0, 1, 1},
        {"emissive vertex colours, then emissive only", {Make(kEad, 1), Make(kE, 0)}, 1, 0, 0, 0},
        {"emissive vertex colours, then emissive only with ambient and diffuse ones",
         {Make(kEad, 1), Make(kE, 2)}, 1, 0, 0, 0},
        {"ambient and diffuse vertex colours, then emissive only", {Make(kEad, 2), Make(kE, 0)}, 1, 0, 1, 1},
        {"back to emissive vertex colours after emissive only", {Make(kEad, 1), Make(kE, 0), Make(kEad, 1)}, 1, 1, 0, 0},
        {"lit, then unlit emissive vertex colours", {Make(kEad, 0), Make(kE, 1)}, 0, 0, 0, 0},
        {"lit, then a replacing base texture", {Make(kEad, 2), kReplaced}, 0, 0, 1, 1},
    };
    for (const Case& kCase : akCases) {
        // A new manager has no last draw to compare with, but the cache is shared, so sources from
        // the case before may still be in it. Each case starts with a lit draw, which sets the
        // three sources afresh.
        m_spManager = new NiDX9LightManager(m_spCache, m_pkDevice);
        for (const Inputs& kInputs : kCase.m_kInputs) m_spManager->SetState(m_spEffects, kInputs);
        EXPECT_EQ(m_spCache->GetRenderState(kRsLighting), kCase.m_uiLighting) << kCase.m_pcName;
        EXPECT_EQ(m_spCache->GetRenderState(kRsEmissiveMaterialSource), kCase.m_uiEmissive) << kCase.m_pcName;
        EXPECT_EQ(m_spCache->GetRenderState(kRsAmbientMaterialSource), kCase.m_uiAmbient) << kCase.m_pcName;
        EXPECT_EQ(m_spCache->GetRenderState(kRsDiffuseMaterialSource), kCase.m_uiDiffuse) << kCase.m_pcName;
    }
}

// Only a textured base map under the replace mode draws unlit.
TEST_F(NiDX9LightManagerTest, OnlyATexturedBaseMapReplacingTheColourTurnsLightingOff) {
    NiTexturePrefs kPrefs;
    NiPointer<NiSourceTexture> spTexture =
        NiSourceTexture::CreateFromPixelData(new NiPixelData(4, 4, NiTexelFormat::R8G8B8A8), kPrefs);
    struct Case {
        const char* m_pcName;
        bool m_bTexture;
        NiTexturingProperty::ApplyMode m_eMode;
        bool m_bReplaced;
    };
    const Case akCases[] = {
        {"textured, replace", true, NiTexturingProperty::APPLY_REPLACE, true},
        {"untextured, replace", false, NiTexturingProperty::APPLY_REPLACE, false},
        {"textured, modulate", true, NiTexturingProperty::APPLY_MODULATE, false},
    };
    for (const Case& kCase : akCases) {
        NiPointer<NiTexturingProperty> spTexturing = new NiTexturingProperty;
        spTexturing->SetApplyMode(kCase.m_eMode);
        // The untextured case still has a base map, only one that holds no texture. The replace
        // mode alone must therefore not be enough to turn lighting off.
        spTexturing->SetBaseMap(new NiTexturingProperty::Map(kCase.m_bTexture ? spTexture.Get() : nullptr, 0));
        // The inputs are checked on their own first and then through the SetState call that takes
        // the properties, so a failure shows which half went wrong.
        const NiDX9LightManager::StateInputs kInputs = NiDX9LightManager::ReadStateInputs(spTexturing, nullptr);
        EXPECT_EQ(kInputs.m_bReplaced, kCase.m_bReplaced) << kCase.m_pcName;
        m_spManager->SetState(m_spEffects, spTexturing, nullptr);
        EXPECT_EQ(m_spCache->GetRenderState(kRsLighting), kCase.m_bReplaced ? 0u : 1u) << kCase.m_pcName;
    }
}

// A reset puts the lighting states back and forgets the last draw, so the same draw after it
// sets its sources and ambient colour again.
TEST_F(NiDX9LightManagerTest, AResetRestoresTheLightingStatesAndForgetsTheLastDraw) {
    AddLight<NiAmbientLight>()->SetAmbientColor(NiRgb(0.25f, 0.5f, 0.75f));
    NiDX9LightManager::StateInputs kInputs;
    kInputs.m_uiLighting = NiVertexColorProperty::LIGHTING_E_A_D;
    kInputs.m_uiSource = NiVertexColorProperty::SOURCE_EMISSIVE;
    m_spManager->SetState(m_spEffects, kInputs);
    // Channels are cut, not rounded: 0.25 * 255 = 63.75 gives 0x3F, 0.5 gives 127.5 and 0x7F, 0.75
    // gives 191.25 and 0xBF.
    EXPECT_EQ(m_spCache->GetRenderState(kRsAmbient), 0xFF3F7FBFu);
    EXPECT_EQ(m_spCache->GetRenderState(kRsEmissiveMaterialSource), 1u);

    m_spManager->Reset();
    EXPECT_EQ(m_spCache->GetRenderState(kRsAmbient), 0u);
    EXPECT_EQ(m_spCache->GetRenderState(kRsLighting), 0u);
    EXPECT_EQ(m_spCache->GetRenderState(kRsEmissiveMaterialSource), 0u);
    EXPECT_EQ(m_spCache->GetRenderState(kRsAmbientMaterialSource), 0u);
    EXPECT_EQ(m_spCache->GetRenderState(kRsDiffuseMaterialSource), 0u);

    // Same effect state and same inputs as before the reset. Had the manager remembered them, it
    // would skip the work and the states would stay at the zeros checked above.
    m_spManager->SetState(m_spEffects, kInputs);
    EXPECT_EQ(m_spCache->GetRenderState(kRsAmbient), 0xFF3F7FBFu);
    EXPECT_EQ(m_spCache->GetRenderState(kRsEmissiveMaterialSource), 1u);
    EXPECT_EQ(m_spCache->GetRenderState(kRsLighting), 1u);
}

// A removed light leaves the device's enabled lights, and its index is free for the next
// light even when every other index is taken.
TEST_F(NiDX9LightManagerTest, ARemovedLightIsSwitchedOffAndItsIndexServesTheNextLight) {
    std::vector<NiPointer<NiEffectState>> kStates;
    // Takes up the indices eight at a time, so that the removed light's index is the only free one
    // afterwards.
    for (std::uint32_t i = 0; i < NiDX9LightManager::kMaxIndices / 8; ++i) {
        m_spEffects = new NiEffectState;
        for (std::uint32_t l = 0; l < 8; ++l) AddLight<NiDirectionalLight>();
        m_spManager->SetState(m_spEffects, nullptr, nullptr);
        kStates.push_back(m_spEffects);
    }
    // The last light belongs to the state drawn last, so it is still enabled on the device and its
    // removal can be seen there.
    NiLight* pkRemoved = m_kLights.back();
    const std::uint32_t uiIndex = m_spManager->GetLightIndex(pkRemoved);
    ASSERT_TRUE(m_pkDevice->IsLightEnabled(uiIndex));
    m_spManager->RemoveLight(pkRemoved);
    EXPECT_FALSE(m_pkDevice->IsLightEnabled(uiIndex));
    EXPECT_EQ(m_spManager->GetLightIndex(pkRemoved), NiDX9LightManager::kNoIndex);

    m_spEffects = new NiEffectState;
    NiLight* pkNext = AddLight<NiPointLight>();
    m_spManager->SetState(m_spEffects, nullptr, nullptr);
    // With the others still held by living lights, the search has to travel round to this one
    // index, wherever it started.
    EXPECT_EQ(m_spManager->GetLightIndex(pkNext), uiIndex);
    EXPECT_TRUE(m_pkDevice->IsLightEnabled(uiIndex));
    // As above, the manager goes before the local kStates does.
    m_spManager = nullptr;
}

}  // namespace
