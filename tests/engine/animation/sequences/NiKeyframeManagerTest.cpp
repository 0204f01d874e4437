/*
 * Builds small animation files byte by byte in memory, loads them through the engine's stream and
 * checks which sequences a keyframe manager ends up holding. The fixture swaps the engine's file
 * factory for a lookup in a map, so external sequence files are served from strings, and it
 * gathers debug output in a log. Tests fill that map first, then load a manager or call
 * AddSequence, and judge the result by the manager's contents, the list of requested paths and the
 * log. The cases cover linked, embedded and external sequences, refused paths, failed loads,
 * circular references, duplication and saving.
 */
#include "engine/animation/library/NiAnimationLibrary.h"
#include "engine/animation/sequences/NiKeyframeManager.h"
#include "engine/animation/sequences/NiSequence.h"
#include "engine/animation/sequences/NiTextKeyExtraData.h"
#include "engine/core/system/NiMemoryStream.h"
#include "engine/core/system/NiSystem.h"

#include "platform/PlatformMessage.h"

#include "tests/engine/animation/sequences/LegacySequenceBytes.h"
#include "tests/support/NifFile.h"
#include "tests/support/engine/OldVersionStream.h"
#include "tests/support/engine/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace legacy_sequence_test;
using test_support::NifFile;
namespace nif = test_support::nif;

// The two versions on either side of the layout change: a reader at the first expects sequence
// data embedded in the manager, one at the second expects links to separate sequence objects.
constexpr std::uint32_t V4_1_0_2 = 0x04010002;
constexpr std::uint32_t V4_1_0_3 = 0x04010003;

// The time controller's part of a manager alone in a file: no next, no target.
NifBytes& ManagerHead(NifBytes& b, std::uint32_t uiSequences) {
    // The sequence count goes last, so the caller must append exactly that many entries right
    // after this call.
    return b.U32(NONE).U16(0x000C).F32(1.0f).F32(0.0f).F32(0.0f).F32(1.0f).U32(NONE).U32(uiSequences);
}
// A leading 1 marks an entry that lives in another file: sequence name, file name, then the index
// of the wanted top-level object in that file.
NifBytes& External(NifBytes& b, const char* pcName, const char* pcFile, std::uint32_t uiIndex) {
    return b.U8(1).Name(pcName).Name(pcFile).U32(uiIndex);
}
// A leading 0 marks an entry held in this file. The link is the object's position in the file, so
// Inline(b, 1) refers to what is written after Begin(1).
NifBytes& Inline(NifBytes& b, std::uint32_t uiLink) {
    return b.U8(0).U32(uiLink);
}

// Passes the length explicitly, because the data contains zero bytes that would otherwise cut the
// string short.
std::string Bytes(const NifBytes& kBytes) {
    return std::string(reinterpret_cast<const char*>(kBytes.Data()), kBytes.Size());
}

// A 4.2.1.0 file whose top-level object is the sequence "idle" with one entry.
std::string IdleFile() {
    NifFile kFile(nif::V4_2_1_0, {"NiSequence"});
    Sequence(kFile.Begin(0), "idle", NONE, {{"bone0", NONE}});
    return Bytes(kFile.End());
}

// Files are served from memory by name; every name asked for is noted.
class NiKeyframeManagerTest : public test_support::EngineStreamTest {
protected:
    void SetUp() override {
        EngineStreamTest::SetUp();
        NiAnimationLibrary::Startup();
        // The factory lambda captures nothing and reaches the fixture through this pointer, so it
        // has to be set before any file is requested.
        ms_pkCurrent = this;
        NiSetFileObjectFactory([](const char* pcPath, NiFileMode eMode, unsigned int) -> NiByteStream* {
            // Noted before the lookup, so requests that fail are listed too. An empty list
            // therefore means that no open was even tried.
            ms_pkCurrent->m_kOpened.emplace_back(pcPath);
            const auto kFound = ms_pkCurrent->m_kFiles.find(pcPath);
            // The lookup compares the exact spelling; a path written differently needs its own
            // entry in the map.
            if (eMode != NI_FILE_READ || kFound == ms_pkCurrent->m_kFiles.end()) return nullptr;
            return new NiMemoryStream(kFound->second.data(), static_cast<unsigned int>(kFound->second.size()));
        });
        platform::SetDebugOutputSink(
            [](std::string_view kText, void* pvLog) { static_cast<std::string*>(pvLog)->append(kText); }, &m_kLog);
        m_kFiles["anims/idle.kf"] = IdleFile();
    }
    void TearDown() override {
        // The sink and the factory both lead into this fixture, so they are unhooked before it is
        // destroyed.
        platform::SetDebugOutputSink(nullptr, nullptr);
        NiSetFileObjectFactory(nullptr);
        ms_pkCurrent = nullptr;
        NiAnimationLibrary::Shutdown();
        EngineStreamTest::TearDown();
    }

