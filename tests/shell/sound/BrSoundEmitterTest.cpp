/*
 * Plays sounds through emitters on a scriptable audio library and checks the result twice: in the
 * library's call log and in the state of its channels. A test writes definitions, starts the
 * manager, gives an emitter a sound set and then a state, and plays one-shots by name. Advancing
 * the global clock then ends timed one-shots, moves 3D channels and drops records whose channels
 * have ended. Finished records reach listeners through a global broadcaster. Manager, timers,
 * moving source and broadcaster are shared globals, so local listeners have to be taken out before
 * they go out of scope. The last tests run the timer arithmetic and a broadcaster on their own,
 * without the fixture.
 */
#include "shell/sound/BrSoundEmitter.h"

#include "engine/core/math/NiVec3.h"
#include "shell/sound/BrMovingEmitterSource.h"
#include "shell/sound/BrSoundChannel.h"
#include "shell/sound/BrSoundDefinition.h"
#include "shell/sound/BrSoundFinishedBroadcaster.h"
#include "shell/sound/BrSoundTimers.h"
#include "tests/shell/sound/SoundLayerFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using platform::AudioResult;
using test_support::SoundEntry;

// The place and speed are plain fields, so a test can change them between two frames. All six
// components differ, so a swapped axis or argument shows up in the log, which should read "(1, 2,
// 3), (4, 5, 6)".
class TestEmitter final : public BrSoundEmitter {
public:
    bool IsStationary() const override { return m_bStationary; }
    void GetVelocity(NiVec3& kVelocity) const override { kVelocity = m_kVelocity; }
    void GetPosition(NiVec3& kPosition) const override { kPosition = m_kPosition; }

    // Has to be set before SetState when the state has a 3D persistent sound, because entering
    // such a state already makes a non-stationary emitter a moving one.
    bool m_bStationary = false;
    NiVec3 m_kPosition{1.0f, 2.0f, 3.0f};
    NiVec3 m_kVelocity{4.0f, 5.0f, 6.0f};
};

// Remembers, while it is told, what the finished record still carried.
class FinishedLog final : public BrListener {
public:
    // The cast holds because the log is registered with the finished broadcaster alone. The name
    // is copied into a string, so it can still be read after the frame has dropped the record.
    void OnEvent(BrEventSource* pkSource) override {
        BrSoundChannel* pkRecord = static_cast<BrSoundFinishedBroadcaster*>(pkSource)->GetFinishedRecord();
        m_kNames.emplace_back(pkRecord->GetDefinition()->GetName());
    }
    std::vector<std::string> m_kNames;
};

// Near is the same for each entry, and its 2.5 is the minimum distance the placement test expects
// on the channel. Loop decides whether a one-shot gets a timer.
SoundEntry Entry(const char* pcTag, const char* pcName, const char* pcType, const char* pcFile, bool bLoop) {
    return SoundEntry{pcTag,
                      {{"Name", pcName}, {"Type", pcType}, {"File", pcFile}, {"Near", "2.5"}, {"Loop", bLoop ? "true" : "false"}}};
}

class BrSoundEmitterTest : public sound_test::SoundLayerFixture {
protected:
    // "Ward": "Default" hums in 3D and has four events; "Quiet" has only a 2D hiss.
    void StartWard(bool bHum3D = true) {
        // The definitions must be on disk before Start loads them. With bHum3D false the state
        // holds no 3D persistent sound, so only a 3D one-shot can make the emitter move.
        WriteDefinitions({{"Ward", WriteSet("Ward.xml", {{"Default",
                                                           {Entry("Persistent", "Hum", bHum3D ? "3D" : "2D", "hum.wav", true),
                                                            Entry("Event", "Bleep", "2D", "bleep.wav", false),
                                                            Entry("Event", "Siren", "3D", "siren.wav", false),
                                                            Entry("Event", "Alarm", "3D", "alarm.wav", true)}},
                                                          {"Quiet", {Entry("Persistent", "Hiss", "2D", "hiss.wav", true)}}})}});
        Start();
        // An ASSERT in a helper returns from the helper only; the calling test still runs on after
        // a failure here.
        ASSERT_NE(g_pkSoundManager->FindDefinitionSet("Ward"), nullptr);
        // Lengths are in milliseconds, so the bleep ends after 0.5 s and the siren after 1.25 s of
        // clock time. The key is the full path the sound is created with, not the bare file name
        // of the entry. Hum and alarm loop and need no length.
        m_pkAudio->SetSoundLength("GameData\\Sounds\\bleep.wav", 500);
        m_pkAudio->SetSoundLength("GameData\\Sounds\\siren.wav", 1250);
    }

    // Timers, the moving source and the cleanup all run inside Advance, so their effects can be
    // checked as soon as this returns.
    void Frame(float fSeconds) { g_pkClock->Advance(fSeconds); }

    // Names come in list order and duplicates are kept, so a comparison with a vector checks the
    // order and number of the records too.
    static std::vector<std::string> Names(const BrList<BrSoundChannel>& kRecords) {
        std::vector<std::string> kNames;
        for (auto* pkNode = kRecords.GetFirst(); pkNode != nullptr; pkNode = pkNode->m_pkNext) {
            kNames.emplace_back(pkNode->m_pkValue->GetDefinition()->GetName());
        }
        return kNames;
    }

