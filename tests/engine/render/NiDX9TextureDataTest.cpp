/*
 * Checks which device textures the DX9 renderer makes for source, cube, rendered and dynamic
 * textures, and how that data is refreshed, dropped and rebuilt. Most tests call Make for a
 * renderer on a recording device, whose log shows the exact calls and which can be told to fail
 * one. Pixels are filled with bytes that name their level and face, go through the renderer, and
 * are read back from the locked device texture. The format searches and level copies need no
 * device: they run static functions on hand-made tables and buffers. The image converter, the
 * mipmap default and the skipped-level count outlive a test, so the fixture puts them back.
 */
#include "engine/core/image/NiBasicImageConverter.h"
#include "engine/core/image/NiPixelConverter.h"
#include "engine/core/pixels/NiPixelData.h"
#include "engine/core/texture/NiDynamicTexture.h"
#include "engine/core/texture/NiRenderedCubeMap.h"
#include "engine/core/texture/NiRenderedTexture.h"
#include "engine/core/texture/NiSourceCubeMap.h"
#include "engine/core/texture/NiSourceTexture.h"
#include "engine/render/NiDX92DBufferData.h"
#include "engine/render/NiDX9DebugText.h"
#include "engine/render/NiDX9DynamicTextureData.h"
#include "engine/render/NiDX9PixelFormats.h"
#include "engine/render/NiDX9Renderer.h"
#include "engine/render/NiDX9RendererLibrary.h"
#include "engine/render/NiDX9RenderedTextureData.h"
#include "engine/render/NiDX9SourceCubeMapData.h"
#include "engine/render/NiDX9SourceTextureData.h"
#include "engine/render/NiDX9TextureFormatTable.h"
#include "engine/render/NiDX9TextureManager.h"
#include "platform/gfx/GfxCubeTexture.h"
#include "platform/gfx/GfxSystem.h"
#include "platform/gfx/GfxTexture.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/TempDirectory.h"
#include "tests/support/engine/RecordingSystemRendererTest.h"
#include "tests/support/gfx/RecordingDevice.h"
#include "tests/support/gfx/RecordingSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace gfx;
using test_support::RecordingDevice;
using test_support::RecordingSystem;

namespace {

using F = NiTexelFormat;

// Mipmaps are off unless a test asks for them, so the engine's own default does not decide the
// level count by accident.
NiTexturePrefs Prefs(std::int32_t iLayout, std::int32_t iMipmap = NiTexturePrefs::NO,
                     std::int32_t iAlpha = NiTexturePrefs::ALPHA_DEFAULT) {
    NiTexturePrefs kPrefs;
    kPrefs.m_iPixelLayout = iLayout;
    kPrefs.m_iMipMapped = iMipmap;
    kPrefs.m_iAlphaFormat = iAlpha;
    return kPrefs;
}

// Every byte of level l of every face f is l * 16 + f + 1.
NiPointer<NiPixelData> MarkedPixels(std::uint32_t uiWidth, std::uint32_t uiHeight, const NiTexelFormat& kFormat,
                                    std::uint32_t uiLevels = 1, std::uint32_t uiFaces = 1) {
    NiPointer<NiPixelData> spPixels = new NiPixelData(uiWidth, uiHeight, kFormat, uiLevels, uiFaces);
    for (std::uint32_t f = 0; f < spPixels->GetNumFaces(); ++f) {
        for (std::uint32_t l = 0; l < spPixels->GetNumMipmapLevels(); ++l) {
            // Level 2 of face 5 is filled with 2 * 16 + 5 + 1 = 38. The added 1 keeps zero out of
            // the marks, so memory that merely holds zeros is not taken for copied pixels. With
            // six faces at most and nine levels at most, the marks here neither collide nor
            // overflow a byte.
            std::memset(spPixels->GetPixels(l, f), static_cast<int>(l * 16 + f + 1), spPixels->GetSizeInBytes(l));
        }
    }
    return spPixels;
}

// The first byte of a level of a 2D texture, or of a face level of a cube texture.
int FirstByte(GfxBaseTexture* pkTexture, std::uint32_t uiLevel, std::uint32_t uiFace = 0) {
    GfxLockedRect kLocked;
    // No byte reads as -1, so a failed lock cannot be mistaken for a pixel value.
    int iByte = -1;
    // The resource type decides which cast is valid. Whatever is not a plain texture is taken to
    // be a cube texture, so callers may pass only these two kinds.
    if (pkTexture->GetType() == kResourceTexture) {
        auto* pkPlain = static_cast<GfxTexture*>(pkTexture);
        if (Failed(pkPlain->LockRect(uiLevel, kLocked, nullptr, kLockReadOnly))) return -1;
        iByte = *static_cast<const std::uint8_t*>(kLocked.m_pvBits);
        pkPlain->UnlockRect(uiLevel);
    } else {
        auto* pkCube = static_cast<GfxCubeTexture*>(pkTexture);
        if (Failed(pkCube->LockRect(uiFace, uiLevel, kLocked, nullptr, kLockReadOnly))) return -1;
        iByte = *static_cast<const std::uint8_t*>(kLocked.m_pvBits);
        pkCube->UnlockRect(uiFace, uiLevel);
    }
    return iByte;
}

// Gives null both when the texture has no renderer data and when its data is of another kind.
// Tests that expect data to exist use the result directly.
NiDX9SourceTextureData* SourceData(NiTexture* pkTexture) {
    auto* pkData = static_cast<NiDX9TextureRendererData*>(pkTexture->GetRendererData());
    return pkData ? pkData->AsSourceTextureData() : nullptr;
}

// Only fills in pixels and wishes. The tests call BuildSourceCubeMapData themselves and so see its
// result as well as the replacement code. The pixels may be null, which is one of the cases
// tested.
NiPointer<NiSourceCubeMap> CubeMapOver(NiPixelData* pkPixels) {
    NiPointer<NiSourceCubeMap> spCubeMap = static_cast<NiSourceCubeMap*>(NiSourceCubeMap::CreateForStream());
    spCubeMap->SetPixelData(pkPixels);
    spCubeMap->SetPrefs(Prefs(NiTexturePrefs::TRUE_COLOR_32));
    return spCubeMap;
}

// A renderer on a scripted graphics system, with the full image converter installed.
class NiDX9TextureDataTest : public test_support::RecordingSystemRendererTest {
protected:
    void SetUp() override {
        RecordingSystemRendererTest::SetUp();
        // Both this converter and the mipmap default below are process-wide. They are read before
        // anything changes them, so TearDown can restore what other tests expect.
        m_spPreviousConverter = NiBasicImageConverter::GetGlobal();
        NiBasicImageConverter::SetGlobal(new NiPixelConverter());
        m_bMipmapByDefault = NiTexture::GetMipmapByDefault();
        // Tests compare the last debug text exactly, so text left by an earlier test must not be
        // there to match.
        NiDX9DebugText::Clear();
    }
    void TearDown() override {
        // The skipped-level setting is process-wide.
        if (m_spRenderer) m_spRenderer->SetSkippedMipLevels(0);
        // The renderer goes before the base class takes down the graphics system it was created
        // on.
        m_spRenderer = nullptr;
        NiBasicImageConverter::SetGlobal(m_spPreviousConverter);
        m_spPreviousConverter = nullptr;
        NiTexture::SetMipmapByDefault(m_bMipmapByDefault);
        RecordingSystemRendererTest::TearDown();
    }

    // Texture caps to add and to take away, and whether the device has dynamic textures.
    void Make(std::uint32_t uiAddCaps = 0, std::uint32_t uiRemoveCaps = 0, bool bDynamic = true) {
        // The old renderer is released first, so the system has none alive while its caps are
        // edited and the next one is created.
        m_spRenderer = nullptr;
        GfxCaps& kCaps = m_pkSystem->m_kCaps[kDeviceTypeHal];
        // Removal is applied last and wins over addition. The caps are edited in place, so a
        // second Make in the same test starts from what the first one left: a flag added once
        // stays until it is named in uiRemoveCaps.
        kCaps.m_uiTextureCaps = (kCaps.m_uiTextureCaps | uiAddCaps) & ~uiRemoveCaps;
        // Unlike the texture caps, this flag is written on every call, so a Make without arguments
        // turns dynamic textures on again.
        kCaps.m_uiCaps2 = bDynamic ? (kCaps.m_uiCaps2 | kCaps2DynamicTextures) : (kCaps.m_uiCaps2 & ~kCaps2DynamicTextures);
        NiDX9Renderer::StartupParameters kParams;
        kParams.m_uiWidth = 64;
        kParams.m_uiHeight = 64;
        m_spRenderer = NiDX9Renderer::Create(kParams);
        ASSERT_NE(m_spRenderer, nullptr) << NiDX9Renderer::GetLastErrorText();
        // Textures the renderer makes for itself during creation would otherwise show up in
        // DeviceLines.
        Device()->Log().clear();
    }
    // Returns the logged calls that begin with the prefix, in call order. Callers include the
    // opening bracket, so that a longer call name starting with the same letters does not match.
    std::vector<std::string> DeviceLines(const std::string& kPrefix) const {
        std::vector<std::string> kLines;
        for (const std::string& kLine : Device()->Log()) {
            if (kLine.rfind(kPrefix, 0) == 0) kLines.push_back(kLine);
        }
        return kLines;
    }

    NiPointer<NiBasicImageConverter> m_spPreviousConverter;
    bool m_bMipmapByDefault = true;
};

}  // namespace