    // A 4.2.1.0 file of a manager (object 0) whose one external entry names the file.
    NiKeyframeManager* LoadWithExternal(const char* pcName, const char* pcFile, std::uint32_t uiIndex = 0) {
        NifFile kFile(nif::V4_2_1_0, {"NiKeyframeManager"});
        External(ManagerHead(kFile.Begin(0), 1), pcName, pcFile, uiIndex);
        return LoadTop<NiKeyframeManager>(kFile.End());
    }

    static NiKeyframeManagerTest* ms_pkCurrent;
    std::map<std::string, std::string> m_kFiles;
    // Paths as they were requested, in order and with repeats, until a test clears the list.
    std::vector<std::string> m_kOpened;
    std::string m_kLog;
};

NiKeyframeManagerTest* NiKeyframeManagerTest::ms_pkCurrent = nullptr;

// The external entry sits between two linked ones, so the second link is only read correctly if
// the external entry was consumed to its exact length.
TEST_F(NiKeyframeManagerTest, KeepsLinkedInlineSequencesAndExternalOnesByName) {
    struct Case {
        const char* pcEntryName;
        const char* pcKeptAs;
    };
    // An empty name keeps the loaded sequence's own.
    const Case kCases[] = {{"", "idle"}, {"wave", "wave"}};
    for (const Case& kCase : kCases) {
        SCOPED_TRACE(kCase.pcKeptAs);
        // The list outlives a pass of the loop; without this the second case would see two
        // requests instead of one.
        m_kOpened.clear();
        NifFile kFile(nif::V4_2_1_0, {"NiKeyframeManager", "NiSequence", "NiSequence"});
        NifBytes& kManager = ManagerHead(kFile.Begin(0), 3);
        Inline(kManager, 1);
        External(kManager, kCase.pcEntryName, "anims/idle.kf", 0);
        Inline(kManager, 2);
        Sequence(kFile.Begin(1), "walk", NONE, {});
        Sequence(kFile.Begin(2), "run", NONE, {{"bone0", NONE}, {"bone1", NONE}});
        auto* pkManager = LoadTop<NiKeyframeManager>(kFile.End());
        ASSERT_NE(pkManager, nullptr) << m_kStream.GetErrorText();
        EXPECT_EQ(m_kOpened, std::vector<std::string>{"anims/idle.kf"});
        EXPECT_EQ(pkManager->GetSequenceCount(), 3u);
        for (const char* pcName : {"walk", "run", kCase.pcKeptAs}) {
            NiSequence* pkSequence = pkManager->GetSequence(pcName);
            ASSERT_NE(pkSequence, nullptr) << pcName;
            EXPECT_STREQ(pkSequence->GetName(), pcName);
        }
        EXPECT_EQ(pkManager->GetSequence("run")->GetEntryCount(), 2u);
        // "bone0" comes from the external file's sequence, which shows that under the name "wave"
        // the content is still that of "idle".
        EXPECT_STREQ(pkManager->GetSequence(kCase.pcKeptAs)->GetEntryName(0), "bone0");
    }
}

