/*
 * Saves images and palettes through the object stream and checks that the reader gives an image
 * back when a single NiPixelData is the top object, with its palette, levels and faces, and null
 * for other contents or damaged bytes.
 */
#include "engine/core/image/NiNifImageReader.h"

#include "engine/core/pixels/NiPalette.h"
#include "engine/core/stream/NiObjectStream.h"

#include "tests/engine/core/image/ImageReaderTestSupport.h"
#include "tests/support/engine/StreamTestSupport.h"

#include <gtest/gtest.h>

namespace {

class NiNifImageReaderTest : public test_support::ImageStreamTest {
protected:
    NiNifImageReader m_kReader;
};

TEST_F(NiNifImageReaderTest, AFileWhoseOnlyTopObjectIsPixelDataGivesThatImage) {
    NiPointer<NiPixelData> spImage = new NiPixelData(8, 4, NiTexelFormat::Pal8, 0, 6);
    spImage->SetPalette(new NiPalette(false, 256, nullptr));
    // Level 2 of an 8x4 image is 2x1, so this is the last byte of that level on face 3. A non-zero
    // byte there makes the comparison below depend on levels and faces coming back in place.
    spImage->GetPixels(2, 3)[1] = 77;
    const std::string kFile = test_support::SaveToBytes({spImage});

    NiPointer<NiPixelData> spRead = image_test::Decode(m_kReader, kFile);
    ASSERT_NE(spRead, nullptr);
    EXPECT_TRUE(spRead->EqualsObject(spImage));
    // The reader holds nothing once it has answered.
    EXPECT_EQ(spRead->GetReferenceCount(), 1u);

    const image_test::HeaderResult kHeader = image_test::ReadHeader(m_kReader, kFile);
    ASSERT_TRUE(kHeader.bRead);
    EXPECT_EQ(kHeader.uiWidth, 8u);
    EXPECT_EQ(kHeader.uiHeight, 4u);
    EXPECT_TRUE(kHeader.kFormat.Equals(NiTexelFormat::Pal8));
    // The level count of 0 given at construction made the full chain 8x4, 4x2, 2x1, 1x1.
    EXPECT_TRUE(kHeader.bMipmaps);
    EXPECT_EQ(kHeader.uiFaces, 6u);
}

TEST_F(NiNifImageReaderTest, OtherTopObjectsOrDamagedFilesGiveNothing) {
    NiPointer<NiPixelData> spImage = new NiPixelData(2, 2, NiTexelFormat::R8G8B8);
    NiPointer<NiPalette> spPalette = new NiPalette(false, 16, nullptr);
    EXPECT_EQ(image_test::Decode(m_kReader, test_support::SaveToBytes({spPalette})), nullptr);
    // Listing the same image twice is refused too, so the number of top objects matters and not
    // just their type.
    EXPECT_EQ(image_test::Decode(m_kReader, test_support::SaveToBytes({spImage, spImage})), nullptr);
    EXPECT_EQ(image_test::Decode(m_kReader, test_support::SaveToBytes({spImage, spPalette})), nullptr);
    EXPECT_EQ(image_test::Decode(m_kReader, "not a nif file"), nullptr);
    EXPECT_FALSE(image_test::ReadHeader(m_kReader, test_support::SaveToBytes({spPalette})).bRead);
    image_test::ExpectEveryCutShortCopyRefused(m_kReader, test_support::SaveToBytes({spImage}));
    EXPECT_TRUE(m_kReader.AcceptsExtension(".NIF"));
}

}  // namespace