// The argument points into the very buffer that Write fills, so formatting straight into it would
// read text already overwritten. The offsets are counted in the current text: 7 skips "Failed "
// and, in the shortened text, 3 skips "to ".
TEST(NiDX9DebugTextTest, WritingTheLastTextAgainOrATailOfItKeepsThatText) {
    NiDX9DebugText::Write("Failed to find texture %s\n", "wall.tga");
    NiDX9DebugText::Write("%s", NiDX9DebugText::Last());
    EXPECT_STREQ(NiDX9DebugText::Last(), "Failed to find texture wall.tga\n");
    NiDX9DebugText::Write("%s", NiDX9DebugText::Last() + 7);
    EXPECT_STREQ(NiDX9DebugText::Last(), "to find texture wall.tga\n");
    NiDX9DebugText::Write("again: %s", NiDX9DebugText::Last() + 3);
    EXPECT_STREQ(NiDX9DebugText::Last(), "again: find texture wall.tga\n");
    NiDX9DebugText::Clear();
}

TEST_F(NiDX9TextureDataTest, SkippedLevelsDropTheLargestLevelsAndHalveRoundingUp) {
    Make();
    // Must come before the texture is created, because the count is applied when its data is made:
    // 256 x 128 halved twice is 64 x 32, and 9 levels become 7.
    ASSERT_TRUE(m_spRenderer->SetSkippedMipLevels(2));
    NiPointer<NiPixelData> spPixels = MarkedPixels(256, 128, F::R8G8B8A8, 0);
    ASSERT_EQ(spPixels->GetNumMipmapLevels(), 9u);
    NiPointer<NiSourceTexture> spTexture =
        NiSourceTexture::CreateFromPixelData(spPixels, Prefs(NiTexturePrefs::TRUE_COLOR_32));
    ASSERT_NE(spTexture, nullptr);
    NiDX9SourceTextureData* pkData = SourceData(spTexture);
    ASSERT_NE(pkData, nullptr);
    // A logged line gives width, height, level count, usage, format and pool, in that order.
    EXPECT_EQ(DeviceLines("CreateTexture("), std::vector<std::string>{"CreateTexture(64, 32, 7, 0x0, 21, 1)"});
    EXPECT_EQ(pkData->GetWidth(), 64u);
    EXPECT_EQ(pkData->GetHeight(), 32u);
    EXPECT_EQ(pkData->GetLevels(), 7u);
    EXPECT_EQ(pkData->GetSkippedLevels(), 2u);
    EXPECT_FALSE(pkData->IsReplacement());
    for (std::uint32_t uiLevel = 0; uiLevel < 7; ++uiLevel) {
        // Device level 0 holds source level 2, marked 2 * 16 + 1 = 33. A wrong offset between the
        // two chains would show in every level.
        EXPECT_EQ(FirstByte(pkData->GetD3DTexture(), uiLevel), static_cast<int>((uiLevel + 2) * 16 + 1)) << uiLevel;
    }

    // Odd sides round up; on this device any size takes its levels.
    ASSERT_TRUE(m_spRenderer->SetSkippedMipLevels(1));
    Device()->Log().clear();
    // Halving 5 x 3 upward gives 3 x 2, where rounding down would give 2 x 1. The full chain has
    // three levels, so two are left after one is skipped.
    NiPointer<NiSourceTexture> spOdd =
        NiSourceTexture::CreateFromPixelData(MarkedPixels(5, 3, F::R8G8B8A8, 0), Prefs(NiTexturePrefs::TRUE_COLOR_32));
    EXPECT_EQ(DeviceLines("CreateTexture("), std::vector<std::string>{"CreateTexture(3, 2, 2, 0x0, 21, 1)"});
    EXPECT_EQ(SourceData(spOdd)->GetWidth(), 3u);
    EXPECT_EQ(SourceData(spOdd)->GetHeight(), 2u);

    // A single level is never skipped.
    Device()->Log().clear();
    // One skipped level is still set here, yet the texture keeps its full 8 x 8 size: dropping its
    // only level would leave nothing to show.
    NiPointer<NiSourceTexture> spSingle =
        NiSourceTexture::CreateFromPixelData(MarkedPixels(8, 8, F::R8G8B8A8, 1), Prefs(NiTexturePrefs::TRUE_COLOR_32));
    EXPECT_EQ(DeviceLines("CreateTexture("), std::vector<std::string>{"CreateTexture(8, 8, 1, 0x0, 21, 1)"});
}

TEST_F(NiDX9TextureDataTest, ClosestFormatFollowsTheWishesAndTheSourceFormat) {
    NiBasicImageConverter::SetGlobal(new NiPixelConverter());
    // The tables stand for what a device supports. Filling them through a predicate makes each
    // case independent of the recording device, so this test needs no Make.
    NiDX9TextureFormatTable kAll, kNo565;
    kAll.Fill([](std::uint32_t) { return true; });
    kNo565.Fill([](std::uint32_t uiCode) { return uiCode != kFormatR5G6B5; });
    // Both odd formats start as plain RGB and differ in a single field, so that field alone must
    // make the search give up.
    NiTexelFormat kTiled = F::R8G8B8;
    kTiled.m_iExtra = 1;
    NiTexelFormat kCode7 = F::R8G8B8;
    kCode7.m_iFormat = 7;
    using P = NiTexturePrefs;
    // One search and the table entry it must pick. The name appears in the failure message through
    // SCOPED_TRACE.
    struct Case {
        const char* m_pcName;
        NiTexelFormat m_kSource;
        NiTexturePrefs m_kPrefs;
        const NiDX9TextureFormatTable* m_pkTable;
        int m_iEntry;  // -1: none
    };
    // The first two rows differ only in the table: with 5-6-5 entry 1 is chosen, and without it
    // the search falls back to entry 0, still 16-bit, before it thinks of 32 bits.
    const Case aCases[] = {
        {"RGB, 16-bit, no 5-6-5", F::R8G8B8, Prefs(P::HIGH_COLOR_16), &kNo565, 0},
        {"RGB, 16-bit", F::R8G8B8, Prefs(P::HIGH_COLOR_16), &kAll, 1},
        {"RGB, 32-bit", F::R8G8B8, Prefs(P::TRUE_COLOR_32), &kAll, 2},
        {"RGB asking compression: the converter does not compress", F::R8G8B8, Prefs(P::COMPRESSED), &kAll, 2},
        {"DXT5 keeps its compression", F::Dxt5, Prefs(P::COMPRESSED), &kAll, 10},
        {"DXT1 by default keeps its compression", F::Dxt1, Prefs(P::PIX_DEFAULT), &kAll, 8},
        {"DXT5 asking 32-bit is decompressed", F::Dxt5, Prefs(P::TRUE_COLOR_32), &kAll, 5},
        {"RGBA, 16-bit, on-or-off alpha", F::R8G8B8A8, Prefs(P::HIGH_COLOR_16, P::NO, P::BINARY), &kAll, 3},
        {"RGBA, 16-bit, smooth alpha", F::R8G8B8A8, Prefs(P::HIGH_COLOR_16, P::NO, P::SMOOTH), &kAll, 4},
        {"RGBA, 32-bit", F::R8G8B8A8, Prefs(P::TRUE_COLOR_32), &kAll, 5},
        {"RGBA asking a bump map", F::R8G8B8A8, Prefs(P::BUMPMAP), &kAll, 13},
        {"bump source", F::U8V8, Prefs(P::PIX_DEFAULT), &kAll, 11},
        {"bump with luminance", F::U8V8L8X8, Prefs(P::PIX_DEFAULT), &kAll, 12},
        {"one float channel", F::R32Float, Prefs(P::PIX_DEFAULT), &kAll, 19},
        {"two half channels", F::R16G16Half, Prefs(P::PIX_DEFAULT), &kAll, 17},
        {"tiled source", kTiled, Prefs(P::TRUE_COLOR_32), &kAll, -1},
        {"format code 7", kCode7, Prefs(P::TRUE_COLOR_32), &kAll, -1},
    };
    for (const Case& kCase : aCases) {
        SCOPED_TRACE(kCase.m_pcName);
        const NiTexelFormat* pkFound =
            NiDX9TextureRendererData::FindClosestPixelFormat(kCase.m_kSource, kCase.m_kPrefs, *kCase.m_pkTable);
        if (kCase.m_iEntry < 0) {
            EXPECT_EQ(pkFound, nullptr);
        } else {
            ASSERT_NE(pkFound, nullptr);
            // The format found carries its own table index in m_iRendererExtra, which is how the
            // chosen entry is recognised.
            EXPECT_EQ(pkFound->m_iRendererExtra, kCase.m_iEntry);
        }
    }
    // The engine's first converter converts nothing but a format into itself.
    NiBasicImageConverter::SetGlobal(new NiBasicImageConverter());
    // The table supports everything, so the null can only come from the converter refusing R8G8B8
    // to 5-6-5.
    EXPECT_EQ(NiDX9TextureRendererData::FindClosestPixelFormat(F::R8G8B8, Prefs(P::HIGH_COLOR_16), kAll), nullptr);
}

