#pragma once
// The video tests' common ground: a renderer on the scripted graphics system (its dynamic
// textures keep their texels), a video clock the test moves, and clips written into a
// temporary folder.

#include "engine/core/texture/NiDynamicTexture.h"
#include "engine/render/NiDX9Renderer.h"
#include "engine/render/NiDX9RendererLibrary.h"
#include "platform/gfx/GfxSystem.h"
#include "platform/video/VideoFile.h"
#include "shell/video/NiVideoDecoder_Bink.h"
#include "tests/support/TempDirectory.h"
#include "tests/support/VideoClipWriter.h"
#include "tests/support/engine/RecordingSystemRendererTest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace video_test {

class ManualVideoClock final : public platform::VideoClock {
public:
    double Seconds() override { return m_dNow; }
    double m_dNow = 10.0;
};

class VideoRendererFixture : public test_support::RecordingSystemRendererTest {
protected:
    void SetUp() override {
        RecordingSystemRendererTest::SetUp();
        NiDX9Renderer::StartupParameters kParams;
        kParams.m_uiWidth = 64;
        kParams.m_uiHeight = 64;
        m_spRenderer = NiDX9Renderer::Create(kParams);
        ASSERT_NE(m_spRenderer, nullptr) << NiDX9Renderer::GetLastErrorText();
        NiVideoDecoder_Bink::SetClock(&m_kClock);
    }
    void TearDown() override {
        NiVideoDecoder_Bink::SetClock(nullptr);
        RecordingSystemRendererTest::TearDown();
    }

    std::string WriteClip(const std::string& kName, const test_support::VideoClipSpec& kSpec = {}) {
        const std::string kPath = m_kDir / kName;
        EXPECT_TRUE(test_support::WriteVideoClip(kPath, kSpec)) << kName;
        return kPath;
    }

    // Moves the video clock on by frames of a 25 frames-per-second clip.
    void PassFrames(double dFrames) { m_kClock.m_dNow += dFrames / 25.0; }

    // Pixels of the texture that do not hold the 0xRRGGBB colour as red, green, blue bytes;
    // -1 when the texture cannot be locked.
    static int WrongPixels(NiDynamicTexture* pkTexture, std::uint32_t uiColour) {
        std::uint32_t uiPitch = 0;
        auto* pucTexels = static_cast<const std::uint8_t*>(pkTexture->MapTexels(uiPitch));
        if (pucTexels == nullptr) return -1;
        // The video texture is a 32-bit X8R8G8B8 or A8R8G8B8 texture: blue, green, red in memory.
        const std::uint8_t aucWanted[3] = {static_cast<std::uint8_t>(uiColour),
                                           static_cast<std::uint8_t>(uiColour >> 8),
                                           static_cast<std::uint8_t>(uiColour >> 16)};
        int iWrong = 0;
        for (std::uint32_t y = 0; y < pkTexture->GetHeight(); ++y) {
            for (std::uint32_t x = 0; x < pkTexture->GetWidth(); ++x) {
                if (std::memcmp(pucTexels + std::size_t{y} * uiPitch + x * 4, aucWanted, 3) != 0) ++iWrong;
            }
        }
        pkTexture->UnmapTexels();
        return iWrong;
    }

    test_support::TempDirectory m_kDir;
    ManualVideoClock m_kClock;
};

// The texture request of the video player: 32-bit colour, default alpha, no mipmaps.
inline NiTexturePrefs VideoTexturePrefs() {
    NiTexturePrefs kPrefs;
    kPrefs.m_iPixelLayout = NiTexturePrefs::TRUE_COLOR_32;
    kPrefs.m_iAlphaFormat = NiTexturePrefs::ALPHA_DEFAULT;
    kPrefs.m_iMipMapped = NiTexturePrefs::NO;
    return kPrefs;
}

}  // namespace video_test
