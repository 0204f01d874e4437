/*
 * Checks how particle-system data adds, removes and packs particles, and how that state survives
 * files, cloning and comparison. MarkedData stamps the same number into several arrays of a slot,
 * and LiveMarks reads the stamps back, so a particle that moved in one array but not in another
 * shows up. Additions open a batch that starts at the live count, removals shrink the live range
 * below it, and ResolveAddedParticles then closes the gap and makes the batch live. For loading,
 * ParticlesPart and InfoRecords append hand-written bytes after GeometryPart, in that order, in
 * the layout of the given version.
 */
#include "engine/core/geometry/NiPSysData.h"
#include "engine/core/object/NiCloneContext.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/stream/NiObjectStream.h"

#include "core/memory/BrAllocator.h"
#include "core/memory/BrMemoryManager.h"

#include "tests/engine/core/geometry/GeometryTestObjects.h"
#include "tests/support/NifBytes.h"
#include "tests/support/engine/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using geometry_test::GeometryPart;
using geometry_test::NifFile;
using test_support::NifBytes;

// Capacity n; particle i is marked by position x = i, age i and rotation speed i, so a
// test can follow where each particle went.
NiPointer<NiPSysData> MarkedData(std::uint16_t usCapacity, std::uint16_t usLive) {
    // The arrays below come from new[] and are handed over to the data; nothing in this helper
    // deletes them.
    NiPointer<NiPSysData> spData = new NiPSysData();
    auto* pkVertex = new NiVec3[usCapacity];
    auto* pkInfo = new NiParticleInfo[usCapacity];
    auto* pfSpeeds = new float[usCapacity];
    // The stamps run over the whole capacity and not just the live slots. A particle added later
    // at slot 8 therefore already carries mark 8, because AddParticle leaves the arrays as they
    // are.
    for (std::uint16_t i = 0; i < usCapacity; ++i) {
        pkVertex[i] = NiVec3(static_cast<float>(i), 0, 0);
        pkInfo[i].m_fAge = static_cast<float>(i);
        pfSpeeds[i] = static_cast<float>(i);
    }
    spData->ReplaceArrays(usCapacity, pkVertex, nullptr, nullptr, nullptr, 0, 0);
    spData->SetParticleInfo(pkInfo);
    spData->SetRotationSpeeds(pfSpeeds);
    spData->SetRadii(new float[usCapacity]);
    spData->SetSizes(new float[usCapacity]);
    // new float[] leaves its values unset, so both arrays are filled before a test compares,
    // copies or saves them.
    std::fill_n(spData->GetRadii(), usCapacity, 1.0f);
    std::fill_n(spData->GetSizes(), usCapacity, 1.0f);
    // This must follow ReplaceArrays: the live count is cut to the capacity, which is zero in a
    // new data.
    spData->SetActiveVertexCount(usLive);
    return spData;
}

// The marks of the live particles, in slot order; each array must agree on every slot.
std::vector<int> LiveMarks(const NiPSysData& kData) {
    std::vector<int> kMarks;
    for (std::uint16_t i = 0; i < kData.GetActiveVertexCount(); ++i) {
        const float fMark = kData.GetVertices()[i].x;
        // EXPECT is used because gtest's ASSERT macros cannot be used in a function that returns a
        // value. The marks are small whole numbers, which floats hold exactly, so plain equality
        // works.
        EXPECT_EQ(kData.GetParticleInfo()[i].m_fAge, fMark) << "slot " << i;
        EXPECT_EQ(kData.GetRotationSpeeds()[i], fMark) << "slot " << i;
        kMarks.push_back(static_cast<int>(fMark));
    }
    return kMarks;
}

// Refuses and counts every allocation while bound to global new's slot.
class RefusingAllocator final : public BrAllocator {
public:
    RefusingAllocator() : BrAllocator(nullptr, 0, "RefusingAllocator") {}
    void* Allocate(std::size_t) override {
        // Both allocation paths count, so a request made through either one shows up in the total.
        ++m_uiRequests;
        return nullptr;
    }
    void Free(void*) override {}
    void* AllocateCopy(std::size_t, const void*) override {
        ++m_uiRequests;
        return nullptr;
    }
    void FreeCopy(void*) override {}
    std::uint32_t Reset() override { return 0; }

