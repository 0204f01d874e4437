#pragma once
// Renderer data of a source cube map: six square power-of-two faces in a managed cube
// texture made from the renderer's cube-map format table. Replacement images take the
// ordinary texture table's default format and fill every face.

#include "engine/render/NiDX9SourceTextureData.h"

class NiSourceCubeMap;

class NiDX9SourceCubeMapData : public NiDX9SourceTextureData {
public:
    static constexpr std::uint32_t kFaceCount = 6;

    // Null when the device has no cube-map format or the cube texture cannot be made.
    static NiDX9SourceCubeMapData* Create(NiSourceCubeMap* pkTexture, NiDX9Renderer* pkRenderer);

    void Update() override;

private:
    NiDX9SourceCubeMapData(NiTexture* pkTexture, NiDX9Renderer* pkRenderer)
        : NiDX9SourceTextureData(pkTexture, pkRenderer) {}

    bool CreateCubeMap(std::uint32_t uiEdge, std::uint32_t uiLevels);
    void CopyFaces(const NiPixelData& kPixels);
    void CopyDataToSurface(const NiPixelData& kPixels, std::uint32_t uiLevel, std::uint32_t uiFace);
};
