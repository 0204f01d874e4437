// The sound manager over the real OpenAL system, mixed into memory: what the layer sets up
// is heard (or not) in the rendered samples.

#include "shell/sound/BrSoundManager.h"

#include "engine/core/camera/NiCamera.h"
#include "engine/core/library/NiStaticData.h"
#include "platform/audio/al/OpenAlAudioSystem.h"
#include "shell/sound/BrSoundDefinition.h"
#include "tests/shell/sound/SoundLayerFixture.h"
#include "tests/support/SoundFileWriter.h"
#include "tests/support/audio/MemoryMix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using platform::AudioChannel;
using platform::AudioResult;
using platform::AudioVector;
using test_support::SoundEntry;

// Frames per second of both the written tones and the rendered mix, so the 4410 frames measured
// below are a tenth of a second.
constexpr std::uint32_t kRate = 44100;

// Set at namespace scope, so the call is made before a fixture here creates an audio system; SetUp
// goes no further if it returned false.
const bool kNullDriver = test_support::UseNullAudioDevice();

using Levels = test_support::MixLevels;

class CameraHost final : public BrSoundHost {
public:
    NiCamera* GetMainCamera() override { return m_spCamera; }
    NiPointer<NiCamera> m_spCamera;
};

class BrSoundManagerPlaybackTest : public sound_test::SoundLayerFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(kNullDriver);
        NiStaticData::Startup();
        SoundLayerFixture::SetUp();
        // Replaces the recording factory that the base SetUp has just installed, so it has to
        // follow that call. Whoever calls the factory owns the system; m_pkSystem only observes it
        // and is good while the manager lives.
        platform::SetAudioSystemFactory([this] {
            auto pkSystem = std::make_unique<platform::OpenAlAudioSystem>();
            pkSystem->SetOutput(platform::AudioOutput::Memory);
            pkSystem->SetMemoryOutputRate(kRate);
            m_pkSystem = pkSystem.get();
            return pkSystem;
        });
        m_kHost.m_spCamera = new NiCamera;
        BrSoundHost::Register(&m_kHost);
    }
    // The base goes first: it destroys the manager and unregisters the host while the camera still
    // exists. The camera is then let go before the static data shuts down.
    void TearDown() override {
        SoundLayerFixture::TearDown();
        m_kHost.m_spCamera = nullptr;
        NiStaticData::Shutdown();
    }

    void WriteTone(const std::string& kFile, double dSeconds) {
        // 1.5 seconds gives 66150 mono frames; rounding keeps a product that falls just short of a
        // whole number from losing a frame.
        const auto uiFrames = static_cast<std::uint32_t>(std::lround(dSeconds * kRate));
        ASSERT_TRUE(test_support::WriteWav(m_kDir / ("GameData/Sounds/" + kFile), kRate, 1,
                                           test_support::MakeTone(kRate, 1, uiFrames, 440.0f)));
    }

    Levels Render(std::uint32_t uiFrames) { return test_support::RenderMixLevels(*m_pkSystem, uiFrames); }

    // The sound started on the group of its type, as the emitters do.
    AudioChannel PlayOnGroup(platform::AudioSound kSound, std::uint32_t uiType) {
        AudioChannel kChannel;
        EXPECT_EQ(m_pkSystem->PlaySound(kSound, true, kChannel), AudioResult::Ok);
        m_pkSystem->SetPaused(kChannel, false);
        m_pkSystem->SetChannelGroup(kChannel, g_pkSoundManager->GetChannelGroup(uiType));
        return kChannel;
    }

    // Needs a started manager, because the listener is not touched directly: RefreshWorld brings
    // the new rotation into the camera's world transform, and the clock tick then makes the
    // manager pass it to the listener.
    void TurnCamera(float fYaw) {
        NiMat33 kRotation;
        kRotation.MakeYRotation(fYaw);
        m_kHost.m_spCamera->SetRotate(kRotation);
        m_kHost.m_spCamera->RefreshWorld(0.0f, false);
        g_pkClock->Advance(0.02f);
    }

    platform::OpenAlAudioSystem* m_pkSystem = nullptr;
    CameraHost m_kHost;
};

TEST_F(BrSoundManagerPlaybackTest, MusicStreamLastsItsFileAndIsHeardUntilItsGroupIsMuted) {
    WriteTone("theme.wav", 1.5);
    WriteOneStateSet("Music", {{"Persistent", {{"Type", "Music"}, {"File", "theme.wav"}, {"Loop", "true"}}}});
    BrSoundManager* pkManager = Start();
    ASSERT_FALSE(pkManager->IsSoundDisabled());
    BrSoundState* pkDefault = DefaultState("Music");
    ASSERT_NE(pkDefault, nullptr);
    const BrSoundDefinition* pkTheme = pkDefault->GetPersistent().GetFirst()->m_pkValue;
    ASSERT_FALSE(pkTheme->GetSound().IsNone());
    EXPECT_FLOAT_EQ(pkTheme->GetLength(), 1.5f);

    const AudioChannel kChannel = PlayOnGroup(pkTheme->GetSound(), BrSoundManager::SOUND_MUSIC);
    // Rendered and thrown away, so the tenth of a second measured next begins after the sound has
    // set in.
    Render(1024);
    EXPECT_GT(Render(4410).Total(), 0.05);

    // What the game does while its window is inactive.
    m_pkSystem->SetGroupVolume(pkManager->GetChannelGroup(BrSoundManager::SOUND_MUSIC), 0.0f);
    Render(1024);
    // Exactly zero, not merely quiet. The channel still counts as playing afterwards, so the
    // silence comes from the group's volume and not from a stopped stream.
    EXPECT_EQ(Render(4410).Total(), 0.0);
    bool bPlaying = false;
    m_pkSystem->IsPlaying(kChannel, bPlaying);
    EXPECT_TRUE(bPlaying);
}

TEST_F(BrSoundManagerPlaybackTest, TurningTheCameraMovesA3DSoundFromOneEarToTheOther) {
    WriteTone("hum.wav", 1.0);
    WriteOneStateSet("Ward", {{"Event", {{"Name", "Hum"}, {"Type", "3D"}, {"File", "hum.wav"}, {"Loop", "true"}}}});
    Start();
    BrSoundState* pkDefault = DefaultState("Ward");
    ASSERT_NE(pkDefault, nullptr);
    const platform::AudioSound kHum = pkDefault->FindEvent("Hum")->CreateSound();
    ASSERT_FALSE(kHum.IsNone());

    // The camera looks along +x with +y up, so +z lies to its right.
    TurnCamera(0.0f);
    const AudioChannel kChannel = PlayOnGroup(kHum, BrSoundManager::SOUND_3D);
    const AudioVector kPosition{0.0f, 0.0f, 4.0f};
    m_pkSystem->Set3DAttributes(kChannel, &kPosition, nullptr);
    Render(1024);
    const Levels kFacing = Render(4410);
    EXPECT_GT(kFacing.right, 2.0 * kFacing.left);

    // Half a turn points the camera along -x with +y still up, which puts the unmoved source on
    // its left. Only the listener changes between the two measurements, so the louder ear must
    // swap, again by more than a factor of two.
    TurnCamera(std::numbers::pi_v<float>);
    Render(1024);
    const Levels kTurned = Render(4410);
    EXPECT_GT(kTurned.left, 2.0 * kTurned.right);
    // CreateSound gave this sound to the test, so the test releases it, while the manager's system
    // is still open.
    m_pkSystem->ReleaseSound(kHum);
}

}  // namespace
