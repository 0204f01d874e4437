/*
 * A handle duplicates its entry's texture once, at construction, so a later SetTexture does not
 * reach it.
 */
#include "shell/assets/BrTextureEntry.h"

BrTextureHandle::BrTextureHandle(BrTextureEntry* pkEntry) : m_pkEntry(pkEntry) {
    if (NiSourceTexture* pkTexture = pkEntry->GetTexture()) {
        m_spTexture = NiDynamicCast<NiSourceTexture>(pkTexture->Duplicate());
    }
}
