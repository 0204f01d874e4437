/*
 * Checks a material's index and revision, which stand apart from its colours and other values, and
 * the call that reaches the renderer when a material dies. The index tells objects apart, so a
 * clone gets a new one, while equality compares the values alone.
 */
#include "engine/core/object/NiCloneContext.h"
#include "engine/core/properties/NiMaterialProperty.h"

#include "tests/support/engine/RecordingRenderer.h"

#include <gtest/gtest.h>

namespace {

TEST(NiMaterialPropertyTest, MaterialsMadeOneAfterAnotherGetConsecutiveIndices) {
    NiPointer<NiMaterialProperty> spFirst = new NiMaterialProperty();
    NiPointer<NiMaterialProperty> spSecond = new NiMaterialProperty();
    EXPECT_GE(spFirst->GetIndex(), 2u);
    // Only the step between the two is exact, because materials made by earlier tests in the same
    // process move the counter on.
    EXPECT_EQ(spSecond->GetIndex(), spFirst->GetIndex() + 1);
    EXPECT_EQ(spFirst->GetRevisionID(), 1u);
    EXPECT_EQ(spFirst->GetAmbientColor(), NiRgb(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(spFirst->GetSpecularColor(), NiRgb(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(spFirst->GetShineness(), 4.0f);
    EXPECT_EQ(spFirst->GetAlpha(), 1.0f);
}

TEST(NiMaterialPropertyTest, ACloneHasTheValuesButANewIndexAndAFreshRevision) {
    NiPointer<NiMaterialProperty> spMaterial = new NiMaterialProperty();
    spMaterial->SetDiffuseColor(NiRgb(1.0f, 0.0f, 0.0f));
    spMaterial->IncrementRevisionID();
    spMaterial->IncrementRevisionID();
    NiCloneContext kContext;
    NiPointer<NiMaterialProperty> spClone = static_cast<NiMaterialProperty*>(spMaterial->MakeClone(kContext));
    EXPECT_TRUE(spClone->EqualsObject(spMaterial));
    EXPECT_EQ(spClone->GetDiffuseColor(), NiRgb(1.0f, 0.0f, 0.0f));
    EXPECT_GT(spClone->GetIndex(), spMaterial->GetIndex());
    EXPECT_EQ(spClone->GetRevisionID(), 1u);
    // The revision is 1 at the start plus two increments. The clone compared equal above with a
    // revision of 1, so equality ignores it.
    EXPECT_EQ(spMaterial->GetRevisionID(), 3u);

    spClone->SetAlpha(0.5f);
    EXPECT_FALSE(spClone->EqualsObject(spMaterial));
}

TEST(NiMaterialPropertyTest, ADyingMaterialLetsTheRendererDropItsData) {
    NiPointer<test_support::RecordingRenderer> spRenderer = new test_support::RecordingRenderer();
    NiMaterialProperty* pkMaterial = new NiMaterialProperty();
    // Taking and then dropping the only reference destroys the material. From here on pkMaterial
    // is just an address to compare and must not be dereferenced.
    pkMaterial->AddReference();
    pkMaterial->DropReference();
    ASSERT_EQ(spRenderer->m_kDropped.size(), 1u);
    EXPECT_EQ(spRenderer->m_kDropped[0], pkMaterial);
    EXPECT_EQ(spRenderer->m_kCalls, std::vector<std::string>{"DropMaterialData"});
}

}  // namespace
