/*
 * Checks how a screen polygon is loaded, saved, cloned, compared and described, and how it answers
 * damaged input. The stream tests build their input byte by byte with File and NifBytes, while the
 * others construct polygons directly from the shared arrays below. WriteTriangle lays out the
 * polygon's body both for input and for the bytes expected from a save, so reading and writing are
 * held to one layout. Properties sit in one slot per type, and a slot that was given none answers
 * with the default property of its type.
 */
#include "engine/core/screen/NiScreenPolygon.h"

#include "engine/core/library/NiStaticData.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/properties/NiActiveProperties.h"
#include "engine/core/properties/NiAlphaProperty.h"
#include "engine/core/properties/NiPropertyDefaults.h"
#include "engine/core/properties/NiTexturingProperty.h"
#include "engine/core/properties/NiWireframeProperty.h"
#include "engine/core/stream/NiObjectStream.h"

#include "tests/engine/core/properties/PropertyFiles.h"
#include "tests/support/NifBytes.h"
#include "tests/support/engine/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace test_support::nif;
using property_test::File;
using property_test::OldVersionStream;
using test_support::NifBytes;

// The last vertex is the only one with a z other than 0, and the last colour the only one with an
// alpha other than 1. Tests that look at index 2 therefore notice a lost final component as well
// as a wrong offset.
const NiVec3 kTriangle[3] = {NiVec3(0, 0, 0), NiVec3(10, 0, 0), NiVec3(0, 20, 1)};
const NiVec2 kUVs[3] = {NiVec2(0, 0), NiVec2(1, 0), NiVec2(0, 1)};
const NiRgba kColors[3] = {NiRgba(1, 0, 0, 1), NiRgba(0, 1, 0, 1), NiRgba(0, 0, 1, 0.5f)};

// The polygon's own fields as the newest layout writes them, up to the link list.
void WriteTriangle(NifBytes& kBytes, bool bUVs, bool bColors) {
    // One 16-bit count serves all three arrays; the optional ones carry only a presence byte and
    // no length. With colours but no texture coordinates the body takes 2 + 36 + 1 + 1 + 48 = 88
    // bytes.
    kBytes.U16(3);
    for (const NiVec3& kVertex : kTriangle) kBytes.F32(kVertex.x).F32(kVertex.y).F32(kVertex.z);
    kBytes.U8(bUVs ? 1 : 0);
    for (const NiVec2& kUV : kUVs) {
        // The test sits inside the loop, so an absent array leaves nothing behind but its zero
        // flag.
        if (bUVs) kBytes.F32(kUV.x).F32(kUV.y);
    }
    kBytes.U8(bColors ? 1 : 0);
    for (const NiRgba& kColor : kColors) {
        if (bColors) kBytes.F32(kColor.r).F32(kColor.g).F32(kColor.b).F32(kColor.a);
    }
}

class NiScreenPolygonTest : public test_support::EngineStreamTest {
protected:
    // A polygon linked to an alpha property (object 1) and a texturing property (object 2).
    static NifBytes TwoLinkFile() {
        // A type's position in this list is the object's index in the file, which is what the
        // links below refer to.
        File kFile(V20_0_0_4, {"NiScreenPolygon", "NiAlphaProperty", "NiTexturingProperty"});
        NifBytes& kBytes = kFile.Begin(0);
        WriteTriangle(kBytes, false, true);
        // Two links follow, to object 2 and then object 1. The order is the reverse of the
        // objects' order, so a loader that filled slots by link position or object index would not
        // pass by luck.
        kBytes.U32(2).U32(2).U32(1);
        kFile.Begin(1);
        kFile.Named("alpha", V20_0_0_4).U16(0x00ED).U8(128);
        kFile.Begin(2);
        kFile.Named("texturing", V20_0_0_4).U32(NiTexturingProperty::APPLY_MODULATE).U32(0).U32(0);
        return kFile.End();
    }

    // Callers test the result for null and print the error text of m_kStream, the fixture's stream
    // that did the loading.
    NiScreenPolygon* Load(const NifBytes& kBytes) { return LoadTop<NiScreenPolygon>(kBytes); }
};

