/*
 * Carries one pass from its pool to the device and back. CreatePass takes an emptied pass,
 * SetStage and SetRenderState fill it, and for each draw SetupShaderPrograms, ApplyTextures and,
 * after the draw, RestoreStates act on it. All passes share one module binding, whose state cache
 * receives the device changes; until SetRenderer has given it a cache, setup and texture
 * application return early. The stage limits come from the renderer and bound both what a pass can
 * hold and which stages are reset.
 */
#include "engine/render/shaders/NiD3DShaderPass.h"

#include "engine/core/geometry/NiGeometry.h"
#include "engine/core/geometry/NiGeometryData.h"
#include "engine/render/NiD3DStateCache.h"
#include "engine/render/NiDX9GeometryBufferData.h"
#include "engine/render/NiDX9Renderer.h"
#include "engine/render/shaders/NiD3DModuleBinding.h"
#include "engine/render/shaders/NiD3DRenderStateGroup.h"
#include "engine/render/shaders/NiD3DTextureStageStates.h"
#include "platform/gfx/GfxCodes.h"

namespace {

NiD3DObjectPool<NiD3DShaderPass>* s_pkPool = nullptr;

}  // namespace

void NiD3DShaderPass::CreatePool() { NiD3DCreatePool(s_pkPool, kBlockSize); }

void NiD3DShaderPass::DestroyPool() { NiD3DDestroyPool(s_pkPool); }

NiD3DObjectPool<NiD3DShaderPass>* NiD3DShaderPass::GetPool() { return s_pkPool; }

NiD3DShaderPass* NiD3DShaderPass::CreatePass() {
    CreatePool();
    NiD3DShaderPass* pkPass = s_pkPool->Take();
    // Marks the pass so that Release returns it to the pool; one constructed directly keeps false
    // and is deleted instead.
    pkPass->m_bPooled = true;
    pkPass->m_uiRefCount = 1;
    return pkPass;
}

NiD3DModuleBinding& NiD3DShaderPass::GetBinding() {
    // Made on first use and shared by every pass, so SetRenderer moves them all to the new
    // renderer at once.
    static NiD3DModuleBinding s_kBinding;
    return s_kBinding;
}

void NiD3DShaderPass::SetRenderer(NiDX9Renderer* pkRenderer) { GetBinding().Bind(pkRenderer); }

NiD3DShaderPass::NiD3DShaderPass() : m_kStages(NiDX9Renderer::GetStageLimits().m_uiMaxTextureBlendStages, 0) {}

NiD3DShaderPass::~NiD3DShaderPass() {
    m_kStages.RemoveAll();
    // The group is a raw pointer, so its reference is given up by hand, unlike the NiPointer
    // members.
    if (m_pkRenderStates) m_pkRenderStates->Release();
}

void NiD3DShaderPass::Release() {
    if (!m_bPooled) {
        delete this;
        return;
    }
    // No destructor runs for a pooled pass, so everything it holds is let go here. A member added
    // to the class needs clearing here too, or its value reaches whoever next takes the pass.
    if (m_pkRenderStates) m_pkRenderStates->Release();
    m_pkRenderStates = nullptr;
    m_spVertexProgram = nullptr;
    m_spVertexConstants = nullptr;
    m_spPixelConstants = nullptr;
    m_spPixelProgram = nullptr;
    for (NiD3DOwnedText* pkText :
         {&m_kPixelFile, &m_kPixelEntry, &m_kPixelTarget, &m_kVertexFile, &m_kVertexEntry, &m_kVertexTarget}) {
        pkText->Clear();
    }
    m_kStages.RemoveAll();
    m_uiStageCount = 0;
    m_uiStoredStages = 0;
    m_bSoftwareVertexProcessing = false;
    // Comes last: once given back, the pass may be handed to another user.
    if (s_pkPool) s_pkPool->Give(this);
}

bool NiD3DShaderPass::CanAddStages(std::uint32_t uiStages, std::uint32_t uiTextures) const {
    const NiDX9Renderer::StageLimits& kLimits = NiDX9Renderer::GetStageLimits();
    // The last test is the stricter one when counted stages hold no texture. With both limits at
    // 8, 6 stages of which 2 are textured, and a request for 2 stages and 3 textures: 6 + 2 = 8
    // and 2 + 3 = 5 fit, but 6 + 3 = 9 does not, so the answer is false.
    return m_uiStageCount + uiStages <= kLimits.m_uiMaxTextureBlendStages &&
           GetTexturedStageCount() + uiTextures <= kLimits.m_uiMaxSimultaneousTextures &&
           m_uiStageCount + uiTextures <= kLimits.m_uiMaxSimultaneousTextures;
}