    // The calls made on the record's channel, from the library's log.
    std::vector<std::string> CallsOn(const BrSoundChannel* pkRecord) const {
        // The record must still be alive, since its handle is read from it. Index 3 with
        // generation 2 gives "(c3.2"; the opening parenthesis limits the match to calls that take
        // the channel as their first argument, which leaves out the PlaySound that created it.
        const platform::AudioChannel kChannel = pkRecord->GetChannel();
        const std::string kHandle =
            "c" + std::to_string(kChannel.m_uiIndex) + "." + std::to_string(kChannel.m_uiGeneration);
        std::vector<std::string> kLines;
        for (const std::string& kLine : m_kCalls) {
            if (kLine.find("(" + kHandle) != std::string::npos) kLines.push_back(kLine);
        }
        return kLines;
    }

    // The tests use type 0 for 2D, 1 for 3D and 2 for Music.
    static std::string GroupOf(std::uint32_t uiType) {
        const platform::AudioChannelGroup kGroup = g_pkSoundManager->GetChannelGroup(uiType);
        return "g" + std::to_string(kGroup.m_uiIndex) + "." + std::to_string(kGroup.m_uiGeneration);
    }
};

// The order of the calls is the point. A sound started unpaused could be heard for a moment before
// it has a position and distances, so the pause is lifted only after both are set.
TEST_F(BrSoundEmitterTest, PlayStartsPausedPlacesTheSoundThenUnpausesAndSetsTheGroup) {
    StartWard();
    struct Case {
        bool m_bStationary;
        const char* pcVelocity;
    };
    // A moving emitter passes its velocity and joins the moving source; a stationary one passes
    // null instead of a velocity and stays out of it.
    for (const Case& kCase : {Case{false, "(4, 5, 6)"}, Case{true, "null"}}) {
        TestEmitter kEmitter;
        kEmitter.m_bStationary = kCase.m_bStationary;
        kEmitter.SetSoundSet("Ward");
        kEmitter.SetState("Default");
        // Entering the state has already logged the hum's calls. Clearing here makes entries 0 to
        // 5 belong to the alarm alone, which the fixed indices below rely on.
        m_kCalls.clear();
        BrSoundChannel* pkRecord = kEmitter.PlayOneShot("Alarm");
        ASSERT_NE(pkRecord, nullptr);
        // The first call on the new channel is Set3DAttributes. Cutting off the 16 characters of
        // "Set3DAttributes(" leaves the text starting at the handle, and the next line keeps what
        // comes before the first comma.
        const std::string kChannel = CallsOn(pkRecord).front().substr(std::string("Set3DAttributes(").size());
        const std::string c = kChannel.substr(0, kChannel.find(','));
        EXPECT_EQ(m_pkAudio->Operations(), (std::vector<std::string>{"CreateSound", "PlaySound", "Set3DAttributes",
                                                                      "Set3DMinMaxDistance", "SetPaused",
                                                                      "SetChannelGroup"}));
        EXPECT_NE(m_kCalls[1].find(", paused)"), std::string::npos) << m_kCalls[1];
        EXPECT_EQ(m_kCalls[2], "Set3DAttributes(" + c + ", (1, 2, 3), " + kCase.pcVelocity + ")");
        // The 2.5 is the Near value from Entry. The entries give no far distance, so 10000 does
        // not come from the test's data.
        EXPECT_EQ(m_kCalls[3], "Set3DMinMaxDistance(" + c + ", 2.5, 10000)");
        EXPECT_EQ(m_kCalls[4], "SetPaused(" + c + ", false)");
        EXPECT_EQ(m_kCalls[5], "SetChannelGroup(" + c + ", " + GroupOf(1) + ")");
        EXPECT_EQ(kEmitter.IsMoving(), !kCase.m_bStationary);
        EXPECT_EQ(g_pkMovingEmitterSource->HasListener(&kEmitter), !kCase.m_bStationary);
    }
    // A 2D play is not placed and never moves the emitter.
    TestEmitter kEmitter;
    kEmitter.SetSoundSet("Ward");
    // Cleared before the state this time, because the hiss starts as the state is entered and its
    // calls are the ones to check.
    m_kCalls.clear();
    kEmitter.SetState("Quiet");
    EXPECT_TRUE(m_pkAudio->CallsTo("Set3DAttributes").empty());
    EXPECT_FALSE(kEmitter.IsMoving());
    // A find result of 0 means the line begins with this text, so setting the group is the last
    // call on a 2D channel as well.
    EXPECT_EQ(CallsOn(kEmitter.GetStateChannels().GetFirst()->m_pkValue).back().find("SetChannelGroup("), 0u);
    EXPECT_NE(m_kCalls.back().find(GroupOf(0)), std::string::npos);
}

TEST_F(BrSoundEmitterTest, EnteringTheSameStateAgainRestartsItsPersistentSounds) {
    StartWard();
    TestEmitter kEmitter;
    kEmitter.SetSoundSet("Ward");
    kEmitter.SetState("Default");
    BrSoundChannel* pkBleep = kEmitter.PlayOneShot("Bleep");
    // The handle is copied out now because the next SetState frees this record. Looking up the old
    // handle afterwards tells whether the first hum was really stopped and not just dropped from
    // the list.
    const platform::AudioChannel kFirst = kEmitter.GetStateChannels().GetFirst()->m_pkValue->GetChannel();
    kEmitter.SetState("Default");
    ASSERT_EQ(Names(kEmitter.GetStateChannels()), std::vector<std::string>{"Hum"});
    EXPECT_EQ(m_pkAudio->FindChannel(kFirst), nullptr);
    EXPECT_NE(m_pkAudio->FindChannel(kEmitter.GetStateChannels().GetFirst()->m_pkValue->GetChannel()), nullptr);
    // One-shots are not touched by a state change; an unknown state plays nothing.
    EXPECT_EQ(kEmitter.GetOneShotChannels().GetFirst()->m_pkValue, pkBleep);
    kEmitter.SetState("Nowhere");
    EXPECT_EQ(kEmitter.GetState(), nullptr);
    EXPECT_TRUE(kEmitter.GetStateChannels().IsEmpty());
    // The set still defines a Bleep under Default, but a one-shot is played from the current
    // state, and there is none now.
    EXPECT_EQ(kEmitter.PlayOneShot("Bleep"), nullptr);
}

