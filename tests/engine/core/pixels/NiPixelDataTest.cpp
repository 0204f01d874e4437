/*
 * Pins down how an image lays out its pixels in one buffer, face after face with the mip levels of
 * each face in order, and how that layout survives copying, saving and loading. The first tests
 * work on images made in memory and check sizes, offsets, addresses and equality. The stream tests
 * build files byte by byte: Framing writes what comes before the object, FullRecord writes the
 * pixel format, and their callers add the level table, the pixels and the closing list. Valid
 * files have to load with the expected layout, while inconsistent tables and cut-off files have to
 * be refused.
 */
#include "engine/core/pixels/NiPixelData.h"

#include "engine/core/object/NiDescribe.h"
#include "engine/core/pixels/NiPalette.h"
#include "engine/core/stream/NiObjectStream.h"

#include "tests/support/NifBytes.h"
#include "tests/support/engine/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace test_support::nif;
using F = NiTexelFormat;
using test_support::NifBytes;

// The log is rounded down, so 100 gives 6 + 1 = 7 and 0xFFFFFFFF gives 31 + 1 = 32. A zero side
// gives no levels at all, whatever the other side is.
TEST(NiPixelDataTest, MipLevelCountIsOnePlusTheLogOfTheLargerSide) {
    EXPECT_EQ(NiMipLevelCount(256, 64), 9u);
    EXPECT_EQ(NiMipLevelCount(64, 256), 9u);
    EXPECT_EQ(NiMipLevelCount(1, 1), 1u);
    EXPECT_EQ(NiMipLevelCount(100, 64), 7u);
    EXPECT_EQ(NiMipLevelCount(0, 16), 0u);
    EXPECT_EQ(NiMipLevelCount(16, 0), 0u);
    EXPECT_EQ(NiMipLevelCount(0xFFFFFFFF, 1), 32u);
}

TEST(NiPixelDataTest, AFullChainOf256SquareRgbaTakes349524BytesPerFace) {
    // A level count of 0 asks for the full chain. Level 0 takes 256 * 256 * 4 = 262144 bytes,
    // which is also where level 1 starts; the nine levels add up to 349524.
    NiPointer<NiPixelData> spFlat = new NiPixelData(256, 256, F::R8G8B8A8, 0);
    EXPECT_EQ(spFlat->GetNumMipmapLevels(), 9u);
    EXPECT_EQ(spFlat->GetFaceSizeInBytes(), 349524u);
    EXPECT_EQ(spFlat->GetRevisionID(), 1u);
    EXPECT_EQ(spFlat->GetPixelStride(), 4u);
    EXPECT_EQ(spFlat->GetWidth(8), 1u);
    EXPECT_EQ(spFlat->GetOffsetInBytes(1), 262144u);

    NiPointer<NiPixelData> spCube = new NiPixelData(256, 256, F::R8G8B8A8, 0, 6);
    EXPECT_EQ(spCube->GetNumFaces(), 6u);
    EXPECT_EQ(spCube->GetTotalSizeInBytes(), 2097144u);
    EXPECT_EQ(spCube->GetPixels(0, 5) - spCube->GetPixels(0, 0), 5 * 349524);
}

