/*
 * Checks the OpenAL-backed audio system by rendering its mix into memory and measuring how loud
 * each side is. Most tests share a fixture that selects the memory output and initialises the
 * system; they write a tone to a temporary folder, load it, play it, render some frames and
 * compare levels. Rendering moves playback forward, while Update is where the system frees
 * channels that have ended and where the longer stream tests give it a chance to refill. Tests of
 * start-up, closing, handedness, channel stealing and absent output build their own system,
 * because they need other Init arguments or calls around Init.
 */
#include "platform/audio/al/OpenAlAudioSystem.h"

#include "tests/support/SoundFileWriter.h"
#include "tests/support/TempDirectory.h"
#include "tests/support/audio/MemoryMix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <vector>

namespace {

using platform::AudioChannel;
using platform::AudioChannelGroup;
using platform::AudioMode::CreateStream;
using platform::AudioMode::LoopNormal;
using platform::AudioMode::Software;
using platform::AudioMode::Sound3D;
using platform::AudioResult;
using platform::AudioSound;
using platform::AudioVector;
using test_support::TempDirectory;

// At this rate the frame counts below read as times: 441 frames are 10 ms, 2205 are 50 ms, 4410
// are 100 ms and 11025 are a quarter of a second.
constexpr std::uint32_t kRate = 44100;

// Evaluated while the namespace's objects are initialised, ahead of the test registrations below,
// so the choice of device is made before a test body constructs a system. The fixture and most of
// the free-standing tests assert it first.
const bool kNullDriver = test_support::UseNullAudioDevice();

using Levels = test_support::MixLevels;

// GoogleTest builds a new fixture object for each test, so channels, groups and files from one
// test cannot leak into the next.
class MemoryOutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(kNullDriver);
        // Output and rate are chosen before Init, and the tests that build their own system choose
        // their output in the same order. An ASSERT that fails in SetUp makes GoogleTest skip the
        // test body, so no test runs on a half-prepared system.
        ASSERT_EQ(m_kSystem.SetOutput(platform::AudioOutput::Memory), AudioResult::Ok);
        m_kSystem.SetMemoryOutputRate(kRate);
        ASSERT_EQ(m_kSystem.Init(200, platform::AudioInitFlags::RightHanded3D), AudioResult::Ok);
    }

    // A tone file of `seconds` in the temporary folder.
    std::string WriteTone(const std::string& name, double seconds, std::uint32_t channels = 1,
                          std::uint32_t rate = kRate) {
        // Rounding keeps a product that lands just under a whole number from losing a frame. For
        // example, 0.1 s at 44100 gives 4410 frames, which several tests rely on when they count
        // past the end of a sound.
        const auto frames = static_cast<std::uint32_t>(std::lround(seconds * rate));
        const std::string path = m_kTemp / name;
        // An EXPECT, because GoogleTest's ASSERT macros return without a value and so do not
        // compile in a function that returns one. After a failed write the test carries on with
        // the path.
        EXPECT_TRUE(test_support::WriteWav(path, rate, channels, test_support::MakeTone(rate, channels, frames, 440.0f)));
        return path;
    }

    // A failed load is recorded with its path, and the handle is returned as CreateSound left it,
    // so later calls in the test may fail as well.
    AudioSound Create(const std::string& path, std::uint32_t mode) {
        AudioSound sound;
        EXPECT_EQ(m_kSystem.CreateSound(path, mode, sound), AudioResult::Ok) << path;
        return sound;
    }

    // Passing paused as true lets a test set the group or position before the first frame is
    // mixed; SetPaused(channel, false) then starts it.
    AudioChannel Play(AudioSound sound, bool paused = false) {
        AudioChannel channel;
        EXPECT_EQ(m_kSystem.PlaySound(sound, paused, channel), AudioResult::Ok);
        return channel;
    }

    // Root-mean-square level of each side over the next `frames` of the mix.
    Levels Render(std::uint32_t frames) { return test_support::RenderMixLevels(m_kSystem, frames); }

    // The call's result is dropped and the flag starts as true, so this gives false only when the
    // system itself writes false. Tests that care whether the handle was refused call the system
    // directly and check the result.
    bool IsPlaying(AudioChannel channel) {
        bool playing = true;
        m_kSystem.IsPlaying(channel, playing);
        return playing;
    }

    // Declared before the system on purpose of order: members are destroyed in reverse, so the
    // system goes first and the folder its sounds were loaded from goes last.
    TempDirectory m_kTemp;
    platform::OpenAlAudioSystem m_kSystem;
};

TEST_F(MemoryOutputTest, InitialisesTwoHundredChannelsOnTheMemoryOutput) {
    EXPECT_EQ(m_kSystem.ChannelCount(), 200u);
    // The master group exists as soon as Init has succeeded, with no group created by the caller.
    AudioChannelGroup master;
    EXPECT_EQ(m_kSystem.GetMasterChannelGroup(master), AudioResult::Ok);
    EXPECT_FALSE(master.IsNone());
}

TEST_F(MemoryOutputTest, ReportsLengthAsFramesOverRateInMilliseconds) {
    struct Case {
        const char* name;
        std::uint32_t rate;
        std::uint32_t channels;
        std::uint32_t frames;
        // Selects the writer, independently of the extension in name, so a Vorbis file can be
        // stored under a .wav name.
        bool ogg;
        std::uint32_t mode;
        std::uint32_t milliseconds;
    };
    // Length counts frames, not samples: 11025 stereo frames at 22050 are 500 ms, not 1000. The
    // odd case fixes the rounding: 44099 frames at 44100 come to 999.98 ms, which has to be cut to
    // 999 and not rounded to 1000.
    const Case cases[] = {
        {"half.wav", 44100, 1, 22050, false, Software, 500},
        {"half_stereo.wav", 22050, 2, 11025, false, Software | Sound3D, 500},
        {"half_stream.wav", 48000, 2, 24000, false, Software | CreateStream | LoopNormal, 500},
        {"odd.wav", 44100, 1, 44099, false, Software, 999},
        {"half.ogg", 44100, 2, 22050, true, Software | CreateStream, 500},
        // The extension does not decide the kind of file.
        {"vorbis_named.wav", 44100, 1, 22050, true, Software, 500},
    };
    for (const Case& c : cases) {
        const std::string path = m_kTemp / c.name;
        const auto samples = test_support::MakeTone(c.rate, c.channels, c.frames, 440.0f);
        ASSERT_TRUE(c.ogg ? test_support::WriteOggVorbis(path, c.rate, c.channels, samples)
                          : test_support::WriteWav(path, c.rate, c.channels, samples));
        const AudioSound sound = Create(path, c.mode);
        std::uint32_t milliseconds = 0;
        EXPECT_EQ(m_kSystem.GetSoundLength(sound, milliseconds), AudioResult::Ok);
        EXPECT_EQ(milliseconds, c.milliseconds) << c.name;
    }
}

