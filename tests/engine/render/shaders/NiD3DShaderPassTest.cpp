/*
 * Checks how a shader pass stores its texture stages, programs and render states, puts them on the
 * device and returns to its pool. Results are read from counters on the pass, from the state cache
 * and from the device's own states or call log. Passes made through the fixture are owned by it
 * and dropped in TearDown, while tests about pools create and drop theirs directly. The pools are
 * static and shared between tests, so most pool counts are taken just before a step and compared
 * just after it.
 */
#include "engine/render/shaders/NiD3DShaderPass.h"

#include "engine/render/NiDX9GeometryBufferData.h"
#include "engine/render/shaders/NiD3DPassArray.h"
#include "engine/render/shaders/NiD3DRenderStateGroup.h"
#include "engine/render/shaders/NiD3DShaderSystem.h"
#include "engine/render/shaders/NiD3DTextureStageStates.h"
#include "engine/core/math/NiSphereBound.h"
#include "engine/core/math/NiXform.h"
#include "engine/core/texture/NiSourceTexture.h"
#include "tests/engine/render/shaders/ShaderRendererTest.h"

#include <algorithm>
#include <set>
#include <vector>

using namespace gfx;

namespace {

using Log = std::vector<std::string>;

class NiD3DShaderPassTest : public test_support::ShaderRendererTest {
protected:
    void TearDown() override {
        // Dropped before the base tears down, because the last reference returns a pass's stages
        // to their pool and lets go of programs that were made with the renderer.
        for (NiD3DShaderPass* pkPass : m_kPasses) pkPass->DropReference();
        m_kPasses.clear();
        ShaderRendererTest::TearDown();
    }
    // The fixture owns the one reference, so callers use the pointer without dropping it.
    NiD3DShaderPass* Pass() {
        m_kPasses.push_back(NiD3DShaderPass::CreatePass());
        return m_kPasses.back();
    }
    // A stage the pass then holds alone.
    static void Store(NiD3DShaderPass* pkPass, std::uint32_t uiIndex, NiTexture* pkTexture = nullptr) {
        NiD3DTextureStage* pkStage = NiD3DTextureStage::CreateStage();
        pkStage->SetTexture(pkTexture);
        // SetStage takes a reference of its own, which is why the creator's can be dropped next. A
        // failed ASSERT returns from this helper alone, and the calling test goes on.
        ASSERT_EQ(pkPass->SetStage(uiIndex, pkStage), 0u);
        pkStage->DropReference();
    }
    // Asks the device, not the state cache, so it shows what was really sent.
    std::uint32_t StageState(std::uint32_t uiStage, std::uint32_t uiState) const {
        std::uint32_t uiValue = 0;
        Device()->GetTextureStageState(uiStage, uiState, uiValue);
        return uiValue;
    }

    std::vector<NiD3DShaderPass*> m_kPasses;
};

}  // namespace

TEST_F(NiD3DShaderPassTest, PoolBlocksStartAtEightAndDouble) {
    NiD3DObjectPool<NiD3DShaderPass>* pkPool = NiD3DShaderPass::GetPool();
    ASSERT_NE(pkPool, nullptr);
    // The exact numbers below hold only for a pool that has no blocks yet.
    ASSERT_EQ(pkPool->GetItemCount(), 0u);
    for (int i = 0; i < 8; ++i) Pass();
    EXPECT_EQ(pkPool->GetBlockCount(), 1u);
    // The block size is that of the block to come: the first block had 8, the next will have 16.
    EXPECT_EQ(pkPool->GetBlockSize(), 16u);
    Pass();  // the ninth
    // The item count covers the slots of whole blocks, not the passes in use: nine passes, 24
    // slots.
    EXPECT_EQ(pkPool->GetItemCount(), 8u + 16u);
    // Fifteen more make 24 passes, which fills both blocks exactly and must not start a third.
    for (int i = 9; i < 24; ++i) Pass();
    EXPECT_EQ(pkPool->GetBlockCount(), 2u);
    Pass();  // the twenty-fifth
    EXPECT_EQ(pkPool->GetBlockCount(), 3u);
    EXPECT_EQ(pkPool->GetItemCount(), 8u + 16u + 32u);
    EXPECT_TRUE(std::all_of(m_kPasses.begin(), m_kPasses.end(), [](NiD3DShaderPass* pkPass) {
        return pkPass->IsPooled() && pkPass->GetReferenceCount() == 1;
    }));
    // A slot handed out twice would make the set smaller than the list.
    EXPECT_EQ(std::set<NiD3DShaderPass*>(m_kPasses.begin(), m_kPasses.end()).size(), m_kPasses.size());
}

