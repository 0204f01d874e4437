/*
 * Checks the controllers that drive a material's alpha, one of its colours and an object's
 * visibility: what they write on an advance, what they read back as a target value or pose, and
 * how they load. The tests in memory pair a controller with a constant interpolator through Drive,
 * advance it, and look at the target and at the material's revision number, which goes up by one
 * when an advance writes. The stream tests build files on both sides of the layout changes, where
 * key data links give way to interpolator links.
 */
#include "engine/animation/controllers/NiAlphaController.h"
#include "engine/animation/controllers/NiMaterialColorController.h"
#include "engine/animation/controllers/NiVisController.h"
#include "engine/animation/interpolators/NiBoolInterpolator.h"
#include "engine/animation/interpolators/NiFloatInterpolator.h"
#include "engine/animation/interpolators/NiPoint3Interpolator.h"
#include "engine/core/object/NiCloneContext.h"
#include "engine/core/properties/NiMaterialProperty.h"
#include "engine/core/scene/NiNode.h"

#include "tests/engine/animation/controllers/DriveController.h"
#include "tests/support/NifFile.h"
#include "tests/support/engine/NifControllerHead.h"
#include "tests/support/engine/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace {

using controller_test::Drive;
using test_support::NifControllerHead;
using test_support::NifBytes;
using test_support::NifFile;
namespace nif = test_support::nif;

// The twelve components are all different, so a colour read from or written to the wrong place
// shows up.
const NiRgb kAmbient(0.1f, 0.2f, 0.3f);
const NiRgb kDiffuse(0.4f, 0.5f, 0.6f);
const NiRgb kSpecular(0.7f, 0.8f, 0.9f);
const NiRgb kEmissive(0.05f, 0.15f, 0.25f);

// Each call builds a separate material with the same colours, which lets a test keep one untouched
// for comparison.
NiPointer<NiMaterialProperty> MakeMaterial() {
    NiPointer<NiMaterialProperty> spMaterial = new NiMaterialProperty();
    spMaterial->SetAmbientColor(kAmbient);
    spMaterial->SetDiffuseColor(kDiffuse);
    spMaterial->SetSpecularColor(kSpecular);
    spMaterial->SetEmittance(kEmissive);
    return spMaterial;
}

TEST(NiAlphaControllerTest, RaisesTheRevisionAndStoresTheAlphaUnclamped) {
    for (float fAlpha : {0.25f, 1.5f, -0.75f}) {
        NiPointer<NiMaterialProperty> spMaterial = MakeMaterial();
        const std::uint32_t uiRevision = spMaterial->GetRevisionID();
        NiPointer<NiAlphaController> spController =
            Drive(new NiAlphaController(), new NiFloatInterpolator(fAlpha), spMaterial);
        spController->AdvanceTo(0.5f);
        // Alpha goes to the material as computed, so 1.5 and -0.75 stay outside [0, 1], unlike the
        // colours, which are clamped.
        EXPECT_EQ(spMaterial->GetAlpha(), fAlpha);
        EXPECT_EQ(spMaterial->GetRevisionID(), uiRevision + 1);
        // The alpha is changed behind the controller's back, so 0.125 in the pose shows that it
        // comes from the material and not from the interpolator.
        spMaterial->SetAlpha(0.125f);
        NiPointer<NiInterpolator> spPose = spController->MakePoseInterpolator(0);
        float fPose = 0.0f;
        ASSERT_TRUE(spPose->ComputeFloat(0.0f, nullptr, fPose));
        EXPECT_EQ(fPose, 0.125f);
        spController->AttachTo(nullptr);
    }
}

