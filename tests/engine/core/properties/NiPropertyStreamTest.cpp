/*
 * Checks how properties are saved, loaded, compared and cloned, by running tables of cases through
 * shared loops. Expected files are built by hand from the field order, then compared with what the
 * writer produces and fed to the reader, so the two are tested independently. Another table
 * changes one member at a time to see whether equality notices it and whether a clone saves the
 * same bytes. Files in older layouts check which bits of the flags word each kind keeps, and
 * truncated files check that loading reports failure.
 */
#include "engine/core/object/NiCloneContext.h"
#include "engine/core/properties/NiAlphaProperty.h"
#include "engine/core/properties/NiDitherProperty.h"
#include "engine/core/properties/NiFogProperty.h"
#include "engine/core/properties/NiMaterialProperty.h"
#include "engine/core/properties/NiRendererSpecificProperty.h"
#include "engine/core/properties/NiShadeProperty.h"
#include "engine/core/properties/NiSpecularProperty.h"
#include "engine/core/properties/NiStencilProperty.h"
#include "engine/core/properties/NiVertexColorProperty.h"
#include "engine/core/properties/NiWireframeProperty.h"
#include "engine/core/properties/NiZBufferProperty.h"
#include "engine/core/stream/NiObjectStream.h"

#include "tests/engine/core/properties/PropertyFiles.h"
#include "tests/support/engine/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using namespace property_test;
using test_support::NifBytes;

using NiPropertyStreamTest = test_support::EngineStreamTest;

// Everything after the header line, which names the version differently in the writer.
std::string Body(const std::string& kBytes) {
    // Without a newline find returns npos, and adding 1 wraps it to 0, so the whole string comes
    // back.
    return kBytes.substr(kBytes.find('\n') + 1);
}

// One row of the save and load test: kBuild makes a property with some settings moved off their
// defaults, and kFields appends the bytes those settings must produce.
struct WriterCase {
    const char* pcClass;
    std::function<NiProperty*()> kBuild;
    // Adds only the fields of the kind itself, since the part shared by all properties has been
    // written by then.
    std::function<void(NifBytes&)> kFields;
};

