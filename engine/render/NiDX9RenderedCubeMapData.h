#pragma once
// Renderer data of a rendered cube map: a one-level render-target cube texture in the
// default pool; each face becomes the renderer data of the cube map's face buffer.

#include "engine/render/NiDX9RenderedTextureData.h"

class NiRenderedCubeMap;

class NiDX9RenderedCubeMapData : public NiDX9RenderedTextureData {
public:
    static NiDX9RenderedCubeMapData* Create(NiRenderedCubeMap* pkTexture, NiDX9Renderer* pkRenderer);
    ~NiDX9RenderedCubeMapData() override;

private:
    NiDX9RenderedCubeMapData(NiTexture* pkTexture, NiDX9Renderer* pkRenderer)
        : NiDX9RenderedTextureData(pkTexture, pkRenderer) {}
};
