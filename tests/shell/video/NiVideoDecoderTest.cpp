/*
 * Runs NiVideoDecoder_Bink on small clips written to a temporary folder and checks opening,
 * texture creation, frame timing, looping, damaged input, release and reopening. A typical test
 * opens a clip, asks the decoder for a texture, then alternates DecodeNextFrame with PassFrames,
 * because a new frame becomes due only once the fixture's manual clock has moved on. Comparing the
 * texture with ClipFrameColour shows which frame was really drawn, independently of the decoder's
 * own frame number.
 */
#include "shell/video/NiVideoDecoder_Bink.h"

#include "engine/core/object/NiRefObject.h"
#include "tests/shell/video/VideoRendererFixture.h"
#include "tests/support/VideoClipWriter.h"

#include <gtest/gtest.h>

#include <string>

using test_support::ClipFrameColour;
using video_test::VideoTexturePrefs;

namespace {

class NiVideoDecoderTest : public video_test::VideoRendererFixture {
protected:
    // Covers the common case of permission 1 and no preloading; tests that vary either call Create
    // directly. A non-null result does not mean the video opened, so tests that depend on it check
    // IsOpen or the texture.
    NiPointer<NiVideoDecoder_Bink> Open(const std::string& kPath, std::uint32_t uiFlags = 0) {
        return NiVideoDecoder_Bink::Create(m_spRenderer, 1, uiFlags, kPath.c_str(), false);
    }
};

TEST_F(NiVideoDecoderTest, OpensAClipWhateverItsNameWithItsFrameCount) {
    test_support::VideoClipSpec kSpec;
    kSpec.m_uiFrameCount = 12;
    for (const bool bPreload : {false, true}) {
        // The path is a temporary string, so the pointer passed here is valid only until this
        // statement ends.
        NiPointer<NiVideoDecoder_Bink> spDecoder = NiVideoDecoder_Bink::Create(
            m_spRenderer, 1, 0, WriteClip("Intro.bik", kSpec).c_str(), bPreload);
        ASSERT_NE(spDecoder, nullptr);
        EXPECT_TRUE(spDecoder->IsOpen());
        EXPECT_EQ(spDecoder->GetError(), 0u);
        EXPECT_EQ(spDecoder->GetState(), NiVideoDecoder::STATE_OPENED);
        EXPECT_EQ(spDecoder->GetFrameCount(), 12u);
        EXPECT_EQ(spDecoder->GetCurrentFrame(), 0u);
        EXPECT_EQ(spDecoder->GetOpenOption(), bPreload);
        EXPECT_FALSE(spDecoder->IsSeekable());
    }
}

TEST_F(NiVideoDecoderTest, AVideoThatDoesNotOpenGivesADecoderWithTheOpenErrorAndNoTexture) {
    m_kDir.WriteFile("notes.bik", "not a video at all");
    const std::string kNotVideo = m_kDir / "notes.bik";
    const std::string kMissing = m_kDir / "missing.bik";
    // An empty name, a path with no file and a file that holds plain text must all end in the same
    // error state. The two path strings are named variables because this list keeps only pointers
    // into them.
    for (const char* pcName : {"", kMissing.c_str(), kNotVideo.c_str()}) {
        SCOPED_TRACE(pcName);
        NiPointer<NiVideoDecoder_Bink> spDecoder = NiVideoDecoder_Bink::Create(m_spRenderer, 1, 0, pcName, false);
        ASSERT_NE(spDecoder, nullptr);
        EXPECT_EQ(spDecoder->GetError(), NiVideoDecoder::ERROR_OPEN_FAILED);
        EXPECT_FALSE(spDecoder->IsOpen());
        EXPECT_EQ(spDecoder->CreateTexture(VideoTexturePrefs()), nullptr);
        // Without an open video the call must return false before the null texture matters, and
        // the frame number must stay at 0.
        EXPECT_FALSE(spDecoder->DecodeNextFrame(1.0f, nullptr));
        EXPECT_EQ(spDecoder->GetCurrentFrame(), 0u);
    }
    NiPointer<NiVideoDecoder_Bink> spUnnamed = NiVideoDecoder_Bink::Create(m_spRenderer, 1, 0, nullptr, false);
    ASSERT_NE(spUnnamed, nullptr);
    EXPECT_EQ(spUnnamed->GetError(), NiVideoDecoder::ERROR_OPEN_FAILED);
    // Trying again on the same object must fail too, since it still has no name to open.
    EXPECT_FALSE(spUnnamed->Open(false));
}

TEST_F(NiVideoDecoderTest, TextureNeedsPermissionOnlyWhenTheFlagAsksForIt) {
    const std::string kPath = WriteClip("clip.bik");
    struct Case {
        std::uint32_t m_uiPermission;
        std::uint32_t m_uiFlags;
        bool m_bTexture;
    };
    // The top flag bit makes the permission count: permission 0 with no flags still gets a
    // texture, while permission 0 with 0x80000000 gets none. The last case sets one more bit
    // beside it and must be refused as well.
    for (const Case& kCase : {Case{1, 0, true}, Case{0, 0, true}, Case{1, 0x80000000, true},
                              Case{0, 0x80000000, false}, Case{0, 0xC0000000, false}}) {
        SCOPED_TRACE(testing::Message() << kCase.m_uiPermission << ", " << std::hex << kCase.m_uiFlags);
        NiPointer<NiVideoDecoder_Bink> spDecoder =
            NiVideoDecoder_Bink::Create(m_spRenderer, kCase.m_uiPermission, kCase.m_uiFlags, kPath.c_str(), false);
        NiPointer<NiDynamicTexture> spTexture = spDecoder->CreateTexture(VideoTexturePrefs());
        EXPECT_EQ(spTexture != nullptr, kCase.m_bTexture);
        if (spTexture) {
            // WriteClip was given no spec, so these are the default clip's dimensions.
            EXPECT_EQ(spTexture->GetWidth(), 32u);
            EXPECT_EQ(spTexture->GetHeight(), 16u);
        }
    }
}

TEST_F(NiVideoDecoderTest, EachDueFrameReachesTheTextureInItsColour) {
    NiPointer<NiVideoDecoder_Bink> spDecoder = Open(WriteClip("colours.bik"));
    NiPointer<NiDynamicTexture> spTexture = spDecoder->CreateTexture(VideoTexturePrefs());
    ASSERT_NE(spTexture, nullptr);
    for (std::uint32_t uiFrame = 0; uiFrame < 6; ++uiFrame) {
        // The first frame is due at once, with no clock movement before it.
        ASSERT_TRUE(spDecoder->DecodeNextFrame(0.04f * static_cast<float>(uiFrame), spTexture)) << uiFrame;
        EXPECT_EQ(WrongPixels(spTexture, ClipFrameColour(uiFrame)), 0) << uiFrame;
        EXPECT_EQ(spDecoder->GetCurrentFrame(), uiFrame + 1);
        EXPECT_EQ(spDecoder->GetState(), NiVideoDecoder::STATE_DECODING);
        // 1.01 frames are 0.0404 seconds, just over the 0.04 seconds of one frame, so rounding
        // cannot leave the clock short of the next due time.
        PassFrames(1.01);
    }
}

TEST_F(NiVideoDecoderTest, ASecondRequestWithinOneFrameChangesOnlyTheRememberedTime) {
    NiPointer<NiVideoDecoder_Bink> spDecoder = Open(WriteClip("twice.bik"));
    NiPointer<NiDynamicTexture> spTexture = spDecoder->CreateTexture(VideoTexturePrefs());
    ASSERT_TRUE(spDecoder->DecodeNextFrame(0.5f, spTexture));
    // Half a frame is 0.02 seconds, so frame 1 is not due yet: the call must return false and
    // leave both picture and frame number alone, yet still store the new time.
    PassFrames(0.5);
    EXPECT_FALSE(spDecoder->DecodeNextFrame(0.52f, spTexture));
    EXPECT_FLOAT_EQ(spDecoder->GetLastTime(), 0.52f);
    EXPECT_EQ(spDecoder->GetCurrentFrame(), 1u);
    EXPECT_EQ(WrongPixels(spTexture, ClipFrameColour(0)), 0);

    // The frame it held back is the one shown once due.
    PassFrames(0.6);
    EXPECT_TRUE(spDecoder->DecodeNextFrame(0.56f, spTexture));
    EXPECT_EQ(WrongPixels(spTexture, ClipFrameColour(1)), 0);
}

TEST_F(NiVideoDecoderTest, FrameNumberReturnsToZeroAfterTheLastFrameOnlyWhenLooping) {
    test_support::VideoClipSpec kSpec;
    kSpec.m_uiFrameCount = 4;
    const std::string kPath = WriteClip("short.bik", kSpec);
    for (const bool bLoop : {false, true}) {
        SCOPED_TRACE(bLoop ? "looping" : "once");
        NiPointer<NiVideoDecoder_Bink> spDecoder = Open(kPath, bLoop ? NiVideoDecoder::LOOP : 0);
        NiPointer<NiDynamicTexture> spTexture = spDecoder->CreateTexture(VideoTexturePrefs());
        std::vector<std::uint32_t> kNumbers;
        for (int i = 0; i < 6; ++i) {
            // The times passed here are whole seconds apart, yet each call must advance by one
            // frame: the manual clock decides what is due, not this argument.
            ASSERT_TRUE(spDecoder->DecodeNextFrame(static_cast<float>(i), spTexture));
            kNumbers.push_back(spDecoder->GetCurrentFrame());
            PassFrames(1.01);
        }
        // With four frames, the looping number goes back to 0 on the fourth decode, while the
        // other runs on past the frame count. Six decodes show frames 0, 1, 2, 3, 0, 1, which is
        // why the final picture has the colour of frame 1 in both cases.
        const std::vector<std::uint32_t> kLooping{1, 2, 3, 0, 1, 2};
        const std::vector<std::uint32_t> kCounting{1, 2, 3, 4, 5, 6};
        EXPECT_EQ(kNumbers, bLoop ? kLooping : kCounting);
        // The picture starts again from the first frame either way.
        EXPECT_EQ(WrongPixels(spTexture, ClipFrameColour(1)), 0);
    }
}

TEST_F(NiVideoDecoderTest, AFrameThatFailsToDecodeKeepsTheOldPictureAndStillCounts) {
    test_support::VideoClipSpec kSpec;
    kSpec.m_uiWidth = 64;
    kSpec.m_uiHeight = 32;
    const std::string kWhole = WriteClip("whole.nut", kSpec);
    const std::string kBytes = m_kDir.ReadFile("whole.nut");
    // Keeping the first six tenths of the bytes leaves a start that still opens and loses frames
    // towards the end.
    m_kDir.WriteFile("cut.bik", kBytes.substr(0, kBytes.size() * 6 / 10));

    NiPointer<NiVideoDecoder_Bink> spDecoder = Open(m_kDir / "cut.bik");
    ASSERT_TRUE(spDecoder->IsOpen());
    NiPointer<NiDynamicTexture> spTexture = spDecoder->CreateTexture(VideoTexturePrefs());
    ASSERT_NE(spTexture, nullptr);
    // Starting at 0 means the first frame has to decode: if it did not, the comparison in the else
    // branch would fail, as no older picture exists.
    std::uint32_t uiLastShown = 0;
    bool bFailed = false;
    for (std::uint32_t uiFrame = 0; uiFrame < spDecoder->GetFrameCount(); ++uiFrame) {
        // A frame that cannot be decoded still returns true and advances the number, so only the
        // pixels tell the two outcomes apart.
        ASSERT_TRUE(spDecoder->DecodeNextFrame(static_cast<float>(uiFrame), spTexture));
        EXPECT_EQ(spDecoder->GetCurrentFrame(), uiFrame + 1);
        if (WrongPixels(spTexture, ClipFrameColour(uiFrame)) == 0) {
            uiLastShown = uiFrame;
        } else {
            bFailed = true;
            EXPECT_EQ(WrongPixels(spTexture, ClipFrameColour(uiLastShown)), 0) << uiFrame;
        }
        PassFrames(1.01);
    }
    // Guards the test itself: if the cut had damaged no frame, the loop would pass without
    // reaching the case it is meant for.
    EXPECT_TRUE(bFailed);
}

TEST_F(NiVideoDecoderTest, ReleasingAnOpenDecoderClosesItsVideo) {
    // Taken after SetUp, so the renderer's objects are already in the count and only the decoder
    // can change it.
    const std::uint32_t uiBefore = NiRefObject::LiveObjectCount();
    {
        NiPointer<NiVideoDecoder_Bink> spDecoder = Open(WriteClip("left.bik"));
        ASSERT_TRUE(spDecoder->IsOpen());
        EXPECT_EQ(NiRefObject::LiveObjectCount(), uiBefore + 1);
    }
    // The sanitizer run reports the video's buffers if they leaked.
    EXPECT_EQ(NiRefObject::LiveObjectCount(), uiBefore);
}

TEST_F(NiVideoDecoderTest, ReopeningStartsAgainFromTheFirstFrame) {
    NiPointer<NiVideoDecoder_Bink> spDecoder = Open(WriteClip("again.bik"));
    NiPointer<NiDynamicTexture> spTexture = spDecoder->CreateTexture(VideoTexturePrefs());
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(spDecoder->DecodeNextFrame(static_cast<float>(i), spTexture));
        PassFrames(1.01);
    }
    EXPECT_TRUE(spDecoder->Close());
    EXPECT_FALSE(spDecoder->IsOpen());
    // A closed decoder refuses to decode although the texture from before is still held.
    EXPECT_FALSE(spDecoder->DecodeNextFrame(5.0f, spTexture));
    // Open takes no path, and the string given at creation was a temporary that is gone by now, so
    // the decoder has to find the clip by itself.
    ASSERT_TRUE(spDecoder->Open(false));
    EXPECT_EQ(spDecoder->GetCurrentFrame(), 0u);
    ASSERT_TRUE(spDecoder->DecodeNextFrame(6.0f, spTexture));
    EXPECT_EQ(WrongPixels(spTexture, ClipFrameColour(0)), 0);
}

}  // namespace
