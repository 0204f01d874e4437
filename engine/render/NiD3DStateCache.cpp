/*
 * Extends the base cache to sampler states, the vertex format or declaration, the vertex
 * processing mode and the device's capabilities. A sampler state goes to the device only when it
 * differs from the entry's current value, and each entry also keeps a saved value for restores.
 * The format code and the declaration are one input: a flag tells which of the two the device
 * uses, and save and restore treat them together. Create reads the capabilities and sets the
 * depth-test default, so it has to run before InitDeviceDefaults sends the defaults.
 */
#include "engine/render/NiD3DStateCache.h"

#include "engine/core/properties/NiFogProperty.h"
#include "platform/gfx/GfxCaps.h"
#include "platform/gfx/GfxCodes.h"

using namespace gfx;

namespace {

// Every cached sampler state with the value a stage starts from.
struct SamplerDefault {
    std::uint32_t m_uiState;
    std::uint32_t m_uiValue;
};

// Row order is free, since InitSamplerStates finds the entry by the state number. A state without
// a row would keep its old entry through an initialisation.
constexpr SamplerDefault kSamplerStateDefaults[] = {
    {kSampAddressU, kAddressWrap},
    {kSampAddressV, kAddressWrap},
    {kSampAddressW, kAddressWrap},
    {kSampBorderColor, 0},
    {kSampMagFilter, kFilterPoint},
    {kSampMinFilter, kFilterPoint},
    {kSampMipFilter, kFilterNone},
    {kSampMipMapLodBias, 0},
    {kSampMaxMipLevel, 0},
    {kSampMaxAnisotropy, 1},
    {kSampSrgbTexture, 0},
    {kSampElementIndex, 0},
    {kSampDMapOffset, 256},
};

} // namespace

NiD3DStateCache::NiD3DStateCache(GfxDevice* pkDevice, bool bMixedVertexProcessing)
    : NiD3DStateCacheBase(pkDevice), m_bMixedVertexProcessing(bMixedVertexProcessing) {}

NiD3DStateCache* NiD3DStateCache::Create(GfxDevice* pkDevice, const GfxCaps& kCaps, std::uint32_t uiBehaviorFlags,
                                         bool bZEnable) {
    const bool bMixed = (uiBehaviorFlags & kCreateMixedVertexProcessing) != 0;
    const bool bSoftware = (uiBehaviorFlags & kCreateSoftwareVertexProcessing) != 0;
    auto* pkCache = new NiD3DStateCache(pkDevice, bMixed);
    pkCache->ReadCaps(kCaps, bSoftware);
    // Written into a table that every cache shares, and not sent here: InitRenderStates sends it
    // later. With several caches the last Create decides.
    SetDefaultZEnable(bZEnable ? kZbTrue : kZbFalse);
    pkCache->m_bZEnable = bZEnable;
    pkCache->m_spConstants = NiD3DConstantCache::Create(pkDevice, kCaps, bSoftware);
    return pkCache;
}

// Zero is refused by itself because the index is the number less one and would wrap. State 13, the
// last accepted, lands in slot 12.
const NiD3DStateCache::Entry* NiD3DStateCache::SamplerEntry(std::uint32_t uiSampler, std::uint32_t uiState) const {
    // Sampler states are numbered from 1 on the device.
    if (uiSampler >= kStages || uiState == 0 || uiState > kSamplerStates) {
        RefuseState("NiD3DStateCache> Sampler state outside the cached range ignored\n");
        return nullptr;
    }
    return &m_aakSamplerStates[uiSampler][uiState - 1];
}

std::uint32_t NiD3DStateCache::GetSamplerState(std::uint32_t uiSampler, std::uint32_t uiState) const {
    return CurrentOf(SamplerEntry(uiSampler, uiState));
}

void NiD3DStateCache::RestoreSamplerState(std::uint32_t uiSampler, std::uint32_t uiState) {
    if (const Entry* pkEntry = SamplerEntry(uiSampler, uiState)) {
        SetSamplerState(uiSampler, uiState, pkEntry->m_uiSaved);
    }
}