TEST_F(BrSoundEmitterTest, ANonLoopingOneShotEndsAfterTheLengthOfItsOwnSoundEvenWhilePaused) {
    StartWard();
    FinishedLog kLog;
    ASSERT_TRUE(g_pkSoundFinishedBroadcaster->AddFinishedListener(&kLog));
    // At a scale of zero, scaled time stands still, so the bleep can end only if its timer follows
    // the unscaled frame time.
    g_pkClock->SetTimeScale(0.0f);
    TestEmitter kEmitter;
    kEmitter.SetSoundSet("Ward");
    kEmitter.SetState("Default");
    BrSoundChannel* pkBleep = kEmitter.PlayOneShot("Bleep");
    ASSERT_NE(pkBleep, nullptr);
    const platform::AudioChannel kChannel = pkBleep->GetChannel();
    // Both steps are exact in binary, so the clock has moved by precisely 0.5 s, equal to the 500
    // ms length with no rounding to tip the comparison. The later 0.01 s takes it past.
    Frame(0.25f);
    Frame(0.25f);  // exactly the length: due only once the clock is past it
    EXPECT_EQ(Names(kEmitter.GetOneShotChannels()), std::vector<std::string>{"Bleep"});
    EXPECT_TRUE(kLog.m_kNames.empty());
    m_kCalls.clear();
    Frame(0.01f);
    EXPECT_TRUE(kEmitter.GetOneShotChannels().IsEmpty());
    EXPECT_EQ(kLog.m_kNames, std::vector<std::string>{"Bleep"});
    // The channel is forgotten, not stopped; its own sound goes with the record.
    EXPECT_TRUE(m_pkAudio->CallsTo("Stop").empty());
    // The single release is the bleep's; the hum is still playing and keeps its sound.
    EXPECT_EQ(m_pkAudio->CallsTo("ReleaseSound").size(), 1u);
    // The play did have a real channel, so the absence of a Stop call above is not due to there
    // being nothing to stop.
    EXPECT_FALSE(kChannel.IsNone());
    // The broadcaster was given the address of a local, so the listener has to leave before the
    // test returns.
    g_pkSoundFinishedBroadcaster->RemoveFinishedListener(&kLog);
}

// A listener runs in the middle of the emitter's own handling of a finished sound, so that
// handling must not touch the record or the emitter again without knowing that both still exist.
// Each case pulls away a different part.
TEST_F(BrSoundEmitterTest, AListenerMayRemoveTheFinishedRecordOrDestroyItsEmitterWhileItIsTold) {
    enum Action { REMOVE, REMOVE_AND_PLAY_AGAIN, DESTROY, REMOVE_THEN_DESTROY };
    struct Case {
        const char* pcName;
        Action m_eAction;
    };
    struct Listener final : BrListener {
        void OnEvent(BrEventSource* pkSource) override {
            BrSoundChannel* pkRecord = static_cast<BrSoundFinishedBroadcaster*>(pkSource)->GetFinishedRecord();
            m_kTold.emplace_back(pkRecord->GetDefinition()->GetName());
            // The steps must run in this order. The name is read before the record is removed, and
            // the emitter is deleted last because the calls before it still need it. DESTROY alone
            // leaves the record in the list for the destructor to deal with.
            if (m_eAction != DESTROY) m_pkEmitter->RemoveChannel(pkRecord);
            if (m_eAction == REMOVE_AND_PLAY_AGAIN) m_pkAgain = m_pkEmitter->PlayOneShot("Bleep");
            if (m_eAction == DESTROY || m_eAction == REMOVE_THEN_DESTROY) {
                delete m_pkEmitter;
                // Null tells the test below that the emitter is gone, and keeps it from being
                // deleted a second time.
                m_pkEmitter = nullptr;
            }
        }
        Action m_eAction = REMOVE;
        TestEmitter* m_pkEmitter = nullptr;
        BrSoundChannel* m_pkAgain = nullptr;
        std::vector<std::string> m_kTold;
    };
    for (const Case& kCase : {Case{"removes", REMOVE}, Case{"removes and plays again", REMOVE_AND_PLAY_AGAIN},
                              Case{"destroys the emitter", DESTROY},
                              Case{"removes, then destroys the emitter", REMOVE_THEN_DESTROY}}) {
        SCOPED_TRACE(kCase.pcName);
        // Each case gets a new manager, destroyed at the end of the loop body, so timers and
        // listeners of one case cannot leak into the next.
        StartWard();
        Listener kListener;
        kListener.m_eAction = kCase.m_eAction;
        kListener.m_pkEmitter = new TestEmitter;
        ASSERT_TRUE(g_pkSoundFinishedBroadcaster->AddFinishedListener(&kListener));
        kListener.m_pkEmitter->SetSoundSet("Ward");
        kListener.m_pkEmitter->SetState("Default");
        // Taken after the hum has started and before the bleep, so it counts the hum but not the
        // bleep. Hence the expected count is unchanged after a removal, one more after a second
        // bleep, and one less when the emitter took its hum along.
        const std::uint32_t uiSounds = m_pkAudio->LiveSoundCount();
        BrSoundChannel* pkBleep = kListener.m_pkEmitter->PlayOneShot("Bleep");
        ASSERT_NE(pkBleep, nullptr);
        const platform::AudioChannel kChannel = pkBleep->GetChannel();
        Frame(0.6f);
        EXPECT_EQ(kListener.m_kTold, std::vector<std::string>{"Bleep"});
        // The bleep's channel was stopped and its own sound released, once; a destroyed
        // emitter released its hum as well.
        EXPECT_EQ(m_pkAudio->FindChannel(kChannel), nullptr);
        if (TestEmitter* pkEmitter = kListener.m_pkEmitter) {
            const bool bAgain = kCase.m_eAction == REMOVE_AND_PLAY_AGAIN;
            EXPECT_EQ(m_pkAudio->LiveSoundCount(), uiSounds + (bAgain ? 1u : 0u));
            EXPECT_EQ(Names(pkEmitter->GetStateChannels()), std::vector<std::string>{"Hum"});
            EXPECT_EQ(Names(pkEmitter->GetOneShotChannels()), bAgain ? std::vector<std::string>{"Bleep"} : std::vector<std::string>{});
            // The second bleep is timed while the first one's end is still being handled. Its
            // timer must survive the cleanup of the first.
            EXPECT_EQ(g_pkSoundTimers->GetTimerCount(), bAgain ? 1u : 0u);
            if (bAgain) {
                ASSERT_NE(kListener.m_pkAgain, nullptr);
                EXPECT_NE(m_pkAudio->FindChannel(kListener.m_pkAgain->GetChannel()), nullptr);
            }
            delete pkEmitter;
        } else {
            EXPECT_EQ(m_pkAudio->LiveSoundCount(), uiSounds - 1);
            EXPECT_EQ(g_pkSoundTimers->GetTimerCount(), 0u);
            EXPECT_FALSE(g_pkMovingEmitterSource->HasListeners());
        }
        // A bleep played again at 0.6 s would be due at 1.1 s. The clock now reaches 1.6 s, so a
        // timer left behind by a deleted emitter would tell the listener a second time.
        Frame(1.0f);
        EXPECT_EQ(kListener.m_kTold.size(), 1u);
        g_pkSoundFinishedBroadcaster->RemoveFinishedListener(&kListener);
        BrDestroySoundManager();
    }
}

