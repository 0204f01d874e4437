/*
 * Checks video playback against clips generated on the spot, whose frames each have one known
 * colour, so a copied picture can be compared byte by byte. The usual path is Open, DoFrame to
 * decode, CopyToBuffer to fetch the picture and NextFrame to step on, with Wait telling whether
 * the current frame is still early. Timing tests pass in a clock they set by hand, and sound tests
 * render the audio mix into memory and measure its level. The fuzz tests send damaged clips along
 * the same path and accept failure as a result.
 */
#include "platform/video/VideoFile.h"

#include "platform/audio/al/OpenAlAudioSystem.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/SoundFileWriter.h"
#include "tests/support/TempDirectory.h"
#include "tests/support/VideoClipWriter.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>

namespace {

using platform::VideoFile;
using test_support::ClipFrameColour;
using test_support::TempDirectory;
using test_support::VideoClipSpec;
using test_support::WriteVideoClip;

// Four bytes a pixel, which is why the tests compute pitches as a width times 4.
constexpr std::uint32_t kCopyFlags = platform::VideoCopyFlags::Bgra32;

// Time stands still until a test changes m_dNow. Starting at 100 and not 0 exposes code that
// mistakes the clock's reading for the time since playback began.
class FakeClock final : public platform::VideoClock {
public:
    double Seconds() override { return m_dNow; }
    double m_dNow = 100.0;
};

// The 32-bit A8R8G8B8 texel of a 0xRRGGBB colour, as bytes in memory: blue, green, red, alpha.
std::array<std::uint8_t, 4> Texel(std::uint32_t colour) {
    // The casts keep the low eight bits of each shifted value, so 0x112233 becomes {0x33, 0x22,
    // 0x11, 255}.
    return {static_cast<std::uint8_t>(colour), static_cast<std::uint8_t>(colour >> 8),
            static_cast<std::uint8_t>(colour >> 16), 255};
}

// Counts the pixels of a w x h picture at the buffer's start that differ from `colour`.
int WrongPixels(const std::vector<std::uint8_t>& buffer, std::uint32_t pitch, std::uint32_t width,
                std::uint32_t height, std::uint32_t colour) {
    // The caller must provide a pitch of at least width * 4 and a buffer that holds all the rows.
    // Bytes between the end of a row's pixels and the pitch are not looked at.
    const auto texel = Texel(colour);
    int wrong = 0;
    for (std::uint32_t row = 0; row < height; ++row) {
        for (std::uint32_t column = 0; column < width; ++column) {
            if (std::memcmp(&buffer[std::size_t{row} * pitch + column * 4], texel.data(), 4) != 0) ++wrong;
        }
    }
    return wrong;
}

// The path is returned even when writing fails; the failure is recorded here and the caller's Open
// then has to cope. Tests that set no size take the picture to be 32 x 16.
std::string WriteClip(const TempDirectory& temp, const std::string& name, const VideoClipSpec& spec = {}) {
    const std::string path = temp / name;
    EXPECT_TRUE(WriteVideoClip(path, spec)) << name;
    return path;
}

TEST(VideoFile, ReadsSizeAndFrameCountOfAGeneratedClipWhateverItsName) {
    TempDirectory temp;
    struct Case {
        const char* name;
        const char* container;
    };
    // The names and containers disagree on purpose: a .bik name holds NUT in one case and Matroska
    // in another, and one name has no extension. The format therefore has to be found from the
    // content.
    const Case cases[] = {{"clip.nut", "nut"}, {"Intro.bik", "nut"}, {"Logo.bik", "matroska"}, {"clip", "matroska"}};
    for (const Case& c : cases) {
        VideoClipSpec spec;
        spec.m_uiWidth = 48;
        spec.m_uiHeight = 20;
        spec.m_uiFrameCount = 32;
        spec.m_kContainer = c.container;
        const auto video = VideoFile::Open(WriteClip(temp, c.name, spec), platform::VideoOpenFlags::Normal);
        ASSERT_TRUE(video) << c.name;
        EXPECT_EQ(video->Width(), 48u) << c.name;
        EXPECT_EQ(video->Height(), 20u) << c.name;
        EXPECT_EQ(video->FrameCount(), 32u) << c.name;
        EXPECT_DOUBLE_EQ(video->FrameRate(), 25.0) << c.name;
        EXPECT_FALSE(video->HasSound());
    }
}

TEST(VideoFile, CopiesEveryFrameInItsKnownColourExactly) {
    TempDirectory temp;
    VideoClipSpec spec;
    spec.m_uiWidth = 40;
    spec.m_uiHeight = 24;
    const auto video = VideoFile::Open(WriteClip(temp, "colours.bik", spec), platform::VideoOpenFlags::Preload);
    ASSERT_TRUE(video);
    std::vector<std::uint8_t> texture(40 * 24 * 4);
    // Twice round: the second pass checks the loop back to the first frame.
    for (std::uint32_t shown = 0; shown < 2 * spec.m_uiFrameCount; ++shown) {
        // The expected index wraps by itself, so the first frame of the second pass is 0 again,
        // and CurrentFrame must agree.
        const std::uint32_t frame = shown % spec.m_uiFrameCount;
        ASSERT_EQ(video->CurrentFrame(), frame);
        ASSERT_EQ(video->DoFrame(), 0) << "frame " << frame;
        // The copy comes between DoFrame and NextFrame, while the decoded picture belongs to the
        // frame whose colour is checked.
        ASSERT_TRUE(video->CopyToBuffer(texture.data(), 40 * 4, 24, 0, 0, kCopyFlags));
        EXPECT_EQ(WrongPixels(texture, 40 * 4, 40, 24, ClipFrameColour(frame)), 0) << "frame " << frame;
        video->NextFrame();
    }
}

TEST(VideoFile, WaitsUntilEachFrameIsDueByItsOwnClock) {
    TempDirectory temp;
    FakeClock clock;
    const auto video = VideoFile::Open(WriteClip(temp, "clock.nut"), platform::VideoOpenFlags::Normal, &clock);
    ASSERT_TRUE(video);
    EXPECT_FALSE(video->Wait());  // the first frame is due at once

    ASSERT_EQ(video->DoFrame(), 0);  // the clock starts here, at 100 s
    video->NextFrame();
    // At 25 frames a second frame 1 is due 0.04 s after the start, at 100.04; the two times tried
    // lie 1 ms on either side.
    clock.m_dNow = 100.039;
    EXPECT_TRUE(video->Wait());
    clock.m_dNow = 100.041;
    EXPECT_FALSE(video->Wait());

    ASSERT_EQ(video->DoFrame(), 0);
    video->NextFrame();
    EXPECT_TRUE(video->Wait());  // frame 2 is due at 100.08

    // Time paused does not count.
    video->SetPaused(true);
    // The pause began with the clock at 100.041, so 4.959 s must be left out. Frame 2 moves from
    // 100.08 to 105.039, which lies between the two times tried after resuming.
    clock.m_dNow = 105.0;
    // While paused, the frame stays early however far the clock has run past its due time.
    EXPECT_TRUE(video->Wait());
    video->SetPaused(false);
    clock.m_dNow = 105.038;
    EXPECT_TRUE(video->Wait());
    clock.m_dNow = 105.040;
    EXPECT_FALSE(video->Wait());
}

TEST(VideoFile, AFrameIsDueAtTheInstantItsTimeComes) {
    TempDirectory temp;
    FakeClock clock;
    // Starting at 0 keeps the sum exact: the due time can be compared with 1.0 / 25.0 without the
    // rounding that adding 100 would bring.
    clock.m_dNow = 0.0;
    const auto video = VideoFile::Open(WriteClip(temp, "instant.nut"), platform::VideoOpenFlags::Normal, &clock);
    ASSERT_TRUE(video);
    ASSERT_EQ(video->DoFrame(), 0);  // the clock starts at 0 s
    video->NextFrame();
    clock.m_dNow = 0.0399;
    EXPECT_TRUE(video->Wait());
    // Equal times count as due. A strict comparison, or a due time rounded up, would make the
    // player wait once more.
    clock.m_dNow = 1.0 / 25.0;  // frame 1 of the 25 frames-per-second clip
    EXPECT_FALSE(video->Wait());
}

TEST(VideoFile, TheSecondRoundKeepsThePaceOfTheFirst) {
    TempDirectory temp;
    FakeClock clock;
    VideoClipSpec spec;
    spec.m_uiFrameCount = 3;
    const auto video = VideoFile::Open(WriteClip(temp, "round.nut", spec), platform::VideoOpenFlags::Normal, &clock);
    ASSERT_TRUE(video);
    // Each frame is shown just after it is due; the next is not due yet, also across the
    // loop back to the first frame.
    for (int shown = 0; shown < 6; ++shown) {
        // Show number 3 is the first frame of the second round and is due at 100.12; the clock
        // reads 100.121. The next frame is then 39 ms away, so the Wait after NextFrame must be
        // true. A clock restarted at the loop would shift these times.
        clock.m_dNow = 100.0 + shown * 0.04 + (shown > 0 ? 0.001 : 0.0);
        ASSERT_FALSE(video->Wait()) << shown;
        ASSERT_EQ(video->DoFrame(), 0) << shown;
        video->NextFrame();
        EXPECT_TRUE(video->Wait()) << shown;
    }
}

TEST(VideoFile, TruncatedClipDecodesItsWholeFramesThenFails) {
    TempDirectory temp;
    // The cut NUT file still counts its last, partial frame; the cut Matroska file counts
    // only what it holds.
    for (const char* container : {"nut", "matroska"}) {
        VideoClipSpec spec;
        spec.m_uiWidth = 64;
        spec.m_uiHeight = 32;
        spec.m_kContainer = container;
        const std::string name = std::string("whole.") + container;
        WriteClip(temp, name, spec);
        const std::string whole = temp.ReadFile(name);
        // Keeps the first 60 percent of the bytes, so the start of the file is intact and the cut
        // falls among the later frames.
        temp.WriteFile("cut", whole.substr(0, whole.size() * 6 / 10));

        const auto video = VideoFile::Open(temp / "cut", platform::VideoOpenFlags::Normal);
        ASSERT_TRUE(video) << container;
        // Both containers must report fewer frames than the 32 written, since the cut removed some
        // of them completely.
        ASSERT_LT(video->FrameCount(), 32u) << container;
        std::vector<std::uint8_t> texture(64 * 32 * 4);
        std::uint32_t decoded = 0;
        std::uint32_t failed = 0;
        for (std::uint32_t frame = 0; frame < video->FrameCount(); ++frame) {
            if (video->DoFrame() == 0) {
                // Failures may come only at the end; a good frame after a bad one would mean that
                // the decoder had skipped something.
                EXPECT_EQ(failed, 0u) << container << " frame " << frame << " decoded after a failure";
                ++decoded;
            } else {
                ++failed;
            }
            // A failed frame leaves the last good picture.
            ASSERT_TRUE(video->CopyToBuffer(texture.data(), 64 * 4, 32, 0, 0, kCopyFlags));
            // Frames decode in order from 0, so decoded - 1 is the index of the last good one,
            // also after a failure. It cannot wrap below zero here: without a first good frame the
            // copy above would already have ended the test.
            EXPECT_EQ(WrongPixels(texture, 64 * 4, 64, 32, ClipFrameColour(decoded - 1)), 0)
                << container << " frame " << frame;
            video->NextFrame();
        }
        EXPECT_GE(decoded, 10u) << container;
        if (std::string(container) == "nut") {
            EXPECT_GE(failed, 1u);
        }
    }
}

TEST(VideoFile, ALoopBackToAFileThatIsGoneFailsEveryFrameAndKeepsTheLastPicture) {
    TempDirectory temp;
    struct Case {
        const char* container;
        const char* replacement;  // null: the file is removed
    };
    const Case cases[] = {{"nut", nullptr}, {"matroska", nullptr}, {"nut", "no longer a video"}};
    for (const Case& c : cases) {
        VideoClipSpec spec;
        spec.m_uiFrameCount = 4;
        spec.m_kContainer = c.container;
        const std::string path = WriteClip(temp, "gone.bik", spec);
        const auto video = VideoFile::Open(path, platform::VideoOpenFlags::Normal);
        ASSERT_TRUE(video) << c.container;
        for (std::uint32_t frame = 0; frame < spec.m_uiFrameCount; ++frame) {
            ASSERT_EQ(video->DoFrame(), 0) << c.container << " frame " << frame;
            // The file is changed after the last frame is decoded but before NextFrame, so
            // whichever call goes back to the start meets the changed file.
            if (frame + 1 == spec.m_uiFrameCount) {
                if (c.replacement) temp.WriteFile("gone.bik", c.replacement);
                else std::filesystem::remove(path);
            }
            video->NextFrame();
        }
        std::vector<std::uint8_t> texture(32 * 16 * 4);
        // A whole further round is tried, because the failure has to last and not only show on the
        // first frame. The picture stays that of frame 3, the last of the four.
        for (std::uint32_t frame = 0; frame < spec.m_uiFrameCount; ++frame) {
            EXPECT_NE(video->DoFrame(), 0) << c.container << " frame " << frame;
            ASSERT_TRUE(video->CopyToBuffer(texture.data(), 32 * 4, 16, 0, 0, kCopyFlags));
            EXPECT_EQ(WrongPixels(texture, 32 * 4, 32, 16, ClipFrameColour(spec.m_uiFrameCount - 1)), 0)
                << c.container << " frame " << frame;
            video->NextFrame();
        }
    }
}

TEST(VideoFile, CopyNeverWritesOutsideTheGivenPitchAndHeight) {
    TempDirectory temp;
    VideoClipSpec spec;
    spec.m_uiWidth = 32;
    spec.m_uiHeight = 16;
    const auto video = VideoFile::Open(WriteClip(temp, "clip.nut", spec), platform::VideoOpenFlags::Normal);
    ASSERT_TRUE(video);
    ASSERT_EQ(video->DoFrame(), 0);
    const auto texel = Texel(ClipFrameColour(0));
    // A fill value for the buffer: a byte that no longer holds it, outside the picture, was
    // written by the copy.
    constexpr std::uint8_t kUntouched = 0xCD;

    struct Case {
        // The pitch is in bytes, while x and y place the picture's corner in whole pixels and rows
        // of the target.
        std::uint32_t pitch, height, x, y;
        bool copies;
    };
    // In the clipped case the pitch of 82 bytes holds 20 whole pixels, so from x = 5 there is room
    // for 15 columns, and from y = 3 for 7 of the 10 rows. The 2 odd bytes at each row's end must
    // stay untouched.
    const Case cases[] = {
        {32 * 4, 16, 0, 0, true},      // exactly the picture
        {40 * 4 + 8, 20, 3, 2, true},  // room to spare on every side
        {20 * 4 + 2, 10, 5, 3, true},  // clipped right and below
        {16 * 4, 16, 15, 15, true},    // one pixel of room
        {16 * 4, 16, 16, 0, false},    // no column left
        {16 * 4, 16, 0, 16, false},    // no row left
        {3, 16, 0, 0, false},          // a pitch narrower than one pixel
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> buffer(std::size_t{c.pitch} * c.height, kUntouched);
        EXPECT_EQ(video->CopyToBuffer(buffer.data(), c.pitch, c.height, c.x, c.y, kCopyFlags), c.copies);
        // The comparison comes before the subtraction because these values are unsigned and would
        // wrap to a huge room when x lies past the edge. The same holds for the rows below.
        const std::uint32_t columns = c.pitch / 4 > c.x ? std::min(32u, c.pitch / 4 - c.x) : 0;
        const std::uint32_t rows = c.height > c.y ? std::min(16u, c.height - c.y) : 0;
        int wrong = 0;
        for (std::uint32_t row = 0; row < c.height; ++row) {
            for (std::uint32_t byte = 0; byte < c.pitch; ++byte) {
                const bool inside = c.copies && row >= c.y && row < c.y + rows && byte >= c.x * 4 &&
                                    byte < (c.x + columns) * 4;
                // The channel can be taken from byte % 4 because rows and pixels start at
                // multiples of four bytes within the row.
                const std::uint8_t expected = inside ? texel[byte % 4] : kUntouched;
                if (buffer[std::size_t{row} * c.pitch + byte] != expected) ++wrong;
            }
        }
        EXPECT_EQ(wrong, 0) << "pitch " << c.pitch << " height " << c.height << " at " << c.x << "," << c.y;
    }
    // A null target is refused even though the pitch, height and frame are valid.
    EXPECT_FALSE(video->CopyToBuffer(nullptr, 32 * 4, 16, 0, 0, kCopyFlags));
}

TEST(VideoFile, CopyOfANarrowPictureTouchesNothingBesideItOrPastTheBuffer) {
    TempDirectory temp;
    VideoClipSpec spec;
    spec.m_uiWidth = 12;  // not a whole number of the scaler's vectors
    spec.m_uiHeight = 6;
    const auto video = VideoFile::Open(WriteClip(temp, "narrow.nut", spec), platform::VideoOpenFlags::Normal);
    ASSERT_TRUE(video);
    ASSERT_EQ(video->DoFrame(), 0);
    const auto texel = Texel(ClipFrameColour(0));
    constexpr std::uint8_t kUntouched = 0xCD;
    constexpr std::size_t kGuard = 256;  // bytes after the buffer the copy is given

    struct Case {
        std::uint32_t pitch, x;
    };
    // The picture is 12 pixels wide, so 4 + 12 = 16 and 1 + 12 = 13 end exactly at the pitch. A
    // write that runs past a row's end then lands in the next row, or in the guard after the last
    // one.
    const Case cases[] = {
        {20 * 4, 0},  // room to the right of every row
        {16 * 4, 4},  // each row ends at the pitch, the last at the buffer's end
        {13 * 4, 1},
    };
    for (const Case& c : cases) {
        // The guard belongs to the vector but not to the height given to the copy, so an overrun
        // shows up as changed bytes that the test can count.
        std::vector<std::uint8_t> buffer(std::size_t{c.pitch} * 6 + kGuard, kUntouched);
        ASSERT_TRUE(video->CopyToBuffer(buffer.data(), c.pitch, 6, c.x, 0, kCopyFlags));
        int wrong = 0;
        for (std::size_t byte = 0; byte < buffer.size(); ++byte) {
            const std::size_t column = byte % c.pitch;
            // Both conditions are needed: the column test alone would also accept guard bytes that
            // happen to fall in the picture's columns.
            const bool inside = byte < std::size_t{c.pitch} * 6 && column >= c.x * 4 && column < (c.x + 12) * 4;
            if (buffer[byte] != (inside ? texel[column % 4] : kUntouched)) ++wrong;
        }
        EXPECT_EQ(wrong, 0) << "pitch " << c.pitch << " at " << c.x;
    }
}

TEST(VideoFile, CopyOfASmallYuvPictureWritesNothingPastTheBuffer) {
    TempDirectory temp;
    constexpr std::uint8_t kUntouched = 0xCD;
    constexpr std::size_t kGuard = 256;  // bytes after the buffer the copy is given
    // 8-bit YUV holds a colour to within two steps of each channel.
    constexpr int kTolerance = 2;
    struct Case {
        std::uint32_t width, height;
    };
    // The sizes are even because 4:2:0 stores colour at half the width and height; a 2 x 2 picture
    // has a single sample of each colour channel.
    const Case cases[] = {{2, 2}, {4, 4}, {8, 2}, {6, 4}, {10, 2}};
    for (const Case& c : cases) {
        VideoClipSpec spec;
        spec.m_uiWidth = c.width;
        spec.m_uiHeight = c.height;
        spec.m_uiFrameCount = 2;
        spec.m_bYuv420 = true;
        const auto video = VideoFile::Open(WriteClip(temp, "small.nut", spec), platform::VideoOpenFlags::Normal);
        ASSERT_TRUE(video) << c.width << "x" << c.height;
        ASSERT_EQ(video->DoFrame(), 0);
        // With no spare bytes at a row's end, anything written beyond the last row falls straight
        // into the guard.
        const std::uint32_t pitch = c.width * 4;
        std::vector<std::uint8_t> buffer(std::size_t{pitch} * c.height + kGuard, kUntouched);
        ASSERT_TRUE(video->CopyToBuffer(buffer.data(), pitch, c.height, 0, 0, kCopyFlags));
        const auto texel = Texel(ClipFrameColour(0));
        int worst = 0;
        int touched = 0;
        for (std::size_t byte = 0; byte < buffer.size(); ++byte) {
            // Guard bytes are counted when changed, and picture bytes are measured by their
            // distance from the wanted colour. Alpha, the fourth byte, is left out of this
            // measure.
            if (byte >= std::size_t{pitch} * c.height) touched += buffer[byte] != kUntouched;
            else if (byte % 4 != 3) worst = std::max(worst, std::abs(buffer[byte] - texel[byte % 4]));
        }
        EXPECT_EQ(touched, 0) << c.width << "x" << c.height;
        EXPECT_LE(worst, kTolerance) << c.width << "x" << c.height;
    }
}

TEST(VideoFile, CopiesYuvPicturesByTheRangeAndMatrixTheFileStates) {
    TempDirectory temp;
    // 8-bit YUV holds a colour to within two steps of each channel; read by the wrong range
    // or matrix, these colours are off by a dozen steps or more.
    constexpr int kTolerance = 2;
    struct Case {
        bool fullRange, bt709;
    };
    // All four combinations are run, so a reader that ignores either statement and assumes one
    // fixed value must fail in some of them.
    const Case cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const Case& c : cases) {
        VideoClipSpec spec;
        spec.m_uiFrameCount = 8;
        // Matroska has header fields for both the colour range and the matrix, so the file itself
        // can state them.
        spec.m_kContainer = "matroska";
        spec.m_bYuv420 = true;
        spec.m_bYuvFullRange = c.fullRange;
        spec.m_bYuvBt709 = c.bt709;
        const auto video = VideoFile::Open(WriteClip(temp, "stated.mkv", spec), platform::VideoOpenFlags::Normal);
        ASSERT_TRUE(video);
        std::vector<std::uint8_t> texture(32 * 16 * 4);
        int worst = 0;
        for (std::uint32_t frame = 0; frame < spec.m_uiFrameCount; ++frame) {
            ASSERT_EQ(video->DoFrame(), 0);
            ASSERT_TRUE(video->CopyToBuffer(texture.data(), 32 * 4, 16, 0, 0, kCopyFlags));
            const auto texel = Texel(ClipFrameColour(frame));
            for (std::size_t byte = 0; byte < texture.size(); ++byte) {
                // The largest error over all frames and channels is kept and judged once per clip.
                // Alpha is included here, so it must also be within two steps of 255.
                worst = std::max(worst, std::abs(texture[byte] - texel[byte % 4]));
            }
            video->NextFrame();
        }
        EXPECT_LE(worst, kTolerance) << (c.fullRange ? "full range" : "limited range")
                                     << (c.bt709 ? ", BT.709" : ", BT.601");
    }
}

