/*
 * Sets up fixed-function lighting for each draw. SetState picks the lighting mode and material
 * sources from the property inputs, then calls UpdateLights unless effect state and lighting mode
 * are those of the last update. UpdateLights walks the light list, gives each usable light an
 * entry with a device index, sends changed records, and switches off what the list no longer
 * names. The entry map owns the entries, while the enabled list only points into it, so an entry
 * must leave that list before it is deleted. Around a device reset, ReleaseAll comes before and
 * Reset after.
 */
#include "engine/render/NiDX9LightManager.h"

#include "engine/core/effects/NiDirectionalLight.h"
#include "engine/core/effects/NiEffectState.h"
#include "engine/core/effects/NiLight.h"
#include "engine/core/effects/NiPointLight.h"
#include "engine/core/effects/NiSpotLight.h"
#include "engine/core/properties/NiTexturingProperty.h"
#include "engine/core/properties/NiVertexColorProperty.h"
#include "engine/render/NiD3DStateCache.h"
#include "platform/gfx/GfxCodes.h"

#include <cmath>
#include <limits>
#include <numbers>

using namespace gfx;

namespace {

// The engine's debug channel: it discards its text in this system.
void DebugOutput(const char*) {}

constexpr float kMinDimmer = 0.01f;

// The dimmer scales the colour only; alpha stays 1. Nothing is clamped, so a dimmer above 1 can
// give channels above 1.
GfxColorValue Scaled(const NiRgb& kColor, float fDimmer) {
    GfxColorValue kValue;
    kValue.m_fR = kColor.r * fDimmer;
    kValue.m_fG = kColor.g * fDimmer;
    kValue.m_fB = kColor.b * fDimmer;
    kValue.m_fA = 1.0f;
    return kValue;
}

GfxVector3 Vector(const NiVec3& kVector) { return GfxVector3{kVector.x, kVector.y, kVector.z}; }

// Negative sums (darkening ambient lights) give 0 rather than wrapping to full white.
std::uint32_t AmbientChannel(float fChannel) {
    // The fraction is cut off, so 0.5 becomes 127. The negated test below also turns a value that
    // is not a number into 0.
    const float fScaled = fChannel * 255.0f;
    if (!(fScaled > 0.0f)) return 0;
    return fScaled >= 255.0f ? 255u : static_cast<std::uint32_t>(fScaled);
}

// The ambient render state: opaque, then red, green, blue.
std::uint32_t AmbientWord(const float (&afAmbient)[3]) {
    // Red 0.5, green 0 and blue 1 give 0xFF7F00FF.
    return 0xFF000000u | AmbientChannel(afAmbient[0]) << 16 | AmbientChannel(afAmbient[1]) << 8 |
           AmbientChannel(afAmbient[2]);
}

void FillPointPart(GfxLight& kRecord, const NiPointLight& kPoint) {
    kRecord.m_kPosition = Vector(kPoint.GetWorldLocation());
    kRecord.m_fAttenuation0 = kPoint.GetConstantAttenuation();
    kRecord.m_fAttenuation1 = kPoint.GetLinearAttenuation();
    kRecord.m_fAttenuation2 = kPoint.GetQuadraticAttenuation();
    // The largest range whose square still fits in a float, so in practice distance dims the light
    // through the three attenuation factors alone.
    kRecord.m_fRange = std::sqrt(std::numeric_limits<float>::max());
}

}  // namespace

NiDX9LightManager::NiDX9LightManager(NiD3DStateCache* pkRenderState, GfxDevice* pkDevice)
    : m_pkRenderState(pkRenderState), m_pkDevice(pkDevice) {
    // The device is held by a reference that the destructor gives back. The state cache is only
    // borrowed and must outlive this object.
    if (m_pkDevice) m_pkDevice->AddRef();
    Reset();
}

