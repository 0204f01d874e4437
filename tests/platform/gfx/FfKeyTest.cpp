// Keys of the fixed-function programs: what they keep and what they leave out.

#include "platform/gfx/FfKey.h"
#include "platform/gfx/GfxDeviceState.h"

#include <gtest/gtest.h>

#include <bit>
#include <memory>
#include <random>

namespace {

using namespace gfx;

// Builds keys from a device state that starts out the same for each test: a vertex with normal,
// diffuse colour and one pair of coordinates, stage 0 modulating texture by diffuse, stage 1
// disabled. The tests change states and compare the keys before and after: equal keys mean the
// draws share a program.
class FfKeyTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_spState = std::make_unique<GfxDeviceState>(nullptr, GfxCaps{}, 0);
        m_kInputs.m_bNormal = true;
        m_kInputs.m_bDiffuse = true;
        m_kInputs.m_aucTexCoordSizes[0] = 2;
        Stage(0, kTopModulate, kTaTexture, kTaDiffuse);
        Stage(1, kTopDisable, 0, 0);
    }

    // Gives the colour and the alpha half of a stage the same operation and arguments. Third
    // arguments, coordinates and transform flags stay as they were.
    void Stage(std::uint32_t stage, std::uint32_t op, std::uint32_t arg1, std::uint32_t arg2) {
        ASSERT_EQ(m_spState->SetTextureStageState(stage, kTssColorOp, op), kResultOk);
        ASSERT_EQ(m_spState->SetTextureStageState(stage, kTssColorArg1, arg1), kResultOk);
        ASSERT_EQ(m_spState->SetTextureStageState(stage, kTssColorArg2, arg2), kResultOk);
        ASSERT_EQ(m_spState->SetTextureStageState(stage, kTssAlphaOp, op), kResultOk);
        ASSERT_EQ(m_spState->SetTextureStageState(stage, kTssAlphaArg1, arg1), kResultOk);
        ASSERT_EQ(m_spState->SetTextureStageState(stage, kTssAlphaArg2, arg2), kResultOk);
    }

    // Builds a new key from the states as they are now, so two calls around a change show what
    // that change did.
    FfKey Key() const {
        FfKey key;
        FfKey::Build(*m_spState, m_kInputs, key);
        return key;
    }

    std::unique_ptr<GfxDeviceState> m_spState;
    FfVertexInputs m_kInputs;
};

TEST_F(FfKeyTest, NoStatePastTheFirstDisabledStageIsRead) {
    const FfKey before = Key();
    // A fixed seed gives the same states on every run, so a failure can be repeated.
    std::mt19937 random(7);
    for (std::uint32_t stage = 2; stage < kMaxTextureStages; ++stage) {
        for (std::uint32_t state : {kTssColorOp, kTssColorArg1, kTssColorArg2, kTssAlphaOp, kTssAlphaArg1, kTssAlphaArg2,
                                    kTssColorArg0, kTssAlphaArg0, kTssTexCoordIndex, kTssTextureTransformFlags,
                                    kTssResultArg}) {
            // The state accepts numbers that name no operation or argument too; the key has to
            // stay the same whatever lies past the end of the cascade.
            ASSERT_EQ(m_spState->SetTextureStageState(stage, state, random() % 30), kResultOk);
        }
    }
    // The disabled stage's own arguments and coordinates are not read either.
    ASSERT_EQ(m_spState->SetTextureStageState(1, kTssColorArg1, kTaTFactor), kResultOk);
    // Asks for generated coordinates, which would shape the vertex program if the stage were in
    // use.
    ASSERT_EQ(m_spState->SetTextureStageState(1, kTssTexCoordIndex, kTciCameraSpaceNormal), kResultOk);
    EXPECT_EQ(Key(), before);
    EXPECT_EQ(Key().m_ucStageCount, 1);

    // The counter-check: once stage 1 is enabled it counts, and the key changes.
    Stage(1, kTopAdd, kTaCurrent, kTaTFactor);
    // Stage 2 still holds random values from the loop and would otherwise lengthen the cascade
    // beyond the two stages expected below.
    Stage(2, kTopDisable, 0, 0);
    EXPECT_FALSE(Key() == before);
    EXPECT_EQ(Key().m_ucStageCount, 2);
}

// Operation numbers past the last one are refused as disabled: a colour operation ends the
// cascade there, an alpha operation passes the alpha on.
TEST_F(FfKeyTest, OperationsPastTheLastKnownOneActAsDisabled) {
    Stage(1, kTopDisable, 0, 0);
    const FfKey oneStage = Key();
    // The first number past the last operation, then far larger ones.
    for (const std::uint32_t op : {kTopLerp + 1u, 0xFFu, 0xFFFFFFFFu}) {
        Stage(1, kTopAdd, kTaCurrent, kTaTFactor);
        // The alpha operation of stage 1 is still a valid add, yet the colour operation alone ends
        // the cascade and the key equals that of one stage.
        ASSERT_EQ(m_spState->SetTextureStageState(1, kTssColorOp, op), kResultOk);
        EXPECT_EQ(Key(), oneStage) << op;

        Stage(1, kTopDisable, 0, 0);
        ASSERT_EQ(m_spState->SetTextureStageState(0, kTssAlphaOp, op), kResultOk);
        const FfKey key = Key();
        EXPECT_EQ(key.m_ucStageCount, 1) << op;
        EXPECT_EQ(key.m_akStages[0].m_ucAlphaOp, kTopDisable) << op;
        // The arguments are dropped with the operation; kept, they would give different keys to
        // states that need the same program.
        EXPECT_EQ(key.m_akStages[0].m_ucAlphaArg1, 0) << op;
        // The next round expects stage 0 as SetUp left it.
        Stage(0, kTopModulate, kTaTexture, kTaDiffuse);
    }
}