TEST(VideoFile, NothingToCopyBeforeTheFirstFrame) {
    TempDirectory temp;
    const auto video = VideoFile::Open(WriteClip(temp, "clip.nut"), platform::VideoOpenFlags::Normal);
    ASSERT_TRUE(video);
    // The clip is open and the buffer fits, but DoFrame has not run, so there is no picture to
    // hand out.
    std::vector<std::uint8_t> texture(32 * 16 * 4);
    EXPECT_FALSE(video->CopyToBuffer(texture.data(), 32 * 4, 16, 0, 0, kCopyFlags));
}

TEST(VideoFile, FilesThatAreNotVideosFailToOpen) {
    TempDirectory temp;
    // The text starts like a video file's signature, so a look at the first letters alone is not
    // enough to accept it.
    temp.WriteFile("text.bik", "BIKi but not really a video, only some words");
    temp.WriteFile("empty.bik", "");
    // A proper sound file under a video name: it can be read as media, yet has no picture, and
    // must be refused for that.
    ASSERT_TRUE(test_support::WriteWav(temp / "sound.bik", 44100, 1, test_support::MakeTone(44100, 1, 4410, 440.0f)));
    // The list also has a path to nothing and the path of the directory itself, which exists but
    // is not a regular file.
    const std::string paths[] = {temp / "missing.bik", temp / "text.bik", temp / "empty.bik", temp / "sound.bik",
                                 temp.Path().string(), ""};
    for (const std::string& path : paths) {
        EXPECT_FALSE(VideoFile::Open(path, platform::VideoOpenFlags::Normal)) << path;
    }
}