TEST(NiMaterialColorControllerTest, SelectorChoosesTheClampedColourAndBit2ChoosesNone) {
    struct Case {
        std::uint16_t usSelector;
        const char* pcKey;
        // Null for a selector that picks no colour; it also tells the loop below to expect no
        // write.
        const NiRgb& (NiMaterialProperty::*pfnColor)() const;
    };
    // The low two bits choose the colour and bit 2 switches it off. So 10, binary 1010, has 2 in
    // its low bits and gives the specular colour, with bit 3 ignored, while 4 and 7 have bit 2
    // set.
    const Case akCases[] = {
        {0, "AMB", &NiMaterialProperty::GetAmbientColor},
        {1, "DIFF", &NiMaterialProperty::GetDiffuseColor},
        {2, "SPEC", &NiMaterialProperty::GetSpecularColor},
        {3, "SELF_ILLUM", &NiMaterialProperty::GetEmittance},
        {10, "SPEC", &NiMaterialProperty::GetSpecularColor},
        {4, nullptr, nullptr},
        {7, nullptr, nullptr},
    };
    const auto apfnColors = {&NiMaterialProperty::GetAmbientColor, &NiMaterialProperty::GetDiffuseColor,
                             &NiMaterialProperty::GetSpecularColor, &NiMaterialProperty::GetEmittance};
    for (const Case& kCase : akCases) {
        SCOPED_TRACE(kCase.usSelector);
        NiPointer<NiMaterialProperty> spMaterial = MakeMaterial();
        const NiPointer<NiMaterialProperty> spBefore = MakeMaterial();
        const std::uint32_t uiRevision = spMaterial->GetRevisionID();
        // Clamping turns (1.5, -0.2, 0.5) into (1, 0, 0.5), so one advance covers both ends of the
        // range and a value inside it.
        NiPointer<NiMaterialColorController> spController = Drive(
            new NiMaterialColorController(), new NiPoint3Interpolator(NiVec3(1.5f, -0.2f, 0.5f)), spMaterial);
        spController->SetTargetColor(kCase.usSelector);

        NiVec3 kValue(9.0f, 9.0f, 9.0f);
        spController->GetTargetValue(kValue);
        if (kCase.pfnColor) {
            const NiRgb& kColor = (spBefore.Get()->*kCase.pfnColor)();
            EXPECT_EQ(kValue, NiVec3(kColor.r, kColor.g, kColor.b));
            ASSERT_NE(spController->GetTargetKey(), nullptr);
            EXPECT_STREQ(spController->GetTargetKey(), kCase.pcKey);
        } else {
            EXPECT_EQ(kValue, NiVec3::ZERO);
            EXPECT_EQ(spController->GetTargetKey(), nullptr);
        }

        spController->AdvanceTo(0.5f);
        for (auto pfnColor : apfnColors) {
            // A null pfnColor matches none of the getters, so for selectors 4 and 7 the four
            // colours must equal the untouched material's.
            const NiRgb kExpected = pfnColor == kCase.pfnColor ? NiRgb(1.0f, 0.0f, 0.5f) : (spBefore.Get()->*pfnColor)();
            EXPECT_EQ((spMaterial.Get()->*pfnColor)(), kExpected);
        }
        EXPECT_EQ(spMaterial->GetRevisionID(), uiRevision + (kCase.pfnColor ? 1 : 0));
        spController->AttachTo(nullptr);
    }
}

TEST(NiMaterialColorControllerTest, NotANumberComponentIsStoredAsZero) {
    NiPointer<NiMaterialProperty> spMaterial = MakeMaterial();
    // Ordered comparisons with NaN are false, so a clamp can let it through or turn it into either
    // end depending on how it is written. Here it has to become 0, while 2.0 is clamped to 1 as
    // usual.
    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    NiPointer<NiMaterialColorController> spController =
        Drive(new NiMaterialColorController(), new NiPoint3Interpolator(NiVec3(fNaN, 0.5f, 2.0f)), spMaterial);
    spController->SetTargetColor(NiMaterialColorController::DIFF);
    spController->AdvanceTo(0.5f);
    EXPECT_EQ(spMaterial->GetDiffuseColor(), NiRgb(0.0f, 0.5f, 1.0f));
    spController->AttachTo(nullptr);
}

TEST(NiVisControllerTest, FalseHidesTheObjectAndTrueShowsIt) {
    NiPointer<NiNode> spNode = new NiNode();
    NiPointer<NiBoolInterpolator> spInterpolator = new NiBoolInterpolator(false);
    NiPointer<NiVisController> spController = Drive(new NiVisController(), spInterpolator, spNode);
    spController->AdvanceTo(0.25f);
    EXPECT_TRUE(spNode->GetAppCulled());
    // Starts as true, so the false below proves that the call wrote it. The value is the opposite
    // of the object's culled flag.
    bool bVisible = true;
    spController->GetTargetValue(bVisible);
    EXPECT_FALSE(bVisible);

    // The controller holds this same interpolator, so a new pose value takes effect on the next
    // advance.
    spInterpolator->SetPoseValue(1);
    spController->AdvanceTo(0.5f);
    EXPECT_FALSE(spNode->GetAppCulled());
    spController->GetTargetValue(bVisible);
    EXPECT_TRUE(bVisible);
    spController->AttachTo(nullptr);
}

