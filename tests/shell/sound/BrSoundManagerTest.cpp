/*
 * Checks the sound manager from creation to teardown against an audio system that records each
 * call as text, so both the arguments and the order of calls can be compared. Definition documents
 * are written before the manager starts, because Initialise reads them; the loaded sets are then
 * looked up by name. Clearing m_kCalls after the start limits a comparison to what happens later.
 * The listener tests also register a host with a camera and advance the frame clock, since the
 * manager does its per-frame work from a clock listener.
 */
#include "shell/sound/BrSoundManager.h"

#include "core/debug/BrDebugPage.h"
#include "core/documents/BrBrxWriter.h"
#include "engine/core/camera/NiCamera.h"
#include "engine/core/library/NiStaticData.h"
#include "engine/core/math/NiMat33.h"
#include "shell/sound/BrSoundDefinition.h"
#include "tests/shell/sound/SoundLayerFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

using platform::AudioResult;
using sound_test::SoundLayerFixture;
using test_support::SoundEntry;

using BrSoundManagerTest = SoundLayerFixture;

// No test here writes theme.ogg to disk: the recording system hands out a sound for it all the
// same, which shows up as s0.1 at teardown.
const SoundEntry kTheme{"Persistent", {{"Type", "Music"}, {"File", "theme.ogg"}, {"Loop", "true"}}};

// Keeps the order of the manager's list, so the first element is the set registered last.
std::vector<std::string> SetNames(const BrSoundManager& kManager) {
    std::vector<std::string> kNames;
    for (auto* pkNode = kManager.GetSetNames().GetFirst(); pkNode != nullptr; pkNode = pkNode->m_pkNext) {
        kNames.emplace_back(pkNode->m_pkValue);
    }
    return kNames;
}

TEST_F(BrSoundManagerTest, OpensTwoHundredRightHandedChannelsThenMakesTheGroupsInTypeOrder) {
    WriteDefinitions({});
    BrSoundManager* pkManager = Start(3);

    // The whole list is compared, so reading an empty definitions file must add no call of its
    // own, and Init has to come before the first group.
    EXPECT_EQ(m_kCalls, (std::vector<std::string>{"Init(200, 0x00000002)", "CreateChannelGroup()",
                                                  "CreateChannelGroup()", "CreateChannelGroup()"}));
    EXPECT_FALSE(pkManager->IsSoundDisabled());
    EXPECT_EQ(pkManager->GetDetailLevel(), 3);
    EXPECT_EQ(pkManager->GetSystem(), m_pkAudio);
    EXPECT_EQ(m_pkAudio->LiveGroupCount(), 3u);
    for (std::uint32_t uiType = 0; uiType < 3; ++uiType) {
        // Groups are numbered in the order they were made, after the master group.
        EXPECT_EQ(pkManager->GetChannelGroup(uiType).m_uiIndex, uiType + 1) << uiType;
        EXPECT_EQ(m_pkAudio->GroupVolume(pkManager->GetChannelGroup(uiType)), 1.0f);
    }
    // Valid types are 0 to 2; the first one past the end gives the none handle and does not read
    // beyond the groups.
    EXPECT_TRUE(pkManager->GetChannelGroup(3).IsNone());
    EXPECT_STREQ(BrSoundDefinition::GetSoundRoot(), "GameData\\Sounds\\");
}

TEST_F(BrSoundManagerTest, InitialisingAgainKeepsTheGroupsItAlreadyMade) {
    WriteOneStateSet("Music", {kTheme});
    BrSoundManager* pkManager = Start();
    platform::AudioChannelGroup akGroups[3];
    for (std::uint32_t uiType = 0; uiType < 3; ++uiType) {
        akGroups[uiType] = pkManager->GetChannelGroup(uiType);
        // A new group starts at volume 1.0, so 0.25 serves as a mark: finding it after the second
        // Initialise shows that the groups were neither remade nor reset.
        m_pkAudio->SetGroupVolume(akGroups[uiType], 0.25f);
    }
    pkManager->Initialise(1, sound_test::kDefinitionsFile);
    EXPECT_EQ(m_pkAudio->LiveGroupCount(), 3u);
    for (std::uint32_t uiType = 0; uiType < 3; ++uiType) {
        EXPECT_EQ(pkManager->GetChannelGroup(uiType), akGroups[uiType]) << uiType;
        EXPECT_EQ(m_pkAudio->GroupVolume(pkManager->GetChannelGroup(uiType)), 0.25f) << uiType;
    }
    EXPECT_NE(DefaultState("Music"), nullptr);
}

