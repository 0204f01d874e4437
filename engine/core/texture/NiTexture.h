#pragma once
// The base of every texture: a named object with format preferences and the renderer's
// own copy of it, kept in a process-wide list that the texture catalog and the renderer
// walk from the head.

#include "engine/core/object/NiObjectNET.h"
#include "engine/core/system/NiSystem.h"

class NiPixelData;
class NiTexelFormat;

#include <cstdint>

// How a texture would like the renderer to store it.
struct NiTexturePrefs {
    enum PixelLayout : std::int32_t {
        PALETTIZED_8 = 0,
        HIGH_COLOR_16 = 1,
        TRUE_COLOR_32 = 2,
        COMPRESSED = 3,
        BUMPMAP = 4,
        PALETTIZED_4 = 5,
        PIX_DEFAULT = 6,
        FLOAT_COLOR_64 = 12,
        FLOAT_COLOR_128 = 13,
    };
    enum AlphaFormat : std::int32_t { BINARY = 1, SMOOTH = 2, ALPHA_DEFAULT = 3 };
    enum MipMapFormat : std::int32_t { NO = 0, YES = 1, MIP_DEFAULT = 2 };

    std::int32_t m_iPixelLayout = PIX_DEFAULT;
    std::int32_t m_iAlphaFormat = ALPHA_DEFAULT;
    std::int32_t m_iMipMapped = MIP_DEFAULT;

    bool operator==(const NiTexturePrefs&) const = default;
};

class NiTexture : public NiObjectNET {
public:
    NI_DECLARE_TYPE

    // What the renderer keeps of a texture; the texture owns and deletes it.
    class RendererData {
    public:
        virtual ~RendererData() = default;
        virtual std::uint32_t GetWidth() const = 0;
        virtual std::uint32_t GetHeight() const = 0;
    };

    static const NiTexturePrefs DefaultPrefs;

    NiTexture();
    ~NiTexture() override;

    virtual std::uint32_t GetWidth() const = 0;
    virtual std::uint32_t GetHeight() const = 0;

    void DescribeFields(NiDescription& kLines) const override;

    const NiTexturePrefs& GetPrefs() const { return m_kPrefs; }
    void SetPrefs(const NiTexturePrefs& kPrefs) { m_kPrefs = kPrefs; }

    RendererData* GetRendererData() const { return m_pkRendererData; }
    // Deletes the data held before; the slot already holds the new data while the old one
    // is deleted, so a destructor that looks back at the texture finds it no longer attached.
    void SetRendererData(RendererData* pkData);
    // Empties the slot without deleting: the renderer data's own destructor lets go this way.
    RendererData* DetachRendererData() {
        RendererData* pkData = m_pkRendererData;
        m_pkRendererData = nullptr;
        return pkData;
    }

    // The list of every texture alive, oldest first. Walk it under the list lock.
    static NiTexture* GetListHead() { return ms_pkHead; }
    NiTexture* GetListNext() const { return m_pkNext; }
    static NiEngineLock& GetListLock();

    // --- Mipmaps by default ----------------------------------------------------------
    // Whether textures whose mipmap preference is the default get a mipmap chain.
    static bool GetMipmapByDefault() { return ms_bMipmapByDefault; }
    static void SetMipmapByDefault(bool bMipmap) { ms_bMipmapByDefault = bMipmap; }
    // The setting for a texture file: off for gradient ramps, whose file names begin with
    // "Grad." in any letter case, on otherwise. Only the name counts, not the folders
    // before it.
    static bool MipmapByDefaultForFile(const char* pcPath);

    // --- Fallback images ---------------------------------------------------------------
    // Identifiers of the images a renderer shows in place of a texture it cannot build.
    enum FallbackId : std::uint32_t {
        FALLBACK_1 = 0x80000001,
        FALLBACK_CUBE_2 = 0x80000002,
        FALLBACK_3 = 0x80000003,
        FALLBACK_NO_FORMAT = 0x80000004,
        FALLBACK_NO_PIXELS = 0x80000005,
        FALLBACK_NOT_POWER_OF_TWO = 0x80000006,
        FALLBACK_CUBE_NO_FORMAT = 0x80000007,
        FALLBACK_CUBE_NO_PIXELS = 0x80000008,
        FALLBACK_CUBE_NOT_SQUARE = 0x80000009,
    };
    static constexpr std::uint32_t FALLBACK_COUNT = 10;
    static constexpr std::uint32_t FALLBACK_SIDE = 32;

    // A 32 x 32 checkerboard of 16-pixel squares in the fallback format, made on first
    // request and kept; null for an identifier without the top bit and for one whose
    // other bits are 10 or more. The cache holds the reference.
    static NiPixelData* GetFallbackPixelData(const NiTexture* pkTexture, std::uint32_t uiIdentifier);
    // Also releases every cached image, which the old format made.
    static void SetFallbackFormat(const NiTexelFormat& kFormat);
    static const NiTexelFormat& GetFallbackFormat();
    static void ReleaseFallbackPixelData();

protected:
    void FillClone(NiTexture* pkClone, NiCloneContext& kContext);

    NiTexturePrefs m_kPrefs;
    RendererData* m_pkRendererData = nullptr;

private:
    NiTexture* m_pkPrev = nullptr;
    NiTexture* m_pkNext = nullptr;

    static NiTexture* ms_pkHead;
    static NiTexture* ms_pkTail;
    static bool ms_bMipmapByDefault;
};