TEST_F(BrSoundEmitterTest, ALoopingOneShotGetsNoTimerAndStaysListed) {
    StartWard();
    TestEmitter kEmitter;
    kEmitter.SetSoundSet("Ward");
    kEmitter.SetState("Default");
    kEmitter.PlayOneShot("Alarm");
    // Neither the looping hum nor the looping alarm has an end to wait for, so neither adds a
    // timer.
    EXPECT_EQ(g_pkSoundTimers->GetTimerCount(), 0u);
    for (int i = 0; i < 100; ++i) Frame(1.0f);
    EXPECT_EQ(Names(kEmitter.GetOneShotChannels()), std::vector<std::string>{"Alarm"});
    EXPECT_TRUE(kEmitter.IsPlaying());
}

TEST_F(BrSoundEmitterTest, AMovingEmitterLeavesAfterItsLastTimedOneShotUnlessA3DPersistentSoundRemains) {
    for (const bool bHum3D : {true, false}) {
        SCOPED_TRACE(bHum3D ? "3D hum" : "2D hum");
        StartWard(bHum3D);
        {
            TestEmitter kEmitter;
            kEmitter.SetSoundSet("Ward");
            kEmitter.SetState("Default");
            kEmitter.PlayOneShot("Siren");
            // Two sirens started at the same time fall due at the same 1.25 s. The clock goes from
            // 1.0 to 1.5 s, so both end within one frame, and the emitter may leave only after the
            // second.
            kEmitter.PlayOneShot("Siren");
            ASSERT_TRUE(kEmitter.IsMoving());
            Frame(1.0f);
            Frame(0.5f);
            EXPECT_TRUE(kEmitter.GetOneShotChannels().IsEmpty());
            // With the 3D hum there is still a channel to carry along; with the 2D hum nothing is
            // left to place, though the hum itself plays on.
            EXPECT_EQ(kEmitter.IsMoving(), bHum3D);
            EXPECT_EQ(g_pkMovingEmitterSource->HasListener(&kEmitter), bHum3D);
            EXPECT_EQ(Names(kEmitter.GetStateChannels()), std::vector<std::string>{"Hum"});
        }
        // The inner block has destroyed the emitter by now, while the manager and the moving
        // source still exist for its destructor to use.
        EXPECT_FALSE(g_pkMovingEmitterSource->HasListeners());
        BrDestroySoundManager();
        m_kCalls.clear();
    }
}

