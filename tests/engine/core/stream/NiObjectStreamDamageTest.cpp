// Damaged and crafted files: each gives an error result, never a crash, a huge allocation
// or a wrong link.

#include "engine/core/stream/NiObjectStream.h"

#include "tests/support/NifBytes.h"
#include "tests/support/engine/StreamTestObjects.h"
#include "tests/support/engine/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace test_support::nif;
using test_support::NifBytes;

// Resolves its links into plain pointers it never follows, so that any graph a damaged
// file describes (cycles included) goes away with the stream.
class LinkRecorder : public NiObject {
public:
    NI_DECLARE_TYPE
    static NiObject* Create() { return new LinkRecorder(); }

    // Queues a counted array of link ids and then one single id. This is the layout the StreamNode
    // records in this file are written in.
    void ReadFromStream(NiObjectStream& kStream) override {
        NiObject::ReadFromStream(kStream);
        kStream.ReadLinkIdArray();
        kStream.ReadLinkId();
    }
    // Takes the links back in the order they were read: the count of the array, that many objects,
    // then the single one. Taking more than were queued makes the load fail, as GreedyObject
    // shows.
    void ResolveLinks(NiObjectStream& kStream) override {
        NiObject::ResolveLinks(kStream);
        const std::uint32_t uiCount = kStream.NextLinkCount();
        for (std::uint32_t i = 0; i < uiCount; ++i) m_kLinks.push_back(kStream.NextLinkedObject());
        m_kLinks.push_back(kStream.NextLinkedObject());
    }

    // Plain pointers that keep nothing alive, so two nodes linking to each other cannot hold each
    // other in memory. They must not be followed once the stream is gone.
    std::vector<NiObject*> m_kLinks;
};
NI_IMPLEMENT_TYPE(LinkRecorder, NiObject);

// Takes a link it never queued.
class GreedyObject : public NiObject {
public:
    NI_DECLARE_TYPE
    static NiObject* Create() { return new GreedyObject(); }
    // Reading leaves no link queued for this object, so this one call already goes past the end.
    void ResolveLinks(NiObjectStream& kStream) override { kStream.NextLinkedObject(); }
};
NI_IMPLEMENT_TYPE(GreedyObject, NiObject);

// Reads a counted array of u32, a u32 and an array of two into buffers filled with a mark
// beforehand, and keeps what each read left there.
class ArrayReader : public NiObject {
public:
    NI_DECLARE_TYPE
    static NiObject* Create() { return new ArrayReader(); }
    // A nonzero pattern, so a buffer a failed read left untouched can be told from one it cleared.
    static constexpr std::uint32_t kMark = 0xA5A5A5A5u;

    void ReadFromStream(NiObjectStream& kStream) override {
        NiObject::ReadFromStream(kStream);
        std::uint32_t uiCount = 0;
        kStream.ReadValue(uiCount);
        std::vector<std::uint32_t> kArray(uiCount, kMark);
        // The result is stored along with the array, so the test can check both that the read
        // reported failure and what it left in the buffer.
        ms_bCountedRead = kStream.ReadArray(kArray.data(), uiCount);
        ms_kCounted = kArray;
        std::uint32_t uiValue = kMark;
        kStream.ReadValue(uiValue);
        std::uint32_t auiPair[2] = {kMark, kMark};
        kStream.ReadArray(auiPair, 2);
        // The single value and the pair are kept as three numbers, which the test compares with
        // three zeros.
        ms_kAfter = {uiValue, auiPair[0], auiPair[1]};
    }

    // Static, because the object itself is gone after a failed load. The values last from one load
    // to the next, so the test resets them before each.
    static inline std::vector<std::uint32_t> ms_kCounted;
    static inline bool ms_bCountedRead = true;
    static inline std::vector<std::uint32_t> ms_kAfter;
};
NI_IMPLEMENT_TYPE(ArrayReader, NiObject);

class NiObjectStreamDamageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The registry has to exist before anything is registered. The shared creators come first
        // and this file's own after them, so that the name StreamNode ends up making a
        // LinkRecorder.
        NiObjectStream::CreateRegistry();
        stream_test::RegisterCreators();
        // Links of damaged files are recorded, not held.
        NiObjectStream::RegisterCreator("StreamNode", &LinkRecorder::Create);
        NiObjectStream::RegisterCreator("GreedyObject", &GreedyObject::Create);
        NiObjectStream::RegisterCreator("ArrayReader", &ArrayReader::Create);
    }
    void TearDown() override { NiObjectStream::DestroyRegistry(); }

    // Loads in a fresh stream and checks the failure left nothing behind.
    static void ExpectCleanFailure(const std::string& kBytes, std::uint32_t uiCode, const char* pcText) {
        // Counted before the stream exists and compared after the inner block has destroyed it.
        // Comparing inside the block would count objects the stream may still hold.
        const std::uint32_t uiLive = NiRefObject::LiveObjectCount();
        {
            NiObjectStream kStream;
            EXPECT_FALSE(kStream.LoadFromBuffer(kBytes.data(), static_cast<std::uint32_t>(kBytes.size())));
            EXPECT_EQ(kStream.GetErrorCode(), uiCode);
            // A null pcText skips the text check, for callers that only care about the error code.
            if (pcText) {
                EXPECT_STREQ(kStream.GetErrorText(), pcText);
            }
            EXPECT_EQ(kStream.GetTopLevelObjectCount(), 0u);
        }
        EXPECT_EQ(NiRefObject::LiveObjectCount(), uiLive);
    }
};

// Writes what comes before the object bodies; the caller appends the bodies and then the top-level
// list. The object count and the list of class indices are separate arguments and nothing here
// makes them agree.
NifBytes NewFile(std::uint32_t uiObjects, std::initializer_list<const char*> kClasses,
                 std::initializer_list<std::uint16_t> kObjectClasses) {
    NifBytes kBytes;
    kBytes.Header(V20_0_0_4, uiObjects).U16(static_cast<std::uint16_t>(kClasses.size()));
    for (const char* pcName : kClasses) kBytes.Name(pcName);
    for (std::uint16_t usClass : kObjectClasses) kBytes.U16(usClass);
    // The zero is the group count: these files have no groups.
    return kBytes.U32(0);
}

// A valid file of every kind of content: links, shared objects, texts.
std::string ValidGraph() {
    // Objects 0 and 1 are nodes, objects 2 and 3 are leaves.
    NifBytes kBytes = NewFile(4, {"StreamNode", "StreamLeaf"}, {0, 0, 1, 1});
    // Object 0 has the two array links 1 and 2, then the single link 3.
    kBytes.U32(2).U32(1).U32(2).U32(3);
    // Object 1 has one array link to object 3, which makes that leaf shared with object 0, and
    // then the value for no link.
    kBytes.U32(1).U32(3).U32(0xFFFFFFFF);
    kBytes.I32(1).F32(1.0f).U8(1).U16(2).Name("first");
    kBytes.I32(2).F32(2.0f).U8(0).U16(3).Name("second");
    // Two top-level links, 0 and 2. Object 2 is also linked from object 0, so it is reached in two
    // ways.
    return kBytes.U32(2).U32(0).U32(2).Bytes();
}