TEST_F(NiScreenPolygonTest, LinkedPropertiesGoToTheSlotsOfTheirTypes) {
    NiScreenPolygon* pkPolygon = Load(TwoLinkFile());
    ASSERT_NE(pkPolygon, nullptr) << m_kStream.GetErrorText();
    ASSERT_EQ(pkPolygon->GetVertexCount(), 3);
    EXPECT_EQ(pkPolygon->GetVertices()[2], kTriangle[2]);
    // A zero presence byte must give a null array, not one filled with zeros.
    EXPECT_EQ(pkPolygon->GetTextures(), nullptr);
    ASSERT_NE(pkPolygon->GetColors(), nullptr);
    EXPECT_EQ(pkPolygon->GetColors()[2], kColors[2]);

    const NiActiveProperties* pkState = pkPolygon->GetPropertyState();
    ASSERT_NE(pkState, nullptr);
    // Walks every slot, so a property that landed in a second slot or displaced another type's
    // default is noticed too.
    for (std::uint32_t uiType = 0; uiType < NiProperty::MAX_TYPES; ++uiType) {
        const NiProperty* pkProperty = pkState->GetProperty(uiType);
        if (uiType == NiProperty::ALPHA) {
            ASSERT_NE(pkProperty, nullptr);
            EXPECT_TRUE(pkProperty->HasExactType(NiAlphaProperty::ms_kTypeObject));
            EXPECT_STREQ(pkProperty->GetName(), "alpha");
        } else if (uiType == NiProperty::TEXTURING) {
            ASSERT_NE(pkProperty, nullptr);
            EXPECT_TRUE(pkProperty->HasExactType(NiTexturingProperty::ms_kTypeObject));
            EXPECT_STREQ(pkProperty->GetName(), "texturing");
        } else {
            // Compares addresses: an unlinked slot holds the shared default object itself, not an
            // equal copy.
            EXPECT_EQ(pkProperty, NiGetDefaultProperty(uiType)) << uiType;
        }
    }
}

TEST_F(NiScreenPolygonTest, WritesTheCountTwelveAndALinkForEverySlot) {
    NiScreenPolygon* pkPolygon = Load(TwoLinkFile());
    ASSERT_NE(pkPolygon, nullptr) << m_kStream.GetErrorText();
    const std::string kSaved = test_support::SaveToBytes(pkPolygon);

    // The polygon is saved first, then its twelve properties in slot order.
    NifBytes kExpected;
    WriteTriangle(kExpected, false, true);
    // Only two properties were linked in the file that was loaded, yet twelve links are written,
    // because slots holding defaults are saved like the others.
    kExpected.U32(12);
    // The polygon is object 0, so its properties take the indices 1 to 12.
    for (std::uint32_t uiLink = 1; uiLink <= 12; ++uiLink) kExpected.U32(uiLink);
    // Searching for the block avoids spelling out the header and the property objects around it.
    // The count and the links are part of the block, so they must follow the colours directly.
    EXPECT_NE(kSaved.find(kExpected.Bytes()), std::string::npos);

    // A second stream reads the saved bytes, as the polygon loaded through m_kStream is still
    // needed for the comparison.
    NiObjectStream kLoader;
    ASSERT_TRUE(kLoader.LoadFromBuffer(kSaved.data(), static_cast<std::uint32_t>(kSaved.size())));
    auto* pkLoaded = NiDynamicCast<NiScreenPolygon>(kLoader.GetTopLevelObjectAt(0));
    ASSERT_NE(pkLoaded, nullptr);
    EXPECT_TRUE(pkPolygon->EqualsObject(pkLoaded));
    EXPECT_STREQ(pkLoaded->GetPropertyState()->GetTexturing()->GetName(), "texturing");
}

TEST_F(NiScreenPolygonTest, FilesBefore410MarkPresenceWithAWord) {
    File kFile(V4_2_1_0, {"NiScreenPolygon"});
    NifBytes& kBytes = kFile.Begin(0);
    kBytes.U16(3);
    for (const NiVec3& kVertex : kTriangle) kBytes.F32(kVertex.x).F32(kVertex.y).F32(kVertex.z);
    // The presence mark takes four bytes here instead of one. The value 7 shows that a word other
    // than 0 means present, not just 1.
    kBytes.U32(7);
    for (const NiVec2& kUV : kUVs) kBytes.F32(kUV.x).F32(kUV.y);
    // The first zero says there are no colours, the second that there are no links.
    kBytes.U32(0).U32(0);
    const NifBytes& kFull = kFile.End();

    // The file is built under V4_2_1_0 although its body has the older layout, so the reader is
    // given V4_0_0_2 to make the polygon read the presence marks as words.
    OldVersionStream kReader(V4_0_0_2);
    ASSERT_TRUE(kReader.LoadFromBuffer(kFull.Data(), kFull.Size())) << kReader.GetErrorText();
    auto* pkPolygon = NiDynamicCast<NiScreenPolygon>(kReader.GetTopLevelObjectAt(0));
    ASSERT_NE(pkPolygon, nullptr);
    ASSERT_NE(pkPolygon->GetTextures(), nullptr);
    EXPECT_EQ(pkPolygon->GetTextures()[1], kUVs[1]);
    EXPECT_EQ(pkPolygon->GetColors(), nullptr);
    // With an empty link list the polygon still has a property state, filled with defaults.
    EXPECT_EQ(pkPolygon->GetPropertyState()->GetAlpha(), NiGetDefaultProperty(NiProperty::ALPHA));
}