TEST_F(BrSoundEmitterTest, TheMovingSourceCarriesOnly3DChannelsToTheEmittersNewPlace) {
    StartWard();
    TestEmitter kEmitter;
    kEmitter.SetSoundSet("Ward");
    kEmitter.SetState("Default");
    BrSoundChannel* pkBleep = kEmitter.PlayOneShot("Bleep");
    BrSoundChannel* pkHum = kEmitter.GetStateChannels().GetFirst()->m_pkValue;
    // Changing the fields makes no library call by itself; the new place reaches the channels with
    // the next frame.
    kEmitter.m_kPosition = NiVec3(7.0f, 8.0f, 9.0f);
    kEmitter.m_kVelocity = NiVec3(0.0f, -1.0f, 0.0f);
    m_kCalls.clear();
    Frame(0.1f);
    // This also passes when the bleep has no calls at all, so the hum's channel is checked
    // afterwards to show that the frame did carry something.
    for (const std::string& kLine : CallsOn(pkBleep)) EXPECT_EQ(kLine.find("Set3DAttributes"), std::string::npos);
    ASSERT_NE(m_pkAudio->FindChannel(pkHum->GetChannel()), nullptr);
    EXPECT_EQ(m_pkAudio->FindChannel(pkHum->GetChannel())->m_kPosition.x, 7.0f);
    EXPECT_EQ(m_pkAudio->FindChannel(pkHum->GetChannel())->m_kVelocity.y, -1.0f);
}

TEST_F(BrSoundEmitterTest, WhenNothingPlaysAnyMoreEveryRecordIsFreedAndItsTimerCancelled) {
    StartWard();
    TestEmitter kEmitter;
    kEmitter.SetSoundSet("Ward");
    kEmitter.SetState("Default");
    kEmitter.PlayOneShot("Siren");
    for (const BrList<BrSoundChannel>* pkList : {&kEmitter.GetStateChannels(), &kEmitter.GetOneShotChannels()}) {
        for (auto* pkNode = pkList->GetFirst(); pkNode != nullptr; pkNode = pkNode->m_pkNext) {
            // Ends the channel inside the library, with no call from the emitter, as when a sound
            // runs out. The emitter finds out on the next frame.
            m_pkAudio->FinishChannel(pkNode->m_pkValue->GetChannel());
        }
    }
    m_kCalls.clear();
    // At 0.1 s the siren's 1.25 s timer is far from due, so it is the check of the channels that
    // empties the lists and not the timer.
    Frame(0.1f);
    EXPECT_TRUE(m_pkAudio->CallsTo("Stop").empty());  // their channels are forgotten, not stopped
    EXPECT_TRUE(kEmitter.GetStateChannels().IsEmpty());
    EXPECT_TRUE(kEmitter.GetOneShotChannels().IsEmpty());
    EXPECT_FALSE(kEmitter.IsMoving());
    EXPECT_FALSE(kEmitter.IsPlaying());
    EXPECT_EQ(g_pkSoundTimers->GetTimerCount(), 0u);
    Frame(5.0f);  // the siren's timer would have handed back a freed record
}

TEST_F(BrSoundEmitterTest, RemovingAChannelOrTheEmitterStopsItsChannelsAndCancelsTheirTimers) {
    StartWard();
    auto* pkEmitter = new TestEmitter;
    pkEmitter->SetSoundSet("Ward");
    pkEmitter->SetState("Default");
    BrSoundChannel* pkBleep = pkEmitter->PlayOneShot("Bleep");
    pkEmitter->PlayOneShot("Siren");
    const platform::AudioChannel kBleep = pkBleep->GetChannel();
    // Removed before its 0.5 s are up, so its timer is still pending and must go with it; of the
    // two timers the siren's remains.
    pkEmitter->RemoveChannel(pkBleep);
    EXPECT_EQ(m_pkAudio->FindChannel(kBleep), nullptr);
    EXPECT_EQ(g_pkSoundTimers->GetTimerCount(), 1u);
    EXPECT_EQ(Names(pkEmitter->GetOneShotChannels()), std::vector<std::string>{"Siren"});

    pkEmitter->SetPaused(true);
    // The last six characters of the line, " true)", hold the pause flag, so the check does not
    // depend on which channel was paused last.
    EXPECT_EQ(m_pkAudio->CallsTo("SetPaused").back().substr(m_pkAudio->CallsTo("SetPaused").back().size() - 6), " true)");
    // The bleep is already gone at this point, so the count holds the hum and the siren, the two
    // sounds the destructor has to release.
    const std::uint32_t uiSounds = m_pkAudio->LiveSoundCount();
    delete pkEmitter;
    EXPECT_EQ(g_pkSoundTimers->GetTimerCount(), 0u);
    EXPECT_FALSE(g_pkMovingEmitterSource->HasListeners());
    EXPECT_EQ(m_pkAudio->LiveSoundCount(), uiSounds - 2);  // the hum's and the siren's own sounds
    Frame(5.0f);
}

TEST_F(BrSoundEmitterTest, InSilentModeNothingPlaysOrIsRecorded) {
    WriteDefinitions({{"Ward", WriteSet("Ward.xml", {{"Default", {Entry("Event", "Bleep", "2D", "bleep.wav", false)}}})}});
    // The manager is created and initialised by hand so that the failing Init can be scripted
    // before Initialise runs.
    BrSoundManager* pkManager = BrCreateSoundManager();
    m_pkAudio->ScriptResult("Init", AudioResult::OutputUnavailable);
    pkManager->Initialise(0, sound_test::kDefinitionsFile);
    TestEmitter kEmitter;
    kEmitter.SetSoundSet("Ward");
    kEmitter.SetState("Default");
    // Set and state are given as usual, so the null comes from the missing output and not from an
    // unknown name.
    EXPECT_EQ(kEmitter.PlayOneShot("Bleep"), nullptr);
    EXPECT_TRUE(kEmitter.GetOneShotChannels().IsEmpty());
    EXPECT_FALSE(kEmitter.IsPlaying());
    EXPECT_TRUE(m_pkAudio->CallsTo("PlaySound").empty());
}

