#pragma once
// Plays one video file into a dynamic texture that the user interface shows. The owner
// calls Advance every frame; a video that does not loop tells its end listener once.

#include "engine/core/object/NiPointer.h"
#include "engine/core/texture/NiDynamicTexture.h"
#include "shell/video/NiVideoDecoder_Bink.h"

#include <cstdint>

// Receives the end text of a video that has played to its end.
class BrUIVideoEndListener {
public:
    virtual ~BrUIVideoEndListener() = default;
    virtual void SendMessageList(const char* pcText) = 0;
};

class BrUIVideoPlayer {
public:
    static constexpr std::uint32_t kEndTextSize = 128;

    // Made and freed through the user interface's video-player slot; Destroy closes first.
    static BrUIVideoPlayer* Create(const char* pcFileName);
    static void Destroy(BrUIVideoPlayer*& rpkPlayer);

    // Opens the video paused, with a texture of its size cleared to 0. A file that does not
    // open leaves the player without decoder or texture.
    explicit BrUIVideoPlayer(const char* pcFileName);
    ~BrUIVideoPlayer();
    BrUIVideoPlayer(const BrUIVideoPlayer&) = delete;
    BrUIVideoPlayer& operator=(const BrUIVideoPlayer&) = delete;

    // Starting opens the video again from its first frame; stopping closes it but keeps the
    // decoder and texture.
    void SetPlaying(bool bPlaying);
    void Advance(float fDelta);
    // Up to 127 characters of the text; arms the notice again.
    void SetEndNotice(BrUIVideoEndListener* pkListener, const char* pcText);
    void SetLoop(bool bLoop) { m_bLoop = bLoop; }
    void Close();

    NiDynamicTexture* GetTexture() const { return m_spTexture; }
    NiVideoDecoder_Bink* GetDecoder() const { return m_spDecoder; }
    float GetTime() const { return m_fTime; }
    bool IsPlaying() const { return m_bPlaying; }
    bool IsLooping() const { return m_bLoop; }

    // The video layer plays video sound through the audio system handed over by the first
    // player. Call before that system closes: later players hand over its successor.
    static void ForgetSoundOutput();

private:
    void HandOverSoundOutput();
    void ClearTexture();

    NiPointer<NiVideoDecoder_Bink> m_spDecoder;
    NiPointer<NiDynamicTexture> m_spTexture;
    float m_fTime = 0.0f;
    bool m_bPlaying = false;
    bool m_bLoop = true;
    BrUIVideoEndListener* m_pkEndListener = nullptr;
    char m_acEndText[kEndTextSize] = {};
    bool m_bEndNotified = true;

    static bool ms_bSoundOutputUnset;
};
