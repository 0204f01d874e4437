/*
 * Declares the interface of a 3D texture whose levels are described, locked and unlocked by
 * number; a lock reports separate row and slice pitches for walking the box.
 */
#pragma once
// A 3D texture with its mipmap levels.

#include "platform/gfx/GfxBaseTexture.h"
#include "platform/gfx/GfxTypes.h"

namespace gfx {

class GfxVolumeTexture : public GfxBaseTexture {
public:
    std::uint32_t GetType() const override { return kResourceVolumeTexture; }
    virtual GfxResult GetLevelDesc(std::uint32_t level, GfxVolumeDesc& desc) = 0;
    virtual GfxResult LockBox(std::uint32_t level, GfxLockedBox& locked, const GfxBox* box, std::uint32_t flags) = 0;
    virtual GfxResult UnlockBox(std::uint32_t level) = 0;

protected:
    using GfxBaseTexture::GfxBaseTexture;
};

}  // namespace gfx