TEST(NiPixelDataTest, LevelSizesFollowTheFormat) {
    struct Row {
        std::uint32_t uiWidth;
        std::uint32_t uiHeight;
        const F* pkFormat;
        std::uint64_t ulBytes;
    };
    // Block formats round each side up to whole 4 x 4 blocks: 5 x 4 in Dxt1 is two blocks of 8
    // bytes. The others round the bit count down to bytes, so 3 x 3 in Pal4 is 36 bits and gives
    // 4, and a single Pal4 pixel gives 0.
    const Row kRows[] = {
        {4, 4, &F::Dxt1, 8},    {2, 2, &F::Dxt1, 8},    {1, 1, &F::Dxt1, 8},     {5, 4, &F::Dxt1, 16},
        {4, 4, &F::Dxt3, 16},   {1, 1, &F::Dxt5, 16},   {8, 8, &F::Dxt5, 64},    {3, 3, &F::Pal4, 4},
        {1, 1, &F::Pal4, 0},    {16, 16, &F::Pal4, 128}, {5, 3, &F::R8G8B8, 45}, {2, 2, &F::R32G32B32A32Float, 64},
        {3, 1, &F::B5G6R5, 6},  {1, 1, &F::B2G3R3X2, 1},
    };
    for (const Row& kRow : kRows) {
        EXPECT_EQ(NiPixelData::LevelSize(kRow.uiWidth, kRow.uiHeight, *kRow.pkFormat), kRow.ulBytes)
            << kRow.uiWidth << "x" << kRow.uiHeight << " format " << kRow.pkFormat->m_iFormat;
    }
    // An image made in memory gives an odd 4-bit level the byte its last pixel needs.
    NiPointer<NiPixelData> spPal4 = new NiPixelData(3, 3, F::Pal4, 0);
    ASSERT_EQ(spPal4->GetNumMipmapLevels(), 2u);
    // The same 36 bits that LevelSize turns into 4 bytes take 5 here, so LevelSize does not
    // measure the buffer for odd 4-bit levels.
    EXPECT_EQ(spPal4->GetSizeInBytes(0), 5u);
    EXPECT_EQ(spPal4->GetSizeInBytes(1), 1u);
    NiPointer<NiPixelData> spDxt = new NiPixelData(8, 2, F::Dxt1, 0);
    ASSERT_EQ(spDxt->GetNumMipmapLevels(), 4u);
    // 8 x 2 needs two blocks; 4 x 1, 2 x 1 and 1 x 1 still need one whole block each.
    for (std::uint32_t i = 0; i < 4; ++i) EXPECT_EQ(spDxt->GetSizeInBytes(i), i == 0 ? 16u : 8u) << i;
    EXPECT_EQ(spDxt->GetPixelStride(), 0u);
}

TEST(NiPixelDataTest, ShapesPastThirtyTwoBitOffsetsGiveAnEmptyImage) {
    EXPECT_FALSE(NiPixelData::SizeFits(65536, 65536, F::R8G8B8A8, 1, 1));
    // 32768 * 32767 * 4 is 2^32 - 131072, just inside 32 bits; a second face doubles it and goes
    // past the limit.
    EXPECT_TRUE(NiPixelData::SizeFits(32768, 32767, F::R8G8B8A8, 1, 1));
    EXPECT_FALSE(NiPixelData::SizeFits(32768, 32767, F::R8G8B8A8, 1, 2));
    EXPECT_FALSE(NiPixelData::SizeFits(4, 4, F::R8G8B8A8, 1, 0));
    // Shapes whose byte count wraps 64 bits to a small number.
    EXPECT_FALSE(NiPixelData::SizeFits(0xFFFFFFFF, 0xFFFFFFFF, F::Dxt5, 1, 1));
    EXPECT_FALSE(NiPixelData::SizeFits(0x80000000, 0x80000000, F::R8G8B8A8, 1, 1));
    EXPECT_FALSE(NiPixelData::SizeFits(0x40000000, 0x40000000, F::R32G32B32A32Float, 1, 1));
    // 2^31 * 2^31 * 4 is 2^64, which is 0 in 64-bit arithmetic. LevelSize has to report something
    // above the 32-bit range instead, or a size check on its result would accept the shape.
    EXPECT_GT(NiPixelData::LevelSize(0x80000000, 0x80000000, F::R8G8B8A8), 0xFFFFFFFFu);
    // A refused shape still gives an object, with no levels and no buffer, so code that builds an
    // image this way has to expect null pixels.
    NiPointer<NiPixelData> spHuge = new NiPixelData(65536, 65536, F::R8G8B8A8);
    EXPECT_EQ(spHuge->GetNumMipmapLevels(), 0u);
    EXPECT_EQ(spHuge->GetPixels(), nullptr);
    EXPECT_EQ(spHuge->GetTotalSizeInBytes(), 0u);
}

