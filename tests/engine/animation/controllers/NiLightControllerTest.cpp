/*
 * Checks the controllers that animate a light's colours and its dimmer, from the value an
 * interpolator computes to what ends up in the light. Drive pairs a controller with an
 * interpolator and a target, and AdvanceTo then writes to the light. Revision counts taken before
 * and after show how many writes took place. For the colour controller, bit 0 of the flags picks
 * ambient or diffuse, and the stream tests follow that bit through the places where different file
 * versions keep it.
 */
#include "engine/animation/controllers/NiLightColorController.h"
#include "engine/animation/controllers/NiLightDimmerController.h"
#include "engine/animation/interpolators/NiFloatInterpolator.h"
#include "engine/animation/interpolators/NiPoint3Interpolator.h"
#include "engine/core/effects/NiPointLight.h"
#include "engine/core/object/NiCloneContext.h"
#include "engine/core/properties/NiMaterialProperty.h"

#include "tests/engine/animation/controllers/DriveController.h"
#include "tests/support/NifFile.h"
#include "tests/support/engine/NifControllerHead.h"
#include "tests/support/engine/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using controller_test::Drive;
using test_support::NifControllerHead;
using test_support::NifBytes;
using test_support::NifFile;
namespace nif = test_support::nif;

// The colour a light gets in the slots that the controller's flag does not select.
const NiRgb kBlack(0.0f, 0.0f, 0.0f);

// The three greys and the dimmer all differ and none is black, so a test can tell which value was
// read and which was overwritten.
NiPointer<NiPointLight> MakeLight() {
    NiPointer<NiPointLight> spLight = new NiPointLight();
    spLight->SetAmbientColor(NiRgb(0.3f, 0.3f, 0.3f));
    spLight->SetDiffuseColor(NiRgb(0.6f, 0.6f, 0.6f));
    spLight->SetSpecularColor(NiRgb(0.9f, 0.9f, 0.9f));
    spLight->SetDimmer(0.5f);
    return spLight;
}

TEST(NiLightColorControllerTest, WritesAllThreeColoursWithOneRevisionEach) {
    struct Case {
        const char* pcName;
        std::uint16_t usFlags;
        NiVec3 kComputed;
        NiRgb kAmbient;
        NiRgb kDiffuse;
        NiRgb kSpecular;
    };
    // Only bit 0 matters: 0x3F drives ambient, while 0x3E drives diffuse and specular together.
    // Components are clamped to [0, 1], so (-1, 0.5, 2) is written as (0, 0.5, 1).
    const Case akCases[] = {
        {"diffuse", 0, NiVec3(0.2f, 0.4f, 1.3f), kBlack, NiRgb(0.2f, 0.4f, 1.0f), NiRgb(0.2f, 0.4f, 1.0f)},
        {"ambient", 1, NiVec3(0.5f, 0.5f, 0.5f), NiRgb(0.5f, 0.5f, 0.5f), kBlack, kBlack},
        {"ambient, higher flags", 0x3F, NiVec3(-1.0f, 0.5f, 2.0f), NiRgb(0.0f, 0.5f, 1.0f), kBlack, kBlack},
        {"diffuse, higher flags", 0x3E, NiVec3(0.1f, 0.2f, 0.3f), kBlack, NiRgb(0.1f, 0.2f, 0.3f),
         NiRgb(0.1f, 0.2f, 0.3f)},
    };
    for (const Case& kCase : akCases) {
        SCOPED_TRACE(kCase.pcName);
        NiPointer<NiPointLight> spLight = MakeLight();
        // Taken before the controller is attached, so the count of 3 below also shows that
        // attaching and setting flags do not touch the light's revision.
        const std::uint32_t uiRevision = spLight->GetRevisionID();
        NiPointer<NiLightColorController> spController =
            Drive(new NiLightColorController(), new NiPoint3Interpolator(kCase.kComputed), spLight);
        spController->SetColorFlags(kCase.usFlags);
        spController->AdvanceTo(0.5f);
        EXPECT_EQ(spLight->GetAmbientColor(), kCase.kAmbient);
        EXPECT_EQ(spLight->GetDiffuseColor(), kCase.kDiffuse);
        EXPECT_EQ(spLight->GetSpecularColor(), kCase.kSpecular);
        EXPECT_EQ(spLight->GetRevisionID(), uiRevision + 3);
        EXPECT_EQ(spLight->GetDimmer(), 0.5f);
        spController->AttachTo(nullptr);
    }
}

