#pragma once
// Textures of the OpenGL device: 2D textures and cube textures, with their levels as surfaces.
//
// Every lockable texture (all but default-pool render targets) keeps a staging copy of each
// level in the format's own layout (GfxMemoryImage); a lock hands out that copy and the unlock
// uploads the level, converting the formats OpenGL holds in another layout (and decoding DXT
// blocks where the driver has no S3TC). A system-memory
// texture has no OpenGL texture at all: it is only its copy, the source of UpdateTexture.
// Managed textures keep their copy, so their pixels survive a reset.
//
// Rows are stored top first: row 0 of a level is its top row, v = 0 reads it, and a render
// target's row 0 is the top of the picture drawn into it. Cube faces are in Direct3D's order
// (+X, -X, +Y, -Y, +Z, -Z) and orientation, which OpenGL's cube faces share.

#include "platform/gfx/GfxCubeTexture.h"
#include "platform/gfx/GfxMemoryImage.h"
#include "platform/gfx/GfxTexture.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace gfx {

class GlDevice;
class GlSurface;
struct GlFormat;
struct GlUploadLayout;

// The levels (of every face) of one texture: the OpenGL texture, the staging copies and the
// level surfaces. Images are numbered face * levels + level.
class GlTextureStore {
public:
    // `faces` is 1 for a 2D texture, 6 for a cube texture. Check Create's result before use.
    GlTextureStore(GlDevice* device, GfxRefCounted* container, const GfxSurfaceDesc& top, std::uint32_t levels,
                   std::uint32_t faces);
    ~GlTextureStore();
    GlTextureStore(const GlTextureStore&) = delete;
    GlTextureStore& operator=(const GlTextureStore&) = delete;

    // Makes the OpenGL texture with every level; kResultOutOfVideoMemory when it cannot.
    GfxResult Create();

    const GfxSurfaceDesc& Top() const { return m_kTop; }
    std::uint32_t LevelCount() const { return m_uiLevels; }
    std::uint32_t FaceCount() const { return m_uiFaces; }
    std::uint32_t ImageCount() const { return m_uiLevels * m_uiFaces; }
    bool IsLockable() const { return m_bLockable; }
    std::uint32_t GlName() const { return m_uiTexture; }
    // GL_TEXTURE_2D or GL_TEXTURE_CUBE_MAP.
    std::uint32_t GlTarget() const;
    // How the OpenGL texture's channels are swizzled when sampled.
    std::uint8_t SampledSwizzle() const;

    GlSurface* Surface(std::uint32_t face, std::uint32_t level) const;
    GfxMemoryImage& Image(std::uint32_t image) { return m_kImages[image]; }

    GfxResult Lock(std::uint32_t image, GfxLockedRect& locked, const GfxRect* rect, std::uint32_t flags);
    GfxResult Unlock(std::uint32_t image);
    // Copies every level of `source` (same shape and format) into the copies and the texture.
    GfxResult CopyFrom(GlTextureStore& source);

private:
    GfxResult Upload(std::uint32_t image);
    GlUploadLayout Layout() const;
    // The level's pixels as OpenGL takes them: converted, decoded from blocks, or the copy.
    const void* UploadPixels(std::uint32_t image, std::vector<std::uint8_t>& scratch, std::vector<float>& converted) const;

    GlDevice* m_pkDevice;
    GfxSurfaceDesc m_kTop;
    std::uint32_t m_uiLevels;
    std::uint32_t m_uiFaces;
    bool m_bLockable;
    const GlFormat* m_pkFormat;
    // DXT blocks the driver cannot take are decoded to RGBA bytes on upload.
    bool m_bDecodesBlocks;
    std::uint32_t m_uiTexture = 0;
    std::vector<GfxMemoryImage> m_kImages;
    std::vector<std::unique_ptr<GlSurface>> m_kSurfaces;
};

class GlTexture final : public GfxTexture {
public:
    GlTexture(GlDevice* device, const GfxSurfaceDesc& top, std::uint32_t levels);
    ~GlTexture() override;

    std::uint32_t GetPool() const override { return m_kStore.Top().m_uiPool; }
    std::uint32_t GetLevelCount() const override { return m_kStore.LevelCount(); }
    GfxResult GetLevelDesc(std::uint32_t level, GfxSurfaceDesc& desc) override;
    GfxResult GetSurfaceLevel(std::uint32_t level, GfxSurface** surface) override;
    GfxResult LockRect(std::uint32_t level, GfxLockedRect& locked, const GfxRect* rect, std::uint32_t flags) override;
    GfxResult UnlockRect(std::uint32_t level) override;

    GlTextureStore& Store() { return m_kStore; }

private:
    GlDevice* m_pkGlDevice;
    GlTextureStore m_kStore;
};

class GlCubeTexture final : public GfxCubeTexture {
public:
    GlCubeTexture(GlDevice* device, const GfxSurfaceDesc& top, std::uint32_t levels);
    ~GlCubeTexture() override;

    std::uint32_t GetPool() const override { return m_kStore.Top().m_uiPool; }
    std::uint32_t GetLevelCount() const override { return m_kStore.LevelCount(); }
    GfxResult GetLevelDesc(std::uint32_t level, GfxSurfaceDesc& desc) override;
    GfxResult GetCubeMapSurface(std::uint32_t face, std::uint32_t level, GfxSurface** surface) override;
    GfxResult LockRect(std::uint32_t face, std::uint32_t level, GfxLockedRect& locked, const GfxRect* rect,
                       std::uint32_t flags) override;
    GfxResult UnlockRect(std::uint32_t face, std::uint32_t level) override;

    GlTextureStore& Store() { return m_kStore; }

private:
    GlDevice* m_pkGlDevice;
    GlTextureStore m_kStore;
};

// The store behind a texture of this device, or null for anything else.
GlTextureStore* StoreOf(GfxBaseTexture* texture);

}  // namespace gfx
