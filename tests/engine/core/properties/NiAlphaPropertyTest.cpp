/*
 * Checks which defaults the properties start with, how the alpha property packs its settings into
 * one flags word, and how equality and the text description treat those settings. The alpha cases
 * compare the whole word, so a setter that disturbs a neighbouring field is caught. Describe and
 * Contains turn an object's description into strings and search them. Stencil, depth and fog are
 * covered through their defaults alone.
 */
#include "engine/core/object/NiDescribe.h"
#include "engine/core/properties/NiAlphaProperty.h"
#include "engine/core/properties/NiFogProperty.h"
#include "engine/core/properties/NiStencilProperty.h"
#include "engine/core/properties/NiZBufferProperty.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The lines are copied into strings before NiFreeDescription releases them, so the result stays
// valid after the return.
std::vector<std::string> Describe(const NiObject& kObject) {
    NiDescription kLines;
    kObject.DescribeFields(kLines);
    std::vector<std::string> kTexts;
    for (std::uint32_t i = 0; i < kLines.GetSize(); ++i) kTexts.emplace_back(kLines.GetAt(i));
    NiFreeDescription(kLines);
    return kTexts;
}

// A whole line must match, so "m_eSrcBlend = 15" is not found in a line reading "m_eSrcBlend =
// 150".
bool Contains(const std::vector<std::string>& kLines, const std::string& kLine) {
    for (const std::string& kEach : kLines) {
        if (kEach == kLine) return true;
    }
    return false;
}

TEST(NiAlphaPropertyTest, TheDefaultFlagsBlendSourceAlphaOverInverseSourceAlphaWithBothSwitchesOff) {
    NiPointer<NiAlphaProperty> spAlpha = new NiAlphaProperty();
    // 0xEC is binary 1110 1100. Bit 0, blending, is clear; the four bits from bit 1 give 6 for the
    // source; the bits from bit 5 give 7 for the destination. Bit 9, testing, and the bits above
    // it are clear as well.
    EXPECT_EQ(spAlpha->GetFlags(), 0x00EC);
    EXPECT_FALSE(spAlpha->GetAlphaBlending());
    EXPECT_EQ(spAlpha->GetSrcBlendMode(), 6);
    EXPECT_EQ(spAlpha->GetDestBlendMode(), 7);
    EXPECT_FALSE(spAlpha->GetAlphaTesting());
    EXPECT_EQ(spAlpha->GetTestMode(), 0);
    EXPECT_FALSE(spAlpha->GetNoSorter());
    EXPECT_EQ(spAlpha->GetTestRef(), 0);

    spAlpha->SetAlphaBlending(true);
    EXPECT_EQ(spAlpha->GetFlags(), 0x00ED);
    spAlpha->SetAlphaBlending(false);
    EXPECT_EQ(spAlpha->GetFlags(), 0x00EC);
}

TEST(NiAlphaPropertyTest, EachSetterTouchesOnlyItsOwnBits) {
    struct Case {
        const char* pcName;
        void (*pfnSet)(NiAlphaProperty&);
        std::uint16_t usFlags;
    };
    const Case kCases[] = {
        {"source ONE", [](NiAlphaProperty& k) { k.SetSrcBlendMode(NiAlphaProperty::ALPHA_ONE); }, 0x00E0},
        {"source SRCALPHASAT", [](NiAlphaProperty& k) { k.SetSrcBlendMode(NiAlphaProperty::ALPHA_SRCALPHASAT); },
         0x00F4},
        {"destination ZERO", [](NiAlphaProperty& k) { k.SetDestBlendMode(NiAlphaProperty::ALPHA_ZERO); }, 0x002C},
        {"test on", [](NiAlphaProperty& k) { k.SetAlphaTesting(true); }, 0x02EC},
        {"test NEVER", [](NiAlphaProperty& k) { k.SetTestMode(NiAlphaProperty::TEST_NEVER); }, 0x1CEC},
        {"no sorter", [](NiAlphaProperty& k) { k.SetNoSorter(true); }, 0x20EC},
    };
    for (const Case& kCase : kCases) {
        SCOPED_TRACE(kCase.pcName);
        // Each row starts from a fresh property, so its expected word is 0x00EC with one field
        // changed. TEST_NEVER, for example, puts 7 at bit 10, which adds 0x1C00 and gives 0x1CEC.
        NiPointer<NiAlphaProperty> spAlpha = new NiAlphaProperty();
        kCase.pfnSet(*spAlpha);
        EXPECT_EQ(spAlpha->GetFlags(), kCase.usFlags);
    }
}

