/*
 * Builds the device cube texture behind a rendered cube map and hands each face to the cube map as
 * a buffer that can be drawn to. Create chooses a format, makes the texture, attaches the data to
 * the cube map and then attaches the faces. The destructor undoes this by clearing the face
 * buffers' data and telling the renderer to forget the entry.
 */
#include "engine/render/NiDX9RenderedCubeMapData.h"

#include "engine/core/texture/NiRenderedCubeMap.h"
#include "engine/render/NiDX92DBufferData.h"
#include "engine/render/NiDX9DebugText.h"
#include "engine/render/NiDX9Formats.h"
#include "engine/render/NiDX9Renderer.h"
#include "platform/gfx/GfxCubeTexture.h"

namespace {

// Each face of the texture becomes the renderer data of the cube map's buffer for it (a new
// buffer where it has none); false at the first face that cannot.
bool AttachFaces(NiRenderedCubeMap& kCubeMap, gfx::GfxCubeTexture* pkTexture) {
    for (std::uint32_t uiFace = 0; uiFace < NiRenderedCubeMap::FACE_COUNT; ++uiFace) {
        Ni2DBuffer* pkBuffer = kCubeMap.GetFaceBuffer(uiFace);
        if (!NiDX9TextureBufferData::CreateCubeFace(pkTexture, uiFace, pkBuffer)) return false;
        kCubeMap.SetFaceBuffer(uiFace, pkBuffer);
    }
    return true;
}

}  // namespace

NiDX9RenderedCubeMapData* NiDX9RenderedCubeMapData::Create(NiRenderedCubeMap* pkTexture, NiDX9Renderer* pkRenderer) {
    gfx::GfxDevice* pkDevice = pkRenderer ? pkRenderer->GetD3DDevice() : nullptr;
    if (!pkTexture || !pkDevice) return nullptr;
    auto* pkData = new NiDX9RenderedCubeMapData(pkTexture, pkRenderer);
    // The width serves for both sides because cube faces are square.
    pkData->SetSize(pkTexture->GetWidth(), pkTexture->GetWidth());
    if (!pkData->ChooseFormat(NiDX9Renderer::TEX_RENDERED_CUBE)) {
        delete pkData;
        return nullptr;
    }
    gfx::GfxPtr<gfx::GfxCubeTexture> spTexture;
    const gfx::GfxResult eResult = pkDevice->CreateCubeTexture(
        pkData->GetWidth(), 1, gfx::kUsageRenderTarget, static_cast<std::uint32_t>(pkData->m_kPixelFormat.m_iRendererFormat),
        gfx::kPoolDefault, spTexture.Receive());
    if (gfx::Failed(eResult)) {
        NiDX9DebugText::Write("NiDX9RenderedCubeMapData::CreateSurf> Failed CreateImageSurface - %s",
                              NiDX9Formats::GetD3DErrorName(eResult));
        delete pkData;
        return nullptr;
    }
    pkData->SetD3DTexture(gfx::GfxPtr<gfx::GfxBaseTexture>::Share(spTexture.Get()));
    pkData->SetLevels(1);
    pkTexture->SetRendererData(pkData);
    if (!AttachFaces(*pkTexture, spTexture.Get())) {
        NiDX9DebugText::Write("NiDX9RenderedCubeMapData::Create> NiDX9TextureBufferData::CreateCubeFace - %s",
                              NiDX9Formats::GetD3DErrorName(gfx::kResultFail));
        // From SetRendererData on, the cube map holds the data, so it is dropped through the cube
        // map and not deleted directly as in the earlier failures.
        pkTexture->SetRendererData(nullptr);
        return nullptr;
    }
    return pkData;
}

NiDX9RenderedCubeMapData::~NiDX9RenderedCubeMapData() {
    if (auto* pkCubeMap = NiDynamicCast<NiRenderedCubeMap>(m_pkTexture)) {
        for (std::uint32_t uiFace = 0; uiFace < NiRenderedCubeMap::FACE_COUNT; ++uiFace) {
            // A face may have no buffer, for instance after AttachFaces stopped early.
            if (Ni2DBuffer* pkBuffer = pkCubeMap->GetFaceBuffer(uiFace)) pkBuffer->SetRendererData(nullptr);
        }
    }
    // The base destructor makes a similar call for the rendered-texture map, where this data was
    // not filed and so nothing is erased.
    if (m_pkRenderer) m_pkRenderer->ForgetRenderedCubeMapData(m_pkTexture, this);
}
