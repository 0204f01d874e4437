/*
 * Plays small generated clips through the video player and checks the texture's pixels, the
 * player's time and its end notice. Two clocks are involved: Step advances the player by seconds
 * and then lets the video's own clock run by about one frame. The sound manager runs on a
 * recording audio system, which here serves to count how often the audio output is handed to the
 * video layer. That hand-over is remembered between players, so each test has to forget it when it
 * ends.
 */
#include "shell/video/BrUIVideoPlayer.h"

#include "core/events/BrEventSources.h"
#include "platform/PlatformMessage.h"
#include "platform/audio/AudioSystemFactory.h"
#include "shell/sound/BrSoundManager.h"
#include "tests/shell/video/VideoRendererFixture.h"
#include "tests/support/VideoClipWriter.h"
#include "tests/support/audio/RecordingAudioSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

using test_support::ClipFrameColour;

namespace {

// Copies each text on arrival, since the pointer belongs to the caller and need not stay valid
// after the notice.
class EndRecorder final : public BrUIVideoEndListener {
public:
    void SendMessageList(const char* pcText) override { m_kTexts.emplace_back(pcText); }
    std::vector<std::string> m_kTexts;
};

// Players over a renderer with the sound manager on the recording audio system.
class BrUIVideoPlayerTest : public video_test::VideoRendererFixture {
protected:
    void SetUp() override {
        VideoRendererFixture::SetUp();
        ASSERT_TRUE(BrCreateEventSources());
        // Throws developer output away; no test here looks at it.
        platform::SetDebugOutputSink([](std::string_view, void*) {}, nullptr);
        platform::SetAudioSystemFactory([this] {
            auto pkAudio = std::make_unique<test_support::RecordingAudioSystem>(&m_kCalls);
            m_pkAudio = pkAudio.get();
            return pkAudio;
        });
        m_kClip = WriteClip("Intro.bik");
    }
    void TearDown() override {
        // Comes before the manager goes, as the output belongs to the manager's system. Without it
        // the first player of the next test would believe the hand-over done, and the count would
        // stay at 0.
        BrUIVideoPlayer::ForgetSoundOutput();
        BrDestroySoundManager();
        platform::SetAudioSystemFactory(nullptr);
        platform::SetDebugOutputSink(nullptr, nullptr);
        BrDestroyEventSources();
        VideoRendererFixture::TearDown();
    }

    // Run before a player is made, because the player consults the manager about sound. The
    // failure is scripted between creation, which sets m_pkAudio, and Initialise, which calls
    // Init. The definitions file named here is never written, so no sets load.
    void StartSound(bool bDisabled) {
        BrSoundManager* pkManager = BrCreateSoundManager();
        if (bDisabled) m_pkAudio->ScriptResult("Init", platform::AudioResult::OutputUnavailable);
        pkManager->Initialise(0, (m_kDir / "NoDefinitions.xml").c_str());
        ASSERT_EQ(pkManager->IsSoundDisabled(), bDisabled);
    }

    // The handle is asked for once per hand-over, so counting these calls counts the hand-overs
    // since m_kCalls was last cleared.
    long HandOvers() const { return std::count(m_kCalls.begin(), m_kCalls.end(), "GetOutputHandle()"); }

    // One frame of the 25 frames-per-second clip, on the player's and the video's clocks.
    void Step(BrUIVideoPlayer& kPlayer) {
        // 1/25 of a second is 0.04. The player moves first and shows the frame now due, and only
        // then does the video clock pass; the first step after a start therefore shows frame 0.
        // The extra hundredth puts that clock just beyond the next frame's time instead of right
        // on it.
        kPlayer.Advance(0.04f);
        PassFrames(1.01);
    }

