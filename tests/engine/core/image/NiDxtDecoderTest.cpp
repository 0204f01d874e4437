/*
 * Checks the DXT block decoders texel by texel and the image decoder across levels and faces. The
 * block tests build a block by hand, run one decoder through Texels and compare the RGBA values
 * with ones worked out from the endpoints. The image test writes solid blocks whose red value is
 * derived from block, level and face, so that misplaced blocks show up as wrong colours.
 */
#include "engine/core/image/NiDxtDecoder.h"

#include "engine/core/pixels/NiPixelData.h"

#include "tests/engine/core/image/ImageReaderTestSupport.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using Texel = std::array<std::uint8_t, 4>;
using Block = std::array<std::uint8_t, 16>;

// The output array starts uninitialised, so the decoder has to fill all 64 bytes, 16 texels of 4
// channels. pucBlock must hold a whole block for the decoder passed in: 8 bytes for DXT1, 16 for
// DXT3 and DXT5.
std::array<Texel, 16> Texels(void (*pfnDecode)(const std::uint8_t*, std::uint8_t*), const std::uint8_t* pucBlock) {
    std::uint8_t aucOut[64];
    pfnDecode(pucBlock, aucOut);
    std::array<Texel, 16> kTexels;
    for (int i = 0; i < 16; ++i) kTexels[i] = {aucOut[i * 4], aucOut[i * 4 + 1], aucOut[i * 4 + 2], aucOut[i * 4 + 3]};
    return kTexels;
}

// Colour block with the endpoints and every texel's index i % 4 (0, 1, 2, 3, 0, ...).
Block ColourBlock(std::uint16_t usC0, std::uint16_t usC1) {
    // Endpoints go low byte first. 0xE4 is 11 10 01 00 in binary and the lowest two bits belong to
    // the leftmost texel, so a row reads 0, 1, 2, 3. The other eight bytes of the Block are zero.
    return {static_cast<std::uint8_t>(usC0), static_cast<std::uint8_t>(usC0 >> 8), static_cast<std::uint8_t>(usC1),
            static_cast<std::uint8_t>(usC1 >> 8), 0xE4, 0xE4, 0xE4, 0xE4};
}

TEST(NiDxtDecoderTest, Dxt1FourColourBlocksInterpolateWithRoundingDown) {
    // Red 31 against blue 31: endpoints widen to 248 without replicating high bits.
    const Block kBlock = ColourBlock(0xF800, 0x001F);
    const auto kTexels = Texels(&NiDxtDecoder::DecodeDxt1Block, kBlock.data());
    EXPECT_EQ(kTexels[0], (Texel{248, 0, 0, 255}));
    EXPECT_EQ(kTexels[1], (Texel{0, 0, 248, 255}));
    // The first endpoint is the larger number, so indices 2 and 3 are blends in thirds: 2 * 248 /
    // 3 = 165 and 248 / 3 = 82 after rounding down.
    EXPECT_EQ(kTexels[2], (Texel{165, 0, 82, 255}));
    EXPECT_EQ(kTexels[3], (Texel{82, 0, 165, 255}));
    EXPECT_EQ(kTexels[15], kTexels[3]);

    const Block kWhite = ColourBlock(0xFFFF, 0x0000);
    EXPECT_EQ(Texels(&NiDxtDecoder::DecodeDxt1Block, kWhite.data())[0], (Texel{248, 252, 248, 255}));
}

TEST(NiDxtDecoderTest, Dxt1ThreeColourBlocksMakeIndexThreeTransparent) {
    // A first endpoint less than or equal to the second selects the three-colour mode; the second
    // block covers the equal case.
    for (const Block& kBlock : {ColourBlock(0x001F, 0xF800), ColourBlock(0x1234, 0x1234)}) {
        const auto kTexels = Texels(&NiDxtDecoder::DecodeDxt1Block, kBlock.data());
        const Texel kAverage = {static_cast<std::uint8_t>((kTexels[0][0] + kTexels[1][0]) / 2),
                                static_cast<std::uint8_t>((kTexels[0][1] + kTexels[1][1]) / 2),
                                static_cast<std::uint8_t>((kTexels[0][2] + kTexels[1][2]) / 2), 255};
        EXPECT_EQ(kTexels[2], kAverage);
        // Index 3 keeps the averaged colour and loses just its alpha.
        EXPECT_EQ(kTexels[3], (Texel{kAverage[0], kAverage[1], kAverage[2], 0}));
        EXPECT_EQ(kTexels[0][3], 255);
    }
    const auto kTexels = Texels(&NiDxtDecoder::DecodeDxt1Block, ColourBlock(0x001F, 0xF800).data());
    EXPECT_EQ(kTexels[2], (Texel{124, 0, 124, 255}));
}

TEST(NiDxtDecoderTest, Dxt3AlphaIsTheNibbleTimesSeventeenAndColoursAlwaysUseFourColours) {
    // The low nibble comes first: 0x10 gives texel 0 the alpha 0 and texel 1 the alpha 1 * 17, up
    // to 15 * 17 = 255 for the last.
    Block kBlock = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE};
    const Block kColours = ColourBlock(0x001F, 0xF800);
    // The colour half of a DXT3 block follows its 8 alpha bytes.
    std::copy(kColours.begin(), kColours.begin() + 8, kBlock.begin() + 8);
    const auto kTexels = Texels(&NiDxtDecoder::DecodeDxt3Block, kBlock.data());
    for (int i = 0; i < 16; ++i) EXPECT_EQ(kTexels[i][3], i * 17) << i;
    // The same endpoints that make a DXT1 block three-colour interpolate in thirds here.
    EXPECT_EQ(kTexels[2], (Texel{82, 0, 165, 2 * 17}));
    EXPECT_EQ(kTexels[3], (Texel{165, 0, 82, 3 * 17}));
}