TEST_F(NiObjectStreamDamageTest, RefusesCountsIndicesAndLinksTheFileCannotBack) {
    struct Case {
        const char* pcWhat;
        std::string kBytes;
        const char* pcText;
    };
    // Many cases sit right at a limit. Twenty objects need 20 x 2 = 40 bytes and get 39, or in the
    // old layout 20 x 4 = 80 and get 79; with one object, link 1 is the first bad one. Others aim
    // at overflow: 0x40000000 links of four bytes come to 0 in 32 bits, and two group sizes of
    // 0xFFFFFFFF add up to more than 32 bits hold.
    const Case kCases[] = {
        {"object count", NifBytes().Header(V20_0_0_4, 0x7FFFFFFF).U16(0).U32(0).U32(0).Bytes(),
         "NIF file has more objects than bytes to hold them."},
        // Each object takes at least its u16 class index, or in old files its u32 name length,
        // of what follows the count.
        {"object count one byte past the rest", NifBytes().Header(V20_0_0_4, 20).Text(std::string(39, '\0')).Bytes(),
         "NIF file has more objects than bytes to hold them."},
        {"old object count one byte past the rest", NifBytes().Header(V5_0_0_0, 20).Text(std::string(79, '\0')).Bytes(),
         "NIF file has more objects than bytes to hold them."},
        {"class index", NewFile(1, {"StreamLeaf"}, {1}).Bytes(), "NIF file has a class index out of range."},
        {"class name length", NifBytes().Header(V20_0_0_4, 0).U16(1).U32(300).Text(std::string(300, 'N')).Bytes(),
         "NIF file has a class name longer than 255 characters."},
        {"old class name length", NifBytes().Header(V5_0_0_0, 1).U32(256).Text(std::string(256, 'N')).Bytes(),
         "NIF file has a class name longer than 255 characters."},
        {"child link", NewFile(1, {"StreamNode"}, {0}).U32(1).U32(1).U32(0xFFFFFFFF).U32(0).Bytes(),
         "NIF file has a link out of range."},
        {"top-level link", NewFile(1, {"StreamLeaf"}, {0}).I32(0).F32(0).U8(0).U16(0).U32(0).U32(1).U32(1).Bytes(),
         "NIF file has a link out of range."},
        {"link count", NewFile(1, {"StreamNode"}, {0}).U32(0x40000000).U32(0).Bytes(),
         "NIF file has a count larger than the rest of the file."},
        {"top-level count", NewFile(0, {}, {}).U32(0xFFFFFFFF).Bytes(),
         "NIF file has a count larger than the rest of the file."},
        {"text length", NewFile(1, {"StreamLeaf"}, {0}).I32(0).F32(0).U8(0).U16(0).U32(0x7FFFFFFF).U32(0).Bytes(),
         "NIF file has a count larger than the rest of the file."},
        {"group index",
         NifBytes().Header(V10_1_0_113, 1).U16(1).Name("StreamLeaf").U16(0).U32(0).U32(3).Bytes(),
         "NIF file has a group index out of range."},
        {"group count", NifBytes().Header(V10_1_0_113, 0).U16(0).U32(0x20000000).U32(0).Bytes(),
         "NIF file has a count larger than the rest of the file."},
        {"group sizes", NifBytes().Header(V10_1_0_113, 0).U16(0).U32(2).U32(0xFFFFFFFF).U32(0xFFFFFFFF).U32(0).Bytes(),
         "NIF file has groups larger than the file can fill."},
        {"links taken", NewFile(1, {"GreedyObject"}, {0}).U32(0).Bytes(), "NIF object took more links than it read."},
        {"truncated object", NewFile(1, {"StreamLeaf"}, {0}).I32(0).F32(0).Bytes(), "NIF file ends early."},
    };
    for (const Case& kCase : kCases) {
        SCOPED_TRACE(kCase.pcWhat);
        // The code is the same for all cases, so the text is what shows that the intended check
        // refused the file and not a later one.
        ExpectCleanFailure(kCase.kBytes, NI_STREAM_DAMAGED, kCase.pcText);
    }
}

// A read the file cannot back leaves zeros, never what the buffer held before: a count
// larger than the rest of the file, and every read after that failure, even one the bytes
// left could hold.
TEST_F(NiObjectStreamDamageTest, ArrayReadsTheFileCannotBackLeaveZeros) {
    struct Case {
        std::uint32_t uiCount;
        std::uint32_t uiStored;
    };
    // The pair 4, 3 is the telling one: the array wants 16 bytes and 12 are left. The value and
    // the pair read next need exactly 12, so they would fit, yet they must come back as zeros too.
    const Case kCases[] = {{1, 0}, {4, 0}, {4, 3}, {100, 3}};
    for (const Case& kCase : kCases) {
        SCOPED_TRACE(testing::Message() << kCase.uiCount << " counted, " << kCase.uiStored << " stored");
        NifBytes kBytes = NewFile(1, {"ArrayReader"}, {0});
        kBytes.U32(kCase.uiCount);
        // The stored values start at 1, so a partly copied array would show up among the expected
        // zeros.
        for (std::uint32_t i = 0; i < kCase.uiStored; ++i) kBytes.U32(i + 1);
        ArrayReader::ms_kCounted.clear();
        ArrayReader::ms_kAfter.clear();
        // Set to the value that fails the test, so a load that never reaches the read cannot pass
        // on the result of the previous case.
        ArrayReader::ms_bCountedRead = true;
        ExpectCleanFailure(kBytes.Bytes(), NI_STREAM_DAMAGED, nullptr);
        EXPECT_FALSE(ArrayReader::ms_bCountedRead);
        // The whole array must be zero, including the places for which the file did have bytes.
        EXPECT_EQ(ArrayReader::ms_kCounted, std::vector<std::uint32_t>(kCase.uiCount, 0u));
        EXPECT_EQ(ArrayReader::ms_kAfter, std::vector<std::uint32_t>(3, 0u));
    }
}

