#pragma once
// A surface of the OpenGL device: its back buffer, a depth/stencil buffer (its own or one made
// by CreateDepthStencilSurface), or one level (of one face) of a texture. Each names the
// OpenGL image it is, the attachment a framebuffer takes to draw into it.
//
// A level of a lockable texture locks through the texture's staging copy and uploads at the
// unlock. The back buffer and render-target levels lock read-only (kLockReadOnly): the lock
// copies the pixels out, resolved when multisampled, rows top first in the surface's format.
// Depth/stencil buffers do not lock.

#include "platform/gfx/GfxSurface.h"

#include <cstdint>
#include <vector>

namespace gfx {

class GlDevice;
class GlTextureStore;

// One OpenGL image: a renderbuffer (target GL_RENDERBUFFER) or a texture level (target the
// 2D texture or a cube face). Name 0 is no image.
struct GlAttachment {
    std::uint32_t m_eTarget = 0;
    std::uint32_t m_uiName = 0;
    std::int32_t m_iLevel = 0;

    bool operator==(const GlAttachment&) const = default;
};

class GlSurface final : public GfxSurface {
public:
    // `container` null makes a surface of its own, which owns its renderbuffer and counts as
    // a default-pool resource of the device. `store` and `image` name a texture's level.
    GlSurface(GlDevice* device, GfxRefCounted* container, const GfxSurfaceDesc& desc, const GlAttachment& attachment,
              GlTextureStore* store = nullptr, std::uint32_t image = 0);
    ~GlSurface() override;

    std::uint32_t GetPool() const override { return m_kDesc.m_uiPool; }
    GfxResult GetDesc(GfxSurfaceDesc& desc) override;
    GfxResult LockRect(GfxLockedRect& locked, const GfxRect* rect, std::uint32_t flags) override;
    GfxResult UnlockRect() override;

    const GfxSurfaceDesc& Desc() const { return m_kDesc; }
    const GlAttachment& Attachment() const { return m_kAttachment; }
    GlTextureStore* Store() const { return m_pkStore; }
    bool IsLocked() const;
    // Gives the surface its OpenGL image once the texture holding it exists.
    void NameImage(std::uint32_t name) { m_kAttachment.m_uiName = name; }

private:
    GlDevice* m_pkGlDevice;
    GfxSurfaceDesc m_kDesc;
    GlAttachment m_kAttachment;
    GlTextureStore* m_pkStore;
    std::uint32_t m_uiImage;
    bool m_bOwnResource;
    bool m_bReadLocked = false;
    std::vector<std::uint8_t> m_kStaging;
};

}  // namespace gfx
