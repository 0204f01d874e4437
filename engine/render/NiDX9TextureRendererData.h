#pragma once
// What the renderer keeps of one engine texture: the device texture made for it, the size
// of its top level as created, its level count and the texel format chosen (renderer hint =
// device format, table index = entry of the renderer's format table). The kinds below
// derive from it: source textures and cube maps (managed pool, re-copied when their pixels
// change), rendered textures and cube maps and dynamic textures (default pool, filed with
// the renderer so that a device reset can drop and remake them).
//
// Destroying a data unbinds its device texture from every stage of the renderer's state
// cache before releasing it.

#include "engine/core/pixels/NiTexelFormat.h"
#include "engine/core/texture/NiTexture.h"
#include "platform/gfx/GfxBaseTexture.h"
#include "platform/gfx/GfxRefCounted.h"
#include "platform/gfx/GfxTypes.h"

#include <cstdint>
#include <utility>

class NiDX9DynamicTextureData;
class NiDX9Renderer;
class NiDX9RenderedTextureData;
class NiDX9SourceTextureData;
class NiDX9TextureFormatTable;
class NiPixelData;

class NiDX9TextureRendererData : public NiTexture::RendererData {
public:
    // Which of the three kinds a data is (cube maps count as their flat kind): a stage that
    // binds a texture at every draw tells them apart without a virtual call.
    enum class Kind : std::uint8_t { SOURCE, RENDERED, DYNAMIC };

    ~NiDX9TextureRendererData() override;

    std::uint32_t GetWidth() const final { return m_uiWidth; }
    std::uint32_t GetHeight() const final { return m_uiHeight; }
    virtual const NiTexelFormat* GetPixelFormat() const { return &m_kPixelFormat; }
    std::uint32_t GetLevels() const { return m_uiLevels; }
    gfx::GfxBaseTexture* GetD3DTexture() const { return m_spD3DTexture.Get(); }
    Kind GetKind() const { return m_eKind; }
    virtual NiDX9RenderedTextureData* AsRenderedTextureData() { return nullptr; }
    virtual NiDX9SourceTextureData* AsSourceTextureData() { return nullptr; }
    virtual NiDX9DynamicTextureData* AsDynamicTextureData() { return nullptr; }
    // Takes (and holds) a texture made elsewhere: its level count, the size and format of
    // level 0. False for a texture whose levels cannot be described.
    virtual bool InitializeFromD3DTexture(gfx::GfxBaseTexture* pkTexture);

    NiTexture* GetTexture() const { return m_pkTexture; }
    NiDX9Renderer* GetRenderer() const { return m_pkRenderer; }
    // What a stage binding the texture asks at every draw, kept by the setters below in one
    // byte: a source texture's device texture is made, it has more than one level, a side is
    // 0 or not a power of two.
    enum Fact : std::uint8_t { MADE_SOURCE = 1, MIPMAPPED = 2, NON_POW2 = 4 };
    std::uint32_t GetFacts() const { return m_uiFacts; }
    // Whether both sides are powers of two, by masks and without a branch per side:
    // std::has_single_bit becomes a library call on targets built without a population-count
    // instruction.
    static bool BothPowersOfTwo(std::uint32_t uiWidth, std::uint32_t uiHeight) {
        return ((uiWidth != 0) & (uiHeight != 0) & (((uiWidth & (uiWidth - 1)) | (uiHeight & (uiHeight - 1))) == 0)) != 0;
    }

    // The first entry of `kTable` the image converter can turn `kSource` into, tried in the
    // order the wishes and the source's format give; null when none passes.
    static const NiTexelFormat* FindClosestPixelFormat(const NiTexelFormat& kSource, const NiTexturePrefs& kPrefs,
                                                       const NiDX9TextureFormatTable& kTable);
    // Every texture of the engine's texture list loses its renderer data.
    static void ReleaseAll();

protected:
    NiDX9TextureRendererData(NiTexture* pkTexture, NiDX9Renderer* pkRenderer, Kind eKind)
        : m_pkTexture(pkTexture), m_pkRenderer(pkRenderer), m_eKind(eKind) {}

    // The only writers of the device texture, the size and the level count: each keeps the
    // facts.
    void SetD3DTexture(gfx::GfxPtr<gfx::GfxBaseTexture> spTexture) {
        m_spD3DTexture = std::move(spTexture);
        KeepFacts();
    }
    void SetSize(std::uint32_t uiWidth, std::uint32_t uiHeight) {
        m_uiWidth = uiWidth;
        m_uiHeight = uiHeight;
        KeepFacts();
    }
    void SetLevels(std::uint32_t uiLevels) {
        m_uiLevels = uiLevels;
        KeepFacts();
    }

    // Copies one level of one face of `kPixels` into a locked level of `uiSurfaceHeight`
    // rows, converting each row to `pkConvertTo` on the way when given. Every copy is bounded
    // by the level's bytes and by the locked pitch and rows; compressed levels go a row of
    // 4x4 blocks at a time.
    static void CopyLevel(const NiPixelData& kPixels, std::uint32_t uiLevel, std::uint32_t uiFace,
                          const gfx::GfxLockedRect& kLocked, std::uint32_t uiSurfaceHeight,
                          const NiTexelFormat* pkConvertTo = nullptr);
    // Whether `kPixels` can go straight into levels of `kDest` (the same format, or one the
    // row converters turn it into), so that no converted copy need be made first. Never for
    // a mipmap chain still to be built, pixels of no level, palettes, compression changes or
    // bump maps.
    static bool ConvertsWhileCopying(const NiPixelData& kPixels, const NiTexelFormat& kDest, bool bMipmapped);

    NiTexture* m_pkTexture;
    NiDX9Renderer* m_pkRenderer;
    NiTexelFormat m_kPixelFormat;

private:
    void KeepFacts() {
        m_uiFacts = static_cast<std::uint8_t>((m_eKind == Kind::SOURCE && m_spD3DTexture ? MADE_SOURCE : 0) |
                                              (m_uiLevels > 1 ? MIPMAPPED : 0) |
                                              (BothPowersOfTwo(m_uiWidth, m_uiHeight) ? 0 : NON_POW2));
    }

    gfx::GfxPtr<gfx::GfxBaseTexture> m_spD3DTexture;
    std::uint32_t m_uiWidth = 0;
    std::uint32_t m_uiHeight = 0;
    std::uint32_t m_uiLevels = 0;
    Kind m_eKind;
    std::uint8_t m_uiFacts = NON_POW2;
};