// Pixels that cannot be used do not make creation fail. The texture still gets data, flagged by a
// code that tells the reason, so callers can draw it without a special case.
TEST_F(NiDX9TextureDataTest, UnusablePixelsGiveTheirReplacementImage) {
    Make();
    NiPointer<NiSourceTexture> spMissing =
        NiSourceTexture::CreateFromFile("/no/such/folder/wall.tga", Prefs(NiTexturePrefs::TRUE_COLOR_32));
    // The texture object exists although its file does not; only its data shows that a replacement
    // was used.
    ASSERT_NE(spMissing, nullptr);
    EXPECT_EQ(SourceData(spMissing)->GetReplacementCode(), 0x80000005u);
    EXPECT_STREQ(NiDX9DebugText::Last(), "Failed to find texture /no/such/folder/wall.tga\n");
    // Replacements take table 0's default entry and no mipmaps.
    EXPECT_EQ(SourceData(spMissing)->GetPixelFormat()->m_iRendererExtra,
              static_cast<std::int32_t>(m_spRenderer->GetDefaultTextureFormatIndex()));
    EXPECT_FALSE(SourceData(spMissing)->IsMipmapped());
    EXPECT_EQ(SourceData(spMissing)->GetWidth(), NiTexture::FALLBACK_SIDE);

    // A non-zero m_iExtra leaves the search without a target format, so these pixels are replaced
    // although their size is fine.
    NiTexelFormat kTiled = F::R8G8B8A8;
    kTiled.m_iExtra = 1;
    NiPointer<NiSourceTexture> spNoFormat =
        NiSourceTexture::CreateFromPixelData(new NiPixelData(8, 8, kTiled), Prefs(NiTexturePrefs::TRUE_COLOR_32));
    EXPECT_EQ(SourceData(spNoFormat)->GetReplacementCode(), 0x80000004u);

    // Powers of two only.
    Make(kTextureCapsPow2);
    // The device takes powers of two only, and 100 is none. The format would have been acceptable,
    // so the code names the size as the reason.
    NiPointer<NiSourceTexture> spOdd = NiSourceTexture::CreateFromPixelData(MarkedPixels(100, 100, F::R8G8B8),
                                                                           Prefs(NiTexturePrefs::TRUE_COLOR_32));
    EXPECT_EQ(SourceData(spOdd)->GetReplacementCode(), 0x80000006u);

    // Conditional support: compression is not asked for, and one level is made.
    Make(kTextureCapsPow2 | kTextureCapsNonPow2Conditional);
    // Both wishes are overruled by the 100 x 100 size: DXT1 is decompressed to 32 bits, and the
    // mipmap request ends in a single level. The pixels themselves are used, not a replacement.
    NiPointer<NiSourceTexture> spConditional = NiSourceTexture::CreateFromPixelData(
        MarkedPixels(100, 100, F::Dxt1), Prefs(NiTexturePrefs::COMPRESSED, NiTexturePrefs::YES));
    NiDX9SourceTextureData* pkData = SourceData(spConditional);
    ASSERT_NE(pkData, nullptr);
    EXPECT_FALSE(pkData->IsReplacement());
    EXPECT_FALSE(pkData->GetPixelFormat()->IsCompressed());
    EXPECT_EQ(pkData->GetPixelFormat()->m_ucBitsPerPixel, 32u);
    EXPECT_EQ(pkData->GetLevels(), 1u);
}

TEST_F(NiDX9TextureDataTest, PixelsWithoutAnyLevelGiveTheNoFormatImage) {
    Make();
    // One zero side is enough to leave the pixels without levels, so each side is tried alone as
    // well as both together.
    const std::pair<std::uint32_t, std::uint32_t> aSizes[] = {{0, 0}, {0, 4}, {4, 0}};
    // One source the rows are converted from, one already in the device's format.
    const NiTexelFormat* apkFormats[] = {&F::R8G8B8A8, &F::B8G8R8A8};
    for (const auto& [uiWidth, uiHeight] : aSizes) {
        for (const NiTexelFormat* pkFormat : apkFormats) {
            // With mipmaps wished for, a chain would have to be built from a first level that does
            // not exist, so both settings are tried.
            for (const std::int32_t iMipmap : {NiTexturePrefs::NO, NiTexturePrefs::YES}) {
                SCOPED_TRACE(std::to_string(uiWidth) + "x" + std::to_string(uiHeight) +
                             (pkFormat == &F::R8G8B8A8 ? ", RGBA" : ", BGRA") + ", mipmap " + std::to_string(iMipmap));
                // A count of 0 asks for a full chain, which for an empty image has no levels at
                // all. The assertion below makes sure the case really is the empty one.
                NiPointer<NiPixelData> spEmpty = new NiPixelData(uiWidth, uiHeight, *pkFormat, 0);
                ASSERT_EQ(spEmpty->GetNumMipmapLevels(), 0u);
                NiPointer<NiSourceTexture> spTexture =
                    NiSourceTexture::CreateFromPixelData(spEmpty, Prefs(NiTexturePrefs::TRUE_COLOR_32, iMipmap));
                ASSERT_NE(spTexture, nullptr);
                NiDX9SourceTextureData* pkData = SourceData(spTexture);
                ASSERT_NE(pkData, nullptr);
                EXPECT_EQ(pkData->GetReplacementCode(), 0x80000004u);
                // A replacement is one flat image, whatever was wished.
                EXPECT_FALSE(pkData->IsMipmapped());
                ASSERT_NE(pkData->GetD3DTexture(), nullptr);
                EXPECT_EQ(pkData->GetWidth(), NiTexture::FALLBACK_SIDE);
            }
        }
    }
}

// Three outcomes are told apart: a usable cube map, a replacement with its own code, and no data
// at all. In the first two BuildSourceCubeMapData returns true, so its result alone does not show
// whether the faces were usable.
TEST_F(NiDX9TextureDataTest, CubeMapsNeedSquarePowerOfTwoFacesAndCubeFormats) {
    Make();
    NiPointer<NiSourceCubeMap> spCube = CubeMapOver(MarkedPixels(64, 64, F::R8G8B8A8, 1, 6));
    ASSERT_TRUE(m_spRenderer->BuildSourceCubeMapData(spCube));
    NiDX9SourceTextureData* pkData = SourceData(spCube);
    ASSERT_NE(pkData, nullptr);
    EXPECT_FALSE(pkData->IsReplacement());
    EXPECT_EQ(DeviceLines("CreateCubeTexture("), std::vector<std::string>{"CreateCubeTexture(64, 1, 0x0, 21, 1)"});
    EXPECT_EQ(pkData->GetSizeInBytes(), 64u * 64u * 4u * 6u);
    for (std::uint32_t uiFace = 0; uiFace < 6; ++uiFace) {
        // Faces are marked 1 to 6, so faces swapped or copied twice would be seen.
        EXPECT_EQ(FirstByte(pkData->GetD3DTexture(), 0, uiFace), static_cast<int>(uiFace + 1)) << uiFace;
    }

    // 64 x 32 breaks the square rule and 48 x 48 below breaks only the power-of-two rule, yet both
    // get the same code.
    NiPointer<NiSourceCubeMap> spFlat = CubeMapOver(MarkedPixels(64, 32, F::R8G8B8A8, 1, 6));
    ASSERT_TRUE(m_spRenderer->BuildSourceCubeMapData(spFlat));
    EXPECT_EQ(SourceData(spFlat)->GetReplacementCode(), 0x80000009u);
    NiPointer<NiSourceCubeMap> spOddSquare = CubeMapOver(MarkedPixels(48, 48, F::R8G8B8A8, 1, 6));
    ASSERT_TRUE(m_spRenderer->BuildSourceCubeMapData(spOddSquare));
    EXPECT_EQ(SourceData(spOddSquare)->GetReplacementCode(), 0x80000009u);
    // Without pixels there is no size or format to judge, and the code differs from that of a bad
    // shape.
    NiPointer<NiSourceCubeMap> spEmpty = CubeMapOver(nullptr);
    ASSERT_TRUE(m_spRenderer->BuildSourceCubeMapData(spEmpty));
    EXPECT_EQ(SourceData(spEmpty)->GetReplacementCode(), 0x80000008u);
    // Palettised faces are refused even where they would convert.
    NiPointer<NiPixelData> spPaletteFaces = MarkedPixels(16, 16, F::Pal8, 1, 6);
    NiPalette::PaletteEntry akEntries[256] = {};
    spPaletteFaces->SetPalette(new NiPalette(false, 256, akEntries));
    NiPointer<NiSourceCubeMap> spPalettised = CubeMapOver(spPaletteFaces);
    ASSERT_TRUE(m_spRenderer->BuildSourceCubeMapData(spPalettised));
    EXPECT_EQ(SourceData(spPalettised)->GetReplacementCode(), 0x80000007u);

    // A source texture that is a cube map is handed to the cube-map data.
    NiPointer<NiSourceCubeMap> spThroughSource = CubeMapOver(MarkedPixels(8, 8, F::R8G8B8A8, 1, 6));
    // The ordinary source-texture entry point must notice the cube map by itself; the resource
    // type read back proves which kind was made.
    ASSERT_TRUE(m_spRenderer->BuildSourceTextureData(spThroughSource));
    EXPECT_EQ(SourceData(spThroughSource)->GetD3DTexture()->GetType(), std::uint32_t{kResourceCubeTexture});

    // Only cube formats are refused. Ordinary textures stay supported, so the renderer can still
    // be created and the failure below concerns cube maps alone. The answer is in place before
    // Make, so the new renderer finds it when it asks about formats.
    m_pkSystem->m_kCheckDeviceFormat = [](std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t uiType,
                                          std::uint32_t) {
        return uiType == kResourceCubeTexture ? kResultNotAvailable : kResultOk;
    };
    Make();
    NiPointer<NiSourceCubeMap> spNoFormats = CubeMapOver(MarkedPixels(64, 64, F::R8G8B8A8, 1, 6));
    // With no cube format at all, not even a replacement can be made: the call fails and the
    // texture is left without data.
    EXPECT_FALSE(m_spRenderer->BuildSourceCubeMapData(spNoFormats));
    EXPECT_EQ(spNoFormats->GetRendererData(), nullptr);
    EXPECT_STREQ(NiDX9DebugText::Last(), "NiDX9SourceCubeMapData::Create> No Cube Map texture formats supported\n");
}