TEST_F(MemoryOutputTest, FailsCleanlyOnFilesThatCannotBeReadOrDecoded) {
    const std::string wav = WriteTone("good.wav", 0.2);
    std::string bytes = m_kTemp.ReadFile("good.wav");
    // Thirty bytes end inside the format fields of the 44-byte WAV header, so the file starts like
    // a WAV but its format cannot be read in full.
    m_kTemp.WriteFile("header_only.wav", bytes.substr(0, 30));
    m_kTemp.WriteFile("empty.wav", "");
    m_kTemp.WriteFile("text.ogg", "this is not a sound file at all, only words");
    std::string badRate = bytes;
    badRate[24] = badRate[25] = badRate[26] = badRate[27] = 0;  // fmt sample rate 0
    m_kTemp.WriteFile("zero_rate.wav", badRate);
    // Keeps the whole header and drops the samples. The header still declares the tone's 8820
    // frames, or 17640 bytes, so the loader has to notice that none follow.
    std::string noData = bytes.substr(0, 44);
    m_kTemp.WriteFile("no_frames.wav", noData);

    struct Case {
        std::string path;
        AudioResult result;
    };
    // A folder counts as not found, like a name that does not exist; a file that opens but holds
    // no usable sound is unreadable.
    const Case cases[] = {
        {m_kTemp / "missing.wav", AudioResult::FileNotFound},
        {m_kTemp.Path().string(), AudioResult::FileNotFound},
        {m_kTemp / "header_only.wav", AudioResult::FileUnreadable},
        {m_kTemp / "empty.wav", AudioResult::FileUnreadable},
        {m_kTemp / "text.ogg", AudioResult::FileUnreadable},
        {m_kTemp / "zero_rate.wav", AudioResult::FileUnreadable},
        {m_kTemp / "no_frames.wav", AudioResult::FileUnreadable},
    };
    for (const Case& c : cases) {
        // Streams are included because they too must report a bad file from CreateSound, rather
        // than succeed and fail at the first play.
        for (std::uint32_t mode : {Software, Software | CreateStream, Software | Sound3D}) {
            // Starts as a non-empty handle, so the IsNone check below proves that the failing call
            // cleared it.
            AudioSound sound{3, 3};
            EXPECT_EQ(m_kSystem.CreateSound(c.path, mode, sound), c.result) << c.path << " mode " << mode;
            EXPECT_TRUE(sound.IsNone());
        }
    }
}

TEST_F(MemoryOutputTest, WholeAndStreamedLoadsOfOneFileRenderAlike) {
    for (std::uint32_t channels : {1u, 2u}) {
        const std::string path = WriteTone("tone" + std::to_string(channels) + ".wav", 1.0, channels);
        double levels[2] = {};
        for (int streamed = 0; streamed < 2; ++streamed) {
            // The first pass loads the file whole and the second streams it; the rest of the loop
            // is the same for both.
            const AudioSound sound = Create(path, Software | (streamed ? CreateStream : 0));
            const AudioChannel channel = Play(sound);
            // Drops the first 1024 frames so that the start of playback does not colour the
            // measurement. With the 8192 that follow, the stream has to cover 9216 frames, about
            // 209 ms, without a call to Update.
            Render(1024);
            levels[streamed] = Render(8192).Total();
            m_kSystem.Stop(channel);
        }
        // A floor on the level, since two silent renders would also count as alike.
        EXPECT_GT(levels[0], 0.1);
        EXPECT_NEAR(levels[0], levels[1], 0.001) << channels << " channels";
    }
}

TEST_F(MemoryOutputTest, TruncatedFileKeepsTheFramesThatRemain) {
    WriteTone("whole.wav", 1.0);
    const std::string bytes = m_kTemp.ReadFile("whole.wav");
    // The 44-byte header is kept and still declares 44100 frames, but 44100 bytes at two per frame
    // leave 22050. The length must therefore come out as 500 ms from what is there, not 1000 ms
    // from the header.
    m_kTemp.WriteFile("cut.wav", bytes.substr(0, 44 + 44100));  // half of the 16-bit frames
    for (std::uint32_t mode : {Software, Software | CreateStream}) {
        const AudioSound sound = Create(m_kTemp / "cut.wav", mode);
        std::uint32_t milliseconds = 0;
        m_kSystem.GetSoundLength(sound, milliseconds);
        EXPECT_EQ(milliseconds, 500u);
        const AudioChannel channel = Play(sound);
        EXPECT_GT(Render(4410).Total(), 0.05);
        m_kSystem.Stop(channel);
    }
}

TEST_F(MemoryOutputTest, FindsFilesNamedWithOtherCaseAndBackslashes) {
    // The tone is written inside this folder, so the folder has to exist first.
    std::filesystem::create_directories(m_kTemp.Path() / "Sounds");
    WriteTone("Sounds/Bell.wav", 0.1);
    AudioSound sound;
    // Folder, file name and extension each differ in case from what is on disk, and the separators
    // are backslashes, so on a case-sensitive file system every one of these parts has to be
    // matched by search. The temporary folder's own path is passed unchanged.
    EXPECT_EQ(m_kSystem.CreateSound(m_kTemp.Path().string() + "\\SOUNDS\\bell.WAV", Software, sound),
              AudioResult::Ok);
}

TEST_F(MemoryOutputTest, MultipliesChannelGroupAndMasterVolumes) {
    const AudioSound sound = Create(WriteTone("tone.wav", 2.0), Software | LoopNormal);
    AudioChannelGroup group;
    AudioChannelGroup master;
    ASSERT_EQ(m_kSystem.CreateChannelGroup("sfx", group), AudioResult::Ok);
    ASSERT_EQ(m_kSystem.GetMasterChannelGroup(master), AudioResult::Ok);

    const AudioChannel channel = Play(sound);
    ASSERT_EQ(m_kSystem.SetChannelGroup(channel, group), AudioResult::Ok);
    Render(2048);
    // The level at full volume is the reference, so the check below depends on a ratio and not on
    // how loud the tone was written.
    const double full = Render(4410).Total();
    ASSERT_GT(full, 0.05);

    // Three halvings give 0.5 x 0.5 x 0.5 = 0.125 of the full level. If one of the three were
    // ignored the ratio would be 0.25, far outside the tolerance of 0.01.
    m_kSystem.SetVolume(channel, 0.5f);
    m_kSystem.SetGroupVolume(group, 0.5f);
    m_kSystem.SetGroupVolume(master, 0.5f);
    Render(2048);  // let the mixer's gain ramp settle
    EXPECT_NEAR(Render(4410).Total() / full, 0.125, 0.01);
}