TEST_F(BrSoundManagerTest, WithoutAnOutputRunsSilentButStillLoadsItsSets) {
    WriteOneStateSet("Music", {kTheme});
    // Start is not used here because the result has to be scripted between the two steps: creating
    // the manager runs the factory that sets m_pkAudio, and Initialise then calls Init.
    BrSoundManager* pkManager = BrCreateSoundManager();
    m_pkAudio->ScriptResult("Init", AudioResult::OutputUnavailable);
    pkManager->Initialise(2, sound_test::kDefinitionsFile);

    // After the failed Init the manager changes the output and stops there: no group is made, and
    // the requested detail level of 2 becomes 0.
    EXPECT_EQ(m_kCalls, (std::vector<std::string>{"Init(200, 0x00000002)", "SetOutput(2)"}));
    EXPECT_TRUE(pkManager->IsSoundDisabled());
    EXPECT_EQ(pkManager->GetDetailLevel(), 0);
    for (std::uint32_t uiType = 0; uiType < 3; ++uiType) {
        EXPECT_TRUE(pkManager->GetChannelGroup(uiType).IsNone()) << uiType;
    }
    BrSoundState* pkDefault = DefaultState("music");
    ASSERT_NE(pkDefault, nullptr);
    ASSERT_EQ(pkDefault->GetPersistent().GetCount(), 1u);
    BrSoundDefinition* pkTheme = pkDefault->GetPersistent().GetFirst()->m_pkValue;
    EXPECT_TRUE(pkTheme->GetSound().IsNone());
    // The definition itself loads, but asking it for a sound gives the none handle without a call
    // to the system, as the count of CreateSound calls confirms.
    EXPECT_TRUE(pkTheme->CreateSound().IsNone());
    EXPECT_EQ(m_pkAudio->CallsTo("CreateSound").size(), 0u);
}

TEST_F(BrSoundManagerTest, InitialisingASilentManagerAgainKeepsItSilent) {
    WriteOneStateSet("Music", {kTheme});
    BrSoundManager* pkManager = BrCreateSoundManager();
    m_pkAudio->ScriptResult("Init", AudioResult::OutputUnavailable);
    pkManager->Initialise(2, sound_test::kDefinitionsFile);
    ASSERT_TRUE(pkManager->IsSoundDisabled());

    // The system now has no-sound output, whose Init succeeds.
    m_pkAudio->ScriptResult("Init", AudioResult::Ok);
    // Being disabled outlasts a successful Init. Going by the latest result alone would make three
    // groups and raise the detail level to 3.
    pkManager->Initialise(3, sound_test::kDefinitionsFile);
    EXPECT_TRUE(pkManager->IsSoundDisabled());
    EXPECT_EQ(pkManager->GetDetailLevel(), 0);
    for (std::uint32_t uiType = 0; uiType < 3; ++uiType) {
        EXPECT_TRUE(pkManager->GetChannelGroup(uiType).IsNone()) << uiType;
    }
    EXPECT_EQ(m_pkAudio->LiveGroupCount(), 0u);
    EXPECT_NE(DefaultState("Music"), nullptr);
}

TEST_F(BrSoundManagerTest, FindsSetsByNameIgnoringCaseAndListsTheirNamesNewestFirst) {
    WriteDefinitions({{"Ambience", WriteSet("Ambience.xml", {{"Default", {}}})},
                      {"Reception", WriteSet("Reception.xml", {{"Default", {}}})}});
    BrSoundManager* pkManager = Start();

    ASSERT_NE(pkManager->FindDefinitionSet("AMBIENCE"), nullptr);
    EXPECT_STREQ(pkManager->FindDefinitionSet("reception")->GetName(), "Reception");
    EXPECT_EQ(pkManager->FindDefinitionSet("Lobby"), nullptr);
    // A null name is answered with null, like an unknown one.
    EXPECT_EQ(pkManager->FindDefinitionSet(nullptr), nullptr);
    EXPECT_EQ(SetNames(*pkManager), (std::vector<std::string>{"Reception", "Ambience"}));

    // The set passes to the manager, which is why the test never frees it. A set built in code is
    // found without regard to case and listed first, just like one read from a document.
    auto* pkBuilt = BrNew<BrSoundDefinitionSet>(9, 5, "Built");
    EXPECT_TRUE(pkManager->LoadDefinitionSet(pkBuilt));
    EXPECT_EQ(pkManager->FindDefinitionSet("built"), pkBuilt);
    EXPECT_EQ(SetNames(*pkManager).front(), "Built");
}

