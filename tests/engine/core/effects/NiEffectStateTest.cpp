#include "engine/core/effects/NiEffectState.h"
#include "engine/core/effects/NiPointLight.h"
#include "engine/core/effects/NiTextureEffect.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<const NiDynamicEffect*> Effects(const NiEffectState::Entry* pkEntry) {
    std::vector<const NiDynamicEffect*> kEffects;
    for (; pkEntry; pkEntry = pkEntry->GetNext()) kEffects.push_back(pkEntry->GetEffect());
    return kEffects;
}

NiPointer<NiTextureEffect> MakeTextureEffect(std::uint32_t uiType) {
    NiPointer<NiTextureEffect> spEffect = new NiTextureEffect();
    spEffect->SetTextureType(static_cast<NiTextureEffect::TextureType>(uiType));
    return spEffect;
}

TEST(NiEffectStateTest, LightsAreKeptInIndexOrderAndOnce) {
    // Made in this order, the lights' indices rise: "3", "5", "7".
    NiPointer<NiPointLight> spThree = new NiPointLight();
    NiPointer<NiPointLight> spFive = new NiPointLight();
    NiPointer<NiPointLight> spSeven = new NiPointLight();
    ASSERT_LT(spThree->GetIndex(), spFive->GetIndex());
    ASSERT_LT(spFive->GetIndex(), spSeven->GetIndex());

    NiPointer<NiEffectState> spState = new NiEffectState();
    spState->AddEffect(spSeven);
    spState->AddEffect(spThree);
    spState->AddEffect(spFive);
    spState->AddEffect(spFive);
    spState->AddEffect(spSeven);
    spState->AddEffect(nullptr);
    EXPECT_EQ(Effects(spState->GetLightList()),
              (std::vector<const NiDynamicEffect*>{spThree, spFive, spSeven}));
    EXPECT_FALSE(spState->HasTextureEffects());
    // A state holds no references.
    EXPECT_EQ(spThree->GetReferenceCount(), 1u);

    spState->RemoveEffect(spFive);
    EXPECT_EQ(Effects(spState->GetLightList()), (std::vector<const NiDynamicEffect*>{spThree, spSeven}));
    NiPointer<NiPointLight> spAbsent = new NiPointLight();
    spState->RemoveEffect(spAbsent);
    spState->RemoveEffect(spFive);
    EXPECT_EQ(NiEffectState::GetListLength(spState->GetLightList()), 2u);
}

TEST(NiEffectStateTest, TextureEffectsGoWhereTheirTypeSaysAndSetTheFlag) {
    NiPointer<NiTextureEffect> spLight = MakeTextureEffect(NiTextureEffect::PROJECTED_LIGHT);
    NiPointer<NiTextureEffect> spShadow = MakeTextureEffect(NiTextureEffect::PROJECTED_SHADOW);
    NiPointer<NiTextureEffect> spEnvironment = MakeTextureEffect(NiTextureEffect::ENVIRONMENT_MAP);
    NiPointer<NiTextureEffect> spFog = MakeTextureEffect(NiTextureEffect::FOG_MAP);

    NiPointer<NiEffectState> spState = new NiEffectState();
    spState->AddEffect(spFog);
    EXPECT_TRUE(spState->HasTextureEffects());
    EXPECT_EQ(spState->GetFogMap(), spFog);
    spState->AddEffect(spLight);
    spState->AddEffect(spShadow);
    spState->AddEffect(spEnvironment);
    EXPECT_EQ(Effects(spState->GetProjLightList()), (std::vector<const NiDynamicEffect*>{spLight}));
    EXPECT_EQ(Effects(spState->GetProjShadowList()), (std::vector<const NiDynamicEffect*>{spShadow}));
    EXPECT_EQ(spState->GetEnvironmentMap(), spEnvironment);
    EXPECT_EQ(spState->GetLightList(), nullptr);

    // A slot is cleared only by the effect it holds.
    NiPointer<NiTextureEffect> spOtherFog = MakeTextureEffect(NiTextureEffect::FOG_MAP);
    spState->RemoveEffect(spOtherFog);
    EXPECT_EQ(spState->GetFogMap(), spFog);

    spState->RemoveEffect(spFog);
    spState->RemoveEffect(spLight);
    spState->RemoveEffect(spShadow);
    EXPECT_TRUE(spState->HasTextureEffects());
    spState->RemoveEffect(spEnvironment);
    EXPECT_EQ(spState->GetEnvironmentMap(), nullptr);
    EXPECT_FALSE(spState->HasTextureEffects());
}

TEST(NiEffectStateTest, ATextureTypeWithoutAPlaceOnlySetsTheFlag) {
    NiPointer<NiTextureEffect> spOdd = MakeTextureEffect(9);
    NiPointer<NiEffectState> spState = new NiEffectState();
    spState->AddEffect(spOdd);
    EXPECT_TRUE(spState->HasTextureEffects());
    EXPECT_EQ(spState->GetProjLightList(), nullptr);
    EXPECT_EQ(spState->GetEnvironmentMap(), nullptr);
    spState->RemoveEffect(spOdd);
    EXPECT_FALSE(spState->HasTextureEffects());
}

TEST(NiEffectStateTest, ACopyHasTheSameEntriesAndChangesAlone) {
    NiPointer<NiPointLight> spFirst = new NiPointLight();
    NiPointer<NiPointLight> spSecond = new NiPointLight();
    NiPointer<NiTextureEffect> spFog = MakeTextureEffect(NiTextureEffect::FOG_MAP);
    NiPointer<NiEffectState> spState = new NiEffectState();
    spState->AddEffect(spSecond);
    spState->AddEffect(spFirst);
    spState->AddEffect(spFog);

    NiPointer<NiEffectState> spCopy = spState->Copy();
    EXPECT_EQ(Effects(spCopy->GetLightList()), Effects(spState->GetLightList()));
    EXPECT_EQ(spCopy->GetFogMap(), spFog);
    EXPECT_TRUE(spCopy->HasTextureEffects());

    spCopy->RemoveEffect(spFirst);
    spCopy->RemoveEffect(spFog);
    EXPECT_EQ(NiEffectState::GetListLength(spState->GetLightList()), 2u);
    EXPECT_EQ(spState->GetFogMap(), spFog);
    EXPECT_FALSE(spCopy->HasTextureEffects());
}

}  // namespace