TEST_F(NiD3DShaderPassTest, StageCountFollowsAppendsAndClearingTheLast) {
    // The arguments are the device's blend stages and simultaneous textures.
    ASSERT_TRUE(MakeRenderer(8, 8));
    NiD3DShaderPass* pkPass = Pass();
    // Each index equals the count at that moment, so each call appends and raises the count by
    // one.
    for (std::uint32_t i = 0; i < 3; ++i) Store(pkPass, i);
    EXPECT_EQ(pkPass->GetStageCount(), 3u);
    // Storing also tells the stage which index it has.
    EXPECT_EQ(pkPass->GetStage(2)->GetStage(), 2u);
    pkPass->SetStage(2, nullptr);
    EXPECT_EQ(pkPass->GetStageCount(), 2u);
    EXPECT_EQ(pkPass->GetStoredStageCount(), 2u);

    NiD3DShaderPass* pkOther = Pass();
    for (std::uint32_t i = 0; i < 3; ++i) Store(pkOther, i);
    // Clearing a stage before the last leaves a gap. The count stays 3 although two stages are
    // held, so a loop up to the stage count must expect null entries.
    pkOther->SetStage(0, nullptr);
    EXPECT_EQ(pkOther->GetStageCount(), 3u);
    EXPECT_EQ(pkOther->GetStoredStageCount(), 2u);
    // Storing beyond the count does not raise it: only appending does.
    Store(pkOther, 5);
    EXPECT_EQ(pkOther->GetStageCount(), 3u);
    EXPECT_EQ(pkOther->GetStoredStageCount(), 3u);
}

TEST_F(NiD3DShaderPassTest, TexturedStagesAreCountedAndReplacedStagesLetGo) {
    ASSERT_TRUE(MakeRenderer(8, 8));
    NiPointer<NiTexture> spTexture = static_cast<NiTexture*>(NiSourceTexture::CreateForStream());
    NiD3DShaderPass* pkPass = Pass();
    Store(pkPass, 0, spTexture);
    Store(pkPass, 1);
    EXPECT_EQ(pkPass->GetTexturedStageCount(), 1u);
    NiD3DTextureStage* pkOld = pkPass->GetStage(0);
    // Read before Store, which takes one stage from the pool and sends the replaced one back, a
    // net change of zero.
    const std::uint32_t uiFreeBefore = NiD3DTextureStage::GetPool()->GetFreeCount();
    Store(pkPass, 0);
    EXPECT_EQ(pkPass->GetTexturedStageCount(), 0u);
    EXPECT_EQ(pkPass->GetStoredStageCount(), 2u);
    // The new stage came from the pool and the replaced one went back without its texture.
    EXPECT_EQ(NiD3DTextureStage::GetPool()->GetFreeCount(), uiFreeBefore);
    // The replacement was created before the old stage went back, so pkOld is a different object.
    // It is now a free slot in a block the pool still owns, which is why it can be read.
    EXPECT_EQ(pkOld->GetTexture(), nullptr);
}

TEST_F(NiD3DShaderPassTest, ATextureGivenToAStoredStageIsCountedUntilTheStageGoes) {
    ASSERT_TRUE(MakeRenderer(8, 8));
    NiPointer<NiTexture> spTexture = static_cast<NiTexture*>(NiSourceTexture::CreateForStream());
    NiD3DShaderPass* pkPass = Pass();
    // Stored first and given the texture after, as the default shader builds its stages.
    Store(pkPass, 0);
    Store(pkPass, 1);
    // The texture goes to the stage without the pass being told, so the textured count has to
    // reflect what the stages hold now. A counter raised only in SetStage would still be 0 and
    // would then be lowered for a texture it had never counted.
    pkPass->GetStage(0)->SetTexture(spTexture);
    EXPECT_EQ(pkPass->GetTexturedStageCount(), 1u);
    pkPass->SetStage(0, nullptr);
    EXPECT_EQ(pkPass->GetTexturedStageCount(), 0u);
    EXPECT_EQ(pkPass->GetStoredStageCount(), 1u);
}