TEST(NiLightColorControllerTest, KeyAndTargetValueFollowBit0) {
    NiPointer<NiPointLight> spLight = MakeLight();
    // No interpolator is given: reading the target's present value does not need one.
    NiPointer<NiLightColorController> spController = Drive(new NiLightColorController(), nullptr, spLight);
    NiVec3 kValue;
    spController->GetTargetValue(kValue);
    EXPECT_EQ(kValue, NiVec3(0.6f, 0.6f, 0.6f));
    EXPECT_STREQ(spController->GetTargetKey(), "Diffuse");
    // Bit 0 is set along with bit 5, and the higher bit must make no difference to the key or the
    // value.
    spController->SetColorFlags(0x21);
    spController->GetTargetValue(kValue);
    EXPECT_EQ(kValue, NiVec3(0.3f, 0.3f, 0.3f));
    EXPECT_STREQ(spController->GetTargetKey(), "Ambient");
    spController->AttachTo(nullptr);
}

TEST(NiLightDimmerControllerTest, StoresTheDimmerUnclampedWithOneRevision) {
    // 1.5 and -2 lie outside [0, 1] and must arrive unchanged, unlike colour components, which are
    // clamped.
    for (float fDimmer : {0.25f, 1.5f, -2.0f}) {
        NiPointer<NiPointLight> spLight = MakeLight();
        const std::uint32_t uiRevision = spLight->GetRevisionID();
        NiPointer<NiLightDimmerController> spController =
            Drive(new NiLightDimmerController(), new NiFloatInterpolator(fDimmer), spLight);
        spController->AdvanceTo(0.5f);
        EXPECT_EQ(spLight->GetDimmer(), fDimmer);
        EXPECT_EQ(spLight->GetRevisionID(), uiRevision + 1);
        float fValue = 0.0f;
        spController->GetTargetValue(fValue);
        EXPECT_EQ(fValue, fDimmer);
        spController->AttachTo(nullptr);
    }
}

TEST(NiLightControllerTest, ControllersOnAnotherClassWriteNothing) {
    NiPointer<NiMaterialProperty> spMaterial = new NiMaterialProperty();
    // The material has a diffuse colour as well, so a controller that skipped the class check
    // would have something to change here.
    const NiRgb kDiffuse = spMaterial->GetDiffuseColor();
    const std::uint32_t uiRevision = spMaterial->GetRevisionID();
    NiPointer<NiLightColorController> spColor =
        Drive(new NiLightColorController(), new NiPoint3Interpolator(NiVec3(1.0f, 0.0f, 0.0f)), spMaterial);
    NiPointer<NiLightDimmerController> spDimmer =
        Drive(new NiLightDimmerController(), new NiFloatInterpolator(2.0f), spMaterial);
    EXPECT_FALSE(spColor->AcceptsTarget(spMaterial));
    EXPECT_FALSE(spDimmer->AcceptsTarget(spMaterial));
    EXPECT_TRUE(spColor->AcceptsTarget(MakeLight()));
    EXPECT_TRUE(spDimmer->AcceptsTarget(MakeLight()));
    // Both controllers have working interpolators, so it is the target's class alone that keeps
    // them from writing.
    spColor->AdvanceTo(0.5f);
    spDimmer->AdvanceTo(0.5f);
    EXPECT_EQ(spMaterial->GetDiffuseColor(), kDiffuse);
    EXPECT_EQ(spMaterial->GetRevisionID(), uiRevision);
    spColor->AttachTo(nullptr);
    spDimmer->AttachTo(nullptr);
}