TEST(NiPropertyControllerTest, ControllersAcceptTheirTargetClassAndWriteNothingToAnother) {
    NiPointer<NiMaterialProperty> spMaterial = MakeMaterial();
    NiPointer<NiNode> spNode = new NiNode();
    // The targets are crossed on purpose: the alpha and colour controllers sit on a node and the
    // visibility controller on a material. AcceptsTarget judges the object it is given, whatever
    // the controller is attached to.
    NiPointer<NiAlphaController> spAlpha = Drive(new NiAlphaController(), new NiFloatInterpolator(0.5f), spNode);
    NiPointer<NiMaterialColorController> spColor =
        Drive(new NiMaterialColorController(), new NiPoint3Interpolator(NiVec3(0.0f, 0.0f, 0.0f)), spNode);
    NiPointer<NiVisController> spVis = Drive(new NiVisController(), new NiBoolInterpolator(false), spMaterial);

    EXPECT_TRUE(spAlpha->AcceptsTarget(spMaterial));
    EXPECT_FALSE(spAlpha->AcceptsTarget(spNode));
    EXPECT_TRUE(spColor->AcceptsTarget(spMaterial));
    EXPECT_FALSE(spColor->AcceptsTarget(spNode));
    EXPECT_TRUE(spVis->AcceptsTarget(spNode));
    EXPECT_FALSE(spVis->AcceptsTarget(spMaterial));
    EXPECT_FALSE(spVis->HasValidTarget());

    // Read after the setters in MakeMaterial and before any advance, so an equal number at the end
    // means no controller touched the material.
    const std::uint32_t uiRevision = spMaterial->GetRevisionID();
    for (NiTimeController* pkController : {static_cast<NiTimeController*>(spAlpha.Get()),
                                           static_cast<NiTimeController*>(spColor.Get()),
                                           static_cast<NiTimeController*>(spVis.Get())}) {
        pkController->AdvanceTo(0.5f);
        pkController->AttachTo(nullptr);
    }
    EXPECT_EQ(spMaterial->GetRevisionID(), uiRevision);
    EXPECT_FALSE(spNode->GetAppCulled());
}

TEST(NiMaterialColorControllerTest, CloneAndEqualityKeepTheLowThreeBitsOfTheSelector) {
    NiPointer<NiMaterialColorController> spController = new NiMaterialColorController();
    spController->SetTargetColor(2);
    NiCloneContext kContext;
    NiPointer<NiMaterialColorController> spClone =
        static_cast<NiMaterialColorController*>(spController->MakeClone(kContext));
    EXPECT_EQ(spClone->GetTargetColor(), 2);
    // 10 and 2 share the low three bits, 010, and count as equal; 3 is 011 and does not.
    NiPointer<NiMaterialColorController> spHigher = new NiMaterialColorController();
    spHigher->SetTargetColor(10);
    NiPointer<NiMaterialColorController> spOther = new NiMaterialColorController();
    spOther->SetTargetColor(3);
    EXPECT_TRUE(spClone->EqualsObject(spController));
    EXPECT_TRUE(spHigher->EqualsObject(spController));
    EXPECT_FALSE(spOther->EqualsObject(spController));
}

class NiPropertyControllerStreamTest : public test_support::EngineStreamTest {};

