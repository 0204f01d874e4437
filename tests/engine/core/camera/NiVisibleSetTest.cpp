/*
 * Checks the growth, order and shrinking of a visible set, and the text forms and defaults of the
 * view volume and viewport.
 */
#include "engine/core/camera/NiViewRect.h"
#include "engine/core/camera/NiViewVolume.h"
#include "engine/core/camera/NiVisibleSet.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Makes distinct, non-null addresses to compare. They point at no object and must not be
// dereferenced.
NiGeometry* Fake(std::uintptr_t uiValue) {
    return reinterpret_cast<NiGeometry*>(uiValue * 16);
}

TEST(NiVisibleSetTest, GrowsByItsStepAndKeepsTheOrder) {
    NiVisibleSet kSet(2, 3);
    for (std::uintptr_t i = 1; i <= 6; ++i) kSet.Add(Fake(i));
    EXPECT_EQ(kSet.GetCount(), 6u);
    // Capacity starts at 2 and grows by 3, so six items take it through 5 to 8.
    EXPECT_EQ(kSet.GetCapacity(), 8u);
    for (std::uint32_t i = 0; i < 6; ++i) EXPECT_EQ(kSet.GetAt(i), Fake(i + 1));
    EXPECT_EQ(kSet.GetAt(6), nullptr);

    kSet.SetCapacity(4);
    // Shrinking below the count drops the items at the end.
    EXPECT_EQ(kSet.GetCount(), 4u);
    EXPECT_EQ(kSet.GetAt(3), Fake(4));
    kSet.RemoveAll();
    EXPECT_EQ(kSet.GetCount(), 0u);
    EXPECT_EQ(kSet.GetCapacity(), 4u);

    // With no initial room and a step of 0, Add must still find space.
    NiVisibleSet kEmpty(0, 0);
    kEmpty.Add(Fake(9));
    EXPECT_EQ(kEmpty.GetAt(0), Fake(9));
    kEmpty.SetCapacity(0);
    EXPECT_EQ(kEmpty.GetCount(), 0u);
}

TEST(NiViewVolumeTest, DescribesItselfInTheViewerForm) {
    const NiViewVolume kVolume(-0.5f, 0.5f, 0.25f, -0.25f, 1.0f, 100.0f, true);
    // Describe returns an array that the caller has to free with delete[].
    std::unique_ptr<char[]> pcText(kVolume.Describe("m_kViewFrustum"));
    EXPECT_STREQ(pcText.get(), "m_kViewFrustum = (N=1,F=100,L=-0.5,R=0.5,T=0.25,B=-0.25,O=1)");

    const NiViewRect kPort(0.0f, 1.0f, 0.75f, 0.125f);
    std::unique_ptr<char[]> pcPort(kPort.Describe("m_kPort"));
    EXPECT_STREQ(pcPort.get(), "m_kPort = (L=0,R=1,T=0.75,B=0.125)");

    const NiViewVolume kDefault;
    EXPECT_FALSE(kDefault.IsOrthographic());
    EXPECT_EQ(kDefault.m_fNear, 1.0f);
    EXPECT_EQ(kDefault.m_fFar, 2.0f);
}

}  // namespace
