#pragma once
// Renderer data of a dynamic texture: one level in the default pool, written through the
// renderer's lock. A device with dynamic textures locks that texture itself (discarding);
// otherwise the program writes a system-memory twin that the unlock copies across.

#include "engine/render/NiDX9TextureRendererData.h"
#include "platform/gfx/GfxTexture.h"

namespace gfx {
class GfxDevice;
}

class NiDynamicTexture;

class NiDX9DynamicTextureData : public NiDX9TextureRendererData {
public:
    // Attached to the texture; uses the one renderer. Null without it or when a texture
    // cannot be made.
    static NiDX9DynamicTextureData* Create(NiDynamicTexture* pkTexture);
    ~NiDX9DynamicTextureData() override;

    NiDX9DynamicTextureData* AsDynamicTextureData() override { return this; }
    virtual gfx::GfxTexture* GetSystemMemoryTexture() const { return m_spSystemMemoryTexture.Get(); }
    virtual bool IsLocked() const { return m_bLocked; }
    virtual void SetLocked(bool bLocked) { m_bLocked = bLocked; }

private:
    NiDX9DynamicTextureData(NiTexture* pkTexture, NiDX9Renderer* pkRenderer)
        : NiDX9TextureRendererData(pkTexture, pkRenderer, Kind::DYNAMIC) {}

    // The default-pool texture of the chosen format and, on a device without dynamic
    // textures, its system-memory twin; the first failure is answered.
    gfx::GfxResult CreateTextures(gfx::GfxDevice& kDevice, bool bDynamic, gfx::GfxPtr<gfx::GfxTexture>& rspTexture);

    gfx::GfxPtr<gfx::GfxTexture> m_spSystemMemoryTexture;
    bool m_bLocked = false;
};