TEST_F(NiPropertyControllerStreamTest, MaterialSelectorComesFromOldFlagsBefore10012AndItsOwnFieldAfter) {
    // 10.0.1.0 stores the word with the direction bit lower: file bit 5 reads as bit 6,
    // which is selector bit 1.
    NifFile kOld(nif::V10_0_1_0, {"NiMaterialColorController"});
    NifControllerHead kOldHead;
    // 0x002C has bits 2, 3 and 5 set. Bit 5 moves up to 6, which makes 0x004C; shifted right by 5
    // that is 2, the specular selector, and the low part 0x000C stays as the timing flags.
    kOldHead.usFlags = 0x002C;
    kOldHead.Write(kOld, 0).U32(nif::NONE);
    auto* pkOld = LoadTop<NiMaterialColorController>(kOld.End());
    ASSERT_NE(pkOld, nullptr) << m_kStream.GetErrorText();
    EXPECT_EQ(pkOld->GetTargetColor(), NiMaterialColorController::SPEC);
    EXPECT_EQ(pkOld->GetFlags(), 0x000C);

    NifFile kField(nif::V10_0_1_2, {"NiMaterialColorController"});
    NifControllerHead kFieldHead;
    kFieldHead.usFlags = 0x006C;
    // In this layout the selector is a 16-bit field between the head and the key data link.
    kFieldHead.Write(kField, 0).U16(3).U32(nif::NONE);
    auto* pkField = LoadTop<NiMaterialColorController>(kField.End());
    ASSERT_NE(pkField, nullptr) << m_kStream.GetErrorText();
    EXPECT_EQ(pkField->GetTargetColor(), NiMaterialColorController::SELF_ILLUM);
}

TEST_F(NiPropertyControllerStreamTest, OldKeyDataLinksBecomeInterpolatorsOfTheControllersKind) {
    NifFile kAlpha(nif::V10_1_0_103, {"NiAlphaController", "NiFloatData"});
    NifControllerHead().Write(kAlpha, 0).U32(1);
    // Key count and key type come first, then a time and a value per key. Alpha equals time here,
    // so 0.75 gives 0.75.
    kAlpha.Begin(1).U32(2).U32(KeyLinear).F32(0.0f).F32(0.0f).F32(1.0f).F32(1.0f);
    auto* pkAlpha = LoadTop<NiAlphaController>(kAlpha.End());
    ASSERT_NE(pkAlpha, nullptr) << m_kStream.GetErrorText();
    auto* pkFloat = NiDynamicCast<NiFloatInterpolator>(pkAlpha->GetInterpolator());
    ASSERT_NE(pkFloat, nullptr);
    ASSERT_NE(pkFloat->GetKeyData(), nullptr);
    EXPECT_EQ(pkFloat->GetKeyData()->GetNumKeys(), 2u);
    NiPointer<NiMaterialProperty> spMaterial = MakeMaterial();
    pkAlpha->AttachTo(spMaterial);
    pkAlpha->AdvanceTo(0.75f);
    EXPECT_FLOAT_EQ(spMaterial->GetAlpha(), 0.75f);
    pkAlpha->AttachTo(nullptr);

    NifFile kVis(nif::V10_1_0_103, {"NiVisController", "NiBoolData"});
    NifControllerHead().Write(kVis, 0).U32(1);
    // Step keys with one byte per value: true from 0, false from 0.5.
    kVis.Begin(1).U32(2).U32(KeyStep).F32(0.0f).U8(1).F32(0.5f).U8(0);
    auto* pkVis = LoadTop<NiVisController>(kVis.End());
    ASSERT_NE(pkVis, nullptr) << m_kStream.GetErrorText();
    ASSERT_NE(NiDynamicCast<NiBoolInterpolator>(pkVis->GetInterpolator()), nullptr);

    NifFile kColor(nif::V10_1_0_103, {"NiMaterialColorController", "NiPosData"});
    NifControllerHead().Write(kColor, 0).U16(1).U32(1);
    // Four floats per key, a time and three components, from black at 0 to white at 1, so time 0.5
    // gives 0.5 in each channel.
    kColor.Begin(1).U32(2).U32(KeyLinear).F32(0.0f).F32(0.0f).F32(0.0f).F32(0.0f).F32(1.0f).F32(1.0f).F32(1.0f).F32(
        1.0f);
    auto* pkColor = LoadTop<NiMaterialColorController>(kColor.End());
    ASSERT_NE(pkColor, nullptr) << m_kStream.GetErrorText();
    EXPECT_EQ(pkColor->GetTargetColor(), NiMaterialColorController::DIFF);
    pkColor->AttachTo(spMaterial);
    pkColor->AdvanceTo(0.5f);
    EXPECT_EQ(spMaterial->GetDiffuseColor(), NiRgb(0.5f, 0.5f, 0.5f));
    pkColor->AttachTo(nullptr);
}

