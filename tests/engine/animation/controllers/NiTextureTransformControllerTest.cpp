/*
 * Checks the controller that writes one interpolated float into one member of a texture map's UV
 * transform. The controller keeps a position, a shader flag and an index, and looks the map up on
 * its target property when it updates, so replaced maps and new targets are followed. MakeProperty
 * supplies the maps and Drive a controller already attached to them. Tests then advance the time
 * and read the map's transform back. The stream tests build file blocks by hand to check both the
 * current layout and an older one that links float data directly.
 */
#include "engine/animation/controllers/NiTextureTransformController.h"
#include "engine/animation/interpolators/KeyOperationTable.h"
#include "engine/animation/interpolators/NiFloatInterpolator.h"
#include "engine/core/object/NiCloneContext.h"
#include "engine/core/properties/NiMaterialProperty.h"
#include "engine/core/properties/NiTexturingProperty.h"

#include "tests/support/NifFile.h"
#include "tests/support/engine/NifControllerHead.h"
#include "tests/support/engine/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using test_support::NifControllerHead;
using test_support::NifFile;
namespace nif = test_support::nif;
using Member = NiTextureTransformController::TransformMember;
using Map = NiTexturingProperty::Map;

// A float interpolator that counts how often it was asked.
class CountingInterpolator : public NiFloatInterpolator {
public:
    explicit CountingInterpolator(float fValue) : NiFloatInterpolator(fValue) {}
    bool ComputeFloat(float fTime, NiObject* pkTarget, float& rfValue) override {
        // Counted before the base class runs, so a call that yields no value counts too.
        ++m_uiCalls;
        return NiFloatInterpolator::ComputeFloat(fTime, pkTarget, rfValue);
    }
    std::uint32_t m_uiCalls = 0;
};

// A property with a detail map (slot 2) and two shader maps, none with a transform.
NiPointer<NiTexturingProperty> MakeProperty() {
    NiPointer<NiTexturingProperty> spProperty = new NiTexturingProperty();
    spProperty->SetBaseMap(new Map(nullptr, 0));
    spProperty->SetDetailMap(new Map(nullptr, 1));
    spProperty->SetShaderMap(0, new NiTexturingProperty::ShaderMap(nullptr, 2));
    spProperty->SetShaderMap(1, new NiTexturingProperty::ShaderMap(nullptr, 3));
    return spProperty;
}

// A value at time 0 and `fEnd` at time 1, linearly between.
NiFloatInterpolator* Ramp(float fStart, float fEnd) {
    NiPointer<NiFloatData> spData = new NiFloatData();
    // The array must come from the table entry for float content and linear keys: the cast to
    // NiFloatKey and the KeyLinear passed to SetKeys both rely on that pairing.
    auto* pkKeys = static_cast<NiFloatKey*>(NiGetKeyOperations(ContentFloat, KeyLinear).m_pfnNewArray(2));
    pkKeys[0].m_fTime = 0.0f;
    pkKeys[0].m_fValue = fStart;
    pkKeys[1].m_fTime = 1.0f;
    pkKeys[1].m_fValue = fEnd;
    spData->SetKeys(pkKeys, 2, KeyLinear);
    return new NiFloatInterpolator(spData);
}

// The constructor takes the property as target and turns pkMap into a position on it, so pkMap
// should be one of the property's own maps. pkInterpolator may be null for tests that only read
// the target value. The key range [0, 1] matches the keys Ramp makes.
NiPointer<NiTextureTransformController> Drive(NiTexturingProperty* pkProperty, const Map* pkMap, Member eMember,
                                              NiInterpolator* pkInterpolator) {
    NiPointer<NiTextureTransformController> spController =
        new NiTextureTransformController(pkProperty, pkMap, eMember);
    spController->SetInterpolator(pkInterpolator);
    spController->SetKeyRange(0.0f, 1.0f);
    return spController;
}