TEST(NiLightColorControllerTest, CloneCopiesTheFlagsAndEqualityComparesBit0) {
    NiPointer<NiLightColorController> spController = new NiLightColorController();
    // 0x05 has a bit besides bit 0. The clone must keep the full value, while a controller with
    // 0x01 still counts as equal because equality looks at bit 0 alone.
    spController->SetColorFlags(0x05);
    NiCloneContext kContext;
    NiPointer<NiLightColorController> spClone =
        static_cast<NiLightColorController*>(spController->MakeClone(kContext));
    EXPECT_EQ(spClone->GetColorFlags(), 0x05);
    NiPointer<NiLightColorController> spSameBit = new NiLightColorController();
    spSameBit->SetColorFlags(0x01);
    NiPointer<NiLightColorController> spDiffuse = new NiLightColorController();
    EXPECT_TRUE(spClone->EqualsObject(spController));
    EXPECT_TRUE(spSameBit->EqualsObject(spController));
    EXPECT_FALSE(spDiffuse->EqualsObject(spController));
}

// Loads controllers from images of several versions and judges them by their effect on a light,
// not just by their fields.
class NiLightControllerStreamTest : public test_support::EngineStreamTest {
protected:
    // The colour controller loaded, attached to a new light and advanced with a pose of
    // (0.5, 0.25, 0.125); the light afterwards.
    NiPointer<NiPointLight> DriveLoaded(NiLightColorController* pkController) {
        NiPointer<NiPointLight> spLight = MakeLight();
        // An interpolator that came from the file is left in place, so the result then shows the
        // loaded keys and not this pose.
        if (!pkController->GetInterpolator()) {
            pkController->SetInterpolator(new NiPoint3Interpolator(NiVec3(0.5f, 0.25f, 0.125f)));
        }
        pkController->AttachTo(spLight);
        pkController->AdvanceTo(0.5f);
        pkController->AttachTo(nullptr);
        return spLight;
    }
};

TEST_F(NiLightControllerStreamTest, FlagsComeFromOldControllerFlagsBefore10012AndTheirOwnFieldAfter) {
    struct Case {
        const char* pcName;
        std::uint32_t uiVersion;
        std::uint16_t usFileFlags;
        std::uint16_t usOwnField;
        std::uint16_t usExpected;
    };
    const Case akCases[] = {
        // The time controller shifts the word's higher bits up by one: 0x001C reads as
        // 0x002C, and (0x002C >> 5) & 0x3F is 1.
        {"10.0.1.0, bit 5 after the fix-ups", nif::V10_0_1_0, 0x001C, 0, 1},
        {"10.0.1.0, bits past the six", nif::V10_0_1_0, 0x7FFC, 0, 0x3F},
        {"10.0.1.0, none", nif::V10_0_1_0, 0x000C, 0, 0},
        {"10.0.1.2, own field", nif::V10_0_1_2, 0x002C, 1, 1},
        {"10.0.1.2, own field clear", nif::V10_0_1_2, 0x002C, 0, 0},
    };
    // For the second case, 0x7FFC becomes 0xFFEC once bits 4 and up have moved by one. Shifted
    // right by 5 that is 0x7FF, and the mask cuts it to 0x3F.
    for (const Case& kCase : akCases) {
        SCOPED_TRACE(kCase.pcName);
        NifFile kFile(kCase.uiVersion, {"NiLightColorController"});
        NifControllerHead kHead;
        kHead.usFlags = kCase.usFileFlags;
        NifBytes& kBytes = kHead.Write(kFile, 0);
        if (kCase.uiVersion >= nif::V10_0_1_2) kBytes.U16(kCase.usOwnField);
        // Ends the controller with an empty link to old position data, so DriveLoaded supplies the
        // pose.
        kBytes.U32(nif::NONE);
        auto* pkController = LoadTop<NiLightColorController>(kFile.End());
        ASSERT_NE(pkController, nullptr) << m_kStream.GetErrorText();
        EXPECT_EQ(pkController->GetColorFlags(), kCase.usExpected);
        NiPointer<NiPointLight> spLight = DriveLoaded(pkController);
        const NiRgb kColor(0.5f, 0.25f, 0.125f);
        EXPECT_EQ(spLight->GetAmbientColor(), (kCase.usExpected & 1) ? kColor : kBlack);
        EXPECT_EQ(spLight->GetDiffuseColor(), (kCase.usExpected & 1) ? kBlack : kColor);
    }
}

