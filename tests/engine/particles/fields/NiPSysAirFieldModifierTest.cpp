#include "engine/particles/fields/NiPSysAirFieldModifier.h"

#include "engine/core/math/NiMath.h"
#include "engine/core/scene/NiNode.h"

#include "tests/engine/particles/ParticleRig.h"
#include "tests/engine/particles/ParticleTestObjects.h"
#include "tests/support/NifFile.h"
#include "tests/support/engine/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using particle_test::AddLiveParticles;
using particle_test::DescribeFrom;
using particle_test::ExpectVec;
using particle_test::kQuarterTurnZ;
using particle_test::ParticleRig;
using NiPSysAirFieldModifierTest = particle_test::ParticleTest;

// Air of magnitude 5 along (1, 0, 0) with air friction 1 from a field at the origin.
NiPSysAirFieldModifier* AddWind(const ParticleRig& kRig) {
    auto* pkAir = kRig.Add(new NiPSysAirFieldModifier("Wind", 0));
    pkAir->SetFieldObj(kRig.spObject);
    pkAir->SetMagnitude(5.0f);
    pkAir->SetDirection(NiVec3(1, 0, 0));
    pkAir->SetAirFriction(1.0f);
    return pkAir;
}

// Places the field object, then steps the first particle from rest over the last 0.1 s up to
// the time, and gives the velocity the air left it.
NiVec3 StepStillParticle(ParticleRig& kRig, NiPSysAirFieldModifier* pkAir, float fTime, const NiVec3& kObjectAt) {
    kRig.Place(NiXform(NiMat33::IDENTITY, kObjectAt, 1.0f));
    kRig.Info(0).m_kVelocity = NiVec3::ZERO;
    kRig.Info(0).m_fLastUpdate = fTime - 0.1f;
    pkAir->Advance(fTime, &kRig.Data());
    return kRig.Velocity(0);
}

TEST_F(NiPSysAirFieldModifierTest, SpeedsUpOnlyParticlesSlowerThanTheAir) {
    struct Case {
        const char* pcWhat;
        bool bInheritRotation;
        float fMaxDistance;
        NiVec3 kPosition;
        NiVec3 kVelocity;
        float fDelta;
        NiVec3 kExpected;
    };
    // The field object is turned a quarter about z (x goes to y).
    const Case kCases[] = {
        {"at rest", false, 0, {3, 0, 0}, {0, 0, 0}, 0.1f, {0.5f, 0, 0}},
        {"as fast as the air", false, 0, {3, 0, 0}, {5, 0, 0}, 0.1f, {5, 0, 0}},
        {"faster than the air", false, 0, {3, 0, 0}, {6, 0, 0}, 0.1f, {6, 0, 0}},
        {"against the air", false, 0, {3, 0, 0}, {-2, 0, 0}, 0.1f, {-1.5f, 0, 0}},
        {"across the air", false, 0, {3, 0, 0}, {0, 3, 0}, 0.1f, {0.5f, 3, 0}},
        {"updated at t", false, 0, {3, 0, 0}, {0, 0, 0}, 0.0f, {0, 0, 0}},
        {"turned with the object", true, 0, {3, 0, 0}, {0, 0, 0}, 0.1f, {0, 0.5f, 0}},
        {"inside the max distance", false, 4, {3, 0, 0}, {0, 0, 0}, 0.1f, {0.5f, 0, 0}},
        {"beyond the max distance", false, 2, {3, 0, 0}, {0, 0, 0}, 0.1f, {0, 0, 0}},
    };
    // Each case twice: as plain air, and with inherit velocity 1 on the field's first step
    // (no field velocity yet, so the same air), which takes the full path.
    for (const Case& kCase : kCases) {
        for (float fInheritVelocity : {0.0f, 1.0f}) {
            ParticleRig kRig;
            kRig.Place(NiXform(kQuarterTurnZ, NiVec3(0, 0, 0), 1.0f));
            NiPSysAirFieldModifier* pkAir = AddWind(kRig);
            pkAir->SetInheritRotation(kCase.bInheritRotation);
            pkAir->SetUseMaxDistance(kCase.fMaxDistance > 0.0f);
            pkAir->SetMaxDistance(kCase.fMaxDistance);
            pkAir->SetInheritVelocity(fInheritVelocity);
            AddLiveParticles(kRig.Data(), {{kCase.kPosition, kCase.kVelocity, 0, 10, 2.0f - kCase.fDelta}});
            pkAir->Advance(2.0f, &kRig.Data());
            SCOPED_TRACE(std::string(kCase.pcWhat) + (fInheritVelocity == 0.0f ? ", plain" : ", full"));
            ExpectVec(kRig.Velocity(0), kCase.kExpected);
        }
    }
}