TEST(NiTextureTransformControllerTest, FindsTheMapAmongTheSlotsThenTheShaderMaps) {
    NiPointer<NiTexturingProperty> spProperty = MakeProperty();
    // Has no owner, so a search through the property cannot find it.
    Map kForeign(nullptr, 0);
    struct Case {
        const char* pcName;
        const Map* pkMap;
        bool bShader;
        std::uint32_t uiIndex;
    };
    // A failed search leaves flag false and index 0, which is also the position of the base map.
    // The last two cases therefore cannot be told from a controller made for slot 0.
    const Case akCases[] = {
        {"detail slot", spProperty->GetDetailMap(), false, 2},
        {"shader map 1", spProperty->GetShaderMap(1), true, 1},
        {"null map", nullptr, false, 0},
        {"map of no property", &kForeign, false, 0},
    };
    for (const Case& kCase : akCases) {
        SCOPED_TRACE(kCase.pcName);
        NiPointer<NiTextureTransformController> spController =
            new NiTextureTransformController(spProperty, kCase.pkMap, NiTextureTransformController::TT_ROTATE);
        EXPECT_EQ(spController->IsShaderMap(), kCase.bShader);
        EXPECT_EQ(spController->GetMapIndex(), kCase.uiIndex);
        EXPECT_EQ(spController->GetTarget(), spProperty.Get());
        EXPECT_EQ(spController->GetMember(), NiTextureTransformController::TT_ROTATE);
        // All cases share one property, so each controller leaves it before the next is made.
        spController->AttachTo(nullptr);
    }
}

TEST(NiTextureTransformControllerTest, TargetKeyNamesFlagIndexAndMember) {
    NiPointer<NiTexturingProperty> spProperty = MakeProperty();
    struct Case {
        const Map* pkMap;
        std::uint32_t uiMember;
        const char* pcKey;
    };
    // The key is the shader flag, the index and the member name joined by dashes: the detail map
    // in slot 2 with TT_SCALE_U gives "0-2-TT_SCALE_U". Member 5 has no name, and the whole key is
    // then an empty string, not null and not a key with a missing part.
    const Case akCases[] = {
        {spProperty->GetDetailMap(), NiTextureTransformController::TT_SCALE_U, "0-2-TT_SCALE_U"},
        {spProperty->GetBaseMap(), NiTextureTransformController::TT_TRANSLATE_U, "0-0-TT_TRANSLATE_U"},
        {spProperty->GetBaseMap(), NiTextureTransformController::TT_TRANSLATE_V, "0-0-TT_TRANSLATE_V"},
        {spProperty->GetShaderMap(1), NiTextureTransformController::TT_ROTATE, "1-1-TT_ROTATE"},
        {spProperty->GetShaderMap(0), NiTextureTransformController::TT_SCALE_V, "1-0-TT_SCALE_V"},
        {spProperty->GetDetailMap(), 5, ""},
    };
    for (const Case& kCase : akCases) {
        NiPointer<NiTextureTransformController> spController =
            new NiTextureTransformController(spProperty, kCase.pkMap, static_cast<Member>(kCase.uiMember));
        ASSERT_NE(spController->GetTargetKey(), nullptr);
        EXPECT_STREQ(spController->GetTargetKey(), kCase.pcKey);
        spController->AttachTo(nullptr);
    }
}

TEST(NiTextureTransformControllerTest, FirstUpdateGivesTheMapADefaultTransformAndSetsOnlyTheMember) {
    NiPointer<NiTexturingProperty> spProperty = MakeProperty();
    Map* pkMap = spProperty->GetDetailMap();
    NiPointer<NiTextureTransformController> spController =
        Drive(spProperty, pkMap, NiTextureTransformController::TT_SCALE_U, Ramp(2.0f, 4.0f));
    // Ramp runs from 2 to 4, so time 0.5 must give a U scale of 3. The map starts without a
    // transform, so the one found after the first step was created by the update. The other
    // members must hold the defaults: V scale 1, no translation or rotation, center (0.5, 0.5) and
    // method 0.
    for (float fTime : {0.0f, 0.5f, 1.0f}) {
        spController->AdvanceTo(fTime);
        const NiUVTransform* pkTransform = pkMap->GetTextureTransform();
        ASSERT_NE(pkTransform, nullptr);
        EXPECT_FLOAT_EQ(pkTransform->GetScale().x, 2.0f + 2.0f * fTime);
        EXPECT_EQ(pkTransform->GetScale().y, 1.0f);
        EXPECT_EQ(pkTransform->GetTranslate(), NiVec2(0.0f, 0.0f));
        EXPECT_EQ(pkTransform->GetRotate(), 0.0f);
        EXPECT_EQ(pkTransform->GetCenter(), NiVec2(0.5f, 0.5f));
        EXPECT_EQ(pkTransform->GetMethod(), 0u);
    }
    // Only the driven map gets a transform; its neighbours keep none.
    EXPECT_EQ(spProperty->GetBaseMap()->GetTextureTransform(), nullptr);
}

