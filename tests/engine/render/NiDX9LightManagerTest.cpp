#include "engine/render/NiDX9LightManager.h"

#include "engine/core/effects/NiAmbientLight.h"
#include "engine/core/effects/NiDirectionalLight.h"
#include "engine/core/effects/NiEffectState.h"
#include "engine/core/effects/NiPointLight.h"
#include "engine/core/effects/NiSpotLight.h"
#include "engine/core/object/NiPointer.h"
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

class NiDX9LightManagerTest : public test_support::RecordingDeviceTest {
protected:
    void SetUp() override {
        RecordingDeviceTest::SetUp();
        m_spCache = new NiD3DStateCache(m_pkDevice, false);
        m_spManager = new NiDX9LightManager(m_spCache, m_pkDevice);
        m_spEffects = new NiEffectState;
        m_pkDevice->Log().clear();
    }
    void TearDown() override {
        m_spManager = nullptr;
        m_spEffects = nullptr;
        m_kLights.clear();
        m_spCache = nullptr;
        RecordingDeviceTest::TearDown();
    }
    template <typename T>
    T* AddLight(float fDimmer = 1.0f) {
        NiPointer<T> spLight = new T;
        spLight->SetDimmer(fDimmer);
        spLight->SetDiffuseColor(NiRgb(0.5f, 0.25f, 1.0f));
        m_spEffects->AddEffect(spLight);
        m_kLights.push_back(NiPointer<NiLight>(spLight.Get()));
        return spLight;
    }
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

TEST_F(NiDX9LightManagerTest, AmbientLightsSumIntoTheAmbientStateLimitedPerChannel) {
    struct Case {
        float m_fFirst, m_fSecond;
        std::uint32_t m_uiExpected;
    };
    const Case akCases[] = {{0.6f, 0.6f, 0xFFFFFFFF}, {0.2f, 0.2f, 0xFF666666}, {-0.6f, 0.2f, 0xFF000000}};
    for (const Case& kCase : akCases) {
        m_spEffects = new NiEffectState;
        AddLight<NiAmbientLight>()->SetAmbientColor(NiRgb(kCase.m_fFirst, kCase.m_fFirst, kCase.m_fFirst));
        AddLight<NiAmbientLight>()->SetAmbientColor(NiRgb(kCase.m_fSecond, kCase.m_fSecond, kCase.m_fSecond));
        AddLight<NiAmbientLight>(0.005f)->SetAmbientColor(NiRgb(1.0f, 1.0f, 1.0f));  // too dim to add
        m_spManager->UpdateLights(m_spEffects);  // lighting is off: nothing is summed
        EXPECT_EQ(m_spCache->GetRenderState(kRsAmbient), 0xFF000000u);
        m_spManager->BeginFrame();
        m_spManager->SetState(m_spEffects, nullptr, nullptr);
        EXPECT_EQ(m_spCache->GetRenderState(kRsAmbient), kCase.m_uiExpected) << kCase.m_fFirst;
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
        NiLight* pkLight = AddLight<NiDirectionalLight>(kCase.m_fDimmer);
        m_spManager->BeginFrame();
        m_spManager->SetState(m_spEffects, nullptr, nullptr);
        EXPECT_EQ(m_spManager->GetLightIndex(pkLight) != NiDX9LightManager::kNoIndex, kCase.m_bLit) << kCase.m_fDimmer;
        EXPECT_EQ(m_spManager->GetEnabledCount(), kCase.m_bLit ? 1u : 0u) << kCase.m_fDimmer;
        EXPECT_EQ(m_spCache->GetRenderState(kRsAmbient), kCase.m_uiAmbient) << kCase.m_fDimmer;
    }
}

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

TEST_F(NiDX9LightManagerTest, ReleasedLightsGetNewIndicesAndFreedOnesAreReused) {
    NiLight* pkFirst = AddLight<NiPointLight>();
    NiLight* pkSecond = AddLight<NiPointLight>();
    m_spManager->SetState(m_spEffects, nullptr, nullptr);
    const std::uint32_t uiFirst = m_spManager->GetLightIndex(pkFirst);
    const std::uint32_t uiSecond = m_spManager->GetLightIndex(pkSecond);
    EXPECT_EQ(uiFirst, 0u);
    EXPECT_EQ(uiSecond, 1u);
    m_spManager->ReleaseAll();
    EXPECT_EQ(pkFirst->GetRendererData(), nullptr);
    EXPECT_FALSE(m_pkDevice->IsLightEnabled(uiFirst));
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
    for (std::uint32_t i = 0; i <= kMaxLights; ++i) {
        m_spManager->SetState(m_spEffects, nullptr, nullptr);
        const std::uint32_t uiIndex = m_spManager->GetLightIndex(pkLight);
        ASSERT_TRUE(m_pkDevice->IsLightEnabled(uiIndex)) << "after " << i << " releases, index " << uiIndex;
        m_spManager->ReleaseAll();
        m_spManager->Reset();
    }
}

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
    m_spManager = nullptr;
}

}  // namespace