TEST_F(FfKeyTest, ValuesThatAreUniformsAndArgumentsNoOperationReadsLeaveTheKeyAlone) {
    // Lighting, fog and a spot light are switched on first, so the values changed below belong to
    // features the program really uses.
    ASSERT_EQ(m_spState->SetRenderState(kRsLighting, 1), kResultOk);
    ASSERT_EQ(m_spState->SetRenderState(kRsFogEnable, 1), kResultOk);
    ASSERT_EQ(m_spState->SetRenderState(kRsFogTableMode, kFogLinear), kResultOk);
    GfxLight light;
    light.m_uiType = kLightSpot;
    ASSERT_EQ(m_spState->SetLight(3, light), kResultOk);
    ASSERT_EQ(m_spState->LightEnable(3, true), kResultOk);
    Stage(0, kTopSelectArg1, kTaDiffuse, kTaTexture);
    const FfKey before = Key();

    // Colour, position and cone angle of the light change while its kind stays, and the kind is
    // what the key holds.
    light.m_kDiffuse = {0.5f, 0.25f, 1, 1};
    light.m_kPosition = {1, 2, 3};
    light.m_fPhi = 1.0f;
    ASSERT_EQ(m_spState->SetLight(3, light), kResultOk);
    GfxMaterial material;
    material.m_kDiffuse = {1, 0, 0, 1};
    material.m_fPower = 12;
    ASSERT_EQ(m_spState->SetMaterial(material), kResultOk);
    for (std::uint32_t state : {kRsFogColor, kRsFogStart, kRsFogEnd, kRsFogDensity, kRsAmbient, kRsTextureFactor,
                                kRsAlphaRef, kRsRangeFogEnable, kRsFogVertexMode}) {
        // The bits of 0.5f plus the state's number: a different value for each state, and a small
        // valid float where the state is read as one. Range and vertex fog may change as well
        // because a table mode is set.
        ASSERT_EQ(m_spState->SetRenderState(state, 0x3F000000 + state), kResultOk);
    }
    GfxMatrix4 moved;
    // The world, view, projection and texture matrices are values of the program and do not shape
    // it.
    moved.m_aafM[3][0] = 4;
    for (std::uint32_t transform : {std::uint32_t{kTransformView}, std::uint32_t{kTransformProjection}, std::uint32_t{kTransformTexture0}, TransformWorldMatrix(0),
                                    TransformWorldMatrix(1)}) {
        ASSERT_EQ(m_spState->SetTransform(transform, moved), kResultOk);
    }
    // SELECTARG1 reads no second argument, nor a third.
    ASSERT_EQ(m_spState->SetTextureStageState(0, kTssColorArg2, kTaSpecular), kResultOk);
    ASSERT_EQ(m_spState->SetTextureStageState(0, kTssColorArg0, kTaTFactor), kResultOk);
    ASSERT_EQ(m_spState->SetTextureStageState(0, kTssAlphaArg0, kTaSpecular), kResultOk);
    ASSERT_EQ(m_spState->SetTextureStageState(0, kTssBumpEnvMat00, std::bit_cast<std::uint32_t>(2.0f)), kResultOk);
    EXPECT_EQ(Key(), before);
    // Equal keys must also hash alike, or a lookup by hash would miss the program already built.
    EXPECT_EQ(Key().Hash(), before.Hash());

    // A light of another kind changes the program.
    light.m_uiType = kLightPoint;
    // Same light index and same number of lights; only the kind goes from spot to point.
    ASSERT_EQ(m_spState->SetLight(3, light), kResultOk);
    EXPECT_FALSE(Key() == before);
}

