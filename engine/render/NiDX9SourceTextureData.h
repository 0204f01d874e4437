#pragma once
// Renderer data of a source texture: its pixel data converted to the closest format the
// device takes, in a managed-pool texture that survives device resets. The renderer's
// skipped-mip-level setting drops the largest levels. Pixels that cannot be shown (no file,
// no usable format, a size the device refuses) give one of the engine's replacement images
// instead, so something visible is always drawn. Update re-copies the pixels when their
// revision or palette changed.

#include "engine/core/object/NiPointer.h"
#include "engine/core/pixels/NiPalette.h"
#include "engine/render/NiDX9TextureRendererData.h"
#include "platform/gfx/GfxSurface.h"

#include <cstdint>

class NiSourceTexture;

class NiDX9SourceTextureData : public NiDX9TextureRendererData {
public:
    // Paths longer than the platform's limit are never loaded straight to the device.
    static constexpr std::uint32_t kMaxPathLength = 259;
    // The buffer the file is read through.
    static constexpr std::uint32_t kFileBufferSize = 0x8000;

    // The data attached to the texture; a cube map is made by NiDX9SourceCubeMapData. Null
    // only when not even a replacement image can be made.
    static NiDX9TextureRendererData* Create(NiSourceTexture* pkTexture, NiDX9Renderer* pkRenderer);

    NiDX9SourceTextureData* AsSourceTextureData() override { return this; }
    bool InitializeFromD3DTexture(gfx::GfxBaseTexture* pkTexture) override;
    // Re-copies the texture's pixels when they changed since the last copy.
    virtual void Update();
    virtual NiPalette* GetPalette() const { return m_spPalette; }

    bool IsReplacement() const { return m_bReplacement; }
    // The replacement image's code (NiTexture::FallbackId), 0 for the texture's own pixels.
    std::uint32_t GetReplacementCode() const { return m_uiReplacementCode; }
    bool IsMipmapped() const { return m_bMipmapped; }
    std::uint32_t GetSizeInBytes() const { return m_uiSizeInBytes; }
    std::uint32_t GetSkippedLevels() const { return m_uiSkippedLevels; }
    std::uint32_t GetPixelRevision() const { return m_uiPixelRevision; }

    // The file read whole and handed to the graphics layer's image loader; false when the
    // path is not taken (no device, a name too long or not ".bmp", ".tga" or ".dds", an
    // unreadable or damaged file, a bump-map wish the file's format does not meet).
    bool LoadDirect(const char* pcFileName, const NiTexturePrefs& kPrefs);

protected:
    NiDX9SourceTextureData(NiTexture* pkTexture, NiDX9Renderer* pkRenderer)
        : NiDX9TextureRendererData(pkTexture, pkRenderer, Kind::SOURCE) {}

    // The pixel data's source for a re-copy: the texture's own.
    NiPixelData* GetSourcePixels() const;
    void TrackPalette(const NiPixelData* pkPixels);
    bool PaletteChanged(const NiPixelData* pkPixels) const;

    bool m_bReplacement = false;
    std::uint32_t m_uiReplacementCode = 0;
    bool m_bMipmapped = false;
    std::uint32_t m_uiSizeInBytes = 0;
    NiPointer<NiPalette> m_spPalette;
    std::uint32_t m_uiPaletteRevision = 0;
    std::uint32_t m_uiSkippedLevels = 0;
    std::uint32_t m_uiPixelRevision = 0;
    // The pixels go straight into the levels, converted row by row on the way.
    bool m_bConvertsWhileCopying = false;

private:
    // Takes `kPixels`' revision, size and palette, makes the device texture and copies
    // `kConverted` (the same pixels in `kFormat`, or the pixels themselves) into it.
    void CopyPixels(const NiPixelData& kPixels, const NiPixelData& kConverted, const NiTexelFormat& kFormat,
                    bool bMipmapped);
    void CreateSurf(const NiPixelData& kPixels);
    void CopyLevels(const NiPixelData& kPixels);
    // Converted for the device: the pixels themselves when they go straight into the levels.
    NiPointer<NiPixelData> Convert(NiPixelData* pkPixels);
    void CopyDataToSurface(const NiPixelData& kPixels, std::uint32_t uiLevel, gfx::GfxSurface* pkSurface,
                           std::uint32_t uiFace);
};
