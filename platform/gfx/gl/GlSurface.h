#pragma once
// The OpenGL device's own surfaces: its back buffer and its automatic depth/stencil buffer.
// They live inside the device's framebuffer object and share the device's count.
//
// The back buffer locks read-only (kLockReadOnly): the lock copies the pixels out, resolved
// when multisampled, rows top first in the surface's format. Depth/stencil buffers do not lock.

#include "platform/gfx/GfxSurface.h"

#include <cstdint>
#include <vector>

namespace gfx {

class GlDevice;

class GlSurface final : public GfxSurface {
public:
    GlSurface(GlDevice* device, const GfxSurfaceDesc& desc);
    ~GlSurface() override;

    std::uint32_t GetPool() const override { return kPoolDefault; }
    GfxResult GetDesc(GfxSurfaceDesc& desc) override;
    GfxResult LockRect(GfxLockedRect& locked, const GfxRect* rect, std::uint32_t flags) override;
    GfxResult UnlockRect() override;

    bool IsLocked() const { return m_bLocked; }

private:
    GlDevice* m_pkGlDevice;
    GfxSurfaceDesc m_kDesc;
    bool m_bLocked = false;
    std::vector<std::uint8_t> m_kStaging;
};

}  // namespace gfx