TEST_F(BrSoundManagerTest, ReadsTheBinaryTwinsOfTheDocumentsInBinaryDocumentMode) {
    BrDocumentReader::SetBrxMode(true);
    ASSERT_TRUE(test_support::WriteSoundSet(&BrBrxWriter::Create, "GameData/SoundDefinitions/Music.brx",
                                            {{"Default", {kTheme}}}));
    // The definitions still name Music.xml and Start still passes an .xml path, though only .brx
    // files exist. Both levels of reading must therefore swap the extension by themselves.
    // TearDown turns the mode off again, as it is shared by all readers.
    ASSERT_TRUE(test_support::WriteSoundDefinitions(&BrBrxWriter::Create,
                                                    "GameData/SoundDefinitions/MusicDefinition.brx",
                                                    {{"Music", "GameData/SoundDefinitions/Music.xml"}}));
    Start();
    BrSoundState* pkDefault = DefaultState("Music");
    ASSERT_NE(pkDefault, nullptr);
    EXPECT_EQ(pkDefault->GetPersistent().GetCount(), 1u);
}

TEST_F(BrSoundManagerTest, ASecondSetOfOneNameIsDroppedAndReportedWhileTheFirstStays) {
    // The names differ only in case, which counts as the same name. The states First and Second
    // tell which document won.
    WriteDefinitions({{"Music", WriteSet("First.xml", {{"First", {}}})},
                      {"MUSIC", WriteSet("Second.xml", {{"Second", {}}})}});
    BrSoundManager* pkManager = Start();
    ASSERT_NE(pkManager->FindDefinitionSet("Music"), nullptr);
    EXPECT_NE(pkManager->FindDefinitionSet("Music")->FindState("First"), nullptr);
    EXPECT_NE(m_kOutput.find("\"MUSIC\" is already loaded"), std::string::npos) << m_kOutput;

    auto* pkLater = BrNew<BrSoundDefinitionSet>(9, 5, "music");
    // False means the manager has disposed of the set, so pkLater must not be used or freed after
    // this line.
    EXPECT_FALSE(pkManager->LoadDefinitionSet(pkLater));
    EXPECT_NE(pkManager->FindDefinitionSet("Music")->FindState("First"), nullptr);
    EXPECT_EQ(SetNames(*pkManager), (std::vector<std::string>{"Music"}));
    // The dropped sets are freed: the leak checker sees to that at exit.
}

TEST_F(BrSoundManagerTest, RegisteringTheSameSetAgainKeepsItRegisteredOnce) {
    WriteDefinitions({});
    BrSoundManager* pkManager = Start();
    auto* pkSet = BrNew<BrSoundDefinitionSet>(9, 5, "Built");
    ASSERT_TRUE(pkSet->AddState(BrNew<BrSoundState>(9, 4, "Default")));
    ASSERT_TRUE(pkManager->LoadDefinitionSet(pkSet));
    // The same pointer again is not a duplicate name: the call succeeds and reports nothing.
    // Treating it as a duplicate would free the set that is still registered, and the state lookup
    // below would then read freed memory.
    EXPECT_TRUE(pkManager->LoadDefinitionSet(pkSet));
    ASSERT_EQ(pkManager->FindDefinitionSet("Built"), pkSet);
    EXPECT_NE(pkSet->FindState("Default"), nullptr);
    EXPECT_EQ(SetNames(*pkManager), (std::vector<std::string>{"Built"}));
    EXPECT_EQ(m_kOutput.find("already loaded"), std::string::npos) << m_kOutput;
}

