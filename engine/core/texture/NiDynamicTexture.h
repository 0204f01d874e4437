#pragma once
// A texture the program writes into: the renderer keeps its texels, which the program
// reaches through a lock.

#include "engine/core/object/NiPointer.h"
#include "engine/core/texture/NiTexture.h"

#include <cstdint>

class NiDynamicTexture : public NiTexture {
public:
    NI_DECLARE_TYPE

    // Null without a renderer, for a side of 0, for sides that are not powers of two on
    // a renderer that allows no such textures, and when the renderer cannot build it.
    static NiPointer<NiDynamicTexture> Create(std::uint32_t uiWidth, std::uint32_t uiHeight,
                                              const NiTexturePrefs& kPrefs = DefaultPrefs);

    // From the renderer's copy when there is one, else the size it was made with.
    std::uint32_t GetWidth() const override;
    std::uint32_t GetHeight() const override;

    // The texels and the bytes per row (0 on failure), or null when they cannot be locked.
    virtual void* MapTexels(std::uint32_t& ruiPitch);
    virtual bool UnmapTexels();

private:
    NiDynamicTexture(std::uint32_t uiWidth, std::uint32_t uiHeight) : m_uiWidth(uiWidth), m_uiHeight(uiHeight) {}

    std::uint32_t m_uiWidth;
    std::uint32_t m_uiHeight;
};
