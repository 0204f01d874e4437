/*
 * Exercises NiObjectStream by loading hand-built file bytes and by saving object graphs, then
 * checks the resulting objects, error codes, texts, reference counts and bytes. Small builders lay
 * out headers, tables and leaves as each file version wants them, so one test body can cover
 * several layouts. Test classes registered under made-up names run inside the load and note what
 * reaches them in global logs, which a test must clear or preset before the load it inspects. The
 * creator registry is static and is made and destroyed around every test, while error state
 * belongs to a stream and outlasts a later successful load. That is why loops which check errors
 * or warnings case by case build a fresh stream each time round.
 */
#include "engine/core/stream/NiObjectStream.h"

#include "core/text/BrString.h"
#include "engine/core/stream/NiStreamCopy.h"
#include "engine/core/stream/NiStreamGroup.h"
#include "engine/core/stream/NiTextureCatalog.h"
#include "engine/core/system/NiFileObject.h"
#include "engine/core/system/NiMemoryStream.h"

#include "tests/support/NifBytes.h"
#include "tests/support/TempDirectory.h"
#include "tests/support/engine/StreamTestObjects.h"
#include "tests/support/engine/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace test_support::nif;
using stream_test::GroupedData;
using stream_test::StreamLeaf;
using stream_test::StreamNode;
using test_support::NifBytes;

// Google Test builds a new fixture for every test, so m_kStream starts fresh in each one. Within a
// test it is shared by all calls to Load, and an error left by one load is still there after the
// next one succeeds.
class NiObjectStreamTest : public ::testing::Test {
protected:
    // The registry has to exist before the creators are put into it. Creators a test registers
    // later, even under a name already in use, go into this same registry and end with it.
    void SetUp() override {
        NiObjectStream::CreateRegistry();
        stream_test::RegisterCreators();
    }
    // Runs before m_kStream is destroyed, since members outlive TearDown, so the stream may still
    // hold loaded objects when the registry goes. The registry test destroys the registry itself,
    // which makes this a second call there.
    void TearDown() override { NiObjectStream::DestroyRegistry(); }

    bool Load(const NifBytes& kBytes) { return m_kStream.LoadFromBuffer(kBytes.Data(), kBytes.Size()); }

    // Returns a borrowed pointer: the reference belongs to the stream's top-level list, so the
    // leaf may be gone after the next load or ClearTopLevelObjects.
    StreamLeaf* TopLeaf(std::uint32_t uiIndex = 0) {
        return NiDynamicCast<StreamLeaf>(m_kStream.GetTopLevelObjectAt(uiIndex));
    }

    NiObjectStream m_kStream;
};

// The framing around objects as the file of `uiVersion` lays it out, for files whose
// objects are all of the given classes (by index into `kClasses`).
NifBytes& Tables(NifBytes& kBytes, std::uint32_t uiVersion, const std::vector<std::string>& kClasses,
                 const std::vector<std::uint16_t>& kObjectClasses) {
    if (uiVersion >= 0x05000001) {
        kBytes.U16(static_cast<std::uint16_t>(kClasses.size()));
        for (const std::string& kName : kClasses) kBytes.Name(kName);
        for (std::uint16_t usClass : kObjectClasses) kBytes.U16(usClass);
    }
    // A group count of 0, so no group sizes follow. Tests that need a group write their tables by
    // hand instead of calling this helper.
    if (uiVersion >= 0x05000006) kBytes.U32(0);
    return kBytes;
}

// One leaf's contents in a file of `uiVersion`: the group index of its version window,
// then i32, f32, bool, u16 and the name.
NifBytes& Leaf(NifBytes& kBytes, std::uint32_t uiVersion, std::int32_t iValue, const char* pcName = "leaf") {
    if (uiVersion >= 0x05000006 && uiVersion <= 0x0A010071) kBytes.U32(0);
    // The float, bool and u16 are fixed, so a test that compares a whole leaf must expect 1.5f,
    // true and 0xBEEF. The builder is returned so that a caller can go straight on to the next
    // object or the top-level list.
    return kBytes.I32(iValue).F32(1.5f).U8(1).U16(0xBEEF).Name(pcName);
}

// A whole file with one leaf as its only top-level object.
NifBytes OneLeafFile(std::uint32_t uiVersion, std::int32_t iValue) {
    NifBytes kBytes;
    kBytes.Header(uiVersion, 1);
    Tables(kBytes, uiVersion, {"StreamLeaf"}, {0});
    // Same threshold as in Tables, the other way round: a file carries either the class table or a
    // name before each object, and writing both or neither would shift every byte that follows.
    if (uiVersion < 0x05000001) kBytes.Name("StreamLeaf");
    Leaf(kBytes, uiVersion, iValue);
    // The top-level list closes the file: a count of 1, then the link to object 0. Links are plain
    // indexes into the objects in file order.
    kBytes.U32(1).U32(0);
    return kBytes;
}

TEST_F(NiObjectStreamTest, ReadsEveryVersionFromOldestToNewestAndRefusesTheirNeighbours) {
    struct Case {
        std::uint32_t uiVersion;
        bool bLoads;
        std::uint32_t uiCode;
        const char* pcText;
    };
    const Case kCases[] = {
        {V4_2_0_255, false, 3, "NIF version is too old."},
        {V4_2_1_0, true, 0, ""},
        {V5_0_0_0, true, 0, ""},
        {V5_0_0_5, true, 0, ""},
        {V10_0_1_7, true, 0, ""},
        {V10_0_1_8, true, 0, ""},
        {V10_1_0_113, true, 0, ""},
        {V10_1_0_114, true, 0, ""},
        {V20_0_0_2, true, 0, ""},
        {V20_0_0_3, true, 0, ""},
        {V20_0_0_4, true, 0, ""},
        {V20_0_0_5, false, 4, "Unknown NIF version."},
    };
    for (const Case& kCase : kCases) {
        SCOPED_TRACE(testing::Message() << std::hex << kCase.uiVersion);
        // A shared stream would keep code 3 from the first row, and the next row, which expects
        // code 0, would fail although its load worked.
        NiObjectStream kStream;
        const NifBytes kBytes = OneLeafFile(kCase.uiVersion, 42);
        EXPECT_EQ(kStream.LoadFromBuffer(kBytes.Data(), kBytes.Size()), kCase.bLoads);
        EXPECT_EQ(kStream.GetErrorCode(), kCase.uiCode);
        EXPECT_STREQ(kStream.GetErrorText(), kCase.pcText);
        if (kCase.bLoads) {
            EXPECT_EQ(kStream.GetFileVersion(), kCase.uiVersion);
            ASSERT_EQ(kStream.GetTopLevelObjectCount(), 1u);
            // The expected leaf lives on the stack and is passed by plain address, so no counted
            // pointer may ever take hold of it.
            const StreamLeaf kExpected(42, 1.5f, true, 0xBEEF, "leaf");
            EXPECT_TRUE(kStream.GetTopLevelObjectAt(0)->EqualsObject(&kExpected));
        }
    }
}

// ReportDamage is handed a pointer into the very text it is about to replace. Skipping 7
// characters passes over "Cannot " and leaves "open file.", so source and destination overlap at
// different offsets. Emptying or overwriting the stored text before the new one has been taken
// would lose it.
TEST_F(NiObjectStreamTest, DamageReportedWithTheStreamsOwnErrorTextOrATailOfItKeepsThatText) {
    const struct {
        std::size_t uiSkip;
        const char* pcExpected;
    } akCases[] = {{0, "Cannot open file."}, {7, "open file."}};
    for (const auto& kCase : akCases) {
        SCOPED_TRACE(kCase.uiSkip);
        NiObjectStream kStream;
        // This failing load is there to fill the error text; ReportDamage then has to change the
        // code to NI_STREAM_DAMAGED while the words survive.
        ASSERT_FALSE(kStream.LoadFromPath("/no/such/folder/scene.nif"));
        ASSERT_STREQ(kStream.GetErrorText(), "Cannot open file.");
        kStream.ReportDamage(kStream.GetErrorText() + kCase.uiSkip);
        EXPECT_EQ(kStream.GetErrorCode(), NI_STREAM_DAMAGED);
        EXPECT_STREQ(kStream.GetErrorText(), kCase.pcExpected);
    }
}

TEST_F(NiObjectStreamTest, RefusesAHeaderLineWithoutFileFormatEvenWhenTheRestIsValid) {
    NifBytes kValid = OneLeafFile(V20_0_0_4, 1);
    std::string kBytes = kValid.Bytes();
    // Both strings have 11 characters, so nothing after them moves and one changed letter is the
    // whole difference from a file that loads. Replacing with another length would also alter the
    // line length and blur what is tested.
    kBytes.replace(kBytes.find("File Format"), 11, "File Formal");
    EXPECT_FALSE(m_kStream.LoadFromBuffer(kBytes.data(), static_cast<std::uint32_t>(kBytes.size())));
    EXPECT_EQ(m_kStream.GetErrorCode(), 2u);
    EXPECT_STREQ(m_kStream.GetErrorText(), "Not a NIF file");
}

TEST_F(NiObjectStreamTest, CutsTheHeaderLineAt127CharactersAndTakesTheNextBytesAsTheVersion) {
    NifBytes kBytes;
    kBytes.Text("File Format" + std::string(116, '-'));  // 127 characters, no line feed
    // These four bytes follow the 127 characters (11 + 116) directly, with no line feed between. A
    // loader that went on looking for the line's end would swallow them and read its version from
    // the wrong place. After the version come the endian byte, user version 0 and an object count
    // of 0.
    kBytes.U32(V20_0_0_4).U8(1).U32(0).U32(0);
    // No classes and no objects still leave a class count of 0 and a group count of 0 to write;
    // the last U32 is an empty top-level list.
    Tables(kBytes, V20_0_0_4, {}, {}).U32(0);
    EXPECT_TRUE(Load(kBytes)) << m_kStream.GetErrorText();
    EXPECT_EQ(m_kStream.GetFileVersion(), V20_0_0_4);
}

TEST_F(NiObjectStreamTest, UserVersionFieldAppearsAt10_0_1_8AndMustBeZero) {
    NifBytes kBytes;
    // The arguments after the version are object count 0, endian byte 1 and user version 1. The
    // refusal shares code 4 with an unknown file version, so the text is what tells the two apart.
    kBytes.Header(V10_0_1_8, 0, 1, 1);
    EXPECT_FALSE(Load(kBytes));
    EXPECT_EQ(m_kStream.GetErrorCode(), 4u);
    EXPECT_STREQ(m_kStream.GetErrorText(), "Unknown NIF user defined version.");
}

