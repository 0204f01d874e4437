/*
 * Checks that a dynamic texture can be created only through a renderer that accepts its size, and
 * that its texels are reached through the renderer's data.
 */
#include "engine/core/texture/NiDynamicTexture.h"

#include "tests/engine/core/texture/TextureTestSupport.h"

#include <gtest/gtest.h>

namespace {

using texture_test::TextureRenderer;

TEST(NiDynamicTextureTest, SidesThatAreNotPowersOfTwoNeedTheRendererToAllowThem) {
    // No renderer exists yet, so even a power-of-two size is refused.
    EXPECT_EQ(NiDynamicTexture::Create(64, 64), nullptr);
    NiPointer<TextureRenderer> spRenderer = new TextureRenderer();
    struct Row {
        std::uint32_t uiCaps;
        std::uint32_t uiWidth;
        std::uint32_t uiHeight;
        bool bMade;
    };
    // Either 4 or 8 in the capabilities admits a width of 100, while 2 does not; a zero side is
    // refused whatever they say.
    const Row kRows[] = {
        {0, 100, 64, false}, {4, 100, 64, true}, {8, 100, 64, true}, {2, 100, 64, false},
        {0, 128, 64, true},  {8, 0, 64, false},  {0, 64, 0, false},
    };
    for (const Row& kRow : kRows) {
        spRenderer->m_uiCaps = kRow.uiCaps;
        EXPECT_EQ(NiDynamicTexture::Create(kRow.uiWidth, kRow.uiHeight) != nullptr, kRow.bMade)
            << kRow.uiCaps << " " << kRow.uiWidth << "x" << kRow.uiHeight;
    }
    spRenderer->m_bBuild = false;
    EXPECT_EQ(NiDynamicTexture::Create(64, 64), nullptr);
}

TEST(NiDynamicTextureTest, TexelsAreReachedThroughTheRenderersLock) {
    NiPointer<TextureRenderer> spRenderer = new TextureRenderer();
    NiPointer<NiDynamicTexture> spTexture = NiDynamicTexture::Create(16, 8);
    ASSERT_NE(spTexture, nullptr);
    // The renderer's data answers 64 although 16 was requested; once it is removed, the requested
    // size is reported.
    EXPECT_EQ(spTexture->GetWidth(), 64u);
    std::uint32_t uiPitch = 7;
    EXPECT_EQ(spTexture->MapTexels(uiPitch), spRenderer->m_aucTexels);
    EXPECT_EQ(uiPitch, 64u);
    EXPECT_TRUE(spTexture->UnmapTexels());
    spTexture->SetRendererData(nullptr);
    EXPECT_EQ(spTexture->GetWidth(), 16u);
    EXPECT_EQ(spTexture->GetHeight(), 8u);
    // A nonzero start value shows that a failed map sets the pitch to 0.
    uiPitch = 7;
    EXPECT_EQ(spTexture->MapTexels(uiPitch), nullptr);
    EXPECT_EQ(uiPitch, 0u);
    EXPECT_FALSE(spTexture->UnmapTexels());
}

}  // namespace