TEST_F(NiDX9TextureDataTest, DirectLoadTakesOnlyWholeBmpTgaAndDdsFilesOfSafeNames) {
    Make();
    test_support::TempDirectory kFolder;
    test_support::TgaSpec kTga;
    kTga.width = 4;
    kTga.height = 4;
    // Three bytes per pixel for 4 x 4 pixels, 48 in all.
    kTga.pixels = std::string(4 * 4 * 3, '\x40');
    const std::string kTgaBytes = test_support::TgaFile(kTga);
    // The capital extension shows that letter case does not matter. The same bytes go under
    // ".png", so there only the name can cause the refusal, and half of them make the cut-short
    // file.
    kFolder.WriteFile("brick.TGA", kTgaBytes);
    kFolder.WriteFile("brick.png", kTgaBytes);
    kFolder.WriteFile("cut.tga", kTgaBytes.substr(0, kTgaBytes.size() / 2));

    // The last argument asks for the file to be loaded straight to the device.
    NiPointer<NiSourceTexture> spDirect =
        NiSourceTexture::CreateFromFile((kFolder / "brick.TGA").c_str(), Prefs(NiTexturePrefs::TRUE_COLOR_32), true);
    NiDX9SourceTextureData* pkData = SourceData(spDirect);
    ASSERT_NE(pkData, nullptr);
    EXPECT_FALSE(pkData->IsReplacement());
    EXPECT_EQ(pkData->GetWidth(), 4u);
    EXPECT_EQ(pkData->GetLevels(), 3u);  // the loader's full chain
    EXPECT_TRUE(pkData->IsMipmapped());
    // Levels of 4 x 4, 2 x 2 and 1 x 1 hold 16 + 4 + 1 = 21 texels, 84 bytes at four each. The
    // file's 24-bit pixels have thus become 32-bit ones.
    EXPECT_EQ(pkData->GetSizeInBytes(), (16u + 4u + 1u) * 4u);

    // ".png" is never read straight to the device, nor can the image reader read it.
    NiPointer<NiSourceTexture> spPng =
        NiSourceTexture::CreateFromFile((kFolder / "brick.png").c_str(), Prefs(NiTexturePrefs::TRUE_COLOR_32), true);
    EXPECT_EQ(SourceData(spPng)->GetReplacementCode(), 0x80000005u);
    // LoadDirect is called on data that already holds the brick, so the refusal is seen directly,
    // without the replacement that CreateFromFile would put in its place.
    EXPECT_FALSE(pkData->LoadDirect((kFolder / "brick.png").c_str(), Prefs(NiTexturePrefs::TRUE_COLOR_32)));
    // A cut-short file and a bump-map wish the file does not meet are refused.
    EXPECT_FALSE(pkData->LoadDirect((kFolder / "cut.tga").c_str(), Prefs(NiTexturePrefs::TRUE_COLOR_32)));
    // This file loaded well above with a colour wish, so only the bump-map wish can be the cause.
    EXPECT_FALSE(pkData->LoadDirect((kFolder / "brick.TGA").c_str(), Prefs(NiTexturePrefs::BUMPMAP)));
    // 260 characters or more: refused without touching the file system.
    std::string kLongName(300, 'a');
    // The extension is one that is accepted, which leaves the length as the only reason to refuse.
    kLongName.append(".tga");
    const std::string kLong = kFolder / kLongName;
    EXPECT_FALSE(pkData->LoadDirect(kLong.c_str(), Prefs(NiTexturePrefs::TRUE_COLOR_32)));
    NiPointer<NiSourceTexture> spLong =
        NiSourceTexture::CreateFromFile(kLong.c_str(), Prefs(NiTexturePrefs::TRUE_COLOR_32), true);
    // The ordinary path is tried once direct loading has refused, and it cannot find the file
    // either.
    EXPECT_TRUE(SourceData(spLong)->IsReplacement());

    // A cube map file makes a cube texture.
    test_support::DdsSpec kDds;
    // A cube map of six 4 x 4 faces with one level each. The masks put alpha in the top byte and
    // blue in the lowest, which is why the format read back at the end is A8R8G8B8.
    kDds.width = kDds.height = 4;
    kDds.formatFlags = 0x41;
    kDds.bitCount = 32;
    kDds.masks[0] = 0x00FF0000;
    kDds.masks[1] = 0x0000FF00;
    kDds.masks[2] = 0x000000FF;
    kDds.masks[3] = 0xFF000000;
    kDds.caps1 = 0x1008;
    // In a DDS header these bits mark a cube map with all six faces present.
    kDds.caps2 = 0xFE00;
    // Sixteen pixels of four bytes for six faces: 384 bytes, the size the data must report.
    kDds.data = std::string(4 * 4 * 4 * 6, '\x7F');
    kFolder.WriteFile("sky.dds", test_support::DdsFile(kDds));
    NiPointer<NiSourceTexture> spSky =
        NiSourceTexture::CreateFromFile((kFolder / "sky.dds").c_str(), Prefs(NiTexturePrefs::TRUE_COLOR_32), true);
    ASSERT_NE(SourceData(spSky), nullptr);
    ASSERT_NE(SourceData(spSky)->GetD3DTexture(), nullptr);
    EXPECT_EQ(SourceData(spSky)->GetD3DTexture()->GetType(), std::uint32_t{kResourceCubeTexture});
    EXPECT_EQ(SourceData(spSky)->GetSizeInBytes(), 4u * 4u * 4u * 6u);
    EXPECT_EQ(SourceData(spSky)->GetPixelFormat()->m_iRendererFormat, static_cast<std::int32_t>(kFormatA8R8G8B8));
}

TEST_F(NiDX9TextureDataTest, TextureManagerMakesDataOnFirstUseAndRefreshesOnlyChangingTextures) {
    Make();
    NiDX9TextureManager* pkManager = m_spRenderer->GetTextureManager();
    ASSERT_NE(pkManager, nullptr);
    NiPointer<NiPixelData> spPixels = MarkedPixels(256, 128, F::R8G8B8A8);
    NiPointer<NiSourceTexture> spTexture =
        NiSourceTexture::CreateFromPixelData(spPixels, Prefs(NiTexturePrefs::TRUE_COLOR_32));
    // Creating the texture already made its data. Dropping it lets PrepareTexture show that it
    // creates data when it finds none.
    ASSERT_TRUE(m_spRenderer->DropTextureData(spTexture));
    ASSERT_EQ(spTexture->GetRendererData(), nullptr);
    // All three start as true, so the false values expected below must have been written by the
    // call.
    bool bCreated = true, bMipmapped = true, bNonPow2 = true;
    GfxBaseTexture* pkFirst = pkManager->PrepareTexture(spTexture, bCreated, bMipmapped, bNonPow2);
    ASSERT_NE(pkFirst, nullptr);
    EXPECT_TRUE(bCreated);
    EXPECT_FALSE(bMipmapped);
    EXPECT_FALSE(bNonPow2);
    // The same device texture comes back on a second call, and bCreated is reset, so callers can
    // rely on it for this call only.
    EXPECT_EQ(pkManager->PrepareTexture(spTexture, bCreated, bMipmapped, bNonPow2), pkFirst);
    EXPECT_FALSE(bCreated);

    // Marked static (the default), changed pixels stay unseen; otherwise they are copied.
    std::memset(spPixels->GetPixels(), 0x55, spPixels->GetSizeInBytes());
    spPixels->MarkAsChanged();
    pkManager->PrepareTexture(spTexture, bCreated, bMipmapped, bNonPow2);
    EXPECT_EQ(FirstByte(pkFirst, 0), 1);
    spTexture->SetStatic(false);
    // The change marked earlier is still pending, because the static texture did not take it up.
    // No second MarkAsChanged is needed: the revision recorded in the data is still the old one.
    pkManager->PrepareTexture(spTexture, bCreated, bMipmapped, bNonPow2);
    EXPECT_EQ(FirstByte(pkFirst, 0), 0x55);
    // Recording the copied revision is what lets a later call see that nothing is new.
    EXPECT_EQ(SourceData(spTexture)->GetPixelRevision(), spPixels->GetRevisionID());

    NiPointer<NiSourceTexture> spOdd = NiSourceTexture::CreateFromPixelData(MarkedPixels(100, 100, F::R8G8B8A8),
                                                                           Prefs(NiTexturePrefs::TRUE_COLOR_32));
    EXPECT_NE(pkManager->PrepareTexture(spOdd, bCreated, bMipmapped, bNonPow2), nullptr);
    // This device accepts 100 x 100, so the texture is real and the flag only tells the caller
    // about its size.
    EXPECT_TRUE(bNonPow2);
    EXPECT_EQ(pkManager->PrepareTexture(nullptr, bCreated, bMipmapped, bNonPow2), nullptr);

    // Format index: the entry of the data, made on demand for source textures only.
    EXPECT_EQ(pkManager->GetFormatIndex(spTexture), 5u);
    m_spRenderer->DropTextureData(spTexture);
    // Asking for the index makes the data again, as the next check shows, so the call is not a
    // mere look-up.
    EXPECT_EQ(pkManager->GetFormatIndex(spTexture), 5u);
    EXPECT_NE(spTexture->GetRendererData(), nullptr);
    NiPointer<NiRenderedTexture> spRendered = NiRenderedTexture::Create(16, 16, m_spRenderer);
    ASSERT_NE(spRendered, nullptr);
    m_spRenderer->DropTextureData(spRendered);
    // Entries seen in the format tests end at 21, so 22 is no valid index. The dropped data of a
    // rendered texture is not remade here, nor by the preload and prepare calls below.
    EXPECT_EQ(pkManager->GetFormatIndex(spRendered), 22u);
    EXPECT_FALSE(m_spRenderer->PreloadTexture(spRendered));
    EXPECT_EQ(pkManager->PrepareTexture(spRendered, bCreated, bMipmapped, bNonPow2), nullptr);
    m_spRenderer->DropTextureData(spOdd);
    // The same preload call works for a source texture, whose pixels are still there to build
    // from.
    EXPECT_TRUE(m_spRenderer->PreloadTexture(spOdd));
    EXPECT_NE(spOdd->GetRendererData(), nullptr);
}

