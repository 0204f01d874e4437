/*
 * Checks a state that keeps one property per kind, in slots numbered by the property's own type. A
 * new state fills its slots with the library's shared defaults, SetProperty replaces the slot
 * matching the property's type, and a copy starts from its source's slots and then changes alone.
 * Reference counts show who holds a property, and the global change stamp shows that a state was
 * made, copied or altered. The defaults exist only between library start-up and shut-down, so the
 * fixture puts each test between the two calls.
 */
#include "engine/core/library/NiCoreLibrary.h"
#include "engine/core/properties/NiActiveProperties.h"
#include "engine/core/properties/NiAlphaProperty.h"
#include "engine/core/properties/NiDitherProperty.h"
#include "engine/core/properties/NiFogProperty.h"
#include "engine/core/properties/NiRendererSpecificProperty.h"
#include "engine/core/properties/NiShadeProperty.h"
#include "engine/core/properties/NiSpecularProperty.h"
#include "engine/core/properties/NiStencilProperty.h"
#include "engine/core/properties/NiVertexColorProperty.h"
#include "engine/core/properties/NiWireframeProperty.h"
#include "engine/core/properties/NiMaterialProperty.h"
#include "engine/core/properties/NiPropertyDefaults.h"
#include "engine/core/properties/NiTexturingProperty.h"
#include "engine/core/properties/NiZBufferProperty.h"

#include <gtest/gtest.h>