TEST_F(BrSoundManagerTest, DocumentsThatCannotBeReadLeaveTheirSetsOutAndNameTheFile) {
    struct Case {
        const char* m_pcWhat;
        std::string m_kDefinitions;  // written as the definitions file; empty writes none
        std::vector<std::string> m_kFound;
        std::vector<std::string> m_kNamed;
    };
    const std::string kGood = WriteSet("Good.xml", {{"Default", {}}});
    // Ends in the middle of a tag, so the set's document fails after its first state has begun.
    m_kDir.WriteFile("GameData/SoundDefinitions/Broken.xml", "<SoundSet><State Name=\"Default\"><Event ");
    // Left without a closing tag on purpose: one case breaks off after it, another adds two more
    // sets and closes it. A broken definitions file loses all its sets, whereas a broken set
    // document loses only its own.
    const std::string kHead = "<SoundDefinitions><SoundDefinition Name=\"Good\" File=\"" + kGood + "\"/>";
    // Messages are expected to carry the path as it was passed to Initialise, with the spelling
    // "Gamedata", and not the folder name on disk.
    const Case kCases[] = {
        {"missing definitions file", "", {}, {sound_test::kDefinitionsFile}},
        // Broken midway: nothing loads, not even the set read before the break.
        {"definitions file broken after a good set", kHead + "<SoundDefinition Name=", {},
         {sound_test::kDefinitionsFile}},
        {"missing and broken set documents",
         kHead + "<SoundDefinition Name=\"Lost\" File=\"GameData/SoundDefinitions/Lost.xml\"/>"
                 "<SoundDefinition Name=\"Broken\" File=\"GameData/SoundDefinitions/Broken.xml\"/></SoundDefinitions>",
         {"Good"},
         {"GameData/SoundDefinitions/Lost.xml", "GameData/SoundDefinitions/Broken.xml"}},
    };
    for (const Case& kCase : kCases) {
        // Clears away the previous case's file, without which an empty m_kDefinitions would not
        // mean a missing file. Removing a path that does not exist is no error.
        std::filesystem::remove(sound_test::kDefinitionsPath);
        if (!kCase.m_kDefinitions.empty()) {
            m_kDir.WriteFile(sound_test::kDefinitionsPath, kCase.m_kDefinitions);
        }
        // Otherwise a message from an earlier case could satisfy the search below.
        m_kOutput.clear();
        BrSoundManager* pkManager = Start();
        // All three names are tried in each case, so a set that loads when it should not fails the
        // test as well as one that is absent.
        for (const char* pcSet : {"Good", "Lost", "Broken"}) {
            const bool bExpected = std::find(kCase.m_kFound.begin(), kCase.m_kFound.end(), pcSet) != kCase.m_kFound.end();
            EXPECT_EQ(pkManager->FindDefinitionSet(pcSet) != nullptr, bExpected) << kCase.m_pcWhat << ": " << pcSet;
        }
        for (const std::string& kFile : kCase.m_kNamed) {
            EXPECT_NE(m_kOutput.find("\"" + kFile + "\" could not be read"), std::string::npos)
                << kCase.m_pcWhat << ": " << m_kOutput;
        }
        // Ends this case's manager, so the next Start begins without its sets.
        BrDestroySoundManager();
    }
}

class CameraHost final : public BrSoundHost {
public:
    NiCamera* GetMainCamera() override { return m_spCamera; }
    NiPointer<NiCamera> m_spCamera = new NiCamera;
};

class BrSoundManagerListenerTest : public SoundLayerFixture {
protected:
    void SetUp() override {
        NiStaticData::Startup();
        SoundLayerFixture::SetUp();
    }
    // The manager and the host registration go first, while the camera is still there; the camera
    // is released before the static data shuts down.
    void TearDown() override {
        SoundLayerFixture::TearDown();
        m_kHost.m_spCamera = nullptr;
        NiStaticData::Shutdown();
    }
    // Only moves the camera. RefreshWorld is needed because the listener is compared with the
    // world transform, and the listener itself follows no sooner than the next clock tick.
    void PlaceCamera(const NiVec3& kPosition, float fYaw) {
        NiMat33 kRotation;
        kRotation.MakeYRotation(fYaw);
        m_kHost.m_spCamera->SetTranslate(kPosition);
        m_kHost.m_spCamera->SetRotate(kRotation);
        m_kHost.m_spCamera->RefreshWorld(0.0f, false);
    }

    CameraHost m_kHost;
};