// "Corridor": "Default" hums in 3D and plays a looping music theme from its shared stream,
// with a looping 2D chime and a timed 3D siren as events; "Hush" only hisses in 2D.
class BrSoundEmitterCorridorTest : public BrSoundEmitterTest {
protected:
    // Records are listed in the order of these entries, Hum before Theme, and the tests compare
    // against that order. Only the siren has an end, so only it gets a length.
    void StartCorridor() {
        WriteDefinitions({{"Corridor", WriteSet("Corridor.xml", {{"Default",
                                                                   {Entry("Persistent", "Hum", "3D", "hum.wav", true),
                                                                    Entry("Persistent", "Theme", "Music", "theme.ogg", true),
                                                                    Entry("Event", "Chime", "2D", "chime.wav", true),
                                                                    Entry("Event", "Siren", "3D", "siren.wav", false)}},
                                                                  {"Hush", {Entry("Persistent", "Hiss", "2D", "hiss.wav", true)}}})}});
        Start();
        ASSERT_NE(g_pkSoundManager->FindDefinitionSet("Corridor"), nullptr);
        m_pkAudio->SetSoundLength("GameData\\Sounds\\siren.wav", 1250);
    }

    // Returns the first match. ADD_FAILURE is used because the ASSERT macros need a function
    // returning void; the test goes on after it, so callers have to check for null.
    static BrSoundChannel* Record(const BrList<BrSoundChannel>& kRecords, const std::string& kName) {
        for (auto* pkNode = kRecords.GetFirst(); pkNode != nullptr; pkNode = pkNode->m_pkNext) {
            if (kName == pkNode->m_pkValue->GetDefinition()->GetName()) return pkNode->m_pkValue;
        }
        ADD_FAILURE() << "no record of " << kName;
        return nullptr;
    }
};

TEST_F(BrSoundEmitterCorridorTest, MusicPlaysFromItsSharedStreamAndStopsWhenTheStateChanges) {
    StartCorridor();
    TestEmitter kEmitter;
    kEmitter.SetSoundSet("Corridor");
    // Cleared between set and state, so only sounds created on entering the state are counted
    // below.
    m_kCalls.clear();
    kEmitter.SetState("Default");
    BrSoundChannel* pkTheme = Record(kEmitter.GetStateChannels(), "Theme");
    ASSERT_NE(pkTheme, nullptr);
    // Fetched while the record exists: the change to Hush frees the record, and the definition is
    // still read after that.
    BrSoundDefinition* pkThemeDefinition = pkTheme->GetDefinition();
    const platform::AudioSound kShared = pkThemeDefinition->GetSound();
    ASSERT_FALSE(kShared.IsNone());
    // Only the hum makes a sound of its own; the theme plays the definition's stream.
    EXPECT_EQ(m_pkAudio->CallsTo("CreateSound").size(), 1u);
    const platform::AudioChannel kThemeChannel = pkTheme->GetChannel();
    ASSERT_NE(m_pkAudio->FindChannel(kThemeChannel), nullptr);
    EXPECT_EQ(m_pkAudio->FindChannel(kThemeChannel)->m_kSound, kShared);
    EXPECT_EQ(m_pkAudio->FindChannel(kThemeChannel)->m_kGroup, g_pkSoundManager->GetChannelGroup(2));
    // The stream is shared but the volume belongs to the record's channel, so setting it must work
    // as it does for a sound of the emitter's own.
    pkTheme->SetVolume(0.25f);
    EXPECT_EQ(m_pkAudio->FindChannel(kThemeChannel)->m_fVolume, 0.25f);

    // Music is not placed: a moving emitter carries only its hum.
    kEmitter.m_kPosition = NiVec3(7.0f, 8.0f, 9.0f);
    m_kCalls.clear();
    Frame(0.1f);
    EXPECT_TRUE(CallsOn(pkTheme).empty());
    EXPECT_EQ(m_pkAudio->CallsTo("Set3DAttributes").size(), 1u);

    // Leaving the state stops the theme's channel; its shared stream stays with the definition.
    kEmitter.SetState("Hush");
    EXPECT_EQ(m_pkAudio->FindChannel(kThemeChannel), nullptr);
    // An unchanged handle shows that the record did not release or clear a sound it does not own.
    EXPECT_EQ(pkThemeDefinition->GetSound(), kShared);
    EXPECT_EQ(Names(kEmitter.GetStateChannels()), std::vector<std::string>{"Hiss"});
}

TEST_F(BrSoundEmitterCorridorTest, PlaysWhileItMovesOrWhileAnyOfItsChannelsPlays) {
    StartCorridor();
    // Stationary, with one 2D channel playing.
    TestEmitter kStill;
    kStill.m_bStationary = true;
    kStill.SetSoundSet("Corridor");
    kStill.SetState("Hush");
    EXPECT_FALSE(kStill.IsMoving());
    EXPECT_TRUE(kStill.IsPlaying());

    // Moving, with every channel ended: still playing until the next frame cleans it up.
    TestEmitter kMoving;
    kMoving.SetSoundSet("Corridor");
    kMoving.SetState("Default");
    for (auto* pkNode = kMoving.GetStateChannels().GetFirst(); pkNode != nullptr; pkNode = pkNode->m_pkNext) {
        m_pkAudio->FinishChannel(pkNode->m_pkValue->GetChannel());
    }
    EXPECT_TRUE(kMoving.IsMoving());
    // No channel plays any more, so the answer comes from the emitter still being a moving one.
    EXPECT_TRUE(kMoving.IsPlaying());
    Frame(0.1f);
    EXPECT_FALSE(kMoving.IsPlaying());
    EXPECT_TRUE(kMoving.GetStateChannels().IsEmpty());
}