void NiD3DStateCache::InitSamplerStates(std::uint32_t uiSampler) {
    ++m_uiDeviceEpoch;
    m_akAppliedSets[uiSampler].m_pvSet = nullptr;
    for (const SamplerDefault& kDefault : kSamplerStateDefaults) {
        // One off the default, so the set below differs and reaches the device; the default
        // is saved, so a restore before any save keeps it.
        Entry& kEntry = m_aakSamplerStates[uiSampler][kDefault.m_uiState - 1];
        // For the row holding 256 the entry first says 257, so SetSamplerState sees a difference
        // and sends 256 even if the cache held 256 already.
        kEntry.m_uiCurrent = kDefault.m_uiValue + 1;
        kEntry.m_uiSaved = kDefault.m_uiValue;
        SetSamplerState(uiSampler, kDefault.m_uiState, kDefault.m_uiValue);
    }
}

// Replaces the base's version rather than calling it, so that each stage and its sampler are set
// up together. Stages past the clamped count only have their entries reset; nothing is sent for
// them.
void NiD3DStateCache::InitTextureStageStates(std::uint32_t uiStageCount) {
    const std::uint32_t uiStages = ClampStageCount(uiStageCount);
    for (std::uint32_t uiStage = 0; uiStage < uiStages; ++uiStage) {
        InitStageStates(uiStage);
        InitSamplerStates(uiStage);
    }
    for (std::uint32_t uiStage = uiStages; uiStage < kStages; ++uiStage) {
        ForgetStageStates(uiStage);
        m_aakSamplerStates[uiStage].fill(Entry{});
    }
}

void NiD3DStateCache::SaveTextureStageStates() {
    ++m_uiDeviceEpoch;
    for (std::uint32_t uiStage = 0; uiStage < kStages; ++uiStage) {
        SaveStageStates(uiStage);
        for (Entry& kEntry : m_aakSamplerStates[uiStage]) kEntry.m_uiSaved = kEntry.m_uiCurrent;
    }
}

void NiD3DStateCache::RestoreAllTextureStageStates() {
    for (std::uint32_t uiStage = 0; uiStage < kStages; ++uiStage) {
        RestoreStageStates(uiStage);
        for (std::uint32_t uiState = 1; uiState <= kSamplerStates; ++uiState) RestoreSamplerState(uiStage, uiState);
    }
}

void NiD3DStateCache::InitShaderStates() {
    ++m_uiDeviceEpoch;
    NiD3DStateCacheBase::InitShaderStates();
    // Zero and null are the values SetFVF and SetVertexDeclaration ignore, so a restore before any
    // save does nothing to the vertex input.
    m_uiFVF = m_uiSavedFVF = 0;
    m_pkDeclaration = m_pkSavedDeclaration = nullptr;
    m_bDeclarationInUse = m_bSavedDeclarationInUse = false;
}

void NiD3DStateCache::SaveShaderStates() {
    ++m_uiDeviceEpoch;
    NiD3DStateCacheBase::SaveShaderStates();
    SaveVertexInput();
}

void NiD3DStateCache::RestoreShaderStates() {
    NiD3DStateCacheBase::RestoreShaderStates();
    // Only the input in use at the save is put back. Restoring both would leave the device on
    // whichever came last.
    if (m_bSavedDeclarationInUse) {
        RestoreVertexDeclaration();
    } else {
        RestoreFVF();
    }
}

void NiD3DStateCache::RestoreFVF() { SetFVF(m_uiSavedFVF); }

// Falls back to the position-only format and not to zero, because SetFVF ignores zero and a later
// restore would then do nothing. The saved code is replaced too, so a restore cannot bring the
// cleared format back.
void NiD3DStateCache::ClearFVF(std::uint32_t uiFVF) {
    if (uiFVF == 0 || m_bDeclarationInUse) return;
    ++m_uiDeviceEpoch;
    if (m_uiFVF == uiFVF) {
        m_uiFVF = kFvfPositionOnly;
        m_pkDevice->SetFvf(kFvfPositionOnly);
    }
    if (m_uiSavedFVF == uiFVF) m_uiSavedFVF = kFvfPositionOnly;
}