// Only the value 1 means the bytes need no swapping; 0, 2 and 0xFF must all act alike. A real file
// is used because the warning names the path it was loaded from.
TEST_F(NiObjectStreamTest, SwapsEveryElementAfterTheObjectCountWhenTheEndianByteIsNot1) {
    for (const std::uint8_t ucEndian : {std::uint8_t{0}, std::uint8_t{2}, std::uint8_t{0xFF}}) {
        SCOPED_TRACE(static_cast<int>(ucEndian));
        test_support::TempDirectory kFolder;
        NifBytes kBytes;
        // BigEndian comes after Header on purpose: the header, object count included, stays in its
        // usual order, and what is written from here on is swapped. Calling it earlier would
        // describe a file the loader does not expect.
        kBytes.Header(V20_0_0_3, 1, ucEndian).BigEndian();
        Tables(kBytes, V20_0_0_3, {"StreamLeaf"}, {0});
        kBytes.I32(-2).F32(0.25f).U8(7).U16(0x1234).Name("swapped").U32(1).U32(0);
        kFolder.WriteFile("big.nif", kBytes.Bytes());
        const std::string kPath = kFolder / "big.nif";

        NiObjectStream kStream;
        ASSERT_TRUE(kStream.LoadFromPath(kPath.c_str())) << kStream.GetErrorText();
        EXPECT_EQ(kStream.GetFileEndian(), ucEndian);
        EXPECT_EQ(kStream.GetErrorCode(), 0u);
        // A swapped file loads with code 0 yet leaves a text behind, so a non-empty error text
        // does not by itself mean that the load failed.
        EXPECT_EQ(std::string(kStream.GetErrorText()), "Warning: " + kPath + " has to be endian swapped.\n");
        const StreamLeaf kExpected(-2, 0.25f, true, 0x1234, "swapped");
        ASSERT_NE(kStream.GetTopLevelObjectAt(0), nullptr);
        EXPECT_TRUE(kStream.GetTopLevelObjectAt(0)->EqualsObject(&kExpected));
    }
}

TEST_F(NiObjectStreamTest, ReadsClassNamesOfUpTo255CharactersInEitherLayout) {
    // The registry keeps the name it is given, so it outlives the test.
    static const std::string kName(255, 'L');
    NiObjectStream::RegisterCreator(kName.c_str(), &StreamLeaf::Create);
    for (std::uint32_t uiVersion : {V5_0_0_0, V20_0_0_4}) {
        SCOPED_TRACE(testing::Message() << std::hex << uiVersion);
        NifBytes kBytes;
        kBytes.Header(uiVersion, 1);
        Tables(kBytes, uiVersion, {kName}, {0});
        if (uiVersion < 0x05000001) kBytes.Name(kName);
        Leaf(kBytes, uiVersion, 7).U32(1).U32(0);
        NiObjectStream kStream;
        ASSERT_TRUE(kStream.LoadFromBuffer(kBytes.Data(), kBytes.Size())) << kStream.GetErrorText();
        auto* pkLeaf = NiDynamicCast<StreamLeaf>(kStream.GetTopLevelObjectAt(0));
        ASSERT_NE(pkLeaf, nullptr);
        EXPECT_EQ(pkLeaf->m_iValue, 7);
    }
}

TEST_F(NiObjectStreamTest, OldFilesNameTheClassBeforeEachObjectAndCarryNoTables) {
    // 5.0.0.0: no class table, no group table, each object preceded by its class name.
    NifBytes kBytes;
    // Object 0 is a node with one child, link 1, and a null target. The child's bytes come later
    // in the file, so the link can be turned into a pointer only once the objects after the node
    // have been read.
    kBytes.Header(V5_0_0_0, 2).Name("StreamNode").U32(1).U32(1).U32(0xFFFFFFFF);
    kBytes.Name("StreamLeaf");
    Leaf(kBytes, V5_0_0_0, 9).U32(1).U32(0);
    ASSERT_TRUE(Load(kBytes)) << m_kStream.GetErrorText();
    auto* pkNode = NiDynamicCast<StreamNode>(m_kStream.GetTopLevelObjectAt(0));
    ASSERT_NE(pkNode, nullptr);
    ASSERT_EQ(pkNode->m_kChildren.size(), 1u);
    EXPECT_EQ(static_cast<StreamLeaf*>(pkNode->m_kChildren[0].Get())->m_iValue, 9);
}

TEST_F(NiObjectStreamTest, GroupIndexPrecedesObjectsFrom5_0_0_6To10_1_0_113Only) {
    for (std::uint32_t uiVersion : {V10_1_0_113, V10_1_0_114}) {
        SCOPED_TRACE(testing::Message() << std::hex << uiVersion);
        NifBytes kBytes;
        // One class, one object of class 0, then a group table with one group of 8 bytes, which is
        // exactly the two floats of one GroupedData.
        kBytes.Header(uiVersion, 1).U16(1).Name("GroupedData").U16(0).U32(1).U32(8);
        // If the newer layout were read as the older one, the bytes of 3.0f would be taken for the
        // group index and every later value would move by four bytes. The float checks below would
        // catch that, as would a load that fails.
        if (uiVersion <= V10_1_0_113) kBytes.U32(1);
        kBytes.F32(3.0f).F32(4.0f).U32(1).U32(0);
        NiObjectStream kStream;
        ASSERT_TRUE(kStream.LoadFromBuffer(kBytes.Data(), kBytes.Size())) << kStream.GetErrorText();
        auto* pkData = NiDynamicCast<GroupedData>(kStream.GetTopLevelObjectAt(0));
        ASSERT_NE(pkData, nullptr);
        EXPECT_EQ(pkData->m_pfValues[0], 3.0f);
        EXPECT_EQ(pkData->m_pfValues[1], 4.0f);
        // Only the older file gave the object its group; the other group had no user and
        // is gone with the load.
        EXPECT_EQ(pkData->m_pkGroup != nullptr, uiVersion <= V10_1_0_113);
        EXPECT_EQ(kStream.GetGroupTableSize(), 1u);
    }
}

TEST_F(NiObjectStreamTest, NullLinksGiveNullChildrenAndNullTopLevelEntries) {
    NifBytes kBytes;
    kBytes.Header(V20_0_0_4, 2);
    Tables(kBytes, V20_0_0_4, {"StreamNode", "StreamLeaf"}, {0, 1});
    // The node has two children, a null link and object 1, and then a null target. Null links keep
    // their place: the child list has two entries with the first one null, and is not shortened to
    // one.
    kBytes.U32(2).U32(0xFFFFFFFF).U32(1).U32(0xFFFFFFFF);
    Leaf(kBytes, V20_0_0_4, 3);
    // The null second entry counts as well, so the top-level count is 2 and code walking the list
    // must be ready for a null object.
    kBytes.U32(2).U32(0).U32(0xFFFFFFFF);
    ASSERT_TRUE(Load(kBytes)) << m_kStream.GetErrorText();
    ASSERT_EQ(m_kStream.GetTopLevelObjectCount(), 2u);
    EXPECT_EQ(m_kStream.GetTopLevelObjectAt(1), nullptr);
    auto* pkNode = NiDynamicCast<StreamNode>(m_kStream.GetTopLevelObjectAt(0));
    ASSERT_NE(pkNode, nullptr);
    ASSERT_EQ(pkNode->m_kChildren.size(), 2u);
    EXPECT_EQ(pkNode->m_kChildren[0], nullptr);
    EXPECT_NE(NiDynamicCast<StreamLeaf>(pkNode->m_kChildren[1].Get()), nullptr);
    EXPECT_EQ(pkNode->m_spTarget, nullptr);
}

// Once a load is over, each top-level entry and each link holds one reference, however
// often the list names an object; a load that fails after reading the list leaves nothing
// alive.
TEST_F(NiObjectStreamTest, TopLevelEntriesAndLinksHoldOneReferenceEachAfterALoad) {
    const auto File = [](std::uint32_t uiTargetLink) {
        NifBytes kBytes;
        kBytes.Header(V20_0_0_4, 3);
        Tables(kBytes, V20_0_0_4, {"StreamNode", "StreamLeaf"}, {0, 1, 1});
        // Object 0 is a node with children 1 and 2, and its target is the link passed in. 1 gives
        // a sound file, while 7 points past the three objects.
        kBytes.U32(2).U32(1).U32(2).U32(uiTargetLink);
        Leaf(kBytes, V20_0_0_4, 1);
        Leaf(kBytes, V20_0_0_4, 2);
        // Five entries: 1, 0, 1, null, 1. Leaf 1 therefore has three references from the list plus
        // one as child and one as target, 5 in all. Leaf 2 has just its parent's, and the node has
        // just its single entry.
        kBytes.U32(5).U32(1).U32(0).U32(1).U32(0xFFFFFFFF).U32(1);
        return kBytes;
    };
    // The live count covers the whole process, so it is compared with a baseline and not with
    // fixed numbers.
    const std::uint32_t uiLive = NiRefObject::LiveObjectCount();
    ASSERT_TRUE(Load(File(1))) << m_kStream.GetErrorText();
    ASSERT_EQ(m_kStream.GetTopLevelObjectCount(), 5u);
    EXPECT_EQ(NiRefObject::LiveObjectCount(), uiLive + 3);
    auto* pkNode = NiDynamicCast<StreamNode>(m_kStream.GetTopLevelObjectAt(1));
    ASSERT_NE(pkNode, nullptr);
    ASSERT_EQ(pkNode->m_kChildren.size(), 2u);
    EXPECT_EQ(m_kStream.GetTopLevelObjectAt(0), pkNode->m_kChildren[0].Get());
    EXPECT_EQ(m_kStream.GetTopLevelObjectAt(3), nullptr);
    EXPECT_EQ(pkNode->GetReferenceCount(), 1u);
    EXPECT_EQ(pkNode->m_kChildren[0]->GetReferenceCount(), 5u) << "three entries, a child and the target";
    EXPECT_EQ(pkNode->m_kChildren[1]->GetReferenceCount(), 1u);
    // Dropping the list releases the node, and the node releases its links in turn. One reference
    // too many on any of the three objects would keep the count above the baseline.
    m_kStream.ClearTopLevelObjects();
    EXPECT_EQ(NiRefObject::LiveObjectCount(), uiLive);

    // The target link is out of range: the load fails while resolving, after the list.
    EXPECT_FALSE(Load(File(7)));
    EXPECT_EQ(m_kStream.GetErrorCode(), NI_STREAM_DAMAGED);
    // The first load's list was cleared just above, so this checks that the failing load left none
    // of its own entries, though it had read the list before it met the bad link.
    EXPECT_EQ(m_kStream.GetTopLevelObjectCount(), 0u);
    EXPECT_EQ(NiRefObject::LiveObjectCount(), uiLive);
}

