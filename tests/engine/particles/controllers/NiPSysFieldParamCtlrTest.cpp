/*
 * Checks the controllers that animate one float parameter of a particle modifier, over a table of
 * cases. Each case builds a fresh system with one modifier the controller can drive and one of a
 * refused kind, and aims a controller at each by name. The refused one must report no valid
 * target. The other advances to a time inside its key range and pushes a constant from its
 * interpolator into the modifier, where a getter reads it back. The system is then saved and
 * loaded, and the loaded controller must have the same type and equal the first.
 */
#include "engine/particles/controllers/NiPSysAirFieldParamCtlr.h"
#include "engine/particles/controllers/NiPSysFieldParamCtlr.h"
#include "engine/particles/controllers/NiPSysGravityStrengthCtlr.h"

#include "engine/animation/interpolators/NiFloatInterpolator.h"
#include "engine/particles/fields/NiPSysAirFieldModifier.h"
#include "engine/particles/fields/NiPSysGravityFieldModifier.h"
#include "engine/particles/fields/NiPSysRadialFieldModifier.h"
#include "engine/particles/fields/NiPSysVortexFieldModifier.h"
#include "engine/particles/modifiers/NiPSysGravityModifier.h"

#include "tests/engine/particles/ParticleTestObjects.h"
#include "tests/support/engine/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using particle_test::Describe;
using particle_test::MakeSystem;
using NiPSysFieldParamCtlrTest = particle_test::ParticleTest;