// Entries go without any device calls, but DeleteEntry still clears the renderer data of each
// light, so lights with an entry must be alive here.
NiDX9LightManager::~NiDX9LightManager() {
    while (!m_kEntries.empty()) DeleteEntry(m_kEntries.begin()->first, false);
    m_kEnabled.clear();
    if (m_pkDevice) m_pkDevice->Release();
}

bool NiDX9LightManager::FillRecord(Entry& kEntry, const NiLight& kLight) {
    // An unchanged revision means the stored record is still right, and false tells UpdateLights
    // not to send it again.
    if (kEntry.m_uiRevision == kLight.GetRevisionID()) return false;
    GfxLight& kRecord = kEntry.m_kRecord;
    // Starting from a default record keeps fields that this light type does not set from holding
    // old values.
    kRecord = GfxLight();
    switch (kLight.GetEffectType()) {
    case NiDynamicEffect::DIR_LIGHT:
        kRecord.m_uiType = kLightDirectional;
        kRecord.m_kDirection = Vector(static_cast<const NiDirectionalLight&>(kLight).GetWorldDirection());
        break;
    case NiDynamicEffect::POINT_LIGHT:
        kRecord.m_uiType = kLightPoint;
        FillPointPart(kRecord, static_cast<const NiPointLight&>(kLight));
        break;
    case NiDynamicEffect::SPOT_LIGHT: {
        const auto& kSpot = static_cast<const NiSpotLight&>(kLight);
        kRecord.m_uiType = kLightSpot;
        FillPointPart(kRecord, kSpot);
        kRecord.m_kDirection = Vector(kSpot.GetWorldDirection());
        // No inner cone at full strength: the falloff runs from the axis out to the edge of the
        // outer cone.
        kRecord.m_fTheta = 0.0f;
        // The spot angle is the half angle in degrees; the device wants the full cone in radians.
        kRecord.m_fPhi = kSpot.GetSpotAngle() * std::numbers::pi_v<float> / 90.0f;
        kRecord.m_fFalloff = kSpot.GetSpotExponent();
        break;
    }
    default: break;
    }
    // The device record has no dimmer field, so the dimmer is multiplied into all three colours.
    const float fDimmer = kLight.GetDimmer();
    kRecord.m_kDiffuse = Scaled(kLight.GetDiffuseColor(), fDimmer);
    kRecord.m_kSpecular = Scaled(kLight.GetSpecularColor(), fDimmer);
    kRecord.m_kAmbient = Scaled(kLight.GetAmbientColor(), fDimmer);
    kEntry.m_uiRevision = kLight.GetRevisionID();
    return true;
}

std::uint32_t NiDX9LightManager::TakeFreeIndex() {
    // Without this test the search below would never end once every index is taken.
    if (m_kUsedIndices.all()) {
        DebugOutput("NiDX9LightManager> All light indices in use; light left out\n");
        return kNoIndex;
    }
    while (m_kUsedIndices.test(m_uiCursor)) m_uiCursor = (m_uiCursor + 1) % kMaxIndices;
    const std::uint32_t uiIndex = m_uiCursor;
    m_kUsedIndices.set(uiIndex);
    // The cursor moves on past the index just given out, so a freed index waits its turn. With 0,
    // 1 and 2 handed out and 1 freed again, the next light gets 3.
    m_uiCursor = (m_uiCursor + 1) % kMaxIndices;
    return uiIndex;
}

NiDX9LightManager::Entry* NiDX9LightManager::FindOrCreateEntry(NiLight* pkLight) {
    // The lookup inserts a null slot for a new light, and the reference lets the code below fill
    // it without a second search.
    Entry*& rpkEntry = m_kEntries[pkLight];
    if (rpkEntry) return rpkEntry;
    const std::uint32_t uiIndex = TakeFreeIndex();
    if (uiIndex == kNoIndex) {
        // The empty slot must go again, because DeleteEntry and the getters follow every pointer
        // in the map without a null test.
        m_kEntries.erase(pkLight);
        return nullptr;
    }
    rpkEntry = new Entry;
    rpkEntry->m_uiIndex = uiIndex;
    rpkEntry->m_pkLight = pkLight;
    // The light keeps a plain pointer to its entry, which DeleteEntry sets back to null before the
    // entry is freed.
    pkLight->SetRendererData(rpkEntry);
    return rpkEntry;
}