TEST_F(FfKeyTest, OnlyMultiplyAddAndLerpKeepTheThirdArgumentWithItsModifiers) {
    // The last two fields are the third arguments the key must hold; 0 means the operation reads
    // none and the key drops what was set.
    struct Case {
        std::uint32_t uiOp;
        std::uint32_t uiColorArg0;
        std::uint32_t uiAlphaArg0;
        int iKeptColor;
        int iKeptAlpha;
    };
    const Case cases[] = {
        {kTopLerp, kTaTFactor | kTaAlphaReplicate, kTaSpecular | kTaComplement, kTaTFactor | kTaAlphaReplicate,
         kTaSpecular | kTaComplement},
        {kTopMultiplyAdd, kTaCurrent | kTaComplement, kTaTemp, kTaCurrent | kTaComplement, kTaTemp},
        {kTopModulate, kTaTFactor, kTaSpecular, 0, 0},
        {kTopSelectArg1, kTaTFactor, kTaSpecular, 0, 0},
        {kTopBlendCurrentAlpha, kTaTFactor, kTaSpecular, 0, 0},
    };
    for (const Case& kCase : cases) {
        Stage(0, kCase.uiOp, kTaDiffuse, kTaSpecular);
        ASSERT_EQ(m_spState->SetTextureStageState(0, kTssColorArg0, kTaDiffuse), kResultOk);
        ASSERT_EQ(m_spState->SetTextureStageState(0, kTssAlphaArg0, kTaDiffuse), kResultOk);
        // The key to compare with has the same operation and diffuse as both third arguments, so
        // the two keys can differ in the third arguments alone.
        const FfKey plain = Key();
        ASSERT_EQ(m_spState->SetTextureStageState(0, kTssColorArg0, kCase.uiColorArg0), kResultOk);
        ASSERT_EQ(m_spState->SetTextureStageState(0, kTssAlphaArg0, kCase.uiAlphaArg0), kResultOk);
        const FfKey key = Key();
        // The whole value is kept, flags included: texture factor with alpha replicate must not
        // shrink to plain texture factor, since the two need different code.
        EXPECT_EQ(key.m_akStages[0].m_ucColorArg0, kCase.iKeptColor) << kCase.uiOp;
        EXPECT_EQ(key.m_akStages[0].m_ucAlphaArg0, kCase.iKeptAlpha) << kCase.uiOp;
        // Draws differing only in a third argument share a program only where no operation reads it.
        EXPECT_EQ(key == plain, kCase.iKeptColor == 0) << kCase.uiOp;
    }
}

TEST_F(FfKeyTest, UnsetStagesTakeTheDefaultStageAndLightingOffDropsLightsAndSources) {
    FfKey key;
    // Nothing is set on this state. The key still has one stage, modulating the texture by
    // current, so an untouched stage 1 counts as disabled.
    GfxDeviceState blank(nullptr, GfxCaps{}, 0);
    FfKey::Build(blank, m_kInputs, key);
    ASSERT_EQ(key.m_ucStageCount, 1);
    EXPECT_EQ(key.m_akStages[0].m_ucColorOp, kTopModulate);
    EXPECT_EQ(key.m_akStages[0].m_ucColorArg1, kTaTexture);
    EXPECT_EQ(key.m_akStages[0].m_ucColorArg2, kTaCurrent);

    // Light 0 is enabled but has not been set; it is counted once lighting is on, and not before.
    ASSERT_EQ(m_spState->LightEnable(0, true), kResultOk);
    ASSERT_EQ(m_spState->SetRenderState(kRsColorVertex, 1), kResultOk);
    // Naming the vertex colour as the diffuse source matters only while lighting runs, so the
    // unlit key holds 0 for it.
    ASSERT_EQ(m_spState->SetRenderState(kRsDiffuseMaterialSource, kMcsColor1), kResultOk);
    const FfKey unlit = Key();
    EXPECT_EQ(unlit.m_ucLightCount, 0);
    EXPECT_EQ(unlit.m_ucDiffuseSource, 0);
    ASSERT_EQ(m_spState->SetRenderState(kRsLighting, 1), kResultOk);
    EXPECT_EQ(Key().m_ucLightCount, 1);
    EXPECT_EQ(Key().m_ucDiffuseSource, kMcsColor1);
    // A vertex without that colour takes the material's.
    m_kInputs.m_bDiffuse = false;
    // The state still names the first vertex colour, but the vertex no longer carries it. The key
    // holds the source really used, so the program does not read a missing input.
    EXPECT_EQ(Key().m_ucDiffuseSource, kMcsMaterial);
}

TEST_F(FfKeyTest, AStageProjectsOnlyTheTwoToFourCoordinatesItTransforms) {
    // The projected flag survives only when two to four coordinates are transformed: with count 1
    // the flag is set, and the key still holds 0.
    struct Case {
        std::uint32_t uiFlags;
        int iCount;
        int iProjected;
    };
    const Case cases[] = {
        {kTtfCount1 | kTtfProjected, 1, 0},
        {kTtfCount2 | kTtfProjected, 2, 1},
        {kTtfCount4 | kTtfProjected, 4, 1},
        {kTtfCount3, 3, 0},
        // Past four coordinates the stage transforms none, and has nothing to divide by.
        {5 | kTtfProjected, 0, 0},
        {0xFF | kTtfProjected, 0, 0},
    };
    // Under a pixel program every stage's coordinates are keyed, with no texture bound.
    for (const Case& kCase : cases) {
        ASSERT_EQ(m_spState->SetTextureStageState(0, kTssTextureTransformFlags, kCase.uiFlags), kResultOk);
        FfKey key;
        FfKey::Build(*m_spState, m_kInputs, key, true);
        EXPECT_EQ(key.m_akStages[0].m_ucTransformCount, kCase.iCount) << kCase.uiFlags;
        EXPECT_EQ(key.m_akStages[0].m_ucTransformProjected, kCase.iProjected) << kCase.uiFlags;
    }
}

}  // namespace