    std::vector<std::string> m_kCalls;
    test_support::RecordingAudioSystem* m_pkAudio = nullptr;
    std::string m_kClip;
};

TEST_F(BrUIVideoPlayerTest, OnlyTheFirstPlayerHandsTheAudioOutputToTheVideoLayer) {
    StartSound(false);
    m_kCalls.clear();
    BrUIVideoPlayer kFirst(m_kClip.c_str());
    EXPECT_EQ(HandOvers(), 1);
    BrUIVideoPlayer kSecond(m_kClip.c_str());
    // An empty name opens no video, and making such a player must not cause a second hand-over
    // either.
    BrUIVideoPlayer kMissing("");
    EXPECT_EQ(HandOvers(), 1);
}

TEST_F(BrUIVideoPlayerTest, WithSoundDisabledTheOutputIsNeverHandedOver) {
    StartSound(true);
    m_kCalls.clear();
    BrUIVideoPlayer kFirst(m_kClip.c_str());
    BrUIVideoPlayer kSecond(m_kClip.c_str());
    EXPECT_EQ(HandOvers(), 0);
    // Only the sound is missing: the picture still gets its texture.
    ASSERT_NE(kFirst.GetTexture(), nullptr);
}

TEST_F(BrUIVideoPlayerTest, ANewPlayerIsStoppedWithAClearedTextureOfTheVideosSize) {
    StartSound(false);
    BrUIVideoPlayer kPlayer(m_kClip.c_str());
    EXPECT_FALSE(kPlayer.IsPlaying());
    EXPECT_TRUE(kPlayer.IsLooping());
    EXPECT_EQ(kPlayer.GetTime(), 0.0f);
    NiDynamicTexture* pkTexture = kPlayer.GetTexture();
    ASSERT_NE(pkTexture, nullptr);
    EXPECT_EQ(pkTexture->GetWidth(), 32u);
    EXPECT_EQ(pkTexture->GetHeight(), 16u);
    std::uint32_t uiPitch = 0;
    auto* pucTexels = static_cast<const std::uint8_t*>(pkTexture->MapTexels(uiPitch));
    ASSERT_NE(pucTexels, nullptr);
    int iNonZero = 0;
    for (std::uint32_t y = 0; y < 16; ++y) {
        // A row holds 32 texels of 4 bytes, 128 in all, but rows lie uiPitch bytes apart, which
        // may be more; the padding between them is not looked at.
        for (std::uint32_t x = 0; x < 32 * 4; ++x) iNonZero += pucTexels[std::size_t{y} * uiPitch + x] != 0;
    }
    pkTexture->UnmapTexels();
    EXPECT_EQ(iNonZero, 0);
}

TEST_F(BrUIVideoPlayerTest, PlayingShowsEachFrameInTurnAndStoppedTimeStandsStill) {
    StartSound(false);
    BrUIVideoPlayer kPlayer(m_kClip.c_str());
    // Not started yet, so this step must move neither the time nor the frame, although the video
    // clock runs on.
    Step(kPlayer);
    EXPECT_EQ(kPlayer.GetTime(), 0.0f);
    EXPECT_EQ(kPlayer.GetDecoder()->GetCurrentFrame(), 0u);

    kPlayer.SetPlaying(true);
    for (std::uint32_t uiFrame = 0; uiFrame < 3; ++uiFrame) {
        Step(kPlayer);
        EXPECT_EQ(WrongPixels(kPlayer.GetTexture(), ClipFrameColour(uiFrame)), 0) << uiFrame;
    }
    // Three steps of 0.04 while playing; the step before the start added nothing.
    EXPECT_FLOAT_EQ(kPlayer.GetTime(), 0.12f);

    kPlayer.SetPlaying(false);
    // Time has passed for the video but not for the player, so the picture of frame 2 has to stay
    // in the texture.
    Step(kPlayer);
    EXPECT_FLOAT_EQ(kPlayer.GetTime(), 0.12f);
    EXPECT_EQ(WrongPixels(kPlayer.GetTexture(), ClipFrameColour(2)), 0);
}

TEST_F(BrUIVideoPlayerTest, StartingTwiceOpensTheVideoOnceAndStartingAgainRewinds) {
    StartSound(false);
    BrUIVideoPlayer kPlayer(m_kClip.c_str());
    kPlayer.SetPlaying(true);
    Step(kPlayer);
    Step(kPlayer);
    // Already playing, so this changes nothing: the decoder stays at frame 2 after two steps, and
    // the next step shows that frame. Opening the video again would have gone back to 0.
    kPlayer.SetPlaying(true);
    EXPECT_EQ(kPlayer.GetDecoder()->GetCurrentFrame(), 2u);
    Step(kPlayer);
    EXPECT_EQ(WrongPixels(kPlayer.GetTexture(), ClipFrameColour(2)), 0);

    kPlayer.SetPlaying(false);
    // Stopping closes the video but keeps the decoder object, which is what lets the next start
    // open it again from frame 0.
    EXPECT_FALSE(kPlayer.GetDecoder()->IsOpen());
    kPlayer.SetPlaying(true);
    EXPECT_EQ(kPlayer.GetDecoder()->GetCurrentFrame(), 0u);
    Step(kPlayer);
    EXPECT_EQ(WrongPixels(kPlayer.GetTexture(), ClipFrameColour(0)), 0);
}

TEST_F(BrUIVideoPlayerTest, ANonLoopingPlayerSendsItsEndNoticeOnceWhenArmed) {
    StartSound(false);
    test_support::VideoClipSpec kSpec;
    kSpec.m_uiFrameCount = 3;
    const std::string kShort = WriteClip("Short.bik", kSpec);
    EndRecorder kListener;

    BrUIVideoPlayer kPlayer(kShort.c_str());
    kPlayer.SetLoop(false);
    kPlayer.SetPlaying(true);
    // Five steps run past the end of a three-frame clip, so the end is reached with no listener
    // set.
    for (int i = 0; i < 5; ++i) Step(kPlayer);
    EXPECT_TRUE(kListener.m_kTexts.empty());  // never armed

    const std::string kLong(200, 'x');
    // Armed after the clip has ended, the notice goes out on a following step. The second step
    // shows that sending disarms it, and of the 200 characters 127 arrive, so longer texts are
    // cut.
    kPlayer.SetEndNotice(&kListener, kLong.c_str());
    Step(kPlayer);
    Step(kPlayer);
    EXPECT_EQ(kListener.m_kTexts, std::vector<std::string>{std::string(127, 'x')});
    EXPECT_EQ(WrongPixels(kPlayer.GetTexture(), ClipFrameColour(2)), 0);  // the last frame stays

    // Arming again after a notice was sent gives one more, without starting the video again.
    kPlayer.SetEndNotice(&kListener, "VideoEnded");
    Step(kPlayer);
    ASSERT_EQ(kListener.m_kTexts.size(), 2u);
    EXPECT_EQ(kListener.m_kTexts[1], "VideoEnded");
}

// Hands the notice on to the next listener with the text it was given, or a tail of it.
class EndForwarder final : public BrUIVideoEndListener {
public:
    EndForwarder(BrUIVideoPlayer& kPlayer, BrUIVideoEndListener& kNext, std::size_t uiSkip)
        : m_kPlayer(kPlayer), m_kNext(kNext), m_uiSkip(uiSkip) {}
    // Arms the player again from inside its own notice, with a pointer into the text just
    // received. If that text lies in the player's own storage, source and destination of the copy
    // overlap.
    void SendMessageList(const char* pcText) override { m_kPlayer.SetEndNotice(&m_kNext, pcText + m_uiSkip); }

private:
    BrUIVideoPlayer& m_kPlayer;
    BrUIVideoEndListener& m_kNext;
    std::size_t m_uiSkip;
};

TEST_F(BrUIVideoPlayerTest, AListenerArmingTheNoticeAgainWithItsOwnTextPassesThatTextOn) {
    StartSound(false);
    test_support::VideoClipSpec kSpec;
    kSpec.m_uiFrameCount = 3;
    const std::string kShort = WriteClip("Short.bik", kSpec);
    const struct {
        std::size_t uiSkip;
        const char* pcExpected;
    } akCases[] = {{0, "A:VideoEnded"}, {2, "VideoEnded"}};
    for (const auto& kCase : akCases) {
        SCOPED_TRACE(kCase.uiSkip);
        BrUIVideoPlayer kPlayer(kShort.c_str());
        kPlayer.SetLoop(false);
        EndRecorder kLast;
        EndForwarder kForwarder(kPlayer, kLast, kCase.uiSkip);
        kPlayer.SetEndNotice(&kForwarder, "A:VideoEnded");
        kPlayer.SetPlaying(true);
        // Enough steps for the three frames, the notice to the forwarder and the one it armed for
        // kLast. Exactly one text may arrive there.
        for (int i = 0; i < 5; ++i) Step(kPlayer);
        EXPECT_EQ(kLast.m_kTexts, std::vector<std::string>{kCase.pcExpected});
    }
}

TEST_F(BrUIVideoPlayerTest, ALoopingPlayerStartsAgainAndNeverEnds) {
    StartSound(false);
    test_support::VideoClipSpec kSpec;
    kSpec.m_uiFrameCount = 3;
    BrUIVideoPlayer kPlayer(WriteClip("Loop.bik", kSpec).c_str());
    EndRecorder kListener;
    kPlayer.SetEndNotice(&kListener, "VideoEnded");
    kPlayer.SetPlaying(true);
    // The steps show frames 0, 1, 2 and then 0 again. The notice is armed throughout, but wrapping
    // round does not count as an end.
    for (int i = 0; i < 4; ++i) Step(kPlayer);
    EXPECT_EQ(WrongPixels(kPlayer.GetTexture(), ClipFrameColour(0)), 0);
    EXPECT_TRUE(kListener.m_kTexts.empty());
}

TEST_F(BrUIVideoPlayerTest, AVideoThatDoesNotOpenLeavesAnEmptySilentPlayer) {
    StartSound(false);
    BrUIVideoPlayer* pkPlayer = BrUIVideoPlayer::Create((m_kDir / "Missing.bik").c_str());
    ASSERT_NE(pkPlayer, nullptr);
    EXPECT_EQ(pkPlayer->GetTexture(), nullptr);
    // Playing without a video is allowed: the time still runs, by 0.04 for this one step.
    pkPlayer->SetPlaying(true);
    pkPlayer->Advance(0.04f);
    EXPECT_FLOAT_EQ(pkPlayer->GetTime(), 0.04f);
    // Destroy also sets the caller's pointer to null.
    BrUIVideoPlayer::Destroy(pkPlayer);
    EXPECT_EQ(pkPlayer, nullptr);
}

TEST_F(BrUIVideoPlayerTest, AFileThatDoesNotOpenLeavesNoDecoder) {
    StartSound(false);
    struct Case {
        const char* pcName;
        const char* pcContent;  // null: no file at all
    };
    const Case akCases[] = {
        {"Missing.bik", nullptr},
        {"Empty.bik", ""},
        {"Text.bik", "not a video at all"},
    };
    for (const Case& kCase : akCases) {
        const std::string kPath = m_kDir / kCase.pcName;
        // An empty string still creates the file, with no bytes in it; only null leaves it absent.
        if (kCase.pcContent != nullptr) std::ofstream(kPath, std::ios::binary) << kCase.pcContent;
        BrUIVideoPlayer kPlayer(kPath.c_str());
        EXPECT_EQ(kPlayer.GetDecoder(), nullptr) << kCase.pcName;
        EXPECT_EQ(kPlayer.GetTexture(), nullptr) << kCase.pcName;
    }
}

TEST_F(BrUIVideoPlayerTest, ClosingStopsAndLetsGoOfDecoderAndTexture) {
    StartSound(false);
    BrUIVideoPlayer* pkPlayer = BrUIVideoPlayer::Create(m_kClip.c_str());
    // Holds a second reference, as a user of the picture would. Close must give up the player's
    // own reference and leave this one valid, hence the count of 1 below.
    NiPointer<NiDynamicTexture> spShown = pkPlayer->GetTexture();
    pkPlayer->SetPlaying(true);
    pkPlayer->Close();
    EXPECT_FALSE(pkPlayer->IsPlaying());
    EXPECT_EQ(pkPlayer->GetDecoder(), nullptr);
    EXPECT_EQ(pkPlayer->GetTexture(), nullptr);
    EXPECT_EQ(spShown->GetReferenceCount(), 1u);  // only the shown copy's holder is left
    // A closed player may still be advanced; with neither decoder nor texture there is no frame
    // for it to show.
    pkPlayer->Advance(0.04f);
    BrUIVideoPlayer::Destroy(pkPlayer);
}

}  // namespace
