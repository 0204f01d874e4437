/*
 * Checks what starting and stopping the animation library does to the object stream. The tests
 * share global state: the stream's table of creators by class name and its post-load callbacks.
 * Start-up adds the library's entries to both, and shut-down takes them out again. One test walks
 * the table of expected names and sends the created objects through a save and a load. Others look
 * creators up directly or call start-up and shut-down by hand to see which entries come and go,
 * and the last reads the library's place in the static-data list.
 */
#include "engine/animation/library/NiAnimationLibrary.h"
#include "engine/animation/sequences/NiStringPalette.h"

#include "engine/core/library/NiStaticData.h"
#include "engine/core/stream/NiObjectStream.h"

#include "tests/support/engine/LibraryRegistrations.h"
#include "tests/support/engine/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// One expected entry. Its position in the array matters as much as its name, because the first
// test also compares the order of registration.
struct Registration {
    const char* pcName;
    // Not built yet: the name has no creator. Whoever builds the class clears its
    // mark.
    bool bPending;
};

// The names files use for the animation classes, in the order the library registers them.
const Registration kRegistrations[] = {
    {"NiAlphaController", false},
    {"NiBlendAccumTransformInterpolator", false},
    {"NiBlendBoolInterpolator", false},
    {"NiBlendColorInterpolator", false},
    {"NiBlendFloatInterpolator", false},
    {"NiBlendPoint3Interpolator", false},
    {"NiBlendQuaternionInterpolator", false},
    {"NiBlendTransformInterpolator", false},
    {"NiBoneLODController", false},
    {"NiBoolData", false},
    {"NiBoolInterpolator", false},
    {"NiBoolTimelineInterpolator", false},
    {"NiBSplineBasisData", false},
    {"NiBSplineData", false},
    {"NiBSplineColorInterpolator", false},
    {"NiBSplineCompColorInterpolator", false},
    {"NiBSplineCompFloatInterpolator", false},
    {"NiBSplineCompPoint3Interpolator", false},
    {"NiBSplineCompTransformInterpolator", false},
    {"NiBSplineFloatInterpolator", false},
    {"NiBSplinePoint3Interpolator", false},
    {"NiBSplineTransformInterpolator", false},
    {"NiColorData", false},
    {"NiColorExtraDataController", false},
    {"NiColorInterpolator", false},
    {"NiControllerManager", false},
    {"NiControllerSequence", false},
    {"NiFlipController", false},
    {"NiFloatData", false},
    {"NiFloatExtraDataController", false},
    {"NiFloatInterpolator", false},
    {"NiFloatsExtraDataController", false},
    {"NiFloatsExtraDataPoint3Controller", false},
    {"NiGeomMorpherController", false},
    {"NiKeyframeController", false},
    {"NiKeyframeData", false},
    {"NiKeyframeManager", false},
    {"NiLightColorController", false},
    {"NiLightDimmerController", false},
    {"NiLookAtController", false},
    {"NiLookAtInterpolator", false},
    {"NiMaterialColorController", false},
    {"NiMorphData", false},
    {"NiMultiTargetTransformController", false},
    {"NiPathController", false},
    {"NiPathInterpolator", false},
    {"NiPoint3Interpolator", false},
    {"NiPosData", false},
    {"NiQuaternionInterpolator", false},
    {"NiRollController", false},
    {"NiRotData", false},
    {"NiSequence", false},
    {"NiSequenceStreamHelper", false},
    {"NiStringPalette", false},
    {"NiTextKeyExtraData", false},
    {"NiTextureTransformController", false},
    {"NiTransformController", false},
    {"NiTransformData", false},
    {"NiTransformInterpolator", false},
    {"NiUVController", false},
    {"NiUVData", false},
    {"NiVisController", false},
    {"NiVisData", false},
};

// Older names and the classes they now load as.
const std::pair<const char*, const char*> kAliases[] = {
    {"NiKeyframeController", "NiTransformController"},
    {"NiKeyframeData", "NiTransformData"},
    {"NiVisData", "NiBoolData"},
};

// Adds nothing to the stream fixture, which supplies Load and m_kStream. The tests count on the
// library already running when their bodies begin.
class NiAnimationLibraryTest : public test_support::EngineStreamTest {};

TEST_F(NiAnimationLibraryTest, RegistersEveryBuiltClassUnderItsNameInTheFilesOrder) {
    test_support::ExpectRegistrationsInOrder<NiAnimationLibrary>(
        kRegistrations, [](const NiPointer<NiObject>& spObject, const Registration& kExpected) {
            // An object made under an older name reports its current class, so the name check
            // below would fail for it: the entry NiVisData yields an object named NiBoolData.
            bool bAlias = false;
            for (const auto& kAlias : kAliases) bAlias = bAlias || std::strcmp(kAlias.first, kExpected.pcName) == 0;
            // The keyframe manager writes only its time-controller part, which its reader does
            // not take back.
            const bool bWriteOnly = std::strcmp(kExpected.pcName, "NiKeyframeManager") == 0;
            // Skipping the aliases loses no round trip, since the three classes they load as have
            // entries of their own in the table.
            if (!bAlias && !bWriteOnly) {
                EXPECT_STREQ(spObject->GetTypeObject()->GetName(), kExpected.pcName);
                // What it writes loads back as an equal object of its class.
                NiPointer<NiObject> spLoaded = test_support::RoundTrip(spObject);
                // The fatal form returns from this lambda, so a failed load never reaches the
                // comparison below with a null object.
                ASSERT_NE(spLoaded, nullptr);
                EXPECT_TRUE(spObject->EqualsObject(spLoaded));
            }
        });
}