// The entry counts tell the two apart: the first "walk" has none and the second has one, so a
// count of 1 proves that the later one replaced the earlier.
TEST_F(NiKeyframeManagerTest, OfTwoSequencesOfOneNameTheLaterStays) {
    NifFile kFile(nif::V4_2_1_0, {"NiKeyframeManager", "NiSequence", "NiSequence"});
    Inline(Inline(ManagerHead(kFile.Begin(0), 2), 1), 2);
    Sequence(kFile.Begin(1), "walk", NONE, {});
    Sequence(kFile.Begin(2), "walk", NONE, {{"bone0", NONE}});
    auto* pkManager = LoadTop<NiKeyframeManager>(kFile.End());
    ASSERT_NE(pkManager, nullptr) << m_kStream.GetErrorText();
    ASSERT_EQ(pkManager->GetSequenceCount(), 1u);
    EXPECT_EQ(pkManager->GetSequence("walk")->GetEntryCount(), 1u);
}

TEST_F(NiKeyframeManagerTest, FilesBefore4103CarryTheirSequencesInlineForEachManager) {
    // Two managers: each resolves its own sequences from what it read.
    NifFile kFile(nif::V4_2_1_0, {"NiKeyframeManager", "NiKeyframeManager", "NiTextKeyExtraData",
                                  "NiKeyframeController", "NiKeyframeData"});
    // In the old layout the 0 byte is followed directly by the sequence's own data rather than by
    // a link, so the sequence is written into the manager's bytes.
    ManagerHead(kFile.Begin(0), 1).U8(0);
    Sequence(kFile.Bytes(), "walk", 2, {{"bone0", 3}, {"bone1", NONE}}, 5);
    ManagerHead(kFile.Begin(1), 2).U8(0);
    // The trailing 0 byte belongs to the next entry, "jump", not to "run".
    Sequence(kFile.Bytes(), "run", NONE, {{"bone2", 3}}, 6).U8(0);
    Sequence(kFile.Bytes(), "jump", NONE, {});
    TextKeys(kFile.Begin(2), NONE, {{0.0f, "start"}});
    KeyframeController(kFile.Begin(3), NONE, NONE, 4);
    EmptyKeyframeData(kFile.Begin(4));
    const NifBytes& kBytes = kFile.End({0, 1});

    test_support::OldVersionStream kReader(V4_1_0_2);
    ASSERT_TRUE(kReader.LoadFromBuffer(kBytes.Data(), kBytes.Size())) << kReader.GetErrorText();
    auto* pkFirst = NiDynamicCast<NiKeyframeManager>(kReader.GetTopLevelObjectAt(0));
    auto* pkSecond = NiDynamicCast<NiKeyframeManager>(kReader.GetTopLevelObjectAt(1));
    ASSERT_NE(pkFirst, nullptr);
    ASSERT_NE(pkSecond, nullptr);

    ASSERT_EQ(pkFirst->GetSequenceCount(), 1u);
    NiSequence* pkWalk = pkFirst->GetSequence("walk");
    ASSERT_NE(pkWalk, nullptr);
    EXPECT_EQ(pkWalk->GetUnusedValue(), 5u);
    ASSERT_NE(pkWalk->GetTextKeys(), nullptr);
    EXPECT_STREQ(pkWalk->GetTextKeys()->GetKeys()[0].GetText(), "start");
    // Only two entries were read, yet the array has room for a full step: capacity is not the same
    // as the entry count.
    EXPECT_EQ(pkWalk->GetEntryCapacity(), NiSequence::ENTRY_ARRAY_STEP);
    ASSERT_EQ(pkWalk->GetEntryCount(), 2u);
    EXPECT_STREQ(pkWalk->GetEntryName(0), "bone0");
    EXPECT_NE(pkWalk->GetEntryController(0), nullptr);
    EXPECT_STREQ(pkWalk->GetEntryName(1), "bone1");
    EXPECT_EQ(pkWalk->GetEntryController(1), nullptr);

    ASSERT_EQ(pkSecond->GetSequenceCount(), 2u);
    NiSequence* pkRun = pkSecond->GetSequence("run");
    ASSERT_NE(pkRun, nullptr);
    EXPECT_EQ(pkRun->GetUnusedValue(), 6u);
    // "run" has no text keys while "walk" in the first manager does, so a link must not carry over
    // from one manager to the other.
    EXPECT_EQ(pkRun->GetTextKeys(), nullptr);
    ASSERT_EQ(pkRun->GetEntryCount(), 1u);
    // Both entries link to object 3, so the managers share one controller instance instead of
    // getting a copy each.
    EXPECT_EQ(pkRun->GetEntryController(0), pkWalk->GetEntryController(0));
    ASSERT_NE(pkSecond->GetSequence("jump"), nullptr);
    EXPECT_EQ(pkSecond->GetSequence("jump")->GetEntryCount(), 0u);
}