TEST_F(NiD3DShaderPassTest, IndicesThePassCannotHoldAreRefusedWithNothingChanged) {
    // Shader model 2: 16 samplers, 8 blend stages.
    ASSERT_TRUE(MakeRenderer(8, 8));
    ASSERT_EQ(NiDX9Renderer::GetStageLimits().m_uiMaxSamplers, 16u);
    NiD3DShaderPass* pkPass = Pass();
    NiD3DTextureStage* pkStage = NiD3DTextureStage::CreateStage();
    // Indices 8 and 15 lie below the 16 samplers and are still refused, so the 8 blend stages are
    // the limit that applies. 16 and 100 are past both limits.
    for (std::uint32_t uiIndex : {8u, 15u, 16u, 100u}) {
        EXPECT_EQ(pkPass->SetStage(uiIndex, pkStage), 1u) << uiIndex;
    }
    EXPECT_EQ(pkPass->GetStageCount(), 0u);
    EXPECT_EQ(pkPass->GetStoredStageCount(), 0u);
    // Still the creator's reference alone: a refused stage is not taken over, and the caller has
    // to drop it as usual.
    EXPECT_EQ(pkStage->GetReferenceCount(), 1u);
    pkStage->DropReference();
}

TEST_F(NiD3DShaderPassTest, StagesAndTexturesMustFitTheDeviceLimits) {
    struct Case {
        std::uint32_t m_uiBlendStages, m_uiTextures, m_uiAddStages, m_uiAddTextures;
        bool m_bFits;
    };
    // Each row starts from a pass with three stages, two of them textured. In the last row 3 + 5 =
    // 8 stages and 2 + 5 = 7 textures meet limits of 8 and 8, so reaching a limit exactly still
    // fits.
    const Case akCases[] = {
        {4, 4, 1, 1, true},   // 3 + 1 stages, 2 + 1 textures, 3 + 1 against 4
        {4, 3, 1, 1, false},  // 3 + 1 stages against 3 simultaneous textures
        {4, 4, 2, 0, false},  // 3 + 2 stages against 4 blend stages
        {8, 4, 1, 2, false},  // 2 + 2 textured against 4, but 3 + 2 against 4
        {8, 8, 5, 5, true},
    };
    NiPointer<NiTexture> spTexture = static_cast<NiTexture*>(NiSourceTexture::CreateForStream());
    for (const Case& kCase : akCases) {
        // The limits belong to the renderer, so each row needs a new one. The passes of the row
        // before go first, then the old renderer, and then the next is made.
        for (NiD3DShaderPass* pkPass : m_kPasses) pkPass->DropReference();
        m_kPasses.clear();
        m_spRenderer = nullptr;
        ASSERT_TRUE(MakeRenderer(kCase.m_uiBlendStages, kCase.m_uiTextures));
        NiD3DShaderPass* pkPass = Pass();
        Store(pkPass, 0, spTexture);
        Store(pkPass, 1, spTexture);
        Store(pkPass, 2);
        EXPECT_EQ(pkPass->CanAddStages(kCase.m_uiAddStages, kCase.m_uiAddTextures), kCase.m_bFits)
            << kCase.m_uiBlendStages << " " << kCase.m_uiTextures << " " << kCase.m_uiAddStages << " "
            << kCase.m_uiAddTextures;
    }
}