// Two ways a node takes its links: as held references from the load (the node's own
// ResolveLinks), or as plain pointers it counts itself, the way a holder that knows
// nothing of the load's references links. A load must leave every count the same either way.
enum class Linking { kHeld, kCounted };
// What a node does besides linking, by its class name.
enum class NodeStep { kNone, kRelease, kReplace, kFailResolve, kFailComplete, kIgnore };

// Each object's count when it completes its load, in order: -1 for a node, else the
// leaf's value.
std::vector<std::pair<std::int32_t, std::uint32_t>> g_kCompleteCounts;

// Notes its count after the base class has completed. The tests give each leaf its object index as
// its value, so an entry such as {2, 3} says that object 2 had three references at that moment.
class NotingLeaf : public StreamLeaf {
public:
    void CompleteLoad(NiObjectStream& kStream) override {
        StreamLeaf::CompleteLoad(kStream);
        g_kCompleteCounts.emplace_back(m_iValue, GetReferenceCount());
    }
};

// One node class with two compile-time switches. eLinking picks how links are taken, and eStep
// adds one disturbance during resolving or completing. Both linkings must behave the same apart
// from who counts the reference, because the test loads identical bytes with each and compares the
// outcomes.
template <Linking eLinking, NodeStep eStep>
class LinkingNode : public StreamNode {
public:
    // Holders that count their own links make a load that sets no reference aside.
    bool TakesLinkedReferences() const override { return eLinking == Linking::kHeld; }
    void ResolveLinks(NiObjectStream& kStream) override {
        // An ignoring node takes the other branch even when it is of the held kind. It then claims
        // linked references through TakesLinkedReferences but picks up none, so the load has to
        // settle what it set aside without the node's help.
        if constexpr (eLinking == Linking::kHeld && eStep != NodeStep::kIgnore) {
            StreamNode::ResolveLinks(kStream);
        } else {
            // Goes past StreamNode to NiObject, because StreamNode::ResolveLinks would use up the
            // child and target links that the loop below reads itself.
            NiObject::ResolveLinks(kStream);
            const std::uint32_t uiCount = kStream.NextLinkCount();
            for (std::uint32_t i = 0; i < uiCount; ++i) {
                // Each call moves on to the next link, so an ignoring node must fetch its links
                // too. Leaving them unread would hand them to whichever object resolves next. The
                // order is that of the file: child count, children, target.
                NiObject* pkChild = kStream.NextLinkedObject();
                if constexpr (eStep != NodeStep::kIgnore) m_kChildren.emplace_back(pkChild);
            }
            NiObject* pkTarget = kStream.NextLinkedObject();
            if constexpr (eStep != NodeStep::kIgnore) m_spTarget = pkTarget;
        }
        // Reported after the links are set, so the load fails with this node already holding its
        // children and has to undo a partly linked graph.
        if constexpr (eStep == NodeStep::kFailResolve) kStream.ReportDamage("test: fails while resolving");
    }
    void CompleteLoad(NiObjectStream& kStream) override {
        StreamNode::CompleteLoad(kStream);
        // A plain node leaves no entry, so the -1 entries in the log come from nodes with a step
        // of their own.
        if constexpr (eStep == NodeStep::kNone) return;
        g_kCompleteCounts.emplace_back(-1, GetReferenceCount());
        // The first child may be the only holder of what it links: the load still walks it.
        if constexpr (eStep == NodeStep::kRelease) {
            // front() needs at least one child, so every releasing or replacing node in the cases
            // must be given one. Objects complete in file order, so a child that stands later in
            // the file has not completed yet when its link is dropped here.
            m_kChildren.front().Release();
            m_spTarget.Release();
        }
        // The old first child loses this holder, while the target gains a second one. With
        // children {1, 2} and target 3, the children become {3, 2} and object 1 is left without a
        // link.
        if constexpr (eStep == NodeStep::kReplace) m_kChildren.front() = m_spTarget;
        if constexpr (eStep == NodeStep::kFailComplete) kStream.ReportDamage("test: fails while completing");
    }
};

// Registers both linkings under the same names, relying on a second registration replacing the
// first. One set of bytes can then be loaded either way, but the call has to be repeated before
// each load that changes the linking. Even plain "StreamNode" is replaced.
template <Linking eLinking>
void RegisterLinkingNodes() {
    NiObjectStream::RegisterCreator("StreamNode", [] () -> NiObject* { return new LinkingNode<eLinking, NodeStep::kNone>(); });
    NiObjectStream::RegisterCreator("ReleasingNode", [] () -> NiObject* { return new LinkingNode<eLinking, NodeStep::kRelease>(); });
    NiObjectStream::RegisterCreator("ReplacingNode", [] () -> NiObject* { return new LinkingNode<eLinking, NodeStep::kReplace>(); });
    NiObjectStream::RegisterCreator("FailingNode", [] () -> NiObject* { return new LinkingNode<eLinking, NodeStep::kFailResolve>(); });
    NiObjectStream::RegisterCreator("FailingLateNode", [] () -> NiObject* { return new LinkingNode<eLinking, NodeStep::kFailComplete>(); });
    NiObjectStream::RegisterCreator("IgnoringNode", [] () -> NiObject* { return new LinkingNode<eLinking, NodeStep::kIgnore>(); });
}

// What a load left: the counts seen while completing, the count of every object reached
// from the top-level list (first visits, depth first), and the live objects it added, once
// loaded and once the list is cleared.
struct LinkOutcome {
    bool bLoaded = false;
    std::vector<std::pair<std::int32_t, std::uint32_t>> kCompleteCounts;
    std::vector<std::pair<std::int32_t, std::uint32_t>> kGraphCounts;
    // Signed, so that a load which destroyed more than it made shows as a negative number instead
    // of wrapping round.
    std::int64_t iLiveAfterLoad = 0;
    std::int64_t iLiveAfterClear = 0;

    bool operator==(const LinkOutcome&) const = default;
};

// Walks with plain pointers and takes no reference, since a counted copy would raise the very
// numbers being noted. The list of visited objects keeps shared objects to one entry and would end
// the walk on a cycle. For a node holding one leaf, object 1, the result is {-1, 1}, {1, 1}.
void NoteGraphCounts(NiObject* pkObject, std::vector<const NiObject*>& rkSeen, LinkOutcome& rkOutcome) {
    if (!pkObject || std::find(rkSeen.begin(), rkSeen.end(), pkObject) != rkSeen.end()) return;
    rkSeen.push_back(pkObject);
    auto* pkLeaf = NiDynamicCast<StreamLeaf>(pkObject);
    rkOutcome.kGraphCounts.emplace_back(pkLeaf ? pkLeaf->m_iValue : -1, pkObject->GetReferenceCount());
    if (auto* pkNode = NiDynamicCast<StreamNode>(pkObject)) {
        for (const auto& spChild : pkNode->m_kChildren) NoteGraphCounts(spChild, rkSeen, rkOutcome);
        NoteGraphCounts(pkNode->m_spTarget, rkSeen, rkOutcome);
    }
}

// uiSize may be smaller than the buffer, which makes the stream see a file cut short there. The
// completion log is emptied first, because a load that fails early adds nothing and would
// otherwise show the entries of the load before it.
LinkOutcome LoadAndCount(const NifBytes& kBytes, std::uint32_t uiSize) {
    LinkOutcome kOutcome;
    g_kCompleteCounts.clear();
    const auto iLive = static_cast<std::int64_t>(NiRefObject::LiveObjectCount());
    {
        // The stream has a scope of its own so that it is destroyed before the last live count is
        // taken; whatever it might still hold would be counted as a leak.
        NiObjectStream kStream;
        kOutcome.bLoaded = kStream.LoadFromBuffer(kBytes.Data(), uiSize);
        kOutcome.kCompleteCounts = g_kCompleteCounts;
        kOutcome.iLiveAfterLoad = static_cast<std::int64_t>(NiRefObject::LiveObjectCount()) - iLive;
        std::vector<const NiObject*> kSeen;
        // A failed load leaves an empty list, so the walk adds nothing and kGraphCounts stays
        // empty.
        for (std::uint32_t i = 0; i < kStream.GetTopLevelObjectCount(); ++i) {
            NoteGraphCounts(kStream.GetTopLevelObjectAt(i), kSeen, kOutcome);
        }
        kStream.ClearTopLevelObjects();
    }
    kOutcome.iLiveAfterClear = static_cast<std::int64_t>(NiRefObject::LiveObjectCount()) - iLive;
    return kOutcome;
}

