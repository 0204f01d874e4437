#include "engine/render/NiD3DStateCache.h"

#include "core/stats/BrRenderCounters.h"
#include "engine/core/math/NiXform.h"
#include "platform/gfx/GfxCodes.h"

#include <iterator>

using namespace gfx;

namespace {

// The engine's debug channel: it discards its text in this system.
void DebugOutput(const char*) {}

constexpr std::uint32_t kBlendFactors[] = {
    kBlendOne,          kBlendZero,        kBlendSrcColor,  kBlendInvSrcColor,
    kBlendDestColor,    kBlendInvDestColor, kBlendSrcAlpha, kBlendInvSrcAlpha,
    kBlendDestAlpha,    kBlendInvDestAlpha, kBlendSrcAlphaSat,
};
constexpr std::uint32_t kTestFunctions[] = {
    kCmpAlways, kCmpLess, kCmpEqual, kCmpLessEqual, kCmpGreater, kCmpNotEqual, kCmpGreaterEqual, kCmpNever,
};
constexpr std::uint32_t kStencilFunctions[] = {
    kCmpNever, kCmpLess, kCmpEqual, kCmpLessEqual, kCmpGreater, kCmpNotEqual, kCmpGreaterEqual, kCmpAlways,
};
constexpr std::uint32_t kStencilActions[] = {
    kStencilOpKeep, kStencilOpZero, kStencilOpReplace, kStencilOpIncrSat, kStencilOpDecrSat, kStencilOpInvert,
};
constexpr std::uint32_t kVertexBlends[] = {kVbfDisable, kVbf1Weights, kVbf2Weights, kVbf3Weights};
// [draw mode][swap]
constexpr std::uint32_t kCullModes[4][2] = {
    {kCullClockwise, kCullCounterClockwise},
    {kCullClockwise, kCullCounterClockwise},
    {kCullCounterClockwise, kCullClockwise},
    {kCullNone, kCullNone},
};

template <std::size_t N>
std::uint32_t Lookup(const std::uint32_t (&auiTable)[N], std::uint32_t uiIndex) {
    return uiIndex < N ? auiTable[uiIndex] : 0;
}

// Scales this close to 1 leave unit normals unit enough.
constexpr float kMinUnitScale = 0.99f;
constexpr float kMaxUnitScale = 1.01f;

} // namespace

NiD3DStateCache::NiD3DStateCache(GfxDevice* pkDevice, bool bMixedVertexProcessing)
    : m_pkDevice(pkDevice), m_bMixedVertexProcessing(bMixedVertexProcessing) {
    if (m_pkDevice) m_pkDevice->AddRef();
}

NiD3DStateCache::~NiD3DStateCache() {
    if (m_pkDevice) m_pkDevice->Release();
}

bool NiD3DStateCache::SetEntry(Entry& kEntry, std::uint32_t uiValue, bool bSave) {
    const bool bChanged = kEntry.m_uiCurrent != uiValue;
    if (bSave) kEntry.m_uiSaved = kEntry.m_uiCurrent;
    kEntry.m_uiCurrent = uiValue;
    return bChanged;
}

NiD3DStateCache::Entry* NiD3DStateCache::RenderEntry(std::uint32_t uiState) {
    return const_cast<Entry*>(static_cast<const NiD3DStateCache*>(this)->RenderEntry(uiState));
}
NiD3DStateCache::Entry* NiD3DStateCache::StageEntry(std::uint32_t uiStage, std::uint32_t uiState) {
    return const_cast<Entry*>(static_cast<const NiD3DStateCache*>(this)->StageEntry(uiStage, uiState));
}
NiD3DStateCache::Entry* NiD3DStateCache::SamplerEntry(std::uint32_t uiSampler, std::uint32_t uiState) {
    return const_cast<Entry*>(static_cast<const NiD3DStateCache*>(this)->SamplerEntry(uiSampler, uiState));
}

const NiD3DStateCache::Entry* NiD3DStateCache::RenderEntry(std::uint32_t uiState) const {
    if (uiState >= kRenderStates) {
        DebugOutput("NiD3DStateCache> Render state outside the cached range ignored\n");
        return nullptr;
    }
    return &m_akRenderStates[uiState];
}

const NiD3DStateCache::Entry* NiD3DStateCache::StageEntry(std::uint32_t uiStage, std::uint32_t uiState) const {
    if (uiStage >= kStages || uiState >= kStageStates) {
        DebugOutput("NiD3DStateCache> Texture stage state outside the cached range ignored\n");
        return nullptr;
    }
    return &m_aakStageStates[uiStage][uiState];
}

