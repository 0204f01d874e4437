#pragma once
// A cached texture and the handles the game holds on it. The entry lives in the asset
// manager's texture cache for the whole run; each handle owns a copy of the texture of its
// own, so what one user changes on it reaches no other.

#include "core/text/BrString.h"
#include "engine/core/object/NiPointer.h"
#include "engine/core/texture/NiSourceTexture.h"

class BrTextureEntry {
public:
    explicit BrTextureEntry(const char* pcName) : m_kName(pcName) {}

    const char* GetName() const { return m_kName.GetText(); }
    // Null only when the renderer could build neither the file nor the built-in image.
    NiSourceTexture* GetTexture() const { return m_spTexture; }
    void SetTexture(NiSourceTexture* pkTexture) { m_spTexture = pkTexture; }

private:
    NiPointer<NiSourceTexture> m_spTexture;
    // The name it was first requested by.
    BrString m_kName;
};

class BrTextureHandle {
public:
    explicit BrTextureHandle(BrTextureEntry* pkEntry);

    BrTextureEntry* GetEntry() const { return m_pkEntry; }
    NiSourceTexture* GetTexture() const { return m_spTexture; }

private:
    BrTextureEntry* m_pkEntry;
    NiPointer<NiSourceTexture> m_spTexture;
};