// The first holder of a loaded object takes over a reference the load set aside for it.
// Whatever the graph, and whatever holders do with their links while the load runs, every
// count and the live objects come out as when each holder counts its own reference; and
// no object is destroyed while the load still walks it (a holder letting go of the only
// link to an object that completes after it).
TEST_F(NiObjectStreamTest, HeldLinksLeaveEveryCountAsLinksCountedByTheirHolders) {
    NiObjectStream::RegisterCreator("NotingLeaf", [] () -> NiObject* { return new NotingLeaf(); });
    // These names and the enumerators below must stay in the same order, since an enumerator's
    // value is written to the file as the index into this table: REP is 4, and entry 4 is
    // "ReplacingNode".
    const std::vector<std::string> kClasses = {"StreamNode",    "StreamLeaf",  "NotingLeaf",      "ReleasingNode",
                                               "ReplacingNode", "FailingNode", "FailingLateNode", "IgnoringNode",
                                               "OldLeaf"};
    enum : std::uint16_t { N, L, NL, REL, REP, FAIL, FAILLATE, IGN, OLD };
    constexpr std::uint32_t X = 0xFFFFFFFF;
    // An object's position in its case is also the number other objects link to and, for leaves,
    // the value written, so inserting an object means renumbering every link and list entry after
    // it.
    struct Object {
        std::uint16_t usClass;
        std::vector<std::uint32_t> kChildren;  // nodes only
        std::uint32_t uiTarget = X;            // nodes only
    };
    struct Case {
        const char* pcName;
        std::vector<Object> kObjects;
        std::vector<std::uint32_t> kTop;
    };
    // A top-level node that a node far after it links again, once the load has given back the
    // reference it set aside for the node's first holder; the nodes between hold nothing.
    const auto FarBackLink = [] {
        // Object 0 is the replacing node and object 1 its leaf; 40 empty nodes fill 2 to 41, and
        // object 42 links back to 0. No link or list entry names object 42.
        std::vector<Object> kObjects = {{REP, {1}, 1}, {NL, {}}};
        for (int i = 0; i < 40; ++i) kObjects.push_back({N, {}});
        kObjects.push_back({N, {0}});
        return kObjects;
    };
    // Each row gives the objects, then the top-level links. In "a child linked by two parents",
    // leaf 2 is a child of node 0 and both child and target of node 1, so it ends with three
    // references. In "links let go while completing", node 0 drops its first child and its target,
    // which are both leaf 1, before that leaf has completed, while leaf 3 was never linked at all.
    const Case akCases[] = {
        {"a child linked once", {{N, {1}}, {L, {}}}, {0}},
        {"a child linked by two parents", {{N, {2}}, {N, {2}, 2}, {NL, {}}}, {0, 1}},
        {"a child linked and also top-level", {{N, {1}, 1}, {L, {}}}, {0, 1, 1}},
        {"a child before its parent", {{N, {2}}, {NL, {}}, {N, {1, 1}, 1}}, {0}},
        {"a child made before any holder", {{NL, {}}, {L, {}}, {N, {0, 1, 3}, 0}, {NL, {}}}, {2}},
        {"a shared subtree",
         {{N, {1, 2}}, {N, {3}}, {N, {3}, 3}, {N, {4, 5}, 4}, {NL, {}}, {L, {}}},
         {0}},
        {"a top-level node linked again", {{N, {1}}, {N, {2}}, {L, {}}}, {0, 1}},
        {"a top-level node linked again far after it", FarBackLink(), {0}},
        {"links let go while completing",
         {{REL, {1, 2}, 1}, {NL, {}}, {NL, {}}, {NL, {}}},
         {0}},
        {"a subtree let go while completing",
         {{REL, {1}, 1}, {N, {2, 3}}, {NL, {}}, {NL, {}}},
         {0}},
        {"a link replaced while completing",
         {{REP, {1, 2}, 3}, {NL, {}}, {NL, {}}, {NL, {}}},
         {0}},
        {"a top-level node that completes", {{REP, {1}, 2}, {NL, {}}, {L, {}}}, {0, 2}},
        {"objects nothing holds", {{IGN, {1, 2}, 2}, {NL, {}}, {L, {}}}, {0}},
        {"an object in the place of another", {{N, {1}, 1}, {OLD, {}}}, {0}},
        {"a load that fails while resolving",
         {{N, {1, 2}}, {NL, {}}, {L, {}}, {FAIL, {4}}, {NL, {}}, {N, {1, 4}}},
         {0, 3, 5}},
        {"a load that fails while completing",
         {{N, {1}}, {NL, {}}, {FAILLATE, {1, 3}}, {L, {}}, {REL, {3}}},
         {0, 2, 4}},
    };
    for (const Case& kCase : akCases) {
        SCOPED_TRACE(kCase.pcName);
        std::vector<std::uint16_t> kObjectClasses;
        for (const Object& kObject : kCase.kObjects) kObjectClasses.push_back(kObject.usClass);
        NifBytes kBytes;
        kBytes.Header(V20_0_0_4, static_cast<std::uint32_t>(kCase.kObjects.size()));
        Tables(kBytes, V20_0_0_4, kClasses, kObjectClasses);
        for (std::size_t i = 0; i < kCase.kObjects.size(); ++i) {
            const Object& kObject = kCase.kObjects[i];
            // The bytes written must match what the class reads. Leaves take the full contents,
            // the outdated leaf a single i32, and every node class a child count, the child links
            // and a target link, whatever its step.
            if (kObject.usClass == L || kObject.usClass == NL) {
                Leaf(kBytes, V20_0_0_4, static_cast<std::int32_t>(i));
            } else if (kObject.usClass == OLD) {
                kBytes.I32(static_cast<std::int32_t>(i));
            } else {
                kBytes.U32(static_cast<std::uint32_t>(kObject.kChildren.size()));
                for (std::uint32_t uiChild : kObject.kChildren) kBytes.U32(uiChild);
                kBytes.U32(kObject.uiTarget);
            }
        }
        kBytes.U32(static_cast<std::uint32_t>(kCase.kTop.size()));
        for (std::uint32_t uiTop : kCase.kTop) kBytes.U32(uiTop);

        // The whole file, then the file cut short at every byte after its header.
        const std::uint32_t uiHeaderSize = NifBytes().Header(V20_0_0_4, 1).Size();
        for (std::uint32_t uiSize = kBytes.Size(); uiSize >= uiHeaderSize; --uiSize) {
            SCOPED_TRACE(uiSize);
            // The counted run is the reference and the held run is judged against it. The creators
            // are swapped before each load, because the previous round left the other kind
            // registered.
            RegisterLinkingNodes<Linking::kCounted>();
            const LinkOutcome kCounted = LoadAndCount(kBytes, uiSize);
            RegisterLinkingNodes<Linking::kHeld>();
            const LinkOutcome kHeld = LoadAndCount(kBytes, uiSize);
            EXPECT_EQ(kHeld.bLoaded, kCounted.bLoaded);
            EXPECT_EQ(kHeld.kCompleteCounts, kCounted.kCompleteCounts);
            EXPECT_EQ(kHeld.kGraphCounts, kCounted.kGraphCounts);
            EXPECT_EQ(kHeld.iLiveAfterLoad, kCounted.iLiveAfterLoad);
            EXPECT_EQ(kHeld.iLiveAfterClear, 0);
            EXPECT_EQ(kCounted.iLiveAfterClear, 0);
            if (uiSize == kBytes.Size()) {
                // The expected result is taken from the case's name: a row meant to fail has to
                // begin with "a load that fails", and a row meant to load must not.
                const bool bFails = std::string(kCase.pcName).starts_with("a load that fails");
                EXPECT_EQ(kHeld.bLoaded, !bFails);
                if (!bFails) {
                    // Guards against agreement about nothing: two loads that reached no object
                    // would have equal, empty counts and pass the comparisons above.
                    EXPECT_FALSE(kHeld.kGraphCounts.empty());
                }
            } else {
                // The top-level list is the last thing in the file, so a cut at any byte takes
                // away at least part of its last entry and the load has to fail.
                EXPECT_FALSE(kHeld.bLoaded);
            }
        }
    }
}

TEST_F(NiObjectStreamTest, ANegativeTextLengthReadsAsNoTextAndConsumesOnlyTheLength) {
    NifBytes kBytes;
    kBytes.Header(V20_0_0_4, 1);
    Tables(kBytes, V20_0_0_4, {"StreamLeaf"}, {0});
    // 0x80000000 is negative as a signed 32-bit length. The 1 and 0 right after it are the
    // top-level list, so if the reader consumed even one byte for the text, the list would be
    // misread and the load would not succeed.
    kBytes.I32(1).F32(0.0f).U8(0).U16(0).U32(0x80000000).U32(1).U32(0);
    ASSERT_TRUE(Load(kBytes)) << m_kStream.GetErrorText();
    EXPECT_EQ(TopLeaf()->m_pcName, nullptr);
}

TEST_F(NiObjectStreamTest, ReplacesAnOutdatedObjectSoLinksReachItsReplacement) {
    NifBytes kBytes;
    kBytes.Header(V20_0_0_4, 2);
    Tables(kBytes, V20_0_0_4, {"StreamNode", "OldLeaf"}, {0, 1});
    // The node reads first and names object 1 both as child and as target; the outdated leaf then
    // reads 77 and is replaced. Since links are indexes, both must lead to whatever stands in
    // place 1 at the end, and to the same object.
    kBytes.U32(1).U32(1).U32(1).I32(77).U32(1).U32(0);
    ASSERT_TRUE(Load(kBytes)) << m_kStream.GetErrorText();
    auto* pkNode = NiDynamicCast<StreamNode>(m_kStream.GetTopLevelObjectAt(0));
    ASSERT_NE(pkNode, nullptr);
    auto* pkLeaf = NiDynamicCast<StreamLeaf>(pkNode->m_kChildren[0].Get());
    ASSERT_NE(pkLeaf, nullptr);
    EXPECT_EQ(pkLeaf->m_iValue, 77);
    EXPECT_EQ(pkNode->m_spTarget.Get(), pkLeaf);

    // Old files make each object just before it reads; the replacement is reached all the same.
    NifBytes kOld;
    // The order is turned round here: the outdated leaf is object 0 and is replaced before the
    // node that links it has even been made. The last two numbers are the list, one entry naming
    // object 1.
    kOld.Header(V5_0_0_0, 2).Name("OldLeaf").I32(78).Name("StreamNode").U32(1).U32(0).U32(0).U32(1).U32(1);
    ASSERT_TRUE(Load(kOld)) << m_kStream.GetErrorText();
    // Fetched afresh because the second load replaced the top-level list, so the pointers from the
    // first load must not be used again.
    pkNode = NiDynamicCast<StreamNode>(m_kStream.GetTopLevelObjectAt(0));
    ASSERT_NE(pkNode, nullptr);
    pkLeaf = NiDynamicCast<StreamLeaf>(pkNode->m_kChildren[0].Get());
    ASSERT_NE(pkLeaf, nullptr);
    EXPECT_EQ(pkLeaf->m_iValue, 78);
}

// Leaves that note the link and completion steps reaching them, by the value they read.
// None has a type object of its own, so only the function an object's class really has
// tells them apart from a plain leaf.
std::vector<std::string> g_kSteps;

class ResolvingLeaf : public StreamLeaf {
public:
    // The step is noted after the base class has done its part. m_iValue was filled in during
    // reading, so the note identifies the object.
    void ResolveLinks(NiObjectStream& kStream) override {
        StreamLeaf::ResolveLinks(kStream);
        g_kSteps.push_back("resolve " + std::to_string(m_iValue));
    }
};

// Overrides completion and leaves resolving to its base, the mirror image of ResolvingLeaf, so a
// loader that mixed up the two steps would log the wrong word.
class CompletingLeaf : public StreamLeaf {
public:
    void CompleteLoad(NiObjectStream& kStream) override {
        StreamLeaf::CompleteLoad(kStream);
        g_kSteps.push_back("complete " + std::to_string(m_iValue));
    }
};

// Completes as its base does and resolves too.
class SteppingLeaf : public CompletingLeaf {
public:
    void ResolveLinks(NiObjectStream& kStream) override {
        CompletingLeaf::ResolveLinks(kStream);
        g_kSteps.push_back("resolve " + std::to_string(m_iValue));
    }
};