TEST_F(NiPSysFieldParamCtlrTest, EachControllerDrivesItsParameterOfItsModifierKindOnly) {
    struct Case {
        // Makes a controller for the modifier name it is given, so that a case can aim one at the
        // right modifier and another at the wrong one.
        std::function<NiPSysModifierFloatCtlr*(const char*)> fnMake;
        // A modifier the controller drives, and one of a kind it refuses.
        std::function<NiPSysModifier*()> fnTarget;
        std::function<NiPSysModifier*()> fnWrongKind;
        std::function<float(const NiPSysModifier&)> fnRead;
        // The value set and the value read back differ where the modifier converts or limits it: a
        // maximum distance of 3.0 reads back squared as 9.0, a spread of 1.5 as 1.0 and one of
        // -0.2 as 0.0.
        float fSet;
        float fStored;
    };
    // The cast is unchecked, so only cases whose driven modifier is a field modifier may use it.
    // The table's readers capture it by reference, so it has to outlive the table.
    auto Field = [](const NiPSysModifier& kModifier) -> const NiPSysFieldModifier& {
        return static_cast<const NiPSysFieldModifier&>(kModifier);
    };
    auto Air = [](const NiPSysModifier& kModifier) -> const NiPSysAirFieldModifier& {
        return static_cast<const NiPSysAirFieldModifier&>(kModifier);
    };
    auto Vortex = []() -> NiPSysModifier* { return new NiPSysVortexFieldModifier("Driven", 0); };
    auto AirField = []() -> NiPSysModifier* { return new NiPSysAirFieldModifier("Driven", 0); };
    auto Gravity = []() -> NiPSysModifier* { return new NiPSysGravityModifier("Driven", 0); };
    auto GravityField = []() -> NiPSysModifier* { return new NiPSysGravityFieldModifier("Driven", 0); };
    const Case kCases[] = {
        {[](const char* pcName) { return new NiPSysFieldMagnitudeCtlr(pcName); }, Vortex, Gravity,
         [&](const NiPSysModifier& kModifier) { return Field(kModifier).GetMagnitude(); }, -2.5f, -2.5f},
        // The field controllers drive air fields too.
        {[](const char* pcName) { return new NiPSysFieldAttenuationCtlr(pcName); }, AirField, Gravity,
         [&](const NiPSysModifier& kModifier) { return Field(kModifier).GetAttenuation(); }, 3.0f, 3.0f},
        {[](const char* pcName) { return new NiPSysFieldMaxDistanceCtlr(pcName); },
         []() -> NiPSysModifier* { return new NiPSysRadialFieldModifier("Driven", 0); }, Gravity,
         [&](const NiPSysModifier& kModifier) { return Field(kModifier).GetMaxDistanceSqr(); }, 3.0f, 9.0f},
        {[](const char* pcName) { return new NiPSysGravityStrengthCtlr(pcName); }, Gravity, GravityField,
         [](const NiPSysModifier& kModifier) {
             return static_cast<const NiPSysGravityModifier&>(kModifier).GetStrength();
         },
         -2.5f, -2.5f},
        {[](const char* pcName) { return new NiPSysAirFieldAirFrictionCtlr(pcName); }, AirField, Vortex,
         [&](const NiPSysModifier& kModifier) { return Air(kModifier).GetAirFriction(); }, 1.5f, 1.0f},
        {[](const char* pcName) { return new NiPSysAirFieldInheritVelocityCtlr(pcName); }, AirField, Vortex,
         [&](const NiPSysModifier& kModifier) { return Air(kModifier).GetInheritVelocity(); }, 0.4f, 0.4f},
        {[](const char* pcName) { return new NiPSysAirFieldSpreadCtlr(pcName); }, AirField, Vortex,
         [&](const NiPSysModifier& kModifier) { return Air(kModifier).GetSpread(); }, 1.5f, 1.0f},
        {[](const char* pcName) { return new NiPSysAirFieldSpreadCtlr(pcName); }, AirField, Vortex,
         [&](const NiPSysModifier& kModifier) { return Air(kModifier).GetSpread(); }, -0.2f, 0.0f},
    };
    for (const Case& kCase : kCases) {
        NiPointer<NiParticleSystem> spSystem = MakeSystem(2);
        NiPointer<NiPSysModifier> spDriven = kCase.fnTarget();
        spSystem->AddModifier(spDriven);
        NiPointer<NiPSysModifier> spWrong = kCase.fnWrongKind();
        // The factories name every modifier "Driven". Without a new name here, the lookup of
        // "Wrong" would find nothing, and the refusal would be for the name and not for the kind.
        spWrong->SetName("Wrong");
        spSystem->AddModifier(spWrong);
        NiPointer<NiPSysModifierFloatCtlr> spController = kCase.fnMake("Driven");
        SCOPED_TRACE(std::string(spController->GetTypeObject()->GetName()) + " set to " + std::to_string(kCase.fSet));
        NiPointer<NiPSysModifierFloatCtlr> spOnWrong = kCase.fnMake("Wrong");
        spOnWrong->AttachTo(spSystem);
        EXPECT_FALSE(spOnWrong->HasValidTarget());
        // Detached so that the system carries only the driving controller; the load check below
        // takes the first controller in the list.
        spOnWrong->AttachTo(nullptr);

        spController->SetInterpolator(new NiFloatInterpolator(kCase.fSet));
        spController->SetKeyRange(0.0f, 10.0f);
        spController->AttachTo(spSystem);
        EXPECT_TRUE(spController->HasValidTarget());
        spController->AdvanceTo(1.0f);
        EXPECT_FLOAT_EQ(kCase.fnRead(*spDriven), kCase.fStored);
        // The class's own header being the last line shows that no described fields follow it.
        EXPECT_EQ(Describe(*spController).back(), "--- " + std::string(spController->GetTypeObject()->GetName()) + " ---");

        NiPointer<NiParticleSystem> spCopy = test_support::RoundTrip(spSystem);
        ASSERT_NE(spCopy, nullptr);
        auto* pkLoaded = NiDynamicCast<NiPSysModifierFloatCtlr>(spCopy->GetControllers());
        ASSERT_NE(pkLoaded, nullptr);
        // The cast above only proves the common base class, so the exact type is compared too.
        EXPECT_EQ(pkLoaded->GetTypeObject(), spController->GetTypeObject());
        EXPECT_TRUE(pkLoaded->EqualsObject(spController));
    }
}

}  // namespace