// The flag and the list change together: m_bEnabled is true exactly while the entry is in
// m_kEnabled. The early return keeps an entry from being listed twice.
void NiDX9LightManager::Enable(Entry& kEntry) {
    if (kEntry.m_bEnabled) return;
    m_pkDevice->LightEnable(kEntry.m_uiIndex, true);
    kEntry.m_bEnabled = true;
    m_kEnabled.push_back(&kEntry);
}

void NiDX9LightManager::Disable(Entry& kEntry) {
    if (!kEntry.m_bEnabled) return;
    m_pkDevice->LightEnable(kEntry.m_uiIndex, false);
    kEntry.m_bEnabled = false;
    m_kEnabled.remove(&kEntry);
}

// Without bDisable the device is left alone, but an enabled entry is still taken off the list,
// which would otherwise hold a dangling pointer. The index becomes free for another light.
void NiDX9LightManager::DeleteEntry(NiLight* pkLight, bool bDisable) {
    const auto kFound = m_kEntries.find(pkLight);
    if (kFound == m_kEntries.end()) return;
    Entry* pkEntry = kFound->second;
    if (bDisable) {
        Disable(*pkEntry);
    } else if (pkEntry->m_bEnabled) {
        m_kEnabled.remove(pkEntry);
    }
    m_kEntries.erase(kFound);
    pkLight->SetRendererData(nullptr);
    m_kUsedIndices.reset(pkEntry->m_uiIndex);
    delete pkEntry;
}

void NiDX9LightManager::UpdateLights(const NiEffectState* pkEffects) {
    ++s_uiChangeStamp;
    // Every enabled light is stale until this draw's list names it.
    for (Entry* pkEntry : m_kEnabled) pkEntry->m_bStale = true;
    float afAmbient[3] = {0.0f, 0.0f, 0.0f};
    if (m_bLighting && pkEffects) {
        std::uint32_t uiSetUp = 0;
        // uiSetUp counts device lights only, so ambient lights and skipped ones use up none of the
        // eight places.
        for (const NiEffectState::Entry* pkItem = pkEffects->GetLightList(); pkItem && uiSetUp < kMaxActiveLights;
             pkItem = pkItem->GetNext()) {
            NiDynamicEffect* pkEffect = pkItem->GetEffect();
            // Effects above the last light type are not lights, so this test must come before the
            // cast.
            if (!pkEffect || pkEffect->GetEffectType() > NiDynamicEffect::MAX_LIGHT_TYPE) continue;
            auto* pkLight = static_cast<NiLight*>(pkEffect);
            // Written so that a dimmer that is not a number leaves the light out as well.
            if (!pkLight->GetSwitch() || !(pkLight->GetDimmer() >= kMinDimmer)) continue;
            // Ambient lights take no device light: they add up into the ambient state.
            if (pkLight->GetEffectType() == NiDynamicEffect::AMBIENT_LIGHT) {
                const NiRgb& kColor = pkLight->GetAmbientColor();
                // An ambient light of red 1.0 at dimmer 0.5 and one of red 0.25 at dimmer 1.0 add
                // up to 0.75, which AmbientChannel turns into 191.
                afAmbient[0] += pkLight->GetDimmer() * kColor.r;
                afAmbient[1] += pkLight->GetDimmer() * kColor.g;
                afAmbient[2] += pkLight->GetDimmer() * kColor.b;
                continue;
            }
            Entry* pkEntry = FindOrCreateEntry(pkLight);
            if (!pkEntry) continue;
            // The device record is resent only when the light changed since it was filled.
            if (FillRecord(*pkEntry, *pkLight)) m_pkDevice->SetLight(pkEntry->m_uiIndex, pkEntry->m_kRecord);
            Enable(*pkEntry);
            // Clearing the mark spares the light in the sweep below. A light that is swept off
            // keeps its entry and index, so it can come back without a new record if it has not
            // changed.
            pkEntry->m_bStale = false;
            ++uiSetUp;
        }
    }
    // Lights enabled for an earlier draw and not named by this one go off. Disable takes the
    // entry out of the list, so the iterator moves on first.
    for (auto kIt = m_kEnabled.begin(); kIt != m_kEnabled.end();) {
        Entry* pkEntry = *kIt;
        ++kIt;
        if (pkEntry->m_bStale) Disable(*pkEntry);
    }
    // Written even when no ambient light was found, so that the sum of an earlier draw does not
    // linger; the word is then opaque black.
    m_pkRenderState->SetRenderState(kRsAmbient, AmbientWord(afAmbient));
}