TEST_F(NiKeyframeManagerTest, TheLinkedFormStartsAt4103) {
    NifFile kFile(nif::V4_2_1_0, {"NiKeyframeManager", "NiSequence"});
    Inline(ManagerHead(kFile.Begin(0), 1), 1);
    Sequence(kFile.Begin(1), "walk", NONE, {});
    const NifBytes& kBytes = kFile.End();
    test_support::OldVersionStream kReader(V4_1_0_3);
    ASSERT_TRUE(kReader.LoadFromBuffer(kBytes.Data(), kBytes.Size())) << kReader.GetErrorText();
    auto* pkManager = NiDynamicCast<NiKeyframeManager>(kReader.GetTopLevelObjectAt(0));
    ASSERT_NE(pkManager, nullptr);
    EXPECT_NE(pkManager->GetSequence("walk"), nullptr);
}

TEST_F(NiKeyframeManagerTest, ExternalFilesOutsideTheProgramsFoldersAreNotOpened) {
    // Covers rooted paths, drive letters with and without a separator, and ".." as a path
    // component with either slash. "anims\..\idle.kf" would still end up inside the folder but is
    // refused as well, so the component itself counts, not where the path leads.
    const char* apcRefused[] = {"/anims/idle.kf", "\\anims\\idle.kf", "C:\\anims\\idle.kf", "c:idle.kf",
                                "../idle.kf",     "anims/../../idle.kf", "anims\\..\\idle.kf", "anims/.."};
    for (const char* pcFile : apcRefused) {
        SCOPED_TRACE(pcFile);
        m_kOpened.clear();
        m_kLog.clear();
        // The file is made available under the refused name, so an empty manager can only come
        // from the refusal and not from a missing file.
        m_kFiles[pcFile] = IdleFile();
        NiKeyframeManager* pkManager = LoadWithExternal("", pcFile);
        ASSERT_NE(pkManager, nullptr) << m_kStream.GetErrorText();
        EXPECT_EQ(pkManager->GetSequenceCount(), 0u);
        EXPECT_TRUE(m_kOpened.empty());
        EXPECT_NE(m_kLog.find("skipped"), std::string::npos);
    }
    // Names that only look alike are files like any other.
    for (const char* pcFile : {"anims/..idle.kf", "anims/./idle.kf"}) {
        SCOPED_TRACE(pcFile);
        m_kFiles[pcFile] = IdleFile();
        NiKeyframeManager* pkManager = LoadWithExternal("", pcFile);
        ASSERT_NE(pkManager, nullptr) << m_kStream.GetErrorText();
        EXPECT_NE(pkManager->GetSequence("idle"), nullptr);
    }
}

