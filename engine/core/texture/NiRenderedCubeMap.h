#pragma once
// A rendered texture with six square faces, each bound as a render target through its own
// 2D buffer (faces in +X, -X, +Y, -Y, +Z, -Z order).

#include "engine/core/texture/NiRenderedTexture.h"

class NiRenderedCubeMap : public NiRenderedTexture {
public:
    NI_DECLARE_TYPE

    static constexpr std::uint32_t FACE_COUNT = 6;

    // Null without a renderer, for an edge of 0, or when the renderer cannot build it.
    static NiPointer<NiRenderedCubeMap> Create(std::uint32_t uiEdge, NiRenderer* pkRenderer,
                                               const NiTexturePrefs& kPrefs = DefaultPrefs);

    // The renderer data goes while the face buffers are still there.
    ~NiRenderedCubeMap() override;

    // Null for a face past the sixth.
    Ni2DBuffer* GetFaceBuffer(std::uint32_t uiFace) const {
        return uiFace < FACE_COUNT ? m_aspFaces[uiFace].Get() : nullptr;
    }
    void SetFaceBuffer(std::uint32_t uiFace, Ni2DBuffer* pkBuffer) {
        if (uiFace < FACE_COUNT) m_aspFaces[uiFace] = pkBuffer;
    }

protected:
    explicit NiRenderedCubeMap(std::uint32_t uiEdge) : NiRenderedTexture(uiEdge, uiEdge) {}

    NiPointer<Ni2DBuffer> m_aspFaces[FACE_COUNT];
};