TEST_F(NiD3DShaderPassTest, WithoutAVertexProgramTheDrawnBuffersGiveTheVertexFormat) {
    ASSERT_TRUE(MakeRenderer());
    NiD3DShaderPass* pkPass = Pass();
    NiDX9GeometryBufferData kBuffers;
    kBuffers.SetFVF(0x112);
    const NiXform kWorld;
    const NiSphereBound kBound;
    EXPECT_EQ(pkPass->SetupShaderPrograms(nullptr, nullptr, nullptr, &kBuffers, nullptr, nullptr, kWorld, kBound, 0),
              0u);
    const Log kLog = TakeLog();
    // Only looks for the line, as setting up a pass may log other calls too.
    EXPECT_NE(std::find(kLog.begin(), kLog.end(), "SetFvf(0x112)"), kLog.end());

    // A partition's buffers stand in when none are given.
    NiDX9GeometryBufferData kPartitionBuffers;
    kPartitionBuffers.SetFVF(0x142);
    NiSkinPartition::Partition kPartition;
    // The partition refers to its buffers through this untyped pointer, which the pass reads when
    // the buffers argument is null.
    kPartition.m_pvRendererData = &kPartitionBuffers;
    pkPass->SetupShaderPrograms(nullptr, nullptr, &kPartition, nullptr, nullptr, nullptr, kWorld, kBound, 0);
    // TakeLog with a prefix returns the lines that begin with it. The earlier 0x112 line is
    // missing because the previous TakeLog emptied the log.
    EXPECT_EQ(TakeLog("SetFvf("), Log{"SetFvf(0x142)"});
    // The buffers are a local of this test, so the partition lets go of them before it is
    // destroyed.
    kPartition.m_pvRendererData = nullptr;
}

TEST_F(NiD3DShaderPassTest, AVertexProgramLeavesTheVertexFormatAndGivesEachStageItsCoordinates) {
    ASSERT_TRUE(MakeRenderer(4, 4));
    NiD3DShaderPass* pkPass = Pass();
    // The test keeps no pointer to the program, which leaves the pass as its holder.
    pkPass->SetVertexProgram(new NiD3DVertexProgram(m_spRenderer));
    NiD3DTextureStage* pkStage = NiD3DTextureStage::CreateStage();
    // 0x103 is 256 + 3. The projection bit, 256, is kept in the result below and the 3 is dropped.
    pkStage->GetStageStates()->SetStageState(kTssTextureTransformFlags, 0x103, false);
    // Index 3 on stage 0 is overridden: with a vertex program, stage i reads coordinate set i.
    pkStage->GetStageStates()->SetStageState(kTssTexCoordIndex, 3, false);
    pkPass->SetStage(0, pkStage);
    pkStage->DropReference();
    Store(pkPass, 1);
    // Flags without the projection bit do not project.
    pkPass->GetStage(1)->GetStageStates()->SetStageState(kTssTextureTransformFlags, 2, false);
    NiDX9GeometryBufferData kBuffers;
    kBuffers.SetFVF(0x112);
    pkPass->SetupShaderPrograms(nullptr, nullptr, nullptr, &kBuffers, nullptr, nullptr, NiXform(), NiSphereBound(),
                                0);
    const Log kLog = TakeLog();
    // The buffers do carry a format, but with a vertex program neither way of setting one may
    // appear in the log.
    EXPECT_TRUE(std::none_of(kLog.begin(), kLog.end(), [](const std::string& kLine) {
        return kLine.rfind("SetFvf(", 0) == 0 || kLine.rfind("SetVertexDeclaration(", 0) == 0;
    }));
    // Runs over all four blend stages of this device, including 2 and 3, which the pass does not
    // hold. They too get their own index and flags of 0.
    for (std::uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(StageState(i, kTssTexCoordIndex), i);
        EXPECT_EQ(StageState(i, kTssTextureTransformFlags), i == 0 ? 256u : 0u);
    }
}

