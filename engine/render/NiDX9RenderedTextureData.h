#pragma once
// Renderer data of a rendered texture: a one-level render-target texture in the default
// pool whose level 0 becomes the renderer data of the texture's 2D buffer, so the texture
// can be bound as a colour target. Filed with the renderer for device resets; destroying
// it tells the renderer to forget it.

#include "engine/render/NiDX9TextureRendererData.h"

class NiRenderedTexture;

class NiDX9RenderedTextureData : public NiDX9TextureRendererData {
public:
    // Null (nothing attached) when the texture or its buffer cannot be made.
    static NiDX9RenderedTextureData* Create(NiRenderedTexture* pkTexture, NiDX9Renderer* pkRenderer);
    ~NiDX9RenderedTextureData() override;

    NiDX9RenderedTextureData* AsRenderedTextureData() override { return this; }

protected:
    NiDX9RenderedTextureData(NiTexture* pkTexture, NiDX9Renderer* pkRenderer)
        : NiDX9TextureRendererData(pkTexture, pkRenderer, Kind::RENDERED) {}

    // Takes the format for the texture's wishes from `uiTable`; false when it has none.
    bool ChooseFormat(std::uint32_t uiTable);
};
