#pragma once
// The full image converter: reads image files through its list of readers (one per
// format, chosen by extension), converts between the standard pixel formats row by row,
// decompresses DXT images, builds mipmap chains with a 2 x 2 box filter and makes bump
// maps from height maps.

#include "engine/core/image/NiBasicImageConverter.h"
#include "engine/core/image/NiDxtDecoder.h"
#include "engine/core/image/NiImageDecoder.h"

#include <memory>
#include <vector>

struct NiTexturePrefs;

class NiPixelConverter : public NiBasicImageConverter {
public:
    // Readers in the order they are tried: NIF pixel data, TGA, SGI, DDS, BMP.
    NiPixelConverter();
    ~NiPixelConverter() override;

    bool ReadImageHeader(const char* pcPath, NiTexelFormat& rkFormat, bool& rbMipmaps, std::uint32_t& ruiWidth,
                         std::uint32_t& ruiHeight, std::uint32_t& ruiFaces) override;
    NiPointer<NiPixelData> LoadImageFile(const char* pcPath, NiPixelData* pkReuse) override;
    bool CanConvertImage(const NiTexelFormat& kSource, const NiTexelFormat& kDest) override;
    NiPointer<NiPixelData> ConvertImage(NiPixelData* pkSource, const NiTexelFormat& kDest, NiPixelData* pkReuse,
                                        bool bMipmaps) override;
    // Whether a reader takes the extension and the file opens.
    virtual bool CanLoadImageFile(const char* pcPath);
    virtual bool CanBuildMipmapChain(const NiTexelFormat& kFormat);
    // Pal4Alpha, Pal8Alpha or R8G8B8A8.
    virtual bool IsMipmapSourceWithAlpha(const NiTexelFormat& kFormat);
    // Pal4, Pal8 or R8G8B8.
    virtual bool IsMipmapSourceWithoutAlpha(const NiTexelFormat& kFormat);
    // A full chain in R8G8B8 or R8G8B8A8 whose level 0 is the source's; `pkDest` is
    // filled when it already has that format, face count, level-0 size and more than one
    // level.
    virtual NiPointer<NiPixelData> BuildMipmapChain(NiPixelData* pkSource, NiPixelData* pkDest);
    // Level i from level 0 of file i; `pkFirst`, when given, stands in for file 0.
    virtual NiPointer<NiPixelData> LoadMipmapFiles(const char* const* ppcFileNames, std::uint32_t uiCount,
                                                   NiPixelData* pkFirst);
    // Level `iLevel` of every face, or with -1 every level of the destination.
    virtual bool ConvertImageInto(NiPixelData* pkDest, const NiPixelData* pkSource, std::int32_t iLevel);
    // U and V from the differences of the first byte of neighbouring pixels: U8V8L8X8 from
    // R8G8B8A8 (luminance from alpha) or, when asked, from R8G8B8; else U8V8.
    virtual NiPointer<NiPixelData> MakeBumpMap(const NiPixelData* pkHeightMap, const NiTexelFormat& kDest);
    // Takes ownership; the newest reader of an extension is tried first.
    virtual void AddDecoder(NiImageDecoder* pkDecoder);
    // Mode 0: the base format, widened to R8G8B8A8 when it is palettised or 16-bit and the
    // preferences' layout is BUMPMAP; mode 4: ChooseFormatFromPrefs; any other: the base.
    virtual NiTexelFormat ChooseTargetFormat(std::int32_t iMode, const NiTexturePrefs& kPrefs,
                                             const NiTexelFormat& kAlphaReference, const NiTexelFormat& kBase);
    // The source in the format ChooseTargetFormat picks with the source's own format as the
    // alpha reference: the source itself when already in it, else a new image when
    // CanConvertImage allows, else null.
    virtual NiPointer<NiPixelData> ConvertForTarget(std::int32_t iMode, const NiTexturePrefs& kPrefs,
                                                    NiPixelData* pkSource, const NiTexelFormat& kBase);
    const std::vector<std::unique_ptr<NiImageDecoder>>& GetDecoderList() const { return m_kDecoders; }

    static NiTexelFormat ChooseFormatFromPrefs(const NiTexturePrefs& kPrefs, const NiTexelFormat& kAlphaReference,
                                               const NiTexelFormat& kSource);

private:
    // Palette-only changes between palettised formats.
    static bool ConvertPalette(NiPixelData* pkDest, const NiPixelData* pkSource, std::uint32_t uiFirst,
                               std::uint32_t uiLast);

    NiDxtDecoder m_kDxtDecoder;
    std::vector<std::unique_ptr<NiImageDecoder>> m_kDecoders;
};