const NiD3DStateCache::Entry* NiD3DStateCache::SamplerEntry(std::uint32_t uiSampler, std::uint32_t uiState) const {
    // Sampler states are numbered from 1 on the device.
    if (uiSampler >= kStages || uiState == 0 || uiState > kSamplerStates) {
        DebugOutput("NiD3DStateCache> Sampler state outside the cached range ignored\n");
        return nullptr;
    }
    return &m_aakSamplerStates[uiSampler][uiState - 1];
}

void NiD3DStateCache::SetRenderState(std::uint32_t uiState, std::uint32_t uiValue, bool bSave) {
    Entry* pkEntry = RenderEntry(uiState);
    if (pkEntry && SetEntry(*pkEntry, uiValue, bSave)) m_pkDevice->SetRenderState(uiState, uiValue);
}

std::uint32_t NiD3DStateCache::GetRenderState(std::uint32_t uiState) const {
    const Entry* pkEntry = RenderEntry(uiState);
    return pkEntry ? pkEntry->m_uiCurrent : kUnknown;
}

void NiD3DStateCache::SaveRenderStates() {
    for (Entry& kEntry : m_akRenderStates) kEntry.m_uiSaved = kEntry.m_uiCurrent;
}

void NiD3DStateCache::RestoreRenderState(std::uint32_t uiState) {
    if (const Entry* pkEntry = RenderEntry(uiState)) SetRenderState(uiState, pkEntry->m_uiSaved);
}

void NiD3DStateCache::RestoreAllRenderStates() {
    for (std::uint32_t uiState = 0; uiState < kRenderStates; ++uiState) RestoreRenderState(uiState);
}

void NiD3DStateCache::SetTextureStageState(std::uint32_t uiStage, std::uint32_t uiState, std::uint32_t uiValue,
                                           bool bSave) {
    Entry* pkEntry = StageEntry(uiStage, uiState);
    if (pkEntry && SetEntry(*pkEntry, uiValue, bSave)) m_pkDevice->SetTextureStageState(uiStage, uiState, uiValue);
}

std::uint32_t NiD3DStateCache::GetTextureStageState(std::uint32_t uiStage, std::uint32_t uiState) const {
    const Entry* pkEntry = StageEntry(uiStage, uiState);
    return pkEntry ? pkEntry->m_uiCurrent : kUnknown;
}

void NiD3DStateCache::RestoreTextureStageState(std::uint32_t uiStage, std::uint32_t uiState) {
    if (const Entry* pkEntry = StageEntry(uiStage, uiState)) {
        SetTextureStageState(uiStage, uiState, pkEntry->m_uiSaved);
    }
}

void NiD3DStateCache::SetSamplerState(std::uint32_t uiSampler, std::uint32_t uiState, std::uint32_t uiValue,
                                      bool bSave) {
    Entry* pkEntry = SamplerEntry(uiSampler, uiState);
    if (pkEntry && SetEntry(*pkEntry, uiValue, bSave)) m_pkDevice->SetSamplerState(uiSampler, uiState, uiValue);
}

std::uint32_t NiD3DStateCache::GetSamplerState(std::uint32_t uiSampler, std::uint32_t uiState) const {
    const Entry* pkEntry = SamplerEntry(uiSampler, uiState);
    return pkEntry ? pkEntry->m_uiCurrent : kUnknown;
}

void NiD3DStateCache::RestoreSamplerState(std::uint32_t uiSampler, std::uint32_t uiState) {
    if (const Entry* pkEntry = SamplerEntry(uiSampler, uiState)) {
        SetSamplerState(uiSampler, uiState, pkEntry->m_uiSaved);
    }
}

void NiD3DStateCache::SaveTextureStageStates() {
    for (std::uint32_t uiStage = 0; uiStage < kStages; ++uiStage) {
        for (Entry& kEntry : m_aakStageStates[uiStage]) kEntry.m_uiSaved = kEntry.m_uiCurrent;
        for (Entry& kEntry : m_aakSamplerStates[uiStage]) kEntry.m_uiSaved = kEntry.m_uiCurrent;
    }
}

