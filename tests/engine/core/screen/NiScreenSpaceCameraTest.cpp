/*
 * Checks a screen space camera's starting state, streaming, cloning and description, with most
 * attention on its two lists of screen polygons and screen textures. The lists accept plain
 * NiObjects, so the tests fill them with FinishCounter objects, which record how often the second
 * step of cloning reaches them. Duplicate first makes the copies through MakeClone and then runs
 * FinishClone, and an element found in both lists must go through each step once.
 */
#include "engine/core/screen/NiScreenSpaceCamera.h"

#include "engine/core/library/NiStaticData.h"
#include "engine/core/object/NiCloneContext.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/stream/NiObjectStream.h"

#include "tests/support/engine/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Counts the second walk of a copy reaching it.
class FinishCounter : public NiObject {
public:
    NI_DECLARE_TYPE

    NiObject* MakeClone(NiCloneContext& kContext) override {
        // The count is not handed on, so a copy starts at 0. FillClone gets the same context,
        // which is what ties the copy to its source.
        auto* pkClone = new FinishCounter();
        FillClone(pkClone, kContext);
        return pkClone;
    }
    void FinishClone(NiCloneContext& kContext) override {
        NiObject::FinishClone(kContext);
        // The walk calls FinishClone on the source elements, so the tests read the count there and
        // not on the copies.
        ++m_uiFinishCount;
    }

    std::uint32_t m_uiFinishCount = 0;
};

// Defines the type object declared by NI_DECLARE_TYPE, with NiObject as its base.
NI_IMPLEMENT_TYPE(FinishCounter, NiObject);

using NiScreenSpaceCameraTest = test_support::EngineStreamTest;

TEST_F(NiScreenSpaceCameraTest, ANewCameraIsOrthographicWithEmptyListsOfFive) {
    NiPointer<NiScreenSpaceCamera> spCamera = new NiScreenSpaceCamera();
    EXPECT_TRUE(spCamera->GetViewFrustum().IsOrthographic());
    EXPECT_EQ(spCamera->GetWorldBound().m_kCenter, spCamera->GetWorldLocation());
    for (const NiTCountedArray<NiObject>* pkArray : {&spCamera->GetScreenPolygons(), &spCamera->GetScreenTextures()}) {
        EXPECT_EQ(pkArray->GetSize(), 0u);
        // Room for five elements is set aside at once while the size stays 0.
        EXPECT_EQ(pkArray->GetCapacity(), 5u);
        EXPECT_EQ(pkArray->GetGrowStep(), 5u);
    }
}

TEST_F(NiScreenSpaceCameraTest, StreamsAsACameraWithoutItsLists) {
    NiPointer<NiScreenSpaceCamera> spCamera = new NiScreenSpaceCamera();
    spCamera->SetLODAdjust(2.5f);
    NiPointer<NiObject> spListed = new FinishCounter();
    // A listed element on the source makes the empty list after loading meaningful.
    spCamera->GetScreenPolygons().Add(spListed);

    NiPointer<NiScreenSpaceCamera> spLoaded = test_support::RoundTrip(spCamera);
    ASSERT_NE(spLoaded, nullptr);
    NiScreenSpaceCamera* pkLoaded = spLoaded;
    // Holds although the source lists one element and the loaded camera none, so the lists take no
    // part in equality.
    EXPECT_TRUE(spCamera->EqualsObject(pkLoaded));
    EXPECT_TRUE(pkLoaded->GetViewFrustum().IsOrthographic());
    EXPECT_EQ(pkLoaded->GetLODAdjust(), 2.5f);
    EXPECT_EQ(pkLoaded->GetScreenPolygons().GetSize(), 0u);
}

TEST_F(NiScreenSpaceCameraTest, CloneCopiesTheListsAtTheirIndicesAndFinishesEveryElement) {
    NiPointer<NiScreenSpaceCamera> spCamera = new NiScreenSpaceCamera();
    NiPointer<FinishCounter> spShared = new FinishCounter();
    NiPointer<FinishCounter> spOwn = new FinishCounter();
    // Setting index 1 of an empty list leaves index 0 null and makes the size 2; the copy must
    // keep that gap instead of closing it.
    spCamera->GetScreenPolygons().SetAt(1, spShared.Get());
    spCamera->GetScreenTextures().SetAt(0, spOwn.Get());
    spCamera->GetScreenTextures().SetAt(3, spShared.Get());

    NiPointer<NiObject> spObject = spCamera->Duplicate();
    auto* pkCopy = NiDynamicCast<NiScreenSpaceCamera>(spObject.Get());
    ASSERT_NE(pkCopy, nullptr);
    EXPECT_TRUE(pkCopy->GetViewFrustum().IsOrthographic());

    NiObject* pkSharedCopy = pkCopy->GetScreenPolygons().GetAt(1);
    ASSERT_NE(pkSharedCopy, nullptr);
    EXPECT_NE(pkSharedCopy, spShared);
    EXPECT_EQ(pkCopy->GetScreenPolygons().GetSize(), 2u);
    EXPECT_EQ(pkCopy->GetScreenPolygons().GetAt(0), nullptr);
    // An element in both lists is copied once.
    EXPECT_EQ(pkCopy->GetScreenTextures().GetAt(3), pkSharedCopy);
    ASSERT_NE(pkCopy->GetScreenTextures().GetAt(0), nullptr);
    EXPECT_NE(pkCopy->GetScreenTextures().GetAt(0), spOwn);
    // spShared is reached through both lists, so a walk that did not remember visited objects
    // would leave 2 here.
    EXPECT_EQ(spShared->m_uiFinishCount, 1u);
    EXPECT_EQ(spOwn->m_uiFinishCount, 1u);
}

TEST_F(NiScreenSpaceCameraTest, ViewerEndsWithItsClassHeader) {
    NiPointer<NiScreenSpaceCamera> spCamera = new NiScreenSpaceCamera();
    NiDescription kLines;
    spCamera->DescribeFields(kLines);
    ASSERT_GT(kLines.GetSize(), 0u);
    // The header being the very last line means the camera adds no field lines of its own after
    // it.
    EXPECT_STREQ(kLines.GetAt(kLines.GetSize() - 1), "--- NiScreenSpaceCamera ---");
    EXPECT_EQ(std::string(kLines.GetAt(0)), "--- NiObject ---");
    NiFreeDescription(kLines);
}

}  // namespace
