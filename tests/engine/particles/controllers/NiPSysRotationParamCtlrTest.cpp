/*
 * Checks that each rotation controller drives one value of a rotation modifier and leaves the
 * other three as they were. A table pairs each controller class with the getter of its value.
 * Every case aims one controller at an emitter, which it must refuse, and one at the rotation
 * modifier. That one is advanced, all four values are read, and the system is saved and loaded so
 * that the loaded controller can be compared with the first.
 */
#include "engine/particles/controllers/NiPSysRotationParamCtlr.h"

#include "engine/animation/interpolators/NiFloatInterpolator.h"
#include "engine/particles/emitters/NiPSysBoxEmitter.h"
#include "engine/particles/modifiers/NiPSysRotationModifier.h"

#include "tests/engine/particles/ParticleTestObjects.h"
#include "tests/support/engine/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using particle_test::Describe;
using particle_test::MakeSystem;
using NiPSysRotationParamCtlrTest = particle_test::ParticleTest;

TEST_F(NiPSysRotationParamCtlrTest, EachControllerDrivesItsOwnValueOfARotationModifierOnly) {
    struct Case {
        std::function<NiPSysRotationParamCtlr*(const char*)> fnMake;
        // Holds a pointer to a member getter, which std::function calls on the modifier passed in.
        std::function<float(const NiPSysRotationModifier&)> fnRead;
    };
    const Case akCases[] = {
        {[](const char* pcName) { return new NiPSysInitialRotSpeedCtlr(pcName); },
         &NiPSysRotationModifier::GetInitialRotSpeed},
        {[](const char* pcName) { return new NiPSysInitialRotSpeedVarCtlr(pcName); },
         &NiPSysRotationModifier::GetInitialRotSpeedVar},
        {[](const char* pcName) { return new NiPSysInitialRotAngleCtlr(pcName); },
         &NiPSysRotationModifier::GetInitialRotAngle},
        {[](const char* pcName) { return new NiPSysInitialRotAngleVarCtlr(pcName); },
         &NiPSysRotationModifier::GetInitialRotAngleVar},
    };
    for (const Case& kCase : akCases) {
        NiPointer<NiParticleSystem> spSystem = MakeSystem(2);
        NiPointer<NiPSysRotationModifier> spSpin = new NiPSysRotationModifier("Spin", 0);
        spSystem->AddModifier(spSpin);
        spSystem->AddModifier(new NiPSysBoxEmitter("Jet", 1));
        NiPointer<NiPSysRotationParamCtlr> spController = kCase.fnMake("Spin");
        SCOPED_TRACE(spController->GetTypeObject()->GetName());
        NiPointer<NiPSysRotationParamCtlr> spOnEmitter = kCase.fnMake("Jet");
        spOnEmitter->AttachTo(spSystem);
        EXPECT_FALSE(spOnEmitter->HasValidTarget());
        // Detached so that the saved system has a single controller, the one compared below.
        spOnEmitter->AttachTo(nullptr);

        spController->SetInterpolator(new NiFloatInterpolator(-2.5f));
        spController->SetKeyRange(0.0f, 10.0f);
        spController->AttachTo(spSystem);
        EXPECT_TRUE(spController->HasValidTarget());
        spController->AdvanceTo(1.0f);
        // Written as it is, with no clamping; no other value changes.
        EXPECT_EQ(kCase.fnRead(*spSpin), -2.5f);
        std::uint32_t uiChanged = 0;
        // Runs all four getters, the case's own included, so a count of 1 means that the other
        // three do not read -2.5.
        for (const Case& kOther : akCases) uiChanged += kOther.fnRead(*spSpin) == -2.5f ? 1 : 0;
        EXPECT_EQ(uiChanged, 1u);
        // Starts at another value, so -2.5 can only have come from the call below.
        float fValue = 0.0f;
        spController->GetTargetValue(fValue);
        EXPECT_EQ(fValue, -2.5f);
        EXPECT_EQ(Describe(*spController).back(), "--- " + std::string(spController->GetTypeObject()->GetName()) + " ---");

        NiPointer<NiParticleSystem> spCopy = test_support::RoundTrip(spSystem);
        ASSERT_NE(spCopy, nullptr);
        auto* pkLoaded = NiDynamicCast<NiPSysRotationParamCtlr>(spCopy->GetControllers());
        ASSERT_NE(pkLoaded, nullptr);
        // The cast accepts any of the four classes, so the exact type is compared as well.
        EXPECT_EQ(pkLoaded->GetTypeObject(), spController->GetTypeObject());
        EXPECT_TRUE(pkLoaded->EqualsObject(spController));
    }
}

}  // namespace
