/*
 * Pools, counts and applies single texture stages. CreateStage takes a stage from the pool, the
 * clamp and filter setters record sampler states in the stage's own set, and Apply sends that set
 * before the coordinate index, texture and transform. Release ends a stage's use: it drops the
 * texture, then empties a pooled stage and gives it back. The stages share one pool pointer and
 * one binding, and Apply sends nothing until that binding has a state cache.
 */
#include "engine/render/shaders/NiD3DTextureStage.h"

#include "engine/render/NiD3DStateCache.h"
#include "engine/render/NiDX9Renderer.h"
#include "engine/render/shaders/NiD3DModuleBinding.h"
#include "engine/render/shaders/NiD3DTextureStageApply.h"
#include "engine/render/shaders/NiD3DTextureStageStates.h"
#include "platform/gfx/GfxCodes.h"

namespace {

NiD3DObjectPool<NiD3DTextureStage>* s_pkPool = nullptr;

// Sampler states as the stage-state set numbers them (one below the device's).
constexpr std::uint32_t kAddressU = gfx::kSampAddressU - 1;
constexpr std::uint32_t kAddressV = gfx::kSampAddressV - 1;
constexpr std::uint32_t kMagFilter = gfx::kSampMagFilter - 1;
constexpr std::uint32_t kMinFilter = gfx::kSampMinFilter - 1;
constexpr std::uint32_t kMipFilter = gfx::kSampMipFilter - 1;

}  // namespace

void NiD3DTextureStage::CreatePool() { NiD3DCreatePool(s_pkPool, kBlockSize); }

void NiD3DTextureStage::DestroyPool() { NiD3DDestroyPool(s_pkPool); }

NiD3DObjectPool<NiD3DTextureStage>* NiD3DTextureStage::GetPool() { return s_pkPool; }

NiD3DTextureStage* NiD3DTextureStage::CreateStage() {
    CreatePool();
    NiD3DTextureStage* pkStage = s_pkPool->Take();
    // Must be set before the first Release, which would otherwise delete an object that belongs to
    // the pool.
    pkStage->m_bPooled = true;
    pkStage->m_uiRefCount = 1;
    return pkStage;
}

NiD3DModuleBinding& NiD3DTextureStage::GetBinding() {
    static NiD3DModuleBinding s_kBinding;
    return s_kBinding;
}

void NiD3DTextureStage::SetRenderer(NiDX9Renderer* pkRenderer) { GetBinding().Bind(pkRenderer); }

NiD3DTextureStage::NiD3DTextureStage() : m_pkStates(NiD3DTextureStageStates::Create()) {}

NiD3DTextureStage::~NiD3DTextureStage() {
    DropTexture();
    if (m_pkStates) m_pkStates->Release();
}

void NiD3DTextureStage::Release() {
    // The delete path runs DropTexture again in the destructor, which then finds a null pointer
    // and a cleared flag.
    DropTexture();
    if (!m_bPooled) {
        delete this;
        return;
    }
    // Clearing also moves the set's revision, so the state cache cannot take the reused set for
    // the one it applied earlier.
    m_pkStates->ClearStageStates();
    m_pkStates->ClearSamplerStates();
    m_uiStage = 0;
    m_bTransformEnabled = false;
    if (s_pkPool) s_pkPool->Give(this);
}

void NiD3DTextureStage::SetClampMode(std::uint32_t uiClampMode) {
    const auto& kTable = NiDX9Renderer::GetClampTable();
    if (uiClampMode >= kTable.size()) return;
    m_pkStates->SetSamplerState(kAddressU, kTable[uiClampMode].m_uiU, false);
    m_pkStates->SetSamplerState(kAddressV, kTable[uiClampMode].m_uiV, false);
}

void NiD3DTextureStage::SetFilterMode(std::uint32_t uiFilterMode) {
    const auto& kTable = NiDX9Renderer::GetFilterTable();
    if (uiFilterMode >= kTable.size()) return;
    m_pkStates->SetSamplerState(kMinFilter, kTable[uiFilterMode].m_uiMin, false);
    m_pkStates->SetSamplerState(kMagFilter, kTable[uiFilterMode].m_uiMag, false);
    m_pkStates->SetSamplerState(kMipFilter, kTable[uiFilterMode].m_uiMip, false);
}

bool NiD3DTextureStage::Apply() {
    const NiD3DModuleBinding& kBinding = GetBinding();
    NiD3DStateCache* pkCache = kBinding.m_pkStateCache;
    if (!pkCache) return true;
    // The recorded states go first because the next step may override the mip filter and
    // addressing for the texture it binds.
    m_pkStates->Apply(m_uiStage);
    bool bMipmapped = false;
    bool bNonPow2 = false;
    ApplyAfterStates(*pkCache, kBinding, bMipmapped, bNonPow2);
    return true;
}

void NiD3DTextureStage::ApplyTextureTransform() {
    const NiD3DModuleBinding& kBinding = GetBinding();
    if (!m_bTransformEnabled) {
        if (kBinding.m_pkStateCache) {
            kBinding.m_pkStateCache->SetTextureStageState(m_uiStage, gfx::kTssTextureTransformFlags, 0);
        }
        return;
    }
    // Stage 2 sets transform 16 + 2 = 18; unlike the flags above, the matrix goes straight to the
    // device.
    if (kBinding.m_spDevice) kBinding.m_spDevice->SetTransform(kTextureTransformBase + m_uiStage, m_kTransform);
}
