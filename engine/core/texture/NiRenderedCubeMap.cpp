/*
 * Builds a square, six-faced render target through the renderer it is given.
 */
#include "engine/core/texture/NiRenderedCubeMap.h"

#include "engine/core/renderer/NiRenderer.h"

NI_IMPLEMENT_TYPE(NiRenderedCubeMap, NiRenderedTexture);

NiPointer<NiRenderedCubeMap> NiRenderedCubeMap::Create(std::uint32_t uiEdge, NiRenderer* pkRenderer,
                                                       const NiTexturePrefs& kPrefs) {
    if (!pkRenderer || uiEdge == 0) return nullptr;
    NiPointer<NiRenderedCubeMap> spCubeMap = new NiRenderedCubeMap(uiEdge);
    spCubeMap->SetPrefs(kPrefs);
    if (!pkRenderer->BuildRenderedCubeMapData(spCubeMap)) return nullptr;
    return spCubeMap;
}

// Needed although the base destructor makes the same call: m_aspFaces is destroyed before that one
// runs.
NiRenderedCubeMap::~NiRenderedCubeMap() { SetRendererData(nullptr); }