std::uint32_t NiD3DShaderPass::SetStage(std::uint32_t uiIndex, NiD3DTextureStage* pkStage) {
    const NiDX9Renderer::StageLimits& kLimits = NiDX9Renderer::GetStageLimits();
    // The array holds blend stages only: a sampler-only index would raise the counts for a
    // stage that is never stored.
    if (uiIndex >= kLimits.m_uiMaxSamplers || uiIndex >= kLimits.m_uiMaxTextureBlendStages) return 1;
    // A pass made (or pooled) while the device allowed fewer blend stages.
    if (m_kStages.GetCapacity() < kLimits.m_uiMaxTextureBlendStages) {
        m_kStages.SetCapacity(kLimits.m_uiMaxTextureBlendStages);
    }
    // The old stage leaves the count before the new one joins it, so replacing a stage keeps the
    // total unchanged.
    if (m_kStages.GetAt(uiIndex)) --m_uiStoredStages;
    m_kStages.SetAt(uiIndex, pkStage);
    if (!pkStage) {
        // With a count of 3, clearing index 2 gives 2, while clearing index 1 leaves 3.
        if (m_uiStageCount != 0 && uiIndex + 1 == m_uiStageCount) --m_uiStageCount;
        return 0;
    }
    pkStage->SetStage(uiIndex);
    // Only storing right at the end raises the count. With a count of 1, a stage put at index 3 is
    // stored and counted as stored, yet the stage count stays 1.
    if (uiIndex == m_uiStageCount) m_uiStageCount = uiIndex + 1;
    ++m_uiStoredStages;
    return 0;
}

std::uint32_t NiD3DShaderPass::GetTexturedStageCount() const {
    // Counted afresh: a stage is stored before it is given its texture, and its texture may
    // change while stored.
    std::uint32_t uiCount = 0;
    // Walks the whole array, not just the stage count, so stages stored beyond a gap are counted
    // too.
    for (std::uint32_t i = 0; i < m_kStages.GetSize(); ++i) {
        const NiD3DTextureStage* pkStage = m_kStages.ElementAt(i);
        if (pkStage && pkStage->GetTexture()) ++uiCount;
    }
    return uiCount;
}

void NiD3DShaderPass::SetRenderState(std::uint32_t uiState, std::uint32_t uiValue, bool bSave) {
    if (!m_pkRenderStates) m_pkRenderStates = NiD3DRenderStateGroup::Create();
    m_pkRenderStates->SetRenderState(uiState, uiValue, bSave);
}

bool NiD3DShaderPass::GetRenderState(std::uint32_t uiState, std::uint32_t& ruiValue, bool& rbSaved) const {
    // With no group the answer is false and both outputs are left untouched.
    return m_pkRenderStates && m_pkRenderStates->GetRenderState(uiState, ruiValue, rbSaved);
}