void NiD3DStateCache::RestoreAllTextureStageStates() {
    for (std::uint32_t uiStage = 0; uiStage < kStages; ++uiStage) {
        for (std::uint32_t uiState = 0; uiState < kStageStates; ++uiState) RestoreTextureStageState(uiStage, uiState);
        for (std::uint32_t uiState = 1; uiState <= kSamplerStates; ++uiState) RestoreSamplerState(uiStage, uiState);
    }
}

void NiD3DStateCache::ClearTextureBindings() { m_apkTextures.fill(nullptr); }

void NiD3DStateCache::SetTexture(std::uint32_t uiStage, GfxBaseTexture* pkTexture) {
    if (uiStage >= kStages) {
        DebugOutput("NiD3DStateCache> Texture stage outside the cached range ignored\n");
        return;
    }
    if (m_apkTextures[uiStage] == pkTexture) return;
    m_apkTextures[uiStage] = pkTexture;
    g_kRenderCounters.AddTextureBind();
    m_pkDevice->SetTexture(uiStage, pkTexture);
}

GfxBaseTexture* NiD3DStateCache::GetTexture(std::uint32_t uiStage) const {
    return uiStage < kStages ? m_apkTextures[uiStage] : nullptr;
}

void NiD3DStateCache::RemoveTexture(GfxBaseTexture* pkTexture) {
    for (std::uint32_t uiStage = 0; uiStage < kStages; ++uiStage) {
        if (m_apkTextures[uiStage] != pkTexture) continue;
        m_apkTextures[uiStage] = nullptr;
        g_kRenderCounters.AddTextureClear();
        m_pkDevice->SetTexture(uiStage, nullptr);
    }
}

void NiD3DStateCache::InitShaderStates() {
    // Saved values none: a restore before any save leaves the device alone.
    m_pkPixelShader = m_pkSavedPixelShader = nullptr;
    m_pkVertexShader = m_pkSavedVertexShader = nullptr;
    m_uiFVF = m_uiSavedFVF = 0;
    m_pkDeclaration = m_pkSavedDeclaration = nullptr;
    m_bDeclarationInUse = false;
}

void NiD3DStateCache::SaveShaderStates() {
    m_pkSavedPixelShader = m_pkPixelShader;
    m_pkSavedVertexShader = m_pkVertexShader;
    m_uiSavedFVF = m_uiFVF;
    m_pkSavedDeclaration = m_pkDeclaration;
}

void NiD3DStateCache::RestoreShaderStates() {
    RestorePixelShader();
    RestoreVertexShader();
    RestoreFVF();
    RestoreVertexDeclaration();
}

void NiD3DStateCache::SetPixelShader(GfxPixelProgram* pkShader, bool bSave) {
    if (bSave) m_pkSavedPixelShader = m_pkPixelShader;
    if (m_pkPixelShader == pkShader) return;
    m_pkPixelShader = pkShader;
    m_pkDevice->SetPixelShader(pkShader);
}

void NiD3DStateCache::RestorePixelShader() { SetPixelShader(m_pkSavedPixelShader); }

void NiD3DStateCache::ClearPixelShader(GfxPixelProgram* pkShader) {
    if (m_pkPixelShader == pkShader) {
        m_pkDevice->SetPixelShader(nullptr);
        m_pkPixelShader = nullptr;
    }
    if (m_pkSavedPixelShader == pkShader) m_pkSavedPixelShader = nullptr;
}

void NiD3DStateCache::SetVertexShader(GfxVertexProgram* pkShader, bool bSave) {
    if (bSave) m_pkSavedVertexShader = m_pkVertexShader;
    if (m_pkVertexShader == pkShader) return;
    m_pkVertexShader = pkShader;
    m_pkDevice->SetVertexShader(pkShader);
}

void NiD3DStateCache::RestoreVertexShader() { SetVertexShader(m_pkSavedVertexShader); }

void NiD3DStateCache::ClearVertexShader(GfxVertexProgram* pkShader) {
    if (m_pkVertexShader == pkShader) {
        m_pkDevice->SetVertexShader(nullptr);
        m_pkVertexShader = nullptr;
    }
    if (m_pkSavedVertexShader == pkShader) m_pkSavedVertexShader = nullptr;
}

void NiD3DStateCache::SetFVF(std::uint32_t uiFVF, bool bSave) {
    if (uiFVF == 0) return;
    if (!m_bDeclarationInUse && m_uiFVF == uiFVF) return;
    m_bDeclarationInUse = false;
    if (bSave) m_uiSavedFVF = m_uiFVF;
    m_uiFVF = uiFVF;
    m_pkDevice->SetFvf(uiFVF);
}