TEST_F(MemoryOutputTest, GroupAtVolumeZeroIsSilentWhileAnotherGroupPlays) {
    const AudioSound sound = Create(WriteTone("tone.wav", 2.0), Software | LoopNormal);
    AudioChannelGroup muted;
    AudioChannelGroup heard;
    ASSERT_EQ(m_kSystem.CreateChannelGroup("2d", muted), AudioResult::Ok);
    ASSERT_EQ(m_kSystem.CreateChannelGroup("music", heard), AudioResult::Ok);
    ASSERT_EQ(m_kSystem.SetGroupVolume(muted, 0.0f), AudioResult::Ok);

    // Started paused so that it joins the muted group before a single frame is mixed.
    const AudioChannel quiet = Play(sound, true);
    m_kSystem.SetChannelGroup(quiet, muted);
    m_kSystem.SetPaused(quiet, false);
    Render(1024);
    // Compared with exactly zero: a group at volume zero must add nothing to the mix, not merely
    // something faint.
    EXPECT_EQ(Render(4410).Total(), 0.0);

    const AudioChannel loud = Play(sound, true);
    m_kSystem.SetChannelGroup(loud, heard);
    m_kSystem.SetPaused(loud, false);
    Render(1024);
    EXPECT_GT(Render(4410).Total(), 0.05);

    // With the loud channel gone the mix must fall back to exact silence, while the muted channel
    // still counts as playing. Volume zero silences a channel without ending it.
    m_kSystem.Stop(loud);
    Render(1024);
    EXPECT_EQ(Render(4410).Total(), 0.0);
    EXPECT_TRUE(IsPlaying(quiet));

    // Releasing the muted group moves its channel to the master group, and it is heard.
    ASSERT_EQ(m_kSystem.ReleaseChannelGroup(muted), AudioResult::Ok);
    Render(1024);
    EXPECT_GT(Render(4410).Total(), 0.05);
}

TEST_F(MemoryOutputTest, PlacesA3DSoundOnTheListenersRight) {
    // A stereo file is mixed to one channel so that it can be placed at all.
    for (std::uint32_t channels : {1u, 2u}) {
        const AudioSound sound = Create(WriteTone("tone" + std::to_string(channels) + ".wav", 1.0, channels),
                                        Software | Sound3D | LoopNormal);
        const AudioVector origin{};
        // Looking along -z with +y up, the right-hand side in right-handed coordinates is forward
        // x up = (0, 0, -1) x (0, 1, 0) = (1, 0, 0), so a sound at x = 4 belongs on the right.
        const AudioVector forward{0.0f, 0.0f, -1.0f};
        const AudioVector up{0.0f, 1.0f, 0.0f};
        m_kSystem.Set3DListenerAttributes(0, &origin, nullptr, &forward, &up);
        // Held paused until its position is set; otherwise its first frames could be mixed from
        // wherever a new channel starts.
        const AudioChannel channel = Play(sound, true);
        const AudioVector right{4.0f, 0.0f, 0.0f};
        ASSERT_EQ(m_kSystem.Set3DAttributes(channel, &right, nullptr), AudioResult::Ok);
        m_kSystem.SetPaused(channel, false);
        Render(1024);
        const Levels levels = Render(4410);
        // Panning may leave some of the sound in the far ear, so the test asks for a clear margin
        // rather than silence on the left. The floor on the next line keeps a nearly silent mix
        // from passing on the ratio alone.
        EXPECT_GT(levels.right, 2.0 * levels.left) << channels << " channels";
        EXPECT_GT(levels.right, 0.01);
        m_kSystem.Stop(channel);
    }
}

TEST_F(MemoryOutputTest, PlaysA2DSoundAtTheListenerWhereverItOrTheListenerIsPlaced) {
    const AudioSound sound = Create(WriteTone("tone.wav", 1.0), Software | LoopNormal);
    const AudioChannel channel = Play(sound);
    // If this position took effect, the tone would be faint and on the right. The call still
    // returns Ok for a 2D sound; it just must not change the mix.
    const AudioVector far{5000.0f, 0.0f, 0.0f};
    EXPECT_EQ(m_kSystem.Set3DAttributes(channel, &far, nullptr), AudioResult::Ok);
    Render(1024);
    const Levels levels = Render(4410);
    EXPECT_GT(levels.left, 0.05);
    EXPECT_NEAR(levels.left, levels.right, 0.01 * levels.left);

    // The listener walks away to the right: the sound goes with it, as loud as before.
    const AudioVector walked{10.0f, 0.0f, 0.0f};
    // Moves the listener alone: null is accepted for the remaining arguments, so a caller need not
    // repeat the orientation.
    ASSERT_EQ(m_kSystem.Set3DListenerAttributes(0, &walked, nullptr, nullptr, nullptr), AudioResult::Ok);
    Render(1024);
    const Levels after = Render(4410);
    EXPECT_NEAR(after.left, after.right, 0.01 * after.left);
    EXPECT_NEAR(after.Total(), levels.Total(), 0.01 * levels.Total());
}

TEST_F(MemoryOutputTest, FadesWithInverseDistanceFromTheNearDistance) {
    const AudioSound sound = Create(WriteTone("tone.wav", 1.0), Software | Sound3D | LoopNormal);
    // Plays the sound on a new channel straight ahead of the listener and returns its settled
    // level. The direction is the same each time, so panning cancels out and the ratios below show
    // distance alone.
    auto levelAt = [&](float distance, float nearDistance, float farDistance = 10000.0f) {
        const AudioChannel channel = Play(sound);
        const AudioVector ahead{0.0f, 0.0f, -distance};
        m_kSystem.Set3DAttributes(channel, &ahead, nullptr);
        m_kSystem.Set3DMinMaxDistance(channel, nearDistance, farDistance);
        Render(2048);
        const double level = Render(4410).Total();
        m_kSystem.Stop(channel);
        return level;
    };
    // The expected gain is near / clamp(distance, near, far). Here that is 4 / 4 = 1, the
    // reference. Distance 4 with near 1 gives 1 / 4 = 0.25; distance 2 with near 4 is clamped to 4
    // and gives 1; distance 8 with far 2 is clamped to 2 and gives 1 / 2 = 0.5 instead of 0.125.
    const double atNear = levelAt(4.0f, 4.0f);
    EXPECT_NEAR(levelAt(4.0f, 1.0f) / atNear, 0.25, 0.01);
    EXPECT_NEAR(levelAt(2.0f, 4.0f) / atNear, 1.0, 0.01);  // closer than near: clamped
    EXPECT_NEAR(levelAt(8.0f, 1.0f, 2.0f) / atNear, 0.5, 0.01);  // beyond far: as loud as at far
}