TEST_F(NiPSysAirFieldModifierTest, AirFrictionScalesThePushOnEveryPath) {
    struct Case {
        const char* pcWhat;
        float fInheritVelocity;
        float fMaxDistance;
        float fAttenuation;
        NiVec3 kPosition;
        float fExpected;
    };
    // Air friction 0.5, dt 0.1, air of 5 along x: 0.25 where the push is whole.
    const Case kCases[] = {
        {"plain", 0, 0, 0, {3, 0, 0}, 0.25f},
        {"full, inheriting on the first step", 1, 0, 0, {3, 0, 0}, 0.25f},
        {"full, faded to half at distance 5 of 10", 0, 10, 1, {0, 5, 0}, 0.125f},
    };
    for (const Case& kCase : kCases) {
        ParticleRig kRig;
        NiPSysAirFieldModifier* pkAir = AddWind(kRig);
        pkAir->SetAirFriction(0.5f);
        pkAir->SetInheritVelocity(kCase.fInheritVelocity);
        pkAir->SetUseMaxDistance(kCase.fMaxDistance > 0.0f);
        pkAir->SetMaxDistance(kCase.fMaxDistance);
        pkAir->SetAttenuation(kCase.fAttenuation);
        AddLiveParticles(kRig.Data(), {{kCase.kPosition, {}, 0, 10, 0.9f}});
        pkAir->Advance(1.0f, &kRig.Data());
        SCOPED_TRACE(kCase.pcWhat);
        ExpectVec(kRig.Velocity(0), NiVec3(kCase.fExpected, 0, 0));
    }
}

