/*
 * Checks where NiEffectState puts the effects it is given and what is left after they are taken
 * out. The tests drive it through AddEffect, RemoveEffect and Copy, then read back the light list,
 * the two projected lists, the two single map slots and the texture flag. Effects turns a linked
 * list into a vector so that order and membership are compared in one step. The state does not
 * keep its effects alive, so the tests hold them in NiPointer locals declared before the state,
 * which are released after it.
 */
#include "engine/core/effects/NiEffectState.h"
#include "engine/core/effects/NiAmbientLight.h"
#include "engine/core/effects/NiDirectionalLight.h"
#include "engine/core/effects/NiPointLight.h"
#include "engine/core/effects/NiSpotLight.h"
#include "engine/core/effects/NiTextureEffect.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace {

// A null head gives an empty vector, so an empty list needs no special case. The vector holds
// addresses, which makes the comparisons below tests of identity: two effects with equal contents
// would still count as different.
std::vector<const NiDynamicEffect*> Effects(const NiEffectState::Entry* pkEntry) {
    std::vector<const NiDynamicEffect*> kEffects;
    for (; pkEntry; pkEntry = pkEntry->GetNext()) kEffects.push_back(pkEntry->GetEffect());
    return kEffects;
}

// Takes a plain integer so that a test can also ask for a number outside the named types, as the
// one with 9 does. The type is set before the effect reaches a state, because it decides where the
// effect is put.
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
    // The expected lists rest on the indices rising in order of creation. If that did not hold,
    // the checks further down would say nothing about sorting, so the test stops here.
    ASSERT_LT(spThree->GetIndex(), spFive->GetIndex());
    ASSERT_LT(spFive->GetIndex(), spSeven->GetIndex());

    NiPointer<NiEffectState> spState = new NiEffectState();
    // The list grows as 7, then 3 7, then 3 5 7, which covers insertion into an empty list, at the
    // head and in the middle. The two repeats meet an entry in the middle and one at the tail, and
    // the null is ignored.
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

    // Taking out the middle entry must join its neighbours, so 3 has to lead straight to 7.
    spState->RemoveEffect(spFive);
    EXPECT_EQ(Effects(spState->GetLightList()), (std::vector<const NiDynamicEffect*>{spThree, spSeven}));
    NiPointer<NiPointLight> spAbsent = new NiPointLight();
    // One light was never added and the other is already gone. Neither call may disturb the two
    // entries that remain.
    spState->RemoveEffect(spAbsent);
    spState->RemoveEffect(spFive);
    EXPECT_EQ(NiEffectState::GetListLength(spState->GetLightList()), 2u);
}

TEST(NiEffectStateTest, EveryKindOfLightGoesOnTheLightList) {
    NiPointer<NiAmbientLight> spAmbient = new NiAmbientLight();
    NiPointer<NiDirectionalLight> spDirectional = new NiDirectionalLight();
    NiPointer<NiPointLight> spPoint = new NiPointLight();
    NiPointer<NiSpotLight> spSpot = new NiSpotLight();
    NiPointer<NiEffectState> spState = new NiEffectState();
    // The element type is spelled out because the four smart pointers have different types and
    // must first become base pointers. The lights go in against their order of creation, so the
    // expected list shows that sorting runs across classes.
    for (NiDynamicEffect* pkLight : std::initializer_list<NiDynamicEffect*>{spSpot, spPoint, spDirectional, spAmbient}) {
        spState->AddEffect(pkLight);
    }
    EXPECT_EQ(Effects(spState->GetLightList()),
              (std::vector<const NiDynamicEffect*>{spAmbient, spDirectional, spPoint, spSpot}));
    EXPECT_FALSE(spState->HasTextureEffects());
    EXPECT_EQ(spState->GetProjLightList(), nullptr);
    spState->RemoveEffect(spSpot);
    EXPECT_EQ(Effects(spState->GetLightList()),
              (std::vector<const NiDynamicEffect*>{spAmbient, spDirectional, spPoint}));
}

TEST(NiEffectStateTest, TextureEffectsGoWhereTheirTypeSaysAndSetTheFlag) {
    NiPointer<NiTextureEffect> spLight = MakeTextureEffect(NiTextureEffect::PROJECTED_LIGHT);
    NiPointer<NiTextureEffect> spShadow = MakeTextureEffect(NiTextureEffect::PROJECTED_SHADOW);
    NiPointer<NiTextureEffect> spEnvironment = MakeTextureEffect(NiTextureEffect::ENVIRONMENT_MAP);
    NiPointer<NiTextureEffect> spFog = MakeTextureEffect(NiTextureEffect::FOG_MAP);

    NiPointer<NiEffectState> spState = new NiEffectState();
    // The fog map goes in first, so the flag is seen to rise from a single slot while the
    // projected lists are still empty.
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
    // This effect has the same type as the held one but is another object, so matching by type
    // alone would wrongly empty the slot.
    spState->RemoveEffect(spOtherFog);
    EXPECT_EQ(spState->GetFogMap(), spFog);

    // With three of the four effects gone, the environment map must still keep the flag up. It
    // falls when that last one leaves.
    spState->RemoveEffect(spFog);
    spState->RemoveEffect(spLight);
    spState->RemoveEffect(spShadow);
    EXPECT_TRUE(spState->HasTextureEffects());
    spState->RemoveEffect(spEnvironment);
    EXPECT_EQ(spState->GetEnvironmentMap(), nullptr);
    EXPECT_FALSE(spState->HasTextureEffects());
}

