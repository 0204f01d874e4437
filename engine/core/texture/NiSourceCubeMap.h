#pragma once
// A source texture with six faces. Current files store it as a source texture naming one
// file that holds all faces; older files name six files, or link six images, one per face.

#include "engine/core/texture/NiSourceTexture.h"

class NiSourceCubeMap : public NiSourceTexture {
public:
    NI_DECLARE_TYPE

    static constexpr std::uint32_t FACE_COUNT = 6;
    // Files before this version store six faces of their own.
    static constexpr std::uint32_t SINGLE_FILE_VERSION = 0x0A030006;   // 10.3.0.6

    static NiObject* CreateForStream();

    // Reads the platform file name when there is one and no pixel data yet.
    void LoadPixelData() override;
    // The renderer's answer to building its cube map; true without a renderer.
    bool PrepareForRenderer() override;

    void ReadFromStream(NiObjectStream& kStream) override;
    void ResolveLinks(NiObjectStream& kStream) override;

    // One image of six faces from six images of one face, each face taking the levels of
    // its image. Null unless all six are present and alike in size, format and levels.
    static NiPointer<NiPixelData> AssembleFaces(NiPixelData* const (&apkFaces)[FACE_COUNT]);

private:
    NiSourceCubeMap() = default;

    bool m_bFaceLinksQueued = false;
};
