/*
 * Finds textures by file name so that a texture already present can be used again. Lookups try the
 * remembered names first and, only when the wider search is switched on, walk the global texture
 * list.
 */
#include "engine/core/stream/NiTextureCatalog.h"

#include "engine/core/texture/NiSourceTexture.h"

NiTextureCatalog::NiTextureCatalog() : m_kTextures(MAP_BUCKETS, true) {}

NiTextureCatalog::~NiTextureCatalog() = default;

NiObject* NiTextureCatalog::Find(const char* pcFileName, const NiObject* pkRequester) {
    if (!pcFileName) return nullptr;
    NiPointer<NiObject> spTexture;
    if (m_kTextures.GetAt(pcFileName, spTexture)) return spTexture;
    if (!m_bSearchAll) return nullptr;
    // Every source texture alive, oldest first, by file name ignoring case.
    NiEngineLockGuard kGuard(NiTexture::GetListLock());
    for (NiTexture* pkTexture = NiTexture::GetListHead(); pkTexture; pkTexture = pkTexture->GetListNext()) {
        // The requester may itself be in the list under the wanted name, and must not be handed
        // back as its own match.
        if (pkTexture == pkRequester) continue;
        const auto* pkSource = NiDynamicCast<NiSourceTexture>(pkTexture);
        if (pkSource && pkSource->GetFileName() && NiStricmp(pkSource->GetFileName(), pcFileName) == 0) {
            return pkTexture;
        }
    }
    return nullptr;
}

void NiTextureCatalog::Remember(const char* pcFileName, NiObject* pkTexture) {
    if (!pcFileName) return;
    // Remembering null forgets the name, so the map gets no null entries from here.
    if (!pkTexture) {
        m_kTextures.RemoveAt(pcFileName);
        return;
    }
    m_kTextures.SetAt(pcFileName, NiPointer<NiObject>(pkTexture));
}

void NiTextureCatalog::SetSearchAll(bool bSearchAll) {
    m_bSearchAll = bSearchAll;
}