TEST_F(BrSoundEmitterCorridorTest, RecordsAreKeptWhileAnyChannelOfEitherListStillPlays) {
    StartCorridor();
    TestEmitter kEmitter;
    kEmitter.SetSoundSet("Corridor");
    kEmitter.SetState("Default");
    // The chime, the last record looked at, has ended; the hum and the theme play on.
    m_pkAudio->FinishChannel(kEmitter.PlayOneShot("Chime")->GetChannel());
    // The cleanup is all or nothing: the frame frees no record while one channel still plays, not
    // even the ended chime. As a loop the chime has no timer to take it out either.
    Frame(0.1f);
    EXPECT_EQ(Names(kEmitter.GetStateChannels()), (std::vector<std::string>{"Hum", "Theme"}));
    EXPECT_EQ(Names(kEmitter.GetOneShotChannels()), std::vector<std::string>{"Chime"});
    EXPECT_TRUE(kEmitter.IsMoving());
}

TEST_F(BrSoundEmitterCorridorTest, AfterATimedOneShotAMovingEmitterStaysOnlyWhileA3DRecordRemains) {
    StartCorridor();
    // The hum, the only 3D record left, comes before the theme and the chime.
    TestEmitter kEmitter;
    kEmitter.SetSoundSet("Corridor");
    kEmitter.SetState("Default");
    kEmitter.PlayOneShot("Siren");
    kEmitter.PlayOneShot("Chime");
    ASSERT_EQ(Names(kEmitter.GetStateChannels()), (std::vector<std::string>{"Hum", "Theme"}));
    // At 1.3 s the siren, due after 1.25 s, has ended. The search for a remaining 3D record must
    // not let the theme or the chime, which are not 3D, overrule the hum found before them.
    Frame(1.3f);
    EXPECT_EQ(Names(kEmitter.GetOneShotChannels()), std::vector<std::string>{"Chime"});
    EXPECT_TRUE(kEmitter.IsMoving());
    EXPECT_TRUE(g_pkMovingEmitterSource->HasListener(&kEmitter));

    // A stationary emitter never moves; once its hum has ended too, the siren's end frees
    // every record.
    TestEmitter kStill;
    kStill.m_bStationary = true;
    kStill.SetSoundSet("Corridor");
    kStill.SetState("Default");
    kStill.PlayOneShot("Siren");
    for (auto* pkNode = kStill.GetStateChannels().GetFirst(); pkNode != nullptr; pkNode = pkNode->m_pkNext) {
        m_pkAudio->FinishChannel(pkNode->m_pkValue->GetChannel());
    }
    // A stationary emitter is not in the moving source, so no frame looks over its ended channels;
    // the siren's timer brings the cleanup. It was started at 1.3 s and is due at 2.55 s, and the
    // clock now reaches 2.6 s.
    Frame(1.3f);
    EXPECT_TRUE(kStill.GetStateChannels().IsEmpty());
    EXPECT_TRUE(kStill.GetOneShotChannels().IsEmpty());
    EXPECT_FALSE(kStill.IsMoving());
}

TEST_F(BrSoundEmitterTest, CancellingTimersLeavesThoseOfOtherRecordsAndEmittersRunning) {
    StartWard();
    FinishedLog kLog;
    ASSERT_TRUE(g_pkSoundFinishedBroadcaster->AddFinishedListener(&kLog));
    TestEmitter kKept;
    auto* pkGone = new TestEmitter;
    for (TestEmitter* pkEmitter : {&kKept, pkGone}) {
        pkEmitter->SetSoundSet("Ward");
        pkEmitter->SetState("Default");
    }
    // The bleep is removed before the siren, timed after it, ends; the other emitter's siren
    // was timed last of all.
    BrSoundChannel* pkBleep = kKept.PlayOneShot("Bleep");
    kKept.PlayOneShot("Siren");
    pkGone->PlayOneShot("Siren");
    // Three timers exist in the order bleep, siren, siren. This cancels the first and the delete
    // below cancels the last, so the one in between has to survive both.
    kKept.RemoveChannel(pkBleep);
    delete pkGone;
    ASSERT_EQ(g_pkSoundTimers->GetTimerCount(), 1u);
    // Past the bleep's 0.5 s but short of the siren's 1.25 s: a bleep timer left running would be
    // logged here.
    Frame(1.0f);
    EXPECT_TRUE(kLog.m_kNames.empty());
    Frame(0.3f);
    // Exactly one siren, because the deleted emitter's would have come due in the same frame.
    EXPECT_EQ(kLog.m_kNames, std::vector<std::string>{"Siren"});
    EXPECT_TRUE(kKept.GetOneShotChannels().IsEmpty());
    g_pkSoundFinishedBroadcaster->RemoveFinishedListener(&kLog);
}

