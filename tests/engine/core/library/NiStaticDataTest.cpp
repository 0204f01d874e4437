#include "engine/core/library/NiCoreLibrary.h"
#include "engine/core/library/NiLibraryHook.h"
#include "engine/core/library/NiStaticData.h"
#include "engine/core/object/NiObject.h"
#include "engine/core/stream/NiObjectStream.h"

#include "tests/support/engine/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Libraries added here stay in the process-wide table; their functions only log, so
// later start-ups in this process run them harmlessly.
std::vector<std::string>& CallLog() {
    static std::vector<std::string> s_kLog;
    return s_kLog;
}

// The log entries of the libraries named by the letters; other tests' libraries stay in the
// table and log too.
std::vector<std::string> EntriesOf(const std::string& kNames) {
    std::vector<std::string> kOwn;
    for (const std::string& kEntry : CallLog()) {
        if (kNames.find(kEntry.back()) != std::string::npos) kOwn.push_back(kEntry);
    }
    return kOwn;
}

template <char NAME>
struct LoggingLibrary {
    static inline bool ms_bStarted = false;
    static inline std::uint32_t ms_uiHookCount = 0;
    static void Startup() {
        if (ms_bStarted) return;
        ms_bStarted = true;
        CallLog().push_back(std::string("start ") + NAME);
    }
    static void Shutdown() {
        if (!ms_bStarted) return;
        ms_bStarted = false;
        CallLog().push_back(std::string("stop ") + NAME);
    }
    static void Hook() {
        NiLibraryHook kHook(ms_uiHookCount, NiLibraryHook::Role::FURTHER, &Startup, &Shutdown);
    }
    static void HookAt(std::uint32_t uiRank) { NiLibraryHook kHook(ms_uiHookCount, uiRank, &Startup, &Shutdown); }
};

void NoOp() {}

class NiStaticDataTest : public ::testing::Test {
protected:
    void TearDown() override { NiStaticData::Shutdown(); }
};

TEST_F(NiStaticDataTest, CoreLibraryIsRegisteredBeforeTheProgramEntry) {
    NiStaticData::Startup();
    EXPECT_TRUE(NiCoreLibrary::IsStarted());
    EXPECT_TRUE(NiStaticData::AreSystemServicesStarted());
    EXPECT_TRUE(NiObjectStream::HasRegistry());
}

TEST_F(NiStaticDataTest, StartingTwiceStartsNothingTwiceAndStoppingAloneDoesNothing) {
    NiStaticData::Shutdown();
    EXPECT_FALSE(NiObjectStream::HasRegistry());
    EXPECT_FALSE(NiStaticData::AreSystemServicesStarted());

    NiStaticData::Startup();
    NiObjectStream::RegisterCreator("TestOnlyName", []() -> NiObject* { return nullptr; });
    NiStaticData::Startup();
    // A second core start-up would have made a fresh registry without the extra name.
    EXPECT_NE(NiObjectStream::FindCreator("TestOnlyName"), nullptr);
}

TEST_F(NiStaticDataTest, ShutDownLeavesNoCreatorBehind) {
    NiStaticData::Startup();
    ASSERT_GT(NiCoreLibrary::GetCreatorCount(), 0u);
    for (std::uint32_t i = 0; i < NiCoreLibrary::GetCreatorCount(); ++i) {
        EXPECT_NE(NiObjectStream::FindCreator(NiCoreLibrary::GetCreatorName(i)), nullptr)
            << NiCoreLibrary::GetCreatorName(i);
    }
    NiStaticData::Shutdown();
    EXPECT_EQ(NiObjectStream::CreateObjectByName("NiExtraData"), nullptr);
}

TEST_F(NiStaticDataTest, FurtherLibrariesRunInRegistrationOrderBothWays) {
    NiStaticData::Startup();
    CallLog().clear();
    // A library whose hook is constructed by several files registers once.
    LoggingLibrary<'a'>::Hook();
    LoggingLibrary<'a'>::Hook();
    LoggingLibrary<'b'>::Hook();

    NiStaticData::Startup();
    NiStaticData::Shutdown();
    EXPECT_EQ(EntriesOf("ab"), (std::vector<std::string>{"start a", "start b", "stop a", "stop b"}));
    EXPECT_FALSE(NiCoreLibrary::IsStarted());
}

// Static initialisation may run the hooks in any order; start-up and shut-down follow the
// ranks (ties in registration order), the unranked libraries last.
TEST_F(NiStaticDataTest, FurtherLibrariesRunInRankOrderWhateverOrderTheyRegisteredIn) {
    LoggingLibrary<'c'>::HookAt(NiStaticData::RANK_COLLISION);
    LoggingLibrary<'r'>::HookAt(NiStaticData::RANK_RENDERER);
    LoggingLibrary<'u'>::Hook();
    LoggingLibrary<'p'>::HookAt(NiStaticData::RANK_PARTICLES);
    LoggingLibrary<'n'>::HookAt(NiStaticData::RANK_ANIMATION);
    LoggingLibrary<'q'>::HookAt(NiStaticData::RANK_PARTICLES);
    CallLog().clear();
    NiStaticData::Startup();
    NiStaticData::Shutdown();
    EXPECT_EQ(EntriesOf("crupnq"), (std::vector<std::string>{"start n", "start p", "start q", "start r", "start c", "start u",
                                              "stop n", "stop p", "stop q", "stop r", "stop c", "stop u"}));
    for (std::uint32_t i = 1; i < NiStaticData::GetLibraryCount(); ++i) {
        EXPECT_LE(NiStaticData::GetLibraryRank(i - 1), NiStaticData::GetLibraryRank(i));
    }
}

// Every class the core library registers loads back from a file it wrote as the class its
// name creates.
TEST_F(NiStaticDataTest, EveryRegisteredClassRoundTripsThroughTheStream) {
    NiStaticData::Startup();
    for (std::uint32_t i = 0; i < NiCoreLibrary::GetCreatorCount(); ++i) {
        const char* pcName = NiCoreLibrary::GetCreatorName(i);
        SCOPED_TRACE(pcName);
        NiPointer<NiObject> spObject = NiObjectStream::CreateObjectByName(pcName);
        ASSERT_NE(spObject, nullptr);

        const std::string kSaved = test_support::SaveToBytes(spObject);
        NiObjectStream kLoader;
        ASSERT_TRUE(kLoader.LoadFromBuffer(kSaved.data(), static_cast<std::uint32_t>(kSaved.size())))
            << kLoader.GetErrorText();
        ASSERT_EQ(kLoader.GetTopLevelObjectCount(), 1u);
        NiObject* pkLoaded = kLoader.GetTopLevelObjectAt(0);
        EXPECT_TRUE(pkLoaded->HasExactType(*spObject->GetTypeObject()));
        EXPECT_TRUE(spObject->EqualsObject(pkLoaded));
    }
}

// Filling the process-wide table would refuse every later registration in this process, so
// the test fills it in a child process of its own.
TEST(NiStaticDataTableTest, TheLibraryTableRefusesASeventeenthLibrary) {
    EXPECT_EXIT(
        {
            while (NiStaticData::GetLibraryCount() < NiStaticData::MAX_LIBRARIES) {
                if (!NiStaticData::AddLibrary(&NoOp, &NoOp)) std::_Exit(2);
            }
            const bool bRefused = !NiStaticData::AddLibrary(&NoOp, &NoOp);
            std::_Exit(bRefused && NiStaticData::GetLibraryCount() == NiStaticData::MAX_LIBRARIES ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "table of engine libraries is full; library not added");
}

}  // namespace
