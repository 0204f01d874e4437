#include "engine/core/stream/NiTextureCatalog.h"

NiTextureCatalog::NiTextureCatalog() : m_kTextures(MAP_BUCKETS, true) {}

NiTextureCatalog::~NiTextureCatalog() = default;

NiObject* NiTextureCatalog::Find(const char* pcFileName, const NiObject*) {
    if (!pcFileName) return nullptr;
    NiPointer<NiObject> spTexture;
    if (m_kTextures.GetAt(pcFileName, spTexture)) return spTexture;
    // The search through every texture in the engine joins here once textures keep
    // their list.
    return nullptr;
}

void NiTextureCatalog::Remember(const char* pcFileName, NiObject* pkTexture) {
    if (!pcFileName) return;
    if (!pkTexture) {
        m_kTextures.RemoveAt(pcFileName);
        return;
    }
    m_kTextures.SetAt(pcFileName, NiPointer<NiObject>(pkTexture));
}

void NiTextureCatalog::SetSearchAll(bool bSearchAll) {
    m_bSearchAll = bSearchAll;
}