TEST_F(MemoryOutputTest, LoopingSoundStillPlaysAfterThreeOfItsLengths) {
    const AudioSound sound = Create(WriteTone("short.wav", 0.1), Software | LoopNormal);
    const AudioChannel channel = Play(sound);
    // Seven renders of 2205 frames are 15435 frames, three and a half times the 4410-frame sound.
    // Update runs after each one, so it must not mistake a loop's wrap for an end.
    for (int i = 0; i < 7; ++i) {
        Render(2205);  // 50 ms
        m_kSystem.Update();
    }
    EXPECT_TRUE(IsPlaying(channel));
    EXPECT_GT(Render(2205).Total(), 0.05);
}

TEST_F(MemoryOutputTest, SoundThatEndedReportsNotPlayingAfterOneUpdate) {
    const std::string path = WriteTone("short.wav", 0.1);
    // Setting LoopOff and setting no loop flag at all must behave alike: the sound plays once.
    for (std::uint32_t mode : {Software, Software | platform::AudioMode::LoopOff}) {
        const AudioChannel channel = Play(Create(path, mode));
        // Half of the 4410 frames, so the Update that follows must leave the channel alone. The
        // next render reaches 6615 frames, past the end, and a single Update then has to free the
        // channel.
        Render(2205);
        m_kSystem.Update();
        EXPECT_TRUE(IsPlaying(channel)) << mode;
        Render(4410);
        m_kSystem.Update();
        // Starts as true to show that the flag is written as false even though the handle is
        // refused. The same refusal then applies to setters such as SetVolume.
        bool playing = true;
        EXPECT_EQ(m_kSystem.IsPlaying(channel, playing), AudioResult::InvalidHandle) << mode;
        EXPECT_FALSE(playing) << mode;
        EXPECT_EQ(m_kSystem.SetVolume(channel, 1.0f), AudioResult::InvalidHandle) << mode;
    }
}

TEST_F(MemoryOutputTest, StreamsRenderWithoutAGapAcrossFiftyRefills) {
    struct Case {
        const char* name;
        double seconds;
        std::uint32_t mode;
    };
    // The long stream needs every refill; the short looping ones seek back many times, and
    // the 50 ms one fits a quarter-second refill five times over, so refills end exactly at
    // the end of the file.
    const Case cases[] = {
        {"long.wav", 3.0, Software | CreateStream},
        {"loop.ogg", 0.3, Software | CreateStream | LoopNormal},
        {"loop_fifth.wav", 0.05, Software | CreateStream | LoopNormal},
    };
    for (const Case& c : cases) {
        const std::string path = m_kTemp / c.name;
        // The long file has 132300 frames and the loop renders 50 x 8 x 256 = 102400, so it never
        // reaches its end. The 13230-frame loop wraps seven times and the 2205-frame one 46 times.
        const auto frames = static_cast<std::uint32_t>(c.seconds * kRate);
        const auto samples = test_support::MakeTone(kRate, 2, frames, 441.0f);
        ASSERT_TRUE(std::string(c.name).ends_with(".ogg") ? test_support::WriteOggVorbis(path, kRate, 2, samples)
                                                          : test_support::WriteWav(path, kRate, 2, samples));
        const AudioSound sound = Create(path, c.mode);
        const AudioChannel channel = Play(sound);
        // Counts short windows, because a dropout of a few milliseconds would vanish in the
        // average of one long render.
        int quietWindows = 0;
        for (int update = 0; update < 50; ++update) {
            for (int window = 0; window < 8; ++window) {
                if (Render(256).Total() < 0.05) ++quietWindows;  // 256 frames hold 2.5 periods
            }
            // Comes after 2048 rendered frames, about 46 ms, which is well inside a quarter-second
            // refill of 11025 frames, so a stream that refills in Update gets its chance in time.
            m_kSystem.Update();
        }
        EXPECT_EQ(quietWindows, 0) << c.name;
        EXPECT_TRUE(IsPlaying(channel)) << c.name;
        m_kSystem.Stop(channel);
    }
}

TEST_F(MemoryOutputTest, StreamThatEndsFreesItsChannel) {
    const AudioSound sound = Create(WriteTone("short.wav", 0.3), Software | CreateStream);
    const AudioChannel channel = Play(sound);
    // Ten renders of 4410 frames make one second, against a stream of 0.3 s. A file stream that is
    // finished gives up its channel, unlike a source that is merely out of frames for now, as in
    // StreamThatRanDryKeepsWhatArrivesWhilePaused.
    for (int i = 0; i < 10; ++i) {
        Render(4410);
        m_kSystem.Update();
    }
    bool playing = true;
    EXPECT_EQ(m_kSystem.IsPlaying(channel, playing), AudioResult::InvalidHandle);
}

TEST_F(MemoryOutputTest, PausedChannelReadsAsPlayingAndStaysSilent) {
    const AudioSound sound = Create(WriteTone("tone.wav", 0.2), Software);
    const AudioChannel channel = Play(sound, true);
    EXPECT_TRUE(IsPlaying(channel));
    // Renders 17640 frames, twice the length of the sound. If time passed for a paused channel, it
    // would have ended here and Update would have freed it.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Render(4410).Total(), 0.0);
        m_kSystem.Update();
    }
    EXPECT_TRUE(IsPlaying(channel));
    bool paused = false;
    EXPECT_EQ(m_kSystem.GetPaused(channel, paused), AudioResult::Ok);
    EXPECT_TRUE(paused);

    m_kSystem.SetPaused(channel, false);
    // The tone is heard in full strength right after resuming, so the pause kept the position at
    // the start.
    EXPECT_GT(Render(2205).Total(), 0.05);
}

// A tone of a fixed number of frames, after which nothing more is ready (yet never finished).
class ShortToneSource final : public platform::AudioStreamSource {
public:
    explicit ShortToneSource(std::uint32_t frames) : m_kTone(test_support::MakeTone(kRate, 1, frames, 440.0f)) {}
    // As many frames again become ready. A vector may not insert a range of itself.
    void More() {
        const std::vector<std::int16_t> kOnce = m_kTone;
        // The read position stays where it is, so a source drained of 4410 frames has 4410 ready
        // again after the first call. The tone doubles each time.
        m_kTone.insert(m_kTone.end(), kOnce.begin(), kOnce.end());
    }
    std::uint32_t SampleRate() const override { return kRate; }
    std::uint32_t ChannelCount() const override { return 1; }
    // Returns fewer frames than asked when the tone runs short, and 0 once it is used up: with
    // 4410 frames, a request for 11025 gives 4410 and the next gives 0. The position never passes
    // the size, so the unsigned subtraction cannot wrap.
    std::uint32_t Read(std::int16_t* samples, std::uint32_t frames) override {
        const auto count = static_cast<std::uint32_t>(std::min<std::size_t>(frames, m_kTone.size() - m_uiNext));
        std::copy_n(m_kTone.begin() + m_uiNext, count, samples);
        m_uiNext += count;
        return count;
    }
    // Stays false even when Read returns 0. That is what separates a source that has run dry from
    // one that has ended, and the tests below depend on the system telling them apart.
    bool IsFinished() const override { return false; }
    bool Rewind() override {
        m_uiNext = 0;
        return true;
    }

private:
    std::vector<std::int16_t> m_kTone;
    // Index of the next unread sample, which is also the next frame because the tone has one
    // channel.
    std::size_t m_uiNext = 0;
};