TEST_F(NiD3DShaderPassTest, APassWithoutAVertexProgramClearsTheVertexShaderAndReadsTheGivenBuffersFirst) {
    ASSERT_TRUE(MakeRenderer());
    NiD3DStateCache* pkCache = m_spRenderer->GetRenderState();
    const std::uint32_t auiTokens[] = {0xFFFE0200, 0x0000FFFF};
    GfxVertexProgram* pkShader = nullptr;
    ASSERT_EQ(Device()->CreateVertexShader(auiTokens, &pkShader), kResultOk);
    NiD3DVertexProgram* pkProgram = new NiD3DVertexProgram(m_spRenderer);
    pkProgram->SetShaderHandle(pkShader);
    NiD3DShaderPass* pkShaded = Pass();
    pkShaded->SetVertexProgram(pkProgram);
    NiD3DShaderPass* pkPlain = Pass();
    NiDX9GeometryBufferData kBuffers;
    kBuffers.SetFVF(0x112);
    NiDX9GeometryBufferData kPartitionBuffers;
    kPartitionBuffers.SetFVF(0x142);
    NiSkinPartition::Partition kPartition;
    kPartition.m_pvRendererData = &kPartitionBuffers;
    const NiXform kWorld;
    const NiSphereBound kBound;
    // Runs first to leave a vertex shader in the cache, so that the plain pass has something to
    // clear.
    pkShaded->SetupShaderPrograms(nullptr, nullptr, &kPartition, &kBuffers, nullptr, nullptr, kWorld, kBound, 0);
    EXPECT_EQ(pkCache->GetVertexShader(), pkShader);
    // Throws away the first pass's calls, so the next log holds those of the plain pass alone.
    TakeLog();
    pkPlain->SetupShaderPrograms(nullptr, nullptr, &kPartition, &kBuffers, nullptr, nullptr, kWorld, kBound, 1);
    EXPECT_EQ(pkCache->GetVertexShader(), nullptr);
    EXPECT_EQ(TakeLog("SetVertexShader("), Log{"SetVertexShader(null)"});
    // Both sets of buffers have a format. 0x112 shows that the given ones win and the partition's
    // 0x142 is only a fallback.
    EXPECT_EQ(pkCache->GetFVF(), 0x112u);
    kPartition.m_pvRendererData = nullptr;
}

TEST_F(NiD3DShaderPassTest, APassWithoutAPixelProgramClearsThePixelShaderOfTheOneBefore) {
    ASSERT_TRUE(MakeRenderer());
    NiD3DStateCache* pkCache = m_spRenderer->GetRenderState();
    const std::uint32_t auiTokens[] = {0xFFFF0200, 0x0000FFFF};
    GfxPixelProgram* pkShader = nullptr;
    ASSERT_EQ(Device()->CreatePixelShader(auiTokens, &pkShader), kResultOk);
    NiD3DPixelProgram* pkProgram = new NiD3DPixelProgram(m_spRenderer);
    pkProgram->SetShaderHandle(pkShader);
    NiD3DShaderPass* pkShaded = Pass();
    pkShaded->SetPixelProgram(pkProgram);
    NiD3DShaderPass* pkPlain = Pass();
    const NiXform kWorld;
    const NiSphereBound kBound;
    pkShaded->SetupShaderPrograms(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kWorld, kBound, 0);
    ASSERT_EQ(pkCache->GetPixelShader(), pkShader);
    TakeLog();
    // If the plain pass did not set the pixel shader to null, it would be drawn with the one left
    // by the pass before.
    pkPlain->SetupShaderPrograms(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kWorld, kBound, 1);
    EXPECT_EQ(pkCache->GetPixelShader(), nullptr);
    EXPECT_EQ(TakeLog("SetPixelShader("), Log{"SetPixelShader(null)"});
}

TEST_F(NiD3DShaderPassTest, AVertexProgramsSoftwareProcessingChoiceOverridesThePassFlag) {
    // Only a mixed device can switch between the two.
    m_uiDeviceKind = NiDX9Renderer::DEVDESC_HAL_MIXEDVERTEX;
    ASSERT_TRUE(MakeRenderer());
    NiD3DStateCache* pkCache = m_spRenderer->GetRenderState();
    ASSERT_FALSE(pkCache->GetSoftwareVertexProcessing());
    struct Case {
        bool m_bProgram, m_bProgramSoftware, m_bPassSoftware, m_bSoftware;
    };
    // Applied in turn on one device, so each row must change what the row before left.
    const Case akCases[] = {
        {false, false, true, true},   // no program: the pass flag
        {true, false, true, false},   // the program's hardware choice wins over the pass
        {true, true, false, true},    // the program's software choice wins over the pass
        {false, false, false, false},
    };
    for (const Case& kCase : akCases) {
        NiD3DShaderPass* pkPass = Pass();
        pkPass->SetSoftwareVertexProcessing(kCase.m_bPassSoftware);
        if (kCase.m_bProgram) {
            NiD3DVertexProgram* pkProgram = new NiD3DVertexProgram(m_spRenderer);
            pkProgram->SetSoftwareVertexProcessing(kCase.m_bProgramSoftware);
            pkPass->SetVertexProgram(pkProgram);
        }
        // The choice reaches the cache from ApplyTextures; SetupShaderPrograms is not called in
        // this test.
        pkPass->ApplyTextures();
        EXPECT_EQ(pkCache->GetSoftwareVertexProcessing(), kCase.m_bSoftware)
            << kCase.m_bProgram << " " << kCase.m_bProgramSoftware << " " << kCase.m_bPassSoftware;
    }
}