TEST_F(NiScreenPolygonTest, CloneCopiesTheArraysAndTheStateButSharesTheProperties) {
    NiPointer<NiScreenPolygon> spPolygon = new NiScreenPolygon(3, kTriangle, kUVs, nullptr);
    NiPointer<NiAlphaProperty> spAlpha = new NiAlphaProperty();
    // SetProperty is given no slot; the property's own type decides it, which is why GetAlpha
    // finds it below.
    spPolygon->GetPropertyState()->SetProperty(spAlpha);

    NiPointer<NiObject> spObject = spPolygon->Duplicate();
    auto* pkCopy = NiDynamicCast<NiScreenPolygon>(spObject.Get());
    ASSERT_NE(pkCopy, nullptr);
    // Equal contents come first; the address checks that follow then show that the vertices,
    // texture coordinates and state are separate storage.
    EXPECT_TRUE(spPolygon->EqualsObject(pkCopy));
    EXPECT_NE(pkCopy->GetVertices(), spPolygon->GetVertices());
    EXPECT_NE(pkCopy->GetTextures(), spPolygon->GetTextures());
    EXPECT_EQ(pkCopy->GetColors(), nullptr);
    EXPECT_NE(pkCopy->GetPropertyState(), spPolygon->GetPropertyState());
    // The same address as in the source: the state is copied, but the property it points to is
    // shared, so changing that property would show in both polygons.
    EXPECT_EQ(pkCopy->GetPropertyState()->GetAlpha(), spAlpha);

    // The copy's state is its own: a property set on it leaves the source alone.
    pkCopy->GetPropertyState()->SetProperty(new NiWireframeProperty());
    EXPECT_EQ(spPolygon->GetPropertyState()->GetWireframe(), NiGetDefaultProperty(NiProperty::WIREFRAME));
}

TEST_F(NiScreenPolygonTest, EqualityComparesArraysAndPropertiesSlotBySlot) {
    NiPointer<NiScreenPolygon> spBase = new NiScreenPolygon(3, kTriangle, kUVs, kColors);
    // Differs from kTriangle only in the z of the last vertex, 2 instead of 1, so the comparison
    // has to reach the final component.
    const NiVec3 kMoved[3] = {kTriangle[0], kTriangle[1], NiVec3(0, 20, 2)};
    struct Case {
        const char* pcWhat;
        NiPointer<NiScreenPolygon> spOther;
    };
    NiPointer<NiScreenPolygon> spOtherAlpha = new NiScreenPolygon(3, kTriangle, kUVs, kColors);
    NiPointer<NiAlphaProperty> spAlpha = new NiAlphaProperty();
    // spBase keeps the default in its alpha slot, so these flags are what sets the two properties
    // apart.
    spAlpha->SetFlags(0x00ED);
    spOtherAlpha->GetPropertyState()->SetProperty(spAlpha);
    // Each entry departs from spBase in one respect. The first passes the same arrays with a count
    // of 2, so the vertices it does hold all match and the count alone must decide.
    const std::vector<Case> kCases = {
        {"vertex count", new NiScreenPolygon(2, kTriangle, kUVs, kColors)},
        {"a vertex", new NiScreenPolygon(3, kMoved, kUVs, kColors)},
        {"no texture coordinates", new NiScreenPolygon(3, kTriangle, nullptr, kColors)},
        {"no colours", new NiScreenPolygon(3, kTriangle, kUVs, nullptr)},
        {"an alpha property of other settings", spOtherAlpha},
    };
    NiPointer<NiScreenPolygon> spSame = new NiScreenPolygon(3, kTriangle, kUVs, kColors);
    EXPECT_TRUE(spBase->EqualsObject(spSame));
    // Both directions are tried because a missing array is then once on the left and once on the
    // right; a check for null on one side only would fail here.
    for (const Case& kCase : kCases) {
        EXPECT_FALSE(spBase->EqualsObject(kCase.spOther)) << kCase.pcWhat;
        EXPECT_FALSE(kCase.spOther->EqualsObject(spBase)) << kCase.pcWhat;
    }
}