// Each kind of texture data must name itself and answer only to its own cast. A wrong answer would
// send the manager down the path of another kind.
TEST_F(NiDX9TextureDataTest, TextureManagerTellsEveryKindOfDataApartAsItsCastsDo) {
    Make();
    NiDX9TextureManager* pkManager = m_spRenderer->GetTextureManager();
    ASSERT_NE(pkManager, nullptr);
    using Kind = NiDX9TextureRendererData::Kind;
    NiPointer<NiSourceCubeMap> spCube = CubeMapOver(MarkedPixels(8, 8, F::R8G8B8A8, 1, 6));
    // The cube map needs its data built by hand, unlike the other cases, whose create functions
    // are given what they need.
    ASSERT_TRUE(m_spRenderer->BuildSourceCubeMapData(spCube));
    const struct {
        const char* m_pcName;
        // The pointer holds a reference. The temporaries returned by the create functions live
        // until it has taken its own, so the textures survive into the loop.
        NiPointer<NiTexture> m_spTexture;
        Kind m_eKind;
    } kCases[] = {
        {"source texture",
         NiSourceTexture::CreateFromPixelData(MarkedPixels(16, 16, F::R8G8B8A8), Prefs(NiTexturePrefs::TRUE_COLOR_32))
             .Get(),
         Kind::SOURCE},
        {"source cube map", spCube.Get(), Kind::SOURCE},
        {"rendered texture", NiRenderedTexture::Create(16, 16, m_spRenderer).Get(), Kind::RENDERED},
        {"rendered cube map", NiRenderedCubeMap::Create(16, m_spRenderer).Get(), Kind::RENDERED},
        {"dynamic texture", NiDynamicTexture::Create(16, 8, Prefs(NiTexturePrefs::TRUE_COLOR_32)).Get(),
         Kind::DYNAMIC},
    };
    for (const auto& kCase : kCases) {
        SCOPED_TRACE(kCase.m_pcName);
        ASSERT_NE(kCase.m_spTexture, nullptr);
        bool bCreated = false, bMipmapped = false, bNonPow2 = false;
        GfxBaseTexture* pkPrepared = pkManager->PrepareTexture(kCase.m_spTexture, bCreated, bMipmapped, bNonPow2);
        auto* pkData = static_cast<NiDX9TextureRendererData*>(kCase.m_spTexture->GetRendererData());
        ASSERT_NE(pkData, nullptr);
        EXPECT_EQ(pkData->GetKind(), kCase.m_eKind);
        // The comparison works both ways: the cast must succeed for its own kind and give null for
        // the others.
        EXPECT_EQ(pkData->AsSourceTextureData() != nullptr, kCase.m_eKind == Kind::SOURCE);
        EXPECT_EQ(pkData->AsRenderedTextureData() != nullptr, kCase.m_eKind == Kind::RENDERED);
        EXPECT_EQ(pkData->AsDynamicTextureData() != nullptr, kCase.m_eKind == Kind::DYNAMIC);
        ASSERT_NE(pkPrepared, nullptr);
        EXPECT_EQ(pkPrepared, pkData->GetD3DTexture());
        EXPECT_FALSE(bNonPow2);
    }
}

TEST_F(NiDX9TextureDataTest, DroppedDataLeavesNoStageBound) {
    Make();
    NiPointer<NiSourceTexture> spTexture = NiSourceTexture::CreateFromPixelData(MarkedPixels(8, 8, F::R8G8B8A8),
                                                                               Prefs(NiTexturePrefs::TRUE_COLOR_32));
    NiPointer<NiSourceTexture> spOther = NiSourceTexture::CreateFromPixelData(MarkedPixels(8, 8, F::R8G8B8A8),
                                                                             Prefs(NiTexturePrefs::TRUE_COLOR_32));
    NiD3DStateCache* pkCache = m_spRenderer->GetRenderState();
    // Two textures on two stages show that dropping one clears its stage alone. Stage 4 must stay
    // bound until DropAllTextureData.
    pkCache->SetTexture(3, SourceData(spTexture)->GetD3DTexture());
    pkCache->SetTexture(4, SourceData(spOther)->GetD3DTexture());
    EXPECT_TRUE(m_spRenderer->DropTextureData(spTexture));
    // The cache must not go on naming a device texture whose data is gone, or a later draw could
    // use it.
    EXPECT_EQ(pkCache->GetTexture(3), nullptr);
    EXPECT_NE(pkCache->GetTexture(4), nullptr);
    EXPECT_TRUE(m_spRenderer->DropAllTextureData());
    EXPECT_EQ(spOther->GetRendererData(), nullptr);
    EXPECT_EQ(pkCache->GetTexture(4), nullptr);
}

// Follows rendered textures through their life: creation, the release and rebuild around a device
// reset, destruction, and failed creation.
TEST_F(NiDX9TextureDataTest, RenderedTexturesAreFiledAndRemadeAroundAReset) {
    Make();
    NiPointer<NiRenderedTexture> spTexture = NiRenderedTexture::Create(64, 32, m_spRenderer);
    ASSERT_NE(spTexture, nullptr);
    // Made in pool 0, where source textures use pool 1. Default-pool textures are lost with the
    // device, hence the drop and rebuild tested below.
    EXPECT_EQ(DeviceLines("CreateTexture("), std::vector<std::string>{"CreateTexture(64, 32, 1, 0x1, 22, 0)"});
    auto* pkData = static_cast<NiDX9TextureRendererData*>(spTexture->GetRendererData());
    ASSERT_NE(pkData->AsRenderedTextureData(), nullptr);
    ASSERT_NE(spTexture->GetBuffer(), nullptr);
    EXPECT_EQ(spTexture->GetBuffer()->GetWidth(), 64u);
    // The buffer has renderer data of its own beside that of the texture. Both must be dropped and
    // rebuilt, so both are checked at each stage.
    EXPECT_NE(spTexture->GetBuffer()->GetRendererData(), nullptr);
    EXPECT_TRUE(m_spRenderer->IsFiledRenderedTexture(spTexture));

    NiPointer<NiRenderedCubeMap> spCube = NiRenderedCubeMap::Create(32, m_spRenderer);
    ASSERT_NE(spCube, nullptr);
    EXPECT_EQ(DeviceLines("CreateCubeTexture("), std::vector<std::string>{"CreateCubeTexture(32, 1, 0x1, 22, 0)"});
    for (std::uint32_t uiFace = 0; uiFace < NiRenderedCubeMap::FACE_COUNT; ++uiFace) {
        ASSERT_NE(spCube->GetFaceBuffer(uiFace), nullptr);
        EXPECT_NE(spCube->GetFaceBuffer(uiFace)->GetRendererData(), nullptr);
    }
    EXPECT_TRUE(m_spRenderer->IsFiledRenderedCubeMap(spCube));

    // Around a reset nothing holds a default-pool texture, and the data comes back.
    m_spRenderer->DropDefaultPoolTextureData();
    EXPECT_EQ(spTexture->GetRendererData(), nullptr);
    EXPECT_EQ(spTexture->GetBuffer()->GetRendererData(), nullptr);
    EXPECT_EQ(spCube->GetFaceBuffer(0)->GetRendererData(), nullptr);
    // Direct3D 9 refuses to reset a device while default-pool resources are alive, so one
    // forgotten reference in any texture, buffer or face would make the reset fail.
    EXPECT_EQ(Device()->GetLiveDefaultPoolResources(), 0u);
    // No texture is passed in, so the renderer must still know its rendered textures after their
    // data was dropped.
    m_spRenderer->RebuildDefaultPoolTextureData();
    EXPECT_NE(spTexture->GetRendererData(), nullptr);
    EXPECT_NE(spTexture->GetBuffer()->GetRendererData(), nullptr);
    EXPECT_NE(spCube->GetFaceBuffer(5)->GetRendererData(), nullptr);
    EXPECT_TRUE(m_spRenderer->IsFiledRenderedTexture(spTexture));
    EXPECT_TRUE(m_spRenderer->IsFiledRenderedCubeMap(spCube));

    // A texture that goes leaves its map.
    const NiTexture* pkGone = spTexture;
    // The last reference goes here. pkGone keeps just the address, as the key to look for in the
    // map.
    spTexture = nullptr;
    EXPECT_FALSE(m_spRenderer->IsFiledRenderedTexture(pkGone));

    // A scripted failure is used up by one call, so it is set again before the second creation
    // below.
    Device()->FailCall("CreateTexture", kResultOutOfVideoMemory);
    // A rendered texture without a surface is of no use, so creation gives null. The source
    // texture below does exist after the same failure, with data whose device texture is null.
    EXPECT_EQ(NiRenderedTexture::Create(64, 32, m_spRenderer), nullptr);
    EXPECT_STREQ(NiDX9DebugText::Last(),
                 "NiDX9RenderedTextureData::CreateSurf> Failed CreateImageSurface - D3DERR_OUTOFVIDEOMEMORY");
    Device()->FailCall("CreateTexture", kResultOutOfVideoMemory);
    NiPointer<NiSourceTexture> spSource = NiSourceTexture::CreateFromPixelData(MarkedPixels(8, 8, F::R8G8B8A8),
                                                                              Prefs(NiTexturePrefs::TRUE_COLOR_32));
    EXPECT_EQ(SourceData(spSource)->GetD3DTexture(), nullptr);
    EXPECT_STREQ(NiDX9DebugText::Last(),
                 "NiDX9SourceTextureData::CreateSurf> Failed CreateImageSurface - D3DERR_OUTOFVIDEOMEMORY\n");
}

