/*
 * Sets out the calls through which a cube texture's levels are described, handed out as surfaces
 * and locked, leaving the bodies to derived classes.
 */
#pragma once
// A cube texture: six square faces (kCubeFace...), each with its mipmap levels.

#include "platform/gfx/GfxBaseTexture.h"
#include "platform/gfx/GfxTypes.h"

namespace gfx {

class GfxSurface;

class GfxCubeTexture : public GfxBaseTexture {
public:
    // Fixed here, so code holding only a GfxBaseTexture can tell which kind it has.
    std::uint32_t GetType() const override { return kResourceCubeTexture; }
    virtual GfxResult GetLevelDesc(std::uint32_t level, GfxSurfaceDesc& desc) = 0;
    virtual GfxResult GetCubeMapSurface(std::uint32_t face, std::uint32_t level, GfxSurface** surface) = 0;
    virtual GfxResult LockRect(std::uint32_t face, std::uint32_t level, GfxLockedRect& locked, const GfxRect* rect,
                               std::uint32_t flags) = 0;
    virtual GfxResult UnlockRect(std::uint32_t face, std::uint32_t level) = 0;

protected:
    using GfxBaseTexture::GfxBaseTexture;
};

}  // namespace gfx
