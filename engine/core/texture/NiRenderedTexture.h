#pragma once
// A texture a renderer draws into: its size and format wishes, and the 2D buffer through
// which it is bound as a render target. The renderer makes the device texture behind it
// and gives the buffer its renderer data.

#include "engine/core/object/NiPointer.h"
#include "engine/core/renderer/Ni2DBuffer.h"
#include "engine/core/texture/NiTexture.h"

#include <cstdint>

class NiRenderer;

class NiRenderedTexture : public NiTexture {
public:
    NI_DECLARE_TYPE

    // Null without a renderer, for a side of 0, or when the renderer cannot build it.
    static NiPointer<NiRenderedTexture> Create(std::uint32_t uiWidth, std::uint32_t uiHeight, NiRenderer* pkRenderer,
                                               const NiTexturePrefs& kPrefs = DefaultPrefs);

    // The renderer data goes first: it lets go of the buffer it made.
    ~NiRenderedTexture() override;

    // From the renderer's copy when there is one, else the size it was made with.
    std::uint32_t GetWidth() const override;
    std::uint32_t GetHeight() const override;

    Ni2DBuffer* GetBuffer() const { return m_spBuffer; }
    void SetBuffer(Ni2DBuffer* pkBuffer) { m_spBuffer = pkBuffer; }

protected:
    NiRenderedTexture(std::uint32_t uiWidth, std::uint32_t uiHeight) : m_uiWidth(uiWidth), m_uiHeight(uiHeight) {}

    std::uint32_t m_uiWidth;
    std::uint32_t m_uiHeight;
    NiPointer<Ni2DBuffer> m_spBuffer;
};