TEST_F(NiDX9TextureDataTest, DynamicTexturesLockOnceAndUnlockOnce) {
    for (const bool bDeviceDynamic : {true, false}) {
        SCOPED_TRACE(bDeviceDynamic ? "device dynamic textures" : "system-memory twin");
        // Without device support the renderer keeps a second texture in system memory for the
        // caller to write to. The log then shows two textures of equal size and format, in pools 0
        // and 2.
        Make(0, 0, bDeviceDynamic);
        NiPointer<NiDynamicTexture> spTexture = NiDynamicTexture::Create(16, 8, Prefs(NiTexturePrefs::TRUE_COLOR_32));
        ASSERT_NE(spTexture, nullptr);
        EXPECT_TRUE(m_spRenderer->IsFiledDynamicTexture(spTexture));
        const std::vector<std::string> kMade =
            bDeviceDynamic ? std::vector<std::string>{"CreateTexture(16, 8, 1, 0x200, 22, 0)"}
                           : std::vector<std::string>{"CreateTexture(16, 8, 1, 0x0, 22, 0)",
                                                      "CreateTexture(16, 8, 1, 0x0, 22, 2)"};
        EXPECT_EQ(DeviceLines("CreateTexture("), kMade);
        auto* pkData = static_cast<NiDX9TextureRendererData*>(spTexture->GetRendererData())->AsDynamicTextureData();
        ASSERT_NE(pkData, nullptr);
        EXPECT_EQ(pkData->GetSystemMemoryTexture() != nullptr, !bDeviceDynamic);

        std::uint32_t uiPitch = 0;
        void* pvTexels = spTexture->MapTexels(uiPitch);
        ASSERT_NE(pvTexels, nullptr);
        // Sixteen texels of four bytes make a row of 64.
        EXPECT_EQ(uiPitch, 64u);
        EXPECT_TRUE(pkData->IsLocked());
        ASSERT_EQ(DeviceLines("LockRect(").size(), 1u);
        // The lock flag 0x2000 is Direct3D's discard, which is meant for dynamic textures. The
        // twin is an ordinary texture and is locked with no flags.
        EXPECT_NE(DeviceLines("LockRect(")[0].find(bDeviceDynamic ? "0x2000" : "0x0"), std::string::npos);
        // A second map while locked is refused without disturbing the first. The pitch is zeroed,
        // so the caller is not left with one that fits no pointer.
        EXPECT_EQ(spTexture->MapTexels(uiPitch), nullptr);
        EXPECT_EQ(uiPitch, 0u);
        EXPECT_TRUE(spTexture->UnmapTexels());
        // Unmapping the twin has to carry its texels over to the texture that is drawn. A dynamic
        // texture was written directly and needs no upload.
        EXPECT_EQ(DeviceLines("UpdateTexture(").size(), bDeviceDynamic ? 0u : 1u);
        // Nothing is locked any more, so the second unmap reports failure.
        EXPECT_FALSE(spTexture->UnmapTexels());

        Device()->FailCall("LockRect", kResultInvalidCall);
        EXPECT_EQ(spTexture->MapTexels(uiPitch), nullptr);
        EXPECT_STREQ(NiDX9DebugText::Last(), "NiDX9Renderer::LockDynamicTexture Failed> LockRect - D3DERR_INVALIDCALL");
        // A failed lock must not leave the data marked as locked, or the texture could never be
        // mapped again.
        EXPECT_FALSE(pkData->IsLocked());
        // The texture is released while its renderer still exists; the next round's Make replaces
        // that renderer.
        spTexture = nullptr;
    }
}

TEST_F(NiDX9TextureDataTest, AFailedUploadOfTheSystemMemoryTwinStillUnlocksTheTexture) {
    Make(0, 0, false);
    NiPointer<NiDynamicTexture> spTexture = NiDynamicTexture::Create(16, 8, Prefs(NiTexturePrefs::TRUE_COLOR_32));
    ASSERT_NE(spTexture, nullptr);
    auto* pkData = static_cast<NiDX9TextureRendererData*>(spTexture->GetRendererData())->AsDynamicTextureData();
    ASSERT_NE(pkData, nullptr);
    std::uint32_t uiPitch = 0;
    ASSERT_NE(spTexture->MapTexels(uiPitch), nullptr);

    // Only the upload is made to fail, so the unlock before it takes effect while the unmap as a
    // whole reports false.
    Device()->FailCall("UpdateTexture", kResultInvalidCall);
    EXPECT_FALSE(spTexture->UnmapTexels());
    EXPECT_STREQ(NiDX9DebugText::Last(), "NiDX9Renderer::UnLockDynamicTexture Failed> UpdateTexture - D3DERR_INVALIDCALL");
    // The twin was unlocked before the upload failed: the texture can be mapped again.
    EXPECT_FALSE(pkData->IsLocked());
    EXPECT_NE(spTexture->MapTexels(uiPitch), nullptr);
    // The failure was used up by the first unmap, so this upload goes through and the texture is
    // back in normal use.
    EXPECT_TRUE(spTexture->UnmapTexels());
    spTexture = nullptr;
}

namespace {

// Opens the level copy to the tests.
struct LevelCopy : NiDX9TextureRendererData {
    using NiDX9TextureRendererData::ConvertsWhileCopying;
    using NiDX9TextureRendererData::CopyLevel;
};

}  // namespace

// CopyLevel is tried on plain memory filled with 0xCD, so a byte written outside the rows shows up
// as a changed filler.
TEST(NiDX9TextureLevelCopy, CompressedLevelsGoABlockRowAtATimeIntoAPaddedPitch) {
    NiPixelData kDxt(8, 8, F::Dxt1, 1);
    // Four blocks of eight bytes: two block rows of 16 bytes each, although the level is eight
    // texels high.
    ASSERT_EQ(kDxt.GetSizeInBytes(0), 32u);
    for (std::uint32_t i = 0; i < 32; ++i) kDxt.GetPixels()[i] = static_cast<std::uint8_t>(i + 1);
    // Room for three rows of 64 where two are due. A copy that counted texel rows instead of block
    // rows would spill into the third.
    std::vector<std::uint8_t> kLocked(3 * 64, 0xCD);
    GfxLockedRect kRect;
    kRect.m_iPitch = 64;
    kRect.m_pvBits = kLocked.data();
    LevelCopy::CopyLevel(kDxt, 0, 0, kRect, 8);
    for (std::size_t i = 0; i < kLocked.size(); ++i) {
        const std::size_t uiRow = i / 64, uiColumn = i % 64;
        // The first 16 bytes of each of the two rows hold the source in order: row 1 starts with 1
        // * 16 + 0 + 1 = 17. Everything else must still be filler.
        const int iWant = uiRow < 2 && uiColumn < 16 ? static_cast<int>(uiRow * 16 + uiColumn + 1) : 0xCD;
        ASSERT_EQ(kLocked[i], iWant) << i;
    }

    // Uncompressed rows: never more rows than the locked level has, nor wider than its pitch.
    NiPixelData kWide(4, 4, F::R8G8B8A8, 1);
    std::memset(kWide.GetPixels(), 0x11, kWide.GetSizeInBytes());
    std::vector<std::uint8_t> kNarrow(2 * 8, 0xCD);
    kRect.m_iPitch = 8;
    kRect.m_pvBits = kNarrow.data();
    // Source rows are 16 bytes and there are four of them, but the target has two rows with a
    // pitch of 8. Both limits apply, and 2 * 8 = 16 bytes are written, exactly the size of the
    // buffer.
    LevelCopy::CopyLevel(kWide, 0, 0, kRect, 2);
    EXPECT_EQ(std::count(kNarrow.begin(), kNarrow.end(), 0x11), 16);
    // A level or face the pixels do not have copies nothing.
    std::vector<std::uint8_t> kUntouched(64, 0xCD);
    kRect.m_iPitch = 16;
    kRect.m_pvBits = kUntouched.data();
    // These pixels have one level and one face, so level 5 and face 1 are both out of range and
    // must be ignored, not read.
    LevelCopy::CopyLevel(kWide, 5, 0, kRect, 4);
    LevelCopy::CopyLevel(kWide, 0, 1, kRect, 4);
    EXPECT_EQ(std::count(kUntouched.begin(), kUntouched.end(), 0xCD), 64);

    // Converted on the way: RGBA pixels into BGRA rows of a padded pitch.
    NiPixelData kRgba(2, 2, F::R8G8B8A8, 1);
    for (std::uint8_t i = 0; i < 16; ++i) kRgba.GetPixels()[i] = static_cast<std::uint8_t>(i + 1);
    // Converting during the copy is possible only when each level can be written straight to its
    // place. The two refusals below are the cases that need more work than changing pixels one by
    // one.
    ASSERT_TRUE(LevelCopy::ConvertsWhileCopying(kRgba, F::B8G8R8A8, false));
    EXPECT_FALSE(LevelCopy::ConvertsWhileCopying(kRgba, F::B8G8R8A8, true));  // a chain to build
    EXPECT_FALSE(LevelCopy::ConvertsWhileCopying(kRgba, F::U8V8, false));      // bump maps are made
    std::vector<std::uint8_t> kPadded(2 * 12, 0xCD);
    kRect.m_iPitch = 12;
    kRect.m_pvBits = kPadded.data();
    // The last argument names the target format and turns on conversion. Bytes 1, 2, 3, 4 become
    // 3, 2, 1, 4: red and blue change places while green and alpha stay.
    LevelCopy::CopyLevel(kRgba, 0, 0, kRect, 2, &F::B8G8R8A8);
    const std::vector<std::uint8_t> kWant = {3,  2,  1,  4,  7,  6,  5,  8,  0xCD, 0xCD, 0xCD, 0xCD,
                                             11, 10, 9,  12, 15, 14, 13, 16, 0xCD, 0xCD, 0xCD, 0xCD};
    // The last four bytes of each 12-byte row are padding and must keep their filler.
    EXPECT_EQ(kPadded, kWant);
}