TEST_F(NiPropertyControllerStreamTest, From10_1_0_104TheControllersLinkAnInterpolatorAndNoKeyData) {
    struct Case {
        const char* pcClass;
        const char* pcInterpolator;
        bool bSelector;
    };
    const Case akCases[] = {
        {"NiAlphaController", "NiFloatInterpolator", false},
        {"NiVisController", "NiBoolInterpolator", false},
        {"NiMaterialColorController", "NiPoint3Interpolator", true},
    };
    for (const Case& kCase : akCases) {
        SCOPED_TRACE(kCase.pcClass);
        NifFile kFile(nif::V10_1_0_104, {kCase.pcClass, kCase.pcInterpolator});
        NifControllerHead kHead;
        // The head carries the interpolator link in this version, and no key data link follows the
        // controller.
        kHead.uiInterpolator = 1;
        NifBytes& kBytes = kHead.Write(kFile, 0);
        if (kCase.bSelector) kBytes.U16(NiMaterialColorController::SPEC);
        // Poses: 0.5, true, (0.5, 0.5, 0.5); then no data link.
        NifBytes& kPose = kFile.Begin(1);
        // The size of the pose has to match the interpolator's class, three floats, one byte or
        // one float, or the link after it would be read from the wrong place.
        if (kCase.bSelector) {
            kPose.F32(0.5f).F32(0.5f).F32(0.5f);
        } else if (std::string(kCase.pcInterpolator) == "NiBoolInterpolator") {
            kPose.U8(1);
        } else {
            kPose.F32(0.5f);
        }
        kPose.U32(nif::NONE);
        // Naming both blocks as top objects lets the test fetch the interpolator by itself and
        // check that the controller links that very object.
        ASSERT_TRUE(Load(kFile.End({0, 1}))) << m_kStream.GetErrorText();
        auto* pkController = Top<NiSingleInterpController>(0);
        ASSERT_NE(pkController, nullptr);
        EXPECT_EQ(pkController->GetInterpolator(), Top<NiInterpolator>(1));
        if (kCase.bSelector) {
            EXPECT_EQ(static_cast<NiMaterialColorController*>(pkController)->GetTargetColor(),
                      NiMaterialColorController::SPEC);
        }
    }
}

TEST_F(NiPropertyControllerStreamTest, OldKeyDataOfAnotherKindIsALoadError) {
    NifFile kFile(nif::V10_1_0_103, {"NiVisController", "NiFloatData"});
    NifControllerHead().Write(kFile, 0).U32(1);
    // An empty key list is enough, since the class of the linked data alone must make the load
    // fail.
    kFile.Begin(1).U32(0);
    EXPECT_FALSE(Load(kFile.End()));
    EXPECT_TRUE(m_kStream.IsDamaged());
}

TEST_F(NiPropertyControllerStreamTest, CurrentFilesRoundTripWithTheirInterpolators) {
    NiPointer<NiMaterialColorController> spColor = new NiMaterialColorController();
    // The interpolators hold a constant pose and no key data, so nothing but the controller, its
    // settings and that pose has to survive the trip.
    spColor->SetInterpolator(new NiPoint3Interpolator(NiVec3(0.25f, 0.5f, 0.75f)));
    spColor->SetTargetColor(NiMaterialColorController::SPEC);
    NiPointer<NiMaterialColorController> spLoadedColor = test_support::RoundTrip(spColor);
    ASSERT_NE(spLoadedColor, nullptr);
    EXPECT_TRUE(spLoadedColor->EqualsObject(spColor));
    EXPECT_EQ(spLoadedColor->GetTargetColor(), NiMaterialColorController::SPEC);

    NiPointer<NiAlphaController> spAlpha = new NiAlphaController();
    spAlpha->SetInterpolator(new NiFloatInterpolator(0.5f));
    NiPointer<NiAlphaController> spLoadedAlpha = test_support::RoundTrip(spAlpha);
    ASSERT_NE(spLoadedAlpha, nullptr);
    EXPECT_TRUE(spLoadedAlpha->EqualsObject(spAlpha));

    NiPointer<NiVisController> spVis = new NiVisController();
    spVis->SetInterpolator(new NiBoolInterpolator(true));
    NiPointer<NiVisController> spLoadedVis = test_support::RoundTrip(spVis);
    ASSERT_NE(spLoadedVis, nullptr);
    EXPECT_TRUE(spLoadedVis->EqualsObject(spVis));
}

}  // namespace