// Reads one i32 and puts a stepping leaf of that value in its own place.
class SteppingLeafStandIn : public NiObject {
public:
    void ReadFromStream(NiObjectStream& kStream) override {
        NiObject::ReadFromStream(kStream);
        std::int32_t iValue = 0;
        kStream.ReadValue(iValue);
        // The new leaf did not come from the registry and the file does not name its class. Its
        // steps can be found only by looking at the object put in place, not at the class the file
        // gives for that position. It is handed over as a plain pointer and nothing here keeps a
        // reference.
        auto* pkLeaf = new SteppingLeaf();
        pkLeaf->m_iValue = iValue;
        kStream.PlaceLoadedObject(pkLeaf);
    }
};

TEST_F(NiObjectStreamTest, ResolvesThenCompletesEachObjectWhoseClassHasThoseStepsOnceInFileOrder) {
    NiObjectStream::RegisterCreator("ResolvingLeaf", [] () -> NiObject* { return new ResolvingLeaf(); });
    NiObjectStream::RegisterCreator("CompletingLeaf", [] () -> NiObject* { return new CompletingLeaf(); });
    NiObjectStream::RegisterCreator("SteppingLeaf", [] () -> NiObject* { return new SteppingLeaf(); });
    NiObjectStream::RegisterCreator("SteppingLeafStandIn", [] () -> NiObject* { return new SteppingLeafStandIn(); });
    const std::vector<std::string> kClasses = {"StreamLeaf", "ResolvingLeaf", "CompletingLeaf", "SteppingLeaf",
                                               "SteppingLeafStandIn"};
    // A row lists class indexes in file order and the log expected from them. In the first row the
    // classes 0, 1, 2, 3, 4, 0, 3 get the values 1 to 7. Values 2, 4, 5 and 7 resolve, then 3, 4,
    // 5 and 7 complete. The plain leaves, 1 and 6, log nothing, and no object completes until all
    // have resolved.
    struct Case {
        // Values 1 up, one object each; a stand-in becomes a stepping leaf of its value.
        std::vector<std::uint16_t> kObjectClasses;
        std::vector<std::string> kSteps;
    };
    const Case akCases[] = {
        {{0, 1, 2, 3, 4, 0, 3},
         {"resolve 2", "resolve 4", "resolve 5", "resolve 7", "complete 3", "complete 4", "complete 5", "complete 7"}},
        // Steps on both sides of every eighth object, and in the last ones.
        {{1, 0, 0, 0, 0, 4, 0, 3, 2, 0, 0, 0, 0, 0, 0, 1, 4, 0, 3},
         {"resolve 1", "resolve 6", "resolve 8", "resolve 16", "resolve 17", "resolve 19", "complete 6", "complete 8",
          "complete 9", "complete 17", "complete 19"}},
    };
    // Three layouts that feed objects differently: class table alone, class table with a group
    // index before each object, and a class name before each object. The expected steps are the
    // same for all three.
    for (const std::uint32_t uiVersion : {V20_0_0_4, V10_1_0_113, V5_0_0_0}) {
        for (const Case& kCase : akCases) {
            const std::vector<std::uint16_t>& kObjectClasses = kCase.kObjectClasses;
            SCOPED_TRACE(uiVersion);
            SCOPED_TRACE(kObjectClasses.size());
            NifBytes kBytes;
            kBytes.Header(uiVersion, static_cast<std::uint32_t>(kObjectClasses.size()));
            Tables(kBytes, uiVersion, kClasses, kObjectClasses);
            for (std::size_t i = 0; i < kObjectClasses.size(); ++i) {
                if (uiVersion < 0x05000001) kBytes.Name(kClasses[kObjectClasses[i]]);
                const auto iValue = static_cast<std::int32_t>(i + 1);
                if (kObjectClasses[i] == 4) {
                    if (uiVersion >= 0x05000006 && uiVersion <= 0x0A010071) kBytes.U32(0);
                    kBytes.I32(iValue);
                } else {
                    Leaf(kBytes, uiVersion, iValue);
                }
            }
            kBytes.U32(1).U32(0);
            g_kSteps.clear();
            ASSERT_TRUE(Load(kBytes)) << m_kStream.GetErrorText();
            EXPECT_EQ(g_kSteps, kCase.kSteps);
        }
    }
}

// A leaf that notes each read reaching it.
class ReadingLeaf : public StreamLeaf {
public:
    // Notes the read before doing it, so a leaf whose bytes run out is counted as well. The test's
    // uiCut + 1 depends on this order.
    void ReadFromStream(NiObjectStream& kStream) override {
        g_kSteps.push_back("read");
        StreamLeaf::ReadFromStream(kStream);
    }
};

TEST_F(NiObjectStreamTest, ReadsUpToTheFirstDamagedObjectAndKeepsWhatTheTopLevelListNamesWhateverTheCount) {
    NiObjectStream::RegisterCreator("ReadingLeaf", [] () -> NiObject* { return new ReadingLeaf(); });
    // Files of 1 to 12 leaves. The top-level list names each leaf whose index leaves 0 or 1
    // by 3, the first leaf a second time, and no other.
    for (std::uint32_t uiObjects = 1; uiObjects <= 12; ++uiObjects) {
        SCOPED_TRACE(uiObjects);
        std::vector<std::uint32_t> kEntries;
        for (std::uint32_t i = 0; i < uiObjects; ++i) {
            if (i % 3 != 2) kEntries.push_back(i);
        }
        // The repeated 0 makes the list one longer than the number of distinct leaves it names.
        // With 12 leaves the entries are 0, 1, 3, 4, 6, 7, 9, 10 and 0 again: nine entries for
        // eight leaves.
        kEntries.push_back(0);
        // uiCut == uiObjects is the whole file; below, the file ends inside leaf uiCut.
        for (std::uint32_t uiCut = 0; uiCut <= uiObjects; ++uiCut) {
            SCOPED_TRACE(uiCut);
            NifBytes kBytes;
            kBytes.Header(V20_0_0_4, uiObjects);
            Tables(kBytes, V20_0_0_4, {"ReadingLeaf"}, std::vector<std::uint16_t>(uiObjects, 0));
            for (std::uint32_t i = 0; i < uiCut; ++i) Leaf(kBytes, V20_0_0_4, static_cast<std::int32_t>(i));
            if (uiCut < uiObjects) {
                // Only the i32 of the next leaf is there, so the file ends before its float. The
                // header still promises uiObjects leaves, and those after the cut must not be read
                // at all.
                kBytes.I32(-1);
            } else {
                kBytes.U32(static_cast<std::uint32_t>(kEntries.size()));
                for (std::uint32_t uiEntry : kEntries) kBytes.U32(uiEntry);
            }
            g_kSteps.clear();
            const std::uint32_t uiLive = NiRefObject::LiveObjectCount();
            if (uiCut < uiObjects) {
                EXPECT_FALSE(Load(kBytes));
                EXPECT_EQ(m_kStream.GetErrorCode(), NI_STREAM_DAMAGED);
                EXPECT_EQ(g_kSteps.size(), uiCut + 1) << "the leaf cut short is the last read";
                EXPECT_EQ(m_kStream.GetTopLevelObjectCount(), 0u);
                EXPECT_EQ(NiRefObject::LiveObjectCount(), uiLive);
                continue;
            }
            ASSERT_TRUE(Load(kBytes)) << m_kStream.GetErrorText();
            EXPECT_EQ(g_kSteps.size(), uiObjects);
            ASSERT_EQ(m_kStream.GetTopLevelObjectCount(), kEntries.size());
            // One less than the entries because leaf 0 is listed twice. Leaves 2, 5, 8 and 11,
            // where present, are not listed, so they must be gone as soon as the load is over.
            EXPECT_EQ(NiRefObject::LiveObjectCount(), uiLive + kEntries.size() - 1);
            for (std::uint32_t j = 0; j + 1 < kEntries.size(); ++j) {
                auto* pkLeaf = NiDynamicCast<StreamLeaf>(m_kStream.GetTopLevelObjectAt(j));
                ASSERT_NE(pkLeaf, nullptr);
                EXPECT_EQ(pkLeaf->m_iValue, static_cast<std::int32_t>(kEntries[j]));
                EXPECT_EQ(pkLeaf->GetReferenceCount(), kEntries[j] == 0 ? 2u : 1u);
            }
            // Empties the stream before the next round takes its baseline; leaves still held here
            // would be part of that baseline and then vanish during the next load.
            m_kStream.ClearTopLevelObjects();
            EXPECT_EQ(NiRefObject::LiveObjectCount(), uiLive);
        }
    }
}

// Objects are numbered as the walk from the top-level list first meets them: first node 0, shared
// leaf 1, second node 2. Classes are numbered the same way, so StreamNode is 0 and StreamLeaf is
// 1. The second node refers to the leaf by link 1 and does not store it again.
TEST_F(NiObjectStreamTest, WritesTheNewestLayoutAndEachSharedObjectOnceAtItsFirstVisit) {
    NiPointer<StreamLeaf> spShared = new StreamLeaf(5, 2.0f, false, 3, "s");
    NiPointer<StreamNode> spFirst = new StreamNode();
    spFirst->m_kChildren.emplace_back(spShared);
    spFirst->m_spTarget = spShared;
    NiPointer<StreamNode> spSecond = new StreamNode();
    spSecond->m_kChildren.emplace_back(spShared);
    m_kStream.AddTopLevelObject(spFirst);
    m_kStream.AddTopLevelObject(spSecond);

    unsigned char* pucData = nullptr;
    std::uint32_t uiSize = 0;
    ASSERT_TRUE(m_kStream.SaveToBuffer(pucData, uiSize));
    const std::string kSaved(reinterpret_cast<char*>(pucData), uiSize);
    // SaveToBuffer hands over an array made with new[], and the caller has to delete it. The bytes
    // were copied into kSaved first.
    delete[] pucData;

    NifBytes kExpected;
    kExpected.Text("Tessivar File Format, Version 20.0.0.4\n").U32(0x14000004).U8(1).U32(0).U32(3);
    kExpected.U16(2).Name("StreamNode").Name("StreamLeaf").U16(0).U16(1).U16(0);
    kExpected.U32(0);                                                  // no groups
    kExpected.U32(1).U32(1).U32(1);                                    // first node
    kExpected.I32(5).F32(2.0f).U8(0).U16(3).Name("s");                 // the shared leaf
    kExpected.U32(1).U32(1).U32(0xFFFFFFFF);                           // second node
    kExpected.U32(2).U32(0).U32(2);                                    // top-level objects
    EXPECT_EQ(kSaved, kExpected.Bytes());
    EXPECT_EQ(m_kStream.GetTopLevelObjectCount(), 2u) << "top-level objects stay for the next save";
}