TEST_F(NiDX9TextureDataTest, PaletteChangesAreCopiedAndPaletteTexturesAreNotWrapped) {
    Make();
    NiPalette::PaletteEntry akEntries[256] = {};
    // Only this entry has a colour, so the bytes checked below can come from nowhere else: 30 is
    // its blue.
    akEntries[0] = {10, 20, 30, 255};
    NiPointer<NiPixelData> spPixels = new NiPixelData(4, 4, F::Pal8, 1);
    spPixels->SetPalette(new NiPalette(false, 256, akEntries));
    NiPointer<NiSourceTexture> spTexture =
        NiSourceTexture::CreateFromPixelData(spPixels, Prefs(NiTexturePrefs::TRUE_COLOR_32));
    // Changes are looked for only in textures that are not static.
    spTexture->SetStatic(false);
    NiDX9SourceTextureData* pkData = SourceData(spTexture);
    ASSERT_NE(pkData, nullptr);
    ASSERT_FALSE(pkData->IsReplacement());
    EXPECT_EQ(pkData->GetPalette(), spPixels->GetPalette());
    // A8R8G8B8 in memory: blue first.
    EXPECT_EQ(FirstByte(pkData->GetD3DTexture(), 0), 30);
    spPixels->GetPalette()->GetEntries()[0].m_ucBlue = 99;
    // The pixels are not marked as changed, only the palette is. PrepareTexture must therefore
    // watch the palette's revision as well.
    spPixels->GetPalette()->MarkAsChanged();
    bool bCreated = false, bMipmapped = false, bNonPow2 = false;
    m_spRenderer->GetTextureManager()->PrepareTexture(spTexture, bCreated, bMipmapped, bNonPow2);
    EXPECT_EQ(FirstByte(pkData->GetD3DTexture(), 0), 99);

    for (const std::uint32_t uiPalettised : {kFormatP8, kFormatA8P8}) {
        GfxPtr<GfxTexture> spPalettised;
        ASSERT_EQ(Device()->CreateTexture(4, 4, 1, 0, uiPalettised, kPoolManaged, spPalettised.Receive()), kResultOk);
        // A bare device texture brings no palette along, so the palettised formats are refused.
        EXPECT_FALSE(pkData->InitializeFromD3DTexture(spPalettised.Get())) << uiPalettised;
    }
    GfxPtr<GfxTexture> spPlain;
    // A level count of 0 asks the device for the full chain: 8 x 4, 4 x 2, 2 x 1 and 1 x 1.
    ASSERT_EQ(Device()->CreateTexture(8, 4, 0, 0, kFormatR5G6B5, kPoolManaged, spPlain.Receive()), kResultOk);
    // The data held the converted palette image until now. Size, levels, format and mipmap flag
    // must all come from the new texture.
    ASSERT_TRUE(pkData->InitializeFromD3DTexture(spPlain.Get()));
    EXPECT_EQ(pkData->GetWidth(), 8u);
    EXPECT_EQ(pkData->GetLevels(), 4u);
    // The four levels hold 32, 8, 2 and 1 texels of two bytes each, 86 bytes in all.
    EXPECT_EQ(pkData->GetSizeInBytes(), (32u + 8u + 2u + 1u) * 2u);
    EXPECT_EQ(pkData->GetPixelFormat()->m_iRendererFormat, static_cast<std::int32_t>(kFormatR5G6B5));
    EXPECT_TRUE(pkData->IsMipmapped());
    // One level is no mipmap chain.
    GfxPtr<GfxTexture> spFlat;
    ASSERT_EQ(Device()->CreateTexture(8, 4, 1, 0, kFormatR5G6B5, kPoolManaged, spFlat.Receive()), kResultOk);
    ASSERT_TRUE(pkData->InitializeFromD3DTexture(spFlat.Get()));
    EXPECT_FALSE(pkData->IsMipmapped());
    EXPECT_EQ(pkData->GetSizeInBytes(), 32u * 2u);
}

TEST_F(NiDX9TextureDataTest, PixelsReplacedByOthersOfAnotherFormatOrLevelCountReachEveryLevel) {
    Make();
    // A DXT1 image of one colour: both end colours pure 5-bit red, every index 0.
    NiPointer<NiPixelData> spRedDxt1 = new NiPixelData(8, 8, F::Dxt1, 1);
    for (std::uint32_t b = 0; b < spRedDxt1->GetSizeInBytes(); b += 8) {
        // Both end points are 0xF800, stored low byte first. Index 0 picks the first of them,
        // which is opaque in DXT1 whatever the order of the end points. The 5-bit red of 31 is
        // expected as 31 * 8 = 248, not 255.
        const std::uint8_t aucBlock[8] = {0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0};
        std::memcpy(spRedDxt1->GetPixels() + b, aucBlock, 8);
    }
    // One level of one RGBA colour, to be made into a chain.
    NiPointer<NiPixelData> spFlat = new NiPixelData(8, 8, F::R8G8B8A8, 1);
    for (std::uint32_t b = 0; b < spFlat->GetSizeInBytes(); b += 4) {
        const std::uint8_t aucPixel[4] = {10, 20, 30, 40};
        std::memcpy(spFlat->GetPixels() + b, aucPixel, 4);
    }
    struct Case {
        const char* m_pcName;
        NiPointer<NiPixelData> m_spBefore;
        std::int32_t m_iMipmap;
        // Not owned here: spRedDxt1 and spFlat above keep these pixels alive for the whole test.
        NiPixelData* m_pkAfter;
        // Every texel of every level in memory, A8R8G8B8: blue first.
        std::uint8_t m_aucTexel[4];
    };
    const Case aCases[] = {
        {"RGBA, then DXT1", MarkedPixels(8, 8, F::R8G8B8A8, 1), NiTexturePrefs::NO, spRedDxt1, {0, 0, 248, 255}},
        {"an RGBA chain, then one level to be mipmapped", MarkedPixels(8, 8, F::R8G8B8A8, 0), NiTexturePrefs::YES,
         spFlat, {30, 20, 10, 40}},
    };
    for (const Case& kCase : aCases) {
        SCOPED_TRACE(kCase.m_pcName);
        NiPointer<NiSourceTexture> spTexture = NiSourceTexture::CreateFromPixelData(
            kCase.m_spBefore, Prefs(NiTexturePrefs::TRUE_COLOR_32, kCase.m_iMipmap));
        ASSERT_NE(spTexture, nullptr);
        spTexture->SetStatic(false);
        NiDX9SourceTextureData* pkData = SourceData(spTexture);
        ASSERT_NE(pkData, nullptr);
        // The device texture is sized by the first pixels: one level in the first case, four for
        // the 8 x 8 chain in the second. The new pixels have a single level in both, so the three
        // smaller levels of the chain must be built from it.
        ASSERT_EQ(pkData->GetLevels(), kCase.m_spBefore->GetNumMipmapLevels());
        spTexture->SetPixelData(kCase.m_pkAfter);
        // The mark gives the new pixels a changed revision, which is what makes PrepareTexture
        // copy them.
        kCase.m_pkAfter->MarkAsChanged();
        bool bCreated = false, bMipmapped = false, bNonPow2 = false;
        m_spRenderer->GetTextureManager()->PrepareTexture(spTexture, bCreated, bMipmapped, bNonPow2);

        auto* pkTexture = static_cast<GfxTexture*>(pkData->GetD3DTexture());
        for (std::uint32_t uiLevel = 0; uiLevel < pkData->GetLevels(); ++uiLevel) {
            GfxSurfaceDesc kDesc;
            ASSERT_EQ(pkTexture->GetLevelDesc(uiLevel, kDesc), kResultOk);
            GfxLockedRect kLocked;
            ASSERT_EQ(pkTexture->LockRect(uiLevel, kLocked, nullptr, kLockReadOnly), kResultOk);
            // Wrong texels are counted and reported once per level, so a level that was not
            // refreshed gives one message instead of dozens.
            std::uint32_t uiWrong = 0;
            for (std::uint32_t y = 0; y < kDesc.m_uiHeight; ++y) {
                // Rows are found by the pitch of the locked level, which may be larger than four
                // bytes times its width.
                const auto* pucRow = static_cast<const std::uint8_t*>(kLocked.m_pvBits) + y * kLocked.m_iPitch;
                for (std::uint32_t x = 0; x < kDesc.m_uiWidth; ++x) {
                    uiWrong += std::memcmp(pucRow + 4 * x, kCase.m_aucTexel, 4) != 0 ? 1 : 0;
                }
            }
            pkTexture->UnlockRect(uiLevel);
            EXPECT_EQ(uiWrong, 0u) << "level " << uiLevel;
        }
        spTexture->SetPixelData(nullptr);
    }
}

namespace {

// Converts anything into anything: only the order of the candidates decides.
class AcceptingConverter : public NiBasicImageConverter {
public:
    // Answering this question is enough, since the format search converts no pixels.
    bool CanConvertImage(const NiTexelFormat&, const NiTexelFormat&) override { return true; }
};

}  // namespace