// Opening a named pipe for reading waits for a writer, for ever when none comes: the open
// runs in a child that an alarm ends if it waits.
TEST(VideoFile, ANamedPipeIsRefusedAtOnce) {
    TempDirectory temp;
    ASSERT_EQ(mkfifo((temp / "intro.bik").c_str(), 0644), 0);
    // The child returns 0 when the open is refused and 1 when it gives a video. An empty result
    // means it was still waiting when it was ended, so a hang fails this test and does not stop
    // the whole run.
    const std::optional<int> exitCode = test_support::ExitCodeInChild(
        5, [&] { return VideoFile::Open(temp / "intro.bik", platform::VideoOpenFlags::Normal) ? 1 : 0; });
    ASSERT_TRUE(exitCode) << "the open waited for a writer";
    EXPECT_EQ(*exitCode, 0);
}

// The audio layer mixing into memory, with the level of each video frame's worth of mix.
class VideoSound : public ::testing::Test {
protected:
    // One video frame (1/25 s) of mix at 44.1 kHz.
    static constexpr std::uint32_t kFrameSamples = 1764;

    // The variable has to be set before Init, since OpenAL Soft reads it when it chooses a driver;
    // the null driver needs no sound hardware. The output kind and the rate are also chosen before
    // Init.
    void SetUp() override {
        ASSERT_EQ(setenv("ALSOFT_DRIVERS", "null", 1), 0);
        m_audio.SetOutput(platform::AudioOutput::Memory);
        m_audio.SetMemoryOutputRate(44100);
    }

