#pragma once
// The video decoder over the platform's video files. Whatever codec a file holds, it is
// opened the same way: the layer finds the kind from the content.

#include "shell/video/NiVideoDecoder.h"

#include <memory>

class NiRenderer;

namespace platform {
class VideoClock;
class VideoFile;
}  // namespace platform

class NiVideoDecoder_Bink : public NiVideoDecoder {
public:
    // Always a decoder (null only without memory); a video that does not open leaves it
    // with ERROR_OPEN_FAILED. The renderer is not kept: textures are made on the current one.
    static NiPointer<NiVideoDecoder_Bink> Create(NiRenderer* pkRenderer, std::uint32_t uiPermission,
                                                 std::uint32_t uiFlags, const char* pcFileName, bool bOpenOption);

    // The clock later opened videos are timed by; null for the steady clock. Tests set theirs.
    static void SetClock(platform::VideoClock* pkClock);

    // Closes a video still open, so an owner that forgot Close leaks nothing.
    ~NiVideoDecoder_Bink() override;

    // Opens the file from its first frame (closing the one open before); the option asks
    // the layer to read the whole file ahead.
    bool Open(bool bOption);
    bool Close();
    bool IsOpen() const { return m_pkVideo != nullptr; }

    bool DecodeNextFrame(float fTime, NiDynamicTexture* pkTexture) override;
    NiPointer<NiDynamicTexture> CreateTexture(const NiTexturePrefs& kFormat) override;
    bool IsSeekable() const override;

private:
    NiVideoDecoder_Bink(std::uint32_t uiPermission, std::uint32_t uiFlags, const char* pcFileName, bool bOpenOption);

    std::unique_ptr<platform::VideoFile> m_pkVideo;
};