TEST(NiTextureTransformControllerTest, EachMemberIsWrittenThroughItsSetterKeepingTheOthers) {
    // The seven numbers all differ from each other and from 9, so a value written to the wrong
    // member shows up in the comparison.
    const NiUVTransform kStart(NiVec2(0.1f, 0.2f), 0.3f, NiVec2(0.4f, 0.5f), NiVec2(0.25f, 0.75f));
    struct Case {
        Member eMember;
        NiUVTransform kExpected;
    };
    // Each row replaces a single number of kStart by 9. Member 7 stands for no field, so its row
    // expects the transform to come through unchanged.
    const Case akCases[] = {
        {NiTextureTransformController::TT_TRANSLATE_U,
         NiUVTransform(NiVec2(9.0f, 0.2f), 0.3f, NiVec2(0.4f, 0.5f), NiVec2(0.25f, 0.75f))},
        {NiTextureTransformController::TT_TRANSLATE_V,
         NiUVTransform(NiVec2(0.1f, 9.0f), 0.3f, NiVec2(0.4f, 0.5f), NiVec2(0.25f, 0.75f))},
        {NiTextureTransformController::TT_ROTATE,
         NiUVTransform(NiVec2(0.1f, 0.2f), 9.0f, NiVec2(0.4f, 0.5f), NiVec2(0.25f, 0.75f))},
        {NiTextureTransformController::TT_SCALE_U,
         NiUVTransform(NiVec2(0.1f, 0.2f), 0.3f, NiVec2(9.0f, 0.5f), NiVec2(0.25f, 0.75f))},
        {NiTextureTransformController::TT_SCALE_V,
         NiUVTransform(NiVec2(0.1f, 0.2f), 0.3f, NiVec2(0.4f, 9.0f), NiVec2(0.25f, 0.75f))},
        {static_cast<Member>(7), kStart},
    };
    for (const Case& kCase : akCases) {
        SCOPED_TRACE(static_cast<std::uint32_t>(kCase.eMember));
        NiPointer<NiTexturingProperty> spProperty = MakeProperty();
        Map* pkMap = spProperty->GetShaderMap(1);
        pkMap->SetTextureTransform(new NiUVTransform(kStart));
        // Building the matrix clears the dirty mark left by construction. Without this call the
        // IsDirty check below could not tell whether the controller caused it.
        pkMap->GetTextureTransform()->GetMatrix();
        NiPointer<NiTextureTransformController> spController =
            Drive(spProperty, pkMap, kCase.eMember, new NiFloatInterpolator(9.0f));
        float fBefore = -1.0f;
        spController->GetTargetValue(fBefore);
        spController->AdvanceTo(0.5f);
        EXPECT_EQ(*pkMap->GetTextureTransform(), kCase.kExpected);
        // The matrix is rebuilt only when a value changed.
        EXPECT_EQ(pkMap->GetTextureTransform()->IsDirty(), kCase.kExpected != kStart);
        float fAfter = -1.0f;
        spController->GetTargetValue(fAfter);
        // Reading back must go to the same member as writing: not 9 before the update, 9 after it.
        // The row with the unknown member is left out, as it has no field to read.
        if (kCase.kExpected != kStart) {
            EXPECT_NE(fBefore, 9.0f);
            EXPECT_EQ(fAfter, 9.0f);
        }
    }
}

TEST(NiTextureTransformControllerTest, TargetValueIsZeroWithoutTransformAndUntouchedWithoutMap) {
    NiPointer<NiTexturingProperty> spProperty = MakeProperty();
    NiPointer<NiTextureTransformController> spController =
        Drive(spProperty, spProperty->GetDetailMap(), NiTextureTransformController::TT_SCALE_V, nullptr);
    float fValue = 5.0f;
    // The map exists but has no transform, and the value read is 0 even for a scale, although a
    // transform created by an update would start with scale 1. The 5 set before shows that the
    // result was really written.
    spController->GetTargetValue(fValue);
    EXPECT_EQ(fValue, 0.0f);

    spProperty->GetDetailMap()->SetTextureTransform(
        new NiUVTransform(NiVec2(0.0f, 0.0f), 0.0f, NiVec2(1.0f, 0.75f), NiVec2(0.5f, 0.5f)));
    // The pose interpolator takes the current V scale, 0.75, and returns it for a time outside the
    // key range too, since it holds a constant.
    NiPointer<NiInterpolator> spPose = spController->MakePoseInterpolator(0);
    ASSERT_TRUE(spPose->ComputeFloat(3.0f, nullptr, fValue));
    EXPECT_EQ(fValue, 0.75f);

    // With the slot emptied there is no map to read, and the reference argument keeps its old
    // value. Callers must therefore initialise it before the call.
    spProperty->SetDetailMap(nullptr);
    fValue = 5.0f;
    spController->GetTargetValue(fValue);
    EXPECT_EQ(fValue, 5.0f);
}

