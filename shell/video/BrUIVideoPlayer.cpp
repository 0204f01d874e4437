/*
 * Drives a Bink decoder that writes video frames into a texture for the user interface. The
 * constructor opens the file and makes a blank texture, SetPlaying starts or stops it, and Advance
 * asks the decoder for the next frame. Without a decoder the player still accepts these calls, but
 * shows nothing. The sound output is shared by all players through a static flag.
 */
#include "shell/video/BrUIVideoPlayer.h"

#include "core/memory/BrAlloc.h"
#include "engine/core/renderer/NiRenderer.h"
#include "platform/audio/AudioSystem.h"
#include "platform/video/VideoFile.h"
#include "shell/sound/BrSoundManager.h"

#include <algorithm>
#include <cstring>

namespace {
// The user interface's slot for video players.
constexpr std::uint32_t kSlotCategory = 3;
constexpr std::uint32_t kSlotSub = 10;
}  // namespace

bool BrUIVideoPlayer::ms_bSoundOutputUnset = true;

BrUIVideoPlayer* BrUIVideoPlayer::Create(const char* pcFileName) {
    return BrNew<BrUIVideoPlayer>(kSlotCategory, kSlotSub, pcFileName);
}

void BrUIVideoPlayer::Destroy(BrUIVideoPlayer*& rpkPlayer) {
    if (rpkPlayer != nullptr) rpkPlayer->Close();
    BrDeleteTyped(kSlotCategory, kSlotSub, rpkPlayer);
}

BrUIVideoPlayer::BrUIVideoPlayer(const char* pcFileName) {
    // The output is handed over before the decoder opens the file. If no audio system is ready
    // yet, the flag stays set and the next player tries again.
    HandOverSoundOutput();
    m_spDecoder = NiVideoDecoder_Bink::Create(NiRenderer::GetRenderer(), 1, 0, pcFileName, false);
    // The decoder outlives a failed open; a player keeps none for a video it cannot show.
    if (m_spDecoder && !m_spDecoder->IsOpen()) m_spDecoder = nullptr;
    if (!m_spDecoder) return;
    NiTexturePrefs kFormat;
    kFormat.m_iPixelLayout = NiTexturePrefs::TRUE_COLOR_32;
    kFormat.m_iAlphaFormat = NiTexturePrefs::ALPHA_DEFAULT;
    kFormat.m_iMipMapped = NiTexturePrefs::NO;
    m_spTexture = m_spDecoder->CreateTexture(kFormat);
    ClearTexture();
}

BrUIVideoPlayer::~BrUIVideoPlayer() { Close(); }

void BrUIVideoPlayer::HandOverSoundOutput() {
    if (!ms_bSoundOutputUnset || g_pkSoundManager == nullptr || g_pkSoundManager->IsSoundDisabled()) return;
    platform::AudioSystem* pkSystem = g_pkSoundManager->GetSystem();
    if (pkSystem == nullptr) return;
    platform::VideoFile::SetSoundOutput(pkSystem->GetOutputHandle());
    ms_bSoundOutputUnset = false;
}

void BrUIVideoPlayer::ForgetSoundOutput() {
    platform::VideoFile::SetSoundOutput(nullptr);
    ms_bSoundOutputUnset = true;
}

void BrUIVideoPlayer::ClearTexture() {
    if (!m_spTexture) return;
    std::uint32_t uiPitch = 0;
    auto* pucTexels = static_cast<std::uint8_t*>(m_spTexture->MapTexels(uiPitch));
    // At four bytes a texel, a 100-wide texture with a pitch of 512 has 400 bytes cleared in each
    // row; the other 112 are left alone.
    if (pucTexels == nullptr) return;
    // Only what the lock gave: rows of the texture's height, each within its pitch.
    const std::size_t uiRowBytes = std::min<std::size_t>(std::size_t{m_spTexture->GetWidth()} * 4, uiPitch);
    for (std::uint32_t uiRow = 0; uiRow < m_spTexture->GetHeight(); ++uiRow) {
        std::memset(pucTexels + std::size_t{uiRow} * uiPitch, 0, uiRowBytes);
    }
    m_spTexture->UnmapTexels();
}

void BrUIVideoPlayer::SetPlaying(bool bPlaying) {
    if (bPlaying == m_bPlaying) return;
    m_bPlaying = bPlaying;
    if (!m_spDecoder) return;
    if (bPlaying) {
        m_spDecoder->Open(false);
    } else {
        m_spDecoder->Close();
    }
}

void BrUIVideoPlayer::Advance(float fDelta) {
    if (!m_bPlaying) return;
    m_fTime += fDelta;
    if (!m_spDecoder || !m_spTexture) return;
    // The decoder is made without its LOOP flag, so its frame counter runs on past the frame
    // count. A 5-frame video looped up to 12 therefore counts as ended on the next Advance after
    // looping is turned off.
    if (m_bLoop || m_spDecoder->GetCurrentFrame() < m_spDecoder->GetFrameCount()) {
        m_spDecoder->DecodeNextFrame(m_fTime, m_spTexture);
    } else if (!m_bEndNotified) {
        // Set before the call, because the listener may call SetEndNotice from inside it and arm
        // the next notice; setting it afterwards would undo that.
        m_bEndNotified = true;
        if (m_pkEndListener != nullptr) m_pkEndListener->SendMessageList(m_acEndText);
    }
}

void BrUIVideoPlayer::SetEndNotice(BrUIVideoEndListener* pkListener, const char* pcText) {
    m_pkEndListener = pkListener;
    // The text may be the one this player sent (or a tail of it): read it before writing.
    const std::size_t uiLength =
        pcText != nullptr ? std::min<std::size_t>(std::strlen(pcText), kEndTextSize - 1) : 0;
    // A text of 200 characters keeps its first 127, and the terminator takes the last place. The
    // ranges may overlap, hence memmove.
    if (uiLength != 0) std::memmove(m_acEndText, pcText, uiLength);
    m_acEndText[uiLength] = '\0';
    m_bEndNotified = false;
}

// May run more than once, as Destroy and the destructor both lead here; a second run finds nothing
// to release.
void BrUIVideoPlayer::Close() {
    if (m_bPlaying) {
        m_bPlaying = false;
        if (m_spDecoder) m_spDecoder->Close();
    }
    m_spDecoder = nullptr;
    m_spTexture = nullptr;
}