    std::uint32_t m_uiRequests = 0;
};

// Makes the class known to the loader by name for the length of each test. The base fixture is set
// up first and torn down last, so the creator is registered and removed while the base's state is
// in place.
class NiPSysDataTest : public test_support::EngineStreamTest {
protected:
    void SetUp() override {
        EngineStreamTest::SetUp();
        NiObjectStream::RegisterCreator("NiPSysData", &NiPSysData::CreateObject);
    }
    void TearDown() override {
        NiObjectStream::UnregisterCreator("NiPSysData");
        EngineStreamTest::TearDown();
    }
};

TEST_F(NiPSysDataTest, AFullDataRefusesNewParticlesWithoutOpeningABatch) {
    NiPointer<NiPSysData> spFull = MarkedData(10, 10);
    // With 10 of 10 slots live the refusal returns the invalid index, whose value is 0xFFFF, and
    // the batch count must stay 0.
    EXPECT_EQ(spFull->AddParticle(), NiPSysData::INVALID_PARTICLE);
    EXPECT_EQ(spFull->AddParticle(), 0xFFFF);
    EXPECT_EQ(spFull->GetAddedParticleCount(), 0);

    NiPointer<NiPSysData> spAlmost = MarkedData(10, 8);
    // Eight live particles leave slots 8 and 9. The third request is refused, and the refusal must
    // not disturb the batch of two that is already open.
    EXPECT_EQ(spAlmost->AddParticle(), 8);
    EXPECT_EQ(spAlmost->AddParticle(), 9);
    EXPECT_EQ(spAlmost->AddParticle(), 0xFFFF);
    EXPECT_EQ(spAlmost->GetAddedParticleCount(), 2);
    EXPECT_EQ(spAlmost->GetAddedParticlesBase(), 8);
    EXPECT_EQ(spAlmost->GetActiveVertexCount(), 8);  // the batch is not live yet
}

TEST_F(NiPSysDataTest, ResolvingPacksTheBatchIntoTheGapsThatRemovalsLeft) {
    // Removal copies the last live particle into the freed slot, and resolving then fills the gap
    // from the end of the batch. With 8 live, removing 3 moves 7 there and removing 5 moves 6
    // there, leaving slots 6 and 7 free. Slot 9 goes to 6 and slot 8 to 7, hence the final 9, 8.
    struct Case {
        const char* pcName;
        std::uint16_t usLive;
        std::uint16_t usBatch;
        std::vector<std::uint16_t> kRemoved;  // in this order, after the batch was added
        std::vector<int> kExpected;           // live marks, slot order
    };
    const Case akCases[] = {
        {"no removal: the batch joins at the end", 6, 2, {}, {0, 1, 2, 3, 4, 5, 6, 7}},
        {"8 live, batch at 8 and 9, live 3 and 5 removed", 8, 2, {3, 5}, {0, 1, 2, 7, 4, 6, 9, 8}},
        {"batch of 1 at slot 9, three removed before it", 9, 1, {0, 0, 0}, {6, 1, 2, 3, 4, 5, 9}},
        {"removals without a batch", 5, 0, {4, 0}, {3, 1, 2}},
        {"a gap wider than the batch", 8, 1, {0, 0, 0}, {5, 1, 2, 3, 4, 8}},
    };
    for (const Case& kCase : akCases) {
        SCOPED_TRACE(kCase.pcName);
        NiPointer<NiPSysData> spData = MarkedData(10, kCase.usLive);
        for (std::uint16_t i = 0; i < kCase.usBatch; ++i) {
            EXPECT_EQ(spData->AddParticle(), kCase.usLive + i);
        }
        // Order matters, since each removal changes which particle is last. Removing slot 0 three
        // times from 9 live ones brings 8, then 7, then 6 into slot 0.
        for (std::uint16_t usSlot : kCase.kRemoved) spData->RemoveParticle(usSlot);
        spData->ResolveAddedParticles();
        EXPECT_EQ(LiveMarks(*spData), kCase.kExpected);
        EXPECT_EQ(spData->GetAddedParticleCount(), 0);
        // After resolving, the next batch must start right behind the live particles, whether or
        // not there was a batch to pack.
        EXPECT_EQ(spData->GetAddedParticlesBase(), spData->GetActiveVertexCount());
    }
}

