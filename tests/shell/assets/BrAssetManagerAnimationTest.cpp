/*
 * These tests check how the asset manager loads, caches and hands out animations, and how their
 * text keys reach listeners. A typical test writes small files through the base fixture, asks
 * m_pkManager for a resource or a handle, then compares the result, the cache entry and the texts
 * gathered in m_kMessages. Text keys take a second path: a resource, or the test itself, raises
 * the global channel, which calls its listeners in turn, and a recorder notes what each call
 * carried. The channel therefore has to exist before a test body runs and go away before the base
 * fixture is torn down.
 */
#include "tests/shell/assets/AssetFixture.h"

#include "core/events/BrListener.h"
#include "engine/core/scene/NiNode.h"
#include "shell/assets/BrAnimation.h"
#include "shell/assets/BrAnimationResource.h"
#include "shell/assets/BrModelInstance.h"
#include "shell/assets/CmTextKeyChannel.h"

#include <string>
#include <utility>
#include <vector>

namespace {

using asset_test::AssetFixture;

// What the text-key channel carried, read inside each notification.
class KeyRecorder : public BrListener {
public:
    void OnEvent(BrEventSource* pkSource) override {
        // The cast is unchecked, so this listener may be added to a CmTextKeyChannel and to no
        // other event source.
        auto* pkChannel = static_cast<CmTextKeyChannel*>(pkSource);
        // The text is copied into a std::string and the instance stored at once, because the
        // channel's text changes with the next raise and its instance is null again once the
        // outermost raise returns.
        m_kKeys.emplace_back(pkChannel->GetText(), pkChannel->GetInstance());
    }
    std::vector<std::pair<std::string, BrModelInstance*>> m_kKeys;
};

class AssetManagerAnimationTest : public AssetFixture {
protected:
    void SetUp() override {
        AssetFixture::SetUp();
        // A fatal failure here makes GoogleTest skip the test body, so no test dereferences a null
        // channel, while TearDown still runs.
        ASSERT_NE(CreateTextKeyChannel(), nullptr);
        // The channel holds the address of a fixture member. No test removes it; TearDown destroys
        // the channel while the recorder is still alive.
        g_pkTextKeyChannel->AddListener(&m_kRecorder);
    }
    void TearDown() override {
        DestroyTextKeyChannel();
        AssetFixture::TearDown();
    }

    // Flattens the kept keys into text and time pairs so that a whole list can be compared at
    // once. The times are compared exactly, which works only while loading leaves each float
    // unchanged.
    static std::vector<std::pair<std::string, float>> KeysOf(const BrAnimationResource* pkResource) {
        std::vector<std::pair<std::string, float>> kKeys;
        for (std::uint32_t i = 0; i < pkResource->GetTextKeyCount(); ++i) {
            kKeys.emplace_back(pkResource->GetTextKey(i)->m_acText, pkResource->GetTextKey(i)->m_fTime);
        }
        return kKeys;
    }