TEST_F(NiKeyframeManagerTest, ExternalSequencesThatCannotBeLoadedAreSkipped) {
    NifFile kOther(nif::V4_2_1_0, {"NiTextKeyExtraData"});
    TextKeys(kOther.Begin(0), NONE, {});
    m_kFiles["anims/keys.kf"] = Bytes(kOther.End());
    m_kFiles["anims/broken.kf"] = "not a file";
    struct Case {
        const char* pcFile;
        std::uint32_t uiIndex;
    };
    // Four ways to fail: no such file, unreadable content, an index past the only top-level
    // object, and an object that is not a sequence.
    const Case kCases[] = {{"anims/missing.kf", 0}, {"anims/broken.kf", 0}, {"anims/idle.kf", 1}, {"anims/keys.kf", 0}};
    for (const Case& kCase : kCases) {
        SCOPED_TRACE(kCase.pcFile);
        NiKeyframeManager* pkManager = LoadWithExternal("walk", kCase.pcFile, kCase.uiIndex);
        ASSERT_NE(pkManager, nullptr) << m_kStream.GetErrorText();
        EXPECT_EQ(pkManager->GetSequenceCount(), 0u);
        // The direct call fails for the same reasons but reports it, whereas loading a manager
        // just drops the entry and succeeds.
        EXPECT_FALSE(pkManager->AddSequence(kCase.pcFile, kCase.uiIndex, "walk"));
    }
    NiPointer<NiKeyframeManager> spManager = new NiKeyframeManager();
    // A null name acts like an empty one in a file: the sequence keeps its own name.
    EXPECT_TRUE(spManager->AddSequence("anims/idle.kf", 0, nullptr));
    EXPECT_NE(spManager->GetSequence("idle"), nullptr);
}

TEST_F(NiKeyframeManagerTest, FilesNamingEachOtherAreEachLoadedOnceInAChain) {
    // a.kf's manager names b.kf, whose manager names a.kf (spelt differently) back; each
    // file's sequence is its second top-level object.
    auto Chained = [](const char* pcOther, const char* pcSequence) {
        NifFile kFile(nif::V4_2_1_0, {"NiKeyframeManager", "NiSequence"});
        // Index 1 picks the sequence, since the manager is top-level object 0. Loading the file
        // still loads that manager, which is what sets off the next file.
        External(ManagerHead(kFile.Begin(0), 1), "", pcOther, 1);
        Sequence(kFile.Begin(1), pcSequence, NONE, {});
        return Bytes(kFile.End({0, 1}));
    };
    m_kFiles["a.kf"] = Chained("b.kf", "from a");
    m_kFiles["b.kf"] = Chained("./a.kf", "from b");

    NiPointer<NiKeyframeManager> spManager = new NiKeyframeManager();
    // a.kf loads b.kf, whose manager asks for "./a.kf". That is recognised as the file still being
    // loaded and refused before the factory is called, hence two requests. Only that inner entry
    // is lost, so the outer call succeeds.
    ASSERT_TRUE(spManager->AddSequence("a.kf", 1, nullptr));
    EXPECT_NE(spManager->GetSequence("from a"), nullptr);
    EXPECT_EQ(m_kOpened, (std::vector<std::string>{"a.kf", "b.kf"}));
    EXPECT_NE(m_kLog.find("already being loaded"), std::string::npos);

    // Once the chain has ended, the same file loads again.
    EXPECT_TRUE(spManager->AddSequence("b.kf", 1, nullptr));
    EXPECT_NE(spManager->GetSequence("from b"), nullptr);
}

TEST_F(NiKeyframeManagerTest, IsSharedByCopiesAndStreamsOnlyAsATimeController) {
    NiPointer<NiKeyframeManager> spManager = new NiKeyframeManager();
    ASSERT_TRUE(spManager->AddSequence("anims/idle.kf", 0, nullptr));
    // Duplicating returns the very same object, so copies share one manager and its sequences.
    EXPECT_EQ(spManager->Duplicate(), spManager);
    NiPointer<NiKeyframeManager> spEmpty = new NiKeyframeManager();
    // One manager holds "idle" and the other nothing, yet they compare equal: sequences take no
    // part in the comparison, nor in the saved bytes below.
    EXPECT_TRUE(spManager->EqualsObject(spEmpty));
    EXPECT_EQ(test_support::SaveToBytes(spManager), test_support::SaveToBytes(spEmpty));
    // It writes an empty sequence table, so what it saves loads again as an empty manager.
    auto* pkReloaded = LoadTop<NiKeyframeManager>(test_support::SaveToBytes(spManager));
    ASSERT_NE(pkReloaded, nullptr) << m_kStream.GetErrorText();
    EXPECT_EQ(pkReloaded->GetSequenceCount(), 0u);
    EXPECT_TRUE(pkReloaded->EqualsObject(spManager));
}

}  // namespace