TEST_F(NiObjectStreamTest, SavedGraphsLoadBackEqual) {
    NiPointer<StreamNode> spRoot = new StreamNode();
    NiPointer<StreamNode> spInner = new StreamNode();
    NiPointer<StreamLeaf> spLeaf = new StreamLeaf(-7, 3.25f, true, 65535, "Reception");
    // Covers a nested node, a null child and a default-made leaf. The null must keep its place
    // between the other two, or the comparison with the loaded graph fails.
    spRoot->m_kChildren = {NiPointer<NiObject>(spInner), nullptr, NiPointer<NiObject>(new StreamLeaf())};
    spInner->m_kChildren = {NiPointer<NiObject>(spLeaf)};
    spInner->m_spTarget = spLeaf;
    spRoot->m_spTarget = spLeaf;
    m_kStream.AddTopLevelObject(spRoot);
    m_kStream.AddTopLevelObject(nullptr);
    // The leaf is now reachable four ways: as inner's child and target, as root's target and as a
    // top-level entry. After loading, these must be the same pointer and not merely equal copies.
    m_kStream.AddTopLevelObject(spLeaf);

    unsigned char* pucData = nullptr;
    std::uint32_t uiSize = 0;
    ASSERT_TRUE(m_kStream.SaveToBuffer(pucData, uiSize));
    std::unique_ptr<unsigned char[]> pkData(pucData);

    NiObjectStream kLoader;
    ASSERT_TRUE(kLoader.LoadFromBuffer(pucData, uiSize)) << kLoader.GetErrorText();
    ASSERT_EQ(kLoader.GetTopLevelObjectCount(), 3u);
    EXPECT_TRUE(kLoader.GetTopLevelObjectAt(0)->EqualsObject(spRoot));
    EXPECT_EQ(kLoader.GetTopLevelObjectAt(1), nullptr);
    EXPECT_TRUE(kLoader.GetTopLevelObjectAt(2)->EqualsObject(spLeaf));
    auto* pkRoot = static_cast<StreamNode*>(kLoader.GetTopLevelObjectAt(0));
    auto* pkInner = static_cast<StreamNode*>(pkRoot->m_kChildren[0].Get());
    EXPECT_EQ(pkInner->m_spTarget.Get(), kLoader.GetTopLevelObjectAt(2)) << "a shared object loads as one object";
    EXPECT_EQ(pkRoot->m_spTarget.Get(), kLoader.GetTopLevelObjectAt(2));
}

TEST_F(NiObjectStreamTest, SavesGroupsSizedByTheirUsersAndLoadsObjectsIntoSharedBlocks) {
    // The group is made with size 0; its size in the file comes from its users at save time. Two
    // objects of two floats each need 2 x 2 x 4 = 16 bytes, the value expected in the group table
    // below.
    auto* pkGroup = new NiStreamGroup(0);
    NiPointer<GroupedData> spA = new GroupedData();
    NiPointer<GroupedData> spB = new GroupedData();
    spA->m_afOwn[0] = 1.0f;
    spB->m_afOwn[1] = 2.0f;
    spA->SetGroup(pkGroup);
    spB->SetGroup(pkGroup);
    m_kStream.AddTopLevelObject(spA);
    m_kStream.AddTopLevelObject(spB);
    unsigned char* pucData = nullptr;
    std::uint32_t uiSize = 0;
    ASSERT_TRUE(m_kStream.SaveToBuffer(pucData, uiSize));
    std::unique_ptr<unsigned char[]> pkData(pucData);
    delete pkGroup;

    // Header (39 + 13 bytes), class table (2 + 4 + 11 + 2 x 2), then the group table.
    NifBytes kTable;
    kTable.U32(1).U32(16);
    // Byte 73 is where the group table starts: 52 header bytes plus 21 for the class table.
    // Another class or another object in this graph would move that offset.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(pucData) + 52 + 21, 8), kTable.Bytes());
    EXPECT_EQ(m_kStream.GetGroupTableSize(), 1u);

    // The newest layout has no group index per object, so an older file places them.
    NifBytes kOld;
    kOld.Header(V10_1_0_113, 2).U16(1).Name("GroupedData").U16(0).U16(0).U32(1).U32(16);
    // Each object starts with group index 1 followed by its two floats, and the list then names
    // both objects. The 16 bytes declared in the table are just enough for both pairs.
    kOld.U32(1).F32(1.0f).F32(0.0f).U32(1).F32(0.0f).F32(2.0f).U32(2).U32(0).U32(1);
    ASSERT_TRUE(Load(kOld)) << m_kStream.GetErrorText();
    auto* pkA = static_cast<GroupedData*>(m_kStream.GetTopLevelObjectAt(0));
    auto* pkB = static_cast<GroupedData*>(m_kStream.GetTopLevelObjectAt(1));
    ASSERT_NE(pkA->m_pkGroup, nullptr);
    EXPECT_EQ(pkA->m_pkGroup, pkB->m_pkGroup);
    EXPECT_EQ(pkA->m_pkGroup->GetUseCount(), 2u);
    // The first object takes the first two floats of the block, so the second begins two floats
    // further on. A block of its own for each object would break this.
    EXPECT_EQ(pkB->m_pfValues, pkA->m_pfValues + 2) << "arrays are carved one after another from the block";
    EXPECT_EQ(pkB->m_pfValues[1], 2.0f);
}

TEST_F(NiObjectStreamTest, KeepsTheLastFailureAfterALaterSuccess) {
    NifBytes kBad;
    kBad.Header(V20_0_0_5, 0);
    EXPECT_FALSE(Load(kBad));
    EXPECT_TRUE(Load(OneLeafFile(V20_0_0_4, 1)));
    // Success does not reset the code or the text, so callers must judge a load by its return
    // value and use the code only after a failure.
    EXPECT_EQ(m_kStream.GetErrorCode(), 4u);
    EXPECT_STREQ(m_kStream.GetErrorText(), "Unknown NIF version.");
}

// The two failures fall on either side of the point where the old list is dropped. A version
// refused in the header leaves the stream's objects in place, while an unknown class name, met
// after the header, has already cost them.
TEST_F(NiObjectStreamTest, AHeaderFailureKeepsThePreviousTopLevelObjectsAndALaterFailureEmptiesThem) {
    ASSERT_TRUE(Load(OneLeafFile(V20_0_0_4, 1)));
    NifBytes kTooOld;
    kTooOld.Header(V4_2_0_255, 0);
    EXPECT_FALSE(Load(kTooOld));
    EXPECT_EQ(m_kStream.GetTopLevelObjectCount(), 1u);

    NifBytes kUnknownClass;
    kUnknownClass.Header(V20_0_0_4, 1);
    Tables(kUnknownClass, V20_0_0_4, {"NiBogus"}, {0});
    // Taken while the first load's leaf is still held, which is why the count afterwards has to be
    // lower and not equal.
    const std::uint32_t uiLive = NiRefObject::LiveObjectCount();
    EXPECT_FALSE(Load(kUnknownClass));
    EXPECT_EQ(m_kStream.GetErrorCode(), 5u);
    EXPECT_STREQ(m_kStream.GetErrorText(), "NiBogus: cannot find create function.");
    EXPECT_EQ(m_kStream.GetTopLevelObjectCount(), 0u);
    EXPECT_LT(NiRefObject::LiveObjectCount(), uiLive) << "the previous top-level object went with the list";
}

TEST_F(NiObjectStreamTest, AnUnknownClassInAnOldFileDropsTheObjectsReadSoFar) {
    NifBytes kBytes;
    kBytes.Header(V4_2_1_0, 2).Name("StreamLeaf");
    // The first leaf reads in full, and the bad name stands where the second object should begin.
    // Old files reveal a class name only at its object, so the loader already owns a leaf here and
    // has to release it.
    Leaf(kBytes, V4_2_1_0, 1).Name("Unheard");
    const std::uint32_t uiLive = NiRefObject::LiveObjectCount();
    EXPECT_FALSE(Load(kBytes));
    EXPECT_STREQ(m_kStream.GetErrorText(), "Unheard: cannot find create function.");
    EXPECT_EQ(NiRefObject::LiveObjectCount(), uiLive);
}

TEST_F(NiObjectStreamTest, AFileThatCannotBeOpenedFailsWithCode1) {
    EXPECT_FALSE(m_kStream.LoadFromPath("/nonexistent/folder/model.nif"));
    EXPECT_EQ(m_kStream.GetErrorCode(), 1u);
    EXPECT_STREQ(m_kStream.GetErrorText(), "Cannot open file.");
    // Too long for the path field, yet the load reports the same code 1 as for a file that is not
    // there.
    const std::string kLongPath(300, 'a');
    EXPECT_FALSE(m_kStream.LoadFromPath(kLongPath.c_str()));
    EXPECT_EQ(m_kStream.GetErrorCode(), 1u);
    EXPECT_FALSE(m_kStream.SaveToPath(kLongPath.c_str()));
}

// The path field holds 259 characters and the terminator: a longer path is refused whole,
// leaving the last path as it was.
TEST_F(NiObjectStreamTest, TakesPathsOfUpTo259CharactersAndRefusesLongerOnesWhole) {
    // The folder part has 16 characters, so 243 more make exactly 259, the longest path that fits.
    const std::string kFits = "/no/such/folder/" + std::string(259 - 16, 'a');
    ASSERT_EQ(kFits.size(), 259u);
    EXPECT_FALSE(m_kStream.LoadFromPath(kFits.c_str()));
    EXPECT_EQ(m_kStream.GetErrorCode(), 1u);
    // The path is stored even though the file could not be opened. The next block uses that to
    // show that a refused path leaves it alone.
    EXPECT_EQ(m_kStream.GetPath(), kFits);

    const std::string kTooLong = kFits + "b";
    EXPECT_FALSE(m_kStream.LoadFromPath(kTooLong.c_str()));
    EXPECT_EQ(m_kStream.GetErrorCode(), 1u);
    EXPECT_EQ(m_kStream.GetPath(), kFits);
    EXPECT_FALSE(m_kStream.SaveToPath(kTooLong.c_str()));
    EXPECT_EQ(m_kStream.GetPath(), kFits);
}