// Looks up both names of each alias pair and compares what their creators make, not the creator
// functions themselves, so an alias may have a creator of its own.
TEST_F(NiAnimationLibraryTest, OlderNamesCreateTheirCurrentClasses) {
    for (const auto& [pcAlias, pcCurrent] : kAliases) {
        SCOPED_TRACE(pcAlias);
        const NiObjectStream::CreateFunction pfnAlias = NiObjectStream::FindCreator(pcAlias);
        const NiObjectStream::CreateFunction pfnCurrent = NiObjectStream::FindCreator(pcCurrent);
        // Registered together once the current class is built.
        EXPECT_EQ(pfnAlias == nullptr, pfnCurrent == nullptr);
        // Two missing creators pass the check above, but then there is nothing to call. With only
        // one missing, the check has already failed.
        if (!pfnAlias || !pfnCurrent) continue;
        NiPointer<NiObject> spAliased = pfnAlias();
        NiPointer<NiObject> spCurrent = pfnCurrent();
        EXPECT_STREQ(spAliased->GetTypeObject()->GetName(), pcCurrent);
        // Comparing the type objects by address proves it is one class, which two equal names
        // alone would not.
        EXPECT_EQ(spAliased->GetTypeObject(), spCurrent->GetTypeObject());
    }
}

// The creator of NiStringPalette serves as a probe: it is removed or added by hand, and whether it
// comes back or stays shows if a repeated call did any work.
TEST_F(NiAnimationLibraryTest, StartsAndStopsOnlyOnce) {
    ASSERT_TRUE(NiObjectStream::HasPostLoadCallback(&NiAnimationLibrary::ConvertOldAnimationData));

    // A second start-up registers nothing again.
    NiObjectStream::UnregisterCreator("NiStringPalette");
    NiAnimationLibraryStartup();
    EXPECT_EQ(NiObjectStream::FindCreator("NiStringPalette"), nullptr);

    // This is the first shut-down that finds the library running, so it must take out the callback
    // as well as clear the started state.
    NiAnimationLibraryShutdown();
    EXPECT_FALSE(NiAnimationLibrary::IsStarted());
    EXPECT_FALSE(NiObjectStream::HasPostLoadCallback(&NiAnimationLibrary::ConvertOldAnimationData));

    // A shut-down without start-up takes nothing away.
    NiObjectStream::RegisterCreator("NiStringPalette", &NiStringPalette::CreateObject);
    NiAnimationLibraryShutdown();
    EXPECT_NE(NiObjectStream::FindCreator("NiStringPalette"), nullptr);
    // The probe added by hand has to go first, so that finding the creator after the next start-up
    // proves that the start-up registered it.
    NiObjectStream::UnregisterCreator("NiStringPalette");

    NiAnimationLibraryStartup();
    EXPECT_NE(NiObjectStream::FindCreator("NiStringPalette"), nullptr);
    EXPECT_TRUE(NiObjectStream::HasPostLoadCallback(&NiAnimationLibrary::ConvertOldAnimationData));
}

// The palette is saved while the library still runs, so the bytes are good and the later failure
// can come only from the missing creator.
TEST_F(NiAnimationLibraryTest, AfterShutDownNoAnimationClassLoads) {
    NiPointer<NiStringPalette> spPalette = new NiStringPalette(4);
    spPalette->AddString("a");
    const std::string kFile = test_support::SaveToBytes(spPalette);

    NiAnimationLibraryShutdown();
    for (const Registration& kRegistration : kRegistrations) {
        EXPECT_EQ(NiObjectStream::FindCreator(kRegistration.pcName), nullptr) << kRegistration.pcName;
    }
    // The stream stops at the first class it cannot create and puts that class name into its error
    // text.
    EXPECT_FALSE(Load(kFile));
    EXPECT_EQ(m_kStream.GetErrorCode(), NI_STREAM_NO_CREATE_FUNCTION);
    EXPECT_STREQ(m_kStream.GetErrorText(), "NiStringPalette: cannot find create function.");
}

TEST_F(NiAnimationLibraryTest, IsTheFirstOfTheFurtherLibraries) {
    // Fatal, because the two reads below use index 0 and need at least one library in the list.
    ASSERT_GE(NiStaticData::GetLibraryCount(), 1u);
    EXPECT_EQ(NiStaticData::GetLibraryRank(0), NiStaticData::RANK_ANIMATION);
    EXPECT_EQ(NiStaticData::GetLibraryStartup(0), &NiAnimationLibraryStartup);
}

}  // namespace
