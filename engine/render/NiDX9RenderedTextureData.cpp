/*
 * Builds the device texture behind a rendered texture and exposes its surface as the texture's 2D
 * buffer. Create picks a format, makes the texture, attaches the data and then makes the buffer,
 * undoing the earlier steps when one fails. The destructor releases the buffer's data and has the
 * renderer forget the entry.
 */
#include "engine/render/NiDX9RenderedTextureData.h"

#include "engine/core/texture/NiRenderedTexture.h"
#include "engine/render/NiDX92DBufferData.h"
#include "engine/render/NiDX9DebugText.h"
#include "engine/render/NiDX9Formats.h"
#include "engine/render/NiDX9Renderer.h"
#include "platform/gfx/GfxTexture.h"

NiDX9RenderedTextureData* NiDX9RenderedTextureData::Create(NiRenderedTexture* pkTexture, NiDX9Renderer* pkRenderer) {
    gfx::GfxDevice* pkDevice = pkRenderer ? pkRenderer->GetD3DDevice() : nullptr;
    if (!pkTexture || !pkDevice) return nullptr;
    auto* pkData = new NiDX9RenderedTextureData(pkTexture, pkRenderer);
    pkData->SetSize(pkTexture->GetWidth(), pkTexture->GetHeight());
    if (!pkData->ChooseFormat(NiDX9Renderer::TEX_RENDERED)) {
        delete pkData;
        return nullptr;
    }
    gfx::GfxPtr<gfx::GfxTexture> spTexture;
    const gfx::GfxResult eResult = pkDevice->CreateTexture(
        pkData->GetWidth(), pkData->GetHeight(), 1, gfx::kUsageRenderTarget,
        static_cast<std::uint32_t>(pkData->m_kPixelFormat.m_iRendererFormat), gfx::kPoolDefault, spTexture.Receive());
    if (gfx::Failed(eResult)) {
        NiDX9DebugText::Write("NiDX9RenderedTextureData::CreateSurf> Failed CreateImageSurface - %s",
                              NiDX9Formats::GetD3DErrorName(eResult));
        delete pkData;
        return nullptr;
    }
    pkData->SetD3DTexture(gfx::GfxPtr<gfx::GfxBaseTexture>::Share(spTexture.Get()));
    pkData->SetLevels(1);
    // Before this line a failure deletes the data directly; after it the texture holds the data,
    // so the failure below clears it through the texture.
    pkTexture->SetRendererData(pkData);

    Ni2DBuffer* pkBuffer = pkTexture->GetBuffer();
    if (!NiDX9TextureBufferData::Create(spTexture.Get(), pkBuffer)) {
        NiDX9DebugText::Write("NiDX9RenderedTextureData::Create> Failed NiDX92DBufferData::Create - %s",
                              NiDX9Formats::GetD3DErrorName(gfx::kResultFail));
        pkTexture->SetRendererData(nullptr);
        return nullptr;
    }
    pkTexture->SetBuffer(pkBuffer);
    return pkData;
}

NiDX9RenderedTextureData::~NiDX9RenderedTextureData() {
    // The buffer's surface holds the device texture: it goes with the data, so nothing
    // keeps a default-pool texture alive across a device reset.
    if (auto* pkTexture = NiDynamicCast<NiRenderedTexture>(m_pkTexture)) {
        if (Ni2DBuffer* pkBuffer = pkTexture->GetBuffer()) pkBuffer->SetRendererData(nullptr);
    }
    // Passing this lets the renderer check that its entry still means this data before it erases
    // it.
    if (m_pkRenderer) m_pkRenderer->ForgetRenderedTextureData(m_pkTexture, this);
}

bool NiDX9RenderedTextureData::ChooseFormat(std::uint32_t uiTable) {
    // The format is copied because the pointer leads into the renderer's own table. Create then
    // reads the device format from the copy's renderer hint.
    const NiTexelFormat* pkFormat = m_pkRenderer->ChooseFormatForPrefs(m_pkTexture->GetPrefs(), uiTable);
    if (!pkFormat) return false;
    m_kPixelFormat = *pkFormat;
    return true;
}