std::uint32_t NiD3DShaderPass::SetupShaderPrograms(NiGeometry* pkGeometry, NiSkinInstance* pkSkin,
                                                   NiSkinPartition::Partition* pkPartition,
                                                   NiDX9GeometryBufferData* pkBufferData,
                                                   const NiActiveProperties* pkProperties,
                                                   const NiEffectState* pkEffects, const NiXform& kWorld,
                                                   const NiSphereBound& kBound, std::uint32_t uiPass) {
    NiD3DStateCache* pkCache = GetBinding().m_pkStateCache;
    if (!pkCache) return 0;
    if (m_spPixelProgram) {
        pkCache->SetPixelShader(m_spPixelProgram->GetShaderHandle());
        if (m_spPixelConstants) {
            m_spPixelConstants->Update(m_spPixelProgram, pkGeometry, pkSkin, pkPartition, pkBufferData, pkProperties,
                                       pkEffects, kWorld, kBound, uiPass, false);
        }
    } else {
        // Clears the pixel shader an earlier pass may have left bound.
        pkCache->SetPixelShader(nullptr);
    }

    if (!m_spVertexProgram) {
        // The fixed pipeline reads the vertices as the drawn buffer data lays them out.
        pkCache->SetVertexShader(nullptr);
        NiDX9GeometryBufferData* pkDrawn = pkBufferData;
        // Neither this cast nor the next is checked: the renderer data found here has to be an
        // NiDX9GeometryBufferData.
        if (!pkDrawn && pkPartition) pkDrawn = static_cast<NiDX9GeometryBufferData*>(pkPartition->m_pvRendererData);
        if (!pkDrawn && pkGeometry && pkGeometry->GetModelData()) {
            pkDrawn = static_cast<NiDX9GeometryBufferData*>(pkGeometry->GetModelData()->GetRendererData());
        }
        if (pkDrawn) {
            // A format code of 0 means the layout is described by a declaration. Direct3D 9 lets
            // either call replace the other's setting, so just one is made.
            if (pkDrawn->GetFVF() != 0) {
                pkCache->SetFVF(pkDrawn->GetFVF());
            } else {
                pkCache->SetVertexDeclaration(pkDrawn->GetVertexDeclaration());
            }
        }
        return 0;
    }

    pkCache->SetVertexShader(m_spVertexProgram->GetShaderHandle());
    if (m_spVertexConstants) {
        m_spVertexConstants->Update(m_spVertexProgram, pkGeometry, pkSkin, pkPartition, pkBufferData, pkProperties,
                                    pkEffects, kWorld, kBound, uiPass, false);
    }
    // A vertex program makes its own coordinates: each stage reads its own set, projected
    // only where the stage asks for it.
    const std::uint32_t uiBlendStages = NiDX9Renderer::GetStageLimits().m_uiMaxTextureBlendStages;
    // Runs over all blend stages, including those this pass leaves empty, so settings from an
    // earlier pass do not linger.
    for (std::uint32_t i = 0; i < uiBlendStages; ++i) {
        pkCache->SetTextureStageState(i, gfx::kTssTexCoordIndex, i);
        std::uint32_t uiFlags = 0;
        bool bSaved = false;
        NiD3DTextureStage* pkStage = m_kStages.GetAt(i);
        const bool bProjected =
            pkStage &&
            pkStage->GetStageStates()->GetStageState(gfx::kTssTextureTransformFlags, uiFlags, bSaved) &&
            (uiFlags & kProjected);
        // Only the projection bit is kept: stored flags of 258 (256 + 2) are written as 256, and
        // flags of 2 as 0.
        pkCache->SetTextureStageState(i, gfx::kTssTextureTransformFlags, bProjected ? kProjected : 0);
    }
    return 0;
}

bool NiD3DShaderPass::ApplyTextures() {
    NiD3DStateCache* pkCache = GetBinding().m_pkStateCache;
    if (!pkCache) return false;
    pkCache->SetSoftwareVertexProcessing(m_spVertexProgram ? m_spVertexProgram->GetSoftwareVertexProcessing()
                                                           : m_bSoftwareVertexProcessing);
    if (m_pkRenderStates) m_pkRenderStates->Apply();
    bool bApplied = true;
    std::uint32_t i = 0;
    for (; i < m_kStages.GetSize(); ++i) {
        NiD3DTextureStage* pkStage = m_kStages.ElementAt(i);
        // With slots 0, 1 and 3 filled, the walk ends at i = 2: stages 0 and 1 are applied, and
        // stage 3 is disabled with the rest.
        if (!pkStage) break;
        bApplied = pkStage->Apply();
    }
    // When the stages already fill every sampler, nothing is left to switch off.
    if (i < NiDX9Renderer::GetStageLimits().m_uiMaxSamplers) DisableStagesFrom(i);
    return bApplied;
}

std::uint32_t NiD3DShaderPass::RestoreStates() {
    // Undoes the group's Apply in ApplyTextures, so it belongs after the pass has drawn.
    if (m_pkRenderStates) m_pkRenderStates->Restore();
    return 0;
}

void NiD3DShaderPass::DisableStagesFrom(std::uint32_t uiFirst) const {
    NiD3DStateCache* pkCache = GetBinding().m_pkStateCache;
    if (!pkCache) return;
    const NiDX9Renderer::StageLimits& kLimits = NiDX9Renderer::GetStageLimits();
    pkCache->DisableStages(uiFirst, kLimits.m_uiMaxTextureBlendStages, kLimits.m_uiMaxSamplers);
}