TEST(NiTextureTransformControllerTest, ReattachedControllerDrivesTheMapAtTheSamePositionOfTheNewProperty) {
    NiPointer<NiTexturingProperty> spFirst = MakeProperty();
    NiPointer<NiTexturingProperty> spSecond = MakeProperty();
    NiPointer<NiTextureTransformController> spController =
        Drive(spFirst, spFirst->GetShaderMap(1), NiTextureTransformController::TT_TRANSLATE_V, Ramp(0.0f, 1.0f));
    spController->AdvanceTo(0.25f);
    ASSERT_NE(spFirst->GetShaderMap(1)->GetTextureTransform(), nullptr);

    // Only the target changes here. The position, shader map 1, stays with the controller and is
    // looked up again on spSecond. The first property keeps the 0.25 written before the move,
    // while the second receives 0.75.
    spController->AttachTo(spSecond);
    spController->AdvanceTo(0.75f);
    ASSERT_NE(spSecond->GetShaderMap(1)->GetTextureTransform(), nullptr);
    EXPECT_FLOAT_EQ(spSecond->GetShaderMap(1)->GetTextureTransform()->GetTranslate().y, 0.75f);
    EXPECT_FLOAT_EQ(spFirst->GetShaderMap(1)->GetTextureTransform()->GetTranslate().y, 0.25f);
    EXPECT_EQ(spController->ResolveMap(), spSecond->GetShaderMap(1));
}

TEST(NiTextureTransformControllerTest, MapReplacedInThePropertyIsTheOneDriven) {
    // A controller that kept the old map would write into a deleted one.
    NiPointer<NiTexturingProperty> spProperty = MakeProperty();
    NiPointer<NiTextureTransformController> spController =
        Drive(spProperty, spProperty->GetDetailMap(), NiTextureTransformController::TT_ROTATE, Ramp(0.0f, 1.0f));
    spController->AdvanceTo(0.25f);
    // The new map has no transform yet, so finding one with rotation 0.5 proves that the slot was
    // looked up again for this update.
    spProperty->SetDetailMap(new Map(nullptr, 5));
    spController->AdvanceTo(0.5f);
    ASSERT_NE(spProperty->GetDetailMap()->GetTextureTransform(), nullptr);
    EXPECT_FLOAT_EQ(spProperty->GetDetailMap()->GetTextureTransform()->GetRotate(), 0.5f);
}

class NiTextureTransformControllerStreamTest : public test_support::EngineStreamTest {
protected:
    // A 20.0.0.4 controller with a pose interpolator of 3.0, driving the given position.
    NiTextureTransformController* LoadCurrent(bool bShader, std::uint32_t uiIndex, std::uint32_t uiMember) {
        NifFile kFile(nif::V20_0_0_4, {"NiTextureTransformController", "NiFloatInterpolator"});
        NifControllerHead kHead;
        // Links are block numbers: 1 names the NiFloatInterpolator block written below.
        kHead.uiInterpolator = 1;
        // The controller's own fields follow the shared head in this order: a one-byte shader
        // flag, a 32-bit index and a 32-bit member. The reader has no names to go by, so a changed
        // order or width would shift what comes after.
        kHead.Write(kFile, 0).U8(bShader ? 1 : 0).U32(uiIndex).U32(uiMember);
        // A pose value of 3 and no key data, so the interpolator answers 3 whatever the time.
        kFile.Begin(1).F32(3.0f).U32(nif::NONE);
        return LoadTop<NiTextureTransformController>(kFile.End());
    }
};

