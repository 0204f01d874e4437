/*
 * Checks a screen texture's list of rectangles together with its texturing property, dirty flags
 * and renderer hooks. Most tests start from MakeScreenTexture, whose rectangles differ by index so
 * that order and offsets can be checked. Stream tests look at the saved bytes directly, counting
 * back from the end of the file, and the drawing tests use a RecordingRenderer that notes what it
 * was asked to draw or drop.
 */
#include "engine/core/screen/NiScreenTexture.h"

#include "engine/core/library/NiStaticData.h"
#include "engine/core/properties/NiTexturingProperty.h"
#include "engine/core/stream/NiObjectStream.h"

#include "tests/support/NifBytes.h"
#include "tests/support/engine/RecordingRenderer.h"
#include "tests/support/engine/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

using test_support::NifBytes;
using test_support::RecordingRenderer;

using NiScreenTextureTest = test_support::EngineStreamTest;

// Rectangle i gets values derived from i: number 3 has pixel top 3, texture top 6 and alpha 3. The
// property may be null, which gives a texture without one.
NiPointer<NiScreenTexture> MakeScreenTexture(std::uint32_t uiRects, NiTexturingProperty* pkTexProp) {
    NiPointer<NiScreenTexture> spScreen = new NiScreenTexture(pkTexProp);
    for (std::uint32_t i = 0; i < uiRects; ++i) {
        const auto usI = static_cast<std::uint16_t>(i);
        // The sums are computed as int, so they are cast back to the 16-bit parameters.
        spScreen->AddScreenRect(usI, static_cast<std::uint16_t>(usI + 1), 16, 8, static_cast<std::uint16_t>(usI * 2),
                                4, NiRgba(0.5f, 0.25f, 1.0f, static_cast<float>(i)));
    }
    return spScreen;
}

TEST_F(NiScreenTextureTest, AppendedRectanglesStayInOrder) {
    NiPointer<NiScreenTexture> spScreen = MakeScreenTexture(5, nullptr);
    ASSERT_EQ(spScreen->GetNumScreenRects(), 5u);
    for (std::uint16_t i = 0; i < 5; ++i) {
        const NiScreenTexture::ScreenRect* pkRect = spScreen->GetScreenRect(i);
        ASSERT_NE(pkRect, nullptr);
        EXPECT_EQ(pkRect->m_usPixTop, i);
        EXPECT_EQ(pkRect->m_usTexTop, i * 2);
        EXPECT_EQ(pkRect->m_kColor.a, static_cast<float>(i));
    }
    // An index equal to the count answers null instead of reaching past the list.
    EXPECT_EQ(spScreen->GetScreenRect(5), nullptr);
    EXPECT_EQ(NiScreenTexture::ScreenRect().m_kColor, NiRgba(0, 0, 0, 0));
}

// Repeating a rectangle the texture holds, at each capacity step: the growth that makes room
// must not drop the rectangle being copied.
TEST_F(NiScreenTextureTest, ARectangleOfItsOwnCanBeAppendedAgain) {
    NiPointer<NiScreenTexture> spScreen = MakeScreenTexture(1, nullptr);
    for (std::uint32_t i = 1; i < 9; ++i) {
        // The argument refers to the last rectangle inside the texture's own storage. If that
        // storage moved before the value was copied, the new entry would be read from released
        // memory.
        spScreen->AddScreenRect(*spScreen->GetScreenRect(i - 1));
        ASSERT_EQ(spScreen->GetNumScreenRects(), i + 1);
        // Each entry is copied from the one before it, so a single bad copy would show in all that
        // follow.
        EXPECT_EQ(*spScreen->GetScreenRect(i), *spScreen->GetScreenRect(0)) << i;
    }
}

// The stored rectangle: six u16 in record order and the colour, then the property link.
TEST_F(NiScreenTextureTest, StoresEachRectangleAsSixShortsAndAColour) {
    NiPointer<NiScreenTexture> spScreen = new NiScreenTexture();
    // Six different numbers and four different colour parts, so two swapped fields cannot go
    // unnoticed.
    spScreen->AddScreenRect(1, 2, 3, 4, 5, 6, NiRgba(0.25f, 0.5f, 0.75f, 1.0f));
    const std::string kBytes = test_support::SaveToBytes(spScreen);

    // A count of 1, six shorts, four floats and the link make 4 + 12 + 16 + 4 = 36 bytes. The
    // closing 0xFFFFFFFF is how a null property link is stored.
    const NifBytes kExpected =
        NifBytes().U32(1).U16(1).U16(2).U16(3).U16(4).U16(5).U16(6).F32(0.25f).F32(0.5f).F32(0.75f).F32(1.0f).U32(
            0xFFFFFFFF);
    // A one-object file ends with 8 bytes after the object.
    ASSERT_GT(kBytes.size(), kExpected.Size() + 8);
    // The size check above keeps this unsigned subtraction from wrapping.
    const std::size_t uiStart = kBytes.size() - 8 - kExpected.Size();
    EXPECT_TRUE(std::equal(kExpected.Bytes().begin(), kExpected.Bytes().end(), kBytes.begin() + uiStart));
}

