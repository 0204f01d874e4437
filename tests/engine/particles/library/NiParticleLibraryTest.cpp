/*
 * Checks that the particle library gives the object stream a creator for each class in the table
 * below, and takes them away again at shut-down. The table drives most tests: its order is the
 * order of registration, and its names are used to look up creators, samples and types.
 * Registration is global state in NiObjectStream, so the start and stop test depends strictly on
 * the order of its calls. The remaining tests cover the round trip of samples through bytes, the
 * defaults of a box emitter and the library's place among the hooked libraries.
 */
#include "engine/particles/library/NiParticleLibrary.h"

#include "engine/core/library/NiStaticData.h"
#include "engine/core/stream/NiObjectStream.h"
#include "engine/particles/emitters/NiPSysBoxEmitter.h"

#include "tests/support/engine/LibraryRegistrations.h"
#include "tests/support/engine/ParticleSamples.h"
#include "tests/support/engine/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// One expected registration. The class name must match the name of the type object character for
// character, since it is compared as a string and also serves as the key for the creator and the
// sample.
struct Registration {
    const char* pcName;
    // A class its type chain passes through, as the class tree has it.
    const char* pcKindOf;
    // Not built yet: the name has no creator. Whoever builds the class clears its mark.
    bool bPending;
};

// The names files use for the particle classes, in the order the library registers them.
const Registration kRegistrations[] = {
    {"NiMeshParticleSystem", "NiParticleSystem", false},
    {"NiMeshPSysData", "NiPSysData", false},
    {"NiParticleSystem", "NiParticles", false},
    {"NiPSysAirFieldAirFrictionCtlr", "NiPSysModifierFloatCtlr", false},
    {"NiPSysAirFieldInheritVelocityCtlr", "NiPSysModifierFloatCtlr", false},
    {"NiPSysAirFieldModifier", "NiPSysFieldModifier", false},
    {"NiPSysAirFieldSpreadCtlr", "NiPSysModifierFloatCtlr", false},
    {"NiPSysAgeDeathModifier", "NiPSysModifier", false},
    {"NiPSysBombModifier", "NiPSysModifier", false},
    {"NiPSysBoundUpdateModifier", "NiPSysModifier", false},
    {"NiPSysBoxEmitter", "NiPSysVolumeEmitter", false},
    {"NiPSysColliderManager", "NiPSysModifier", false},
    {"NiPSysColorModifier", "NiPSysModifier", false},
    {"NiPSysCylinderEmitter", "NiPSysVolumeEmitter", false},
    {"NiPSysData", "NiParticlesData", false},
    {"NiPSysDragFieldModifier", "NiPSysFieldModifier", false},
    {"NiPSysDragModifier", "NiPSysModifier", false},
    {"NiPSysEmitterCtlr", "NiPSysModifierCtlr", false},
    {"NiPSysEmitterCtlrData", "NiObject", false},
    {"NiPSysEmitterDeclinationCtlr", "NiPSysModifierFloatCtlr", false},
    {"NiPSysEmitterDeclinationVarCtlr", "NiPSysModifierFloatCtlr", false},
    {"NiPSysEmitterInitialRadiusCtlr", "NiPSysModifierFloatCtlr", false},
    {"NiPSysEmitterLifeSpanCtlr", "NiPSysModifierFloatCtlr", false},
    {"NiPSysEmitterPlanarAngleCtlr", "NiPSysModifierFloatCtlr", false},
    {"NiPSysEmitterPlanarAngleVarCtlr", "NiPSysModifierFloatCtlr", false},
    {"NiPSysEmitterSpeedCtlr", "NiPSysModifierFloatCtlr", false},
    {"NiPSysFieldAttenuationCtlr", "NiPSysModifierFloatCtlr", false},
    {"NiPSysFieldMagnitudeCtlr", "NiPSysModifierFloatCtlr", false},
    {"NiPSysFieldMaxDistanceCtlr", "NiPSysModifierFloatCtlr", false},
    {"NiPSysGravityModifier", "NiPSysModifier", false},
    {"NiPSysGravityFieldModifier", "NiPSysFieldModifier", false},
    {"NiPSysGravityStrengthCtlr", "NiPSysModifierFloatCtlr", false},
    {"NiPSysGrowFadeModifier", "NiPSysModifier", false},
    {"NiPSysInitialRotAngleCtlr", "NiPSysModifierFloatCtlr", false},
    {"NiPSysInitialRotAngleVarCtlr", "NiPSysModifierFloatCtlr", false},
    {"NiPSysInitialRotSpeedCtlr", "NiPSysModifierFloatCtlr", false},
    {"NiPSysInitialRotSpeedVarCtlr", "NiPSysModifierFloatCtlr", false},
    {"NiPSysMeshEmitter", "NiPSysEmitter", false},
    {"NiPSysMeshUpdateModifier", "NiPSysModifier", false},
    {"NiPSysModifierActiveCtlr", "NiPSysModifierBoolCtlr", false},
    {"NiPSysPlanarCollider", "NiPSysCollider", false},
    {"NiPSysPositionModifier", "NiPSysModifier", false},
    {"NiPSysRadialFieldModifier", "NiPSysFieldModifier", false},
    {"NiPSysResetOnLoopCtlr", "NiTimeController", false},
    {"NiPSysRotationModifier", "NiPSysModifier", false},
    {"NiPSysSpawnModifier", "NiPSysModifier", false},
    {"NiPSysSphereEmitter", "NiPSysVolumeEmitter", false},
    {"NiPSysSphericalCollider", "NiPSysCollider", false},
    {"NiPSysTurbulenceFieldModifier", "NiPSysFieldModifier", false},
    {"NiPSysUpdateCtlr", "NiTimeController", false},
    {"NiPSysVortexFieldModifier", "NiPSysFieldModifier", false},
};