namespace {

class NiActivePropertiesTest : public ::testing::Test {
protected:
    // Start-up has to come before a test's first state, since the slots are filled from defaults
    // that are null while the library is down.
    void SetUp() override { NiCoreLibrary::Startup(); }
    void TearDown() override { NiCoreLibrary::Shutdown(); }
};

TEST_F(NiActivePropertiesTest, ANewStateHoldsTheDefaultOfEveryKindInItsTypeSlot) {
    NiPointer<NiActiveProperties> spState = new NiActiveProperties();
    for (std::uint32_t i = 0; i < NiProperty::MAX_TYPES; ++i) {
        SCOPED_TRACE(i);
        NiProperty* pkProperty = spState->GetProperty(i);
        ASSERT_NE(pkProperty, nullptr);
        EXPECT_EQ(pkProperty, NiGetDefaultProperty(i));
        EXPECT_EQ(pkProperty->GetPropertyType(), i);
    }
    // MAX_TYPES is a count, so valid slots run from 0 to MAX_TYPES - 1 and the first index past
    // them gives null.
    EXPECT_EQ(spState->GetProperty(NiProperty::MAX_TYPES), nullptr);
    EXPECT_EQ(spState->GetAlpha(), NiAlphaProperty::GetDefault());
    EXPECT_EQ(spState->GetTexturing(), NiTexturingProperty::GetDefault());
    EXPECT_EQ(spState->GetZBuffer(), NiZBufferProperty::GetDefault());
    EXPECT_EQ(NiGetDefaultProperty(NiProperty::MAX_TYPES), nullptr);
}

TEST_F(NiActivePropertiesTest, TheLaterOfTwoPropertiesOfOneKindWins) {
    NiPointer<NiActiveProperties> spState = new NiActiveProperties();
    NiPointer<NiAlphaProperty> spFirst = new NiAlphaProperty();
    NiPointer<NiAlphaProperty> spSecond = new NiAlphaProperty();
    NiPointer<NiMaterialProperty> spMaterial = new NiMaterialProperty();
    spState->SetProperty(spFirst);
    spState->SetProperty(spMaterial);
    spState->SetProperty(spSecond);
    // A null property has no type to pick a slot by, so the call must leave every slot alone:
    // spSecond still holds the alpha slot below.
    spState->SetProperty(nullptr);
    EXPECT_EQ(spState->GetAlpha(), spSecond);
    EXPECT_EQ(spState->GetMaterial(), spMaterial);
    // Replacing spFirst released the state's reference and leaves the local pointer's 1. spSecond
    // has 2, one from the local pointer and one from the slot.
    EXPECT_EQ(spFirst->GetReferenceCount(), 1u);
    EXPECT_EQ(spSecond->GetReferenceCount(), 2u);
    // Setting the property that already sits in the slot must balance its references, so the count
    // stays at 2 instead of growing to 3.
    spState->SetProperty(spSecond);
    EXPECT_EQ(spSecond->GetReferenceCount(), 2u);
}

TEST_F(NiActivePropertiesTest, ACopySharesThePropertiesAndChangesAlone) {
    NiPointer<NiActiveProperties> spParent = new NiActiveProperties();
    NiPointer<NiAlphaProperty> spAlpha = new NiAlphaProperty();
    spParent->SetProperty(spAlpha);

    NiPointer<NiActiveProperties> spChild = new NiActiveProperties(*spParent);
    // The copy must start its own count. Had it taken over the 1 of spParent, this would be 2.
    EXPECT_EQ(spChild->GetReferenceCount(), 1u);
    EXPECT_EQ(spChild->GetAlpha(), spAlpha);
    // The three holders are spAlpha itself, the parent's slot and the child's slot.
    EXPECT_EQ(spAlpha->GetReferenceCount(), 3u);

    NiPointer<NiAlphaProperty> spOwn = new NiAlphaProperty();
    spChild->SetProperty(spOwn);
    EXPECT_EQ(spChild->GetAlpha(), spOwn);
    EXPECT_EQ(spParent->GetAlpha(), spAlpha);

    // Clearing the only pointer destroys the copy and releases its slots, so spOwn falls from 2 to
    // 1. spAlpha had already gone from 3 to 2 when spOwn took its slot in the child.
    spChild = nullptr;
    EXPECT_EQ(spOwn->GetReferenceCount(), 1u);
    EXPECT_EQ(spAlpha->GetReferenceCount(), 2u);
}

// Every kind, set into a state, is what that kind's getter then returns.
TEST_F(NiActivePropertiesTest, EachKindSetIsReturnedByItsOwnGetter) {
    NiPointer<NiActiveProperties> spState = new NiActiveProperties();
    NiPointer<NiAlphaProperty> spAlpha = new NiAlphaProperty();
    NiPointer<NiDitherProperty> spDither = new NiDitherProperty();
    NiPointer<NiFogProperty> spFog = new NiFogProperty();
    NiPointer<NiMaterialProperty> spMaterial = new NiMaterialProperty();
    NiPointer<NiRendererSpecificProperty> spRendSpec = new NiRendererSpecificProperty();
    NiPointer<NiShadeProperty> spShade = new NiShadeProperty();
    NiPointer<NiSpecularProperty> spSpecular = new NiSpecularProperty();
    NiPointer<NiStencilProperty> spStencil = new NiStencilProperty();
    NiPointer<NiTexturingProperty> spTexturing = new NiTexturingProperty();
    NiPointer<NiVertexColorProperty> spVertexColor = new NiVertexColorProperty();
    NiPointer<NiWireframeProperty> spWireframe = new NiWireframeProperty();
    NiPointer<NiZBufferProperty> spZBuffer = new NiZBufferProperty();
    // Raw base pointers let twelve different pointer types share one loop, while the local smart
    // pointers keep the objects alive. SetProperty sees only a NiProperty*, so the slot must come
    // from the object's own type.
    for (NiProperty* pkProperty : std::initializer_list<NiProperty*>{
             spAlpha, spDither, spFog, spMaterial, spRendSpec, spShade, spSpecular, spStencil, spTexturing,
             spVertexColor, spWireframe, spZBuffer}) {
        spState->SetProperty(pkProperty);
    }
    EXPECT_EQ(spState->GetAlpha(), spAlpha);
    EXPECT_EQ(spState->GetDither(), spDither);
    EXPECT_EQ(spState->GetFog(), spFog);
    EXPECT_EQ(spState->GetMaterial(), spMaterial);
    EXPECT_EQ(spState->GetRendererSpecific(), spRendSpec);
    EXPECT_EQ(spState->GetShade(), spShade);
    EXPECT_EQ(spState->GetSpecular(), spSpecular);
    EXPECT_EQ(spState->GetStencil(), spStencil);
    EXPECT_EQ(spState->GetTexturing(), spTexturing);
    EXPECT_EQ(spState->GetVertexColor(), spVertexColor);
    EXPECT_EQ(spState->GetWireframe(), spWireframe);
    EXPECT_EQ(spState->GetZBuffer(), spZBuffer);
}

// Drawing skips work while the change stamp stands still and remembers states by
// address, so making a state, copying one and setting a slot must each move it.
TEST_F(NiActivePropertiesTest, MakingCopyingOrSettingAStateMovesTheChangeStamp) {
    std::uint64_t uiBefore = NiProperty::GetChangeStamp();
    NiPointer<NiActiveProperties> spState = new NiActiveProperties();
    EXPECT_NE(NiProperty::GetChangeStamp(), uiBefore);

    uiBefore = NiProperty::GetChangeStamp();
    NiPointer<NiActiveProperties> spCopy = new NiActiveProperties(*spState);
    EXPECT_NE(NiProperty::GetChangeStamp(), uiBefore);

    NiPointer<NiAlphaProperty> spAlpha = new NiAlphaProperty();
    // The stamp is read after the alpha property is made, so the change seen below can come only
    // from SetProperty.
    uiBefore = NiProperty::GetChangeStamp();
    spCopy->SetProperty(spAlpha);
    EXPECT_NE(NiProperty::GetChangeStamp(), uiBefore);
}

TEST_F(NiActivePropertiesTest, TheDefaultsLiveFromStartUpToShutDown) {
    // The baseline is taken with the library running, so it includes one default per type.
    const std::uint32_t uiLive = NiRefObject::LiveObjectCount();
    NiCoreLibrary::Shutdown();
    // Start-up also installs the default image converter, which holds a stream with its
    // texture catalog: two more counted objects.
    constexpr std::uint32_t uiConverterObjects = 2;
    EXPECT_EQ(NiRefObject::LiveObjectCount(), uiLive - NiProperty::MAX_TYPES - uiConverterObjects);
    for (std::uint32_t i = 0; i < NiProperty::MAX_TYPES; ++i) EXPECT_EQ(NiGetDefaultProperty(i), nullptr);
    // The library must be running again before the test ends, because TearDown shuts it down once
    // more.
    NiCoreLibrary::Startup();
    EXPECT_EQ(NiRefObject::LiveObjectCount(), uiLive);
    EXPECT_NE(NiGetDefaultProperty(NiProperty::STENCIL), nullptr);
}

}  // namespace
