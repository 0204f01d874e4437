#pragma once
// A video source that decodes its frames, one per call, into a dynamic texture.

#include "engine/core/object/NiPointer.h"
#include "engine/core/object/NiRefObject.h"

#include <cstdint>

class NiDynamicTexture;
struct NiTexturePrefs;

class NiVideoDecoder : public NiRefObject {
public:
    // Flags.
    static constexpr std::uint32_t LOOP = 0x40000000;
    // With a permission value of 0, no texture may be made.
    static constexpr std::uint32_t TEXTURE_NEEDS_PERMISSION = 0x80000000;
    // Error.
    static constexpr std::uint32_t ERROR_OPEN_FAILED = 0x80000002;

    enum State : std::uint32_t { STATE_NEW = 0, STATE_OPENED = 1, STATE_DECODING = 2 };

    ~NiVideoDecoder() override;
    NiVideoDecoder(const NiVideoDecoder&) = delete;
    NiVideoDecoder& operator=(const NiVideoDecoder&) = delete;

    // Copies the next frame into the texture when it is due at time fTime (seconds, as the
    // caller counts them); false when no frame was due.
    virtual bool DecodeNextFrame(float fTime, NiDynamicTexture* pkTexture);
    // A texture of the video's size for DecodeNextFrame.
    virtual NiPointer<NiDynamicTexture> CreateTexture(const NiTexturePrefs& kFormat);
    // Kept for the interface's order of operations; no decoder offers it.
    virtual bool IsSeekable() const;

    std::uint32_t GetPermission() const { return m_uiPermission; }
    std::uint32_t GetFlags() const { return m_uiFlags; }
    std::uint32_t GetState() const { return m_uiState; }
    const char* GetFileName() const { return m_pcFileName; }
    float GetLastTime() const { return m_fLastTime; }
    std::uint32_t GetCurrentFrame() const { return m_uiCurrentFrame; }
    std::uint32_t GetFrameCount() const { return m_uiFrameCount; }
    std::uint32_t GetError() const { return m_uiError; }
    bool GetOpenOption() const { return m_ucOpenOption != 0; }

protected:
    NiVideoDecoder(std::uint32_t uiPermission, std::uint32_t uiFlags, const char* pcFileName, bool bOpenOption);

    std::uint32_t m_uiPermission;
    std::uint32_t m_uiFlags;
    std::uint32_t m_uiState = STATE_NEW;
    char* m_pcFileName = nullptr;
    float m_fLastTime = 0.0f;
    std::uint32_t m_uiCurrentFrame = 0;
    std::uint32_t m_uiFrameCount = 0;
    std::uint32_t m_uiError = 0;
    std::uint8_t m_ucOpenOption;
};