// The class indices are checked many at a time: one bad index is found at any place among
// them (a full run of indices, or the few after the last one), however large it is.
TEST_F(NiObjectStreamDamageTest, RefusesAClassIndexOutOfRangeWhereverItLies) {
    // 21 is not a multiple of 4, 8 or 16, so checks made in runs of such a size leave some indices
    // over: 21 = 2 x 8 + 5.
    constexpr std::uint32_t uiObjects = 21;
    // With a single class, 1 is the smallest bad index. 0x8000 and 0xFFFF turn negative when taken
    // as signed 16-bit numbers and would slip past a signed comparison.
    for (const std::uint16_t usBad : {std::uint16_t{1}, std::uint16_t{0x8000}, std::uint16_t{0xFFFF}}) {
        for (std::uint32_t uiBadAt = 0; uiBadAt < uiObjects; ++uiBadAt) {
            SCOPED_TRACE(testing::Message() << "index " << usBad << " at " << uiBadAt);
            NifBytes kBytes;
            kBytes.Header(V20_0_0_4, uiObjects).U16(1).Name("StreamLeaf");
            for (std::uint32_t i = 0; i < uiObjects; ++i) kBytes.U16(i == uiBadAt ? usBad : 0);
            kBytes.U32(0);
            // The bodies are complete for all 21 objects, so the class index is the only thing
            // wrong with the file.
            for (std::uint32_t i = 0; i < uiObjects; ++i) kBytes.I32(0).F32(0).U8(0).U16(0).U32(0);
            ExpectCleanFailure(kBytes.U32(0).Bytes(), NI_STREAM_DAMAGED, "NIF file has a class index out of range.");
        }
    }
}

TEST_F(NiObjectStreamDamageTest, EveryTruncationOfAValidFileFailsCleanly) {
    const std::string kValid = ValidGraph();
    {
        // The whole file must load first; otherwise the cuts below could fail for a reason
        // unrelated to their length.
        NiObjectStream kStream;
        ASSERT_TRUE(kStream.LoadFromBuffer(kValid.data(), static_cast<std::uint32_t>(kValid.size())))
            << kStream.GetErrorText();
    }
    // Runs from the empty file up to one byte short of the full length, so each field of the file
    // is cut at each of its bytes.
    for (std::size_t uiLength = 0; uiLength < kValid.size(); ++uiLength) {
        SCOPED_TRACE(uiLength);
        const std::string kCut = kValid.substr(0, uiLength);
        const std::uint32_t uiLive = NiRefObject::LiveObjectCount();
        {
            NiObjectStream kStream;
            EXPECT_FALSE(kStream.LoadFromBuffer(kCut.data(), static_cast<std::uint32_t>(kCut.size())));
            EXPECT_NE(kStream.GetErrorCode(), 0u);
            EXPECT_EQ(kStream.GetTopLevelObjectCount(), 0u);
        }
        EXPECT_EQ(NiRefObject::LiveObjectCount(), uiLive);
    }
}

// Seed files of every layout the reader knows.
std::string OldFormatSeed() {
    NifBytes kBytes;
    // This layout has no class table: each object starts with its own class name. The node has one
    // array link to object 1 and no single link.
    kBytes.Header(V5_0_0_0, 2).Name("StreamNode").U32(1).U32(1).U32(0xFFFFFFFF);
    // The leaf's body ends with its text, and the last two numbers are the top-level count 1 and
    // the link to object 0.
    kBytes.Name("StreamLeaf").I32(9).F32(1.0f).U8(1).U16(2).Name("old").U32(1).U32(0);
    return kBytes.Bytes();
}

std::string GroupedSeed() {
    NifBytes kBytes;
    // Two objects of one class, followed by a group count of 1 and that group's size of 16 bytes.
    kBytes.Header(V10_1_0_113, 2).U16(1).Name("GroupedData").U16(0).U16(0).U32(1).U32(16);
    kBytes.U32(1).F32(1.0f).F32(0.0f).U32(1).F32(0.0f).F32(2.0f).U32(2).U32(0).U32(1);
    return kBytes.Bytes();
}

std::string SwappedSeed() {
    NifBytes kBytes;
    // BigEndian is called after the header and before the class table, so the call has to stay at
    // this point in the chain.
    kBytes.Header(0x14000003, 2, 0).BigEndian().U16(2).Name("StreamNode").Name("StreamLeaf").U16(0).U16(1).U32(0);
    // The node links to the leaf twice, once in its array and once as its single link.
    kBytes.U32(1).U32(1).U32(1).I32(4).F32(0.5f).U8(1).U16(9).Name("big").U32(1).U32(0);
    return kBytes.Bytes();
}