TEST_F(NiPropertyStreamTest, EachKindWritesItsFieldsInOrderAndReadsThemBack) {
    const WriterCase kCases[] = {
        {"NiAlphaProperty",
         [] {
             auto* pk = new NiAlphaProperty();
             // 0x2ED is the default 0xEC with bit 0, blending, and bit 9, testing, switched on.
             pk->SetFlags(0x2ED);
             pk->SetTestRef(0x80);
             return pk;
         },
         [](NifBytes& k) { k.U16(0x2ED).U8(0x80); }},
        {"NiDitherProperty",
         [] {
             auto* pk = new NiDitherProperty();
             pk->SetDither(true);
             return pk;
         },
         [](NifBytes& k) { k.U16(1); }},
        {"NiFogProperty",
         [] {
             auto* pk = new NiFogProperty();
             pk->SetFog(true);
             // The function number sits above the switch bit: FOG_VERTEX_ALPHA is 2, and 2 shifted
             // left by one plus the switch gives the 0x5 in the expected bytes.
             pk->SetFogFunction(NiFogProperty::FOG_VERTEX_ALPHA);
             pk->SetDepth(0.25f);
             pk->SetFogColor(NiRgb(0.1f, 0.2f, 0.3f));
             return pk;
         },
         [](NifBytes& k) { k.U16(0x5).F32(0.25f).F32(0.1f).F32(0.2f).F32(0.3f); }},
        {"NiMaterialProperty",
         [] {
             auto* pk = new NiMaterialProperty();
             pk->SetEmittance(NiRgb(1.0f, 0.0f, 0.5f));
             pk->SetShineness(10.0f);
             pk->SetAlpha(0.5f);
             return pk;
         },
         [](NifBytes& k) {
             // The first nine floats are three colours left at their defaults: two greys of 0.5
             // and the black specular colour.
             k.F32(0.5f).F32(0.5f).F32(0.5f).F32(0.5f).F32(0.5f).F32(0.5f).F32(0).F32(0).F32(0);
             // Emittance, shininess and alpha follow in that order, with the values set above.
             k.F32(1.0f).F32(0.0f).F32(0.5f).F32(10.0f).F32(0.5f);
         }},
        {"NiRendererSpecificProperty", [] { return new NiRendererSpecificProperty(); }, [](NifBytes&) {}},
        {"NiShadeProperty", [] { return new NiShadeProperty(); }, [](NifBytes& k) { k.U16(1); }},
        {"NiSpecularProperty", [] { return new NiSpecularProperty(); }, [](NifBytes& k) { k.U16(0); }},
        {"NiStencilProperty",
         [] {
             // The switch takes one byte and the other fields four each. Untouched fields are
             // written too: function 4, the full mask, two zero actions and pass action 3. The
             // final 3 is DRAW_BOTH.
             auto* pk = new NiStencilProperty();
             pk->SetStencilOn(true);
             pk->SetStencilReference(9);
             pk->SetDrawMode(NiStencilProperty::DRAW_BOTH);
             return pk;
         },
         [](NifBytes& k) { k.U8(1).U32(4).U32(9).U32(0xFFFFFFFF).U32(0).U32(0).U32(3).U32(3); }},
        {"NiVertexColorProperty",
         [] {
             auto* pk = new NiVertexColorProperty();
             // The two modes are written as numbers of their own after the flags word: 2 for the
             // source set below, and 1 for the lighting mode, which keeps its default.
             pk->SetFlags(0x28);
             pk->SetSourceMode(NiVertexColorProperty::SOURCE_AMB_DIFF);
             return pk;
         },
         [](NifBytes& k) { k.U16(0x28).U32(2).U32(1); }},
        {"NiWireframeProperty",
         [] {
             auto* pk = new NiWireframeProperty();
             pk->SetWireframe(true);
             return pk;
         },
         [](NifBytes& k) { k.U16(1); }},
        {"NiZBufferProperty",
         [] {
             auto* pk = new NiZBufferProperty();
             // Turning writing off clears bit 1 of the default 3, so the flags are saved as 1. The
             // test function follows in its own 32-bit field.
             pk->SetZBufferWrite(false);
             pk->SetTestFunction(NiAlphaProperty::TEST_GREATER);
             return pk;
         },
         [](NifBytes& k) { k.U16(1).U32(4); }},
    };
    for (const WriterCase& kCase : kCases) {
        SCOPED_TRACE(kCase.pcClass);
        NiPointer<NiProperty> spProperty = kCase.kBuild();
        // The name is part of the saved bytes, so it has to match the one given to Named below.
        spProperty->SetName("p");
        File kFile(V20_0_0_4, {kCase.pcClass});
        kFile.Begin(0);
        kCase.kFields(kFile.Named("p", V20_0_0_4));
        const NifBytes& kExpected = kFile.End();
        EXPECT_EQ(Body(test_support::SaveToBytes(spProperty)), Body(kExpected.Bytes()));

        // The reader gets the hand-built bytes and not the writer's output, so an error made the
        // same way on both sides cannot cancel out.
        NiObjectStream kReader;
        ASSERT_TRUE(kReader.LoadFromBuffer(kExpected.Data(), kExpected.Size())) << kReader.GetErrorText();
        NiObject* pkLoaded = kReader.GetTopLevelObjectAt(0);
        // The exact type is settled first, because the cast to NiProperty below relies on it.
        ASSERT_TRUE(pkLoaded->HasExactType(*spProperty->GetTypeObject()));
        EXPECT_TRUE(pkLoaded->EqualsObject(spProperty));
        EXPECT_EQ(static_cast<NiProperty*>(pkLoaded)->GetPropertyType(), spProperty->GetPropertyType());
    }
}

// One row of the comparison test: kMake gives a default property and kChange moves a single member
// away from its default.
struct MemberCase {
    const char* pcWhat;
    std::function<NiProperty*()> kMake;
    std::function<void(NiProperty*)> kChange;
    // True if equality must notice the change, false if the two properties must still count as
    // equal.
    bool bCompared;
};

// Lets a row's change take the concrete type while the table stores functions on NiProperty. The
// cast inside holds because the same T is used in kMake, so a row's change must only ever be given
// objects from its own kMake.
template <class T>
MemberCase Member(const char* pcWhat, std::function<void(T*)> kChange, bool bCompared = true) {
    return {pcWhat, [] { return new T(); }, [kChange](NiProperty* pk) { kChange(static_cast<T*>(pk)); }, bCompared};
}