// Walks from the type itself up through its bases until the chain ends in null. The type's own
// name counts as passed, and a null type gives false. Names are compared by content, not by
// pointer.
bool ChainPasses(const NiTypeObject* pkType, const char* pcName) {
    for (; pkType; pkType = pkType->GetBase()) {
        if (std::strcmp(pkType->GetName(), pcName) == 0) return true;
    }
    return false;
}

class NiParticleLibraryTest : public test_support::EngineStreamTest {};

// The helper goes through the table and hands each created object to the lambda. Checking a class
// in the middle of the chain as well as NiObject at its root catches a type that hangs from the
// wrong parent.
TEST_F(NiParticleLibraryTest, RegistersEveryBuiltClassInTableOrderWithTypesAlongTheClassTree) {
    test_support::ExpectRegistrationsInOrder<NiParticleLibrary>(
        kRegistrations, [](const NiPointer<NiObject>& spObject, const Registration& kExpected) {
            EXPECT_STREQ(spObject->GetTypeObject()->GetName(), kExpected.pcName);
            EXPECT_TRUE(ChainPasses(spObject->GetTypeObject(), kExpected.pcKindOf));
            EXPECT_TRUE(ChainPasses(spObject->GetTypeObject(), "NiObject"));
        });
}

// Takes a sample object of each class through bytes and back and compares the result with the
// source. Three facts together give the result its weight: the sample has the right type, the
// loaded object equals it, and a default object does not.
TEST_F(NiParticleLibraryTest, EveryBuiltClassWritesAndReadsBackEqual) {
    const auto kSamples = particle_samples::All();
    for (const Registration& kRegistration : kRegistrations) {
        SCOPED_TRACE(kRegistration.pcName);
        // Samples are found by name, so their order need not follow that of the table.
        const auto kSample = std::find_if(kSamples.begin(), kSamples.end(), [&](const particle_samples::Sample& kOne) {
            return std::strcmp(kOne.pcClass, kRegistration.pcName) == 0;
        });
        // Every built class has its sample.
        EXPECT_EQ(kSample == kSamples.end(), kRegistration.bPending);
        // A class without a sample has nothing to write, and going on would dereference the end
        // iterator.
        if (kSample == kSamples.end()) continue;
        NiPointer<NiObject> spObject = kSample->pfnMake();
        // Catches a sample listed under the wrong class name before its bytes are judged.
        ASSERT_STREQ(spObject->GetTypeObject()->GetName(), kRegistration.pcName);
        ASSERT_TRUE(Load(test_support::SaveToBytes(spObject))) << m_kStream.GetErrorText();
        NiObject* pkLoaded = m_kStream.GetTopLevelObjectAt(0);
        ASSERT_NE(pkLoaded, nullptr);
        EXPECT_STREQ(pkLoaded->GetTypeObject()->GetName(), kRegistration.pcName);
        // Equality is asked of the loaded object, whose type was checked just above.
        EXPECT_TRUE(pkLoaded->EqualsObject(spObject));
        // The sample is not what a default object is.
        NiPointer<NiObject> spDefault = NiObjectStream::FindCreator(kRegistration.pcName)();
        // If the sample held only default values, a load that read nothing would still compare
        // equal.
        EXPECT_FALSE(spDefault->EqualsObject(spObject));
    }
}