TEST_F(NiTextureTransformControllerStreamTest, PositionBeyondThePropertysMapsStopsEveryUpdateAfterTheInterpolator) {
    struct Case {
        const char* pcName;
        bool bShader;
        std::uint32_t uiIndex;
    };
    // MakeProperty adds two shader maps, so index 2 is the first one past the end. Among the slots
    // it fills 0 and 2, which leaves slot 3 valid but empty, while 14 lies past the last slot.
    const Case akCases[] = {
        {"shader index at the count", true, 2},
        {"shader index beyond the count", true, 40},
        {"slot above 13", false, 14},
        {"empty slot", false, 3},
    };
    for (const Case& kCase : akCases) {
        SCOPED_TRACE(kCase.pcName);
        NiPointer<NiTextureTransformController> spController =
            LoadCurrent(kCase.bShader, kCase.uiIndex, NiTextureTransformController::TT_SCALE_U);
        // A position that fits no map is no load error. The file does not say how many maps a
        // later target will have, so the position can only be checked against a property once one
        // is attached.
        ASSERT_NE(spController, nullptr) << m_kStream.GetErrorText();
        NiPointer<NiTexturingProperty> spProperty = MakeProperty();
        NiPointer<CountingInterpolator> spCounting = new CountingInterpolator(2.0f);
        // Takes the place of the loaded interpolator so that calls can be counted.
        spController->SetInterpolator(spCounting);
        spController->AttachTo(spProperty);
        spController->AdvanceTo(0.25f);
        spController->AdvanceTo(0.5f);
        // Two updates at different times make two calls: the value is computed first, and the
        // missing map stops the update only afterwards. Anything an interpolator does while
        // computing therefore still happens.
        EXPECT_EQ(spCounting->m_uiCalls, 2u);
        EXPECT_EQ(spController->ResolveMap(), nullptr);
        // The update must not fall back to another map, so no map in any slot or shader entry may
        // have gained a transform.
        for (std::uint32_t i = 0; i < NiTexturingProperty::MAP_SLOT_COUNT; ++i) {
            if (spProperty->GetMap(i)) {
                EXPECT_EQ(spProperty->GetMap(i)->GetTextureTransform(), nullptr);
            }
        }
        for (std::uint32_t i = 0; i < spProperty->GetShaderMapCount(); ++i) {
            EXPECT_EQ(spProperty->GetShaderMap(i)->GetTextureTransform(), nullptr);
        }
        spController->AttachTo(nullptr);
    }
}

TEST_F(NiTextureTransformControllerStreamTest, ReadsPositionAndMemberAndDrivesTheMapOnceAttached) {
    NiPointer<NiTextureTransformController> spController =
        LoadCurrent(true, 1, NiTextureTransformController::TT_SCALE_V);
    ASSERT_NE(spController, nullptr) << m_kStream.GetErrorText();
    EXPECT_TRUE(spController->IsShaderMap());
    EXPECT_EQ(spController->GetMapIndex(), 1u);
    EXPECT_STREQ(spController->GetTargetKey(), "1-1-TT_SCALE_V");
    NiPointer<NiTexturingProperty> spProperty = MakeProperty();
    // The file gives no target, so the loaded position has had nothing to refer to until now.
    spController->AttachTo(spProperty);
    spController->AdvanceTo(0.5f);
    ASSERT_NE(spProperty->GetShaderMap(1)->GetTextureTransform(), nullptr);
    // V holds the pose value 3, while U keeps the 1 of the transform the update created.
    EXPECT_EQ(spProperty->GetShaderMap(1)->GetTextureTransform()->GetScale(), NiVec2(1.0f, 3.0f));
    spController->AttachTo(nullptr);
}

TEST_F(NiTextureTransformControllerStreamTest, OldFloatDataLinkBecomesTheInterpolator) {
    NifFile kFile(nif::V10_1_0_103, {"NiTextureTransformController", "NiFloatData"});
    // In this layout the link to the data block comes last, after the member, and the head names
    // no interpolator. Loading has to wrap the linked NiFloatData in an interpolator itself.
    NifControllerHead().Write(kFile, 0).U8(0).U32(2).U32(NiTextureTransformController::TT_ROTATE).U32(1);
    // Two linear keys, each a time and a value: (0, 0) and (1, 2). Time 0.25 therefore gives 0.5.
    kFile.Begin(1).U32(2).U32(KeyLinear).F32(0.0f).F32(0.0f).F32(1.0f).F32(2.0f);
    auto* pkController = LoadTop<NiTextureTransformController>(kFile.End());
    ASSERT_NE(pkController, nullptr) << m_kStream.GetErrorText();
    EXPECT_EQ(pkController->GetMapIndex(), 2u);
    EXPECT_EQ(pkController->GetMember(), NiTextureTransformController::TT_ROTATE);
    auto* pkInterpolator = NiDynamicCast<NiFloatInterpolator>(pkController->GetInterpolator());
    ASSERT_NE(pkInterpolator, nullptr);
    float fValue = 0.0f;
    ASSERT_TRUE(pkInterpolator->ComputeFloat(0.25f, nullptr, fValue));
    EXPECT_FLOAT_EQ(fValue, 0.5f);
}