// Each member equality looks at tells two properties apart, each one it leaves out does
// not, and a clone carries every member (compared or not) over, so it equals its source
// and saves the same bytes.
TEST_F(NiPropertyStreamTest, EveryComparedMemberTellsPropertiesApartAndClonesCopyEveryMember) {
    using Alpha = NiAlphaProperty;
    using Stencil = NiStencilProperty;
    // A row works only if its new value differs from the default. The flag rows marked false
    // change just the bits equality skips: depth flags go from 3 to 7, which leaves the test and
    // write bits alone and adds bit 2.
    const MemberCase kCases[] = {
        Member<Alpha>("alpha blending", [](Alpha* pk) { pk->SetAlphaBlending(true); }),
        Member<Alpha>("source factor", [](Alpha* pk) { pk->SetSrcBlendMode(Alpha::ALPHA_ONE); }),
        Member<Alpha>("destination factor", [](Alpha* pk) { pk->SetDestBlendMode(Alpha::ALPHA_ZERO); }),
        Member<Alpha>("alpha testing", [](Alpha* pk) { pk->SetAlphaTesting(true); }),
        Member<Alpha>("alpha test function", [](Alpha* pk) { pk->SetTestMode(Alpha::TEST_GREATER); }),
        Member<Alpha>("alpha test reference", [](Alpha* pk) { pk->SetTestRef(5); }),
        Member<Alpha>("no-sorter hint", [](Alpha* pk) { pk->SetNoSorter(true); }, false),
        Member<NiDitherProperty>("dither switch", [](NiDitherProperty* pk) { pk->SetDither(true); }),
        Member<NiShadeProperty>("shade switch", [](NiShadeProperty* pk) { pk->SetSmooth(false); }),
        Member<NiSpecularProperty>("specular switch", [](NiSpecularProperty* pk) { pk->SetSpecular(true); }),
        Member<NiWireframeProperty>("wireframe switch", [](NiWireframeProperty* pk) { pk->SetWireframe(true); }),
        Member<NiWireframeProperty>("switch flags past bit 0",
                                    [](NiWireframeProperty* pk) { pk->SetFlags(0x0002); }, false),
        Member<NiFogProperty>("fog switch", [](NiFogProperty* pk) { pk->SetFog(true); }),
        Member<NiFogProperty>("fog function",
                              [](NiFogProperty* pk) { pk->SetFogFunction(NiFogProperty::FOG_RANGE_SQ); }),
        Member<NiFogProperty>("fog depth", [](NiFogProperty* pk) { pk->SetDepth(0.5f); }),
        Member<NiFogProperty>("fog colour", [](NiFogProperty* pk) { pk->SetFogColor(NiRgb(0.0f, 0.0f, 0.5f)); }),
        Member<NiMaterialProperty>("ambient", [](NiMaterialProperty* pk) { pk->SetAmbientColor(NiRgb(1, 0, 0)); }),
        Member<NiMaterialProperty>("diffuse", [](NiMaterialProperty* pk) { pk->SetDiffuseColor(NiRgb(0, 1, 0)); }),
        Member<NiMaterialProperty>("specular", [](NiMaterialProperty* pk) { pk->SetSpecularColor(NiRgb(0, 0, 1)); }),
        Member<NiMaterialProperty>("emittance", [](NiMaterialProperty* pk) { pk->SetEmittance(NiRgb(1, 1, 0)); }),
        Member<NiMaterialProperty>("shininess", [](NiMaterialProperty* pk) { pk->SetShineness(8.0f); }),
        Member<NiMaterialProperty>("material alpha", [](NiMaterialProperty* pk) { pk->SetAlpha(0.25f); }),
        Member<NiMaterialProperty>("revision", [](NiMaterialProperty* pk) { pk->IncrementRevisionID(); }, false),
        Member<Stencil>("stencil switch", [](Stencil* pk) { pk->SetStencilOn(true); }),
        Member<Stencil>("stencil function", [](Stencil* pk) { pk->SetStencilFunction(Stencil::TEST_EQUAL); }),
        Member<Stencil>("stencil reference", [](Stencil* pk) { pk->SetStencilReference(3); }),
        Member<Stencil>("stencil mask", [](Stencil* pk) { pk->SetStencilMask(0xFF); }),
        Member<Stencil>("stencil fail", [](Stencil* pk) { pk->SetStencilFailAction(Stencil::ACTION_ZERO); }),
        Member<Stencil>("stencil depth fail",
                        [](Stencil* pk) { pk->SetStencilPassZFailAction(Stencil::ACTION_INVERT); }),
        Member<Stencil>("stencil pass", [](Stencil* pk) { pk->SetStencilPassAction(Stencil::ACTION_REPLACE); }),
        Member<Stencil>("stencil faces", [](Stencil* pk) { pk->SetDrawMode(Stencil::DRAW_CW); }),
        Member<NiVertexColorProperty>("colour source", [](NiVertexColorProperty* pk) {
            pk->SetSourceMode(NiVertexColorProperty::SOURCE_EMISSIVE);
        }),
        Member<NiVertexColorProperty>("colour lighting", [](NiVertexColorProperty* pk) {
            pk->SetLightingMode(NiVertexColorProperty::LIGHTING_E);
        }),
        Member<NiVertexColorProperty>("colour flags", [](NiVertexColorProperty* pk) { pk->SetFlags(0x0028); },
                                      false),
        Member<NiZBufferProperty>("depth test", [](NiZBufferProperty* pk) { pk->SetZBufferTest(false); }),
        Member<NiZBufferProperty>("depth write", [](NiZBufferProperty* pk) { pk->SetZBufferWrite(false); }),
        Member<NiZBufferProperty>("depth function",
                                  [](NiZBufferProperty* pk) { pk->SetTestFunction(NiAlphaProperty::TEST_LESS); }),
        Member<NiZBufferProperty>("depth flags past bit 1", [](NiZBufferProperty* pk) { pk->SetFlags(0x0007); },
                                  false),
    };
    for (const MemberCase& kCase : kCases) {
        SCOPED_TRACE(kCase.pcWhat);
        NiPointer<NiProperty> spDefault = kCase.kMake();
        NiPointer<NiProperty> spChanged = kCase.kMake();
        // Two untouched properties must be equal first, otherwise a difference found after the
        // change would prove nothing about that member.
        ASSERT_TRUE(spChanged->EqualsObject(spDefault));
        kCase.kChange(spChanged);
        EXPECT_EQ(spChanged->EqualsObject(spDefault), !kCase.bCompared);
        // Equality is asked from both sides, so a comparison that works in one direction only is
        // caught.
        EXPECT_EQ(spDefault->EqualsObject(spChanged), !kCase.bCompared);

        NiCloneContext kContext;
        NiPointer<NiProperty> spClone = static_cast<NiProperty*>(spChanged->MakeClone(kContext));
        EXPECT_TRUE(spClone->EqualsObject(spChanged));
        // The saved bytes cover settings that equality skips, such as the no-sorter bit of the
        // alpha flags. A material's revision is in neither, so its row shows only that the
        // revision does not affect them.
        EXPECT_EQ(Body(test_support::SaveToBytes(spClone)), Body(test_support::SaveToBytes(spChanged)));
    }
}

