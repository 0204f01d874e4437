#pragma once
// Lets the textures of several files share one texture object per file name.

#include "engine/core/containers/NiTStringPointerMap.h"
#include "engine/core/object/NiObject.h"
#include "engine/core/object/NiRefObject.h"

class NiTextureCatalog : public NiRefObject {
public:
    static constexpr std::uint32_t MAP_BUCKETS = 37;

    NiTextureCatalog();
    ~NiTextureCatalog() override;

    // The texture remembered under `pcFileName` (exact text), else null.
    virtual NiObject* Find(const char* pcFileName, const NiObject* pkRequester);
    // Stores the texture under the name, releasing any texture stored there before; a
    // null texture forgets the name.
    virtual void Remember(const char* pcFileName, NiObject* pkTexture);
    virtual void SetSearchAll(bool bSearchAll);

    bool GetSearchAll() const { return m_bSearchAll; }
    std::uint32_t GetCount() const { return m_kTextures.GetCount(); }

private:
    NiTStringPointerMap<NiPointer<NiObject>> m_kTextures;
    bool m_bSearchAll = false;
};