TEST(NiPixelDataTest, PixelAddressesStayInsideTheirLevelAndFace) {
    NiPointer<NiPixelData> spImage = new NiPixelData(4, 2, F::R8G8B8, 2, 6);
    std::uint8_t* pucBase = spImage->GetPixels(0, 0);
    EXPECT_EQ(spImage->PixelAddress(0, 0), pucBase);
    EXPECT_EQ(spImage->PixelAddress(3, 1), pucBase + (3 + 4) * 3);
    // Arguments are x, y, level, face. Level 0 fills 4 * 2 * 3 = 24 bytes and level 1 another 6,
    // so a face is 30 bytes and this address is 60 + 24 + 3 = 87 bytes in.
    EXPECT_EQ(spImage->PixelAddress(1, 0, 1, 2), pucBase + 2 * spImage->GetFaceSizeInBytes() + 24 + 3);
    EXPECT_EQ(spImage->PixelAddress(4, 0), nullptr);
    EXPECT_EQ(spImage->PixelAddress(0, 2), nullptr);
    EXPECT_EQ(spImage->PixelAddress(0, 0, 2), nullptr);
    EXPECT_EQ(spImage->PixelAddress(0, 0, 0, 6), nullptr);
    // A compressed block has no address for one pixel, so null here does not mean that the image
    // is empty.
    NiPointer<NiPixelData> spBlocks = new NiPixelData(4, 4, F::Dxt1);
    EXPECT_EQ(spBlocks->PixelAddress(0, 0), nullptr);
    EXPECT_NE(spBlocks->GetPixels(), nullptr);
}

TEST(NiPixelDataTest, CopiesTakeTheirOwnPixelsAndPalette) {
    NiPalette::PaletteEntry akEntries[16] = {};
    akEntries[3] = {1, 2, 3, 4};
    NiPointer<NiPixelData> spSource = new NiPixelData(4, 4, F::Pal4Alpha, 0, 6);
    spSource->SetPalette(new NiPalette(true, 16, akEntries));
    for (std::uint32_t i = 0; i < spSource->GetTotalSizeInBytes(); ++i) spSource->GetPixels()[i] = static_cast<std::uint8_t>(i);

    NiPointer<NiPixelData> spCopy = new NiPixelData(*spSource);
    EXPECT_TRUE(spCopy->EqualsObject(spSource));
    ASSERT_NE(spCopy->GetPalette(), nullptr);
    EXPECT_NE(spCopy->GetPalette(), spSource->GetPalette());
    EXPECT_EQ(spCopy->GetPalette()->GetEntries()[3], (NiPalette::PaletteEntry{1, 2, 3, 4}));
    EXPECT_NE(spCopy->GetPixels(), spSource->GetPixels());

    // Level 1 of the last face is touched so that a comparison stopping after level 0 or face 0
    // would be caught; the second XOR puts the byte back.
    spCopy->GetPixels(1, 5)[0] ^= 0xFF;
    EXPECT_FALSE(spCopy->EqualsObject(spSource));
    spCopy->GetPixels(1, 5)[0] ^= 0xFF;
    spCopy->GetPalette()->GetEntries()[0].m_ucRed = 9;
    EXPECT_FALSE(spSource->EqualsObject(spCopy));
    spCopy->SetPalette(nullptr);
    // Only this object's palette has to be matched.
    EXPECT_TRUE(spCopy->EqualsObject(spSource));
    // Equality is one-sided here: spSource has a palette that spCopy lacks, so the order of the
    // two objects matters.
    EXPECT_FALSE(spSource->EqualsObject(spCopy));
}