// One row for an older layout: the version the property is written and read in, the flags word
// stored in its shared part, the bytes that follow, and the checks on the loaded object.
struct OldCase {
    const char* pcName;
    std::uint32_t uiVersion;
    const char* pcClass;
    std::uint16_t usOldFlags;
    std::function<void(NifBytes&)> kFields;
    std::function<void(NiObject*)> kCheck;
};

// Below 10.0.1.2 the flags word sits in the property part and each kind keeps the bits
// it knows; the oldest fog layout moves them.
TEST_F(NiPropertyStreamTest, OldFilesTakeTheirSettingsFromThePropertyFlagsWord) {
    const OldCase kCases[] = {
        {"alpha keeps 14 bits", V10_0_1_0, "NiAlphaProperty", 0xFFFF, [](NifBytes& k) { k.U8(7); },
         [](NiObject* pk) {
             // 0xFFFF cut to 14 bits is 0x3FFF, so the two highest bits are dropped.
             EXPECT_EQ(static_cast<NiAlphaProperty*>(pk)->GetFlags(), 0x3FFF);
             EXPECT_EQ(static_cast<NiAlphaProperty*>(pk)->GetTestRef(), 7);
         }},
        {"a switch keeps bit 0", V10_0_1_0, "NiShadeProperty", 0x0002, [](NifBytes&) {},
         [](NiObject* pk) { EXPECT_EQ(static_cast<NiShadeProperty*>(pk)->GetFlags(), 0); }},
        {"the oldest fog moves its bits", V4_0_0_2, "NiFogProperty", 0x000A,
         [](NifBytes& k) { k.F32(2.0f).F32(1.0f).F32(1.0f).F32(1.0f); },
         [](NiObject* pk) {
             auto* pkFog = static_cast<NiFogProperty*>(pk);
             // 0x000A has bits 1 and 3 set, and they arrive as bits 0 and 1. That reads as fog on
             // with function 1, FOG_RANGE_SQ.
             EXPECT_EQ(pkFog->GetFlags(), 0x0003);
             EXPECT_TRUE(pkFog->GetFog());
             EXPECT_EQ(pkFog->GetFogFunction(), NiFogProperty::FOG_RANGE_SQ);
             EXPECT_EQ(pkFog->GetDepth(), 2.0f);
         }},
        {"newer fog keeps 3 bits", V5_0_0_22, "NiFogProperty", 0x000F,
         [](NifBytes& k) { k.F32(1.0f).F32(0.0f).F32(0.0f).F32(0.0f); },
         [](NiObject* pk) { EXPECT_EQ(static_cast<NiFogProperty*>(pk)->GetFlags(), 0x0007); }},
        {"vertex colours keep 3 bits", V10_0_1_0, "NiVertexColorProperty", 0x00FF,
         [](NifBytes& k) { k.U32(1).U32(0); },
         [](NiObject* pk) {
             auto* pkVertex = static_cast<NiVertexColorProperty*>(pk);
             // The modes come from their own fields, source first and lighting second, and not
             // from the flags word.
             EXPECT_EQ(pkVertex->GetFlags(), 0x0007);
             EXPECT_EQ(pkVertex->GetSourceMode(), NiVertexColorProperty::SOURCE_EMISSIVE);
             EXPECT_EQ(pkVertex->GetLightingMode(), NiVertexColorProperty::LIGHTING_E);
         }},
        {"depth keeps 2 bits and its function", V10_0_1_0, "NiZBufferProperty", 0x0006,
         [](NifBytes& k) { k.U32(6); },
         [](NiObject* pk) {
             // 0x0006 is binary 110, and keeping the low two bits leaves 2: depth writing on,
             // depth test off. The function 6 comes from the field after it.
             EXPECT_EQ(static_cast<NiZBufferProperty*>(pk)->GetFlags(), 0x0002);
             EXPECT_EQ(static_cast<NiZBufferProperty*>(pk)->GetTestFunction(), 6u);
         }},
        {"depth before 4.1.0.5 has no function", V4_1_0_4, "NiZBufferProperty", 0x0001, [](NifBytes&) {},
         [](NiObject* pk) {
             EXPECT_EQ(static_cast<NiZBufferProperty*>(pk)->GetFlags(), 0x0001);
             // No function is stored in this layout, so the loaded property keeps the default 3.
             EXPECT_EQ(static_cast<NiZBufferProperty*>(pk)->GetTestFunction(), 3u);
         }},
    };
    for (const OldCase& kCase : kCases) {
        SCOPED_TRACE(kCase.pcName);
        const std::uint32_t uiFrame = kCase.uiVersion < V4_2_1_0 ? V4_2_1_0 : kCase.uiVersion;
        File kFile(uiFrame, {kCase.pcClass});
        kFile.Begin(0);
        kCase.kFields(kFile.Named("old", kCase.uiVersion, true, kCase.usOldFlags));
        const NifBytes& kBytes = kFile.End();
        // The reader is told the row's version, not the frame's, so that it picks the old property
        // layout.
        OldVersionStream kReader(kCase.uiVersion);
        ASSERT_TRUE(kReader.LoadFromBuffer(kBytes.Data(), kBytes.Size())) << kReader.GetErrorText();
        kCase.kCheck(kReader.GetTopLevelObjectAt(0));
    }
}

// The bytes match the stencil row of the save and load test, where the full file loads, so a
// failure here comes from the cut alone. Lengths run from 0 to one byte short of the end, which
// also cuts inside multi-byte fields.
TEST_F(NiPropertyStreamTest, EveryCutShortPropertyFileFailsCleanly) {
    File kFile(V20_0_0_4, {"NiStencilProperty"});
    kFile.Begin(0);
    kFile.Named("p", V20_0_0_4).U8(1).U32(4).U32(9).U32(0xFFFFFFFF).U32(0).U32(0).U32(3).U32(3);
    const NifBytes& kBytes = kFile.End();
    for (std::uint32_t uiSize = 0; uiSize < kBytes.Size(); ++uiSize) {
        // A new stream for each length keeps one failed load from affecting the next.
        NiObjectStream kReader;
        EXPECT_FALSE(kReader.LoadFromBuffer(kBytes.Data(), uiSize)) << uiSize;
    }
}

}  // namespace
