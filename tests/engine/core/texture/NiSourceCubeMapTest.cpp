/*
 * Checks how a cube map gets its six faces: assembled directly from images, linked from an old
 * file, read from six external files, or named by a single file in the current form. The old forms
 * are written byte by byte and loaded through an object stream, which must end with one six-faced
 * image. Incomplete sets give no pixel data, and the current form must save back to identical
 * bytes.
 */
#include "engine/core/texture/NiSourceCubeMap.h"

#include "engine/core/image/NiPixelConverter.h"
#include "engine/core/library/NiCoreLibrary.h"
#include "engine/core/pixels/NiPixelData.h"
#include "engine/core/stream/NiObjectStream.h"

#include "tests/engine/core/texture/TextureTestSupport.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/NifBytes.h"
#include "tests/support/TempDirectory.h"
#include "tests/support/engine/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace test_support::nif;
using test_support::NifBytes;

class NiSourceCubeMapTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The library is shut down later only if this fixture started it, so a library that was
        // already running is left running.
        m_bWasStarted = NiCoreLibrary::IsStarted();
        if (!m_bWasStarted) NiCoreLibrary::Startup();
    }
    void TearDown() override {
        if (!m_bWasStarted) NiCoreLibrary::Shutdown();
    }
    bool m_bWasStarted = false;
};

// 2 x 2 R8G8B8 faces, face f filled with f + 1; `uiBadFace` of another size.
NiPointer<NiPixelData> Face(std::uint8_t ucValue, std::uint32_t uiSide = 2) {
    NiPointer<NiPixelData> spFace = new NiPixelData(uiSide, uiSide, NiTexelFormat::R8G8B8, 0);
    for (std::uint32_t i = 0; i < spFace->GetTotalSizeInBytes(); ++i) spFace->GetPixels()[i] = ucValue;
    return spFace;
}

TEST_F(NiSourceCubeMapTest, SixAlikeImagesMakeOneSixFacedImage) {
    // The smart pointers keep the images alive; the raw array beside them merely borrows them in
    // the form AssembleFaces takes.
    NiPointer<NiPixelData> aspFaces[6];
    NiPixelData* apkFaces[6];
    for (std::uint8_t f = 0; f < 6; ++f) {
        aspFaces[f] = Face(static_cast<std::uint8_t>(f + 1));
        apkFaces[f] = aspFaces[f];
    }
    NiPointer<NiPixelData> spCube = NiSourceCubeMap::AssembleFaces(apkFaces);
    ASSERT_NE(spCube, nullptr);
    EXPECT_EQ(spCube->GetNumFaces(), 6u);
    EXPECT_EQ(spCube->GetNumMipmapLevels(), 2u);
    // GetPixels takes the level, then the face. Level 1 of face 4 is a single texel whose last
    // byte is 5; a 2 x 2 face has 12 bytes, so index 11 is the last byte of face 5.
    EXPECT_EQ(spCube->GetPixels(1, 4)[2], 5);
    EXPECT_EQ(spCube->GetPixels(0, 5)[11], 6);

    // A missing face, or one unlike the first, makes no cube.
    apkFaces[3] = nullptr;
    EXPECT_EQ(NiSourceCubeMap::AssembleFaces(apkFaces), nullptr);
    // A 4 x 4 face differs in size from the first one, so a complete set of six is still refused.
    NiPointer<NiPixelData> spLarger = Face(9, 4);
    apkFaces[3] = spLarger;
    EXPECT_EQ(NiSourceCubeMap::AssembleFaces(apkFaces), nullptr);
}

// An old cube map linking six face images (or fewer).
NifBytes OldLinkedCube(std::uint32_t uiLinks) {
    NifBytes kBytes;
    // Object 0 is the cube and the images follow it as objects 1 to uiLinks, which is why the
    // links written later start at 1.
    kBytes.Header(V10_2_0_0, 1 + uiLinks).U16(2).Name("NiSourceCubeMap").Name("NiPixelData").U16(0);
    for (std::uint32_t i = 0; i < uiLinks; ++i) kBytes.U16(1);
    kBytes.U32(0);
    kBytes.Name("cube").U32(0).U32(NONE);
    // Zero marks the faces as stored in this file, so the six file names after it are empty.
    kBytes.U8(0);
    for (int f = 0; f < 6; ++f) kBytes.U32(0);
    kBytes.U32(uiLinks);
    for (std::uint32_t i = 0; i < uiLinks; ++i) kBytes.U32(1 + i);
    kBytes.U32(6).U32(2).U32(3).U8(1);
    for (std::uint32_t i = 0; i < uiLinks; ++i) {
        // One 1 x 1 R8G8B8 level in the old mask form, its byte values the face number.
        kBytes.U32(0).U32(0xFF).U32(0xFF00).U32(0xFF0000).U32(0).U32(24).U32(0).U32(0).U32(0);
        // One level with 3 bytes per texel, 1 x 1 at offset 0, and 3 bytes of pixels in total.
        kBytes.U32(NONE).U32(1).U32(3).U32(1).U32(1).U32(0).U32(3);
        kBytes.U8(static_cast<std::uint8_t>(i)).U8(static_cast<std::uint8_t>(i)).U8(static_cast<std::uint8_t>(i));
    }
    return kBytes.U32(1).U32(0);
}