TEST(BrSoundTimersClockTest, AddsByTruncatingTheFractionIntoWholeSecondsAndIsDueOnlyOncePassed) {
    BrSoundTimers::Time kTime;
    // 0.75 plus 0.5 makes 1.25, which is split into 1 whole second and 0.25. Adding 2.0 gives
    // 2.25, so the whole part grows to 3 and the fraction stays. A float that holds only the
    // fraction stays precise enough for short frames however long the clock runs.
    kTime.Add(0.75f);
    kTime.Add(0.5f);
    EXPECT_EQ(kTime.m_iWhole, 1);
    EXPECT_FLOAT_EQ(kTime.m_fFraction, 0.25f);
    kTime.Add(2.0f);
    EXPECT_EQ(kTime.m_iWhole, 3);
    EXPECT_FLOAT_EQ(kTime.m_fFraction, 0.25f);

    struct Case {
        BrSoundTimers::Time m_kDue;
        BrSoundTimers::Time m_kNow;
        bool m_bDue;
    };
    // Whole seconds are compared first and fractions only when these are equal. So 1+0.5 is before
    // 2+0.0 despite the larger fraction, and 2+0.0 is not before 1+0.9. Equal times are not due
    // yet.
    for (const Case& kCase : {Case{{1, 0.5f}, {1, 0.5f}, false}, Case{{1, 0.5f}, {1, 0.75f}, true},
                              Case{{1, 0.5f}, {2, 0.0f}, true}, Case{{2, 0.0f}, {1, 0.9f}, false},
                              Case{{1, 0.75f}, {1, 0.5f}, false}}) {
        EXPECT_EQ(kCase.m_kDue.IsBefore(kCase.m_kNow), kCase.m_bDue)
            << kCase.m_kDue.m_iWhole << "+" << kCase.m_kDue.m_fFraction << " at " << kCase.m_kNow.m_iWhole << "+"
            << kCase.m_kNow.m_fFraction;
    }
}

TEST(BrSoundFinishedBroadcasterTest, TellsUpToTenListenersInOrderAndRefusesAnEleventh) {
    std::string kOutput;
    // The sink writes into a local string, so it is reset at the end of the test, before that
    // string goes away.
    platform::SetDebugOutputSink(
        [](std::string_view kText, void* pvOutput) { static_cast<std::string*>(pvOutput)->append(kText); }, &kOutput);
    struct Ordered final : BrListener {
        void OnEvent(BrEventSource*) override { m_pkOrder->push_back(m_iId); }
        std::vector<int>* m_pkOrder = nullptr;
        int m_iId = 0;
    };
    std::vector<int> kOrder;
    Ordered akListeners[11];
    BrSoundFinishedBroadcaster kBroadcaster;
    for (int i = 0; i < 11; ++i) {
        akListeners[i].m_pkOrder = &kOrder;
        akListeners[i].m_iId = i;
        // Indices 0 to 9 fill the ten places and 10 is refused, which also writes the message
        // looked for below.
        EXPECT_EQ(kBroadcaster.AddFinishedListener(&akListeners[i]), i < 10) << i;
    }
    EXPECT_NE(kOutput.find("no room for another listener"), std::string::npos);
    kBroadcaster.RemoveFinishedListener(&akListeners[3]);
    // A null record will do here because these listeners do not look at it. Listener 3 was removed
    // and listener 10 never got in, so nine are told, in the order they were added.
    kBroadcaster.Notify(nullptr);
    EXPECT_EQ(kOrder, (std::vector<int>{0, 1, 2, 4, 5, 6, 7, 8, 9}));
    platform::SetDebugOutputSink(nullptr, nullptr);
}

TEST(BrSoundFinishedBroadcasterTest, ARemovalWhileTellingSkipsNoOtherListener) {
    // m_kTold is the order expected while the removal happens, m_kToldNext the order of a second
    // round in which nothing is removed.
    struct Case {
        int m_iRemover;
        int m_iRemoved;
        std::vector<int> m_kTold;
        std::vector<int> m_kToldNext;
    };
    struct Remover final : BrListener {
        void OnEvent(BrEventSource* pkSource) override {
            m_pkTold->push_back(m_iId);
            // Removes once and then clears the pointer, so the second round shows just the lasting
            // effect.
            if (m_pkRemoved != nullptr) {
                static_cast<BrSoundFinishedBroadcaster*>(pkSource)->RemoveFinishedListener(m_pkRemoved);
                m_pkRemoved = nullptr;
            }
        }
        std::vector<int>* m_pkTold = nullptr;
        int m_iId = 0;
        BrListener* m_pkRemoved = nullptr;
    };
    // The cases remove the listener being told in the middle and at the end, an earlier one and a
    // later one. If 1 leaves during its own turn and the rest move up, 2 lands in the place just
    // visited and a plain index would pass over it; the same happens to 3 when 2 removes 0. A
    // later listener that has been removed, as when 1 removes 2, must not be told any more.
    for (const Case& kCase : {Case{1, 1, {0, 1, 2, 3}, {0, 2, 3}}, Case{3, 3, {0, 1, 2, 3}, {0, 1, 2}},
                              Case{2, 0, {0, 1, 2, 3}, {1, 2, 3}}, Case{1, 2, {0, 1, 3}, {0, 1, 3}}}) {
        std::vector<int> kTold;
        Remover akListeners[4];
        BrSoundFinishedBroadcaster kBroadcaster;
        for (int i = 0; i < 4; ++i) {
            akListeners[i].m_pkTold = &kTold;
            akListeners[i].m_iId = i;
            ASSERT_TRUE(kBroadcaster.AddFinishedListener(&akListeners[i]));
        }
        akListeners[kCase.m_iRemover].m_pkRemoved = &akListeners[kCase.m_iRemoved];
        kBroadcaster.Notify(nullptr);
        EXPECT_EQ(kTold, kCase.m_kTold) << kCase.m_iRemover << " removes " << kCase.m_iRemoved;
        kTold.clear();
        kBroadcaster.Notify(nullptr);
        EXPECT_EQ(kTold, kCase.m_kToldNext) << kCase.m_iRemover << " removes " << kCase.m_iRemoved;
    }
}

}  // namespace
