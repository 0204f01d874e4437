/*
 * Decodes a platform video file frame by frame into a mapped texture. Create builds the decoder
 * and opens its file; Open can be called again to restart from the first frame. DecodeNextFrame
 * then waits for, decodes, copies and steps past one frame at a time. An open file is needed for
 * textures and frames alike, and Close drops it while the decoder lives on.
 */
#include "shell/video/NiVideoDecoder_Bink.h"

#include "engine/core/texture/NiDynamicTexture.h"
#include "platform/video/VideoFile.h"

#include <new>

namespace {

platform::VideoClock* g_pkVideoClock = nullptr;

// The last decoded picture into the texture, when its texels can be had.
void CopyPicture(platform::VideoFile& kVideo, NiDynamicTexture& kTexture) {
    std::uint32_t uiPitch = 0;
    void* pvTexels = kTexture.MapTexels(uiPitch);
    if (pvTexels == nullptr) return;
    // The picture is written as 32-bit texels, so the texture must have been made with a 32-bit
    // layout.
    kVideo.CopyToBuffer(pvTexels, uiPitch, kTexture.GetHeight(), 0, 0, platform::VideoCopyFlags::Bgra32);
    kTexture.UnmapTexels();
}

}  // namespace

NiPointer<NiVideoDecoder_Bink> NiVideoDecoder_Bink::Create(NiRenderer*, std::uint32_t uiPermission,
                                                           std::uint32_t uiFlags, const char* pcFileName,
                                                           bool bOpenOption) {
    NiPointer<NiVideoDecoder_Bink> spDecoder =
        new (std::nothrow) NiVideoDecoder_Bink(uiPermission, uiFlags, pcFileName, bOpenOption);
    // A failed open still returns the decoder, so callers have to check IsOpen or the error, not
    // just the pointer.
    if (spDecoder && !spDecoder->Open(bOpenOption)) {
        spDecoder->m_uiError = ERROR_OPEN_FAILED;
    }
    return spDecoder;
}

void NiVideoDecoder_Bink::SetClock(platform::VideoClock* pkClock) { g_pkVideoClock = pkClock; }

NiVideoDecoder_Bink::NiVideoDecoder_Bink(std::uint32_t uiPermission, std::uint32_t uiFlags, const char* pcFileName,
                                         bool bOpenOption)
    : NiVideoDecoder(uiPermission, uiFlags, pcFileName, bOpenOption) {}

NiVideoDecoder_Bink::~NiVideoDecoder_Bink() { Close(); }

bool NiVideoDecoder_Bink::Open(bool bOption) {
    if (m_pcFileName == nullptr || m_pcFileName[0] == '\0') return false;
    // The old file goes before the new one is opened, so a failed open leaves the decoder closed.
    Close();
    const std::uint32_t uiFlags = bOption ? platform::VideoOpenFlags::Preload : platform::VideoOpenFlags::Normal;
    m_pkVideo = platform::VideoFile::Open(m_pcFileName, uiFlags, g_pkVideoClock);
    if (!m_pkVideo) return false;
    m_uiFrameCount = m_pkVideo->FrameCount();
    // The file starts again from its first frame, so the count does too.
    m_uiCurrentFrame = 0;
    m_uiState = STATE_OPENED;
    return true;
}

bool NiVideoDecoder_Bink::Close() {
    m_pkVideo.reset();
    return true;
}

NiPointer<NiDynamicTexture> NiVideoDecoder_Bink::CreateTexture(const NiTexturePrefs& kFormat) {
    if (!m_pkVideo) return nullptr;
    // Only permission 0 together with the flag refuses; a permission of 1, or a clear flag, lets
    // the texture be made.
    if (m_uiPermission == 0 && (m_uiFlags & TEXTURE_NEEDS_PERMISSION) != 0) return nullptr;
    return NiDynamicTexture::Create(m_pkVideo->Width(), m_pkVideo->Height(), kFormat);
}

bool NiVideoDecoder_Bink::DecodeNextFrame(float fTime, NiDynamicTexture* pkTexture) {
    m_uiState = STATE_DECODING;
    m_fLastTime = fTime;
    // The given time is only recorded; whether a frame is due is up to the file's own Wait.
    if (!m_pkVideo || m_pkVideo->Wait()) return false;

    // A frame that cannot be decoded leaves the old picture but still counts.
    if (m_pkVideo->DoFrame() == 0 && pkTexture != nullptr) CopyPicture(*m_pkVideo, *pkTexture);
    ++m_uiCurrentFrame;
    m_pkVideo->NextFrame();
    // With LOOP, a 3-frame video counts 1, 2, 0; without it the counter reaches 3 and goes on from
    // there.
    if (m_uiCurrentFrame == m_uiFrameCount && (m_uiFlags & LOOP) != 0) {
        m_uiCurrentFrame = 0;
    }
    return true;
}

bool NiVideoDecoder_Bink::IsSeekable() const { return false; }