TEST(NiPixelDataTest, DescribesSizeLevelsAndFaces) {
    NiPointer<NiPixelData> spImage = new NiPixelData(8, 4, F::R8G8B8A8, 0, 6);
    NiDescription kLines;
    spImage->DescribeFields(kLines);
    std::vector<std::string> kTexts;
    // Each line is copied into a std::string, because NiFreeDescription runs before the
    // comparison.
    for (std::uint32_t i = 0; i < kLines.GetSize(); ++i) kTexts.emplace_back(kLines.GetAt(i));
    NiFreeDescription(kLines);
    // The levels take 128 + 32 + 8 + 4 = 172 bytes per face, and six faces take 1032.
    const std::vector<std::string> kTail = {"--- NiPixelData ---", "Width = 8",  "Height = 4",
                                            "m_uiMipmapLevels = 4", "m_uiFaces = 6", "TotalSizeInBytes = 1032",
                                            "FaceSizeInBytes = 172"};
    ASSERT_GE(kTexts.size(), kTail.size());
    EXPECT_EQ(std::vector<std::string>(kTexts.end() - static_cast<long>(kTail.size()), kTexts.end()), kTail);
}

// --- Stream forms ---------------------------------------------------------------------------

class NiPixelDataStreamTest : public test_support::ImageStreamTest {
protected:
    // Null stands for either a refused file or a first object of another class. The pointer
    // returned is raw, and the stream it came from is a fixture member, so the stream outlives
    // this call.
    NiPixelData* Load(const NifBytes& kBytes) {
        if (!m_kStream.LoadFromBuffer(kBytes.Data(), kBytes.Size())) return nullptr;
        return NiDynamicCast<NiPixelData>(m_kStream.GetTopLevelObjectAt(0));
    }

    NiObjectStream m_kStream;
};

// The framing of a file of `uiVersion` holding the given classes, one object each.
NifBytes Framing(std::uint32_t uiVersion, const std::vector<std::string>& kClasses, bool bWriterHeader = false) {
    NifBytes kBytes;
    // The writer's header is spelt out here so that a file built this way can be compared byte for
    // byte with what SaveToBytes returns.
    if (bWriterHeader) {
        kBytes.Text("Tessivar File Format, Version 20.0.0.4\n").U32(uiVersion).U8(1).U32(0);
        kBytes.U32(static_cast<std::uint32_t>(kClasses.size()));
    } else {
        kBytes.Header(uiVersion, static_cast<std::uint32_t>(kClasses.size()));
    }
    kBytes.U16(static_cast<std::uint16_t>(kClasses.size()));
    for (const std::string& kClass : kClasses) kBytes.Name(kClass);
    for (std::uint16_t i = 0; i < kClasses.size(); ++i) kBytes.U16(i);
    kBytes.U32(0);
    return kBytes;
}

// Writes the full format record: 18 bytes, then 10 for each of four channels. Channels not given
// become {19, 5, 0}, which has to match an empty channel: the Dxt1 test below gives one channel
// and still expects equality with the standard format. The channel flag is always written as 1.
NifBytes& FullRecord(NifBytes& kBytes, std::uint32_t uiCode, std::uint8_t ucBits,
                     const std::vector<std::vector<std::uint32_t>>& kChannels) {
    kBytes.U32(uiCode).U8(ucBits).U32(NONE).U32(0).U8(1).U32(0);
    for (std::size_t i = 0; i < 4; ++i) {
        const std::vector<std::uint32_t> kChannel = i < kChannels.size() ? kChannels[i] : std::vector<std::uint32_t>{19, 5, 0};
        kBytes.U32(kChannel[0]).U32(kChannel[1]).U8(static_cast<std::uint8_t>(kChannel[2])).U8(1);
    }
    return kBytes;
}

