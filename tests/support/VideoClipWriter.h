#pragma once
// Short video clips written for tests with FFmpeg's lossless FFV1 codec: every frame one
// known solid colour, optionally with a PCM sine tone as sound.

#include <cstdint>
#include <string>

namespace test_support {

struct VideoClipSpec {
    std::uint32_t m_uiWidth = 32;
    std::uint32_t m_uiHeight = 16;
    std::uint32_t m_uiFrameCount = 32;
    std::uint32_t m_uiFrameRate = 25;
    bool m_bSound = false;
    std::uint32_t m_uiSoundRate = 44100;
    // "nut" or "matroska"; the file name's extension plays no part.
    std::string m_kContainer = "nut";
    // Pictures as 4:2:0 YUV of limited range (BT.601), as most videos hold them, instead of
    // lossless 32-bit RGB: the reader then converts their colours to within a step or two.
    bool m_bYuv420 = false;
    // The YUV pictures in full range, or by the BT.709 matrix, as the file states (a Matroska
    // file keeps both statements; a NUT file neither).
    bool m_bYuvFullRange = false;
    bool m_bYuvBt709 = false;
};

// The colour of frame `frame` as 0xRRGGBB: distinct for the first 256 frames.
std::uint32_t ClipFrameColour(std::uint32_t frame);

// False when the clip cannot be written.
bool WriteVideoClip(const std::string& path, const VideoClipSpec& spec);

}  // namespace test_support