    std::unique_ptr<VideoFile> OpenWithSound(std::uint32_t channels, const VideoClipSpec& spec) {
        if (m_audio.Init(channels, platform::AudioInitFlags::RightHanded3D) != platform::AudioResult::Ok) {
            return nullptr;
        }
        // The sound output is a static setting of VideoFile that the following Open picks up. It
        // is cleared right afterwards, so a later test cannot open a video on the handle of an
        // audio system that no longer exists.
        VideoFile::SetSoundOutput(m_audio.GetOutputHandle());
        auto video = VideoFile::Open(WriteClip(m_temp, "talk.bik", spec), platform::VideoOpenFlags::Normal);
        VideoFile::SetSoundOutput(nullptr);
        return video;
    }

    // The root mean square of the next frame's worth of mix.
    double RenderLevel() {
        // Each call also moves the mix on by 1764 samples, 1/25 s of sound, so calling it is what
        // makes time pass for the audio. The buffer holds two floats per sample, left and right,
        // and the mean is taken over both.
        m_audio.RenderMemoryOutput(m_mix.data(), kFrameSamples);
        double sum = 0.0;
        for (float sample : m_mix) sum += sample * sample;
        return std::sqrt(sum / static_cast<double>(m_mix.size()));
    }

    // Tests keep their video in a local variable, so it is destroyed before this fixture member
    // and never outlives the audio system it plays on.
    platform::OpenAlAudioSystem m_audio;
    TempDirectory m_temp;
    std::vector<float> m_mix = std::vector<float>(kFrameSamples * 2);
};