// A 2 x 2 R8G8B8A8 image with its 1 x 1 level, as the writer lays it out.
NifBytes RgbaFile() {
    NifBytes kBytes = Framing(V20_0_0_4, {"NiPixelData"}, true);
    FullRecord(kBytes, 1, 32, {{0, 0, 8}, {1, 0, 8}, {2, 0, 8}, {3, 0, 8}});
    // No palette, two levels, 4 bytes per pixel. Next come width, height and offset for each
    // level: level 1 starts at 2 * 2 * 4 = 16 and adds 4 bytes, hence the face size of 20,
    // followed by one face.
    kBytes.U32(NONE).U32(2).U32(4);
    kBytes.U32(2).U32(2).U32(0).U32(1).U32(1).U32(16).U32(20).U32(1);
    for (std::uint8_t i = 0; i < 20; ++i) kBytes.U8(i);
    return kBytes.U32(1).U32(0);
}

TEST_F(NiPixelDataStreamTest, ReadsTheCurrentFormFromHandWrittenBytesAndWritesItBackUnchanged) {
    const NifBytes kBytes = RgbaFile();
    NiPixelData* pkImage = Load(kBytes);
    ASSERT_NE(pkImage, nullptr) << m_kStream.GetErrorText();
    EXPECT_TRUE(pkImage->GetPixelFormat().Equals(F::R8G8B8A8));
    EXPECT_EQ(pkImage->GetNumMipmapLevels(), 2u);
    EXPECT_EQ(pkImage->GetNumFaces(), 1u);
    EXPECT_EQ(pkImage->GetWidth(1), 1u);
    EXPECT_EQ(pkImage->GetSizeInBytes(1), 4u);
    EXPECT_EQ(pkImage->GetPixels(1)[3], 19);
    EXPECT_EQ(pkImage->GetPalette(), nullptr);
    EXPECT_EQ(test_support::SaveToBytes(pkImage), kBytes.Bytes());
}

TEST_F(NiPixelDataStreamTest, PalettisedImagesSaveAndLoadWithTheirPalette) {
    NiPalette::PaletteEntry akEntries[256];
    for (int i = 0; i < 256; ++i) akEntries[i] = {std::uint8_t(i), std::uint8_t(255 - i), 7, std::uint8_t(i / 2)};
    NiPointer<NiPixelData> spImage = new NiPixelData(16, 8, F::Pal8Alpha, 0, 6);
    spImage->SetPalette(new NiPalette(true, 256, akEntries));
    for (std::uint32_t i = 0; i < spImage->GetTotalSizeInBytes(); ++i) spImage->GetPixels()[i] = std::uint8_t(i * 7);

    const std::string kSaved = test_support::SaveToBytes(spImage);
    NiObjectStream kReader;
    ASSERT_TRUE(kReader.LoadFromBuffer(kSaved.data(), static_cast<std::uint32_t>(kSaved.size())));
    auto* pkLoaded = NiDynamicCast<NiPixelData>(kReader.GetTopLevelObjectAt(0));
    ASSERT_NE(pkLoaded, nullptr);
    // EqualsObject needs only the palette of pkLoaded to be matched, so a palette lost on the way
    // would pass here; the next check is the one that catches it.
    EXPECT_TRUE(pkLoaded->EqualsObject(spImage));
    ASSERT_NE(pkLoaded->GetPalette(), nullptr);
    EXPECT_EQ(pkLoaded->GetPalette()->GetEntries()[200], akEntries[200]);
}