TEST(NiAlphaPropertyTest, TheNoSortHintTakesNoPartInEquality) {
    NiPointer<NiAlphaProperty> spA = new NiAlphaProperty();
    NiPointer<NiAlphaProperty> spB = new NiAlphaProperty();
    spB->SetNoSorter(true);
    EXPECT_TRUE(spA->EqualsObject(spB));
    spB->SetTestRef(128);
    EXPECT_FALSE(spA->EqualsObject(spB));
    // The reference goes back to its default so that alpha testing alone decides the next
    // comparison. The no-sorter hint is still set and must not count.
    spB->SetTestRef(0);
    spB->SetAlphaTesting(true);
    EXPECT_FALSE(spA->EqualsObject(spB));
}

TEST(NiAlphaPropertyTest, TheViewerNamesEnumerationsByTheirEnumerators) {
    NiPointer<NiAlphaProperty> spAlpha = new NiAlphaProperty();
    spAlpha->SetTestMode(NiAlphaProperty::TEST_GREATEREQUAL);
    const std::vector<std::string> kLines = Describe(*spAlpha);
    EXPECT_TRUE(Contains(kLines, "--- NiProperty ---"));
    EXPECT_TRUE(Contains(kLines, "--- NiAlphaProperty ---"));
    EXPECT_TRUE(Contains(kLines, "m_eSrcBlend = ALPHA_SRCALPHA"));
    EXPECT_TRUE(Contains(kLines, "m_eDestBlend = ALPHA_INVSRCALPHA"));
    EXPECT_TRUE(Contains(kLines, "m_eTestMode = TEST_GREATEREQUAL"));
    EXPECT_TRUE(Contains(kLines, "m_bAlpha = false"));

    // A value past the enumeration shows as its number.
    spAlpha->SetSrcBlendMode(static_cast<NiAlphaProperty::AlphaFunction>(15));
    EXPECT_TRUE(Contains(Describe(*spAlpha), "m_eSrcBlend = 15"));
}

// The stencil test counts its functions the other way round from the alpha and depth tests.
TEST(NiAlphaPropertyTest, StencilAndDepthDefaultsNameTheirFunctionsInTheirOwnOrder) {
    NiPointer<NiStencilProperty> spStencil = new NiStencilProperty();
    EXPECT_EQ(spStencil->GetStencilFunction(), 4u);
    EXPECT_TRUE(Contains(Describe(*spStencil), "m_eTest = TEST_GREATER"));
    EXPECT_EQ(spStencil->GetStencilMask(), 0xFFFFFFFFu);
    EXPECT_EQ(spStencil->GetStencilPassAction(), NiStencilProperty::ACTION_INCREMENT);

    NiPointer<NiZBufferProperty> spZBuffer = new NiZBufferProperty();
    // The 3 in the flags is bit 0 for the depth test plus bit 1 for depth writing. The 3 of the
    // test function is a separate value.
    EXPECT_EQ(spZBuffer->GetFlags(), 3);
    EXPECT_EQ(spZBuffer->GetTestFunction(), 3u);
    EXPECT_TRUE(Contains(Describe(*spZBuffer), "m_eTest = TEST_LESSEQUAL"));
}

TEST(NiAlphaPropertyTest, FogStartsOffWithLinearDepthOneAndBlack) {
    NiPointer<NiFogProperty> spFog = new NiFogProperty();
    // A zero word covers both settings: bit 0 is the fog switch, and the function number above it
    // is 0, FOG_Z_LINEAR.
    EXPECT_EQ(spFog->GetFlags(), 0);
    EXPECT_FALSE(spFog->GetFog());
    EXPECT_EQ(spFog->GetFogFunction(), NiFogProperty::FOG_Z_LINEAR);
    EXPECT_EQ(spFog->GetDepth(), 1.0f);
    EXPECT_EQ(spFog->GetFogColor(), NiRgb(0.0f, 0.0f, 0.0f));
}

}  // namespace