VideoClipSpec ClipWithSound(std::uint32_t frameCount) {
    VideoClipSpec spec;
    spec.m_bSound = true;
    spec.m_uiFrameCount = frameCount;
    return spec;
}

TEST_F(VideoSound, PlaysOnTheAudioOutputWithThePicture) {
    // Passing the default frame count changes nothing but the sound flag, so the clip keeps its
    // usual length.
    auto video = OpenWithSound(200, ClipWithSound(VideoClipSpec().m_uiFrameCount));
    ASSERT_TRUE(video);
    EXPECT_TRUE(video->HasSound());

    double playing = 0.0;
    // Each step does what a game loop would: decode, step on, update the audio, then mix one
    // frame's worth. The loudest step is kept, so a quiet one at the start does not fail the test.
    for (int frame = 0; frame < 20; ++frame) {
        ASSERT_EQ(video->DoFrame(), 0);
        video->NextFrame();
        m_audio.Update();
        playing = std::max(playing, RenderLevel());
    }
    EXPECT_GT(playing, 0.05);

    video->SetPaused(true);
    // The level of this first step after the change is thrown away, since it may still hold the
    // end of what was playing. The next step must be exactly silent. The same is done after
    // resuming and after closing.
    RenderLevel();
    EXPECT_EQ(RenderLevel(), 0.0);
    video->SetPaused(false);
    RenderLevel();
    EXPECT_GT(RenderLevel(), 0.05);

    video.reset();  // closing stops its sound
    m_audio.Update();
    RenderLevel();
    EXPECT_EQ(RenderLevel(), 0.0);
}

