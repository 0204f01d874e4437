/*
 * Checks how the texture coordinate generators, one for each kind from 0 to 4, prepare a texture
 * stage from a projection P, a translation t, a camera matrix V and transform flags. Configure
 * picks the generator by kind, records the coordinate source and flags in the stage's state set,
 * and stores the resulting matrix in the stage. The tests read all of this back from the stage
 * object, so none of them needs a renderer or a device.
 */
#include "engine/render/shaders/NiD3DTextureEffectGenerators.h"

#include "engine/render/NiDX9RendererLibrary.h"
#include "engine/render/shaders/NiD3DTextureStage.h"
#include "engine/render/shaders/NiD3DTextureStageStates.h"
#include "platform/gfx/GfxCodes.h"

#include <gtest/gtest.h>

using namespace gfx;

namespace {

// Owns the reference that CreateStage hands out and drops it once at the end of the scope. Copying
// is disabled because a copy would drop the same reference again.
struct Stage {
    Stage() : m_pkStage(NiD3DTextureStage::CreateStage()) {}
    ~Stage() { m_pkStage->DropReference(); }
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;
    std::uint32_t State(std::uint32_t uiState) const {
        std::uint32_t uiValue = 0;
        bool bSaved = false;
        // A state that was not recorded fails the test here, and the value then reads as 0.
        EXPECT_TRUE(m_pkStage->GetStageStates()->GetStageState(uiState, uiValue, bSaved));
        return uiValue;
    }
    // Returns a reference to a row of four floats inside the stage's matrix, so it must not
    // outlive the stage.
    const float (&Row(int i) const)[4] { return m_pkStage->GetTextureTransform().m_aafM[i]; }
    NiD3DTextureStage* m_pkStage;
};

// Fills the matrix row by row. Indexes are not checked, so the lists must stay within four rows of
// four values.
GfxMatrix4 Rows(std::initializer_list<std::initializer_list<float>> kRows) {
    GfxMatrix4 kMatrix;
    int i = 0;
    for (const auto& kRow : kRows) {
        int j = 0;
        for (float f : kRow) kMatrix.m_aafM[i][j++] = f;
        ++i;
    }
    return kMatrix;
}

}  // namespace

TEST(NiD3DTextureEffectGenerators, StartUpInstallsTheFiveInKindOrder) {
    NiDX9RendererLibrary::Startup();
    for (std::uint32_t uiKind = 0; uiKind < 5; ++uiKind) EXPECT_NE(NiD3DTextureEffectGenerators::Get(uiKind), nullptr);
    EXPECT_EQ(NiD3DTextureEffectGenerators::Get(5), nullptr);
    EXPECT_NE(NiD3DTextureEffectGenerators::Get(0), NiD3DTextureEffectGenerators::Get(1));
    NiDX9RendererLibrary::Shutdown();
}

TEST(NiD3DTextureEffectGenerators, ParallelProjectionOfIdentitiesIsTheIdentityWithAZeroFourthRowAndColumn) {
    Stage kStage;
    NiD3DTextureEffectGenerators::Configure(0, NiMat33::IDENTITY, NiVec3(0, 0, 0), kStage.m_pkStage, false,
                                            GfxMatrix4(), 0x103);
    EXPECT_EQ(kStage.State(kTssTexCoordIndex), static_cast<std::uint32_t>(kTciCameraSpacePosition));
    // The flags argument 0x103 is not what gets recorded: the parallel kind uses its own value, 2.
    EXPECT_EQ(kStage.State(kTssTextureTransformFlags), 2u);
    EXPECT_TRUE(kStage.m_pkStage->IsTransformEnabled());
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) EXPECT_EQ(kStage.Row(i)[j], i == j && i < 3 ? 1.0f : 0.0f) << i << "," << j;
    }
}