TEST_F(NiScreenPolygonTest, ViewerShowsTheVertexCountAndTheThreeArrays) {
    NiPointer<NiScreenPolygon> spPolygon = new NiScreenPolygon(3, kTriangle, nullptr, nullptr);
    NiDescription kLines;
    // Describing must also work while the texture and colour arrays are null, as they are here.
    spPolygon->DescribeFields(kLines);
    const std::uint32_t n = kLines.GetSize();
    // Guards the unsigned subtractions below: with 4 lines, n - 5 would wrap to 4294967295. The
    // class's own lines come last, so they are counted from the end.
    ASSERT_GE(n, 5u);
    EXPECT_STREQ(kLines.GetAt(n - 5), "--- NiScreenPolygon ---");
    EXPECT_STREQ(kLines.GetAt(n - 4), "m_usVertices = 3");
    // rfind with position 0 can match only at the start, which makes it a prefix test. The text
    // after the equals sign is left unchecked.
    EXPECT_EQ(std::string(kLines.GetAt(n - 3)).rfind("m_pkVertex = ", 0), 0u);
    EXPECT_EQ(std::string(kLines.GetAt(n - 2)).rfind("m_pkTexture = ", 0), 0u);
    EXPECT_EQ(std::string(kLines.GetAt(n - 1)).rfind("m_pkColor = ", 0), 0u);
    // Frees the lines, so it has to come after the last GetAt.
    NiFreeDescription(kLines);
}

TEST_F(NiScreenPolygonTest, DamagedFilesFailCleanly) {
    const std::vector<std::pair<const char*, NifBytes>> kCases = [] {
        std::vector<std::pair<const char*, NifBytes>> kFiles;
        {
            File kFile(V20_0_0_4, {"NiScreenPolygon"});
            // Announces 65535 vertices, which would take 786420 bytes, and supplies a single
            // float.
            kFile.Begin(0).U16(0xFFFF).F32(1.0f);
            kFiles.emplace_back("vertex count", kFile.End());
        }
        {
            File kFile(V20_0_0_4, {"NiScreenPolygon"});
            // 0x1000 is 4096 vertices, and all 12288 of their floats are present, so reading gets
            // past them. The texture coordinates then need 8192 floats and find one, which places
            // the failure in the second array.
            NifBytes& kBytes = kFile.Begin(0).U16(0x1000);
            for (int i = 0; i < 3 * 0x1000; ++i) kBytes.F32(0.0f);
            kBytes.U8(1).F32(1.0f);
            kFiles.emplace_back("texture coordinate count", kFile.End());
        }
        {
            File kFile(V20_0_0_4, {"NiScreenPolygon"});
            // A polygon without vertices, so the link count is the only thing wrong. At four bytes
            // a link, 0x40000000 links come to 4294967296 bytes, a product that wraps to 0 in 32
            // bits and would slip past a size check done in that width.
            kFile.Begin(0).U16(0).U8(0).U8(0).U32(0x40000000).U32(0);
            kFiles.emplace_back("link count", kFile.End());
        }
        {
            File kFile(V20_0_0_4, {"NiScreenPolygon"});
            // The count is right, but the link names object 5 in a file whose only object is
            // number 0.
            kFile.Begin(0).U16(0).U8(0).U8(0).U32(1).U32(5);
            kFiles.emplace_back("link past the objects", kFile.End());
        }
        return kFiles;
    }();
    // Each file gets a fresh reader, so an error code left by the previous case cannot satisfy
    // this one.
    for (const auto& [pcWhat, kBytes] : kCases) {
        NiObjectStream kReader;
        EXPECT_FALSE(kReader.LoadFromBuffer(kBytes.Data(), kBytes.Size())) << pcWhat;
        EXPECT_EQ(kReader.GetErrorCode(), NI_STREAM_DAMAGED) << pcWhat;
    }

    const NifBytes kGood = TwoLinkFile();
    // Cuts the good file at every length from 0 to one byte short of whole. Each cut must be
    // refused, so even the last byte has to be missed when it is absent.
    for (std::uint32_t uiSize = 0; uiSize < kGood.Size(); ++uiSize) {
        NiObjectStream kReader;
        EXPECT_FALSE(kReader.LoadFromBuffer(kGood.Data(), uiSize)) << uiSize;
    }
}

}  // namespace
