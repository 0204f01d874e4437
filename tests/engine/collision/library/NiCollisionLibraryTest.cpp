/*
 * Checks the collision library's start-up and shut-down by what they leave in the static creation,
 * test and contact tables and in the three maker hooks. The fixture restarts the library before
 * each test, and the tests then look up table entries by kind number or call through the hooks. As
 * this state is shared by the whole process, a test that shuts the library down or empties a slot
 * changes it for whatever runs next until another start-up fills it again.
 */
#include "engine/collision/library/NiCollisionLibrary.h"

#include "engine/collision/contact/NiVolumeContactTable.h"
#include "engine/collision/intersect/NiVolumeTestTable.h"
#include "engine/collision/volumes/NiBoxVolume.h"
#include "engine/collision/volumes/NiSphereVolume.h"
#include "engine/collision/volumes/NiVolumeCreateTable.h"
#include "engine/core/library/NiStaticData.h"
#include "tests/support/engine/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Other suites fill and clear the tables by hand, so every test starts from a fresh start-up.
// The engine is started around it, so its shut-down takes back whatever a test leaves behind
// and the next suite's start-up registers the collision creator with a fresh stream registry.
class NiCollisionLibraryTest : public test_support::EngineStreamTest {
protected:
    void SetUp() override {
        EngineStreamTest::SetUp();
        // Needed before StartUp, which leaves the tables as they are when the library is already
        // started.
        NiCollisionLibrary::ShutDown();
        NiCollisionLibrary::StartUp();
    }
};

TEST_F(NiCollisionLibraryTest, StartUpFillsEveryTableAndShutDownEmptiesThem) {
    for (int iKind = 0; iKind < 6; ++iKind) {
        EXPECT_NE(NiVolumeCreateTable::Find(static_cast<std::uint32_t>(iKind)), nullptr) << iKind;
        // Kind 3 is only a stream form: it loads as a sphere and has no tests of its own.
        if (iKind == 3) continue;
        EXPECT_NE(NiVolumeTestTable::FindTriangle(iKind), nullptr) << iKind;
        EXPECT_NE(NiVolumeContactTable::FindTriangle(iKind), nullptr) << iKind;
    }
    // Pairs are only sampled here; after the shut-down below all 36 are looked up.
    EXPECT_NE(NiVolumeTestTable::FindPair(0, 0), nullptr);
    EXPECT_NE(NiVolumeContactTable::FindPair(1, 1), nullptr);
    EXPECT_TRUE(NiCollisionLibrary::IsStarted());

    NiCollisionLibrary::ShutDown();
    EXPECT_FALSE(NiCollisionLibrary::IsStarted());
    for (int iKind = 0; iKind < 6; ++iKind) {
        // Kind 3 is not skipped in this loop, since its slots must be empty too.
        EXPECT_EQ(NiVolumeCreateTable::Find(static_cast<std::uint32_t>(iKind)), nullptr) << iKind;
        EXPECT_EQ(NiVolumeTestTable::FindTriangle(iKind), nullptr) << iKind;
        EXPECT_EQ(NiVolumeContactTable::FindTriangle(iKind), nullptr) << iKind;
        for (int iOther = 0; iOther < 6; ++iOther) {
            EXPECT_EQ(NiVolumeTestTable::FindPair(iKind, iOther), nullptr);
            EXPECT_EQ(NiVolumeContactTable::FindPair(iKind, iOther), nullptr);
        }
    }
    EXPECT_EQ(NiCollisionLibrary::GetSharedSphereMaker(), nullptr);
    EXPECT_EQ(NiCollisionLibrary::GetSphereMaker(), nullptr);
    EXPECT_EQ(NiCollisionLibrary::GetBoxMaker(), nullptr);
}

TEST_F(NiCollisionLibraryTest, ASecondStartUpDoesNothing) {
    const NiVolumeCreateTable::CreateFunction pfnSphere = NiVolumeCreateTable::Find(0);
    // The emptied slot acts as a marker: a start-up that ran again would fill it and fail the
    // check below.
    NiVolumeCreateTable::Set(0, nullptr);
    NiCollisionLibrary::StartUp();
    EXPECT_EQ(NiVolumeCreateTable::Find(0), nullptr);
    NiVolumeCreateTable::Set(0, pfnSphere);
}

TEST_F(NiCollisionLibraryTest, TheMakersShareOneSphereMakeNewOnesAndFitBoxes) {
    NiSphereVolume* pkShared = NiCollisionLibrary::GetSharedSphereMaker()(NiVec3(1, 2, 3), 4.0f);
    // The second call hands back the same sphere with its values overwritten, so a result holds
    // only until the next call and is not the caller's to delete.
    EXPECT_EQ(NiCollisionLibrary::GetSharedSphereMaker()(NiVec3(5, 6, 7), 8.0f), pkShared);
    EXPECT_EQ(pkShared->GetCenter(), NiVec3(5, 6, 7));
    EXPECT_EQ(pkShared->GetRadius(), 8.0f);

    std::unique_ptr<NiSphereVolume> pkNew(NiCollisionLibrary::GetSphereMaker()(NiVec3(1, 2, 3), 4.0f));
    ASSERT_NE(pkNew, nullptr);
    EXPECT_NE(pkNew.get(), pkShared);
    EXPECT_EQ(pkNew->GetCenter(), NiVec3(1, 2, 3));
    EXPECT_EQ(pkNew->GetRadius(), 4.0f);

    // Six of the eight corners of a box reaching 2, 1 and 3 from the origin; (2, 1, -3) and (-2,
    // -1, 3) are left out.
    const NiVec3 akPoints[] = {NiVec3(-2, -1, -3), NiVec3(2, 1, 3), NiVec3(2, -1, 3), NiVec3(-2, 1, -3),
                               NiVec3(-2, 1, 3),   NiVec3(2, -1, -3)};
    std::unique_ptr<NiBoxVolume> pkBox(NiCollisionLibrary::GetBoxMaker()(6, akPoints));
    ASSERT_NE(pkBox, nullptr);
    NiOrientedBox kExpected;
    kExpected.FitPoints(6, akPoints);
    EXPECT_TRUE(pkBox->GetBox().Equals(kExpected));
    // No points, or a null array, gives no box.
    EXPECT_EQ(NiCollisionLibrary::GetBoxMaker()(0, akPoints), nullptr);
    EXPECT_EQ(NiCollisionLibrary::GetBoxMaker()(6, nullptr), nullptr);
}

TEST_F(NiCollisionLibraryTest, IsRegisteredOnceAsTheLastFurtherLibrary) {
    NiCollisionLibrary::Hook();
    std::uint32_t uiFound = 0;
    // Runs through the whole list instead of stopping at the first match, so a second registration
    // would show as a count of 2.
    for (std::uint32_t ui = 0; ui < NiStaticData::GetLibraryCount(); ++ui) {
        if (NiStaticData::GetLibraryStartup(ui) != &NiCollisionLibraryStartup) continue;
        ++uiFound;
        EXPECT_EQ(NiStaticData::GetLibraryRank(ui), NiStaticData::RANK_COLLISION);
    }
    EXPECT_EQ(uiFound, 1u);
}

}  // namespace