TEST_F(NiD3DShaderPassTest, ApplyingRunsTheStagesUpToTheFirstGapAndSwitchesOffTheRest) {
    ASSERT_TRUE(MakeRenderer(4, 4));
    NiD3DStateCache* pkCache = m_spRenderer->GetRenderState();
    NiD3DShaderPass* pkPass = Pass();
    // Stages 0 and 1 are appended and make the count 2. Index 3 lies beyond it, so that stage is
    // held but not counted, with a gap at 2.
    for (std::uint32_t i : {0u, 1u, 3u}) {
        NiD3DTextureStage* pkStage = NiD3DTextureStage::CreateStage();
        pkStage->GetStageStates()->SetStageState(kTssColorOp, 4, false);
        pkPass->SetStage(i, pkStage);
        pkStage->DropReference();
    }
    // The last argument asks for the value in force to be saved, which lets RestoreStates bring it
    // back.
    pkPass->SetRenderState(kRsCullMode, kCullNone, true);
    // Has to be in place before ApplyTextures, because this is the value that RestoreStates is
    // expected to return to.
    pkCache->SetRenderState(kRsCullMode, kCullClockwise);
    // The stage at the gap was left on by an earlier draw.
    pkCache->SetTextureStageState(2, kTssColorOp, 4);
    EXPECT_TRUE(pkPass->ApplyTextures());
    EXPECT_EQ(StageState(0, kTssColorOp), 4u);
    EXPECT_EQ(StageState(1, kTssColorOp), 4u);
    // Stage 3 stays unapplied behind the gap at 2; 2 and 3 are switched off.
    EXPECT_EQ(StageState(2, kTssColorOp), 1u);
    EXPECT_EQ(StageState(3, kTssColorOp), 1u);
    EXPECT_EQ(StageState(3, kTssAlphaOp), 1u);
    EXPECT_EQ(pkCache->GetRenderState(kRsCullMode), static_cast<std::uint32_t>(kCullNone));
    EXPECT_EQ(pkPass->RestoreStates(), 0u);
    EXPECT_EQ(pkCache->GetRenderState(kRsCullMode), static_cast<std::uint32_t>(kCullClockwise));
}

TEST_F(NiD3DShaderPassTest, DisablingClearsBlendStagesAndTheTexturesOfSamplerOnlyStages) {
    ASSERT_TRUE(MakeRenderer(2, 2));
    NiD3DShaderPass* pkPass = Pass();
    TakeLog();
    // Gives stage 1 a value to lose, so the 0 checked below is the result of the disabling.
    m_spRenderer->GetRenderState()->SetTextureStageState(1, kTssTextureTransformFlags, 2);
    pkPass->DisableStagesFrom(1);
    EXPECT_EQ(StageState(1, kTssColorOp), 1u);
    EXPECT_EQ(StageState(1, kTssAlphaOp), 1u);
    EXPECT_EQ(StageState(1, kTssTextureTransformFlags), 0u);
    // Stage 0 is left alone.
    EXPECT_EQ(StageState(0, kTssColorOp), m_spRenderer->GetRenderState()->GetTextureStageState(0, kTssColorOp));
}