TEST_F(NiSourceCubeMapTest, OldCubeMapsAssembleTheirSixLinkedFaces) {
    NiObjectStream kStream;
    const NifBytes kBytes = OldLinkedCube(6);
    ASSERT_TRUE(kStream.LoadFromBuffer(kBytes.Data(), kBytes.Size())) << kStream.GetErrorText();
    auto* pkCube = NiDynamicCast<NiSourceCubeMap>(kStream.GetTopLevelObjectAt(0));
    ASSERT_NE(pkCube, nullptr);
    EXPECT_STREQ(pkCube->GetName(), "cube");
    ASSERT_NE(pkCube->GetPixelData(), nullptr);
    EXPECT_EQ(pkCube->GetPixelData()->GetNumFaces(), 6u);
    // The linked images are filled with their face number counted from 0, so face 4 holds 4.
    EXPECT_EQ(pkCube->GetPixelData()->GetPixels(0, 4)[0], 4);
    EXPECT_FALSE(pkCube->GetDirectLoad());

    NiObjectStream kFive;
    const NifBytes kFiveBytes = OldLinkedCube(5);
    ASSERT_TRUE(kFive.LoadFromBuffer(kFiveBytes.Data(), kFiveBytes.Size())) << kFive.GetErrorText();
    // Five faces do not fail the load; the cube merely ends up without pixel data.
    EXPECT_EQ(NiDynamicCast<NiSourceCubeMap>(kFive.GetTopLevelObjectAt(0))->GetPixelData(), nullptr);
}

TEST_F(NiSourceCubeMapTest, OldExternalCubeMapsReadEachFaceFile) {
    test_support::TempDirectory kFolder;
    NifBytes kBytes;
    kBytes.Header(V10_2_0_0, 1).U16(1).Name("NiSourceCubeMap").U16(0).U32(0);
    kBytes.Name("").U32(0).U32(NONE).U8(1);
    for (int f = 0; f < 6; ++f) {
        const std::string kName = "face" + std::to_string(f) + ".tga";
        test_support::TgaSpec kSpec;
        // Type 3 is an uncompressed greyscale image, so at 8 bits a 2 x 2 face needs just 4 bytes.
        // Face f holds 10 + f, which makes face 5 recognisable by its 15.
        kSpec.imageType = 3;
        kSpec.depth = 8;
        kSpec.width = kSpec.height = 2;
        kSpec.pixels = std::string(4, static_cast<char>(10 + f));
        kFolder.WriteFile(kName, test_support::TgaFile(kSpec));
        kBytes.Name(kFolder / kName);
    }
    kBytes.U32(0).U32(6).U32(2).U32(3).U8(1).U32(1).U32(0);

    // The converter that reads the face files is global. Holding a reference keeps the previous
    // one alive while it is replaced.
    NiPointer<NiBasicImageConverter> spPrevious = NiBasicImageConverter::GetGlobal();
    NiBasicImageConverter::SetGlobal(new NiPixelConverter());
    NiObjectStream kStream;
    const bool bLoaded = kStream.LoadFromBuffer(kBytes.Data(), kBytes.Size());
    // Restored before the assertions, since a failed ASSERT leaves the test at once and would let
    // later tests inherit the new converter.
    NiBasicImageConverter::SetGlobal(spPrevious);
    ASSERT_TRUE(bLoaded) << kStream.GetErrorText();
    auto* pkCube = NiDynamicCast<NiSourceCubeMap>(kStream.GetTopLevelObjectAt(0));
    ASSERT_NE(pkCube, nullptr);
    ASSERT_NE(pkCube->GetPixelData(), nullptr);
    EXPECT_EQ(pkCube->GetPixelData()->GetPixels(0, 5)[0], 15);
}

TEST_F(NiSourceCubeMapTest, CurrentCubeMapsHaveTheSourceTextureFormAndTheirOwnRendererCall) {
    NifBytes kBytes;
    // The version appears as text and as a packed number: 0x14 is 20, followed by 0, 0 and 4.
    kBytes.Text("Tessivar File Format, Version 20.0.0.4\n").U32(0x14000004).U8(1).U32(0).U32(1);
    kBytes.U16(1).Name("NiSourceCubeMap").U16(0).U32(0);
    kBytes.Name("").U32(0).U32(NONE);
    kBytes.U8(1).Name("sky.dds").U32(NONE).U32(6).U32(2).U32(3).U8(1).U8(0);
    kBytes.U32(1).U32(0);
    // The renderer has to exist before the load, because loading the cube is what triggers the
    // build call checked below.
    NiPointer<texture_test::TextureRenderer> spRenderer = new texture_test::TextureRenderer();
    NiObjectStream kStream;
    ASSERT_TRUE(kStream.LoadFromBuffer(kBytes.Data(), kBytes.Size())) << kStream.GetErrorText();
    auto* pkCube = NiDynamicCast<NiSourceCubeMap>(kStream.GetTopLevelObjectAt(0));
    ASSERT_NE(pkCube, nullptr);
    EXPECT_STREQ(pkCube->GetFileName(), "sky.dds");
    EXPECT_EQ(spRenderer->m_kCalls.back(), "BuildSourceCubeMapData");
    // Saving must reproduce the whole file, header and closing root list included, not just the
    // cube's own fields.
    EXPECT_EQ(test_support::SaveToBytes(pkCube), kBytes.Bytes());
}

}  // namespace