TEST_F(NiObjectStreamTest, SavesToAPathAndLoadsItBack) {
    test_support::TempDirectory kFolder;
    const std::string kPath = kFolder / "bed.nif";
    // The new leaf goes straight to the stream, whose top-level list is then its only holder.
    m_kStream.AddTopLevelObject(new StreamLeaf(12, 0.5f, true, 1, "bed"));
    ASSERT_TRUE(m_kStream.SaveToPath(kPath.c_str()));
    NiObjectStream kLoader;
    ASSERT_TRUE(kLoader.LoadFromPath(kPath.c_str())) << kLoader.GetErrorText();
    EXPECT_TRUE(kLoader.GetTopLevelObjectAt(0)->EqualsObject(m_kStream.GetTopLevelObjectAt(0)));
    // Loading from a path also sets the resolver's base to the file's folder, with the closing
    // slash included.
    EXPECT_STREQ(kLoader.GetPathResolver().GetBase(), (kFolder.Path().string() + "/").c_str());
}

// A file that takes no bytes (a full disk): the model fits the file's buffer, so nothing fails
// until the buffered bytes go out at the end, which the save must still report.
TEST_F(NiObjectStreamTest, ASaveWhoseBufferedBytesCannotBeWrittenFails) {
    m_kStream.AddTopLevelObject(new StreamLeaf(12, 0.5f, true, 1, "bed"));
    EXPECT_FALSE(m_kStream.SaveToPath("/dev/full"));
}

// A save that fails part way, here on a disk that takes fewer bytes than the new file needs,
// reports the failure and leaves the file it would have replaced as it was.
TEST_F(NiObjectStreamTest, ASaveThatFailsPartWayKeepsTheOldFile) {
    test_support::TempDirectory kFolder;
    m_kStream.AddTopLevelObject(new StreamLeaf(12, 0.5f, true, 1, "bed"));
    ASSERT_TRUE(m_kStream.SaveToPath((kFolder / "bed.nif").c_str()));
    // Keeps the first file's bytes, so that the check at the end compares contents and not merely
    // that a file exists.
    const std::string kOld = kFolder.ReadFile("bed.nif");
    for (int i = 0; i < 64; ++i) m_kStream.AddTopLevelObject(new StreamLeaf(i, 0.25f, false, 2, "chair"));

    // The size limit applies to a whole process and its hard part cannot in general be raised
    // again, so the failing save runs in a child. The child works on its own copy of m_kStream,
    // but on the same folder on disk.
    const pid_t iChild = fork();
    if (iChild == 0) {
        // A write past the limit then fails as on a full disk instead of ending the process.
        signal(SIGXFSZ, SIG_IGN);
        // Half the old file's size, while the new file holds 65 leaves instead of one, so the
        // limit is certain to be hit during the save.
        const rlimit kLimit{kOld.size() / 2, kOld.size() / 2};
        setrlimit(RLIMIT_FSIZE, &kLimit);
        // _exit leaves without running destructors or exit handlers. An ordinary return would let
        // the child go on with the remaining tests and remove the shared temporary folder. Status
        // 1 stands for a save that reported failure, which is what the parent expects.
        _exit(m_kStream.SaveToPath((kFolder / "bed.nif").c_str()) ? 0 : 1);
    }
    int iStatus = 0;
    ASSERT_EQ(waitpid(iChild, &iStatus, 0), iChild);
    // Tells a child that exited from one ended by a signal; the exit status has a meaning only in
    // the first case.
    ASSERT_TRUE(WIFEXITED(iStatus));
    EXPECT_EQ(WEXITSTATUS(iStatus), 1);
    EXPECT_EQ(kFolder.ReadFile("bed.nif"), kOld);
    // The unfinished output must not be left beside the old file.
    EXPECT_FALSE(std::filesystem::exists(kFolder / "bed.nif.tmp"));
}

TEST_F(NiObjectStreamTest, SavesAndLoadsAgainThroughItsOwnPath) {
    test_support::TempDirectory kFolder;
    const std::string kPath = kFolder / "bed.nif";
    m_kStream.AddTopLevelObject(new StreamLeaf(12, 0.5f, true, 1, "bed"));
    ASSERT_TRUE(m_kStream.SaveToPath(kPath.c_str()));
    // GetPath gives the stream's own stored path, so the argument and the place it is to be stored
    // are the same memory. Clearing the field before copying would leave an empty path. The load
    // below repeats this for LoadFromPath.
    ASSERT_TRUE(m_kStream.SaveToPath(m_kStream.GetPath()));
    EXPECT_EQ(m_kStream.GetPath(), kPath);
    NiObjectStream kLoader;
    ASSERT_TRUE(kLoader.LoadFromPath(kPath.c_str())) << kLoader.GetErrorText();
    ASSERT_TRUE(kLoader.LoadFromPath(kLoader.GetPath())) << kLoader.GetErrorText();
    EXPECT_EQ(kLoader.GetPath(), kPath);
    EXPECT_TRUE(kLoader.GetTopLevelObjectAt(0)->EqualsObject(m_kStream.GetTopLevelObjectAt(0)));
}

std::vector<std::string> g_kCallbackLog;
// The cast is unchecked, so while these callbacks are registered every non-null top-level object
// of a load must be a StreamLeaf.
void FirstCallback(NiObjectStream&, NiObject* pkObject) {
    g_kCallbackLog.push_back("first:" + std::to_string(static_cast<StreamLeaf*>(pkObject)->m_iValue));
}
void SecondCallback(NiObjectStream&, NiObject* pkObject) {
    g_kCallbackLog.push_back("second:" + std::to_string(static_cast<StreamLeaf*>(pkObject)->m_iValue));
}

// A load takes exactly the file's bytes, however its values fall across the input's
// buffer, and leaves what follows them to the next reader of the input.
// A source that is neither memory nor a file: it hands out its bytes as they are asked for.
class OtherByteStream final : public NiByteStream {
public:
    // Keeps a reference to the vector, which therefore has to outlive the stream. The call to
    // SetEndianSwap is what installs the read and write functions; without it the stream has none
    // of its own.
    explicit OtherByteStream(const std::vector<unsigned char>& kBytes) : m_kBytes(kBytes) { SetEndianSwap(false); }
    bool IsGood() const override { return true; }
    // The argument is ignored: bytes are handed out as stored, with or without swapping.
    void SetEndianSwap(bool) override {
        m_pfnRead = &ReadBytes;
        m_pfnWrite = &WriteNothing;
    }
    bool IsWriting() const override { return false; }

private:
    static unsigned int ReadBytes(NiByteStream* pkStream, void* pvBuffer, unsigned int uiCount, const unsigned int*,
                                  unsigned int) {
        auto& kSelf = static_cast<OtherByteStream&>(*pkStream);
        // Gives at most what is left: with 10 bytes remaining, a request for 100 returns 10 and
        // the next one returns 0. A reader has to go by the returned count to notice the end.
        const auto uiTaken =
            static_cast<unsigned int>(std::min<std::size_t>(uiCount, kSelf.m_kBytes.size() - kSelf.m_uiAt));
        std::memcpy(pvBuffer, kSelf.m_kBytes.data() + kSelf.m_uiAt, uiTaken);
        kSelf.m_uiAt += uiTaken;
        return uiTaken;
    }
    static unsigned int WriteNothing(NiByteStream*, const void*, unsigned int, const unsigned int*, unsigned int) {
        return 0;
    }

    const std::vector<unsigned char>& m_kBytes;
    std::size_t m_uiAt = 0;
};

TEST_F(NiObjectStreamTest, LoadsFilesLargerThanTheInputBufferAndLeavesTheBytesAfterThem) {
    NiPointer<StreamNode> spRoot = new StreamNode();
    for (int i = 0; i < 3000; ++i) {
        // Name lengths run from 1 to 7, so saved leaves take 16 to 22 bytes. The uneven sizes make
        // values of every kind fall at shifting places relative to the edges of the buffer.
        const std::string kName(static_cast<std::size_t>(1 + i % 7), static_cast<char>('a' + i % 26));
        spRoot->m_kChildren.emplace_back(
            new StreamLeaf(i, static_cast<float>(i) * 0.5f, i % 3 == 0, static_cast<std::uint16_t>(i), kName.c_str()));
    }
    spRoot->m_spTarget = spRoot->m_kChildren.back();
    m_kStream.AddTopLevelObject(spRoot);
    unsigned char* pucSaved = nullptr;
    std::uint32_t uiSaved = 0;
    ASSERT_TRUE(m_kStream.SaveToBuffer(pucSaved, uiSaved));
    std::vector<unsigned char> kBytes(pucSaved, pucSaved + uiSaved);
    delete[] pucSaved;
    // Makes sure that the data needs several buffers. If the buffer size grows, this fails and
    // asks for more leaves, where otherwise the test would quietly stop covering refills.
    ASSERT_GT(kBytes.size(), 2u * NiFileObject::kStreamBufferSize);
    const std::string kTail = "TAIL";
    kBytes.insert(kBytes.end(), kTail.begin(), kTail.end());

    NiMemoryStream kMemory(kBytes.data(), static_cast<std::uint32_t>(kBytes.size()));
    NiObjectStream kFromMemory;
    ASSERT_TRUE(kFromMemory.LoadFromByteStream(&kMemory)) << kFromMemory.GetErrorText();
    EXPECT_TRUE(kFromMemory.GetTopLevelObjectAt(0)->EqualsObject(spRoot));
    // The position must be at the end of the saved bytes, not after the tail, even if the loader
    // fetched more than it used.
    EXPECT_EQ(kMemory.GetReadPosition(), uiSaved);

    test_support::TempDirectory kFolder;
    const std::string kPath = kFolder / "ward.nif";
    // The temporary ofstream is closed at the end of this statement, so all bytes are in the file
    // before it is opened for reading below.
    std::ofstream(kPath, std::ios::binary)
        .write(reinterpret_cast<const char*>(kBytes.data()), static_cast<std::streamsize>(kBytes.size()));
    NiFileObject kFile(kPath.c_str(), NI_FILE_READ, NiFileObject::kStreamBufferSize);
    NiObjectStream kFromFile;
    ASSERT_TRUE(kFromFile.LoadFromByteStream(&kFile)) << kFromFile.GetErrorText();
    EXPECT_TRUE(kFromFile.GetTopLevelObjectAt(0)->EqualsObject(spRoot));
    char acTail[4] = {};
    // Reading through the same file object must give the tail at once. Bytes that the loader had
    // taken ahead and not given back would be missing here.
    EXPECT_EQ(kFile.Read(acTail, 4), 4u);
    EXPECT_EQ(std::string(acTail, 4), kTail);

    // Any other source is read whole, however many reads that takes.
    OtherByteStream kOther(kBytes);
    NiObjectStream kFromOther;
    ASSERT_TRUE(kFromOther.LoadFromByteStream(&kOther)) << kFromOther.GetErrorText();
    EXPECT_TRUE(kFromOther.GetTopLevelObjectAt(0)->EqualsObject(spRoot));
}

