/*
 * Checks the fallback images that NiTexture gives out by identifier: their colours, size and face
 * count, how long they are cached, and what an unknown identifier returns. The images follow a
 * process-wide fallback format, which the fixture sets to R8G8B8A8 before and after each test.
 * GetFallbackPixelData returns a plain pointer to an image the cache owns, so the tests do not
 * release it.
 */
#include "engine/core/texture/NiTexture.h"

#include "engine/core/pixels/NiPixelData.h"
#include "engine/core/pixels/NiTexelFormat.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using Rgba = std::array<std::uint8_t, 4>;

// Reads four bytes from the top mipmap level, so it suits only formats with 4 bytes per pixel; the
// B5G6R5 check below reads its two bytes directly.
Rgba PixelAt(NiPixelData& kImage, std::uint32_t uiX, std::uint32_t uiY, std::uint32_t uiFace = 0) {
    const std::uint8_t* pucPixel = kImage.PixelAddress(uiX, uiY, 0, uiFace);
    return {pucPixel[0], pucPixel[1], pucPixel[2], pucPixel[3]};
}

class NiTextureFallbackTest : public ::testing::Test {
protected:
    void SetUp() override { NiTexture::SetFallbackFormat(NiTexelFormat::R8G8B8A8); }
    // One test ends with B5G6R5 set, and without this reset that format would reach tests outside
    // the fixture.
    void TearDown() override { NiTexture::SetFallbackFormat(NiTexelFormat::R8G8B8A8); }
};

TEST_F(NiTextureFallbackTest, EachIdentifierIsACheckerboardOfItsTwoColours) {
    const Rgba kBlue = {0, 0, 255, 255}, kYellow = {255, 255, 0, 255}, kGreen = {0, 255, 0, 255},
               kRed = {255, 0, 0, 255}, kCyan = {0, 255, 255, 255}, kMagenta = {255, 0, 255, 255};
    struct Row {
        std::uint32_t uiId;
        std::uint32_t uiFaces;
        Rgba kA;
        Rgba kB;
    };
    const Row kRows[] = {
        {0x80000001, 1, kBlue, kYellow},   {0x80000002, 6, kGreen, kRed},       {0x80000003, 1, kCyan, kYellow},
        {0x80000004, 1, kRed, kYellow},    {0x80000005, 1, kMagenta, kMagenta}, {0x80000006, 1, kCyan, kCyan},
        {0x80000007, 6, kGreen, kYellow},  {0x80000008, 6, kGreen, kMagenta},   {0x80000009, 6, kGreen, kCyan},
        {0x80000000, 1, kMagenta, kMagenta},
    };
    for (const Row& kRow : kRows) {
        NiPixelData* pkImage = NiTexture::GetFallbackPixelData(nullptr, kRow.uiId);
        ASSERT_NE(pkImage, nullptr) << std::hex << kRow.uiId;
        EXPECT_EQ(pkImage->GetWidth(), 32u);
        EXPECT_EQ(pkImage->GetHeight(), 32u);
        EXPECT_EQ(pkImage->GetNumMipmapLevels(), 1u);
        EXPECT_TRUE(pkImage->GetPixelFormat().Equals(NiTexelFormat::R8G8B8A8));
        ASSERT_EQ(pkImage->GetNumFaces(), kRow.uiFaces) << std::hex << kRow.uiId;
        // Looks at the last face, 0 for a single image and 5 for a six-faced one, so an image
        // filled only on its first face fails.
        const std::uint32_t uiFace = kRow.uiFaces - 1;
        // Colour A on the top-left and bottom-right squares, B on the other two.
        EXPECT_EQ(PixelAt(*pkImage, 0, 0, uiFace), kRow.kA) << std::hex << kRow.uiId;
        // The squares are 16 pixels wide, so 15 and 16 lie on either side of the border. These
        // points pin it exactly and would catch an offset of one pixel.
        EXPECT_EQ(PixelAt(*pkImage, 15, 15, uiFace), kRow.kA);
        EXPECT_EQ(PixelAt(*pkImage, 31, 16, uiFace), kRow.kA);
        EXPECT_EQ(PixelAt(*pkImage, 16, 0, uiFace), kRow.kB) << std::hex << kRow.uiId;
        EXPECT_EQ(PixelAt(*pkImage, 15, 31, uiFace), kRow.kB);
    }
}

TEST_F(NiTextureFallbackTest, ImagesAreCachedUntilTheFormatChanges) {
    NiPixelData* pkFirst = NiTexture::GetFallbackPixelData(nullptr, 0x80000005);
    EXPECT_EQ(NiTexture::GetFallbackPixelData(nullptr, 0x80000005), pkFirst);
    // A count of 1 means the cache holds the only reference, even after two requests.
    EXPECT_EQ(pkFirst->GetReferenceCount(), 1u);

    // The same identifier must now give an image in the new format. pkFirst holds no reference of
    // its own, so it is not used beyond this point.
    NiTexture::SetFallbackFormat(NiTexelFormat::B5G6R5);
    NiPixelData* pkPacked = NiTexture::GetFallbackPixelData(nullptr, 0x80000005);
    ASSERT_NE(pkPacked, nullptr);
    EXPECT_TRUE(pkPacked->GetPixelFormat().Equals(NiTexelFormat::B5G6R5));
    // Magenta in 5-6-5: red and blue all ones, green none.
    EXPECT_EQ(pkPacked->PixelAddress(3, 3)[0], 0x1F);
    // As a 16-bit value magenta is 0xF800 for red plus 0x001F for blue, 0xF81F, stored low byte
    // first.
    EXPECT_EQ(pkPacked->PixelAddress(3, 3)[1], 0xF8);
}

TEST_F(NiTextureFallbackTest, IdentifiersOutsideTheTableGiveNothing) {
    // 0x8000000A is one past the last known identifier, and 0x00000005 has a valid low part but
    // lacks the top bit, so neither may be masked into a match.
    for (std::uint32_t uiId : {0x8000000Au, 0x8000FFFFu, 0xFFFFFFFFu, 0x00000005u, 0u}) {
        EXPECT_EQ(NiTexture::GetFallbackPixelData(nullptr, uiId), nullptr) << std::hex << uiId;
    }
}

}  // namespace