// In OpenAL, playing a stopped source starts it from its beginning. A resume that simply played
// the source again would therefore repeat a tone that had already run out, both for a whole sound
// and for buffers left on a stream.
TEST_F(MemoryOutputTest, ResumingAChannelThatRanOutBeforeItWasPausedReplaysNothing) {
    ShortToneSource source(4410);
    struct Case {
        const char* name;
        AudioSound sound;
    };
    AudioSound stream;
    ASSERT_EQ(m_kSystem.CreateStream(source, Software, stream), AudioResult::Ok);
    const Case cases[] = {
        {"whole sound", Create(WriteTone("short.wav", 0.1), Software)},
        {"stream with nothing more ready", stream},
    };
    for (const Case& c : cases) {
        const AudioChannel channel = Play(c.sound);
        // Shows that the channel really was heard, so the silence at the end cannot come from a
        // sound that never started.
        EXPECT_GT(Render(2205).Total(), 0.05) << c.name;
        Render(6615);  // well past its end, with no Update in between
        // No Update has run since the sound ran out, so the channel has not been freed and pausing
        // it must still succeed.
        ASSERT_EQ(m_kSystem.SetPaused(channel, true), AudioResult::Ok) << c.name;
        Render(441);
        ASSERT_EQ(m_kSystem.SetPaused(channel, false), AudioResult::Ok) << c.name;
        EXPECT_EQ(Render(4410).Total(), 0.0) << c.name;
        m_kSystem.Stop(channel);
    }
}

TEST_F(MemoryOutputTest, StreamThatRanDryKeepsWhatArrivesWhilePaused) {
    ShortToneSource source(4410);
    AudioSound stream;
    ASSERT_EQ(m_kSystem.CreateStream(source, Software, stream), AudioResult::Ok);
    const AudioChannel channel = Play(stream);
    Render(8820);  // played out: nothing more is ready
    EXPECT_TRUE(IsPlaying(channel));  // the source has not finished: more may come
    m_kSystem.Update();
    EXPECT_TRUE(IsPlaying(channel));
    ASSERT_EQ(m_kSystem.SetPaused(channel, true), AudioResult::Ok);
    // New frames arrive while the channel is paused. The updates in the loop may fetch them, but
    // they must neither be lost nor leave the channel freed.
    source.More();
    for (int update = 0; update < 3; ++update) {
        Render(441);
        m_kSystem.Update();
    }
    ASSERT_EQ(m_kSystem.SetPaused(channel, false), AudioResult::Ok);
    // Gives the system one more chance to fetch and start the new frames after resuming. Of the
    // 4410 that arrived, the next render needs 2205.
    m_kSystem.Update();
    EXPECT_GT(Render(2205).Total(), 0.05);
}

TEST_F(MemoryOutputTest, PlayingAStreamAgainTakesItsChannelOver) {
    const AudioSound sound = Create(WriteTone("music.wav", 2.0), Software | CreateStream);
    const AudioChannel first = Play(sound);
    // Playing a stream that is already playing invalidates the first handle. A sound loaded whole
    // behaves differently: PlayWithEveryChannelBusyTakesTheLongestPlaying has one on three
    // channels at once.
    const AudioChannel second = Play(sound);
    bool playing = true;
    EXPECT_EQ(m_kSystem.IsPlaying(first, playing), AudioResult::InvalidHandle);
    EXPECT_TRUE(IsPlaying(second));
    Render(1024);
    EXPECT_GT(Render(4410).Total(), 0.05);
}

TEST_F(MemoryOutputTest, StaleChannelAndSoundHandlesAreRefused) {
    const AudioSound first = Create(WriteTone("a.wav", 1.0), Software);
    const AudioChannel stopped = Play(first);
    ASSERT_EQ(m_kSystem.Stop(stopped), AudioResult::Ok);

    // The stopped channel's slot is reused at once; the old handle must not reach it.
    const AudioChannel reused = Play(first);
    // Both handles hold the same index, yet just one is accepted below, so a handle has to carry
    // more than its slot number for the system to tell them apart.
    EXPECT_EQ(reused.m_uiIndex, stopped.m_uiIndex);
    EXPECT_EQ(m_kSystem.Stop(stopped), AudioResult::InvalidHandle);
    EXPECT_EQ(m_kSystem.SetPaused(stopped, true), AudioResult::InvalidHandle);
    EXPECT_EQ(m_kSystem.Set3DMinMaxDistance(stopped, 1.0f, 2.0f), AudioResult::InvalidHandle);
    EXPECT_TRUE(IsPlaying(reused));

    // Releasing a sound stops its channels; a new sound in its slot is not the old one.
    ASSERT_EQ(m_kSystem.ReleaseSound(first), AudioResult::Ok);
    bool playing = true;
    EXPECT_EQ(m_kSystem.IsPlaying(reused, playing), AudioResult::InvalidHandle);
    // The file is still in the folder, so the same tone can be loaded into the freed slot. The old
    // handle now points at an occupied slot and must still be refused by each call that takes a
    // sound.
    const AudioSound second = Create(m_kTemp / "a.wav", Software);
    EXPECT_EQ(second.m_uiIndex, first.m_uiIndex);
    AudioChannel channel;
    EXPECT_EQ(m_kSystem.PlaySound(first, false, channel), AudioResult::InvalidHandle);
    EXPECT_TRUE(channel.IsNone());
    std::uint32_t milliseconds = 0;
    EXPECT_EQ(m_kSystem.GetSoundLength(first, milliseconds), AudioResult::InvalidHandle);
    EXPECT_EQ(m_kSystem.ReleaseSound(first), AudioResult::InvalidHandle);
    // An empty handle and an index far beyond the sounds created here must both be refused rather
    // than looked up.
    EXPECT_EQ(m_kSystem.PlaySound(AudioSound{}, false, channel), AudioResult::InvalidHandle);
    EXPECT_EQ(m_kSystem.PlaySound(AudioSound{9999, 1}, false, channel), AudioResult::InvalidHandle);

    AudioChannelGroup group;
    m_kSystem.CreateChannelGroup("gone", group);
    m_kSystem.ReleaseChannelGroup(group);
    EXPECT_EQ(m_kSystem.SetGroupVolume(group, 1.0f), AudioResult::InvalidHandle);
    // The channel is newly played and valid, so the refusal can only come from the released group.
    EXPECT_EQ(m_kSystem.SetChannelGroup(Play(second), group), AudioResult::InvalidHandle);
}