TEST_F(NiScreenTextureTest, RoundTripsWithItsTexturingProperty) {
    NiPointer<NiTexturingProperty> spTexProp = new NiTexturingProperty();
    spTexProp->SetApplyMode(NiTexturingProperty::APPLY_DECAL);
    NiPointer<NiScreenTexture> spScreen = MakeScreenTexture(3, spTexProp);
    // Set to a nonzero value so that the 0 after loading shows the flags are not stored. The two
    // textures still compare equal with different flags.
    spScreen->SetDirtyFlags(7);
    NiPointer<NiScreenTexture> spLoaded = test_support::RoundTrip(spScreen);
    ASSERT_NE(spLoaded, nullptr);
    NiScreenTexture* pkLoaded = spLoaded;
    EXPECT_TRUE(spScreen->EqualsObject(pkLoaded));
    ASSERT_NE(pkLoaded->GetTexturingProperty(), nullptr);
    EXPECT_EQ(pkLoaded->GetTexturingProperty()->GetApplyMode(), NiTexturingProperty::APPLY_DECAL);
    EXPECT_EQ(pkLoaded->GetDirtyFlags(), 0);
}

TEST_F(NiScreenTextureTest, RectangleCountsPastTheFileAreRefusedBeforeAllocating) {
    NiPointer<NiScreenTexture> spScreen = MakeScreenTexture(2, nullptr);
    std::string kBytes = test_support::SaveToBytes(spScreen);
    // Count, two rectangles of 28 bytes, the link, then the file's last 8 bytes.
    const std::size_t uiCount = kBytes.size() - 8 - 4 - 2 * 28 - 4;
    std::uint32_t uiStored = 0;
    std::memcpy(&uiStored, kBytes.data() + uiCount, 4);
    // Finding the known count of 2 proves the offset before it is used to damage the file; a wrong
    // offset would spoil some other field and make the test pass for the wrong reason.
    ASSERT_EQ(uiStored, 2u);

    // Three rectangles need 84 bytes while only 68 follow the count: 56 of rectangles, 4 of link
    // and 8 at the end. The two large counts would also overflow a 32-bit product with 28.
    for (std::uint32_t uiBad : {3u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        SCOPED_TRACE(uiBad);
        // Each count goes into a fresh copy, so no damage carries over.
        std::string kDamaged = kBytes;
        std::memcpy(kDamaged.data() + uiCount, &uiBad, 4);
        NiObjectStream kLoader;
        EXPECT_FALSE(kLoader.LoadFromBuffer(kDamaged.data(), static_cast<std::uint32_t>(kDamaged.size())));
    }
}

TEST_F(NiScreenTextureTest, EqualityComparesRectanglesAndPropertyContents) {
    NiPointer<NiTexturingProperty> spDecal = new NiTexturingProperty();
    spDecal->SetApplyMode(NiTexturingProperty::APPLY_DECAL);
    // A separate object with the same apply mode as spDecal, which shows that equality looks into
    // the property and does not compare addresses.
    NiPointer<NiTexturingProperty> spOtherDecal = new NiTexturingProperty();
    spOtherDecal->SetApplyMode(NiTexturingProperty::APPLY_DECAL);
    NiPointer<NiTexturingProperty> spReplace = new NiTexturingProperty();
    spReplace->SetApplyMode(NiTexturingProperty::APPLY_REPLACE);

    NiPointer<NiScreenTexture> spBase = MakeScreenTexture(2, spDecal);
    EXPECT_TRUE(spBase->EqualsObject(MakeScreenTexture(2, spOtherDecal)));
    EXPECT_FALSE(spBase->EqualsObject(MakeScreenTexture(2, spReplace)));
    EXPECT_FALSE(spBase->EqualsObject(MakeScreenTexture(2, nullptr)));
    EXPECT_FALSE(spBase->EqualsObject(MakeScreenTexture(3, spDecal)));
    NiPointer<NiScreenTexture> spRecoloured = MakeScreenTexture(2, spDecal);
    // Changes one channel of the last rectangle, from 0.25 to 0.
    spRecoloured->GetScreenRect(1)->m_kColor.g = 0.0f;
    EXPECT_FALSE(spBase->EqualsObject(spRecoloured));
    EXPECT_TRUE(MakeScreenTexture(0, nullptr)->EqualsObject(MakeScreenTexture(0, nullptr)));
}

TEST_F(NiScreenTextureTest, ClonesCopyRectanglesAndShareTheProperty) {
    NiPointer<NiTexturingProperty> spTexProp = new NiTexturingProperty();
    NiPointer<NiScreenTexture> spScreen = MakeScreenTexture(3, spTexProp);
    spScreen->SetDirtyFlags(5);
    // Only the address matters, as a value other than null that the clone must not take over.
    int iRendererData = 0;
    spScreen->SetRendererData(&iRendererData);

    NiPointer<NiObject> spCopy = spScreen->Duplicate();
    auto* pkClone = NiDynamicCast<NiScreenTexture>(spCopy.Get());
    ASSERT_NE(pkClone, nullptr);
    EXPECT_TRUE(spScreen->EqualsObject(pkClone));
    EXPECT_NE(pkClone->GetScreenRect(0), spScreen->GetScreenRect(0));
    EXPECT_EQ(pkClone->GetTexturingProperty(), spTexProp.Get());
    // Cloning keeps the dirty flags, unlike saving and loading, which brings them back as 0.
    EXPECT_EQ(pkClone->GetDirtyFlags(), 5);
    EXPECT_EQ(pkClone->GetRendererData(), nullptr);
    // Taken off again before the texture is destroyed, because it points at a local int and not at
    // data a renderer made.
    spScreen->SetRendererData(nullptr);
}

TEST_F(NiScreenTextureTest, DrawsOnlyWhileTheRendererIsDrawing) {
    NiPointer<RecordingRenderer> spRenderer = new RecordingRenderer();
    NiPointer<NiScreenTexture> spScreen = MakeScreenTexture(1, nullptr);
    // Clears the record before each draw, so the result speaks for that one call only.
    auto DrawCount = [&]() {
        spRenderer->m_kDrawn.clear();
        spScreen->Draw(spRenderer);
        return std::count(spRenderer->m_kDrawn.begin(), spRenderer->m_kDrawn.end(), spScreen.Get());
    };

    EXPECT_EQ(DrawCount(), 0);
    ASSERT_TRUE(spRenderer->StartFrame());
    // An open frame is not enough: until a render target group is in use, Draw must pass nothing
    // on.
    EXPECT_EQ(DrawCount(), 0);
    ASSERT_TRUE(spRenderer->BeginUsingDefaultRenderTargetGroup(NiRenderer::CLEAR_ALL));
    EXPECT_EQ(DrawCount(), 1);
    ASSERT_TRUE(spRenderer->StopUsingRenderTargetGroup());
    ASSERT_TRUE(spRenderer->FinishFrame());
    // Closing the group and the frame ends drawing even though the frame has not been presented
    // yet.
    EXPECT_EQ(DrawCount(), 0);
    ASSERT_TRUE(spRenderer->PresentFrame());

    // An off-screen frame allows drawing under the same condition, an open target group.
    ASSERT_TRUE(spRenderer->StartOffScreenFrame());
    ASSERT_TRUE(spRenderer->BeginUsingDefaultRenderTargetGroup(NiRenderer::CLEAR_ALL));
    EXPECT_EQ(DrawCount(), 1);
    ASSERT_TRUE(spRenderer->StopUsingRenderTargetGroup());
    ASSERT_TRUE(spRenderer->FinishOffScreenFrame());

    // With no renderer the call must simply return; there is no result to check.
    spScreen->Draw(nullptr);
}

TEST_F(NiScreenTextureTest, DestructionAsksTheRendererToDropItsCopy) {
    NiPointer<RecordingRenderer> spRenderer = new RecordingRenderer();
    NiPointer<NiScreenTexture> spScreen = MakeScreenTexture(1, nullptr);
    // Kept as a bare address for comparison, since the object is gone once spScreen is cleared.
    const void* pvScreen = spScreen.Get();
    spScreen = nullptr;
    // The texture was never drawn or handed to this renderer, yet its destruction must reach it,
    // and exactly once.
    EXPECT_EQ(std::count(spRenderer->m_kDropped.begin(), spRenderer->m_kDropped.end(), pvScreen), 1);
}

}  // namespace
