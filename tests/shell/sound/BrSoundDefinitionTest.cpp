/*
 * Checks how sound definitions are read from XML or built in code, which library sounds they
 * create and when, and how states and sets list, find and own them. Most tests write a definitions
 * file, start the manager so that it reads the file, then look up the "Default" state and inspect
 * its events and persistent entries. The scripted audio library records each CreateSound call with
 * its file and mode, which shows what was made during loading and what on demand. Anything
 * scripted for loading, such as failures or lengths, is set between creating the manager and
 * initialising it.
 */
#include "shell/sound/BrSoundDefinition.h"

#include "core/memory/BrAlloc.h"
#include "shell/sound/BrSoundDefinitionSet.h"
#include "shell/sound/BrSoundState.h"
#include "tests/shell/sound/SoundLayerFixture.h"

#include <gtest/gtest.h>

namespace {

using platform::AudioResult;
using sound_test::SoundLayerFixture;
using test_support::SoundEntry;

using BrSoundDefinitionTest = SoundLayerFixture;

// Keeps the list's own order, so comparing the result checks the order of entries as well as their
// names.
std::vector<std::string> Names(const BrList<BrSoundDefinition>& kList) {
    std::vector<std::string> kNames;
    for (auto* pkNode = kList.GetFirst(); pkNode != nullptr; pkNode = pkNode->m_pkNext) {
        kNames.emplace_back(pkNode->m_pkValue->GetName());
    }
    return kNames;
}

TEST_F(BrSoundDefinitionTest, ReadsEachAttributeAndKeepsTheDefaultsOfMissingOnes) {
    // The empty "Event" is written first and so ends up last in the list, which is where it is
    // picked up below. "name" and "TYPE" show that the letter case of attribute names does not
    // matter, and the unknown "x" is ignored.
    WriteOneStateSet("Ward", {{"Event", {}},
                              {"Event",
                               {{"name", "Cough"},
                                {"TYPE", "3D"},
                                {"File", "Ward\\cough.wav"},
                                {"Near", "2.5"},
                                {"Detail", "-1"},
                                {"Priority", "7"},
                                {"Loop", "true"},
                                {"x", "1"}}}});
    Start();
    BrSoundState* pkDefault = DefaultState("Ward");
    ASSERT_NE(pkDefault, nullptr);
    ASSERT_EQ(pkDefault->GetEvents().GetCount(), 2u);

    const BrSoundDefinition* pkCough = pkDefault->FindEvent("cough");
    ASSERT_NE(pkCough, nullptr);
    EXPECT_EQ(pkCough->GetType(), BrSoundDefinition::TYPE_3D);
    // The sound root is put in front of the path from the document, so files are named relative to
    // "GameData\\Sounds\\".
    EXPECT_STREQ(pkCough->GetFile(), "GameData\\Sounds\\Ward\\cough.wav");
    EXPECT_FLOAT_EQ(pkCough->GetNear(), 2.5f);
    EXPECT_EQ(pkCough->GetDetail(), -1);
    EXPECT_EQ(pkCough->GetPriority(), 7);
    EXPECT_TRUE(pkCough->IsLooping());

    const BrSoundDefinition* pkBare = pkDefault->GetEvents().GetLast()->m_pkValue;
    // A definition read from a document is 2D when no type is given, whereas one built in code
    // without a type is 3D.
    EXPECT_EQ(pkBare->GetType(), BrSoundDefinition::TYPE_2D);
    // A missing file stays empty and does not turn into the bare sound root.
    EXPECT_STREQ(pkBare->GetFile(), "");
    EXPECT_STREQ(pkBare->GetName(), "");
    EXPECT_FLOAT_EQ(pkBare->GetNear(), 1.0f);
    EXPECT_EQ(pkBare->GetDetail(), 0);
    EXPECT_EQ(pkBare->GetPriority(), 0);
    EXPECT_FALSE(pkBare->IsLooping());
    EXPECT_TRUE(pkBare->GetSound().IsNone());
}

TEST_F(BrSoundDefinitionTest, ReadsTheTypeTextIgnoringCaseAndLeavesTheTypeForOtherTexts) {
    struct Case {
        const char* m_pcText;
        std::int32_t m_iFrom;
        bool m_bRead;
        std::int32_t m_iType;
    };
    // In the matching rows the starting type differs from the expected one, except for "MUSIC",
    // where only the return value shows the match. The rows that do not match must keep their
    // start: "3d " fails because of its trailing space, which is not trimmed.
    const Case kCases[] = {
        {"2d", BrSoundDefinition::TYPE_3D, true, BrSoundDefinition::TYPE_2D},
        {"2D", BrSoundDefinition::TYPE_MUSIC, true, BrSoundDefinition::TYPE_2D},
        {"3D", BrSoundDefinition::TYPE_2D, true, BrSoundDefinition::TYPE_3D},
        {"music", BrSoundDefinition::TYPE_2D, true, BrSoundDefinition::TYPE_MUSIC},
        {"MUSIC", BrSoundDefinition::TYPE_MUSIC, true, BrSoundDefinition::TYPE_MUSIC},
        {"surround", BrSoundDefinition::TYPE_3D, false, BrSoundDefinition::TYPE_3D},
        {"", BrSoundDefinition::TYPE_2D, false, BrSoundDefinition::TYPE_2D},
        {"3d ", BrSoundDefinition::TYPE_MUSIC, false, BrSoundDefinition::TYPE_MUSIC},
    };
    for (const Case& kCase : kCases) {
        // Each case works on a copy of its starting type, because ReadType writes through the
        // reference only when it recognises the text.
        std::int32_t iType = kCase.m_iFrom;
        EXPECT_EQ(BrSoundDefinition::ReadType(kCase.m_pcText, iType), kCase.m_bRead) << kCase.m_pcText;
        EXPECT_EQ(iType, kCase.m_iType) << kCase.m_pcText;
    }
}

TEST_F(BrSoundDefinitionTest, MusicDefinitionsMakeTheirSharedStreamWhenLoaded) {
    WriteOneStateSet("Music", {{"Persistent", {{"Name", "Loop"}, {"Type", "Music"}, {"File", "theme.ogg"}, {"Loop", "1"}}},
                               {"Persistent", {{"Name", "Once"}, {"Type", "Music"}, {"File", "sting.ogg"}}},
                               {"Persistent", {{"Name", "Flat"}, {"Type", "2D"}, {"File", "ping.wav"}}},
                               {"Persistent", {{"Name", "Placed"}, {"Type", "3D"}, {"File", "hum.wav"}}}});
    Start();
    // Of the four entries only the two music ones create a sound while loading, in document order.
    // Looping adds 0x08000002 to the mode: 0x000000C0 becomes 0x080000C2. "1" counts as true for
    // Loop.
    EXPECT_EQ(m_pkAudio->CallsTo("CreateSound"),
              (std::vector<std::string>{"CreateSound(GameData\\Sounds\\theme.ogg, 0x080000C2)",
                                        "CreateSound(GameData\\Sounds\\sting.ogg, 0x000000C0)"}));
    BrSoundState* pkDefault = DefaultState("Music");
    ASSERT_NE(pkDefault, nullptr);
    // Newest first: the list runs against the document's order.
    EXPECT_EQ(Names(pkDefault->GetPersistent()), (std::vector<std::string>{"Placed", "Flat", "Once", "Loop"}));
    // The last entry is the first in the document, "Loop"; the first is "Placed", a 3D entry that
    // holds no shared sound after loading.
    const BrSoundDefinition* pkLoop = pkDefault->GetPersistent().GetLast()->m_pkValue;
    ASSERT_NE(m_pkAudio->FindSound(pkLoop->GetSound()), nullptr);
    EXPECT_EQ(m_pkAudio->FindSound(pkLoop->GetSound())->m_uiMode, 0x080000C2u);
    EXPECT_TRUE(pkDefault->GetPersistent().GetFirst()->m_pkValue->GetSound().IsNone());
}

TEST_F(BrSoundDefinitionTest, MakesASoundForEachPlayWithTheModeOfItsTypeAndLooping) {
    struct Case {
        const char* m_pcType;
        const char* m_pcLoop;
        std::uint32_t m_uiMode;
    };
    // A 3D mode is the 2D one plus 0x10, and looping adds 0x08000002 in each pair of rows. Music
    // without its stream uses 0x40 where 2D uses 0xC0.
    const Case kCases[] = {
        {"2D", "false", 0x000000C0}, {"2D", "true", 0x080000C2}, {"3D", "false", 0x000000D0},
        {"3D", "true", 0x080000D2},
        // A music definition whose stream could not be made plays a plain sound.
        {"Music", "false", 0x00000040}, {"Music", "true", 0x08000042},
    };
    std::vector<SoundEntry> kEntries;
    for (const Case& kCase : kCases) {
        // Type and loop text together form a unique event name, such as "3Dtrue", by which each
        // case finds its definition again.
        kEntries.push_back({"Event", {{"Name", std::string(kCase.m_pcType) + kCase.m_pcLoop},
                                      {"Type", kCase.m_pcType},
                                      {"File", "x.wav"},
                                      {"Loop", kCase.m_pcLoop}}});
    }
    WriteOneStateSet("Plays", kEntries);
    BrSoundManager* pkManager = BrCreateSoundManager();
    // The failure must be in force while Initialise loads the set, so that both music definitions
    // end up without a stream. It is lifted afterwards, so that the sounds made below succeed.
    m_pkAudio->ScriptResult("CreateSound", AudioResult::FileNotFound);
    pkManager->Initialise(0, sound_test::kDefinitionsFile);
    m_pkAudio->ScriptResult("CreateSound", AudioResult::Ok);
    BrSoundState* pkDefault = DefaultState("Plays");
    ASSERT_NE(pkDefault, nullptr);

    for (const Case& kCase : kCases) {
        const BrSoundDefinition* pkDefinition = pkDefault->FindEvent((std::string(kCase.m_pcType) + kCase.m_pcLoop).c_str());
        ASSERT_NE(pkDefinition, nullptr);
        const platform::AudioSound kSound = pkDefinition->CreateSound();
        ASSERT_NE(m_pkAudio->FindSound(kSound), nullptr) << kCase.m_pcType << kCase.m_pcLoop;
        EXPECT_EQ(m_pkAudio->FindSound(kSound)->m_uiMode, kCase.m_uiMode) << kCase.m_pcType << kCase.m_pcLoop;
        // CreateSound hands out a separate sound here, so the test releases it itself.
        m_pkAudio->ReleaseSound(kSound);
    }
    m_pkAudio->ScriptResult("CreateSound", AudioResult::FileNotFound);
    // A failed creation shows up as an empty handle, which callers have to check for before
    // playing.
    EXPECT_TRUE(pkDefault->FindEvent("2Dfalse")->CreateSound().IsNone());
}

TEST_F(BrSoundDefinitionTest, LengthIsTheSharedSoundsMillisecondsOverAThousand) {
    WriteOneStateSet("Music", {{"Persistent", {{"Name", "Theme"}, {"Type", "Music"}, {"File", "theme.ogg"}}},
                               {"Persistent", {{"Name", "Flat"}, {"Type", "2D"}, {"File", "flat.wav"}}}});
    BrSoundManager* pkManager = BrCreateSoundManager();
    // Both lengths are set before Initialise, because the music stream is created while loading.
    m_pkAudio->SetSoundLength("GameData\\Sounds\\theme.ogg", 1500);
    m_pkAudio->SetSoundLength("GameData\\Sounds\\flat.wav", 250);
    pkManager->Initialise(0, sound_test::kDefinitionsFile);
    BrSoundState* pkDefault = DefaultState("Music");
    ASSERT_NE(pkDefault, nullptr);
    // 1500 ms / 1000 = 1.5 s for "Theme", which is last in the list because it was written first.
    EXPECT_FLOAT_EQ(pkDefault->GetPersistent().GetLast()->m_pkValue->GetLength(), 1.5f);
    // The library knows 250 ms for this file, but a 2D definition has no shared sound to ask, so
    // its length is 0.
    EXPECT_FLOAT_EQ(pkDefault->GetPersistent().GetFirst()->m_pkValue->GetLength(), 0.0f);
}

TEST_F(BrSoundDefinitionTest, DefinitionMadeInCodeIs3DBelowTheSoundRootUnlessItsTypeSaysOtherwise) {
    WriteDefinitions({});
    Start();
    // Drops the calls made during start-up, so that the checks below see only what the
    // constructors cause.
    m_kCalls.clear();

    // With a null type the constructor keeps 3D. The numbers after the type are the near distance,
    // the detail level and the priority.
    BrSoundDefinition kPlain("Bell", "bell.wav", nullptr, 4.0f, 0, 2);
    EXPECT_EQ(kPlain.GetType(), BrSoundDefinition::TYPE_3D);
    EXPECT_STREQ(kPlain.GetFile(), "GameData\\Sounds\\bell.wav");
    EXPECT_STREQ(kPlain.GetName(), "Bell");
    EXPECT_FLOAT_EQ(kPlain.GetNear(), 4.0f);
    EXPECT_EQ(kPlain.GetPriority(), 2);
    EXPECT_FALSE(kPlain.IsLooping());
    EXPECT_TRUE(kPlain.GetSound().IsNone());

    // An unrecognised type text behaves like none at all: ReadType leaves the type as it was,
    // which is 3D here.
    BrSoundDefinition kOther("Hum", "hum.wav", "cinema", 1.0f, 0, 0);
    EXPECT_EQ(kOther.GetType(), BrSoundDefinition::TYPE_3D);
    BrSoundDefinition kFlat("Tick", "tick.wav", "2d", 1.0f, 0, 0);
    EXPECT_EQ(kFlat.GetType(), BrSoundDefinition::TYPE_2D);
    // None of the three definitions so far is music, so the library has not been called; their
    // sounds are made only when CreateSound is asked for.
    EXPECT_TRUE(m_kCalls.empty());

    // A music definition is completed as a loaded one: its stream is made at once.
    BrSoundDefinition kMusic("Theme", "theme.ogg", "Music", 1.0f, 0, 0);
    EXPECT_FALSE(kMusic.GetSound().IsNone());
    EXPECT_EQ(m_kCalls, (std::vector<std::string>{"CreateSound(GameData\\Sounds\\theme.ogg, 0x000000C0)"}));
}

TEST_F(BrSoundDefinitionTest, EntriesAboveTheDetailLevelAreSkippedWithEverythingInside) {
    const std::vector<SoundEntry> kEntries = {
        {"Event", {{"Name", "Low"}, {"File", "low.wav"}}},
        {"Event", {{"Name", "High"}, {"File", "high.wav"}, {"Detail", "1"}}},
        {"Persistent", {{"Name", "HighMusic"}, {"Type", "Music"}, {"File", "high.ogg"}, {"Detail", "1"}}},
    };
    // An entry is kept when its detail is not above the level: detail 1 is skipped at level 0 and
    // kept at level 1, while an entry without the attribute counts as 0 and is kept at both.
    for (std::int32_t iLevel : {0, 1}) {
        WriteOneStateSet("Detail", kEntries);
        m_kCalls.clear();
        Start(iLevel);
        BrSoundState* pkDefault = DefaultState("Detail");
        ASSERT_NE(pkDefault, nullptr);
        EXPECT_NE(pkDefault->FindEvent("Low"), nullptr) << iLevel;
        EXPECT_EQ(pkDefault->FindEvent("High") != nullptr, iLevel == 1);
        EXPECT_EQ(pkDefault->GetPersistent().GetCount(), iLevel == 1 ? 1u : 0u);
        // A skipped music entry never makes its stream.
        EXPECT_EQ(m_pkAudio->CallsTo("CreateSound").size(), iLevel == 1 ? 1u : 0u);
        // Each level needs its own manager, as the detail check happens while the set is being
        // read.
        BrDestroySoundManager();
    }
}

TEST_F(BrSoundDefinitionTest, OfTwoStatesOrEventsWithOneNameTheOneReadLastIsFound) {
    // Names match without regard to case, so "Default" and "DEFAULT" clash, as do "Bell" and
    // "bell". The three Near values tell which event was found.
    WriteDefinitions({{"Reception", WriteSet("Reception.xml",
                                             {{"Default", {{"Event", {{"Name", "Bell"}, {"Near", "1"}}}}},
                                              {"Busy", {}},
                                              {"DEFAULT", {{"Event", {{"Name", "Bell"}, {"Near", "2"}}},
                                                           {"Event", {{"Name", "bell"}, {"Near", "3"}}}}}})}});
    Start();
    BrSoundDefinitionSet* pkSet = g_pkSoundManager->FindDefinitionSet("Reception");
    ASSERT_NE(pkSet, nullptr);
    BrSoundState* pkDefault = pkSet->FindState("default");
    ASSERT_NE(pkDefault, nullptr);
    // New states go to the front of the list and the search stops at the first match, so the later
    // "DEFAULT" hides the earlier "Default" along with its event.
    EXPECT_STREQ(pkDefault->GetName(), "DEFAULT");
    ASSERT_NE(pkDefault->FindEvent("BELL"), nullptr);
    // Near 1 sits in the hidden state and 2 belongs to the earlier of the two events in the found
    // one, so the last one read, with 3, is returned.
    EXPECT_FLOAT_EQ(pkDefault->FindEvent("BELL")->GetNear(), 3.0f);
    EXPECT_EQ(pkDefault->FindEvent("Ring"), nullptr);
    EXPECT_EQ(pkSet->FindState("Closed"), nullptr);
    // A state without any entries is still registered and can be found.
    EXPECT_NE(pkSet->FindState("Busy"), nullptr);
}

TEST_F(BrSoundDefinitionTest, StatesAndSetsBuiltInCodeOwnWhatTheyAreGiven) {
    WriteDefinitions({});
    BrSoundManager* pkManager = Start();
    auto* pkSet = BrNew<BrSoundDefinitionSet>(9, 5, "Built");
    auto* pkState = BrNew<BrSoundState>(9, 4, "Default");
    // The final argument chooses the list: true for persistent entries, false for events. The
    // result tells whether the definition is listed.
    EXPECT_TRUE(pkState->AddDefinition(BrNew<BrSoundDefinition>(9, 5, "Hum", "hum.wav", "3d", 1.0f, 0, 0), true));
    // Above the detail level: not listed, and destroyed rather than left to leak.
    EXPECT_FALSE(pkState->AddDefinition(BrNew<BrSoundDefinition>(9, 5, "Fine", "fine.wav", "2d", 1.0f, 1, 0), false));
    // Null is refused with false, so the result of a failed allocation can be passed straight in.
    EXPECT_FALSE(pkState->AddDefinition(nullptr, false));
    EXPECT_TRUE(pkSet->AddState(pkState));
    // From here the manager owns the set and, through it, the state and its definition, so the
    // test deletes none of them.
    ASSERT_TRUE(pkManager->LoadDefinitionSet(pkSet));
    EXPECT_EQ(Names(pkManager->FindDefinitionSet("built")->FindState("Default")->GetPersistent()),
              (std::vector<std::string>{"Hum"}));
    EXPECT_EQ(pkState->FindEvent("Fine"), nullptr);
}

TEST_F(BrSoundDefinitionTest, ADefinitionOrStateHandedOverAgainStaysListedOnce) {
    WriteDefinitions({});
    Start();
    // This set is not handed to the manager, so the test deletes it at the end, which takes the
    // state and the definition along.
    auto* pkSet = BrNew<BrSoundDefinitionSet>(9, 5, "Built");
    auto* pkState = BrNew<BrSoundState>(9, 4, "Default");
    auto* pkHum = BrNew<BrSoundDefinition>(9, 5, "Hum", "hum.wav", "3d", 1.0f, 0, 0);
    ASSERT_TRUE(pkState->AddDefinition(pkHum, true));
    EXPECT_TRUE(pkState->AddDefinition(pkHum, true));
    // Asking for the other list returns true as well but does not move the definition: it stays
    // persistent and the event list stays empty. A second entry would have it destroyed twice.
    EXPECT_TRUE(pkState->AddDefinition(pkHum, false));
    EXPECT_EQ(Names(pkState->GetPersistent()), (std::vector<std::string>{"Hum"}));
    EXPECT_EQ(pkState->GetEvents().GetCount(), 0u);
    ASSERT_TRUE(pkSet->AddState(pkState));
    EXPECT_TRUE(pkSet->AddState(pkState));
    EXPECT_EQ(pkSet->GetStates().GetCount(), 1u);
    // Each is destroyed once with the set.
    BrDeleteTyped(9, 5, pkSet);
}

}  // namespace