void NiD3DStateCache::SetVertexDeclaration(GfxVertexDeclaration* pkDeclaration, bool bSave) {
    if (!pkDeclaration) return;
    // Saved before the equality test, so a caller that asks for a save gets one even when the
    // declaration is already in use.
    if (bSave) SaveVertexInput();
    if (m_bDeclarationInUse && m_pkDeclaration == pkDeclaration) return;
    ++m_uiDeviceEpoch;
    // The old format code stays in m_uiFVF. SetFVF looks at this flag first, so going back to that
    // same code is still sent.
    m_bDeclarationInUse = true;
    m_pkDeclaration = pkDeclaration;
    m_pkDevice->SetVertexDeclaration(pkDeclaration);
}

void NiD3DStateCache::RestoreVertexDeclaration() { SetVertexDeclaration(m_pkSavedDeclaration); }

void NiD3DStateCache::ClearVertexDeclaration(GfxVertexDeclaration* pkDeclaration) {
    if (!pkDeclaration || !m_bDeclarationInUse) return;
    ++m_uiDeviceEpoch;
    if (m_pkDeclaration == pkDeclaration) {
        m_pkDevice->SetVertexDeclaration(nullptr);
        // The in-use flag stays set with no declaration behind it, so the next declaration or
        // format differs from the cached input and is sent.
        m_pkDeclaration = nullptr;
    }
    if (m_pkSavedDeclaration == pkDeclaration) m_pkSavedDeclaration = nullptr;
}

void NiD3DStateCache::SwitchVertexProcessing(bool bSoftware) {
    ++m_uiDeviceEpoch;
    m_pkDevice->SetSoftwareVertexProcessing(bSoftware);
    m_bSoftwareVertexProcessing = bSoftware;
    // Passing the bound shader makes the base unbind it, and drop it as the saved one if it is the
    // same. The next shader set then reaches the device under the new mode.
    ClearVertexShader(GetVertexShader());
}

void NiD3DStateCache::InitDeviceDefaults(std::uint32_t uiStageCount) {
    InitCommonDeviceDefaults(uiStageCount);
    SetCachedFogColor(NiFogProperty::GetDefaultColor());
}

void NiD3DStateCache::ReadCaps(const GfxCaps& kCaps, bool bSoftwareVertexProcessing) {
    constexpr std::uint32_t kTableFogBits = kRasterCapsFogTable | kRasterCapsWFog;
    // Both bits must be present; testing for non-zero would accept a device with only one of them.
    m_bTableFog = (kCaps.m_uiRasterCaps & kTableFogBits) == kTableFogBits;
    MoveStateEpoch();
    m_bBorderAddressing = (kCaps.m_uiTextureAddressCaps & kTextureAddressCapsBorder) != 0;
    // Cleared first so that a second read drops old bits. Bits follow the engine's blend order:
    // entry 6, source alpha, gives 1 << 6 = 64.
    m_uiSourceBlendMask = 0;
    m_uiDestinationBlendMask = 0;
    for (std::uint32_t i = 0; i < kBlendFactorCount; ++i) {
        const std::uint32_t uiBit = BlendCapsBit(BlendFactor(i));
        if (kCaps.m_uiSrcBlendCaps & uiBit) m_uiSourceBlendMask |= 1u << i;
        if (kCaps.m_uiDestBlendCaps & uiBit) m_uiDestinationBlendMask |= 1u << i;
    }
    // A mixed device starts in hardware mode and is switched by SetSoftwareVertexProcessing. On an
    // unmixed device that call returns early, so the value set here stays.
    m_bSoftwareVertexProcessing = bSoftwareVertexProcessing && !m_bMixedVertexProcessing;
}