TEST_F(VideoSound, ThatRanOutNearTheEndOfARoundPlaysAgainInTheNext) {
    const VideoClipSpec spec = ClipWithSound(40);
    auto video = OpenWithSound(16, spec);
    ASSERT_TRUE(video);

    // Plays frames 0 to 34 of the 40, leaving 5 before the loop back to the start.
    for (std::uint32_t frame = 0; frame + 5 < spec.m_uiFrameCount; ++frame) {
        ASSERT_EQ(video->DoFrame(), 0);
        video->NextFrame();
        m_audio.Update();
        RenderLevel();
    }
    // A long frame: the sound read ahead of the picture plays out and its channel ends.
    for (int i = 0; i < 40; ++i) {
        RenderLevel();
        m_audio.Update();
    }
    double nextRound = 0.0;
    // The 45 steps are the 5 that finish the interrupted round and the 40 of the next. Only steps
    // from 5 on are measured, so sound that returned only for the end of the old round would not
    // count.
    for (std::uint32_t frame = 0; frame < 5 + spec.m_uiFrameCount; ++frame) {
        ASSERT_EQ(video->DoFrame(), 0);
        video->NextFrame();
        m_audio.Update();
        const double level = RenderLevel();
        if (frame >= 5) nextRound = std::max(nextRound, level);
    }
    EXPECT_GT(nextRound, 0.05);
}