// A side of 0 gives no levels; the face count asked for is still the image's, and a copy
// or a saved and loaded image has to keep it to compare equal and save the same bytes.
TEST_F(NiPixelDataStreamTest, ImagesWithoutLevelsKeepTheirFaceCountThroughCopiesAndFiles) {
    struct Row {
        std::uint32_t uiWidth;
        std::uint32_t uiHeight;
        std::uint32_t uiFaces;
    };
    const Row kRows[] = {{0, 5, 1}, {5, 0, 6}, {0, 0, 1}};
    for (const Row& kRow : kRows) {
        NiPointer<NiPixelData> spImage = new NiPixelData(kRow.uiWidth, kRow.uiHeight, F::R8G8B8A8, 0, kRow.uiFaces);
        ASSERT_EQ(spImage->GetNumMipmapLevels(), 0u);
        ASSERT_EQ(spImage->GetNumFaces(), kRow.uiFaces);

        NiPointer<NiPixelData> spCopy = new NiPixelData(*spImage);
        EXPECT_EQ(spCopy->GetNumFaces(), kRow.uiFaces) << kRow.uiWidth << "x" << kRow.uiHeight;
        EXPECT_TRUE(spCopy->EqualsObject(spImage)) << kRow.uiWidth << "x" << kRow.uiHeight;

        const std::string kSaved = test_support::SaveToBytes(spImage);
        NiObjectStream kReader;
        ASSERT_TRUE(kReader.LoadFromBuffer(kSaved.data(), static_cast<std::uint32_t>(kSaved.size())));
        auto* pkLoaded = NiDynamicCast<NiPixelData>(kReader.GetTopLevelObjectAt(0));
        ASSERT_NE(pkLoaded, nullptr);
        EXPECT_EQ(pkLoaded->GetNumFaces(), kRow.uiFaces) << kRow.uiWidth << "x" << kRow.uiHeight;
        EXPECT_TRUE(pkLoaded->EqualsObject(spImage)) << kRow.uiWidth << "x" << kRow.uiHeight;
        EXPECT_EQ(test_support::SaveToBytes(pkLoaded), kSaved) << kRow.uiWidth << "x" << kRow.uiHeight;
    }
}

TEST_F(NiPixelDataStreamTest, OldMaskFormsDecodeAndOldFilesHaveOneFace) {
    struct Row {
        std::uint32_t uiVersion;
        std::uint32_t uiIgnoredValues;
        bool bGroupIndex;
    };
    // 10.0.1.2 carries two ignored values and a group index; 10.2.0.0 three and none.
    const Row kRows[] = {{V10_0_1_2, 2, true}, {V10_2_0_0, 3, false}};
    for (const Row& kRow : kRows) {
        NifBytes kBytes = Framing(kRow.uiVersion, {"NiPixelData"});
        if (kRow.bGroupIndex) kBytes.U32(0);
        kBytes.U32(1).U32(0x000000FF).U32(0x0000FF00).U32(0x00FF0000).U32(0xFF000000).U32(32);
        // If the reader skipped the wrong number of these, the palette link and level table after
        // them would be read out of place.
        for (std::uint32_t i = 0; i < kRow.uiIgnoredValues; ++i) kBytes.U32(0xDEADBEEF);
        // No palette, one level, 4 bytes per pixel, 1 x 1 at offset 0 and 4 bytes in all. This
        // form has no face count, so the reader has to supply the 1 itself.
        kBytes.U32(NONE).U32(1).U32(4).U32(1).U32(1).U32(0).U32(4);
        kBytes.U8(10).U8(20).U8(30).U8(40).U32(1).U32(0);
        NiPixelData* pkImage = Load(kBytes);
        ASSERT_NE(pkImage, nullptr) << std::hex << kRow.uiVersion << " " << m_kStream.GetErrorText();
        EXPECT_TRUE(pkImage->GetPixelFormat().Equals(F::R8G8B8A8));
        EXPECT_EQ(pkImage->GetNumFaces(), 1u);
        EXPECT_EQ(pkImage->GetPixels()[2], 30);
    }
}

