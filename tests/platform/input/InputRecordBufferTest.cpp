/*
 * Checks the bounded record queue on its own, with no device behind it. Each test sets a capacity,
 * pushes numbered records and takes them back through a small helper, so the numbers show which
 * records survived and in what order. A full queue refuses the newest record, and the next take
 * reports that refusal.
 */
#include "platform/input/InputRecordBuffer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using platform::InputRecord;
using platform::InputRecordBuffer;
using platform::InputResult;

InputRecord RecordOf(std::int32_t iData) {
    InputRecord kRecord;
    kRecord.m_iData = iData;
    return kRecord;
}

std::vector<std::int32_t> TakeData(InputRecordBuffer& kBuffer, std::uint32_t uiRoom, InputResult* peResult) {
    std::vector<InputRecord> kRecords(uiRoom);
    // The count goes in as the room in the array and comes back as the number of records taken,
    // which bounds the loop below.
    std::uint32_t uiCount = uiRoom;
    *peResult = kBuffer.Take(kRecords.data(), &uiCount);
    std::vector<std::int32_t> kData;
    for (std::uint32_t i = 0; i < uiCount; ++i) kData.push_back(kRecords[i].m_iData);
    return kData;
}

TEST(InputRecordBuffer, KeepsTheOldestRecordsAcrossTheRingsEndAndReportsEachOverflowOnce) {
    InputRecordBuffer kBuffer;
    kBuffer.SetCapacity(3);
    EXPECT_TRUE(kBuffer.Push(RecordOf(1)));
    EXPECT_TRUE(kBuffer.Push(RecordOf(2)));
    EXPECT_TRUE(kBuffer.Push(RecordOf(3)));
    EXPECT_FALSE(kBuffer.Push(RecordOf(4)));

    InputResult eResult = InputResult::Failed;
    EXPECT_EQ(TakeData(kBuffer, 2, &eResult), (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(eResult, InputResult::BufferOverflow);

    // Record 3 is still waiting, so 5 and 6 fill the three places again and 7 is refused.
    EXPECT_TRUE(kBuffer.Push(RecordOf(5)));
    EXPECT_TRUE(kBuffer.Push(RecordOf(6)));
    EXPECT_FALSE(kBuffer.Push(RecordOf(7)));
    EXPECT_EQ(kBuffer.GetCount(), 3u);
    EXPECT_EQ(TakeData(kBuffer, 10, &eResult), (std::vector<std::int32_t>{3, 5, 6}));
    EXPECT_EQ(eResult, InputResult::BufferOverflow);
    EXPECT_TRUE(TakeData(kBuffer, 10, &eResult).empty());
    EXPECT_EQ(eResult, InputResult::Ok);
}

TEST(InputRecordBuffer, TakingWithoutRecordsDropsAsManyAsAsked) {
    InputRecordBuffer kBuffer;
    kBuffer.SetCapacity(4);
    for (std::int32_t i = 1; i <= 4; ++i) kBuffer.Push(RecordOf(i));
    std::uint32_t uiCount = 3;
    // Without an array the count still applies: records 1 to 3 are discarded and 4 stays.
    EXPECT_EQ(kBuffer.Take(nullptr, &uiCount), InputResult::Ok);
    EXPECT_EQ(uiCount, 3u);
    InputResult eResult = InputResult::Failed;
    EXPECT_EQ(TakeData(kBuffer, 4, &eResult), (std::vector<std::int32_t>{4}));
}

}  // namespace