// Mutated clips must open and decode, or fail, without ever reading or writing out of
// bounds (the sanitizers watch); the corpus keeps mutations worth replaying.
void DecodeWhatever(const std::string& path) {
    // The results of the calls below are ignored, because both success and failure are fine for a
    // damaged clip. The ASSERTs leave only this function, so the caller goes on with its next
    // clip.
    const auto video = VideoFile::Open(path, platform::VideoOpenFlags::Normal);
    if (!video) return;
    // The size comes from the damaged file, so it is checked against the limit before it decides
    // how much memory to take.
    ASSERT_LE(video->Width(), VideoFile::kMaxDimension);
    ASSERT_LE(video->Height(), VideoFile::kMaxDimension);
    ASSERT_GE(video->FrameCount(), 1u);
    // The buffer is exactly as large as the picture, so one byte too many is already out of bounds
    // and visible to the sanitizers.
    std::vector<std::uint8_t> texture(std::size_t{video->Width()} * video->Height() * 4);
    // Twelve frames are two rounds of a six-frame seed clip, so the loop back to the start is
    // covered too.
    for (int frame = 0; frame < 12; ++frame) {
        video->Wait();
        video->DoFrame();
        video->CopyToBuffer(texture.data(), video->Width() * 4, video->Height(), 0, 0, kCopyFlags);
        video->NextFrame();
    }
}

