#pragma once
// A volume texture of the OpenGL device: a 3D texture whose levels are staged in memory
// (GfxMemoryVolume) and uploaded whole at each unlock; a system-memory one is only its copy.
// Slices are stored front first, rows top first, as Direct3D lays them out.

#include "platform/gfx/GfxMemoryVolume.h"
#include "platform/gfx/GfxVolumeTexture.h"
#include "platform/gfx/gl/GlTexture.h"

#include <cstdint>
#include <vector>

namespace gfx {

class GlDevice;
struct GlFormat;

class GlVolumeTexture final : public GfxVolumeTexture {
public:
    GlVolumeTexture(GlDevice* device, const GfxVolumeDesc& top, std::uint32_t levels);
    ~GlVolumeTexture() override;

    // Makes the OpenGL texture with every level; kResultOutOfVideoMemory when it cannot.
    GfxResult Create();

    std::uint32_t GetPool() const override { return m_kTop.m_uiPool; }
    std::uint32_t GetLevelCount() const override { return static_cast<std::uint32_t>(m_kLevels.size()); }
    GfxResult GetLevelDesc(std::uint32_t level, GfxVolumeDesc& desc) override;
    GfxResult LockBox(std::uint32_t level, GfxLockedBox& locked, const GfxBox* box, std::uint32_t flags) override;
    GfxResult UnlockBox(std::uint32_t level) override;

    std::uint32_t GlName() const { return m_uiTexture; }
    // How the OpenGL texture's channels are swizzled when sampled.
    std::uint8_t SampledSwizzle() const;

private:
    GfxResult Upload(std::uint32_t level);

    GlDevice* m_pkGlDevice;
    GfxVolumeDesc m_kTop;
    const GlFormat* m_pkFormat;
    std::uint32_t m_uiTexture = 0;
    std::vector<GfxMemoryVolume> m_kLevels;
};

}  // namespace gfx