void NiDX9LightManager::SetMaterialSources(std::uint32_t uiEmissive, std::uint32_t uiAmbientDiffuse) {
    m_pkRenderState->SetRenderState(kRsEmissiveMaterialSource, uiEmissive);
    m_pkRenderState->SetRenderState(kRsAmbientMaterialSource, uiAmbientDiffuse);
    m_pkRenderState->SetRenderState(kRsDiffuseMaterialSource, uiAmbientDiffuse);
}

NiDX9LightManager::StateInputs NiDX9LightManager::ReadStateInputs(const NiTexturingProperty* pkTexturing,
                                                                   const NiVertexColorProperty* pkVertexColor) {
    StateInputs kInputs;
    if (pkTexturing) {
        kInputs.m_bTexturing = true;
        kInputs.m_uiApplyMode = pkTexturing->GetApplyMode();
        const NiTexturingProperty::Map* pkBase = pkTexturing->GetBaseMap();
        kInputs.m_bReplaced =
            pkBase && pkBase->GetTexture() && kInputs.m_uiApplyMode == NiTexturingProperty::APPLY_REPLACE;
        // Returning early leaves source and lighting mode at 0, so replaced draws with different
        // vertex-colour properties still compare equal.
        if (kInputs.m_bReplaced) return kInputs;
    }
    // Without a vertex-colour property the vertex colours are ignored and full lighting applies.
    kInputs.m_uiSource = pkVertexColor ? pkVertexColor->GetSourceMode() : NiVertexColorProperty::SOURCE_IGNORE;
    kInputs.m_uiLighting = pkVertexColor ? pkVertexColor->GetLightingMode() : NiVertexColorProperty::LIGHTING_E_A_D;
    return kInputs;
}