TEST_F(NiObjectStreamTest, RunsPostLoadCallbacksPerTopLevelObjectInRegistrationOrder) {
    g_kCallbackLog.clear();
    NiObjectStream::RegisterPostLoadCallback(&FirstCallback);
    NiObjectStream::RegisterPostLoadCallback(&SecondCallback);
    NifBytes kBytes;
    kBytes.Header(V20_0_0_4, 2);
    Tables(kBytes, V20_0_0_4, {"StreamLeaf"}, {0, 0});
    Leaf(kBytes, V20_0_0_4, 1);
    // The list is object 1, null, object 0. Callbacks follow the list and not the file order, so
    // value 2 comes before value 1. The null entry calls nothing, and each object goes through
    // both callbacks before the next object's turn.
    Leaf(kBytes, V20_0_0_4, 2).U32(3).U32(1).U32(0xFFFFFFFF).U32(0);
    ASSERT_TRUE(Load(kBytes));
    EXPECT_EQ(g_kCallbackLog, (std::vector<std::string>{"first:2", "second:2", "first:1", "second:1"}));

    g_kCallbackLog.clear();
    NiObjectStream::UnregisterPostLoadCallback(&FirstCallback);
    ASSERT_TRUE(Load(OneLeafFile(V20_0_0_4, 5)));
    EXPECT_EQ(g_kCallbackLog, (std::vector<std::string>{"second:5"}));
}

TEST_F(NiObjectStreamTest, CreatorRegistryCreatesByExactNameUntilItIsDestroyed) {
    NiPointer<NiObject> spLeaf = NiObjectStream::CreateObjectByName("StreamLeaf");
    EXPECT_NE(NiDynamicCast<StreamLeaf>(spLeaf.Get()), nullptr);
    // A name that differs only in case finds no creator and gives null.
    EXPECT_EQ(NiObjectStream::CreateObjectByName("streamleaf"), nullptr);
    NiObjectStream::RegisterCreator("StreamLeaf", &StreamNode::Create);
    // The assignment also releases the leaf made above, so the pointer now holds what the replaced
    // creator made.
    spLeaf = NiObjectStream::CreateObjectByName("StreamLeaf");
    EXPECT_NE(NiDynamicCast<StreamNode>(spLeaf.Get()), nullptr) << "a second registration replaces the first";
    NiObjectStream::UnregisterCreator("StreamLeaf");
    EXPECT_EQ(NiObjectStream::CreateObjectByName("StreamLeaf"), nullptr);
    NiObjectStream::DestroyRegistry();
    EXPECT_EQ(NiObjectStream::CreateObjectByName("StreamNode"), nullptr);
}

TEST_F(NiObjectStreamTest, StreamCopyMakesAnEqualSeparateGraph) {
    NiPointer<StreamNode> spRoot = new StreamNode();
    spRoot->m_kChildren = {NiPointer<NiObject>(new StreamLeaf(1, 1.0f, true, 1, "a"))};
    NiPointer<NiObject> spCopy;
    ASSERT_TRUE(NiStreamCopy(spRoot, spCopy));
    ASSERT_NE(spCopy, nullptr);
    EXPECT_NE(spCopy.Get(), spRoot.Get());
    EXPECT_TRUE(spCopy->EqualsObject(spRoot));
    // The one reference is spCopy's own; whatever made the copy has let go of it.
    EXPECT_EQ(spCopy->GetReferenceCount(), 1u);
    // A null source is a failure, and it also clears the output. The earlier copy is released
    // instead of being left in spCopy as if it were the new result.
    EXPECT_FALSE(NiStreamCopy(nullptr, spCopy));
    EXPECT_EQ(spCopy, nullptr);
}

// What a text reader gave: its answer and the text, "" for none.
struct TextRead {
    bool bRead = false;
    std::string kText;
    bool operator==(const TextRead&) const = default;
};
// Set back to an empty TextRead before each load, so that a reader that never ran cannot pass with
// the previous answer.
TextRead g_kTextRead;

// Read one text each, into a new text and into a string.
class NewTextReader : public NiObject {
public:
    void ReadFromStream(NiObjectStream& kStream) override {
        NiObject::ReadFromStream(kStream);
        char* pcText = nullptr;
        g_kTextRead.bRead = kStream.ReadCString(pcText);
        // A null text and an empty one both become "", which makes the result comparable with a
        // BrString. Whether the read worked is kept apart in bRead.
        g_kTextRead.kText = pcText ? pcText : "";
        delete[] pcText;
    }
};

class StringTextReader : public NiObject {
public:
    void ReadFromStream(NiObjectStream& kStream) override {
        NiObject::ReadFromStream(kStream);
        // Starts with a text in it, so a read that leaves the string untouched shows up as "stale"
        // instead of passing for an empty text.
        BrString kText("stale");
        g_kTextRead.bRead = kStream.ReadString(kText);
        g_kTextRead.kText = kText.GetText();
    }
};

TEST_F(NiObjectStreamTest, TextsReadIntoStringsAreTheTextsReadAlone) {
    NiObjectStream::RegisterCreator("NewTextReader", [] () -> NiObject* { return new NewTextReader(); });
    NiObjectStream::RegisterCreator("StringTextReader", [] () -> NiObject* { return new StringTextReader(); });
    const std::string kLong(300, 'x');
    struct Case {
        const char* pcWhat;
        std::string kContents;   // the object's bytes; complete cases are followed by the top-level list
        bool bComplete;
    };
    const auto Length = [](std::uint32_t uiLength) { return NifBytes().U32(uiLength).Bytes(); };
    // Covers lengths of zero or below, texts of 127, 128 and 300 bytes, a zero byte inside the
    // text, and files that end after the text, within it or within its length. In "file ends after
    // the text" the text itself is whole and the load fails for want of a top-level list. The
    // explicit sizes keep the zero bytes that a plain literal would lose.
    const Case akCases[] = {
        {"empty", Length(0), true},
        {"negative length", Length(0xFFFFFFFF), true},
        {"most negative length", Length(0x80000000), true},
        {"short", NifBytes().Name("Hull").Bytes(), true},
        {"127 bytes", NifBytes().Name(kLong.substr(0, 127)).Bytes(), true},
        {"128 bytes", NifBytes().Name(kLong.substr(0, 128)).Bytes(), true},
        {"300 bytes", NifBytes().Name(kLong).Bytes(), true},
        {"ends at a zero byte", Length(5) + std::string("ab\0cd", 5), true},
        {"file ends after the text", Length(3) + "abc", false},
        {"longer than the file", Length(10) + "abc", false},
        {"length cut short", std::string("\x03\x00", 2), false},
    };
    for (const Case& kCase : akCases) {
        SCOPED_TRACE(kCase.pcWhat);
        TextRead akReads[2];
        std::string akErrors[2];
        bool abLoaded[2] = {};
        const char* apcClasses[2] = {"NewTextReader", "StringTextReader"};
        for (int i = 0; i < 2; ++i) {
            NifBytes kBytes;
            kBytes.Header(V20_0_0_4, 1);
            Tables(kBytes, V20_0_0_4, {apcClasses[i]}, {0});
            // Written raw, because the contents bring their own length field, which in some cases
            // is wrong on purpose.
            kBytes.Text(kCase.kContents);
            if (kCase.bComplete) kBytes.U32(1).U32(0);
            g_kTextRead = TextRead{};
            NiObjectStream kStream;
            abLoaded[i] = kStream.LoadFromBuffer(kBytes.Data(), kBytes.Size());
            akErrors[i] = abLoaded[i] ? "" : kStream.GetErrorText();
            akReads[i] = g_kTextRead;
        }
        // The first reader is checked against the table and the second against the first, so an
        // error in the string reader shows as a difference in result, error text or content.
        EXPECT_EQ(abLoaded[0], kCase.bComplete) << akErrors[0];
        EXPECT_EQ(abLoaded[1], abLoaded[0]);
        EXPECT_EQ(akErrors[1], akErrors[0]);
        EXPECT_EQ(akReads[1], akReads[0]);
    }
    // Looks at what the last load left, which is the string reader on the last row. That row has
    // to stay one whose read fails, so new cases belong above it.
    EXPECT_EQ(g_kTextRead.kText, "") << "a failed read leaves the string's empty text";
}

// Bytes that end before their first character are no text, as a length of 0 is: the writer
// stores an empty text as length 0, so anything else would change at the next save.
bool g_bTextWasNone = false;
class NoneTextReader : public NiObject {
public:
    void ReadFromStream(NiObjectStream& kStream) override {
        NiObject::ReadFromStream(kStream);
        char* pcText = nullptr;
        // The answer of the call is not used, since what counts is whether the pointer stayed
        // null. An empty array would also look like an empty text but is not accepted here.
        kStream.ReadCString(pcText);
        g_bTextWasNone = pcText == nullptr;
        delete[] pcText;
    }
};

TEST_F(NiObjectStreamTest, StoredTextsWithoutCharactersReadAsNone) {
    NiObjectStream::RegisterCreator("NoneTextReader", [] () -> NiObject* { return new NoneTextReader(); });
    struct Case {
        std::string kStored;
        bool bNone;
    };
    // The first byte decides: "\0ab" has three stored bytes and no text, while "a\0b" is a text.
    // The explicit sizes are needed, as the string "\0" without one would be empty and merely
    // repeat the first row.
    const Case akCases[] = {
        {std::string(), true}, {std::string("\0", 1), true}, {std::string("\0ab", 3), true},
        {std::string("a\0b", 3), false}, {"a", false},
    };
    for (const Case& kCase : akCases) {
        SCOPED_TRACE(kCase.kStored.size());
        NifBytes kBytes;
        kBytes.Header(V20_0_0_4, 1);
        Tables(kBytes, V20_0_0_4, {"NoneTextReader"}, {0});
        kBytes.U32(static_cast<std::uint32_t>(kCase.kStored.size())).Text(kCase.kStored);
        kBytes.U32(1).U32(0);
        // Preset to the wrong answer, so the check fails if the reader never runs.
        g_bTextWasNone = !kCase.bNone;
        NiObjectStream kStream;
        ASSERT_TRUE(kStream.LoadFromBuffer(kBytes.Data(), kBytes.Size())) << kStream.GetErrorText();
        EXPECT_EQ(g_bTextWasNone, kCase.bNone);
    }
}

}  // namespace
