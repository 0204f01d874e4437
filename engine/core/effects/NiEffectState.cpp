/*
 * Sorts the effects that reach an object into three index-ordered lists and two single slots.
 * AddEffect and RemoveEffect choose the place by effect type and texture type, then leave the list
 * work to Insert and Remove. List entries live in nodes of the shared pool and belong to one
 * state, while the effects they point to are shared and never freed here. Copy therefore
 * duplicates the entries but not the effects.
 */
#include "engine/core/effects/NiEffectState.h"

#include "engine/core/containers/NiTNodePool.h"
#include "engine/core/effects/NiTextureEffect.h"

#include <new>

static_assert(sizeof(NiEffectState::Entry) <= NiTNodePool::NODE_SIZE &&
                  alignof(NiEffectState::Entry) <= NiTNodePool::NODE_ALIGNMENT,
              "effect entries are pool nodes");

namespace {

// Relies on the order of EffectType: values 0 to 3 are lights and 4 is a texture effect. A new
// light type must stay within MAX_LIGHT_TYPE.
bool IsLight(const NiDynamicEffect* pkEffect) {
    return pkEffect->GetEffectType() <= NiDynamicEffect::MAX_LIGHT_TYPE;
}

}  // namespace

NiEffectState::~NiEffectState() {
    FreeList(m_pkLights);
    FreeList(m_pkProjLights);
    FreeList(m_pkProjShadows);
}

NiEffectState* NiEffectState::Copy() const {
    auto* pkCopy = new NiEffectState();
    pkCopy->m_bHasTextureEffects = m_bHasTextureEffects;
    pkCopy->m_pkEnvironmentMap = m_pkEnvironmentMap;
    pkCopy->m_pkFogMap = m_pkFogMap;
    CopyList(m_pkLights, pkCopy->m_pkLights);
    CopyList(m_pkProjLights, pkCopy->m_pkProjLights);
    CopyList(m_pkProjShadows, pkCopy->m_pkProjShadows);
    return pkCopy;
}

void NiEffectState::AddEffect(NiDynamicEffect* pkEffect) {
    if (!pkEffect) return;
    if (IsLight(pkEffect)) {
        Insert(m_pkLights, pkEffect);
        return;
    }
    // The cast holds only while every effect type above MAX_LIGHT_TYPE belongs to a
    // NiTextureEffect.
    auto* pkTexture = static_cast<NiTextureEffect*>(pkEffect);
    switch (pkTexture->GetTextureType()) {
        case NiTextureEffect::PROJECTED_LIGHT: Insert(m_pkProjLights, pkEffect); break;
        case NiTextureEffect::PROJECTED_SHADOW: Insert(m_pkProjShadows, pkEffect); break;
        // A slot holds one map, so the last one added replaces the earlier.
        case NiTextureEffect::ENVIRONMENT_MAP: m_pkEnvironmentMap = pkTexture; break;
        case NiTextureEffect::FOG_MAP: m_pkFogMap = pkTexture; break;
        default: break;
    }
    m_bHasTextureEffects = true;
}

void NiEffectState::RemoveEffect(NiDynamicEffect* pkEffect) {
    if (!pkEffect) return;
    if (IsLight(pkEffect)) {
        Remove(m_pkLights, pkEffect);
        return;
    }
    auto* pkTexture = static_cast<NiTextureEffect*>(pkEffect);
    switch (pkTexture->GetTextureType()) {
        case NiTextureEffect::PROJECTED_LIGHT: Remove(m_pkProjLights, pkEffect); break;
        case NiTextureEffect::PROJECTED_SHADOW: Remove(m_pkProjShadows, pkEffect); break;
        case NiTextureEffect::ENVIRONMENT_MAP:
            // A later map may have taken the slot; removing the earlier one must not clear it.
            if (m_pkEnvironmentMap == pkTexture) m_pkEnvironmentMap = nullptr;
            break;
        case NiTextureEffect::FOG_MAP:
            if (m_pkFogMap == pkTexture) m_pkFogMap = nullptr;
            break;
        default: break;
    }
    m_bHasTextureEffects = m_pkProjLights || m_pkProjShadows || m_pkEnvironmentMap || m_pkFogMap;
}

std::uint32_t NiEffectState::GetListLength(const Entry* pkHead) {
    std::uint32_t uiLength = 0;
    for (; pkHead; pkHead = pkHead->m_pkNext) ++uiLength;
    return uiLength;
}

// The lists are a handful of entries long: a linear walk finds the place.
void NiEffectState::Insert(Entry*& rpkHead, NiDynamicEffect* pkEffect) {
    const std::uint32_t uiIndex = pkEffect->GetIndex();
    // ppkLink is the link to rewrite, either the head or some entry's m_pkNext, so the front needs
    // no special case. With indices 2 and 5 listed, adding 4 stops at the link to 5 and puts the
    // new entry there.
    Entry** ppkLink = &rpkHead;
    while (*ppkLink && (*ppkLink)->m_pkEffect->GetIndex() < uiIndex) ppkLink = &(*ppkLink)->m_pkNext;
    if (*ppkLink && (*ppkLink)->m_pkEffect->GetIndex() == uiIndex) return;
    auto* pkEntry = new (NiTNodePool::Shared().TakeNode()) Entry();
    pkEntry->m_pkEffect = pkEffect;
    pkEntry->m_pkNext = *ppkLink;
    *ppkLink = pkEntry;
}

void NiEffectState::Remove(Entry*& rpkHead, const NiDynamicEffect* pkEffect) {
    const std::uint32_t uiIndex = pkEffect->GetIndex();
    Entry** ppkLink = &rpkHead;
    while (*ppkLink && (*ppkLink)->m_pkEffect->GetIndex() < uiIndex) ppkLink = &(*ppkLink)->m_pkNext;
    Entry* pkEntry = *ppkLink;
    // The order lets the walk stop at the first index not below the wanted one; any other index
    // there means the effect is not listed.
    if (!pkEntry || pkEntry->m_pkEffect->GetIndex() != uiIndex) return;
    *ppkLink = pkEntry->m_pkNext;
    // Entries are built by placement new in pool memory, so they are destroyed by hand and the
    // node goes back to the pool; delete must not be used.
    pkEntry->~Entry();
    NiTNodePool::Shared().ReturnNode(pkEntry);
}

// Appends at the tail link, which keeps the order without searching. rpkDest must start out null,
// since its old entries would be lost.
void NiEffectState::CopyList(const Entry* pkSource, Entry*& rpkDest) {
    Entry** ppkLink = &rpkDest;
    for (; pkSource; pkSource = pkSource->m_pkNext) {
        auto* pkEntry = new (NiTNodePool::Shared().TakeNode()) Entry();
        pkEntry->m_pkEffect = pkSource->m_pkEffect;
        *ppkLink = pkEntry;
        ppkLink = &pkEntry->m_pkNext;
    }
}

void NiEffectState::FreeList(Entry*& rpkHead) {
    while (Entry* pkEntry = rpkHead) {
        // The head moves on before the entry is destroyed, as its link cannot be read afterwards.
        // The head ends up null.
        rpkHead = pkEntry->m_pkNext;
        pkEntry->~Entry();
        NiTNodePool::Shared().ReturnNode(pkEntry);
    }
}
