#pragma once
// A 2D image: a back buffer, a depth/stencil surface or one level of a texture.

#include "platform/gfx/GfxResource.h"
#include "platform/gfx/GfxTypes.h"

namespace gfx {

class GfxSurface : public GfxResource {
public:
    std::uint32_t GetType() const override { return kResourceSurface; }
    virtual GfxResult GetDesc(GfxSurfaceDesc& desc) = 0;
    // Null `rect` locks the whole surface. A rectangle outside the surface, empty, or not on
    // block boundaries of a compressed format is refused with kResultInvalidCall, as is a
    // second lock before the unlock.
    virtual GfxResult LockRect(GfxLockedRect& locked, const GfxRect* rect, std::uint32_t flags) = 0;
    virtual GfxResult UnlockRect() = 0;

protected:
    using GfxResource::GfxResource;
};

}  // namespace gfx