TEST_F(MemoryOutputTest, UnpausingAChannelThatPlaysLeavesItWhereItIs) {
    // A tenth of a second of tone, then silence.
    std::vector<std::int16_t> samples = test_support::MakeTone(kRate, 1, kRate / 10, 440.0f);
    // Pads the 4410 frames of tone with 39690 zero samples to make one second.
    samples.resize(kRate, 0);
    const std::string path = m_kTemp / "blip.wav";
    ASSERT_TRUE(test_support::WriteWav(path, kRate, 1, samples));
    const AudioChannel channel = Play(Create(path, Software));
    EXPECT_GT(Render(2205).Total(), 0.05);
    Render(8820);  // into the silence
    // The channel is 11025 frames in and was never paused. Playing an OpenAL source that is
    // already playing restarts it, so a call passed straight through would bring the tone back,
    // and the next render would not be silent.
    ASSERT_EQ(m_kSystem.SetPaused(channel, false), AudioResult::Ok);
    EXPECT_EQ(Render(4410).Total(), 0.0);
    EXPECT_TRUE(IsPlaying(channel));
}

TEST_F(MemoryOutputTest, AFileOfMoreThanTwoChannelsPlaysAsTheAverageOfThem) {
    double levels[2] = {};
    for (std::uint32_t channels : {1u, 4u}) {
        const AudioChannel channel =
            Play(Create(WriteTone("tone" + std::to_string(channels) + ".wav", 1.0, channels), Software | LoopNormal));
        Render(1024);
        // Index 0 holds the one-channel level and index 1 the four-channel level. Averaging keeps
        // the two equal, whereas adding four equal channels would be four times as loud.
        levels[channels == 1 ? 0 : 1] = Render(4410).Total();
        m_kSystem.Stop(channel);
    }
    EXPECT_GT(levels[0], 0.05);
    EXPECT_NEAR(levels[1], levels[0], 0.01 * levels[0]);
}

TEST_F(MemoryOutputTest, ALoopingStreamPlaysItsWholeFileBeforeStartingAgain) {
    // A second of tone, then a second of silence: longer than the stream keeps queued.
    std::vector<std::int16_t> samples = test_support::MakeTone(kRate, 1, kRate, 440.0f);
    samples.resize(2 * kRate, 0);
    const std::string path = m_kTemp / "half_silent.wav";
    ASSERT_TRUE(test_support::WriteWav(path, kRate, 1, samples));
    const AudioChannel channel = Play(Create(path, Software | CreateStream | LoopNormal));
    // Renders one second in ten steps of 4410 frames, with an Update after each. The first and
    // last steps are rendered but not judged, since the change between tone and silence may spill
    // slightly over the boundary. Silence in the middle must be exactly zero.
    auto secondOf = [&](bool heard) {
        for (int tenth = 0; tenth < 10; ++tenth) {
            const double level = Render(kRate / 10).Total();
            m_kSystem.Update();
            if (tenth == 0 || tenth == 9) continue;  // the edges of the tone
            if (heard) EXPECT_GT(level, 0.05) << tenth;
            else EXPECT_EQ(level, 0.0) << tenth;
        }
    };
    // Two rounds are four seconds, or two passes through the two-second file. The first round
    // shows that the silent half is not skipped, the second that the stream starts again from the
    // tone.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        secondOf(true);
        secondOf(false);
    }
    EXPECT_TRUE(IsPlaying(channel));
}

// OpenAL positions mono buffers and plays stereo ones unplaced, so a stereo stream has to be mixed
// to one channel before its position can matter. Here that is checked for a caller's own source
// instead of a file.
TEST_F(MemoryOutputTest, AStereoStreamPlayedIn3DIsPlacedLikeAnyOther) {
    class StereoTone final : public platform::AudioStreamSource {
    public:
        std::uint32_t SampleRate() const override { return kRate; }
        std::uint32_t ChannelCount() const override { return 2; }
        std::uint32_t Read(std::int16_t* samples, std::uint32_t frames) override {
            // Builds the tone from frame 0 up to the end of this request and copies just the last
            // part, so the wave continues smoothly between reads. With 1000 frames done and 500
            // asked for, it makes 3000 samples and copies from sample 2000, which is 500 stereo
            // frames.
            const std::vector<std::int16_t> tone = test_support::MakeTone(kRate, 2, m_uiDone + frames, 440.0f);
            std::copy(tone.begin() + 2 * std::ptrdiff_t{m_uiDone}, tone.end(), samples);
            m_uiDone += frames;
            return frames;
        }
        bool IsFinished() const override { return false; }
        bool Rewind() override {
            m_uiDone = 0;
            return true;
        }

    private:
        std::uint32_t m_uiDone = 0;
    } source;
    AudioSound stream;
    ASSERT_EQ(m_kSystem.CreateStream(source, Software | Sound3D, stream), AudioResult::Ok);
    const AudioChannel channel = Play(stream, true);
    const AudioVector right{4.0f, 0.0f, 0.0f};
    ASSERT_EQ(m_kSystem.Set3DAttributes(channel, &right, nullptr), AudioResult::Ok);
    m_kSystem.SetPaused(channel, false);
    Render(1024);
    const Levels levels = Render(4410);
    EXPECT_GT(levels.right, 2.0 * levels.left);
    EXPECT_GT(levels.right, 0.01);
}