TEST_F(NiPixelDataStreamTest, UnknownOldFormsStillLoad) {
    NifBytes kBytes = Framing(V10_2_0_0, {"NiPixelData"});
    // Three 5-bit colour masks without alpha match no standard format in the old form, yet the
    // load goes on: 2 bytes per pixel and a 2 x 1 level of 4 bytes still agree with the 16 bits.
    kBytes.U32(0).U32(0x7C00).U32(0x03E0).U32(0x001F).U32(0).U32(16).U32(0).U32(0).U32(0);
    kBytes.U32(NONE).U32(1).U32(2).U32(2).U32(1).U32(0).U32(4).U32(0xAABBCCDD).U32(1).U32(0);
    NiPixelData* pkImage = Load(kBytes);
    ASSERT_NE(pkImage, nullptr) << m_kStream.GetErrorText();
    EXPECT_EQ(pkImage->GetPixelFormat().m_iFormat, F::FORMAT_UNKNOWN);
    EXPECT_EQ(pkImage->GetPixelFormat().m_ucBitsPerPixel, 16);
}

TEST_F(NiPixelDataStreamTest, FullRecordsBefore10306HaveNoFaceCount) {
    NifBytes kBytes = Framing(V10_3_0_3, {"NiPixelData"});
    FullRecord(kBytes, 4, 0, {{4, 4, 0}});
    // No face count follows the size of 8. A reader that expected one would take 0x55555555 from
    // the pixels.
    kBytes.U32(NONE).U32(1).U32(0).U32(4).U32(4).U32(0).U32(8);
    for (int i = 0; i < 8; ++i) kBytes.U8(0x55);
    kBytes.U32(1).U32(0);
    NiPixelData* pkImage = Load(kBytes);
    ASSERT_NE(pkImage, nullptr) << m_kStream.GetErrorText();
    EXPECT_TRUE(pkImage->GetPixelFormat().Equals(F::Dxt1));
    EXPECT_EQ(pkImage->GetNumFaces(), 1u);
    EXPECT_EQ(pkImage->GetSizeInBytes(0), 8u);
}

TEST_F(NiPixelDataStreamTest, FullRecordsFrom10306OnCarryTheirFaceCount) {
    NifBytes kBytes = Framing(NiPixelData::FACE_COUNT_VERSION, {"NiPixelData"});
    FullRecord(kBytes, 1, 32, {{0, 0, 8}, {1, 0, 8}, {2, 0, 8}, {3, 0, 8}});
    // The last two values are the size of one face and the number of faces, so the 8 pixel bytes
    // below split into 0 to 3 and 4 to 7.
    kBytes.U32(NONE).U32(1).U32(4).U32(1).U32(1).U32(0).U32(4).U32(2);
    for (std::uint8_t i = 0; i < 8; ++i) kBytes.U8(i);
    kBytes.U32(1).U32(0);
    NiPixelData* pkImage = Load(kBytes);
    ASSERT_NE(pkImage, nullptr) << m_kStream.GetErrorText();
    EXPECT_EQ(pkImage->GetNumFaces(), 2u);
    EXPECT_EQ(pkImage->GetPixels(0, 1)[0], 4);
}

