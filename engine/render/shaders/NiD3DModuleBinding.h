#pragma once
// What the shader system's classes keep of the renderer they work for, process-wide: the
// renderer, its device (a reference held), its state cache, its texture manager and its
// capability bits. The shader-system start binds each class's copy and its stop clears it;
// a class with nothing bound does no device work.

#include "platform/gfx/GfxDevice.h"
#include "platform/gfx/GfxRefCounted.h"

#include <cstdint>

class NiD3DStateCache;
class NiDX9Renderer;
class NiDX9TextureManager;

struct NiD3DModuleBinding {
    NiDX9Renderer* m_pkRenderer = nullptr;
    gfx::GfxPtr<gfx::GfxDevice> m_spDevice;
    NiD3DStateCache* m_pkStateCache = nullptr;
    // Set only for a binding without a renderer; otherwise the renderer's manager, which it
    // makes after the shader system has started.
    NiDX9TextureManager* m_pkTextureManager = nullptr;
    std::uint32_t m_uiCapabilityBits = 0;

    NiDX9TextureManager* GetTextureManager() const;

    // Everything from the renderer; null clears the binding and drops the device.
    void Bind(NiDX9Renderer* pkRenderer);
    void Clear() { *this = NiD3DModuleBinding(); }
};