TEST_F(MemoryOutputTest, RefusesArgumentsOutsideTheirRange) {
    const AudioChannel channel = Play(Create(WriteTone("tone.wav", 1.0), Software | Sound3D | LoopNormal));
    struct Distances {
        float nearDistance;
        float farDistance;
        AudioResult result;
    };
    const float infinity = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The near distance must be above zero, the far distance finite and not below the near one;
    // equal distances are accepted. NaN has its own cases because each ordered comparison with it
    // is false, so a test such as near <= 0 would let it through.
    for (const Distances& d : {Distances{0.0f, 10.0f, AudioResult::InvalidParameter},
                               Distances{-1.0f, 10.0f, AudioResult::InvalidParameter},
                               Distances{nan, 10.0f, AudioResult::InvalidParameter},
                               Distances{5.0f, 4.0f, AudioResult::InvalidParameter},
                               Distances{1.0f, infinity, AudioResult::InvalidParameter},
                               Distances{1.0f, nan, AudioResult::InvalidParameter},
                               Distances{2.0f, 2.0f, AudioResult::Ok}}) {
        EXPECT_EQ(m_kSystem.Set3DMinMaxDistance(channel, d.nearDistance, d.farDistance), d.result)
            << d.nearDistance << " to " << d.farDistance;
    }

    const AudioVector origin{};
    // There is one listener, number 0; indices on both sides of it are refused.
    EXPECT_EQ(m_kSystem.Set3DListenerAttributes(1, &origin, nullptr, nullptr, nullptr), AudioResult::InvalidParameter);
    EXPECT_EQ(m_kSystem.Set3DListenerAttributes(-1, &origin, nullptr, nullptr, nullptr), AudioResult::InvalidParameter);

    AudioChannelGroup master;
    ASSERT_EQ(m_kSystem.GetMasterChannelGroup(master), AudioResult::Ok);
    // The master group cannot be released, yet its volume can be set like that of another group.
    EXPECT_EQ(m_kSystem.ReleaseChannelGroup(master), AudioResult::InvalidParameter);
    EXPECT_EQ(m_kSystem.SetGroupVolume(master, 0.5f), AudioResult::Ok);

    struct Source {
        std::uint32_t rate;
        std::uint32_t channels;
        AudioResult result;
    };
    // Tests both sides of each limit: rates from 1000 to 384000 inclusive and one or two channels
    // are accepted, while 999, 384001, 0 and 3 are refused. Files are treated more widely, as a
    // four-channel one loads and is averaged.
    for (const Source& c : {Source{999, 1, AudioResult::InvalidParameter}, Source{384001, 1, AudioResult::InvalidParameter},
                            Source{kRate, 0, AudioResult::InvalidParameter}, Source{kRate, 3, AudioResult::InvalidParameter},
                            Source{1000, 2, AudioResult::Ok}, Source{384000, 1, AudioResult::Ok}}) {
        // Reports whatever format the case asks for and holds no frames, so the outcome depends on
        // rate and channel count alone.
        struct Silence final : platform::AudioStreamSource {
            std::uint32_t m_uiRate = 0;
            std::uint32_t m_uiChannels = 0;
            std::uint32_t SampleRate() const override { return m_uiRate; }
            std::uint32_t ChannelCount() const override { return m_uiChannels; }
            std::uint32_t Read(std::int16_t*, std::uint32_t) override { return 0; }
            bool IsFinished() const override { return true; }
            bool Rewind() override { return true; }
        } source;
        source.m_uiRate = c.rate;
        source.m_uiChannels = c.channels;
        AudioSound sound;
        EXPECT_EQ(m_kSystem.CreateStream(source, Software, sound), c.result) << c.rate << " Hz, " << c.channels;
        EXPECT_EQ(sound.IsNone(), c.result != AudioResult::Ok);
        // Released inside the pass because source is destroyed at the end of it, while the system
        // lives on.
        if (!sound.IsNone()) m_kSystem.ReleaseSound(sound);
    }
}

TEST(OpenAlAudioSystem, InitRefusesNoChannelsOrMoreThanItCanMake) {
    ASSERT_TRUE(kNullDriver);
    platform::OpenAlAudioSystem system;
    system.SetOutput(platform::AudioOutput::Memory);
    // Both refusals must leave the system uninitialised, with a channel count of 0, and still able
    // to accept a valid Init afterwards.
    EXPECT_EQ(system.Init(0, 0), AudioResult::InvalidParameter);
    EXPECT_EQ(system.Init(4094, 0), AudioResult::InvalidParameter);
    EXPECT_EQ(system.ChannelCount(), 0u);
    EXPECT_EQ(system.Init(4, 0), AudioResult::Ok);
    EXPECT_EQ(system.ChannelCount(), 4u);
}

TEST(OpenAlAudioSystem, PositionsFollowTheHandednessInitWasGiven) {
    ASSERT_TRUE(kNullDriver);
    TempDirectory temp;
    const std::string path = temp / "tone.wav";
    ASSERT_TRUE(test_support::WriteWav(path, kRate, 1, test_support::MakeTone(kRate, 1, kRate, 440.0f)));
    struct Case {
        const char* name;
        std::uint32_t flags;
        bool left;  // which ear hears a sound at z = -4 when the listener looks along +x
    };
    // Looking along +x with +y up, right-handed coordinates put the right side at (1, 0, 0) x (0,
    // 1, 0) = (0, 0, 1). A sound at z = -4 is then on the left; left-handed coordinates mirror
    // this and put it on the right.
    for (const Case& c : {Case{"right-handed", platform::AudioInitFlags::RightHanded3D, true},
                          Case{"left-handed", platform::AudioInitFlags::Normal, false}}) {
        // A new system for each case, since the handedness is an argument of Init.
        platform::OpenAlAudioSystem system;
        system.SetOutput(platform::AudioOutput::Memory);
        system.SetMemoryOutputRate(kRate);
        ASSERT_EQ(system.Init(8, c.flags), AudioResult::Ok) << c.name;
        const AudioVector origin{};
        const AudioVector forward{1.0f, 0.0f, 0.0f};
        const AudioVector up{0.0f, 1.0f, 0.0f};
        ASSERT_EQ(system.Set3DListenerAttributes(0, &origin, nullptr, &forward, &up), AudioResult::Ok);
        AudioSound sound;
        ASSERT_EQ(system.CreateSound(path, Software | Sound3D | LoopNormal, sound), AudioResult::Ok);
        AudioChannel channel;
        ASSERT_EQ(system.PlaySound(sound, true, channel), AudioResult::Ok);
        const AudioVector beside{0.0f, 0.0f, -4.0f};
        ASSERT_EQ(system.Set3DAttributes(channel, &beside, nullptr), AudioResult::Ok);
        system.SetPaused(channel, false);
        test_support::RenderMixLevels(system, 1024);
        const Levels levels = test_support::RenderMixLevels(system, 4410);
        // Picks the ear that should be louder, so the same two checks serve both cases.
        const double near = c.left ? levels.left : levels.right;
        const double far = c.left ? levels.right : levels.left;
        EXPECT_GT(near, 2.0 * far) << c.name;
        EXPECT_GT(near, 0.01) << c.name;
    }
}