// Each part leaves the state the next one needs: started with one creator missing, then stopped,
// then stopped with one creator put back by hand, then started again.
TEST_F(NiParticleLibraryTest, StartsAndStopsOnlyOnce) {
    // A second start-up registers nothing again.
    NiObjectStream::UnregisterCreator("NiPSysBoxEmitter");
    // The creator removed above acts as a marker: were the library to register its classes a
    // second time, it would be back.
    NiParticleLibraryStartup();
    EXPECT_EQ(NiObjectStream::FindCreator("NiPSysBoxEmitter"), nullptr);

    NiParticleLibraryShutdown();
    EXPECT_FALSE(NiParticleLibrary::IsStarted());
    for (const Registration& kRegistration : kRegistrations) {
        // The box emitter is already missing at this point, so shut-down must also cope with a
        // name that is no longer registered.
        EXPECT_EQ(NiObjectStream::FindCreator(kRegistration.pcName), nullptr) << kRegistration.pcName;
    }

    // A shut-down without start-up takes nothing away.
    NiObjectStream::RegisterCreator("NiPSysBoxEmitter", &NiPSysBoxEmitter::CreateObject);
    // The library is already stopped, so this call must leave the creator registered by hand
    // alone.
    NiParticleLibraryShutdown();
    EXPECT_NE(NiObjectStream::FindCreator("NiPSysBoxEmitter"), nullptr);

    // Started again, every built class is back.
    NiParticleLibraryStartup();
    EXPECT_TRUE(NiParticleLibrary::IsStarted());
    for (const Registration& kRegistration : kRegistrations) {
        // Start-up meets the hand-made registration of the box emitter here and still has to bring
        // back all the others.
        EXPECT_EQ(NiObjectStream::FindCreator(kRegistration.pcName) != nullptr, !kRegistration.bPending)
            << kRegistration.pcName;
    }
}

TEST_F(NiParticleLibraryTest, AfterShutDownAParticleFileFailsForWantOfACreateFunction) {
    NiPointer<NiObject> spBox = particle_samples::Make("NiPSysBoxEmitter");
    // The bytes are made while the library is running, so the failure below comes from the load
    // alone.
    const std::string kFile = test_support::SaveToBytes(spBox);

    NiParticleLibraryShutdown();
    EXPECT_FALSE(Load(kFile));
    // The code tells a missing creator from a damaged file, and the text names the class that
    // could not be made.
    EXPECT_EQ(m_kStream.GetErrorCode(), NI_STREAM_NO_CREATE_FUNCTION);
    EXPECT_STREQ(m_kStream.GetErrorText(), "NiPSysBoxEmitter: cannot find create function.");
}

// Creates the object as the stream does, through the registered creator, and reads it before any
// data arrives. A value left uninitialised would otherwise stay hidden, because a load overwrites
// it.
TEST_F(NiParticleLibraryTest, ABoxEmitterIsCreatedWithEveryDefaultBeforeTheStreamFillsIt) {
    NiPointer<NiObject> spObject = NiObjectStream::FindCreator("NiPSysBoxEmitter")();
    auto* pkBox = NiDynamicCast<NiPSysBoxEmitter>(spObject);
    ASSERT_NE(pkBox, nullptr);
    // An unnamed object has a null name, not an empty string, so callers must test the pointer
    // before using it.
    EXPECT_EQ(pkBox->GetName(), nullptr);
    EXPECT_EQ(pkBox->GetOrder(), 0u);
    EXPECT_TRUE(pkBox->GetActive());
    EXPECT_EQ(pkBox->GetSystem(), nullptr);
    EXPECT_EQ(pkBox->GetSpeed(), 0.0f);
    EXPECT_EQ(pkBox->GetSpeedVar(), 0.0f);
    EXPECT_EQ(pkBox->GetDeclination(), 0.0f);
    EXPECT_EQ(pkBox->GetDeclinationVar(), 0.0f);
    EXPECT_EQ(pkBox->GetPlanarAngle(), 0.0f);
    EXPECT_EQ(pkBox->GetPlanarAngleVar(), 0.0f);
    // Opaque white and the radius of 1 below are the defaults that are not zero; the other numbers
    // of the emitter start at 0.
    EXPECT_EQ(pkBox->GetInitialColor(), NiRgba(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_EQ(pkBox->GetInitialRadius(), 1.0f);
    EXPECT_EQ(pkBox->GetRadiusVar(), 0.0f);
    EXPECT_EQ(pkBox->GetLifeSpan(), 0.0f);
    EXPECT_EQ(pkBox->GetLifeSpanVar(), 0.0f);
    EXPECT_EQ(pkBox->GetEmitterObject(), nullptr);
    EXPECT_EQ(pkBox->GetWidth(), 0.0f);
    EXPECT_EQ(pkBox->GetHeight(), 0.0f);
    EXPECT_EQ(pkBox->GetDepth(), 0.0f);
}

// Index 1 is the second place, so the count is asserted first to keep the two lookups below within
// the list.
TEST_F(NiParticleLibraryTest, IsTheSecondOfTheFurtherLibraries) {
    ASSERT_GE(NiStaticData::GetLibraryCount(), 2u);
    EXPECT_EQ(NiStaticData::GetLibraryRank(1), NiStaticData::RANK_PARTICLES);
    EXPECT_EQ(NiStaticData::GetLibraryStartup(1), &NiParticleLibraryStartup);
    // Hooking again changes nothing.
    const std::uint32_t uiLibraries = NiStaticData::GetLibraryCount();
    NiParticleLibrary::Hook();
    // Hook may be called again for a library already in the list, and the list must not grow by a
    // second entry.
    EXPECT_EQ(NiStaticData::GetLibraryCount(), uiLibraries);
}

}  // namespace
