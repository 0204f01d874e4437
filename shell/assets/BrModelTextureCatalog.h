#pragma once
// The texture catalog of every model stream: a texture a model file names is fetched
// through the asset manager by its bare name, so it comes from the texture folder (".dds",
// then ".tga", then the missing texture) and is cached like the game's own requests. The
// textures are made while the renderer leaves out the catalog's count of largest mipmap
// levels.

#include "engine/core/stream/NiTextureCatalog.h"

#include <cstdint>

class BrModelTextureCatalog : public NiTextureCatalog {
public:
    explicit BrModelTextureCatalog(std::uint32_t uiSkippedMipLevels = 0) : m_uiSkippedMipLevels(uiSkippedMipLevels) {}

    // The asset manager's texture of the file name's base name; null without an asset
    // manager.
    NiObject* Find(const char* pcFileName, const NiObject* pkRequester) override;
    // The asset manager's cache is the memory: nothing to do.
    void Remember(const char* pcFileName, NiObject* pkTexture) override;

    std::uint32_t GetSkippedMipLevels() const { return m_uiSkippedMipLevels; }
    void SetSkippedMipLevels(std::uint32_t uiCount) { m_uiSkippedMipLevels = uiCount; }

private:
    std::uint32_t m_uiSkippedMipLevels;
};