TEST(OpenAlAudioSystem, ChannelHandlesFromBeforeACloseAreRefusedAfterTheNextInit) {
    ASSERT_TRUE(kNullDriver);
    TempDirectory temp;
    const std::string path = temp / "tone.wav";
    ASSERT_TRUE(test_support::WriteWav(path, kRate, 1, test_support::MakeTone(kRate, 1, kRate, 440.0f)));
    struct Case {
        const char* name;
        bool throughNoSound;  // closed by SetOutput(NoSound) rather than Close
    };
    for (const Case c : {Case{"close", false}, Case{"no sound", true}}) {
        platform::OpenAlAudioSystem system;
        system.SetOutput(platform::AudioOutput::Memory);
        ASSERT_EQ(system.Init(2, 0), AudioResult::Ok) << c.name;
        AudioSound sound;
        ASSERT_EQ(system.CreateSound(path, Software, sound), AudioResult::Ok) << c.name;
        AudioChannel before;
        ASSERT_EQ(system.PlaySound(sound, false, before), AudioResult::Ok) << c.name;

        if (c.throughNoSound) {
            // Switching to no sound also closes the system, so going back to the memory output
            // still needs another Init before sounds can be created.
            ASSERT_EQ(system.SetOutput(platform::AudioOutput::NoSound), AudioResult::Ok) << c.name;
            ASSERT_EQ(system.SetOutput(platform::AudioOutput::Memory), AudioResult::Ok) << c.name;
        } else {
            ASSERT_EQ(system.Close(), AudioResult::Ok) << c.name;
        }
        ASSERT_EQ(system.Init(2, 0), AudioResult::Ok) << c.name;
        ASSERT_EQ(system.CreateSound(path, Software, sound), AudioResult::Ok) << c.name;
        AudioChannel after;
        ASSERT_EQ(system.PlaySound(sound, false, after), AudioResult::Ok) << c.name;

        // The system has just two channels and this is the first play after Init, so a handle made
        // from the slot number alone could equal the old one. Were they equal, Stop(before) would
        // end the new sound.
        EXPECT_NE(after, before) << c.name;
        EXPECT_EQ(system.Stop(before), AudioResult::InvalidHandle) << c.name;
        bool playing = false;
        EXPECT_EQ(system.IsPlaying(after, playing), AudioResult::Ok) << c.name;
        EXPECT_TRUE(playing) << c.name;
    }
}

TEST(OpenAlAudioSystem, PlayWithEveryChannelBusyTakesTheLongestPlaying) {
    TempDirectory temp;
    platform::OpenAlAudioSystem system;
    system.SetOutput(platform::AudioOutput::Memory);
    ASSERT_EQ(system.Init(3, 0), AudioResult::Ok);
    const std::string path = temp / "tone.wav";
    ASSERT_TRUE(test_support::WriteWav(path, kRate, 1, test_support::MakeTone(kRate, 1, kRate, 440.0f)));
    AudioSound sound;
    ASSERT_EQ(system.CreateSound(path, Software, sound), AudioResult::Ok);

    AudioChannel channels[5];
    // With three channels, plays 0 to 2 fill the system, play 3 takes the channel of play 0, and
    // play 4 takes that of play 1, by then the oldest. Plays 2, 3 and 4 remain. No frames are
    // rendered, so age comes from the order of the plays.
    for (AudioChannel& channel : channels) ASSERT_EQ(system.PlaySound(sound, false, channel), AudioResult::Ok);
    bool playing = false;
    EXPECT_EQ(system.IsPlaying(channels[0], playing), AudioResult::InvalidHandle);
    EXPECT_EQ(system.IsPlaying(channels[1], playing), AudioResult::InvalidHandle);
    for (int i = 2; i < 5; ++i) {
        EXPECT_EQ(system.IsPlaying(channels[i], playing), AudioResult::Ok);
        EXPECT_TRUE(playing);
    }
    EXPECT_EQ(channels[3].m_uiIndex, channels[0].m_uiIndex);
    EXPECT_EQ(channels[4].m_uiIndex, channels[1].m_uiIndex);
}

TEST(OpenAlAudioSystem, WithoutAnOutputCreateAndPlayFailAndNothingCrashes) {
    ASSERT_TRUE(kNullDriver);
    TempDirectory temp;
    const std::string path = temp / "tone.wav";
    ASSERT_TRUE(test_support::WriteWav(path, kRate, 1, test_support::MakeTone(kRate, 1, 4410, 440.0f)));

    platform::OpenAlAudioSystem system;
    AudioSound sound;
    EXPECT_EQ(system.CreateSound(path, Software, sound), AudioResult::NotInitialised);

    system.SetDeviceName("No Such Audio Device");
    // A device that cannot be opened makes Init fail, and CreateSound afterwards answers as if
    // Init had not been called.
    ASSERT_EQ(system.Init(200, platform::AudioInitFlags::RightHanded3D), AudioResult::OutputUnavailable);
    EXPECT_EQ(system.CreateSound(path, Software, sound), AudioResult::NotInitialised);

    // Chosen explicitly, no sound is a state of its own: loading and playing report OutputDisabled
    // instead of NotInitialised.
    ASSERT_EQ(system.SetOutput(platform::AudioOutput::NoSound), AudioResult::Ok);
    EXPECT_EQ(system.CreateSound(path, Software, sound), AudioResult::OutputDisabled);
    EXPECT_EQ(system.CreateSound(path, Software | CreateStream, sound), AudioResult::OutputDisabled);
    EXPECT_TRUE(sound.IsNone());
    AudioChannel channel;
    // The handle is empty here and made up on the next line, yet both give OutputDisabled, so the
    // output is considered before the handle.
    EXPECT_EQ(system.PlaySound(sound, false, channel), AudioResult::OutputDisabled);
    EXPECT_EQ(system.PlaySound(AudioSound{0, 1}, true, channel), AudioResult::OutputDisabled);
    EXPECT_TRUE(channel.IsNone());
    bool playing = true;
    EXPECT_EQ(system.IsPlaying(channel, playing), AudioResult::InvalidHandle);
    EXPECT_FALSE(playing);
    const AudioVector origin{};
    // Forward and up are zero vectors, which describe no direction. The result is not checked; the
    // call just has to return.
    system.Set3DListenerAttributes(0, &origin, nullptr, &origin, &origin);
    // Succeeds without an output, so a caller may go on calling Update in its loop when sound is
    // disabled.
    EXPECT_EQ(system.Update(), AudioResult::Ok);
    EXPECT_EQ(system.GetOutputHandle(), &system);
    EXPECT_EQ(system.Close(), AudioResult::Ok);
}

TEST(OpenAlAudioSystem, OpensTheDefaultDeviceWithoutSoundHardware) {
    ASSERT_TRUE(kNullDriver);
    // No output is selected, so Init opens the default one, which the null driver provides on a
    // machine without a sound card.
    platform::OpenAlAudioSystem system;
    EXPECT_EQ(system.Init(200, platform::AudioInitFlags::RightHanded3D), AudioResult::Ok);
    EXPECT_EQ(system.Update(), AudioResult::Ok);
    EXPECT_EQ(system.Close(), AudioResult::Ok);
}

}  // namespace