// Changes the bytes in place with one to four random edits. The choices come from the caller's
// generator, so an added or removed draw changes all the later runs.
void Mutate(std::string& rkBytes, std::mt19937& rkRandom) {
    // Mostly values at the edges of signed and unsigned ranges, where counts and indices are
    // likeliest to go wrong.
    static const std::uint32_t kInteresting[] = {0, 1, 2, 0x7F, 0x80, 0xFF, 0xFFFF, 0x7FFFFFFF, 0x80000000,
                                                 0xFFFFFFFF, 0x14000004, 0x05000006};
    const int iMutations = 1 + static_cast<int>(rkRandom() % 4);
    // An edit can empty the string, for example a cut at position 0. The loop must then stop,
    // since the next line would take a remainder by zero.
    for (int i = 0; i < iMutations && !rkBytes.empty(); ++i) {
        const std::size_t uiAt = rkRandom() % rkBytes.size();
        switch (rkRandom() % 6) {
            case 0:
                rkBytes[uiAt] = static_cast<char>(rkBytes[uiAt] ^ (1 << (rkRandom() % 8)));
                break;
            case 1:
                rkBytes[uiAt] = static_cast<char>(rkRandom());
                break;
            case 2: {
                const std::uint32_t uiValue = kInteresting[rkRandom() % std::size(kInteresting)];
                // Written low byte first at any offset, so 0x7FFFFFFF becomes FF FF FF 7F. Near
                // the end only the bytes that fit are replaced and the length stays the same.
                for (std::size_t b = 0; b < 4 && uiAt + b < rkBytes.size(); ++b) {
                    rkBytes[uiAt + b] = static_cast<char>(uiValue >> (8 * b));
                }
                break;
            }
            case 3:
                rkBytes.resize(uiAt);
                break;
            case 4:
                // Removes one to eight bytes; erase stops at the end of the string when fewer are
                // left.
                rkBytes.erase(uiAt, 1 + rkRandom() % 8);
                break;
            default:
                // Repeats one to eight bytes from elsewhere in the file. substr makes its own
                // copy, so inserting into the same string is sound.
                rkBytes.insert(uiAt, rkBytes.substr(rkRandom() % rkBytes.size(), 1 + rkRandom() % 8));
                break;
        }
    }
}

TEST_F(NiObjectStreamDamageTest, MutatedFilesLoadOrFailWithoutHarm) {
    const std::string kSeeds[] = {ValidGraph(), OldFormatSeed(), GroupedSeed(), SwappedSeed()};
    // A fixed seed keeps the sequence the same from run to run, so the run number in a failure
    // message leads back to the same input.
    std::mt19937 kRandom(20261214);
    const std::uint32_t uiLive = NiRefObject::LiveObjectCount();
    for (int iRun = 0; iRun < 20000; ++iRun) {
        // Starts from an untouched seed each time, so edits do not pile up. The four seeds take
        // turns and get 5000 runs each.
        std::string kBytes = kSeeds[static_cast<std::size_t>(iRun) % std::size(kSeeds)];
        Mutate(kBytes, kRandom);
        NiObjectStream kStream;
        const bool bLoaded = kStream.LoadFromBuffer(kBytes.data(), static_cast<std::uint32_t>(kBytes.size()));
        if (!bLoaded) {
            // Stops at the first bad run, where an EXPECT could repeat the message thousands of
            // times. A load that succeeds is accepted, since an edit may leave a valid file.
            ASSERT_NE(kStream.GetErrorCode(), 0u) << "run " << iRun;
            ASSERT_EQ(kStream.GetTopLevelObjectCount(), 0u) << "run " << iRun;
        }
    }
    // Each stream ended with its pass of the loop, so a higher count means some load leaked
    // objects.
    EXPECT_EQ(NiRefObject::LiveObjectCount(), uiLive);
}

TEST_F(NiObjectStreamDamageTest, RegressionCorpusLoadsOrFailsWithoutHarm) {
    const std::filesystem::path kCorpus = std::filesystem::path(CAREMONT_ENGINE_CORE_TEST_DATA) / "stream" / "corpus";
    std::size_t uiFiles = 0;
    for (const auto& kEntry : std::filesystem::directory_iterator(kCorpus)) {
        SCOPED_TRACE(kEntry.path().filename().string());
        std::ifstream kFile(kEntry.path(), std::ios::binary);
        const std::string kBytes{std::istreambuf_iterator<char>(kFile), std::istreambuf_iterator<char>()};
        NiObjectStream kStream;
        // Files here may load or fail; only a failure has further conditions to meet.
        if (!kStream.LoadFromBuffer(kBytes.data(), static_cast<std::uint32_t>(kBytes.size()))) {
            EXPECT_NE(kStream.GetErrorCode(), 0u);
            EXPECT_EQ(kStream.GetTopLevelObjectCount(), 0u);
        }
        ++uiFiles;
    }
    // Without this an empty directory would pass the test with nothing checked.
    EXPECT_GT(uiFiles, 0u);
}

}  // namespace