// Level tables that would let a pixel lie outside the buffer, or a buffer the file
// cannot hold, fail the load.
TEST_F(NiPixelDataStreamTest, LevelTablesThatCannotHoldTheirPixelsAreDamage) {
    struct Row {
        const char* pcCase;
        std::uint32_t uiStride;
        std::vector<std::uint32_t> kLevels;   // width, height, offset per level
        std::uint32_t uiFaceSize;
        std::uint32_t uiFaces;
    };
    // Some rows fail on size: 1 x 1 at offset 16 ends at 20, so a face of 18 is too short. Others
    // fit by size and have to fail on shape: 2 x 1 after 2 x 2 ends at 16 + 8 = 24, yet halving
    // gives 1 x 1, and 268435456 x 0 needs no bytes at all. Others aim at overflow: 0x40000000
    // faces of 4 bytes are 2^32, and 0x80000000 squared times 4 is 2^64, each 0 once wrapped.
    const Row kRows[] = {
        {"level wider than its bytes", 4, {1000, 1, 0}, 4, 1},
        {"first offset not 0", 4, {1, 1, 4}, 8, 1},
        {"offsets going backwards", 4, {2, 2, 0, 1, 1, 8}, 4, 1},
        {"face size short of the last level", 4, {2, 2, 0, 1, 1, 16}, 18, 1},
        {"last level's offset past the face size", 4, {2, 2, 0, 1, 1, 24}, 20, 1},
        {"bytes per pixel beyond the format", 8, {1, 1, 0}, 4, 1},
        {"no faces", 4, {1, 1, 0}, 4, 0},
        {"faces the file cannot hold", 4, {1, 1, 0}, 4, 0x40000000},
        {"huge face", 4, {1, 1, 0}, 0xFFFFFFF0, 1},
        {"no levels but bytes", 4, {}, 4, 1},
        // Found by fuzzing: converting it sized a 1.9 GB image from level 0's width.
        {"268435456 x 0 in 8 bytes", 4, {268435456, 0, 0}, 8, 1},
        {"a side of 0 on a later level", 4, {2, 2, 0, 1, 0, 16}, 20, 1},
        {"a later level larger than halving gives", 4, {2, 2, 0, 2, 1, 16}, 24, 1},
        {"a later level smaller than halving gives", 4, {4, 2, 0, 1, 1, 32}, 36, 1},
        {"a level whose byte count wraps 64 bits to 0", 4, {0x80000000, 0x80000000, 0}, 4, 1},
    };
    for (const Row& kRow : kRows) {
        NifBytes kBytes = Framing(V20_0_0_4, {"NiPixelData"});
        FullRecord(kBytes, 1, 32, {{0, 0, 8}, {1, 0, 8}, {2, 0, 8}, {3, 0, 8}});
        kBytes.U32(NONE).U32(static_cast<std::uint32_t>(kRow.kLevels.size() / 3)).U32(kRow.uiStride);
        for (std::uint32_t uiValue : kRow.kLevels) kBytes.U32(uiValue);
        kBytes.U32(kRow.uiFaceSize).U32(kRow.uiFaces);
        // 64 bytes cover the faces of the small rows, the largest being 36, so those cannot fail
        // merely because the pixels ran out.
        for (int i = 0; i < 64; ++i) kBytes.U8(0);
        kBytes.U32(1).U32(0);
        NiObjectStream kStream;
        EXPECT_FALSE(kStream.LoadFromBuffer(kBytes.Data(), kBytes.Size())) << kRow.pcCase;
        EXPECT_EQ(kStream.GetErrorCode(), NI_STREAM_DAMAGED) << kRow.pcCase;
    }
}

TEST_F(NiPixelDataStreamTest, APaletteLinkToAnotherKindOfObjectIsDamage) {
    NifBytes kBytes = Framing(V20_0_0_4, {"NiPixelData"});
    FullRecord(kBytes, 2, 8, {{16, 3, 8}});
    // Link 0 points at object 0, the image itself. The rest is a consistent 1 x 1 image, so the
    // link is the only reason left to refuse it.
    kBytes.U32(0).U32(1).U32(1).U32(1).U32(1).U32(0).U32(1).U32(1).U8(0);
    kBytes.U32(1).U32(0);
    NiObjectStream kStream;
    EXPECT_FALSE(kStream.LoadFromBuffer(kBytes.Data(), kBytes.Size()));
    EXPECT_EQ(kStream.GetErrorCode(), NI_STREAM_DAMAGED);
}

TEST_F(NiPixelDataStreamTest, EveryCutShortCopyFailsCleanly) {
    const NifBytes kBytes = RgbaFile();
    // uiSize stops one short of the whole file, so even losing only the last byte of the closing
    // list has to fail.
    for (std::uint32_t uiSize = 0; uiSize < kBytes.Size(); ++uiSize) {
        NiObjectStream kStream;
        EXPECT_FALSE(kStream.LoadFromBuffer(kBytes.Data(), uiSize)) << uiSize;
    }
}

}  // namespace