TEST_F(BrSoundManagerListenerTest, ListenerFollowsTheMainCameraAtEachFrameThenTheSystemUpdates) {
    WriteDefinitions({});
    Start();
    BrSoundHost::Register(&m_kHost);
    m_kCalls.clear();

    PlaceCamera(NiVec3(1.0f, 2.0f, 3.0f), 0.0f);
    g_pkClock->Advance(0.02f);
    // With no rotation the camera looks along +x with +y up. The listener is set before Update, so
    // the system works with this frame's position and not the last one's.
    EXPECT_EQ(m_kCalls, (std::vector<std::string>{"Set3DListenerAttributes(0, (1, 2, 3), null, (1, 0, 0), (0, 1, 0))",
                                                  "Update()"}));

    // A quarter turn about y: the first column of the rotation is the way the camera looks.
    PlaceCamera(NiVec3(-4.0f, 0.5f, 8.0f), std::numbers::pi_v<float> / 2.0f);
    g_pkClock->Advance(0.02f);
    const NiMat33& kRotate = m_kHost.m_spCamera->GetWorldRotate();
    const test_support::RecordingAudioSystem::ListenerState& kListener = m_pkAudio->GetListener();
    EXPECT_FLOAT_EQ(kListener.m_kPosition.x, -4.0f);
    EXPECT_FLOAT_EQ(kListener.m_kPosition.z, 8.0f);
    EXPECT_FLOAT_EQ(kListener.m_kForward.x, kRotate.GetEntry(0, 0));
    EXPECT_FLOAT_EQ(kListener.m_kForward.z, kRotate.GetEntry(2, 0));
    // A quarter turn takes the forward vector from the x axis onto the z axis. Only its size is
    // checked, as the sign depends on which way MakeYRotation turns; the comparison with the
    // matrix entries above already covers the sign.
    EXPECT_NEAR(std::fabs(kListener.m_kForward.z), 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(kListener.m_kUp.y, 1.0f);
    EXPECT_EQ(m_pkAudio->UpdateCount(), 2u);
}

TEST_F(BrSoundManagerListenerTest, WithoutACameraOnlyTheSystemUpdates) {
    WriteDefinitions({});
    Start();
    m_kCalls.clear();
    // Two ways of having no camera: this frame runs with no host registered, the next with a host
    // that returns null. The system is updated once in each.
    g_pkClock->Advance(0.02f);
    m_kHost.m_spCamera = nullptr;
    BrSoundHost::Register(&m_kHost);
    g_pkClock->Advance(0.02f);
    EXPECT_EQ(m_kCalls, (std::vector<std::string>{"Update()", "Update()"}));
}

TEST_F(BrSoundManagerTest, TearsDownSetsBeforeGroupsBeforeClosingAndLeavesTheClock) {
    WriteOneStateSet("Music", {kTheme});
    // Counted relative to the start, so the test does not depend on how many others listen to the
    // clock.
    const std::uint32_t uiListeners = g_pkClock->GetListenerCount();
    Start();
    EXPECT_EQ(g_pkClock->GetListenerCount(), uiListeners + 1);
    m_kCalls.clear();

    BrDestroySoundManager();
    // The set holds the theme's sound, so that is released first; then the groups in type order;
    // Close comes last because the releases need an open system.
    EXPECT_EQ(m_kCalls, (std::vector<std::string>{"ReleaseSound(s0.1)", "ReleaseChannelGroup(g1.1)",
                                                  "ReleaseChannelGroup(g2.1)", "ReleaseChannelGroup(g3.1)", "Close()"}));
    EXPECT_EQ(g_pkClock->GetListenerCount(), uiListeners);
    EXPECT_EQ(g_pkSoundManager, nullptr);
    // The definitions reach the system through a static pointer, which has to be cleared or it
    // would point at a destroyed system.
    EXPECT_EQ(BrSoundDefinition::GetSystem(), nullptr);
}

TEST_F(BrSoundManagerTest, CountsPlacedSoundIdentifiersFromZero) {
    WriteDefinitions({});
    BrSoundManager* pkManager = Start();
    // The first call gives 0, so 0 is a real identifier and cannot be used to mean none.
    EXPECT_EQ(pkManager->NextPlacedSoundId(), 0);
    EXPECT_EQ(pkManager->NextPlacedSoundId(), 1);
    EXPECT_EQ(pkManager->NextPlacedSoundId(), 2);
}

TEST_F(BrSoundManagerTest, AudioDebugPageOffersTheCheckBoxThatFlipsTheFlag) {
    WriteDefinitions({});
    BrSoundManager* pkManager = Start();
    EXPECT_STREQ(pkManager->GetTitle(), "Audio Debug");

    // The page has its items only once OnOpen has built them, so looking for the check box must
    // wait until after this call.
    pkManager->OnOpen();
    const BrDebugPageItem* pkItem = pkManager->FindItem("Show Audio Debug");
    ASSERT_NE(pkItem, nullptr);
    EXPECT_EQ(pkItem->m_uiKind, BrDebugPageItem::CHECK_BOX);
    EXPECT_EQ(pkItem->m_uiColumn, 2u);
    EXPECT_EQ(pkItem->m_uiRow, 4u);
    EXPECT_EQ(pkItem->m_ucChecked, 0);

    pkManager->OnItemToggled("Show Audio Debug", 1);
    EXPECT_TRUE(pkManager->IsShowAudioDebug());
    pkManager->OnItemToggled("Another Item", 1);
    EXPECT_TRUE(pkManager->IsShowAudioDebug());
    // The item carries a copy of the flag taken when the page is built. It read 0 on the first
    // opening; built again after the toggle, it must read 1.
    pkManager->ClearItems();
    pkManager->OnOpen();
    EXPECT_EQ(pkManager->FindItem("Show Audio Debug")->m_ucChecked, 1);
    pkManager->OnItemToggled("Show Audio Debug", 0);
    EXPECT_FALSE(pkManager->IsShowAudioDebug());
}

}  // namespace