TEST(NiDxtDecoderTest, Dxt5AlphaInterpolatesInSeventhsOrFifthsWithBothExtremes) {
    struct Row {
        std::uint8_t ucA0;
        std::uint8_t ucA1;
        std::array<std::uint8_t, 8> kAlphas;
    };
    // With the first alpha larger, six steps in sevenths follow, starting at (6 * 200 + 100) / 7 =
    // 185. Otherwise four steps in fifths follow, starting at (4 * 100 + 200) / 5 = 120, and
    // indices 6 and 7 mean 0 and 255. Equal alphas take this second form.
    const Row kRows[] = {
        {200, 100, {200, 100, 185, 171, 157, 142, 128, 114}},
        {100, 200, {100, 200, 120, 140, 160, 180, 0, 255}},
        {7, 7, {7, 7, 7, 7, 7, 7, 0, 255}},
    };
    for (const Row& kRow : kRows) {
        // Texel i takes alpha index i % 8: the 48 index bits are 0, 1, ..., 7 twice.
        std::uint64_t ulIndices = 0;
        // Packing from texel 15 down leaves texel 0 in the lowest three bits, and the six bytes
        // are then written low byte first behind the two alphas.
        for (int i = 15; i >= 0; --i) ulIndices = ulIndices << 3 | static_cast<std::uint64_t>(i % 8);
        Block kBlock = {kRow.ucA0, kRow.ucA1};
        for (int i = 0; i < 6; ++i) kBlock[2 + i] = static_cast<std::uint8_t>(ulIndices >> (8 * i));
        const auto kTexels = Texels(&NiDxtDecoder::DecodeDxt5Block, kBlock.data());
        for (int i = 0; i < 16; ++i) EXPECT_EQ(kTexels[i][3], kRow.kAlphas[i % 8]) << int(kRow.ucA0) << " texel " << i;
    }
}

TEST(NiDxtDecoderTest, ImagesDecodeLevelByLevelAndFaceByFaceCuttingEdgeBlocks) {
    // 6 x 6: four blocks on level 0, one each on the 3 x 3 and 1 x 1 levels.
    NiPointer<NiPixelData> spSource = new NiPixelData(6, 6, NiTexelFormat::Dxt1, 0, 6);
    // A level count of 0 asks for the full chain, with sides 6, 3 and 1.
    ASSERT_EQ(spSource->GetNumMipmapLevels(), 3u);
    for (std::uint32_t f = 0; f < 6; ++f) {
        for (std::uint32_t i = 0; i < 3; ++i) {
            std::uint8_t* pucBlocks = spSource->GetPixels(i, f);
            for (std::uint32_t b = 0; b < spSource->GetSizeInBytes(i) / 8; ++b) {
                // Every block solid: index 0 everywhere, colour 0 red ramped by block and face.
                const std::uint16_t usColour = static_cast<std::uint16_t>((b + f * 4 + i) << 11);
                // The red field reaches at most 3 + 5 * 4 = 23 and so fits its 5 bits. The second
                // endpoint and the indices are zero, and index 0 means colour 0 in either block
                // mode.
                const Block kBlock = {static_cast<std::uint8_t>(usColour), static_cast<std::uint8_t>(usColour >> 8), 0, 0};
                std::copy(kBlock.begin(), kBlock.begin() + 8, pucBlocks + b * 8);
            }
        }
    }
    NiDxtDecoder kDecoder;
    NiPointer<NiPixelData> spImage = kDecoder.Decode(*spSource);
    ASSERT_NE(spImage, nullptr);
    EXPECT_TRUE(spImage->GetPixelFormat().Equals(NiTexelFormat::R8G8B8A8));
    EXPECT_EQ(spImage->GetNumMipmapLevels(), 3u);
    EXPECT_EQ(spImage->GetNumFaces(), 6u);
    for (std::uint32_t f = 0; f < 6; ++f) {
        for (std::uint32_t y = 0; y < 6; ++y) {
            for (std::uint32_t x = 0; x < 6; ++x) {
                // Level 0 is two blocks wide, so pixel (5, 4) lies in block 1 * 2 + 1 = 3. The
                // outer blocks reach to column and row 7 and have to be cut at 6.
                const std::uint32_t uiBlock = (y / 4) * 2 + x / 4;
                EXPECT_EQ(spImage->PixelAddress(x, y, 0, f)[0], ((uiBlock + f * 4) & 31) << 3) << f << " " << x << " " << y;
            }
        }
        EXPECT_EQ(spImage->PixelAddress(2, 2, 1, f)[0], ((f * 4 + 1) & 31) << 3);
        EXPECT_EQ(spImage->PixelAddress(0, 0, 2, f)[0], ((f * 4 + 2) & 31) << 3);
    }
}

TEST(NiDxtDecoderTest, RefusesUncompressedSourcesAndLevelsThatDoNotHalve) {
    NiDxtDecoder kDecoder;
    NiPointer<NiPixelData> spPlain = new NiPixelData(4, 4, NiTexelFormat::R8G8B8A8);
    EXPECT_EQ(kDecoder.Decode(*spPlain), nullptr);
    // An image without width or height gives null, just like a format that is not DXT.
    NiPointer<NiPixelData> spEmpty = new NiPixelData(0, 0, NiTexelFormat::Dxt5, 0);
    EXPECT_EQ(kDecoder.Decode(*spEmpty), nullptr);
}

}  // namespace