TEST(VideoFileFuzz, MutatedClipsFailOrDecodeSafely) {
    TempDirectory temp;
    VideoClipSpec spec;
    // A small, short clip makes it likelier that a random change hits the headers and not only
    // picture data.
    spec.m_uiWidth = 16;
    spec.m_uiHeight = 8;
    spec.m_uiFrameCount = 6;
    spec.m_bSound = true;
    spec.m_uiSoundRate = 8000;
    std::string clips[2];
    // One seed per container is read back into memory; the rounds below take turns, 60 for each.
    for (int i = 0; i < 2; ++i) {
        spec.m_kContainer = i == 0 ? "nut" : "matroska";
        const std::string name = "seed" + std::to_string(i);
        WriteClip(temp, name, spec);
        clips[i] = temp.ReadFile(name);
    }
    // With CAREMONT_VIDEO_CORPUS_OUT set, mutants that still open are kept there for the corpus.
    const char* keep = std::getenv("CAREMONT_VIDEO_CORPUS_OUT");
    int kept = 0;
    // The seed is fixed and the standard defines this generator's output, so the rounds draw the
    // same numbers on each run.
    std::mt19937 random(1234);
    for (int round = 0; round < 120; ++round) {
        std::string bytes = clips[round % 2];
        const int mutations = 1 + static_cast<int>(random() % 8);
        for (int m = 0; m < mutations; ++m) {
            // The position is drawn from the current size, as an earlier change in the same round
            // may have shortened the data.
            const std::size_t at = random() % bytes.size();
            switch (random() % 4) {
                case 0: bytes[at] = static_cast<char>(random()); break;
                case 1: bytes[at] ^= static_cast<char>(1u << (random() % 8)); break;
                // Cuts the clip at the chosen place but leaves at least one byte, since an empty
                // string would make the next random() % bytes.size() divide by zero.
                case 2: bytes.resize(std::max<std::size_t>(at, 1)); break;
                default: bytes[at] = static_cast<char>(0xFF); break;
            }
        }
        temp.WriteFile("mutant", bytes);
        DecodeWhatever(temp / "mutant");
        // The clip is opened once more because DecodeWhatever does not tell whether it opened. At
        // most eight are kept, each named after its round.
        if (keep && kept < 8 && VideoFile::Open(temp / "mutant", platform::VideoOpenFlags::Normal)) {
            std::filesystem::copy_file(temp.Path() / "mutant",
                                       std::filesystem::path(keep) / ("mutant" + std::to_string(round)),
                                       std::filesystem::copy_options::overwrite_existing);
            ++kept;
        }
    }
}

TEST(VideoFileFuzz, ReplaysTheCorpus) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(CAREMONT_VIDEO_CORPUS_DIR)) {
        files.push_back(entry.path());
    }
    // An empty corpus directory would otherwise pass without having tested anything.
    EXPECT_FALSE(files.empty());
    // The files come in no fixed order, which does no harm as each is opened and decoded by
    // itself.
    for (const auto& file : files) DecodeWhatever(file.string());
}

}  // namespace