TEST_F(NiD3DShaderPassTest, TheLastReferenceEmptiesAPooledPassAndGivesItBack) {
    ASSERT_TRUE(MakeRenderer());
    // Created directly and not through Pass, because this test drops the last reference itself and
    // TearDown must not drop it again.
    NiD3DShaderPass* pkPass = NiD3DShaderPass::CreatePass();
    Store(pkPass, 0);
    // A render state needs a group from a pool of its own, so three pools are measured below.
    pkPass->SetRenderState(kRsLighting, 0, false);
    pkPass->SetPixelProgram(new NiD3DPixelProgram(m_spRenderer));
    pkPass->SetVertexProgram(new NiD3DVertexProgram(m_spRenderer));
    pkPass->SetVertexProgramFileName("skin.hlsl");
    pkPass->SetSoftwareVertexProcessing(true);
    // The counts are read when the pass is complete, so each difference of one comes from the drop
    // alone.
    const std::uint32_t uiFreePasses = NiD3DShaderPass::GetPool()->GetFreeCount();
    const std::uint32_t uiFreeStages = NiD3DTextureStage::GetPool()->GetFreeCount();
    const std::uint32_t uiFreeGroups = NiD3DRenderStateGroup::GetGroupPool()->GetFreeCount();
    EXPECT_EQ(pkPass->DropReference(), 0u);
    EXPECT_EQ(NiD3DShaderPass::GetPool()->GetFreeCount(), uiFreePasses + 1);
    EXPECT_EQ(NiD3DTextureStage::GetPool()->GetFreeCount(), uiFreeStages + 1);
    EXPECT_EQ(NiD3DRenderStateGroup::GetGroupPool()->GetFreeCount(), uiFreeGroups + 1);
    // The pass is now a free slot, still allocated in its block. It must be empty before it goes
    // back, or the next user of the slot would inherit stages, programs and flags.
    EXPECT_EQ(pkPass->GetStageCount(), 0u);
    EXPECT_EQ(pkPass->GetStoredStageCount(), 0u);
    EXPECT_EQ(pkPass->GetPixelProgram(), nullptr);
    EXPECT_EQ(pkPass->GetVertexProgram(), nullptr);
    EXPECT_EQ(pkPass->GetRenderStateGroup(), nullptr);
    EXPECT_EQ(pkPass->GetVertexProgramFileName(), nullptr);
    EXPECT_FALSE(pkPass->GetSoftwareVertexProcessing());
}

TEST_F(NiD3DShaderPassTest, APassArrayCutsAndExtendsToTheSizeAsked) {
    NiD3DPassArray kArray(2, 2);
    for (int i = 0; i < 3; ++i) {
        NiD3DShaderPass* pkPass = NiD3DShaderPass::CreatePass();
        kArray.Add(pkPass);
        // The array holds its own reference, so after this drop the array alone keeps the pass.
        pkPass->DropReference();
    }
    // Borrowed without a reference, so cutting the array really frees the pass.
    NiD3DShaderPass* pkCut = kArray.GetAt(2);
    const std::uint32_t uiFree = NiD3DShaderPass::GetPool()->GetFreeCount();
    kArray.SetSize(2);
    EXPECT_EQ(kArray.GetSize(), 2u);
    EXPECT_EQ(NiD3DShaderPass::GetPool()->GetFreeCount(), uiFree + 1);
    EXPECT_EQ(pkCut->GetReferenceCount(), 0u);
    // Growing adds empty slots: the size becomes 5 while two passes are held, and the new
    // positions read as null.
    kArray.SetSize(5);
    EXPECT_EQ(kArray.GetSize(), 5u);
    EXPECT_EQ(kArray.GetNonEmptyCount(), 2u);
    EXPECT_EQ(kArray.GetAt(4), nullptr);
    kArray.SetSize(0);
    // With the array emptied, no pass is out of the pool any more.
    EXPECT_EQ(NiD3DShaderPass::GetPool()->GetTakenCount(), 0u);
}

TEST_F(NiD3DShaderPassTest, LibraryShutDownFreesThePoolsOnlyWhenEverythingIsBack) {
    NiD3DShaderPass* pkPass = NiD3DShaderPass::CreatePass();
    // A pass is still out, so its pool has to stay. Freeing the blocks would leave pkPass dangling
    // and give the drop below nowhere to return it.
    NiD3DShaderSystem::DestroyPools();
    ASSERT_NE(NiD3DShaderPass::GetPool(), nullptr);
    pkPass->DropReference();
    // The second call finds everything returned and frees the pools, after which the getters give
    // null.
    NiD3DShaderSystem::DestroyPools();
    EXPECT_EQ(NiD3DShaderPass::GetPool(), nullptr);
    EXPECT_EQ(NiD3DTextureStage::GetPool(), nullptr);
    EXPECT_EQ(NiD3DTextureStageStates::GetPool(), nullptr);
    EXPECT_EQ(NiD3DRenderStateGroup::GetGroupPool(), nullptr);
    EXPECT_EQ(NiD3DRenderStateGroup::GetNodePool(), nullptr);
    // The pools are static, so they are made again for whatever runs next in this process.
    NiD3DShaderSystem::CreatePools();
}