TEST(NiD3DTextureEffectGenerators, UpperBlockIsCameraToWorldTimesTheTransposedProjection) {
    Stage kStage;
    // The 2 off the diagonal makes P unsymmetric, so a forgotten transpose shows. Element (0, 0)
    // is (1, 2, 0) . (0, 1, 0) = 2; with the columns of P it would be (1, 0, 0) . (0, 1, 0) = 0.
    const NiMat33 kP(1, 2, 0, 0, 1, 0, 0, 0, 3);
    // A camera turned a quarter about z, standing at (4, 5, 6).
    const GfxMatrix4 kV = Rows({{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {4, 5, 6, 1}});
    NiD3DTextureEffectGenerators::Configure(0, kP, NiVec3(1, 2, 3), kStage.m_pkStage, true, kV, 0x103);
    // Element (i, j) is row j of P dotted with row i of V.
    EXPECT_EQ(kStage.Row(0)[0], 2.0f);
    EXPECT_EQ(kStage.Row(0)[1], 1.0f);
    EXPECT_EQ(kStage.Row(1)[0], -1.0f);
    EXPECT_EQ(kStage.Row(2)[2], 3.0f);
    // The camera's position goes through P, then t is added.
    EXPECT_EQ(kStage.Row(3)[0], 4 + 10 + 1.0f);
    EXPECT_EQ(kStage.Row(3)[1], 5 + 2.0f);
    EXPECT_EQ(kStage.Row(3)[2], 18 + 3.0f);
    EXPECT_EQ(kStage.Row(3)[3], 0.0f);
    // The true passed to Configure has to arrive as the save flag of the recorded states.
    bool bSaved = false;
    std::uint32_t uiValue = 0;
    ASSERT_TRUE(kStage.m_pkStage->GetStageStates()->GetStageState(kTssTexCoordIndex, uiValue, bSaved));
    EXPECT_TRUE(bSaved);
}

TEST(NiD3DTextureEffectGenerators, PerspectiveProjectionRecordsTheProjectedFlagsAndAppliesOnlyUsableOnes) {
    struct Case {
        std::uint32_t m_uiFlags;
        bool m_bTransform;
    };
    // In Direct3D 0x100 is the projected flag and the low bits hold the coordinate count. A count
    // of 0, as in 0x100 and 0, leaves the transform off, while 0x103 and 2 turn it on. The flags
    // are recorded unchanged in all four cases.
    for (const Case& kCase : {Case{0x100, false}, Case{0, false}, Case{0x103, true}, Case{2, true}}) {
        Stage kStage;
        NiD3DTextureEffectGenerators::Configure(1, NiMat33::IDENTITY, NiVec3(0, 0, 0), kStage.m_pkStage, false,
                                                GfxMatrix4(), kCase.m_uiFlags);
        EXPECT_EQ(kStage.State(kTssTextureTransformFlags), kCase.m_uiFlags);
        EXPECT_EQ(kStage.m_pkStage->IsTransformEnabled(), kCase.m_bTransform) << kCase.m_uiFlags;
    }
}

TEST(NiD3DTextureEffectGenerators, ReflectionAndNormalGeneratorsTakeTUnchangedAndIgnoreTheCameraPosition) {
    struct Case {
        std::uint32_t m_uiKind;
        std::uint32_t m_uiSource;
        std::uint32_t m_uiFlags;
    };
    // The rotation part is the identity and the position is far from 0, so a generator that used
    // the position would give 41, 52, 63 in the fourth row in place of 1, 2, 3.
    const GfxMatrix4 kV = Rows({{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {40, 50, 60, 1}});
    for (const Case& kCase : {Case{2, kTciCameraSpaceReflectionVector, 2}, Case{3, kTciCameraSpaceReflectionVector, 3},
                              Case{4, kTciCameraSpaceNormal, 3}}) {
        Stage kStage;
        NiD3DTextureEffectGenerators::Configure(kCase.m_uiKind, NiMat33::IDENTITY, NiVec3(1, 2, 3), kStage.m_pkStage,
                                                false, kV, 0x103);
        EXPECT_EQ(kStage.State(kTssTexCoordIndex), kCase.m_uiSource) << kCase.m_uiKind;
        EXPECT_EQ(kStage.State(kTssTextureTransformFlags), kCase.m_uiFlags) << kCase.m_uiKind;
        EXPECT_TRUE(kStage.m_pkStage->IsTransformEnabled());
        EXPECT_EQ(kStage.Row(3)[0], 1.0f);
        EXPECT_EQ(kStage.Row(3)[1], 2.0f);
        EXPECT_EQ(kStage.Row(3)[2], 3.0f);
    }
}
