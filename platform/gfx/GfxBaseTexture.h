#pragma once
// What every texture kind shares: a chain of mipmap levels.

#include "platform/gfx/GfxResource.h"

namespace gfx {

class GfxBaseTexture : public GfxResource {
public:
    virtual std::uint32_t GetLevelCount() const = 0;

protected:
    using GfxResource::GfxResource;
};

}  // namespace gfx