TEST_F(NiPSysDataTest, RemovingTheLastLiveParticleOnlyLowersTheCount) {
    NiPointer<NiPSysData> spData = MarkedData(4, 3);
    // Slot 2 is itself the last of three live slots, so there is nothing to move and its old
    // values stay in the arrays.
    spData->RemoveParticle(2);
    EXPECT_EQ(spData->GetActiveVertexCount(), 2);
    EXPECT_EQ(spData->GetVertices()[2].x, 2.0f);
    EXPECT_EQ(spData->GetParticleInfo()[2].m_fAge, 2.0f);
    // The next addition takes the slot again.
    EXPECT_EQ(spData->AddParticle(), 2);
}

TEST_F(NiPSysDataTest, AddingRemovingAndResolvingAllocateNothing) {
    NiPointer<NiPSysData> spData = MarkedData(64, 40);
    // The allocator lives on the stack, so it has to be unbound before the test ends. No gtest
    // check runs while it is bound, as gtest may allocate too.
    RefusingAllocator kAllocator;
    BrMemoryManager* pkManager = BrMemoryManager::Get();
    BrAllocator* pkPrevious = pkManager->GetAllocator(0, 0);
    pkManager->SetAllocator(0, 0, &kAllocator);
    // Each round adds 10 and removes 8, a net gain of 2, so 40 live particles become 50. The
    // fullest moment is 48 live plus 10 added, which stays within the capacity of 64; no addition
    // is refused.
    for (int iStep = 0; iStep < 5; ++iStep) {
        for (int i = 0; i < 10; ++i) spData->AddParticle();
        for (int i = 0; i < 8; ++i) spData->RemoveParticle(static_cast<std::uint16_t>(i * 3));
        spData->ResolveAddedParticles();
    }
    pkManager->SetAllocator(0, 0, pkPrevious);
    EXPECT_EQ(kAllocator.m_uiRequests, 0u);
    EXPECT_EQ(spData->GetActiveVertexCount(), 50);
}

// The particle-data part after GeometryPart, in the layout of version v: radii and sizes
// absent, two live particles, rotations (before 10.3.0.5) or angles (from it).
NifBytes& ParticlesPart(NifBytes& kBytes, std::uint32_t v) {
    // Absent radii, the live count of two, and absent sizes come first in each of the versions
    // used here.
    kBytes.U8(0).U16(2).U8(0);
    if (v < 0x0A030005) {
        // Half a turn about z, and a quarter turn about x.
        const float fHalf = std::sqrt(0.5f);
        kBytes.U8(1).F32(0).F32(0).F32(0).F32(1).F32(fHalf).F32(fHalf).F32(0).F32(0);
    } else {
        // No quaternions, then two angles, then no axes.
        kBytes.U8(0).U8(1).F32(0.25f).F32(0.5f).U8(0);
    }
    return kBytes;
}

// Two info records: velocity (i, 2i, 3i), age 10 + i, life span 20 + i, last update 30 + i,
// generation i, code 7 + i; the old axis fields of files before 10.3.0.5 hold 99.
NifBytes& InfoRecords(NifBytes& kBytes, std::uint32_t v) {
    for (int i = 1; i <= 2; ++i) {
        const auto f = static_cast<float>(i);
        kBytes.F32(f).F32(2 * f).F32(3 * f);
        // These three floats make an old record 40 bytes instead of 28. The value 99 appears in no
        // expected field, so a reader that fails to skip them gives visibly wrong ages.
        if (v < 0x0A030005) kBytes.F32(99).F32(99).F32(99);
        kBytes.F32(10 + f).F32(20 + f).F32(30 + f).U16(static_cast<std::uint16_t>(i)).U16(static_cast<std::uint16_t>(7 + i));
    }
    return kBytes;
}