// Taking out an effect the state does not hold changes nothing, whichever kind is left.
TEST(NiEffectStateTest, RemovingAnAbsentTextureEffectKeepsEachKindInPlace) {
    // Each pass holds one effect and removes a different one of the same type, so the search looks
    // in the right place and must still find nothing.
    for (const std::uint32_t uiType : {NiTextureEffect::PROJECTED_LIGHT, NiTextureEffect::PROJECTED_SHADOW,
                                       NiTextureEffect::ENVIRONMENT_MAP, NiTextureEffect::FOG_MAP}) {
        SCOPED_TRACE(uiType);
        NiPointer<NiTextureEffect> spHeld = MakeTextureEffect(uiType);
        NiPointer<NiTextureEffect> spAbsent = MakeTextureEffect(uiType);
        NiPointer<NiEffectState> spState = new NiEffectState();
        spState->AddEffect(spHeld);
        spState->RemoveEffect(spAbsent);
        EXPECT_TRUE(spState->HasTextureEffects());
        // A raw base pointer gives the conditional expressions below a common type with nullptr
        // and fits the vector's element type.
        const NiDynamicEffect* pkHeld = spHeld;
        const std::vector<const NiDynamicEffect*> kHeld = {pkHeld};
        const std::vector<const NiDynamicEffect*> kNone;
        // All four places are read for each type, so an effect that landed in a wrong place shows
        // up as well as one that was lost.
        EXPECT_EQ(Effects(spState->GetProjLightList()), uiType == NiTextureEffect::PROJECTED_LIGHT ? kHeld : kNone);
        EXPECT_EQ(Effects(spState->GetProjShadowList()), uiType == NiTextureEffect::PROJECTED_SHADOW ? kHeld : kNone);
        EXPECT_EQ(spState->GetEnvironmentMap(), uiType == NiTextureEffect::ENVIRONMENT_MAP ? pkHeld : nullptr);
        EXPECT_EQ(spState->GetFogMap(), uiType == NiTextureEffect::FOG_MAP ? pkHeld : nullptr);
    }
}

TEST(NiEffectStateTest, ATextureTypeWithoutAPlaceOnlySetsTheFlag) {
    NiPointer<NiTextureEffect> spOdd = MakeTextureEffect(9);
    NiPointer<NiEffectState> spState = new NiEffectState();
    // No list or slot receives this effect, which leaves the flag as its one visible trace.
    // Removal has to lower the flag again although there is no entry to find.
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
    NiPointer<NiTextureEffect> spEnvironment = MakeTextureEffect(NiTextureEffect::ENVIRONMENT_MAP);
    NiPointer<NiTextureEffect> spProjected = MakeTextureEffect(NiTextureEffect::PROJECTED_LIGHT);
    NiPointer<NiTextureEffect> spShadow = MakeTextureEffect(NiTextureEffect::PROJECTED_SHADOW);
    NiPointer<NiEffectState> spState = new NiEffectState();
    spState->AddEffect(spSecond);
    spState->AddEffect(spFirst);
    spState->AddEffect(spFog);
    spState->AddEffect(spEnvironment);
    spState->AddEffect(spProjected);
    spState->AddEffect(spShadow);

    // The copy refers to the same effect objects but must have list entries of its own, which the
    // removals below bring out.
    NiPointer<NiEffectState> spCopy = spState->Copy();
    EXPECT_EQ(Effects(spCopy->GetLightList()), Effects(spState->GetLightList()));
    EXPECT_EQ(spCopy->GetFogMap(), spFog);
    EXPECT_EQ(spCopy->GetEnvironmentMap(), spEnvironment);
    EXPECT_EQ(Effects(spCopy->GetProjLightList()), (std::vector<const NiDynamicEffect*>{spProjected}));
    EXPECT_EQ(Effects(spCopy->GetProjShadowList()), (std::vector<const NiDynamicEffect*>{spShadow}));
    EXPECT_TRUE(spCopy->HasTextureEffects());

    spCopy->RemoveEffect(spFirst);
    // Together with the light above, this takes something from each list and slot of the copy. If
    // the two states shared entries, the original would shrink too.
    for (NiDynamicEffect* pkEffect : std::initializer_list<NiDynamicEffect*>{spFog, spEnvironment, spProjected, spShadow}) {
        spCopy->RemoveEffect(pkEffect);
    }
    EXPECT_EQ(NiEffectState::GetListLength(spState->GetLightList()), 2u);
    EXPECT_EQ(spState->GetFogMap(), spFog);
    EXPECT_EQ(spState->GetEnvironmentMap(), spEnvironment);
    EXPECT_EQ(NiEffectState::GetListLength(spState->GetProjShadowList()), 1u);
    EXPECT_FALSE(spCopy->HasTextureEffects());
}

}  // namespace