void NiDX9LightManager::SetState(const NiEffectState* pkEffects, const StateInputs& kInputs) {
    ++s_uiChangeStamp;
    if (kInputs.m_bTexturing) {
        m_uiLastApplyMode = kInputs.m_uiApplyMode;
        if (kInputs.m_bReplaced) {
            // Only the lighting switch changes here. The enabled lights, material sources and
            // remembered effects stay, so a later lit draw can carry on from them.
            m_pkRenderState->SetRenderState(kRsLighting, 0);
            return;
        }
    }
    const std::uint32_t uiSource = kInputs.m_uiSource;
    const std::uint32_t uiLighting = kInputs.m_uiLighting;
    if (uiLighting == NiVertexColorProperty::LIGHTING_E_A_D) {
        // m_uiLastSource records which material sources were set last, so they are sent only on a
        // change.
        if (uiSource != m_uiLastSource) {
            switch (uiSource) {
            case NiVertexColorProperty::SOURCE_IGNORE: SetMaterialSources(kMcsMaterial, kMcsMaterial); break;
            case NiVertexColorProperty::SOURCE_EMISSIVE: SetMaterialSources(kMcsColor1, kMcsMaterial); break;
            case NiVertexColorProperty::SOURCE_AMB_DIFF: SetMaterialSources(kMcsMaterial, kMcsColor1); break;
            default: break;
            }
            m_uiLastSource = uiSource;
        }
        m_bLighting = true;
    } else if (uiLighting == NiVertexColorProperty::LIGHTING_E &&
               (uiSource == NiVertexColorProperty::SOURCE_IGNORE || uiSource == NiVertexColorProperty::SOURCE_AMB_DIFF)) {
        // Lighting is still switched on below, but with m_bLighting false UpdateLights enables no
        // light and sets black ambient, which leaves only the emissive part.
        m_bLighting = false;
        // The emissive part must come from the material again. Sources left over from
        // ambient-diffuse mode can stay, as there is no light for them to act on.
        if (m_uiLastSource == NiVertexColorProperty::SOURCE_EMISSIVE) {
            SetMaterialSources(kMcsMaterial, kMcsMaterial);
            m_uiLastSource = NiVertexColorProperty::SOURCE_IGNORE;
        }
    } else {
        // Emissive from the vertex colours alone: they are drawn unlit.
        m_pkRenderState->SetRenderState(kRsLighting, 0);
        return;
    }
    m_pkRenderState->SetRenderState(kRsLighting, 1);
    // The same effect state under the same lighting finds the lights as they were left.
    if (!(m_bLastEffectsValid && pkEffects == m_pkLastEffects && m_bLighting == m_bLastLighting)) {
        UpdateLights(pkEffects);
        m_pkLastEffects = pkEffects;
        m_bLastEffectsValid = true;
        m_bLastLighting = m_bLighting;
    }
}

void NiDX9LightManager::BeginFrame() {
    ++s_uiChangeStamp;
    while (!m_kEnabled.empty()) Disable(*m_kEnabled.front());
    // This makes the next lit SetState run UpdateLights even for the same effect state. Entries
    // and records stay, so unchanged lights are switched on again without being resent.
    m_bLastEffectsValid = false;
}

// Sets the device states and the remembered values together so that they agree. Light entries are
// not touched: after a device reset, lights are sent again only because ReleaseAll dropped their
// entries beforehand.
void NiDX9LightManager::Reset() {
    ++s_uiChangeStamp;
    m_pkRenderState->SetRenderState(kRsAmbient, 0);
    m_pkRenderState->SetRenderState(kRsLighting, 0);
    SetMaterialSources(kMcsMaterial, kMcsMaterial);
    m_bLighting = false;
    m_bLastLighting = false;
    m_uiLastSource = 0;
    m_uiLastApplyMode = 0;
    m_bLastEffectsValid = false;
}

// Must run while the light still exists, because DeleteEntry looks it up and then writes to it.
void NiDX9LightManager::RemoveLight(NiLight* pkLight) {
    ++s_uiChangeStamp;
    if (pkLight) DeleteEntry(pkLight, true);
}

void NiDX9LightManager::ReleaseAll() {
    ++s_uiChangeStamp;
    while (!m_kEntries.empty()) DeleteEntry(m_kEntries.begin()->first, true);
}

std::uint32_t NiDX9LightManager::GetLightIndex(const NiLight* pkLight) const {
    // The cast only fits the map's key type; the light itself is not changed.
    const auto kFound = m_kEntries.find(const_cast<NiLight*>(pkLight));
    return kFound == m_kEntries.end() ? kNoIndex : kFound->second->m_uiIndex;
}

const GfxLight* NiDX9LightManager::GetLightRecord(const NiLight* pkLight) const {
    const auto kFound = m_kEntries.find(const_cast<NiLight*>(pkLight));
    // The record lives in a separately allocated entry, so the pointer survives growth of the map
    // but not the deletion of the entry.
    return kFound == m_kEntries.end() ? nullptr : &kFound->second->m_kRecord;
}