TEST_F(NiPSysDataTest, ReadsTheInfoRecordsAndRotationSpeedsAsEachVersionStoresThem) {
    const std::uint32_t auiVersions[] = {test_support::nif::V10_1_0_103, 0x0A030004, 0x14000001};
    for (std::uint32_t v : auiVersions) {
        SCOPED_TRACE(v);
        NifFile kFile(v, {"NiPSysData"});
        // The closing words are the batch size, 0, and the batch base, 2.
        InfoRecords(ParticlesPart(GeometryPart(kFile, v), v), v).U16(0).U16(2);
        kFile.End();
        NiPSysData* pkData = LoadTop<NiPSysData>(kFile.Bytes());
        ASSERT_NE(pkData, nullptr) << m_kStream.GetErrorText();
        // Record 1 was written with i = 2. Looking at the second record also proves that the first
        // was read at its full length.
        const NiParticleInfo& kInfo = pkData->GetParticleInfo()[1];
        EXPECT_EQ(kInfo.m_kVelocity, NiVec3(2, 4, 6));
        EXPECT_EQ(kInfo.m_fAge, 12.0f);
        EXPECT_EQ(kInfo.m_fLifeSpan, 22.0f);
        EXPECT_EQ(kInfo.m_fLastUpdate, 32.0f);
        EXPECT_EQ(kInfo.m_usGeneration, 2);
        EXPECT_EQ(kInfo.m_usCode, 9);
        EXPECT_EQ(pkData->GetAddedParticlesBase(), 2);
        // No speed byte before 20.0.0.2: zero speeds wherever there are angles.
        ASSERT_NE(pkData->GetRotationSpeeds(), nullptr);
        EXPECT_EQ(pkData->GetRotationSpeeds()[0], 0.0f);
        EXPECT_EQ(pkData->GetRotationSpeeds()[1], 0.0f);
        ASSERT_NE(pkData->GetRotationAngles(), nullptr);
        EXPECT_EQ(pkData->GetRotations(), nullptr);
        if (v < 0x0A030005) {
            // Quaternions became angles and unit axes.
            EXPECT_NEAR(pkData->GetRotationAngles()[0], 3.14159265f, 1e-5f);
            EXPECT_NEAR(pkData->GetRotationAxes()[0].z, 1.0f, 1e-5f);
            EXPECT_NEAR(pkData->GetRotationAngles()[1], 1.57079633f, 1e-5f);
            EXPECT_NEAR(pkData->GetRotationAxes()[1].x, 1.0f, 1e-5f);
        } else {
            EXPECT_EQ(pkData->GetRotationAngles()[1], 0.5f);
        }
        // pkData is a raw pointer, so the stream's objects are cleared only after its last use.
        m_kStream.ClearTopLevelObjects();
    }
}

TEST_F(NiPSysDataTest, WritesTheCurrentLayoutAndReadsItBack) {
    NiPointer<NiPSysData> spData = MarkedData(4, 3);
    spData->GetParticleInfo()[1].m_kVelocity = NiVec3(1, 2, 3);
    spData->GetParticleInfo()[1].m_usCode = 5;
    // This opens a batch of one at slot 3, so the file has a batch size and a base that differ
    // from each other and from zero.
    spData->AddParticle();
    NiPointer<NiPSysData> spCopy = test_support::RoundTrip(spData);
    ASSERT_NE(spCopy, nullptr);
    EXPECT_TRUE(spCopy->EqualsObject(spData));
    EXPECT_EQ(spCopy->GetAddedParticleCount(), 1);
    EXPECT_EQ(spCopy->GetRotationSpeeds()[2], 2.0f);

    // The object ends with records of 28 bytes, the speeds byte, the speeds and the two
    // counts; the file's top-level list (count and one link) follows it.
    const std::string kBytes = test_support::SaveToBytes(spData);
    // The offsets are counted back from the end of the object, which keeps the test independent of
    // the length of the geometry part in front.
    const std::size_t uiEnd = kBytes.size() - 8;
    ASSERT_GT(uiEnd, 4u * 28 + 1 + 4 * 4 + 4);
    // Batch size 1 and base 3, each a little-endian 16-bit word. The explicit length is needed
    // because the text contains zero bytes.
    EXPECT_EQ(kBytes.substr(uiEnd - 4, 4), std::string("\x01\x00\x03\x00", 4));
    EXPECT_EQ(kBytes[uiEnd - 4 - 16 - 1], '\x01');
    // The last record's age, 3.0f, 12 bytes into its record.
    EXPECT_EQ(kBytes.substr(uiEnd - 4 - 16 - 1 - 28 + 12, 4), std::string("\x00\x00\x40\x40", 4));
}