TEST_F(NiLightControllerStreamTest, OldPositionDataBecomesTheColourInterpolator) {
    NifFile kFile(nif::V10_1_0_103, {"NiLightColorController", "NiPosData"});
    NifControllerHead().Write(kFile, 0).U16(0).U32(1);
    // Two linear keys, each a time and three components: (0, 0, 0) at time 0 and (1, 0.5, 0.25) at
    // time 1. Halfway that gives (0.5, 0.25, 0.125).
    kFile.Begin(1).U32(2).U32(KeyLinear).F32(0.0f).F32(0.0f).F32(0.0f).F32(0.0f).F32(1.0f).F32(1.0f).F32(0.5f).F32(
        0.25f);
    auto* pkController = LoadTop<NiLightColorController>(kFile.End());
    ASSERT_NE(pkController, nullptr) << m_kStream.GetErrorText();
    // Must come before DriveLoaded, whose fallback pose equals the expected colour: without this
    // check, a controller loaded with no interpolator would pass too.
    ASSERT_NE(NiDynamicCast<NiPoint3Interpolator>(pkController->GetInterpolator()), nullptr);
    NiPointer<NiPointLight> spLight = DriveLoaded(pkController);
    EXPECT_EQ(spLight->GetDiffuseColor(), NiRgb(0.5f, 0.25f, 0.125f));
}

TEST_F(NiLightControllerStreamTest, DimmerHasNoFieldsOfItsOwnInAnyVersion) {
    // An old dimmer has no key-data link: the object after it starts right after its
    // time-controller fields.
    NifFile kOld(nif::V10_1_0_103, {"NiLightDimmerController", "NiFloatInterpolator"});
    NifControllerHead().Write(kOld, 0);
    kOld.Begin(1).F32(2.0f).U32(nif::NONE);
    // Both blocks are listed as top-level objects, because no link leads from the dimmer to the
    // interpolator.
    ASSERT_TRUE(Load(kOld.End({0, 1}))) << m_kStream.GetErrorText();
    auto* pkOld = Top<NiLightDimmerController>(0);
    auto* pkFloat = Top<NiFloatInterpolator>(1);
    ASSERT_NE(pkOld, nullptr);
    ASSERT_NE(pkFloat, nullptr);
    EXPECT_EQ(pkOld->GetInterpolator(), nullptr);
    // A pose of 2 shows that the second block was read from its right start. Had the dimmer taken
    // four bytes for a link, the value would be off.
    EXPECT_EQ(pkFloat->GetPoseValue(), 2.0f);

    NifFile kCurrent(nif::V20_0_0_4, {"NiLightDimmerController", "NiFloatInterpolator"});
    NifControllerHead kHead;
    // Block number of the interpolator, which the current layout links from the controller's head.
    kHead.uiInterpolator = 1;
    kHead.Write(kCurrent, 0);
    kCurrent.Begin(1).F32(1.5f).U32(nif::NONE);
    auto* pkCurrent = LoadTop<NiLightDimmerController>(kCurrent.End());
    ASSERT_NE(pkCurrent, nullptr) << m_kStream.GetErrorText();
    NiPointer<NiPointLight> spLight = MakeLight();
    pkCurrent->AttachTo(spLight);
    pkCurrent->AdvanceTo(0.5f);
    EXPECT_EQ(spLight->GetDimmer(), 1.5f);
    pkCurrent->AttachTo(nullptr);
}

TEST_F(NiLightControllerStreamTest, CurrentFilesRoundTrip) {
    NiPointer<NiLightColorController> spColor = new NiLightColorController();
    spColor->SetInterpolator(new NiPoint3Interpolator(NiVec3(0.25f, 0.5f, 0.75f)));
    spColor->SetColorFlags(1);
    NiPointer<NiLightColorController> spLoadedColor = test_support::RoundTrip(spColor);
    ASSERT_NE(spLoadedColor, nullptr);
    EXPECT_TRUE(spLoadedColor->EqualsObject(spColor));
    // Checked apart from equality, which compares only bit 0 of the flags.
    EXPECT_EQ(spLoadedColor->GetColorFlags(), 1);

    NiPointer<NiLightDimmerController> spDimmer = new NiLightDimmerController();
    spDimmer->SetInterpolator(new NiFloatInterpolator(0.5f));
    NiPointer<NiLightDimmerController> spLoadedDimmer = test_support::RoundTrip(spDimmer);
    ASSERT_NE(spLoadedDimmer, nullptr);
    EXPECT_TRUE(spLoadedDimmer->EqualsObject(spDimmer));
}

}  // namespace