// With a converter that takes every pair, taking away each entry chosen so far must give the
// next candidate of the source's order, until none is left.
TEST_F(NiDX9TextureDataTest, ClosestFormatWalksTheWholeCandidateOrderOfEachSource) {
    // The search depends only on the global converter and the table passed in, so no renderer is
    // made. TearDown puts the earlier converter back.
    NiBasicImageConverter::SetGlobal(new AcceptingConverter());
    // Two formats that match RGB in all but the format code. Code 15 still gets bump-map entries
    // when a bump map is wished for, but neither code has a candidate for a colour wish.
    NiTexelFormat kCode15 = F::R8G8B8;
    kCode15.m_iFormat = 15;
    NiTexelFormat kCode10 = F::R8G8B8;
    kCode10.m_iFormat = 10;
    using P = NiTexturePrefs;
    // A source with its wishes and the complete list of entries it may end up as, best first. An
    // empty list means that nothing is ever acceptable.
    struct Case {
        const char* m_pcName;
        NiTexelFormat m_kSource;
        NiTexturePrefs m_kPrefs;
        std::vector<std::uint32_t> m_kOrder;
    };
    const Case aCases[] = {
        {"RGB, 16-bit", F::R8G8B8, Prefs(P::HIGH_COLOR_16), {1, 0, 2, 5, 3, 4}},
        {"RGB, 32-bit", F::R8G8B8, Prefs(P::TRUE_COLOR_32), {2, 5, 1, 0, 3, 4}},
        {"RGB, compressed", F::R8G8B8, Prefs(P::COMPRESSED), {8, 9, 10, 2, 5, 1, 0, 3, 4}},
        {"palettized, 16-bit", F::Pal8, Prefs(P::HIGH_COLOR_16), {1, 0, 2, 5, 3, 4}},
        {"DXT1, compressed, on-or-off alpha", F::Dxt1, Prefs(P::COMPRESSED, P::NO, P::BINARY), {8, 9, 10, 5, 3, 4}},
        {"DXT3, compressed", F::Dxt3, Prefs(P::COMPRESSED), {9, 10, 8, 5, 4, 3}},
        {"DXT5 by default", F::Dxt5, Prefs(P::PIX_DEFAULT), {10, 5, 4, 3}},
        {"DXT5, 16-bit", F::Dxt5, Prefs(P::HIGH_COLOR_16), {4, 5, 3}},
        {"DXT1, 32-bit, on-or-off alpha", F::Dxt1, Prefs(P::TRUE_COLOR_32, P::NO, P::BINARY), {5, 3, 4}},
        {"RGBA, 16-bit, on-or-off alpha", F::R8G8B8A8, Prefs(P::HIGH_COLOR_16, P::NO, P::BINARY), {3, 4, 5}},
        {"RGBA, 16-bit, smooth alpha", F::R8G8B8A8, Prefs(P::HIGH_COLOR_16, P::NO, P::SMOOTH), {4, 5, 3}},
        {"RGBA, compressed, on-or-off alpha", F::R8G8B8A8, Prefs(P::COMPRESSED, P::NO, P::BINARY),
         {8, 9, 10, 5, 3, 4}},
        {"RGBA, compressed, smooth alpha", F::R8G8B8A8, Prefs(P::COMPRESSED, P::NO, P::SMOOTH), {9, 10, 8, 5, 4, 3}},
        {"RGBA asking a bump map", F::R8G8B8A8, Prefs(P::BUMPMAP), {13, 12, 11}},
        {"RGB asking a bump map", F::R8G8B8, Prefs(P::BUMPMAP), {11, 13, 12}},
        {"code 15 asking a bump map", kCode15, Prefs(P::BUMPMAP), {11, 13, 12}},
        {"bump source", F::U8V8, Prefs(P::PIX_DEFAULT), {11, 13, 12}},
        {"bump with luminance", F::U8V8L8X8, Prefs(P::PIX_DEFAULT), {12, 13, 11}},
        {"alpha channel, smooth alpha", F::A8, Prefs(P::PIX_DEFAULT, P::NO, P::SMOOTH), {15, 5, 4, 3}},
        {"one channel, on-or-off alpha", F::Mono8, Prefs(P::PIX_DEFAULT, P::NO, P::BINARY), {14, 5, 3, 4}},
        {"one half channel", F::R16Half, Prefs(P::PIX_DEFAULT), {14, 16, 19, 17, 20, 18, 21, 5, 4, 3}},
        {"one float channel", F::R32Float, Prefs(P::PIX_DEFAULT), {14, 19, 20, 21, 16, 17, 18, 5, 4, 3}},
        {"two half channels", F::R16G16Half, Prefs(P::PIX_DEFAULT), {17, 20, 18, 21, 5, 4, 3}},
        {"two float channels, 16-bit", F::R32G32Float, Prefs(P::HIGH_COLOR_16), {20, 21, 17, 18, 4, 5, 3}},
        {"four half channels", F::R16G16B16A16Half, Prefs(P::PIX_DEFAULT), {18, 21, 5, 4, 3}},
        {"four float channels", F::R32G32B32A32Float, Prefs(P::PIX_DEFAULT), {21, 18, 5, 4, 3}},
        {"format code 10", kCode10, Prefs(P::TRUE_COLOR_32), {}},
        {"format code 15", kCode15, Prefs(P::TRUE_COLOR_32), {}},
    };
    for (const Case& kCase : aCases) {
        SCOPED_TRACE(kCase.m_pcName);
        // Entries chosen so far, which the next table no longer supports.
        std::vector<std::uint32_t> kWalked;
        for (;;) {
            NiDX9TextureFormatTable kTable;
            // Fill asks about device format codes while the walk collects table indices, so each
            // index is translated before the comparison. For RGB at 16 bits the full table gives
            // 1, the table without it gives 0, then 2, 5, 3 and 4, until nothing is found.
            kTable.Fill([&](std::uint32_t uiCode) {
                return std::none_of(kWalked.begin(), kWalked.end(), [&](std::uint32_t uiTaken) {
                    return NiDX9PixelFormats::TextureLayoutD3DFormat(uiTaken) == uiCode;
                });
            });
            const NiTexelFormat* pkFound =
                NiDX9TextureRendererData::FindClosestPixelFormat(kCase.m_kSource, kCase.m_kPrefs, kTable);
            if (!pkFound) break;
            const auto uiEntry = static_cast<std::uint32_t>(pkFound->m_iRendererExtra);
            // An entry that comes back although it was taken away would keep the loop running for
            // ever. Stopping here turns that into a failed comparison.
            if (std::find(kWalked.begin(), kWalked.end(), uiEntry) != kWalked.end()) break;
            kWalked.push_back(uiEntry);
        }
        // The whole list is compared, so a missing candidate, an extra one or two in the wrong
        // order all fail.
        EXPECT_EQ(kWalked, kCase.m_kOrder);
    }
}

TEST_F(NiDX9TextureDataTest, TheEngineDefaultDecidesMipmapsOnlyWhereATextureLeavesThemOpen) {
    Make();
    struct Case {
        std::int32_t m_iMipmap;
        bool m_bEngineDefault;
        bool m_bMipmapped;
    };
    // The first two rows set the engine default against the texture's own wish, so they pass only
    // if the wish wins. The last two leave the wish open and change nothing but the default.
    const Case aCases[] = {
        {NiTexturePrefs::YES, false, true},
        {NiTexturePrefs::NO, true, false},
        {NiTexturePrefs::MIP_DEFAULT, true, true},
        {NiTexturePrefs::MIP_DEFAULT, false, false},
    };
    for (const Case& kCase : aCases) {
        SCOPED_TRACE(std::to_string(kCase.m_iMipmap) + (kCase.m_bEngineDefault ? ", engine mipmaps" : ", engine flat"));
        NiTexture::SetMipmapByDefault(kCase.m_bEngineDefault);
        NiPointer<NiSourceTexture> spTexture = NiSourceTexture::CreateFromPixelData(
            MarkedPixels(16, 16, F::R8G8B8A8, 1), Prefs(NiTexturePrefs::TRUE_COLOR_32, kCase.m_iMipmap));
        NiDX9SourceTextureData* pkData = SourceData(spTexture);
        ASSERT_NE(pkData, nullptr);
        EXPECT_EQ(pkData->IsMipmapped(), kCase.m_bMipmapped);
        // The pixels have a single 16 x 16 level, so the other four levels of a mipmapped texture
        // are built by the renderer.
        EXPECT_EQ(pkData->GetLevels(), kCase.m_bMipmapped ? 5u : 1u);
    }
}

TEST_F(NiDX9TextureDataTest, CubeMapMipmapsNeedADeviceThatMipmapsCubeTextures) {
    // Mipmaps are on by default here, so in the rows that leave the wish open the device alone
    // decides.
    NiTexture::SetMipmapByDefault(true);
    struct Case {
        bool m_bDeviceMipmaps;
        std::int32_t m_iMipmap;
        bool m_bMipmapped;
        std::uint32_t m_uiLevels;
    };
    // In the third row the wish is explicit but the device cannot mipmap cubes: the data still
    // reports itself as mipmapped, yet the texture has one level. The flag and the level count are
    // therefore checked separately.
    const Case aCases[] = {
        {true, NiTexturePrefs::MIP_DEFAULT, true, 5},
        {false, NiTexturePrefs::MIP_DEFAULT, false, 1},
        {false, NiTexturePrefs::YES, true, 1},
        {true, NiTexturePrefs::NO, false, 1},
    };
    for (const Case& kCase : aCases) {
        SCOPED_TRACE(std::to_string(kCase.m_iMipmap) + (kCase.m_bDeviceMipmaps ? ", device mipmaps" : ", device flat"));
        // The flag is added or removed explicitly each time, because the caps left by the previous
        // case carry over.
        Make(kCase.m_bDeviceMipmaps ? kTextureCapsMipCubeMap : 0u, kCase.m_bDeviceMipmaps ? 0u : kTextureCapsMipCubeMap);
        NiPointer<NiSourceCubeMap> spCube = CubeMapOver(MarkedPixels(16, 16, F::R8G8B8A8, 1, 6));
        // Replaces the wishes set by CubeMapOver, which ask for no mipmaps, and must come before
        // the data is built.
        spCube->SetPrefs(Prefs(NiTexturePrefs::TRUE_COLOR_32, kCase.m_iMipmap));
        ASSERT_TRUE(m_spRenderer->BuildSourceCubeMapData(spCube));
        NiDX9SourceTextureData* pkData = SourceData(spCube);
        ASSERT_NE(pkData, nullptr);
        EXPECT_FALSE(pkData->IsReplacement());
        EXPECT_EQ(pkData->IsMipmapped(), kCase.m_bMipmapped);
        EXPECT_EQ(pkData->GetLevels(), kCase.m_uiLevels);
    }
}
