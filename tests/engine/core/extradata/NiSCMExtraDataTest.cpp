/*
 * Fills the two fixed-size record lists of one NiSCMExtraData past their ends and checks the
 * refusals, then moves both read positions and rewinds them together.
 */
#include "engine/core/extradata/NiSCMExtraData.h"

#include "engine/core/extradata/NiStringExtraData.h"

#include <gtest/gtest.h>

TEST(NiSCMExtraData, HoldsRecordsUpToEachCapacityAndLivesOnlyAtRunTime) {
    NiPointer<NiSCMExtraData> spData = new NiSCMExtraData("__TVR_SCMData", 2, 0);
    EXPECT_STREQ(spData->GetName(), "__TVR_SCMData");
    EXPECT_FALSE(spData->ShouldSave());
    EXPECT_FALSE(spData->ShouldCopyOnClone());
    EXPECT_EQ(spData->GetCapacity(NiSCMExtraData::VERTEX), 2u);
    EXPECT_EQ(spData->GetCapacity(NiSCMExtraData::PIXEL), 0u);

    NiPointer<NiStringExtraData> spText = new NiStringExtraData();
    // The capacities 2 and 0 come from the constructor: the third vertex append and the first
    // pixel append must return false and leave the counts alone.
    EXPECT_TRUE(spData->Append(NiSCMExtraData::VERTEX, 0xFF0004u, spText));
    EXPECT_TRUE(spData->Append(NiSCMExtraData::VERTEX, 6u, spText));
    EXPECT_FALSE(spData->Append(NiSCMExtraData::VERTEX, 7u, spText));
    EXPECT_FALSE(spData->Append(NiSCMExtraData::PIXEL, 1u, spText));
    EXPECT_EQ(spData->GetCount(NiSCMExtraData::VERTEX), 2u);
    EXPECT_EQ(spData->GetEntry(NiSCMExtraData::VERTEX, 1)->m_uiRecord, 6u);
    // Index 2 equals the count, so it is the first one past the end and gives null.
    EXPECT_EQ(spData->GetEntry(NiSCMExtraData::VERTEX, 2), nullptr);
    // The records point at extra data without holding it.
    EXPECT_EQ(spText->GetReferenceCount(), 1u);

    spData->SetReadPosition(NiSCMExtraData::VERTEX, 2);
    spData->SetReadPosition(NiSCMExtraData::PIXEL, 1);
    // One call rewinds both lists.
    spData->RewindReadPositions();
    EXPECT_EQ(spData->GetReadPosition(NiSCMExtraData::VERTEX), 0u);
    EXPECT_EQ(spData->GetReadPosition(NiSCMExtraData::PIXEL), 0u);
}