TEST_F(NiPSysAirFieldModifierTest, SpreadBlowsOutwardInsideTheCone) {
    // Spread 0.5 is a cone of 45 degrees round (1, 0, 0); the air speed is 5.
    const float fCos30 = std::cos(NiPi / 6.0f);
    struct Case {
        const char* pcWhat;
        NiVec3 kPosition;
        NiVec3 kExpected;
    };
    const Case kCases[] = {
        {"straight ahead", {3, 0, 0}, {0.5f, 0, 0}},
        {"30 degrees off", {2 * fCos30, 1, 0}, {0.5f * fCos30, 0.25f, 0}},
        {"60 degrees off", {1, 2 * fCos30, 0}, {0, 0, 0}},
        {"behind", {-3, 0, 0}, {0, 0, 0}},
        {"at the field", {0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& kCase : kCases) {
        ParticleRig kRig;
        NiPSysAirFieldModifier* pkAir = AddWind(kRig);
        pkAir->SetEnableSpread(true);
        pkAir->SetSpread(0.5f);
        AddLiveParticles(kRig.Data(), {{kCase.kPosition, {}, 0, 10, 0.9f}});
        pkAir->Advance(1.0f, &kRig.Data());
        SCOPED_TRACE(kCase.pcWhat);
        ExpectVec(kRig.Velocity(0), kCase.kExpected);
    }
}

TEST_F(NiPSysAirFieldModifierTest, AddsTheFieldObjectsOwnVelocityFromItsSecondStep) {
    ParticleRig kRig;
    NiPSysAirFieldModifier* pkAir = AddWind(kRig);
    pkAir->SetInheritVelocity(1.0f);
    AddLiveParticles(kRig.Data(), {{{20, 0, 0}, {}, 0, 10, 0.0f}});
    auto Step = [&](float fTime, const NiVec3& kObjectAt) { return StepStillParticle(kRig, pkAir, fTime, kObjectAt); };
    // First step: no field velocity yet, only the air of 5.
    ExpectVec(Step(1.0f, NiVec3(0, 0, 0)), NiVec3(0.5f, 0, 0));
    // Moved by (1, 0, 0) in 0.5 s: (2, 0, 0) more air.
    ExpectVec(Step(1.5f, NiVec3(1, 0, 0)), NiVec3(0.7f, 0, 0));
    // A second step at the same time has no velocity to measure.
    ExpectVec(Step(1.5f, NiVec3(3, 0, 0)), NiVec3(0.5f, 0, 0));

    // A copy starts unseen: its first step adds nothing.
    NiPointer<NiPSysAirFieldModifier> spCopy = static_cast<NiPSysAirFieldModifier*>(pkAir->Duplicate());
    kRig.spSystem->AddModifier(spCopy);
    kRig.Place(NiXform(NiMat33::IDENTITY, NiVec3(10, 0, 0), 1.0f));
    kRig.Info(0).m_kVelocity = NiVec3::ZERO;
    kRig.Info(0).m_fLastUpdate = 2.0f;
    spCopy->Advance(2.1f, &kRig.Data());
    ExpectVec(kRig.Velocity(0), NiVec3(0.5f, 0, 0));

    // Air that the field's own motion cancels blows nothing.
    pkAir->SetMagnitude(0.0f);
    ExpectVec(Step(3.0f, NiVec3(3, 0, 0)), NiVec3(0, 0, 0));
    ExpectVec(Step(4.0f, NiVec3(3, 0, 0)), NiVec3(0, 0, 0));
}

TEST_F(NiPSysAirFieldModifierTest, PlainAirStillTracksTheFieldObjectForALaterInheritingStep) {
    ParticleRig kRig;
    NiPSysAirFieldModifier* pkAir = AddWind(kRig);
    AddLiveParticles(kRig.Data(), {{{20, 0, 0}, {}, 0, 10, 0.0f}});
    auto Step = [&](float fTime, const NiVec3& kObjectAt) { return StepStillParticle(kRig, pkAir, fTime, kObjectAt); };
    // Plain air at 1 with the object at the origin: the field's position and time are noted.
    ExpectVec(Step(1.0f, NiVec3(0, 0, 0)), NiVec3(0.5f, 0, 0));
    // Still air blows nothing and notes nothing, wherever the object went meanwhile.
    pkAir->SetMagnitude(0.0f);
    ExpectVec(Step(1.2f, NiVec3(5, 0, 0)), NiVec3(0, 0, 0));
    // Inheriting from here: (1, 0, 0) since 1.0, 0.5 s ago, is (2, 0, 0) more air.
    pkAir->SetMagnitude(5.0f);
    pkAir->SetInheritVelocity(1.0f);
    ExpectVec(Step(1.5f, NiVec3(1, 0, 0)), NiVec3(0.7f, 0, 0));
}

TEST_F(NiPSysAirFieldModifierTest, AttenuationFadesThePushToNothingAtTheMaxDistance) {
    ParticleRig kRig;
    NiPSysAirFieldModifier* pkAir = AddWind(kRig);
    pkAir->SetUseMaxDistance(true);
    pkAir->SetMaxDistance(10.0f);
    pkAir->SetAttenuation(1.0f);
    AddLiveParticles(kRig.Data(),
                     {{{0, 0, 0}, {}, 0, 10, 0.9f}, {{0, 5, 0}, {}, 0, 10, 0.9f}, {{0, 0, 11}, {}, 0, 10, 0.9f}});
    pkAir->Advance(1.0f, &kRig.Data());
    ExpectVec(kRig.Velocity(0), NiVec3(0.5f, 0, 0));
    ExpectVec(kRig.Velocity(1), NiVec3(0.25f, 0, 0));
    ExpectVec(kRig.Velocity(2), NiVec3(0, 0, 0), 0.0f);
}

TEST_F(NiPSysAirFieldModifierTest, StreamsCopiesComparesAndDescribesEveryParameter) {
    // Made in code: the parameters no file set start at zero and false.
    NiPointer<NiPSysAirFieldModifier> spFresh = new NiPSysAirFieldModifier();
    EXPECT_EQ(spFresh->GetDirection(), NiVec3(-1, 0, 0));
    EXPECT_EQ(spFresh->GetUnitDirection(), NiVec3(-1, 0, 0));
    EXPECT_EQ(spFresh->GetAirFriction(), 0.0f);
    EXPECT_EQ(spFresh->GetInheritVelocity(), 0.0f);
    EXPECT_EQ(spFresh->GetSpread(), 0.0f);
    EXPECT_FALSE(spFresh->GetInheritRotation() || spFresh->GetComponentOnly() || spFresh->GetEnableSpread());
    spFresh->SetDirection(NiVec3(0, 0, 0));
    EXPECT_EQ(spFresh->GetUnitDirection(), NiVec3(1, 0, 0));

    NiPointer<NiNode> spRoot = new NiNode();
    NiPointer<NiParticleSystem> spSystem = particle_test::MakeSystem(2);
    spRoot->AddChild(spSystem);
    NiPointer<NiNode> spObject = new NiNode();
    spObject->SetName("Fan");
    spRoot->AddChild(spObject);
    auto* pkAir = new NiPSysAirFieldModifier("Wind", 1);
    pkAir->SetFieldObj(spObject);
    pkAir->SetMagnitude(5.0f);
    pkAir->SetAttenuation(0.5f);
    pkAir->SetUseMaxDistance(true);
    pkAir->SetMaxDistance(8.0f);
    pkAir->SetDirection(NiVec3(0, 2, 0));
    pkAir->SetAirFriction(0.25f);
    pkAir->SetInheritVelocity(0.75f);
    pkAir->SetInheritRotation(true);
    pkAir->SetComponentOnly(true);
    pkAir->SetEnableSpread(true);
    pkAir->SetSpread(0.5f);
    spSystem->AddModifier(pkAir);

    NiPointer<NiNode> spLoaded = test_support::RoundTrip(spRoot);
    ASSERT_NE(spLoaded, nullptr);
    auto* pkLoadedSystem = NiDynamicCast<NiParticleSystem>(spLoaded->GetAt(0));
    ASSERT_NE(pkLoadedSystem, nullptr);
    auto* pkLoaded = NiDynamicCast<NiPSysAirFieldModifier>(pkLoadedSystem->GetModifierByName("Wind"));
    ASSERT_NE(pkLoaded, nullptr);
    EXPECT_TRUE(pkLoaded->EqualsObject(pkAir));
    EXPECT_EQ(pkLoaded->GetFieldObj(), spLoaded->GetAt(1));
    EXPECT_EQ(pkLoaded->GetUnitDirection(), NiVec3(0, 1, 0));

    // Each parameter alone makes two air fields differ.
    using Change = void (*)(NiPSysAirFieldModifier&);
    const Change kChanges[] = {
        [](NiPSysAirFieldModifier& kAir) { kAir.SetDirection(NiVec3(0, 3, 0)); },
        [](NiPSysAirFieldModifier& kAir) { kAir.SetAirFriction(0.5f); },
        [](NiPSysAirFieldModifier& kAir) { kAir.SetInheritVelocity(0.5f); },
        [](NiPSysAirFieldModifier& kAir) { kAir.SetInheritRotation(false); },
        [](NiPSysAirFieldModifier& kAir) { kAir.SetComponentOnly(false); },
        [](NiPSysAirFieldModifier& kAir) { kAir.SetEnableSpread(false); },
        [](NiPSysAirFieldModifier& kAir) { kAir.SetSpread(0.25f); },
        [](NiPSysAirFieldModifier& kAir) { kAir.SetMagnitude(1.0f); },
    };
    for (Change pfnChange : kChanges) {
        NiPointer<NiPSysAirFieldModifier> spCopy = static_cast<NiPSysAirFieldModifier*>(pkAir->Duplicate());
        EXPECT_TRUE(spCopy->EqualsObject(pkAir));
        EXPECT_EQ(spCopy->GetFieldObj(), spObject);
        pfnChange(*spCopy);
        EXPECT_FALSE(spCopy->EqualsObject(pkAir));
    }

    EXPECT_EQ(DescribeFrom(*pkAir, "NiPSysAirFieldModifier"),
              (std::vector<std::string>{"--- NiPSysAirFieldModifier ---", "Direction = (0,2,0)",
                                        "Unit Direction = (0,1,0)", "AirFriction = 0.25", "Inherit Velocity = 0.75",
                                        "Inherit Rotation = true", "Component Only = true", "Enable Spread = true",
                                        "Spread = 0.5"}));
}

TEST_F(NiPSysAirFieldModifierTest, ReadsItsLayoutAndTakesAZeroDirectionAsX) {
    test_support::NifFile kFile(test_support::nif::V20_0_0_4, {"NiPSysAirFieldModifier"});
    kFile.Begin(0).Name("Wind").U32(2).U32(test_support::nif::NONE).U8(1);
    kFile.Bytes().U32(test_support::nif::NONE).F32(5.0f).F32(0.0f).U8(0).F32(0.0f);
    kFile.Bytes().F32(0).F32(0).F32(0).F32(0.25f).F32(0.5f).U8(1).U8(0).U8(1).F32(0.75f);
    kFile.End({0});
    ASSERT_TRUE(Load(kFile.Bytes())) << m_kStream.GetErrorText();
    auto* pkAir = Top<NiPSysAirFieldModifier>(0);
    ASSERT_NE(pkAir, nullptr);
    EXPECT_EQ(pkAir->GetMagnitude(), 5.0f);
    EXPECT_EQ(pkAir->GetDirection(), NiVec3(0, 0, 0));
    EXPECT_EQ(pkAir->GetUnitDirection(), NiVec3(1, 0, 0));
    EXPECT_EQ(pkAir->GetAirFriction(), 0.25f);
    EXPECT_EQ(pkAir->GetInheritVelocity(), 0.5f);
    EXPECT_TRUE(pkAir->GetInheritRotation());
    EXPECT_FALSE(pkAir->GetComponentOnly());
    EXPECT_TRUE(pkAir->GetEnableSpread());
    EXPECT_EQ(pkAir->GetSpread(), 0.75f);
}

}  // namespace