TEST_F(NiTextureTransformControllerStreamTest, RoundTripCloneAndEqualityKeepPositionAndMember) {
    NiPointer<NiTexturingProperty> spProperty = MakeProperty();
    // Fills slot 1, which the last comparison needs. An empty slot would hand over a null map, and
    // the controller would fall back to position 0.
    spProperty->SetDarkMap(new Map(nullptr, 0));
    // Controllers that found their position on the property, then left it: compared and
    // saved without target.
    auto Detached = [&](const Map* pkMap, Member eMember) {
        NiPointer<NiTextureTransformController> spController =
            Drive(spProperty, pkMap, eMember, new NiFloatInterpolator(1.5f));
        // The position was found during construction and outlives the target, so a detached
        // controller still has something to compare, clone and save.
        spController->AttachTo(nullptr);
        return spController;
    };
    NiPointer<NiTextureTransformController> spController =
        Detached(spProperty->GetShaderMap(1), NiTextureTransformController::TT_SCALE_U);

    NiCloneContext kContext;
    NiPointer<NiTextureTransformController> spClone =
        static_cast<NiTextureTransformController*>(spController->MakeClone(kContext));
    EXPECT_TRUE(spClone->EqualsObject(spController));
    EXPECT_STREQ(spClone->GetTargetKey(), "1-1-TT_SCALE_U");

    NiPointer<NiTextureTransformController> spLoaded = test_support::RoundTrip(spController);
    ASSERT_NE(spLoaded, nullptr);
    EXPECT_TRUE(spLoaded->EqualsObject(spController));
    EXPECT_TRUE(spLoaded->IsShaderMap());
    EXPECT_EQ(spLoaded->GetMapIndex(), 1u);
    EXPECT_EQ(spLoaded->GetMember(), NiTextureTransformController::TT_SCALE_U);

    // Each of the three differs from spController in exactly one respect: the member, then the
    // index, then the shader flag. In the last one slot 1 and shader map 1 share the index, so
    // only the flag tells them apart.
    EXPECT_FALSE(Detached(spProperty->GetShaderMap(1), NiTextureTransformController::TT_SCALE_V)
                     ->EqualsObject(spController));
    EXPECT_FALSE(Detached(spProperty->GetShaderMap(0), NiTextureTransformController::TT_SCALE_U)
                     ->EqualsObject(spController));
    EXPECT_FALSE(Detached(spProperty->GetMap(1), NiTextureTransformController::TT_SCALE_U)
                     ->EqualsObject(spController));
}

TEST(NiTextureTransformControllerTest, WritesNothingToATargetOfAnotherClass) {
    NiPointer<NiMaterialProperty> spMaterial = new NiMaterialProperty();
    // Built without a property or map, so the position keeps its default values.
    NiPointer<NiTextureTransformController> spController = new NiTextureTransformController();
    NiPointer<CountingInterpolator> spCounting = new CountingInterpolator(2.0f);
    spController->SetInterpolator(spCounting);
    spController->SetKeyRange(0.0f, 1.0f);
    // AttachTo does not enforce AcceptsTarget: the material property becomes the target although
    // it is refused below. ResolveMap therefore has to check the class itself and return null, or
    // the update would treat a material as a texturing property.
    spController->AttachTo(spMaterial);
    spController->AdvanceTo(0.5f);
    EXPECT_EQ(spController->ResolveMap(), nullptr);
    EXPECT_FALSE(spController->AcceptsTarget(spMaterial));
    EXPECT_TRUE(spController->AcceptsTarget(MakeProperty()));
    float fValue = 4.0f;
    spController->GetTargetValue(fValue);
    // Without a map the argument stays as it was, just as with an empty slot.
    EXPECT_EQ(fValue, 4.0f);
    spController->AttachTo(nullptr);
}

}  // namespace