    KeyRecorder m_kRecorder;
};

TEST_F(AssetManagerAnimationTest, AnAnimationLoadsOnceAsAClampedSequenceUnderAnyLetterCase) {
    WriteAnimation("Gamedata/Animations/Walk.kf", "walk");
    BrAnimationResource* pkWalk = m_pkManager->GetAnimationResource("Walk", false);
    ASSERT_TRUE(pkWalk->IsLoaded());
    ASSERT_NE(pkWalk->GetSequence(), nullptr);
    EXPECT_STREQ(pkWalk->GetSequence()->GetName(), "walk");
    EXPECT_EQ(pkWalk->GetSequence()->GetCycleType(), static_cast<std::uint32_t>(NiControllerSequence::CLAMP));
    // With the file gone, the second request can succeed only from the cache, and the differing
    // case of "WALK" shows that the lookup ignores it.
    std::filesystem::remove(m_kTemp.Path() / "Gamedata/Animations/Walk.kf");
    EXPECT_EQ(m_pkManager->GetAnimationResource("WALK", false), pkWalk);
    EXPECT_EQ(m_pkManager->GetAnimationCount(), 1u);
    EXPECT_EQ(m_pkManager->GetAnimationEntryAt(0)->m_uiState, BrAssetManager::LOADED);
}

TEST_F(AssetManagerAnimationTest, OnlyTheKeysBetweenStartAndEndAreKeptAtMostFiveOf63Characters) {
    const std::string kLong(80, 'x');
    // The markers match in either case and are not kept themselves: "start" at 0.0 and "END" at
    // 1.0 drop out, leaving the chair key at 0.4.
    WriteAnimation("Gamedata/Animations/Sit.kf", "sit", {{0.0f, "start"}, {0.4f, "Play Snd: chair"}, {1.0f, "END"}});
    // Without markers every key qualifies, so the limit of five decides: "a" to "e" stay, "f" at
    // 0.6 is dropped, and the 80 characters of the second key shrink to 63.
    WriteAnimation("Gamedata/Animations/Talk.kf", "talk",
                   {{0.1f, "a"}, {0.2f, kLong.c_str()}, {0.3f, "c"}, {0.4f, "d"}, {0.5f, "e"}, {0.6f, "f"}});
    EXPECT_EQ(KeysOf(m_pkManager->GetAnimationResource("Sit", false)),
              (std::vector<std::pair<std::string, float>>{{"Play Snd: chair", 0.4f}}));
    // Clearing here makes the count below cover the Talk load alone, which must give one message
    // for the dropped and shortened keys together.
    m_kMessages.clear();
    const BrAnimationResource* pkTalk = m_pkManager->GetAnimationResource("Talk", false);
    EXPECT_EQ(KeysOf(pkTalk), (std::vector<std::pair<std::string, float>>{
                                  {"a", 0.1f}, {kLong.substr(0, 63), 0.2f}, {"c", 0.3f}, {"d", 0.4f}, {"e", 0.5f}}));
    ASSERT_EQ(m_kMessages.size(), 1u);
    EXPECT_NE(m_kMessages[0].find("Talk"), std::string::npos);
}

TEST_F(AssetManagerAnimationTest, TextKeysFireOnlyStrictlyInsideTheRangeWithTheirInstance) {
    WriteAnimation("Gamedata/Animations/Wave.kf", "wave", {{0.5f, "low"}, {0.75f, "mid"}, {1.0f, "high"}});
    const BrAnimationResource* pkWave = m_pkManager->GetAnimationResource("Wave", false);
    BrModelInstance* pkInstance = m_pkManager->GetModelInstance("Nurse", true, false);
    // Both bounds are exclusive: "low" at 0.5 and "high" at 1.0 lie on them and stay silent, so
    // only "mid" at 0.75 fires. The next call, from 0.9 to 1.1, has "high" inside and shows that a
    // null instance is passed through.
    pkWave->FireTextKeys(0.5f, 1.0f, pkInstance);
    pkWave->FireTextKeys(0.9f, 1.1f, nullptr);
    const std::vector<std::pair<std::string, BrModelInstance*>> kExpected = {{"mid", pkInstance}, {"high", nullptr}};
    EXPECT_EQ(m_kRecorder.m_kKeys, kExpected);
    EXPECT_EQ(g_pkTextKeyChannel->GetInstance(), nullptr);
    m_pkManager->ReleaseModel(pkInstance);
}

TEST_F(AssetManagerAnimationTest, TheChannelCutsTextsTo63CharactersAndForgetsTheInstanceAfterwards) {
    BrModelInstance* pkInstance = m_pkManager->GetModelInstance("Nurse", true, false);
    const std::string kLong(70, 'k');
    g_pkTextKeyChannel->RaiseNamed(kLong.c_str(), pkInstance);
    // A null text still notifies the listeners, who read it as an empty string.
    g_pkTextKeyChannel->RaiseNamed(nullptr, pkInstance);
    const std::vector<std::pair<std::string, BrModelInstance*>> kExpected = {{kLong.substr(0, 63), pkInstance},
                                                                             {"", pkInstance}};
    EXPECT_EQ(m_kRecorder.m_kKeys, kExpected);
    EXPECT_EQ(g_pkTextKeyChannel->GetInstance(), nullptr);
    m_pkManager->ReleaseModel(pkInstance);
}

// A listener that passes the key it was given on to another instance raises the channel with
// the channel's own text, from inside the notification.
class KeyForwarder : public BrListener {
public:
    KeyForwarder(BrModelInstance* pkFrom, BrModelInstance* pkTo) : m_pkFrom(pkFrom), m_pkTo(pkTo) {}
    void OnEvent(BrEventSource* pkSource) override {
        auto* pkChannel = static_cast<CmTextKeyChannel*>(pkSource);
        // Forwarding only from m_pkFrom ends the recursion: the nested raise carries m_pkTo, so
        // this listener ignores it. The two instances must differ for that to hold.
        if (pkChannel->GetInstance() == m_pkFrom) {
            pkChannel->RaiseNamed(pkChannel->GetText(), m_pkTo);
        }
    }

private:
    BrModelInstance* m_pkFrom;
    BrModelInstance* m_pkTo;
};

TEST_F(AssetManagerAnimationTest, AKeyRaisedAgainFromTheChannelsOwnTextKeepsItForEveryListener) {
    BrModelInstance* pkNurse = m_pkManager->GetModelInstance("Nurse", true, false);
    BrModelInstance* pkDoctor = m_pkManager->GetModelInstance("Doctor", true, false);
    ASSERT_NE(pkNurse, pkDoctor);
    KeyForwarder kForwarder(pkNurse, pkDoctor);
    KeyRecorder kAfter;
    g_pkTextKeyChannel->AddListener(&kForwarder);
    g_pkTextKeyChannel->AddListener(&kAfter);
    g_pkTextKeyChannel->RaiseNamed("Step", pkNurse);
    // Listeners run in the order they were added: fixture recorder, forwarder, kAfter. The
    // recorder sees the nurse, then the forwarder's nested raise shows the doctor to the recorder
    // and to kAfter. When it returns, the outer raise must have its own instance back, so kAfter
    // gets the nurse last.
    const std::vector<std::pair<std::string, BrModelInstance*>> kFirst = {{"Step", pkNurse}, {"Step", pkDoctor}};
    const std::vector<std::pair<std::string, BrModelInstance*>> kLast = {{"Step", pkDoctor}, {"Step", pkNurse}};
    EXPECT_EQ(m_kRecorder.m_kKeys, kFirst);
    EXPECT_EQ(kAfter.m_kKeys, kLast);
    // After the outermost raise the text stays readable, while the instance is cleared.
    EXPECT_STREQ(g_pkTextKeyChannel->GetText(), "Step");
    EXPECT_EQ(g_pkTextKeyChannel->GetInstance(), nullptr);
    // Both listeners are locals and the channel lives until TearDown, so they must be removed
    // before they go out of scope.
    g_pkTextKeyChannel->RemoveListener(&kAfter);
    g_pkTextKeyChannel->RemoveListener(&kForwarder);
    m_pkManager->ReleaseModel(pkDoctor);
    m_pkManager->ReleaseModel(pkNurse);
}

TEST_F(AssetManagerAnimationTest, AMissingAnimationLoadsTheFallbackUnderTheAskedName) {
    WriteAnimation("Gamedata/EngineData/MissingAnimation.kf", "missing", {{0.5f, "oops"}});
    WriteAnimation("Gamedata/Animations/Walk.kf", "walk");
    WritePack("Animations.pak", {"Gamedata/EngineData/MissingAnimation.kf", "Gamedata/Animations/Walk.kf"});
    ASSERT_NE(BrAssetManager::OpenAnimationPack("Animations.pak"), nullptr);
    BrAnimationResource* pkWalk = m_pkManager->GetAnimationResource("Walk", false);
    BrAnimationResource* pkRun = m_pkManager->GetAnimationResource("Run", false);
    // Walk comes from the same pack under its own sequence name, which shows that the fallback
    // replaces only what cannot be found.
    EXPECT_STREQ(pkWalk->GetSequence()->GetName(), "walk");
    ASSERT_TRUE(pkRun->IsLoaded());
    // The resource keeps the requested name while its sequence and keys come from the fallback
    // file, so a later request for "run" finds this same entry.
    EXPECT_STREQ(pkRun->GetName(), "Run");
    EXPECT_STREQ(pkRun->GetSequence()->GetName(), "missing");
    EXPECT_EQ(KeysOf(pkRun), (std::vector<std::pair<std::string, float>>{{"oops", 0.5f}}));
    EXPECT_EQ(m_pkManager->GetAnimationResource("run", false), pkRun);
}

TEST_F(AssetManagerAnimationTest, WithoutTheFallbackFileAnEmptySequenceStandsInReportedOnce) {
    BrAnimationResource* pkRun = m_pkManager->GetAnimationResource("Run", false);
    m_pkManager->GetAnimationResource("Jump", false);
    ASSERT_TRUE(pkRun->IsLoaded());
    EXPECT_STREQ(pkRun->GetSequence()->GetName(), "MissingAnimation");
    // Two different names fail here, yet the missing fallback file is reported a single time.
    ASSERT_EQ(m_kMessages.size(), 1u);
    // The search is case-sensitive, so the message has to spell the folder "GameData", unlike the
    // paths the tests write.
    EXPECT_NE(m_kMessages[0].find("GameData/EngineData/MissingAnimation.kf"), std::string::npos);
}

TEST_F(AssetManagerAnimationTest, AFileWithoutASequenceLeavesTheResourceUnloadedButItsEntryDone) {
    NiPointer<NiNode> spNode = new NiNode();
    WriteModel("Gamedata/Animations/Odd.kf", spNode);
    const BrAnimationResource* pkOdd = m_pkManager->GetAnimationResource("Odd", false);
    EXPECT_FALSE(pkOdd->IsLoaded());
    EXPECT_EQ(pkOdd->GetSequence(), nullptr);
    // LOADED on the entry means that the load attempt is over, not that a sequence exists;
    // IsLoaded on the resource tells the two apart.
    EXPECT_EQ(m_pkManager->GetAnimationEntryAt(0)->m_uiState, BrAssetManager::LOADED);
    ASSERT_FALSE(m_kMessages.empty());
    EXPECT_NE(m_kMessages[0].find("Animation not valid: Odd"), std::string::npos);
}

TEST_F(AssetManagerAnimationTest, DeferredAnimationsWaitAndCountInTheLoadCounts) {
    WriteAnimation("Gamedata/Animations/Walk.kf", "walk");
    WriteModel("Gamedata/Models/Bed.nif", NiPointer<NiNode>(new NiNode()));
    m_pkManager->GetModelResource("Bed", false, false);
    BrAnimation* pkHandle = m_pkManager->GetAnimation("Walk", true);
    BrAnimationResource* pkWalk = pkHandle->GetResource();
    EXPECT_FALSE(pkWalk->IsLoaded());
    EXPECT_EQ(pkHandle->GetSequence(), nullptr);
    std::uint32_t uiTotal = 0;
    std::uint32_t uiLoaded = 0;
    m_pkManager->GetLoadCounts(uiTotal, uiLoaded);
    // The totals take in models and animations: Bed is loaded and Walk is waiting, hence one of
    // two.
    EXPECT_EQ(uiTotal, 2u);
    EXPECT_EQ(uiLoaded, 1u);
    // Asking for a handle without deferral completes the waiting load of the shared resource,
    // which raises the loaded count to two.
    BrAnimation* pkSecond = m_pkManager->CreateAnimationHandle(pkWalk, false);
    ASSERT_NE(pkSecond, nullptr);
    EXPECT_TRUE(pkWalk->IsLoaded());
    m_pkManager->GetLoadCounts(uiTotal, uiLoaded);
    EXPECT_EQ(uiLoaded, 2u);
    m_pkManager->ReleaseAnimation(pkHandle);
    m_pkManager->ReleaseAnimation(pkSecond);
    m_pkManager->ReleaseAnimation(nullptr);
}

TEST_F(AssetManagerAnimationTest, EachHandleCopiesTheSequenceOnFirstUseAndAgainAfterARelease) {
    WriteAnimation("Gamedata/Animations/Walk.kf", "walk");
    BrAnimation* pkOne = m_pkManager->GetAnimation("Walk", false);
    BrAnimation* pkTwo = m_pkManager->GetAnimation("walk", false);
    ASSERT_EQ(pkOne->GetResource(), pkTwo->GetResource());
    // The smart pointer keeps the first copy alive after ReleaseSequence. Otherwise the next copy
    // could be allocated at the same address and the last comparison would prove nothing.
    NiPointer<NiControllerSequence> spFirst = pkOne->GetSequence();
    ASSERT_NE(spFirst, nullptr);
    EXPECT_NE(spFirst.Get(), pkOne->GetResource()->GetSequence());
    EXPECT_STREQ(spFirst->GetName(), "walk");
    EXPECT_EQ(pkOne->GetSequence(), spFirst);
    EXPECT_NE(pkTwo->GetSequence(), spFirst);
    pkOne->ReleaseSequence();
    EXPECT_NE(pkOne->GetSequence(), spFirst);
    m_pkManager->ReleaseAnimation(pkOne);
    m_pkManager->ReleaseAnimation(pkTwo);
}

TEST_F(AssetManagerAnimationTest, AResourceFromElsewhereGetsNoHandleAndAMessage) {
    BrAnimationResource kStray("Stray");
    // The resource is built on the stack and never entered the cache. It and the null pointer are
    // each refused with a message of their own.
    EXPECT_EQ(m_pkManager->CreateAnimationHandle(&kStray, false), nullptr);
    EXPECT_EQ(m_pkManager->CreateAnimationHandle(nullptr, false), nullptr);
    ASSERT_EQ(m_kMessages.size(), 2u);
    EXPECT_NE(m_kMessages[0].find("not in this manager's cache"), std::string::npos);
}

TEST_F(AssetManagerAnimationTest, AFullAnimationCacheAnswersTheFallbackAndSaysSo) {
    for (std::uint32_t i = 0; i < BrAssetManager::kMaxAnimations; ++i) {
        // Deferred requests fill every slot without loading a file for each name.
        m_pkManager->GetAnimationResource(("A" + std::to_string(i)).c_str(), true);
    }
    m_kMessages.clear();
    BrAnimation* pkOverflow = m_pkManager->GetAnimation("OneTooMany", false);
    // The fallback resource is not counted among the cached animations, so the count stays at the
    // limit.
    EXPECT_EQ(m_pkManager->GetAnimationCount(), BrAssetManager::kMaxAnimations);
    EXPECT_TRUE(pkOverflow->GetResource()->IsLoaded());
    EXPECT_STREQ(pkOverflow->GetResource()->GetName(), "MissingAnimation");
    ASSERT_FALSE(m_kMessages.empty());
    EXPECT_NE(m_kMessages[0].find("OneTooMany"), std::string::npos);
    // Although it stands outside the count, the manager accepts its own fallback resource for
    // further handles, unlike a foreign one.
    BrAnimation* pkAgain = m_pkManager->CreateAnimationHandle(pkOverflow->GetResource(), false);
    EXPECT_NE(pkAgain, nullptr);
    m_pkManager->ReleaseAnimation(pkAgain);
    m_pkManager->ReleaseAnimation(pkOverflow);
}

TEST_F(AssetManagerAnimationTest, TheDebugPageListsAnimationsAndPurgingFreesThem) {
    WriteAnimation("Gamedata/Animations/Walk.kf", "walk");
    m_pkManager->GetAnimationResource("Walk", false);
    m_pkManager->GetAnimationResource("Run", true);
    m_pkManager->OnOpen();
    const BrDebugPageItem* pkItem = m_pkManager->FindItem("Walk");
    ASSERT_NE(pkItem, nullptr);
    EXPECT_EQ(pkItem->m_uiColumn, 72u);
    EXPECT_EQ(pkItem->m_uiRow, 4u);
    // Purging also removes Run, which was still waiting. Resource pointers obtained earlier must
    // not be used after this; Walk is requested anew and loads from its file again.
    m_pkManager->PurgeCaches(false);
    EXPECT_EQ(m_pkManager->GetAnimationCount(), 0u);
    EXPECT_TRUE(m_pkManager->GetAnimationResource("Walk", false)->IsLoaded());
}

}  // namespace