TEST_F(NiPSysDataTest, RefusesABatchThatReachesPastTheCapacity) {
    struct Case {
        std::uint16_t usAdded;
        std::uint16_t usBase;
        bool bLoads;
    };
    // Two particles, both live.
    const Case akCases[] = {{0, 2, true}, {0, 0, true}, {1, 2, false}, {1, 1, false}, {0, 3, false}, {0xFFFF, 1, false}};
    for (const Case& kCase : akCases) {
        // The capacity is 2. One added at 2 ends at 3, past it. One added at 1 ends at 2 but is
        // refused as well, as slot 1 already holds a live particle. An empty batch may have base 0
        // or 2, not 3. For 0xFFFF added at 1 the sum is 65536, which a 16-bit sum would turn into
        // 0.
        SCOPED_TRACE(testing::Message() << kCase.usAdded << " added at " << kCase.usBase);
        NifFile kFile(0x14000001, {"NiPSysData"});
        InfoRecords(ParticlesPart(GeometryPart(kFile, 0x14000001), 0x14000001), 0x14000001)
            .U16(kCase.usAdded)
            .U16(kCase.usBase);
        kFile.End();
        EXPECT_EQ(Load(kFile.Bytes()), kCase.bLoads);
        m_kStream.ClearTopLevelObjects();
    }
}

TEST_F(NiPSysDataTest, ACloneOwnsCopiesOfEveryArray) {
    NiPointer<NiPSysData> spData = MarkedData(4, 3);
    // The radii differ per slot here, so the look at slot 3 below shows that copying covers the
    // capacity and not just the three live slots.
    spData->SetRadii(new float[4]{1, 2, 3, 4});
    spData->AddParticle();
    NiPointer<NiPSysData> spClone = static_cast<NiPSysData*>(spData->Duplicate());
    ASSERT_NE(spClone, spData);
    EXPECT_TRUE(spClone->EqualsObject(spData));
    EXPECT_NE(spClone->GetVertices(), spData->GetVertices());
    EXPECT_NE(spClone->GetParticleInfo(), spData->GetParticleInfo());
    EXPECT_NE(spClone->GetRotationSpeeds(), spData->GetRotationSpeeds());
    EXPECT_EQ(spClone->GetRadii()[3], 4.0f);
    EXPECT_EQ(spClone->GetAddedParticleCount(), 1);

    // Only the live slots' records count for equality.
    spClone->GetParticleInfo()[3].m_fAge = 50;
    EXPECT_TRUE(spClone->EqualsObject(spData));
    spClone->GetParticleInfo()[2].m_usCode = 1;
    EXPECT_FALSE(spClone->EqualsObject(spData));
}

TEST_F(NiPSysDataTest, DescribesItsRecordsAndBatch) {
    NiPointer<NiPSysData> spData = MarkedData(4, 3);
    spData->AddParticle();
    NiDescription kLines;
    spData->DescribeFields(kLines);
    std::vector<std::string> kTexts;
    // The texts are copied into strings first, because NiFreeDescription releases the lines.
    for (std::uint32_t i = 0; i < kLines.GetSize(); ++i) kTexts.emplace_back(kLines.GetAt(i));
    NiFreeDescription(kLines);
    const auto kHeader = std::find(kTexts.begin(), kTexts.end(), "--- NiPSysData ---");
    ASSERT_NE(kHeader, kTexts.end());
    // The header and its four lines must be the last of the description, with nothing after them.
    ASSERT_EQ(kTexts.end() - kHeader, 5);
    // rfind with position 0 matches only at the start of the text; the value after the equals sign
    // is left unchecked, as it changes from run to run.
    EXPECT_EQ(kHeader[1].rfind("m_pkParticleInfo = ", 0), 0u);
    EXPECT_EQ(kHeader[2].rfind("m_pfRotationSpeeds = ", 0), 0u);
    EXPECT_EQ(kHeader[3], "NumAddedParticles = 1");
    EXPECT_EQ(kHeader[4], "AddedParticlesBase = 3");
}

}  // namespace