void NiD3DStateCache::RestoreFVF() { SetFVF(m_uiSavedFVF); }

void NiD3DStateCache::ClearFVF(std::uint32_t uiFVF) {
    if (uiFVF == 0 || m_bDeclarationInUse) return;
    if (m_uiFVF == uiFVF) {
        m_uiFVF = kFvfPositionOnly;
        m_pkDevice->SetFvf(kFvfPositionOnly);
    }
    if (m_uiSavedFVF == uiFVF) m_uiSavedFVF = kFvfPositionOnly;
}

void NiD3DStateCache::SetVertexDeclaration(GfxVertexDeclaration* pkDeclaration, bool bSave) {
    if (!pkDeclaration) return;
    if (m_bDeclarationInUse && m_pkDeclaration == pkDeclaration) return;
    m_bDeclarationInUse = true;
    if (bSave) m_pkSavedDeclaration = m_pkDeclaration;
    m_pkDeclaration = pkDeclaration;
    m_pkDevice->SetVertexDeclaration(pkDeclaration);
}

void NiD3DStateCache::RestoreVertexDeclaration() { SetVertexDeclaration(m_pkSavedDeclaration); }

void NiD3DStateCache::ClearVertexDeclaration(GfxVertexDeclaration* pkDeclaration) {
    if (!pkDeclaration || !m_bDeclarationInUse) return;
    if (m_pkDeclaration == pkDeclaration) {
        m_pkDevice->SetVertexDeclaration(nullptr);
        m_pkDeclaration = nullptr;
    }
    if (m_pkSavedDeclaration == pkDeclaration) m_pkSavedDeclaration = nullptr;
}

void NiD3DStateCache::SetSoftwareVertexProcessing(bool bSoftware) {
    if (!m_bMixedVertexProcessing || m_bSoftwareVertexProcessing == bSoftware) return;
    m_pkDevice->SetSoftwareVertexProcessing(bSoftware);
    m_bSoftwareVertexProcessing = bSoftware;
    ClearVertexShader(m_pkVertexShader);
}

void NiD3DStateCache::SetVertexBlend(std::uint32_t uiWeights) {
    if (uiWeights >= std::size(kVertexBlends)) {
        DebugOutput("NiD3DStateCache> Vertex blend weight count outside 0..3 ignored\n");
        return;
    }
    SetRenderState(kRsVertexBlend, kVertexBlends[uiWeights]);
}

void NiD3DStateCache::UpdateNormalization(const NiXform& kTransform) {
    const float fScale = kTransform.m_fScale;
    const bool bUnitScale = fScale >= kMinUnitScale && fScale <= kMaxUnitScale;
    SetRenderState(kRsNormalizeNormals, bUnitScale && !m_bNormalize && !m_bSkinningScale ? 0 : 1);
}

void NiD3DStateCache::SetFogLimit(float fLimit) {
    m_fFogLimit = fLimit > 0.0f ? fLimit : kMinFogLimit;
    m_fFogBeyondFar = 1.0f / m_fFogLimit - 1.0f;
}

void NiD3DStateCache::SetCameraNearAndFar(float fNear, float fFar) {
    m_fCameraNear = fNear;
    m_fCameraFar = fFar;
    m_fCameraDepth = fFar - fNear;
}

std::uint32_t NiD3DStateCache::BlendFactor(std::uint32_t uiEngine) { return Lookup(kBlendFactors, uiEngine); }
std::uint32_t NiD3DStateCache::TestFunction(std::uint32_t uiEngine) { return Lookup(kTestFunctions, uiEngine); }
std::uint32_t NiD3DStateCache::StencilFunction(std::uint32_t uiEngine) { return Lookup(kStencilFunctions, uiEngine); }
std::uint32_t NiD3DStateCache::StencilAction(std::uint32_t uiEngine) { return Lookup(kStencilActions, uiEngine); }
std::uint32_t NiD3DStateCache::VertexBlend(std::uint32_t uiEngine) { return Lookup(kVertexBlends, uiEngine); }

std::uint32_t NiD3DStateCache::CullMode(std::uint32_t uiDrawMode, bool bSwap) {
    return uiDrawMode < std::size(kCullModes) ? kCullModes[uiDrawMode][bSwap ? 1 : 0] : kCullNone;
}
